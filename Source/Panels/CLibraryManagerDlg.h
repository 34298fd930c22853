// The library manager (view resource 172), run by the library panel's Cancel-safe wrapper:
// the current library on the left, a browsed library file on the right, the library folders
// and their files below, a preview between the trees, and the buttons that edit the library.
// The edits themselves are CLibraryManager's; this window shows them.
#pragma once

#include <map>
#include <string>

#include "CLibraryManager.h"
#include "LDialogBox.h"

class CLibMgrTreeTable;
class CLibraryListTree;
class CLibraryTable;
class CPreviewView;
class LControl;
class LStaticText;

class CLibraryManagerDlg : public LDialogBox, public ILibraryManagerHost
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("LibM");
    static constexpr ResIDT kResID = 172;

    explicit CLibraryManagerDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    ~CLibraryManagerDlg() override;

    // Registers the dialog, its panes and layout, and installs it as the library panel's
    // manager.
    static void Register();
    // Runs the dialog over the current library: true for OK, false for Cancel. A refused
    // Cancel keeps it open.
    static bool Run(CLibraryTable& table);

    void DoInit();
    void ListenToMessage(MessageT message, void* ioParam) override;

    CLibraryManager& Manager() { return m_manager; }
    CLibMgrTreeTable* LeftTree() const { return m_pLeftTree; }
    CLibMgrTreeTable* RightTree() const { return m_pRightTree; }
    CLibraryListTree* PathList() const { return m_pPathList; }
    CPreviewView* Preview() const { return m_pPreview; }
    // Whether the pane of a button is shown.
    bool IsButtonShown(PaneIDT id) const;

    // ILibraryManagerHost.
    void StopPreview() override;
    void StartPreview() override;
    void PlayPreview(bool play) override;
    void RebuildTextures(bool browse) override;
    void RebuildLeftTree(bool keepStates) override;
    void RebuildRightTree() override;
    void SelectLeftItem(int folder, int emitter, int particle, int freeEmitter) override;
    void RebuildPathList() override;
    void SetCaption(bool right, const std::string& text) override;
    void SetFrameRateText(const std::string& text) override;
    void ButtonsChanged() override;
    unsigned char& LibraryModified() override;
    void PreviewCentre(float& x, float& y) override;
    CLayer* PreviewLayer() override;

    // A Cancel that came through the dialog's own buttons (the loop honours keep-open only
    // for those).
    bool TakeCancelHeard();

private:
    void Finish();

    CLibraryManager m_manager;
    CPreviewView* m_pPreview = nullptr;
    CLibMgrTreeTable* m_pLeftTree = nullptr;
    CLibMgrTreeTable* m_pRightTree = nullptr;
    CLibraryListTree* m_pPathList = nullptr;
    LStaticText* m_pFrameRate = nullptr;
    LStaticText* m_pLeftCaption = nullptr;
    LStaticText* m_pRightCaption = nullptr;
    LControl* m_pOldBox = nullptr;
    LControl* m_pV3Box = nullptr;
    LControl* m_pAnimate = nullptr;
    std::map<PaneIDT, LPane*> m_mapButtons;
    unsigned char m_bOwnModified = 0;
    bool m_bCancelHeard = false;
};
