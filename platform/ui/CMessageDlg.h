#pragma once
// The one message box of the program and the dialogs of the kit.

#include <functional>
#include <string>

#include "CDialog.h"
#include "LControls.h"

// View resources of the kit.
constexpr ResIDT kRenameDialogID = 131;
constexpr ResIDT kNotesDialogID = 133;
constexpr ResIDT kMessageDialogID = 136;
constexpr ResIDT kSaveChangesDialogID = 137;
constexpr ResIDT kSaveTypeDialogID = 152;
constexpr ResIDT kSplashWindowID = 155;
constexpr ResIDT kSplashPictureID = 155;

class CMessageDlg : public CDialog
{
public:
    void InitDialog() override;
    void OnOK() override {}

    bool m_bYesNo = false;
    const char* m_pText = nullptr;
    // Set: a notice with this one button and no Cancel.
    std::string m_strOnlyButton;
    std::string m_strTitle;
};

// Shows text (line breaks written as '\r'); type 1 labels the buttons Yes and No, type
// kMessageOKOnly shows the one OK button of a notice (nothing to cancel). Returns 101 for OK
// or Yes and 100 for Cancel or No.
constexpr int kMessageOKOnly = 2;
int AfxMessageBox(const char* text, int type = 0);
// An alert with one button of its own label, for a statement whose only answer goes on.
int LvAlert(const std::string& title, const std::string& text, const std::string& button);

// The save-changes question before a document is closed or the program quits. Its buttons:
// Save ('okay', default), Cancel ('canc', Escape) and Don't Save ('dont'), and a fourth beside
// Don't Save ('4thb') that only a question which labels it shows.
constexpr PaneIDT kDontSaveButtonID = LvFourCC("dont");
constexpr PaneIDT kFourthButtonID = LvFourCC("4thb");
enum : int
{
    kSaveChangesSave = 1,
    kSaveChangesCancel = 2,
    kSaveChangesDontSave = 3,
    kSaveChangesFourth = 4,
};
int LvAskSaveChanges(const std::string& documentName, const std::string& appName, bool bQuitting);
// The same question in words of its own: the text as it stands, the Save button's label and,
// when given, the Don't Save button's (whose answer stays kSaveChangesDontSave) and the fourth
// button's (kSaveChangesFourth).
int LvAskSaveChangesAs(const std::string& text, const std::string& saveButton,
                       const std::string& dontSaveButton = {}, const std::string& fourthButton = {});
// The question before a save over a file another program changed since it was read, in text
// that names the file: Replace, Cancel and Save As... (default), and with bDontSave Don't Save
// between Replace and Cancel, for a question before the program's changes are dropped anyway
// (the quit). Save As... runs saveAs, and a Save As that was cancelled or failed (said there)
// asks again.
enum class LvChangedFileAnswer
{
    kReplace,
    kSavedAs,
    kCancel,
    kDontSave,
};
LvChangedFileAnswer LvAskAboutChangedFile(const std::string& text, const std::function<bool()>& saveAs,
                                          bool bDontSave = false);
