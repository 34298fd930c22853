/*
 * Ties the Lumiscope window, its menus and its input to a CViewer, which holds the viewing state.
 * The constructor registers the layout and menus and creates the viewer; StartUp must follow,
 * since it builds the window, pane, wheel listener and search window and then opens a library.
 * Quit signals, the scroll wheel and start-up's own open request go through ObeyCommand, which
 * handles quit and about itself, then asks the viewer, then the base class. In the other direction
 * the viewer reaches the window, pane, cursor and search window through the hooks set in
 * InstallHooks. The destructor takes these apart in an order that keeps each object alive while
 * something still uses it.
 */
#include "CBasicApp.h"

#include "BuildInfo.h"
#include "CEmitter.h"
#include "LvSettings.h"
#include "CMessageDlg.h"
#include "CViewer.h"
#include "CViewerPrefs.h"
#include "CViewerScrollWheel.h"
#include "Folders.h"
#include "GLPane.h"
#include "LFileDialogs.h"
#include "LMenu.h"
#include "LvQuitSignals.h"
#include "LWindow.h"
#include "SearchWindow.h"
#include "TargaCapture.h"
#include "UModifiers.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "UEventLoop.h"
#include "UTickClock.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>

#include <cstdio>
#include <ctime>

// Set by the constructor; the destructor clears it only while it still points to the object being
// destroyed.
CBasicApp* gApp = nullptr;

namespace
{
// The pane fills the window's content, whatever size the window takes (full screen too).
class FillFilter : public QObject
{
public:
    // The pane is borrowed, not owned, so the filter must be taken off the content widget before
    // the window goes, as the destructor does.
    explicit FillFilter(GLPane* pane) : m_pPane(pane) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
        {
            // The new size is read from the event. An unchanged size is skipped, and an empty one,
            // such as 0 x 300, never reaches the pane.
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            if (size != m_pPane->GetFrameSize() && !size.isEmpty())
                LvGuardEvent([&] { m_pPane->ResizeFrameTo(size.width(), size.height(), true); });
        }
        // False lets the event go on to the widget, which still needs it for its own layout.
        return false;
    }

private:
    GLPane* m_pPane;
};

// RegisterMenus files the menus under these IDs and StartUp asks for them by the same IDs, so both
// places must change together.
constexpr ResIDT kFileMenuID = 128;
constexpr ResIDT kViewMenuID = 129;
constexpr ResIDT kEmitterMenuID = 130;

// Registered under kMainWindowID and used when StartUp creates the window. The 600 x 600 pane size
// appears again in StartUp's resize; change them together.
SPaneSpec MainWindowLayout()
{
    SPaneSpec window;
    window.nClassID = LvFourCC("wind");
    window.rFrame = QRect(40, 40, 600, 600);
    window.strText = "Lumiscope";
    SPaneSpec pane;
    pane.nClassID = GLPane::class_ID;
    pane.nPaneID = kPaneMain;
    pane.rFrame = QRect(0, 0, 600, 600);
    pane.strText = "RGBA DOUBLEBUFFER ACCELERATED";
    window.arrSubPanes.push_back(pane);
    return window;
}

void RegisterMenus()
{
    LMenu::Register(LMenu(kFileMenuID, "File",
                          {{"Open Library...", kCmdOpen, 'O'},
                           {"Save Frame as Targa", kCmdCapture, 'S'},
                           {"-"},
                           {"About Lumiscope", kCmdAbout},
                           {"Quit", kCmdQuit, 'Q'}}));
    LMenu::Register(LMenu(kViewMenuID, "View",
                          {{"Zoom In", kCmdZoomIn, '='},
                           {"Zoom Out", kCmdZoomOut, '-'},
                           {"Next Zoom", kCmdZoomStep, 'Z'},
                           {"-"},
                           {"Background Grey", kCmdGrey, 'G'},
                           {"Background Picture", kCmdBackground, 'B'},
                           {"Trails (No Erase)", kCmdNoErase, 'E'},
                           {"-"},
                           {"Full Screen", kCmdFullScreen, 'F'},
                           {"Show Cursor", kCmdCursor, 'K'},
                           {"Search...", kCmdSearch, 'L'}}));
    LMenu::Register(LMenu(kEmitterMenuID, "Emitter",
                          {{"Next Emitter", kCmdNextEmitter, ']'},
                           {"Previous Emitter", kCmdPrevEmitter, '['},
                           {"-"},
                           {"Motion Blur", kCmdBlur, 'M'},
                           {"Test Deflector", kCmdDeflector, 'D'},
                           {"Repeat Pause", kCmdRepeat, 'R'},
                           {"Pause", kCmdPause, 'P'}}));
}
} // namespace

int CViewerHostServices::MessageBox(const std::string& text, int type)
{
    return AfxMessageBox(text.c_str(), type);
}

// Ignores its arguments and reports a cancelled choice, leaving the string untouched. The viewer's
// library choice goes through fnChooseLibrary instead.
int CViewerHostServices::GetOneFileWithPreview(const std::vector<uint32_t>&, std::string&)
{
    return kUserCanceledErr;
}

bool CViewerHostServices::IsPressed(unsigned short keyCode)
{
    return UModifiers::IsKeyCodePressed(keyCode);
}

uint32_t CViewerHostServices::TickCount()
{
    return UTickClock::TickCount();
}

int64_t CViewerHostServices::Time()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// Everything goes to standard error; levels other than kInfo also interrupt the user with a box.
// The text is passed as an argument, not as the format, so a percent sign in it is harmless.
void CViewerHostServices::Log(LvLogLevel level, const std::string& text)
{
    std::fprintf(stderr, "Lumiscope: %s\n", text.c_str());
    if (level != LvLogLevel::kInfo)
        AfxMessageBox(text.c_str(), kMessageOKOnly);
}

void CBasicApp::RegisterClasses()
{
    // Each CBasicApp calls this from its constructor, but the registries are filled once per
    // process.
    static bool done = false;
    if (done)
        return;
    done = true;
    URegistrar::RegisterClass<GLPane>(GLPane::class_ID);
    UReanimator::RegisterLayout(kMainWindowID, MainWindowLayout);
    RegisterMenus();
}

// Registration has to be done before StartUp, which looks up the window layout and the menus by
// ID.
CBasicApp::CBasicApp() : LCommander(nullptr)
{
    gApp = this;
    RegisterClasses();
    m_pViewer = std::make_unique<CViewer>();
}

// Also works when StartUp never ran, hence the null checks. The quit handler goes first because it
// captures this object. The pane stops repeating, the wheel listener is dropped and the event
// filter removed while the window still exists; the viewer outlasts the window, and
// ForceShowCursor still writes to its state.
CBasicApp::~CBasicApp()
{
    LvRemoveQuitSignals();
    if (m_pPane != nullptr)
        m_pPane->StopRepeating();
    m_pWheel.reset();
    m_pSearch.reset();
    if (m_pWindow != nullptr && m_pFill != nullptr)
        m_pWindow->GetContentWidget()->removeEventFilter(m_pFill.get());
    ForceShowCursor();
    m_pWindow.reset();
    m_pViewer.reset();
    if (gApp == this)
        gApp = nullptr;
}

std::function<bool(const std::string&, bool)> CBasicApp::LibraryFilter()
{
    return LvSuffixFilter({".lvl", ".lv3", ".elc"});
}

std::string CBasicApp::LibraryFolder()
{
    return DataFolder() + "/Emitter Libraries";
}

void CBasicApp::StartUp(const std::string& prefsPath, const std::string& picturePath)
{
    // Read first, so that a key held at launch is seen before the slower steps below give the user
    // time to let go.
    m_bModifierAtLaunch = UModifiers::Current() != 0;
    CViewer& viewer = *m_pViewer;
    // An empty prefsPath selects the default file, as an empty picturePath selects the picture in
    // the data folder.
    viewer.m_strPrefsPath = prefsPath.empty() ? CViewerPrefs::DefaultPath() : prefsPath;
    viewer.LoadPicture(picturePath.empty() ? DataFolder() + "/Lumiscope/image.raw" : picturePath);

    LCommander::SetDefaultCommander(this);
    // A session that ends or a Ctrl-C in the terminal quits as the Quit command does.
    LvInstallQuitSignals([this] { ObeyCommand(kCmdQuit, nullptr); });
    // m_pPane is a plain pointer to a pane inside this window, so it is valid only as long as
    // m_pWindow is.
    m_pWindow.reset(LWindow::CreateWindow(kMainWindowID, this));
    m_pPane = m_pWindow->FindRequiredPane<GLPane>(kPaneMain);
    QMenuBar* menus = LMenuBar({kFileMenuID, kViewMenuID, kEmitterMenuID}).BuildQMenuBar();
    m_pWindow->SetMenuBar(menus);
    // The content has no size of its own before it is first shown: the window is sized for
    // the 600 x 600 pane and the menu bar here.
    m_pWindow->GetMainWindow()->resize(600, 600 + menus->sizeHint().height());
    m_pFill = std::make_unique<FillFilter>(m_pPane);
    m_pWindow->GetContentWidget()->installEventFilter(m_pFill.get());
    m_pWheel = std::make_unique<CViewerScrollWheel>(m_pWindow->GetMainWindow());
    m_pWheel->AddListener(this);
    // The hooks use the window and pane made above, and must be in place before the viewer loads
    // preferences or opens a library. The search window does not exist yet, which is why
    // fnSearchWindowExists and fnBeforeOpen test for it.
    InstallHooks();
    m_pSearch = std::make_unique<SearchWindow>(this);

    viewer.LoadPreferences();
    // Indexing loads other libraries into the core: it runs before the viewer's own opens.
    if (!viewer.m_state.lastOpenFile.empty())
        m_pSearch->InitSearchWindow(m_strIndexFolder);
    // Without a remembered library, or when it cannot be opened, control falls through to the open
    // command at the end. With none remembered the index has not been built here either;
    // fnBeforeOpen sees to that.
    if (!viewer.m_state.lastOpenFile.empty() && viewer.OpenLastEmitterLib())
    {
        m_pWindow->Select();
        viewer.UpdateTitle();
        return;
    }
    m_pWindow->Select();
    viewer.UpdateTitle();
    ObeyCommand(kCmdOpen, nullptr);
}

void CBasicApp::InstallHooks()
{
    // A reference, so the assignments below land in the viewer itself. The lambdas capture this,
    // which is sound because this object owns the viewer.
    SViewerHooks& h = m_pViewer->m_hooks;
    h.fnReshape = [this] {
        const QSize size = m_pPane->GetFrameSize();
        m_pPane->ReshapeGL(size.width(), size.height());
    };
    h.fnRebuildTextures = [this] { m_pPane->InvalidateTextures(); };
    h.fnSetTitle = [this](const std::string& title) { m_pWindow->SetTitle(title); };
    h.fnShowWindow = [this] { m_pWindow->Select(); };
    h.fnHideWindow = [this] { m_pWindow->Hide(); };
    h.fnCapture = [this] { return Capture(); };
    h.fnFullScreen = [this] { UpdateFullScreen(); };
    h.fnCursor = [this] { ToggleCursorVisible(); };
    h.fnSearchWindowExists = [this] { return m_pSearch != nullptr; };
    h.fnToggleSearchWindow = [this] {
        CViewerState& s = m_pViewer->m_state;
        if (m_pSearch->IsVisible())
        {
            m_pSearch->HideSearchWindow();
        }
        else
        {
            // The user needs a pointer to work in the search window, so a hidden cursor comes back
            // first.
            ForceShowCursor();
            // Must be read before InitSearchWindow, which would otherwise hide whether this call
            // built the index. Only a first index makes it necessary to open the last library
            // again.
            const bool first = !m_pSearch->IsInitialized();
            m_pSearch->InitSearchWindow(m_strIndexFolder);
            // A first index start-up loaded other libraries into the core.
            if (first && !s.lastOpenFile.empty())
                m_pViewer->OpenLastEmitterLib();
            m_pSearch->ShowSearchWindow();
        }
        // Taken from the window after the change, so the stored state follows what is really
        // shown.
        s.m_SearchVisible = m_pSearch->IsVisible() ? 1 : 0;
    };
    // Indexing loads other libraries into the core, so it is done before the open; done
    // afterwards, it would displace the library just opened.
    h.fnBeforeOpen = [this] {
        if (m_pSearch != nullptr && !m_pSearch->IsInitialized())
            m_pSearch->InitSearchWindow(m_strIndexFolder);
    };
    // The path is written only when a file was chosen; on cancel it keeps its old value and the
    // result is false.
    h.fnChooseLibrary = [](std::string& path) {
        LFileChooser chooser;
        chooser.SetTitle("Lumiscope");
        chooser.SetDefaultLocation(LibraryFolder());
        chooser.SetObjectFilter(LibraryFilter());
        if (!chooser.AskChooseOneFile())
            return false;
        path = chooser.GetFilePath();
        return true;
    };
}

// The image is grabbed before the frame buffer is looked at. An empty buffer is passed as an
// explicit null pointer, and the result is kept in m_nLastCapture as well as returned.
int CBasicApp::Capture()
{
    m_pPane->GrabImage();
    CViewerState& s = m_pViewer->m_state;
    m_nLastCapture = SaveTGAFile(s, s.m_pFrame.empty() ? nullptr : s.m_pFrame.data(),
                                 m_appSettings.m_nCurrentFrame, [] { QApplication::beep(); });
    return m_nLastCapture;
}

bool CBasicApp::ObeyCommand(CommandT command, void* ioParam)
{
    switch (command)
    {
    case kCmdQuit:
        // Stepping already stored the shown emitter; this keeps the preferences whole even
        // when they were lost or changed on disk meanwhile.
        m_pViewer->SavePreferences();
        // Not quit(): that asks every window to close, the viewer's window answers by hiding
        // itself, and with the search window still open the program would go on without it.
        QCoreApplication::exit(0);
        // exit only tells the event loop to finish, so control comes back here and the command is
        // reported as handled.
        return true;
    case kCmdAbout:
        ShowAboutBox();
        return true;
    default:
        break;
    }
    // The viewer gets its turn before the base class, which sees only commands that neither this
    // class nor the viewer took.
    if (m_pViewer->ObeyCommand(command))
        return true;
    return LCommander::ObeyCommand(command, ioParam);
}

// Follows the same order as ObeyCommand: own commands, viewer, base class. A command added to the
// switch there needs its status here too.
void CBasicApp::FindCommandStatus(CommandT command, SCommandStatus& status)
{
    if (command == kCmdQuit || command == kCmdAbout)
    {
        status.bEnabled = true;
        return;
    }
    SCommandState state;
    if (!m_pViewer->FindCommandStatus(command, state))
    {
        LCommander::FindCommandStatus(command, status);
        return;
    }
    status.bEnabled = state.bEnabled;
    status.bUsesMark = state.bUsesMark;
    // The viewer knows only marked or not; the menu wants a mark character.
    status.nMark = state.bMarked ? kCheckMarkChar : kNoMarkChar;
}

// Translates the three keys below to the viewer's codes. Any other key is passed on as 0, and the
// viewer's answer is returned either way.
bool CBasicApp::HandleKeyPress(const SKeyEvent& key)
{
    int character = 0;
    switch (key.nKey)
    {
    case Qt::Key_Right:
        character = kKeyRightArrow;
        break;
    case Qt::Key_Left:
        character = kKeyLeftArrow;
        break;
    case Qt::Key_Space:
        character = kKeySpace;
        break;
    default:
        break;
    }
    return m_pViewer->HandleKeyPress(character);
}

void CBasicApp::ListenToMessage(MessageT message, void* ioParam)
{
    if (message != msg_ScrollWheel || ioParam == nullptr)
        return;
    // ioParam must point to a 32-bit integer. Only its sign counts: 3 steps back one emitter, just
    // as 1 does, and -1 steps forward one.
    const std::int32_t delta = *static_cast<std::int32_t*>(ioParam);
    ObeyCommand(delta > 0 ? kCmdPrevEmitter : kCmdNextEmitter, nullptr);
}

void CBasicApp::UpdateFullScreen()
{
    QMainWindow* w = m_pWindow->GetMainWindow();
    if (m_pViewer->m_state.bFullScreen)
    {
        // Saved before the window is moved, because leaving full screen puts it back to these
        // bounds.
        m_rNormalBounds = w->geometry();
        QScreen* screen = w->screen() != nullptr ? w->screen() : QGuiApplication::primaryScreen();
        w->menuBar()->hide();
        // Also placed by hand: without a window manager the request alone moves nothing.
        if (screen != nullptr)
            w->setGeometry(screen->geometry());
        w->showFullScreen();
    }
    else
    {
        w->showNormal();
        w->menuBar()->show();
        // Needed after showNormal: the window was given the screen's geometry by hand before going
        // full screen, so Qt's own idea of its normal size may be the whole screen.
        w->setGeometry(m_rNormalBounds);
    }
}

void CBasicApp::ToggleCursorVisible()
{
    // The viewer's state holds what is wanted, m_bCursorShown what has been applied. When they
    // agree nothing is done, which keeps the override stack at most one deep.
    const bool want = m_pViewer->m_state.bCursorVisible != 0;
    if (want == m_bCursorShown)
        return;
    // The override cursor stacks; it is set and restored exactly once each.
    if (want)
        QGuiApplication::restoreOverrideCursor();
    else
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    m_bCursorShown = want;
}

// Sets both the wanted and the applied state, so a later ToggleCursorVisible finds them equal and
// does not restore a second time.
void CBasicApp::ForceShowCursor()
{
    if (m_pViewer)
        m_pViewer->m_state.bCursorVisible = 1;
    if (!m_bCursorShown)
    {
        QGuiApplication::restoreOverrideCursor();
        m_bCursorShown = true;
    }
}

std::string CBasicApp::GetVersionString(bool format)
{
    const std::string version = LvBuildVersion();
    if (!format)
        return version;
    int a = 1, b = 0, c = 0, d = 0;
    // Three numbers are enough; a missing fourth leaves d at 0 and adds no suffix. With fewer than
    // three the version is returned unformatted.
    if (std::sscanf(version.c_str(), "%d.%d.%d.%d", &a, &b, &c, &d) < 3)
        return version;
    std::string text = std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
    if (d > 99)
        text += " beta " + std::to_string(d - 100);
    else if (d > 0 && d <= 26)
        text += static_cast<char>('a' + d - 1);
    else if (d > 0)
        text += "." + std::to_string(d);
    return text;
}

void CBasicApp::ShowAboutBox()
{
    const std::string text = "Lumiscope\r\rversion " + GetVersionString(true) +
                             "\r\rMore emitter libraries are on the sparkwright web site."
                             "\r\u00A9 sparkwright, LLC. All rights reserved.";
    AfxMessageBox(text.c_str(), kMessageOKOnly);
}
