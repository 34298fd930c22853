/*
 * Brings the application up and carries one run from start to exit. Run installs the quit signals,
 * Initialize fills the shared settings and menus, and StartUp builds the main window, settles on a
 * library file and opens a project before the event loop is entered. The order is fixed: classes
 * and layouts are registered in the constructor before a view is created by its ID, and the
 * preferences are read before the folder list and menus that draw on them. A quit can arrive while
 * StartUp is still handling events, so the later steps test m_bQuitting before they go on.
 */
#include "CGlowmoteApp.h"
#include "CLibraryManagerDlg.h"

#include "BuildInfo.h"
#include "CGlowmoteDoc.h"
#include "CLibraryTable.h"
#include "CHostServices.h"
#include "LvAppLinks.h"
#include "LvGlobalRef.h"
#include "LvLibraryStore.h"
#include "LvSettings.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CPrefsDlg.h"
#include "CProjectSettingsDlg.h"
#include "CPreviewView.h"
#include "CScrollWheelAttachment.h"
#include "CSplashDlg.h"
#include "Folders.h"
#include "LMenu.h"
#include "LTooltipAttachment.h"
#include "LvAppLayouts.h"
#include "LvAppMenus.h"
#include "LvAppRules.h"
#include "LvEmitterDialogClasses.h"
#include "LvGraphClasses.h"
#include "LvLibraryFolders.h"
#include "LvObjectDialogs.h"
#include "LvPanelClasses.h"
#include "LvPreferencesFile.h"
#include "LvQuitSignals.h"
#include "LvStageClasses.h"
#include "UEventLoop.h"
#include "UModifiers.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "UTickClock.h"
#include "UToolkit.h"

#include <QApplication>
#include <QMenuBar>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
// The starter library that stands in for a missing default library on the first start.
constexpr const char* kDefaultLibraryName = "Default.lv3";
constexpr const char* kStarterLibraryName = "Starter.lv3";

// Start-up runs events this many times so the main window and the splash draw at once.
constexpr int kStartUpEventPasses = 50;

// Letter case is ignored, so "/Libs/Fire" and "/libs/fire" count as one folder. The rest is
// compared as plain text: a trailing slash makes a path a different one.
bool IsSameFolder(const CLvStringArray& folders, const std::string& path)
{
    for (int i = 0; i < folders.GetSize(); ++i)
        if (strcasecmp(folders[i], path.c_str()) == 0)
            return true;
    return false;
}
} // namespace

CGlowmoteApp::CGlowmoteApp()
{
    RegisterClasses();
    gFocusLocked = false;
    // This ends a running event loop only; Run covers a quit that comes before the loop has
    // started. SetEndRun can put another function here.
    m_endRun = [] { QCoreApplication::exit(0); };
}

CGlowmoteApp::~CGlowmoteApp()
{
    // The window goes while the tooltip tracker still exists. The link is cleared only if it
    // points to this object, so another application object's link is left alone.
    delete m_pMainWindow;
    m_pMainWindow = nullptr;
    delete m_pTooltipTracker;
    m_pTooltipTracker = nullptr;
    if (Lv_GlobalExists() && m_appLinks.m_pApplication == this)
        m_appLinks.m_pApplication = nullptr;
}

void CGlowmoteApp::InstallGlobalHooks()
{
    // The hooks capture nothing and reach the window through mainWindow, which may still be null
    // when a library is saved.
    CLvAppLinks::sm_hooks.pfnNewDocument = []() -> CGlowmoteDoc* { return new CGlowmoteDoc; };
    CLvAppLinks::sm_hooks.pfnDeleteDocument = [](CGlowmoteDoc* doc) { delete doc; };
    CLvAppLinks::sm_hooks.pfnLibrarySaved = [] {
        if (mainWindow != nullptr)
            mainWindow->m_bLibraryModified = 0;
    };
}

void CGlowmoteApp::RegisterClasses()
{
    // The main window is later created from kMainWindowID alone, so its class and layout have to
    // be registered by then.
    UToolkit::Initialize();
    URegistrar::RegisterClass<CMainFrame>(CMainFrame::class_ID);
    CMainFrame::RegisterLayout();
    CProjectSettingsDlg::RegisterLayout();
    CPrefsDlg::RegisterClasses();
    Lv_RegisterAppLayouts();
    Lv_RegisterAppMenus();
    Lv_RegisterStageClasses();
    Lv_RegisterPanelClasses();
    Lv_RegisterGraphClasses();
    Lv_RegisterObjectDialogs();
    Lv_RegisterEmitterDialogClasses();
    CLibraryManagerDlg::Register();
}

void CGlowmoteApp::Initialize()
{
    // Must be set before CheckAddDefaultPaths, which derives the shipped library folder from it.
    m_appSettings.m_strAppFolder = DataFolder().c_str();
    m_pWheel = std::make_unique<CScrollWheelAttachment>();
    m_pTooltipTracker = new LTooltipMouseTracker;
    m_pTooltipTracker->StartIdling();
    // Loaded before the default folders are added, so that CheckAddPath tests for duplicates
    // against the list the preferences leave.
    LoadPreferences();
    CheckAddDefaultPaths();
    m_appLibrary.BuildQuickLoadLibraryMenu();
    Lv_RebuildQuickLoadMenus();
    FindPreviewImages();
}

void CGlowmoteApp::LoadPreferences()
{
    // A message does not stop the start: once the box is closed, Initialize goes on with the
    // settings as they are.
    const SPrefsLoadResult result = LvLoadPreferences(m_app);
    if (!result.strMessage.empty())
        AfxMessageBox(result.strMessage.c_str(), kMessageOKOnly);
}

bool CGlowmoteApp::SavePreferences()
{
    const SPrefsSaveResult result = LvSavePreferences(m_app);
    if (result.bSaved)
        return true;
    if (m_bStopping)
    {
        std::fprintf(stderr, "Lumivora: %s\n", result.strError.c_str());
        std::fflush(stderr);
    }
    else
        AfxMessageBox(result.strError.c_str(), kMessageOKOnly);
    return false;
}

void CGlowmoteApp::QuitOnSignal()
{
    // The earlier value is put back rather than false, so a nested call does not end the outer
    // one's stopping state. If the user cancels the quit, later failures to write the preferences
    // are shown in a box again.
    const bool bWas = m_bStopping;
    m_bStopping = true;
    DoQuit(kQuitAsk);
    m_bStopping = bWas;
}

void CGlowmoteApp::CheckAddPath(const CLvString& path)
{
    const std::string p(path);
    std::error_code ec;
    // A path that is missing, is no folder or is already listed is passed over in silence. The
    // error code keeps is_directory from throwing.
    if (!fs::is_directory(p, ec) || IsSameFolder(m_appSettings.m_arrLibraryFolders, p))
        return;
    m_appSettings.m_arrLibraryFolders.Add(path);
}

void CGlowmoteApp::CheckAddDefaultPaths()
{
    const std::string shipped = Lv_ShippedLibraryFolder(std::string(m_appSettings.m_strAppFolder));
    std::error_code ec;
    std::vector<std::string> found;
    // A missing shipped folder sets ec and the loop body never runs; an error while advancing ends
    // the scan and keeps the folders found so far. Symbolic links are left out.
    for (fs::directory_iterator it(shipped, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            found.push_back(it->path().string());
    // Folders come in name order: a Linux folder has no catalog order of its own.
    std::sort(found.begin(), found.end());
    for (const std::string& folder : found)
        CheckAddPath(folder.c_str());
    // The user's own libraries live where the user may write.
    const std::string user = Lv_UserFolder(kLvLibrariesFolderName, true);
    if (!user.empty())
        CheckAddPath(user.c_str());
}

void CGlowmoteApp::FindPreviewImages()
{
    std::vector<std::string> names;
    for (int i = 0; i < m_appSettings.m_arrPreviewImages.GetSize(); ++i)
        names.emplace_back(m_appSettings.m_arrPreviewImages[i]);
    Lv_SetPreviewImageItems(names);
}

CLvString CGlowmoteApp::GetVersionString(bool bFormat)
{
    return Lv_FormatVersion(LvBuildVersion(), bFormat).c_str();
}

bool CGlowmoteApp::IsPressed(unsigned short keyCode)
{
    return UModifiers::IsKeyCodePressed(keyCode);
}

void CGlowmoteApp::CheckEvents()
{
    UEventLoop::CheckEvents();
}

void CGlowmoteApp::RebuildRecentMenu()
{
    Lv_SetRecentMenuItems(Lv_PruneRecentFiles(m_appSettings.m_arrRecentFiles));
    // Before the window exists only the menu items are stored, and StartUp builds the bar from
    // them. Afterwards the whole bar is built anew and replaces the window's old one.
    if (m_pMainWindow != nullptr)
    {
        m_pMenuBar = LMenuBar(Lv_MenuBarMenus()).BuildQMenuBar();
        m_pMainWindow->SetMenuBar(m_pMenuBar);
    }
}

void CGlowmoteApp::StopPreview()
{
    // Does nothing without a window or a preview, so callers need no test of their own.
    if (mainWindow != nullptr)
        if (CPreviewView* preview = mainWindow->GetPreview())
            preview->StopAnimating();
}

void CGlowmoteApp::StartUp(const std::string& project)
{
    // Before the first window, so the main window, the splash and every dialog carry it.
    UToolkit::SetProgramIcon("lumivora");
    m_pMainWindow = UReanimator::CreateView<CMainFrame>(kMainWindowID, this);
    m_appLinks.m_pApplication = this;
    m_pMenuBar = LMenuBar(Lv_MenuBarMenus()).BuildQMenuBar();
    m_pMainWindow->SetMenuBar(m_pMenuBar);

    std::unique_ptr<CSplashDlg> splash(UReanimator::CreateView<CSplashDlg>(kSplashWindowID, this));
    splash->ShowOver(*m_pMainWindow);
    for (int i = 0; i < kStartUpEventPasses; ++i)
        CheckEvents();
    // The clock starts before the library loads, so loading uses up splash time: a load of 100
    // ticks leaves at most 80 of the 180 for the wait below.
    const double start = UTickClock::Now();

    // The stored folder may end in '/' (a load keeps it so): joined without doubling it, or the
    // folder would grow a slash on every start.
    std::string path =
        (fs::path(std::string(m_appLibrary.m_strLibraryFolder)) / std::string(m_appLibrary.m_strLibraryName))
            .lexically_normal()
            .string();
    std::error_code ec;
    // Only a missing file with the default name is replaced by the starter library. A missing
    // library with another name leaves path to be cleared below.
    if (!fs::is_regular_file(path, ec) && std::string(m_appLibrary.m_strLibraryName) == kDefaultLibraryName)
    {
        // The first start: the shipped starter library is the default one.
        const std::string starter =
            Lv_ShippedLibraryFolder(std::string(m_appSettings.m_strAppFolder)) + "/" + kStarterLibraryName;
        if (fs::is_regular_file(starter, ec))
            path = starter;
    }
    if (!fs::is_regular_file(path, ec))
    {
        path.clear();
        splash.reset(); // the library question must not sit behind the splash
    }
    m_pMainWindow->GetLibrary()->LoadLibraryFile(path, true);
    // DoQuit sets m_bQuitting, which makes Run skip the event loop. kQuitNo leaves out the project
    // question, but a changed library and the preferences are still dealt with.
    if (m_appSettings.m_bQuitAtStartup != 0)
    {
        StopPreview();
        splash.reset();
        DoQuit(kQuitNo);
        return;
    }

    m_pMainWindow->Select();
    LvSetQuitAtOnce(false);
    // ObeyCommand hands this to the main window. The new project comes first, and a project named
    // at the start is loaded after it.
    ObeyCommand(Lv_Cmd("new "), nullptr);
    if (CPreviewView* preview = m_pMainWindow->GetPreview())
        preview->StartAnimating();
    RebuildRecentMenu();

    while (splash && !splash->m_pPict->m_bClicked && UTickClock::Now() - start < kSplashTicks)
    {
        // Events handled here can include a quit, which is why the steps after the loop test
        // m_bQuitting. The short sleep keeps the wait from using a whole processor core.
        CheckEvents();
        QThread::msleep(5);
    }
    if (m_appSettings.m_bShiftAtLaunch != 0)
    {
        const StQuitAtOnce atOnce;
        AfxMessageBox("SHIFT key pressed (for software rendering)\rbut software rendering not available.",
                      kMsgBoxOKOnly);
        m_appSettings.m_bShiftAtLaunch = 0;
    }
    splash.reset();
    if (!project.empty() && !m_bQuitting)
        m_pMainWindow->DoFinderLoad(project);

    if (m_appSettings.m_bAutoUpdate != 0 && !m_bQuitting &&
        Lv_IsUpdateDue(m_appSettings.m_tLastCheck, m_appSettings.m_nUpdateDays, Lv_AbsoluteTimeNow()))
        m_pMainWindow->CheckForUpdates(true);
}

void CGlowmoteApp::OpenDocList(const std::vector<std::string>& files)
{
    if (files.empty())
        return;
    // No main window means the program has not started yet, so the file goes through StartUp; a
    // running program loads it directly, unless it is quitting.
    if (m_pMainWindow == nullptr)
        StartUp(files.front());
    else if (!m_bQuitting)
        m_pMainWindow->DoFinderLoad(files.front());
}

int CGlowmoteApp::Run(const std::vector<std::string>& files)
{
    LvInstallQuitSignals([this] { QuitOnSignal(); });
    // Until the main window shows (StartUp ends this), a quit would store the settings of a
    // window never shown and take a start-up question as answered: a stop ends the program
    // with every file as it was.
    LvSetQuitAtOnce(true);
    Initialize();
    if (files.empty())
        StartUp();
    else
        OpenDocList(files);
    // Needed although StartUp does the same, because its quit-at-startup branch returns before
    // reaching that call.
    LvSetQuitAtOnce(false);
    // A quit during start-up had no event loop to end, so entering one now would leave the program
    // running with nothing to stop it.
    const int status = m_bQuitting ? 0 : QApplication::exec();
    LvRemoveQuitSignals();
    return status;
}
