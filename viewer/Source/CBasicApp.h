// Lumiscope's application object: it tops the commander chain, owns the viewer, its main
// window (view resource 128 with the pane "main") and the menus, and turns the wheel into
// next and previous emitter.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QRect>

#include "CHostServices.h"
#include "LCommander.h"
#include "LListener.h"

class CViewer;
class CViewerScrollWheel;
class GLPane;
class SearchWindow;
class LWindow;
class QMenuBar;
class QObject;

constexpr ResIDT kMainWindowID = 128;
constexpr CommandT kCmdQuit = 1;
constexpr CommandT kCmdAbout = 2;

// The core's questions answered with the toolkit: message boxes, modifier keys, clocks.
class CViewerHostServices : public CHostServices
{
public:
    int MessageBox(const std::string& text, int type) override;
    int GetOneFileWithPreview(const std::vector<uint32_t>& fileTypes, std::string& path) override;
    bool IsPressed(unsigned short keyCode) override;
    uint32_t TickCount() override;
    int64_t Time() override;
    // Warnings go to the user in a message box and to standard error.
    void Log(LvLogLevel level, const std::string& text) override;
};

class CBasicApp : public LCommander, public LListener
{
public:
    CBasicApp();
    ~CBasicApp() override;

    // Registers the pane classes and the window layout (once per process).
    static void RegisterClasses();

    // Builds the window and opens the last library (or asks for one). prefsPath empty: the
    // user's preferences file; picturePath empty: the shipped "image.raw".
    void StartUp(const std::string& prefsPath = {}, const std::string& picturePath = {});

    bool ObeyCommand(CommandT command, void* ioParam) override;
    void FindCommandStatus(CommandT command, SCommandStatus& status) override;
    bool HandleKeyPress(const SKeyEvent& key) override;
    void ListenToMessage(MessageT message, void* ioParam) override;

    void UpdateFullScreen();
    void ToggleCursorVisible();
    void ForceShowCursor();
    void ShowAboutBox();
    static std::string GetVersionString(bool format);
    // The shipped libraries' folder the open command starts in.
    static std::string LibraryFolder();
    // Folders and the library files (".LVL", ".LV3", ".ELC" in any case).
    static std::function<bool(const std::string&, bool)> LibraryFilter();

    CViewer& Viewer() { return *m_pViewer; }
    bool ModifierAtLaunch() const { return m_bModifierAtLaunch; }
    LWindow* GetWindow() const { return m_pWindow.get(); }
    GLPane* GetPane() const { return m_pPane; }
    SearchWindow* GetSearchWindow() const { return m_pSearch.get(); }
    // Where the search index lives; empty: the user's Application Support folder.
    std::string m_strIndexFolder;
    // The last capture's result (1 written or skipped, 0 failed).
    int m_nLastCapture = -1;

private:
    void InstallHooks();
    int Capture();

    std::unique_ptr<CViewer> m_pViewer;
    std::unique_ptr<LWindow> m_pWindow;
    GLPane* m_pPane = nullptr;
    std::unique_ptr<CViewerScrollWheel> m_pWheel;
    std::unique_ptr<SearchWindow> m_pSearch;
    std::unique_ptr<QObject> m_pFill;
    bool m_bModifierAtLaunch = false;
    bool m_bCursorShown = true; // the real state of the cursor
    QRect m_rNormalBounds;
};

extern CBasicApp* gApp;
