// The library browser (pane 'TABL' of the main window): the current emitter library as folder
// rows and, under an open folder, one row per template with its thumbnail. Picking a row makes
// the emitter current for the preview and for placing on the stage; the panel carries every
// library-wide command (load, quick load, save as, new folder, renames, thumbnails, the
// properties dialog and the manager) and reorders folders and emitters by dragging. The
// library button ('llbt') above it shows the library's name and loads another when clicked.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QImage>

#include "CNameButton.h"
#include "LFileDialogs.h"
#include "LHierarchyCommander.h"

class CEmitterType;
class CLvString;
class CPreviewView;
class CLibraryTable;

// The modal dialog a Cancel-safe wrapper runs over the current library: it edits the library
// in place and answers true for OK, false for Cancel. The emitter properties dialog and the
// library manager install theirs; without one the wrapper does nothing.
using LvLibraryDialogRunner = std::function<bool(CLibraryTable& table)>;

class CLibraryTable : public LHierarchyCommander
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("Ltab");
    static constexpr bool kIsPlaceholder = false;
    static constexpr FourCharCode kFlavor = LvFourCC("LIBD");
    static constexpr int kLevelIndent = 20;
    static constexpr int kColumnWidth = 250;
    static constexpr ResIDT kMenuID = 148;
    // The contextual menu, registered once (also for the manual's page of menus).
    static void RegisterMenu();
    static constexpr ResIDT kRenameDlgID = 131;
    static constexpr int kThumbSide = 48;
    static constexpr std::int32_t kKindFolder = 1;
    static constexpr std::int32_t kKindEmitter = 2;
    // Whether a drag is this panel's drag of an emitter row (the stage places what it drops).
    bool IsEmitterDrag(const QMimeData* mime, const QObject* source) const;

    explicit CLibraryTable(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                           LCommander* superCommander = LCommander::GetDefaultCommander());
    ~CLibraryTable() override;

    // Loads the library at path in place of the current one, which stays (with its textures
    // and selection) when the file cannot be read: the user is told why and asked for another.
    // Cancelling while bRequired is set says the program cannot open without a library and
    // raises the quit-at-start-up flag. Returns whether a library was loaded.
    bool LoadLibraryFile(const std::string& path, bool bRequired);
    // The load-library command: saves a changed library (SaveChangesBefore), asks for a file
    // and loads it.
    bool DoLoadLibrary();
    // The library of a quick-load item, after a changed library was saved (SaveChangesBefore);
    // nothing when there are no entries.
    void QuickLoad(int menuID, int item);
    // Save As: asks for a name in the user's library folder.
    bool SaveLibraryAs();
    // Saves the library to its own file, or, when that file cannot be written (a shipped
    // library), says why and offers to save it under a name asked for in the user's library
    // folder. False when not saved: the caller keeps the library marked changed.
    bool SaveLibraryOrAsk();
    // The question after a save that cannot or did not happen: why (error), and whether to save
    // under another name, beforeWhat ("before opening another library") ending it when a load or
    // the quit is to follow. True when saved elsewhere, or, with beforeWhat, when the user goes
    // on without the changes; a cancelled or failed Save As asks again.
    bool AskToSaveElsewhere(const std::string& error, const std::string& beforeWhat);
    // Before a changed library is replaced (another library loaded) or dropped (the program
    // ends): it is saved to its own file; when that file cannot take it the user reads why and
    // chooses to save it under another name, to go on without the changes, or to stay. The
    // question ends with beforeWhat ("before opening another library"). False when the user
    // stays: the library must not be replaced then. Going on without the changes leaves the
    // library marked changed until whatever replaces it clears the mark.
    bool SaveChangesBefore(const std::string& beforeWhat);
    void NewFolder();
    void RenameEmitter();
    void RenameFolder();

    // Rows.
    void Populate();
    void RemoveAllItems();
    void RebuildTree(bool keepFolderState = false);
    // The shown row of the current folder or emitter, 0 when none.
    int GetCurrentGroup() const;
    int GetCurrentItem() const;
    bool GetItem(int wideOpen, STableItem& item) const;
    // The picture a row shows, made once from the template's thumbnail (null for none).
    const QImage* RowPicture(int wideOpen);
    // A template's stored thumbnail as a picture; null when it has none.
    static QImage TemplatePicture(const CEmitterType& type);

    // Thumbnails from the preview pane.
    void UpdateThumb(bool discardRowPicture);
    void UpdateAllThumbs();
    // The progress shown while every thumbnail is made ("n of N").
    const std::string& GetProgressText() const { return m_strProgress; }

    // The Cancel-safe wrappers around the properties dialog and the manager.
    void DoPropertiesDialog();
    void Manage();
    static void SetPropertiesDialogRunner(LvLibraryDialogRunner runner);
    static void SetManagerRunner(LvLibraryDialogRunner runner);
    static bool HasPropertiesDialog();
    static bool HasManager();

    // A drop of the first selected row on a drop line (0: above the first row).
    void ReceiveDrop(int line);
    void StartRowDrag(int wideOpen) override;

    bool ObeyCommand(CommandT command, void* ioParam) override;
    void FindCommandStatus(CommandT command, SCommandStatus& status) override;
    void ResizeFrameBy(int dw, int dh, bool bRefresh) override;

    // What the open dialog of the load command shows for a file (also the manager's).
    static bool LibraryPreview(const std::string& path, SFilePreview& outPreview);

    // The remembered last library file: the default place of the open and save dialogs.
    std::string m_strLastLibraryFile;
    unsigned char m_bLibraryRequired = 0;
    unsigned char m_bManagerRunning = 0;

protected:
    void FinishCreateSelf() override;
    void DrawCell(QPainter& painter, int wideOpen, const QRect& cell) override;
    void ClickCell(int wideOpen, QPoint local, int clickCount, std::uint16_t modifiers) override;
    bool ContextClickAt(QPoint local) override;
    void ContextClickCell(int wideOpen) override;
    // Every folder row has a triangle, an empty one too.
    bool CanExpand(int wideOpen) const override;
    void ReceiveDragItem(const QByteArray& data, QPoint local) override;
    bool HandleWidgetEvent(QEvent* event) override;
    bool HandleTableKey(const SKeyEvent& key) override;

private:
    struct SKept;
    // Before the library replaces its own file that another program changed since the library
    // read it: the user chooses to replace it (the version on disk then goes to the backups),
    // to save the library under another name (Save As), or to stay; with beforeWhat (the library
    // is to be dropped) also to go on without the changes.
    enum class EChangedFile
    {
        kWrite,        // unchanged, or to be replaced: save to the file
        kNotKept,      // to be replaced, but its version could not be backed up (error says so)
        kSavedAsOther, // saved under another name
        kStay,
        kGiveUp, // nothing written: the changes are dropped with the library
    };
    EChangedFile AskAboutChangedFile(const std::string& beforeWhat, std::string& error);
    void RunCancelSafe(const LvLibraryDialogRunner& runner, bool bManager);
    void SingleClick(const STableItem& item);
    void RunRename(bool bFolder, CLvString& name);
    void SetLibraryModified();
    void AfterLoad();
    void UpdateButton();
    CPreviewView* Preview() const;

    std::map<int, QImage> m_mapPictures; // by wide-open row
    std::string m_strProgress;
};

// The open dialog's preview of a library file: its stored thumbnails nine to a row (at most
// 99) in cells of width / 9 pixels, the date lines below the last full row.
struct SLibraryPreview
{
    bool bShown = false; // false: a file without a thumbnail block (an older one, a folder)
    int nCell = 0;
    int nCount = 0;
    int nTextTop = 0;
    std::vector<std::string> arrLines; // " Created: ..." (where the file system keeps it), " Modified: ..."
    std::vector<int> arrLineY;
    QImage image;
};
constexpr int kLibraryPreviewWidth = 216;
SLibraryPreview Lv_MakeLibraryPreview(const std::string& path, int width);

// The button above the library panel: the library's name; a click loads another library.
class CLibraryButton : public CNameButton
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("LLbt");
    static constexpr PaneIDT kPaneID = LvFourCC("llbt");

    using CNameButton::CNameButton;

protected:
    std::string GetNameText() const override;
    void Clicked() override;
};
