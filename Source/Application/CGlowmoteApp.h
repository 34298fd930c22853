// The application object: it sits at the top of the commander chain, starts the program
// (classes, preferences, library folders, the main window, the last library, a new project),
// answers the menus' status, runs the application's own commands and quits.
#pragma once

#include "CLvString.h"
#include "LCommander.h"
#include "LListener.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CSplashDlg;
class CScrollWheelAttachment;
class LTooltipMouseTracker;
class QMenuBar;

// Set while a modal dialog runs (the toolkit's flag, cleared by the constructor).
extern bool gFocusLocked;

class CGlowmoteApp : public LCommander, public LListener
{
public:
    // What a quit request asks about unsaved changes.
    static constexpr long kQuitAsk = 0x61736B20; // 'ask '
    static constexpr long kQuitNo = 0x6E6F2020;  // 'no  '
    static constexpr long kQuitYes = 0x79657320; // 'yes '

    static constexpr CommandT kCmdAbout = 1;
    static constexpr CommandT kCmdQuit = 10;
    static constexpr CommandT kCmdPreferences = 27;
    static constexpr ResIDT kAboutBoxID = 129;
    static constexpr ResIDT kPreferencesDialogID = 148;
    // Start-up keeps the splash up this long unless it is clicked.
    static constexpr double kSplashTicks = 3 * 60.0;

    CGlowmoteApp();
    ~CGlowmoteApp() override;

    // Core hooks the application provides: its project document, and the main window's
    // library-modified flag cleared by a library save.
    static void InstallGlobalHooks();
    // Pane classes, layouts, pictures and menus; called once by the constructor.
    static void RegisterClasses();

    // Before the first event: folders, attachments, preferences, library folders, menus.
    void Initialize();
    // Opens the main window and the splash, loads the last library, starts a new project, or
    // opens project when one is named, then runs the update check when one is due: the project
    // is open behind the check's questions.
    void StartUp(const std::string& project = {});
    // The files of the command line: the first project is opened, the rest ignored.
    void OpenDocList(const std::vector<std::string>& files);
    // The whole run: Initialize, StartUp, the files, the event loop. Returns the exit status.
    int Run(const std::vector<std::string>& files);

    static void CheckEvents();
    void CheckAddDefaultPaths();
    void CheckAddPath(const CLvString& path);
    // Menu 141 from the preview-image names the preferences found.
    void FindPreviewImages();
    static CLvString GetVersionString(bool bFormat);
    static bool IsPressed(unsigned short keyCode);

    void LoadPreferences();
    // Writes the preferences; a failure is reported once. Returns whether they were written.
    bool SavePreferences();

    bool ObeyCommand(CommandT command, void* ioParam) override;
    void FindCommandStatus(CommandT command, SCommandStatus& status) override;
    bool HandleKeyPress(const SKeyEvent&) override { return false; }
    void ListenToMessage(MessageT, void*) override {}

    void ShowAboutBox();
    void DoPreferences();
    // Asks about unsaved changes (unless saveOption says), saves the preferences and ends
    // the run. Returns whether the program quits.
    bool DoQuit(long saveOption = kQuitAsk);
    // A stop (SIGTERM, SIGINT, a hang-up): the quit of DoQuit, but preferences that cannot be
    // written are said on standard error, where the one who stopped the program looks, and no
    // box waits for an answer that may never come.
    void QuitOnSignal();
    bool IsQuitting() const { return m_bQuitting; }
    // Saves a changed library before the program ends (a quit, an install that replaces the
    // program). When its file cannot be written the user reads why and chooses: save it under
    // another name, go on without it, or stay. False when the user stays.
    bool SaveLibraryBeforeQuit();

    // The commands the application hands to the main window's dispatcher.
    static bool IsHandedOn(CommandT command);
    // The commands whose status the main window answers.
    static bool IsAskedOfMainWindow(CommandT command);

    // What the status table reads.
    struct SStatusState
    {
        bool bHasStage = false;
        bool bPlaying = false;
        bool bModified = false;
        bool bOverlayA = false;
        bool bOverlayB = false;
        bool bSafeAreas = false;
        bool bAlphaView = false;
        bool bAltBackground = false;
        bool bZoomTool = false;
        bool bScrollTool = false;
        bool bParticlesShown = false;
        std::vector<std::string> arrLayoutNames;
    };
    // The application's status table; false for a command it does not cover.
    static bool StatusFor(CommandT command, const SStatusState& state, SCommandStatus& status);
    SStatusState CurrentState() const;

    // Rebuilds menu 171 from the recent-files list, dropping entries that are no project.
    void RebuildRecentMenu();

    // Where the run ends (tests watch instead of leaving the event loop).
    void SetEndRun(std::function<void()> endRun) { m_endRun = std::move(endRun); }
    // Opens a local file with the desktop (tests listen instead).
    using FileOpener = std::function<bool(const std::string& path)>;
    static void SetFileOpener(FileOpener opener);

    CMainFrame* m_pMainWindow = nullptr;
    LTooltipMouseTracker* m_pTooltipTracker = nullptr;
    QMenuBar* m_pMenuBar = nullptr;

private:
    void StopPreview();
    void RunNotesDialog();
    void OpenManual();

    std::unique_ptr<CScrollWheelAttachment> m_pWheel;
    std::function<void()> m_endRun;
    bool m_bQuitting = false;
    // A quit's questions are up: another request to quit (a second signal) waits for them.
    bool m_bAskingToQuit = false;
    bool m_bStopping = false; // a stop signal's quit is running
};
