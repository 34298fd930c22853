// The preferences dialog (view resource 148): a general page and an OpenGL page in a
// multi-panel view switched by tabs, a button that deletes the preferences file, OK and
// Cancel. The pages preset their controls from the global state object; what OK stores is
// read back from the controls by the 'pref' command.
#pragma once

#include <functional>
#include <string>

#include "LDialogBox.h"
#include "LListener.h"
#include "LView.h"

class GLView;
class LCheckBox;
class LColorSwatch;
class LControl;
class LEditText;
class LLittleArrows;
class LMultiPanelView;
class LPushButton;
class LSlider;
class LStaticText;
class LTextEditView;

class CPrefsDefaultPage;
class CPrefsOpenGLPage;

class CPrefsDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("PRFd");
    static constexpr ResIDT kViewID = 148;

    explicit CPrefsDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());

    // Registers the three classes and the layouts of the dialog and its two pages.
    static void RegisterClasses();

    void ListenToMessage(MessageT message, void* ioParam) override;

    CPrefsDefaultPage* GetGeneralPage() const { return m_pGeneralPage; }
    CPrefsOpenGLPage* GetOpenGLPage() const { return m_pOpenGLPage; }

protected:
    void FinishCreateSelf() override;

private:
    void DeletePreferences();

    LMultiPanelView* m_pPanels = nullptr;
    CPrefsDefaultPage* m_pGeneralPage = nullptr;
    CPrefsOpenGLPage* m_pOpenGLPage = nullptr;
};

class CPrefsDefaultPage : public LView, public LListener
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("prfG");

    explicit CPrefsDefaultPage(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    void ListenToMessage(MessageT message, void* ioParam) override;
    void UpdateButtons();
    void OnCheckCheckForUpdates();

    std::int32_t m_nFieldChoice = 0; // 0 no fields, 1 upper field first, 2 lower field first

protected:
    void FinishCreateSelf() override;

private:
    struct SStepper
    {
        LLittleArrows* pArrows = nullptr;
        LEditText* pField = nullptr;
    };
    enum EStepper
    {
        kWidth,
        kHeight,
        kLength,
        kRecent,
        kUndo,
        kBackups,
        kInterval,
        kStepperCount
    };

    SStepper m_arrSteppers[kStepperCount];
    LEditText* m_pFrameRate = nullptr;
    LColorSwatch* m_pBackground = nullptr;
    LSlider* m_pResimQuality = nullptr;
    LControl* m_pFieldsOff = nullptr;
    LControl* m_pFieldsUpper = nullptr;
    LControl* m_pFieldsLower = nullptr;
    LColorSwatch* m_pOverlay = nullptr;
    LColorSwatch* m_pSafe = nullptr;
    LCheckBox* m_pAutoUpdate = nullptr;
    LStaticText* m_pIntervalCaption1 = nullptr;
    LStaticText* m_pIntervalCaption2 = nullptr;
    LCheckBox* m_pPathKeysCurved = nullptr;
    LCheckBox* m_pDataKeysCurved = nullptr;
    LCheckBox* m_pNoDeleteConfirm = nullptr;
    LCheckBox* m_pBackToSelect = nullptr;
    LCheckBox* m_pAddOnce = nullptr;
    LCheckBox* m_pChse = nullptr;
    LCheckBox* m_pAppendExtension = nullptr;
    LCheckBox* m_pChsa = nullptr;
};

class CPrefsOpenGLPage : public LView, public LListener
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("prfO");
    static constexpr std::size_t kMaxCopiedBytes = 4095;

    explicit CPrefsOpenGLPage(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    void ListenToMessage(MessageT message, void* ioParam) override;

    // The pane whose context the report describes; by default the main window's stage.
    using ReportPaneSource = std::function<GLView*()>;
    static void SetReportPaneSource(ReportPaneSource source);

    // The report of the pane's context (made current here); one line without a pane.
    static std::string BuildReport(GLView* pane);
    // The first bytes of text, at most maxBytes, not cutting a UTF-8 character.
    static std::string Utf8Prefix(const std::string& text, std::size_t maxBytes);

protected:
    void FinishCreateSelf() override;

private:
    LCheckBox* m_pAdditivePremult = nullptr;
    LCheckBox* m_pHardwareGL = nullptr;
    LCheckBox* m_pHQBlurFullSize = nullptr;
    LTextEditView* m_pReport = nullptr;
    LPushButton* m_pCopy = nullptr;
};
