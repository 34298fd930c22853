#pragma once
// The open and save dialogs. They are Qt's own (non-native) file dialogs, because only those
// take a preview widget and a filter that looks at each item; under a UModalScript they
// take their answers from the script instead of waiting for a person.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QImage>

#include "LvUiTypes.h"
#include "NumberedFiles.h"

class QFileDialog;
class QWidget;

// What the script records for a file dialog that came up (SShownDialog::nResID).
constexpr ResIDT kFileChooserResID = 32001;
constexpr ResIDT kFileDesignatorResID = 32002;

// Decides whether an item is listed. Folders are passed with bFolder set; a filter that
// answers true for them lets the user walk into them.
using LFileFilter = std::function<bool(const std::string& path, bool bFolder)>;

// A filter listing folders and files whose name ends in one of the suffixes, in any case
// (".lps" shows "a.LPS").
LFileFilter LvSuffixFilter(std::vector<std::string> suffixes);

// Fills the preview of the item under the cursor: a picture, a text, or both. Returns false
// when it has nothing to show for the item.
struct SFilePreview
{
    QImage image;
    std::string strText;
};
using LFilePreviewProc = std::function<bool(const std::string& path, SFilePreview& outPreview)>;

class LFileDialogBase
{
public:
    LFileDialogBase();
    virtual ~LFileDialogBase();
    LFileDialogBase(const LFileDialogBase&) = delete;
    LFileDialogBase& operator=(const LFileDialogBase&) = delete;

    void SetTitle(const std::string& title) { m_strTitle = title; }
    // A folder opens the dialog in it; a file opens its folder with the file selected.
    void SetDefaultLocation(const std::string& path) { m_strDefaultLocation = path; }
    void SetObjectFilter(LFileFilter filter) { m_filter = std::move(filter); }
    void SetPreview(LFilePreviewProc preview) { m_preview = std::move(preview); }
    // The extension a saved file's name ends in. The save dialog adds it (PathForms.h's
    // AddExtension) to a name typed without it before it asks about replacing a file, so that
    // the question is about the file the caller writes, and refuses a name too long to take it.
    void SetFileExtension(const std::string& extension) { m_strExtension = extension; }
    // The chosen name only gives the names of numbered files (an image sequence): the dialog
    // asks nothing about a file of the chosen name, which is not written, and the caller asks
    // about the numbered files that exist (LvAskReplaceNumberedFiles).
    void SetNumberedFiles(bool bNumbered) { m_bNumbered = bNumbered; }

    // The POSIX path chosen by the last Ask call.
    const std::string& GetFilePath() const { return m_strPath; }

protected:
    // Runs the dialog (or the script's answer); true when the user confirmed a path.
    bool Run(bool bSave, ResIDT scriptID, const std::string& defaultName);

private:
    void AddPreviewWidget(QFileDialog& dialog);

    std::string m_strTitle;
    std::string m_strDefaultLocation;
    LFileFilter m_filter;
    LFilePreviewProc m_preview;
    std::string m_strExtension;
    bool m_bNumbered = false;
    std::string m_strPath;
};

// Asks for one existing file.
class LFileChooser : public LFileDialogBase
{
public:
    bool AskChooseOneFile() { return Run(false, kFileChooserResID, {}); }
};

// Asks where to save, proposing a name; an existing file is replaced only after the user
// agreed to it.
class LFileDesignator : public LFileDialogBase
{
public:
    bool AskDesignateFile(const std::string& defaultName = {})
    {
        return Run(true, kFileDesignatorResID, defaultName);
    }
};

// Before numbered files are written over those that exist: true when there are none, or the
// user agreed to replace them ("shot0001.png and 119 other frames of this range already exist.
// Replace them?"). A file no writer may replace is said instead, and the answer is false.
bool LvAskReplaceNumberedFiles(const std::vector<SNumberedFile>& existing);

// Why the numbered files of path (an image sequence's chosen name, extension included) cannot be
// named: the name leaves no room for a four-digit frame number. "" when it does.
std::string LvWhyNoRoomForNumber(const std::string& path);

// Whether the name of path can take the extension; when it cannot, the reason is shown in the
// message box and the answer is false.
bool LvNameTakesExtension(const std::string& path, const std::string& extension);
// Whether the name the save dialog added the extension to is free of a folder; when a folder
// has that name, that is shown in the message box and the answer is false.
bool LvNamedFileIsNoFolder(const std::string& path);
// A preview from RGBA pixels (top row first) drawn at the given size, with text lines below.
SFilePreview LvMakeFilePreview(const std::uint8_t* rgba, int width, int height, QSize drawn,
                               const std::vector<std::string>& lines);

// The preview pane's content for a path; also what the dialog shows, so tests can read it.
bool LvRunFilePreview(const LFilePreviewProc& preview, const std::string& path, SFilePreview& outPreview);
