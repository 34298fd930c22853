// Lumiscope without its windows: the scene (one layer, the shown emitter, the test
// deflector), stepping through the open library, opening libraries, the menu commands and
// their status, the keys and the window title. The application and the pane hand it what
// only they can do (drawing, dialogs, the window) through the hooks, so tests drive all of
// it without a display.
#pragma once

#include <functional>
#include <string>

#include "ViewerState.h"

class CEmitterGroup;
class CEmitterType;

// Menu commands.
enum : int
{
    kCmdOpen = 2000,
    kCmdClose = 2001,
    kCmdNextEmitter = 2003,
    kCmdPrevEmitter = 2004,
    kCmdZoomIn = 3000,
    kCmdZoomOut = 3001,
    kCmdZoomStep = 3002,
    kCmdBlur = 3003,
    kCmdDeflector = 3004,
    kCmdGrey = 3005,
    kCmdRepeat = 3006,
    kCmdNoErase = 3007,
    kCmdBackground = 3008,
    kCmdCapture = 3009,
    kCmdSearch = 3010,
    kCmdPause = 3011,
    kCmdFullScreen = 3012,
    kCmdCursor = 3013,
};

// The keys the viewer answers that are not menu equivalents (the old character codes).
constexpr int kKeyLeftArrow = 28;
constexpr int kKeyRightArrow = 29;
constexpr int kKeySpace = ' ';

struct SViewerHooks
{
    std::function<void()> fnReshape;         // the pane takes the new zoom
    std::function<void()> fnRebuildTextures; // the open library's textures, in the pane's context
    std::function<void(const std::string&)> fnSetTitle;
    std::function<bool(std::string&)> fnChooseLibrary; // the open dialog; false: cancelled
    std::function<void()> fnShowWindow;
    std::function<void()> fnHideWindow;
    std::function<int()> fnCapture;     // grab the frame and write it
    std::function<void()> fnFullScreen; // bFullScreen changed
    std::function<void()> fnCursor;     // bCursorVisible changed
    std::function<bool()> fnSearchWindowExists;
    std::function<void()> fnToggleSearchWindow;
    std::function<void()> fnBeforeOpen; // the index start-up, before a chosen library opens
};

struct SCommandState
{
    bool bEnabled = false;
    bool bUsesMark = false;
    bool bMarked = false;
};

class CViewer
{
public:
    CViewer();
    ~CViewer();
    CViewer(const CViewer&) = delete;
    CViewer& operator=(const CViewer&) = delete;

    void CreateLayer();
    void CreateEmitter();
    void CreateDeflector();
    void RemoveDeflector();
    // Drops the shown emitter before other work replaces the core's library (indexing); the
    // library is opened again afterwards.
    void ReleaseEmitter();
    // Kills the shown emitter's particles (a super emitter loses its free emitters too).
    void KillParticles();

    void NextEmitter(int previous);
    // Loads a library in place of the open one: 1 then, with the first emitter folder that
    // holds emitters selected and the shown emitter gone (it belonged to the old library).
    // 0 with a message when it cannot be loaded; the old library and emitter stay.
    int OpenFile(const std::string& path);
    // Opens a library (POSIX path or an old colon path) and shows the emitter at
    // (group, type), or the first emitter when the pair names none.
    int OpenEmitterLib(const std::string& path, int group, int type);
    int OpenLastEmitterLib();

    void AfterZoom();
    // The shown emitter (and the test deflector) at the pane's centre in scene units.
    void CentreObjects();
    std::string BuildTitle() const;
    void UpdateTitle();

    // Commands 2000 to 3013: true when the command is one of them (run when enabled).
    bool ObeyCommand(int command);
    bool FindCommandStatus(int command, SCommandState& state) const;
    // Every key counts as handled.
    bool HandleKeyPress(int character);

    // Preferences: "Last Library", "Last Group", "Last Type".
    void LoadPreferences();
    void SavePreferences();
    // Fills pBits from the picture file; a missing file leaves it black silently, a file
    // of the wrong size leaves it black with a warning.
    bool LoadPicture(const std::string& path);
    void AttachPicture();

    int TotalEmitters() const;
    static int EmitterCount(const CEmitterGroup* folder);

    CViewerState m_state;
    SViewerHooks m_hooks;
    std::string m_strPrefsPath;  // empty: no preferences are read or written
    std::string m_strIndexState; // the search index's "Index State Valid" preference

private:
    void DeleteEmitter();
    void ShowSelected();
    void CopyFromStored(CEmitter* stored);
    bool StepSelection(int& group, int& index, bool previous) const;
    void ShowLibrary(const std::string& posixPath, int group, int type);
    void RunOpenCommand();
    void ChangeZoom(int index);
};

// The one viewer of the program (set by CViewer's constructor, cleared by its destructor).
extern CViewer* gViewer;
