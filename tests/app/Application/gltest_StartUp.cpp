// Start-up and quit of the application object with its real main window: the library it
// starts with, a damaged or missing library, the splash wait, the questions at quit.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <vector>

#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLayerTable.h"
#include "CLibraryTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CSplashDlg.h"
#include "CStageView.h"
#include "Folders.h"
#include "LFileDialogs.h"
#include "LMenu.h"
#include "LvAppLayouts.h"
#include "LvAppMenus.h"
#include "LvAppRules.h"
#include "LvQuitSignals.h"
#include "LvPreferencesFile.h"
#include "UInternetConfig2.h"
#include "UModalScript.h"
#include "UModifiers.h"
#include "support_DemoWindow.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
// SetUp stops after Initialize, so a test can still change the library folder, the library name or
// the update settings before it calls StartUp itself. Tests that need a running application call
// StartUpQuickly, or derive from AppQuit, whose SetUp does so.
class AppStartUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The end-of-run callback only counts calls, so a quit leaves the test running and
        // m_nEndRuns tells whether the application asked to end. It captures the fixture, which
        // outlives the application because TearDown destroys m_pApp first.
        m_pApp = std::make_unique<CGlowmoteApp>();
        m_pApp->SetEndRun([this] { ++m_nEndRuns; });
        m_pApp->Initialize();
        m_strScratch = m_state.DataHome() + "/scratch";
        fs::create_directories(m_strScratch);
    }
    // Destroys the application while m_state and the other members still exist. A test may have
    // reset the pointer already, and a second reset of an empty unique_ptr does nothing.
    void TearDown() override { m_pApp.reset(); }

    // Start-up with the splash wait cut short by a clock that runs fast.
    void StartUpQuickly()
    {
        // The fake clock is a local object and must exist before StartUp begins, as the splash
        // wait reads its time from it.
        StFakeTicks ticks(5.0);
        m_pApp->StartUp();
    }
    int LibraryRows() const { return static_cast<int>(FolderRows().size()); }
    // The names of the library panel's folder rows, in order.
    static std::vector<std::string> FolderRows()
    {
        // Collects folder rows alone, so the result can be compared with the number of emitter
        // groups even when the table holds rows of other kinds.
        std::vector<std::string> names;
        CLibraryTable* table = mainWindow->GetLibrary();
        // Table rows count from 1, so the last row is CountAllRows() itself. A row for which
        // GetItem fails is skipped.
        for (int row = 1; row <= table->Rows().CountAllRows(); ++row)
        {
            STableItem item;
            if (table->GetItem(row, item) && item.kind == CLibraryTable::kKindFolder)
                names.push_back(item.GetName());
        }
        return names;
    }

    // Declared before m_pApp, so it is constructed earlier and destroyed later than the
    // application.
    CAppTestState m_state;
    std::unique_ptr<CGlowmoteApp> m_pApp;
    int m_nEndRuns = 0;
    std::string m_strScratch;
};
} // namespace

TEST_F(AppStartUp, FirstStartTakesTheStarterLibraryWithoutAQuestion)
{
    // No answers are pushed, and the empty Shown() list after StartUp proves that no dialog came
    // up.
    StModalScript script;
    // The fake clock begins at 1000, which is why the elapsed time below is Now() minus 1000.
    StFakeTicks ticks(1.0);
    // The name that holds before StartUp. Checking it first shows that StartUp itself makes the
    // change to the starter library.
    EXPECT_EQ(std::string(m_app.m_strLibraryName), "Default.lv3");
    m_pApp->StartUp();
    EXPECT_TRUE(UModalScript::Shown().empty());
    EXPECT_EQ(std::string(m_app.m_strLibraryName), "Starter.lv3");
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_TRUE(mainWindow->IsVisible());
    EXPECT_EQ(mainWindow->GetTitle(), "untitled");
    EXPECT_GT(m_app.m_arrEmitterGroups.GetSize(), 0);
    EXPECT_EQ(LibraryRows(), m_app.m_arrEmitterGroups.GetSize());
    // Without a click the splash stays up until three seconds of ticks have passed.
    EXPECT_GE(ticks.Now() - 1000.0, CGlowmoteApp::kSplashTicks);
    EXPECT_EQ(m_nEndRuns, 0);
    // The user's own library folder is among the library folders.
    bool userFolder = false;
    // rfind with position 0 can match only at the start of the string, so this is a prefix test:
    // one library folder lying under the data home is enough.
    for (int i = 0; i < m_app.m_arrLibraryFolders.GetSize(); ++i)
        userFolder |= std::string(m_app.m_arrLibraryFolders[i]).rfind(m_state.DataHome(), 0) == 0;
    EXPECT_TRUE(userFolder);
}

TEST_F(AppStartUp, ClickOnTheSplashEndsTheWait)
{
    StModalScript script;
    StFakeTicks ticks; // frozen: only the click can end the wait
    bool clicked = false;
    // The timer has to be set before StartUp, because StartUp does not return until the splash
    // wait is over. It fires from the events that run during that wait.
    QTimer::singleShot(300, [&] {
        for (LWindow* w : LWindow::GetWindows())
            if (auto* splash = dynamic_cast<CSplashDlg*>(w))
            {
                // The picture is taken before the click, since the click ends the wait and the
                // splash goes away. Without the environment variable nothing is written.
                if (const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR"))
                    splash->GetWidget()->grab().save(
                        QString::fromStdString(std::string(dir) + "/lumivora_splash.png"));
                QTest::mouseClick(splash->m_pPict->GetWidget(), Qt::LeftButton, {}, QPoint(40, 40));
                clicked = true;
            }
    });
    m_pApp->StartUp();
    EXPECT_TRUE(clicked);
    // The clock still stands at its starting value, so the wait cannot have ended through elapsed
    // time.
    EXPECT_EQ(ticks.Now(), 1000.0);
    for (LWindow* w : LWindow::GetWindows())
        EXPECT_EQ(dynamic_cast<CSplashDlg*>(w), nullptr) << "the splash is closed";
}

TEST_F(AppStartUp, DamagedLibraryIsReportedAndAnotherAskedFor)
{
    const std::string broken = m_strScratch + "/Broken.lv3";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before StartUp reads the file.
    std::ofstream(broken) << "no library in here";
    // Folder and name are set after Initialize and before StartUp, which takes the library to load
    // from them.
    m_app.m_strLibraryFolder = m_strScratch.c_str();
    m_app.m_strLibraryName = "Broken.lv3";
    StModalScript script;
    // The answers are queued before StartUp because its dialogs open inside that call: OK for the
    // damage message, then the starter library for the file chooser.
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    UModalScript::PushFile(StarterLibraryPath());
    StartUpQuickly();
    const std::vector<std::string> messages = LvMessagesShown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Broken.lv3"), std::string::npos) << messages[0];
    EXPECT_EQ(LvDialogsShown(kFileChooserResID), 1);
    EXPECT_EQ(std::string(m_app.m_strLibraryName), "Starter.lv3");
    EXPECT_GT(LibraryRows(), 0);
    EXPECT_TRUE(mainWindow->IsVisible());
    // Choosing a good library after the damaged one counts as a normal start, so the window shows
    // and no quit is under way.
    EXPECT_FALSE(m_pApp->IsQuitting());
}

TEST_F(AppStartUp, NoLibraryGivenEndsStartUpBeforeTheWindowShows)
{
    // Gone.lv3 is never created in the scratch folder. Unlike a damaged file it brings no message
    // of its own: the one message expected below comes after the chooser is cancelled.
    m_app.m_strLibraryFolder = m_strScratch.c_str();
    m_app.m_strLibraryName = "Gone.lv3";
    StModalScript script;
    UModalScript::PushFileCancel();
    StartUpQuickly();
    EXPECT_EQ(LvMessagesShown(),
              (std::vector<std::string>{"Without an emitter library loaded, Lumivora cannot open."}));
    EXPECT_TRUE(m_pApp->IsQuitting());
    // The run is ended exactly once, although StartUp gives up partway.
    EXPECT_EQ(m_nEndRuns, 1);
    EXPECT_EQ(m_app.m_bQuitAtStartup, 1);
    // The main window already exists when start-up is given up, so the test checks that it stays
    // hidden, not that it is null.
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_FALSE(mainWindow->IsVisible());
}

TEST_F(AppStartUp, LoadProjectShowsTheDemoAndADamagedProjectLeavesUntitled)
{
    StModalScript script;
    StartUpQuickly();
    // Loading the demo first gives the later failed load something to replace: title, file flag
    // and layers must all fall back to the untitled state.
    ASSERT_TRUE(mainWindow->LoadProject(DemoProjectPath()));
    EXPECT_EQ(mainWindow->GetTitle(), "Demo");
    EXPECT_EQ(m_app.m_bProjectHasFile, 1);
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 0);

    const std::string cut = m_strScratch + "/Cut.lp3";
    {
        std::ifstream in(DemoProjectPath(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Keeps the first third of the bytes, for example 3000 of 9000, so the file starts like a
        // real project and then breaks off. Binary mode on both streams keeps the bytes unchanged.
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    }
    EXPECT_FALSE(mainWindow->LoadProject(cut));
    const std::vector<std::string> messages = LvMessagesShown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Cut.lp3"), std::string::npos) << messages[0];
    EXPECT_EQ(mainWindow->GetTitle(), "untitled");
    EXPECT_EQ(m_app.m_bProjectHasFile, 0);
    // A failed load must leave drawing switched on, or the layer panel would stay blank for the
    // untitled project.
    EXPECT_EQ(mainWindow->GetLayers()->m_bNoDrawing, 0);
    // The untitled project has a single layer, so nothing of the demo or of the cut file remains
    // in the stage's model.
    EXPECT_EQ(mainWindow->GetStage()->GetModel().m_layers.GetSize(), 1);
}

// Starts the application fully before each test, so the tests begin with a visible window and an
// unmodified, untitled project. Whether a quit went through is read from the result of DoQuit, the
// count of end-of-run calls and the preferences file.
class AppQuit : public AppStartUp
{
protected:
    void SetUp() override
    {
        AppStartUp::SetUp();
        // This script covers start-up only and ends with SetUp. Each test that expects dialogs
        // makes its own.
        StModalScript script;
        StartUpQuickly();
        m_strPrefs = LvPreferencesPath();
    }
    // DoQuit asks about saving only for a modified project, so tests of that question call this
    // first.
    void Modify() { m_app.m_pDoc->SetModifiedFlag(1); }

    std::string m_strPrefs;
};

TEST_F(AppQuit, UnmodifiedProjectQuitsWithoutAQuestion)
{
    StModalScript script;
    EXPECT_TRUE(m_pApp->DoQuit());
    EXPECT_TRUE(UModalScript::Shown().empty());
    EXPECT_EQ(m_nEndRuns, 1);
    // The preferences are written during the quit, which makes the file a sign that the quit went
    // all the way.
    EXPECT_TRUE(fs::is_regular_file(m_strPrefs));
}

TEST_F(AppQuit, SaveThenCancelInTheSaveDialogRunsOn)
{
    Modify();
    StModalScript script;
    // The untitled project has no file, so agreeing to save leads on to the file dialog, and that
    // second dialog is the one cancelled here.
    UModalScript::PushClicks({LvFourCC("okay")}, kSaveChangesDialogID);
    UModalScript::PushFileCancel();
    EXPECT_FALSE(m_pApp->DoQuit());
    EXPECT_EQ(LvDialogsShown(kSaveChangesDialogID), 1);
    EXPECT_EQ(LvDialogsShown(kFileDesignatorResID), 1);
    EXPECT_EQ(m_nEndRuns, 0);
    EXPECT_FALSE(m_pApp->IsQuitting());
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
    // A quit that was called off must not write the preferences either.
    EXPECT_FALSE(fs::exists(m_strPrefs));
}

TEST_F(AppQuit, SaveIntoAChosenFileNamesTheProjectAndQuits)
{
    Modify();
    const std::string target = m_strScratch + "/Sparks.lp3";
    StModalScript script;
    UModalScript::PushClicks({LvFourCC("okay")}, kSaveChangesDialogID);
    UModalScript::PushFile(target);
    EXPECT_TRUE(m_pApp->DoQuit());
    EXPECT_TRUE(fs::is_regular_file(target));
    // The project takes its name from the chosen file without the extension: Sparks.lp3 gives
    // "Sparks".
    EXPECT_EQ(std::string(m_app.m_strProjectName), "Sparks");
    EXPECT_EQ(m_app.m_bProjectHasFile, 1);
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 0);
    EXPECT_EQ(m_nEndRuns, 1);
}

TEST_F(AppQuit, DontSaveQuitsAndWritesNoProject)
{
    Modify();
    StModalScript script;
    UModalScript::PushClicks({kDontSaveButtonID}, kSaveChangesDialogID);
    EXPECT_TRUE(m_pApp->DoQuit());
    // No file dialog appears, so the changes are dropped without asking for a place to save them.
    EXPECT_EQ(LvDialogsShown(kFileDesignatorResID), 0);
    EXPECT_EQ(m_nEndRuns, 1);
    EXPECT_TRUE(fs::is_regular_file(m_strPrefs));
}

TEST_F(AppQuit, CancelRunsOn)
{
    Modify();
    StModalScript script;
    // Cancels the question itself. The result is the same as cancelling the later file dialog: no
    // end of run, and the project stays modified.
    UModalScript::PushClicks({LvFourCC("canc")}, kSaveChangesDialogID);
    EXPECT_FALSE(m_pApp->DoQuit());
    EXPECT_EQ(m_nEndRuns, 0);
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
}

TEST_F(AppQuit, FailedSaveIsReportedAndStopsTheQuit)
{
    // The project's file name is taken by a folder: the save cannot replace it.
    fs::create_directories(m_strScratch + "/Taken.lp3");
    // Folder, name and the has-file flag together make this a project with a known file, so the
    // save goes straight to that path without a file dialog.
    m_app.m_fsProject.m_strFolder = m_strScratch;
    m_app.m_fsProject.m_strName = "Taken.lp3";
    m_app.m_bProjectHasFile = 1;
    Modify();
    StModalScript script;
    UModalScript::PushClicks({LvFourCC("okay")}, kSaveChangesDialogID);
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    EXPECT_FALSE(m_pApp->DoQuit());
    const std::vector<std::string> messages = LvMessagesShown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Taken.lp3"), std::string::npos) << messages[0];
    // The project stays marked as modified after the failed save, so the next quit asks again and
    // the changes are not lost.
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
    EXPECT_EQ(m_nEndRuns, 0);
    EXPECT_TRUE(fs::is_directory(m_strScratch + "/Taken.lp3"));
}

TEST_F(AppQuit, UnwritablePreferencesAreReportedOnceAndTheQuitGoesOn)
{
    // A folder where the file should be: no user, root included, can write it.
    fs::create_directories(m_strPrefs);
    StModalScript script;
    // A failed write of the preferences is reported but does not hold up the quit, in contrast to
    // a failed save of the project, which stops it.
    EXPECT_TRUE(m_pApp->DoQuit());
    EXPECT_EQ(LvMessagesShown().size(), 1u);
    EXPECT_EQ(m_nEndRuns, 1);
    EXPECT_TRUE(fs::is_directory(m_strPrefs));
}

TEST_F(AppStartUp, DemoProjectShowsItsStageColourAndTheStarterFolders)
{
    StModalScript script;
    StartUpQuickly();
    ASSERT_TRUE(mainWindow->LoadProject(DemoProjectPath()));
    CStageView* stage = mainWindow->GetStage();
    const QImage pixels = stage->ReadPixels();
    ASSERT_FALSE(pixels.isNull());
    // The pane is the project's background all over.
    const QColor corner = pixels.pixelColor(2, 2);
    // Each colour channel may be off by 2 to allow for rounding in drawing: a background red of
    // 100 passes with 98 to 102.
    EXPECT_NEAR(corner.red(), m_app.m_nBgRed, 2);
    EXPECT_NEAR(corner.green(), m_app.m_nBgGreen, 2);
    EXPECT_NEAR(corner.blue(), m_app.m_nBgBlue, 2);

    const std::vector<std::string> folders = FolderRows();
    ASSERT_EQ(static_cast<int>(folders.size()), m_app.m_arrEmitterGroups.GetSize());
    EXPECT_EQ(folders.front(), "Fire and Smoke");

    // Runs events for a while so that the window can finish painting before the optional picture
    // is taken.
    QTest::qWait(300);
    if (const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR"))
        mainWindow->GetWidget()->window()->grab().save(
            QString::fromStdString(std::string(dir) + "/lumivora_main.png"));
}

TEST_F(AppStartUp, PaneTreeFollowsLayoutZero)
{
    StModalScript script;
    StartUpQuickly();
    // A pane that cannot be found is reported by its four-character code, and the loop goes on, so
    // one run lists all the absent panes.
    for (PaneIDT id : {kPaneLeftColumn, kPaneMiddleColumn, kPaneRightColumn, kPaneLeftTop, kPaneLeftBottom,
                       kPaneStage, kPaneMiddleBottom, kPanePreview, kPaneRightBottom, kPaneLayers,
                       kPaneHierarchy, kPaneGraph, kPaneLibrary, kDividerLeft, kDividerRight,
                       kDividerLeftColumn, kDividerMiddleColumn, kDividerRightColumn})
        EXPECT_NE(mainWindow->FindPaneByID(id), nullptr) << LvFourCCToString(id);
    // On a busy display the menu bar and the panes under it settle after the window shows.
    ASSERT_TRUE(WaitedFor(LvMainWindowSettled, "the main window's menu bar and panes to settle"));
    // Layout 0 places the dividers in thousandths of the window: 'ver1', 'ver2' across, the
    // column dividers down.
    const QSize window = mainWindow->GetContentWidget()->size();
    const auto x = [](PaneIDT id) { return mainWindow->FindPaneByID(id)->CalcPortFrameRect().x(); };
    const auto y = [](PaneIDT id) { return mainWindow->FindPaneByID(id)->CalcPortFrameRect().y(); };
    // The multiplication must come before the integer division: 1280 * 250 / 1000 is 320, while
    // 250 / 1000 alone would already be 0.
    EXPECT_EQ(x(kDividerLeft), window.width() * static_cast<int>(m_app.m_arrLayoutLeftWidth[0]) / 1000);
    EXPECT_EQ(x(kDividerRight), window.width() * static_cast<int>(m_app.m_arrLayoutMiddleWidth[0]) / 1000);
    EXPECT_EQ(y(kDividerMiddleColumn),
              window.height() * static_cast<int>(m_app.m_arrLayoutMiddleTopHeight[0]) / 1000);
    // QRect::right() is x + width - 1, so a column that reaches the edge of a window 1280 wide
    // ends at 1279.
    EXPECT_EQ(mainWindow->FindPaneByID(kPaneRightColumn)->CalcPortFrameRect().right(), window.width() - 1);
    // The library button sits above the library panel in its holder.
    EXPECT_EQ(mainWindow->FindPaneByID(kPaneLibrary)->GetFrameSize(),
              mainWindow->FindPaneByID(kPaneRightBottom)->GetFrameSize() - QSize(0, CLibraryButton::kHeight));
    // Pane IDs name the real classes, stand-ins included.
    EXPECT_NE(dynamic_cast<CStageView*>(mainWindow->FindPaneByID(kPaneStage)), nullptr);
    EXPECT_NE(dynamic_cast<CLibraryTable*>(mainWindow->FindPaneByID(kPaneLibrary)), nullptr);
}

using AppCommands = AppQuit;

namespace
{
// The parameter takes an array of exactly five characters, four plus the terminator, so a code of
// the wrong length does not compile. Short codes are padded, as in "new ". A plain const char*
// does not fit either, so the loop in the test below converts its codes at run time.
SCommandStatus MenuStatus(const char (&code)[5])
{
    return LCommander::ProcessCommandStatus(Lv_Cmd(code));
}

// The enabled state a Qt menu item of the menu bar shows after its menu's status pass.
bool MenuItemEnabled(QMenuBar& bar, const QString& menu, const QString& item)
{
    // Finds the menu by its exact title and then the item by its text. If either is not found, the
    // test fails with the item's name, so the returned false is not mistaken for a disabled item.
    for (QAction* a : bar.actions())
        if (a->menu() != nullptr && a->text() == menu)
        {
            // The items are enabled or disabled by this pass. Without it isEnabled() would return
            // whatever state was left from before.
            LMenuBar::UpdateMenuStatus(*a->menu());
            // An item may show its key after a tab.
            for (QAction* i : a->menu()->actions())
                if (i->text().section('\t', 0, 0) == item)
                    return i->isEnabled();
        }
    ADD_FAILURE() << "no item " << item.toStdString();
    return false;
}
} // namespace

TEST_F(AppCommands, MenusOfferOnlyWhatIsBuilt)
{
    // Save is offered here because the project is modified.
    Modify();
    EXPECT_TRUE(MenuStatus("new ").bEnabled);
    EXPECT_TRUE(MenuStatus("note").bEnabled);
    EXPECT_TRUE(LCommander::ProcessCommandStatus(CGlowmoteApp::kCmdAbout).bEnabled);
    EXPECT_TRUE(LCommander::ProcessCommandStatus(CGlowmoteApp::kCmdQuit).bEnabled);
    EXPECT_TRUE(MenuStatus("help").bEnabled);
    EXPECT_TRUE(MenuStatus("cont").bEnabled);
    EXPECT_TRUE(MenuStatus("pref").bEnabled);
    // Nothing to take back and nothing selected to nudge.
    for (const char* code : {"undo", "nudL"})
        EXPECT_FALSE(
            LCommander::ProcessCommandStatus(static_cast<CommandT>(LvFourCCFromString(code))).bEnabled)
            << code;
    EXPECT_EQ(MenuStatus("lly0").strName, std::string(m_app.m_arrLayoutNames[0]));
    // The layouts are built; a recent item exists only for an entry of the list.
    EXPECT_TRUE(MenuStatus("lly3").bEnabled);
    EXPECT_TRUE(MenuStatus("sly3").bEnabled);
    EXPECT_TRUE(MenuStatus("open").bEnabled);
    EXPECT_TRUE(MenuStatus("save").bEnabled); // the project is modified
    EXPECT_TRUE(MenuStatus("sava").bEnabled);
    EXPECT_TRUE(MenuStatus("ovra").bUsesMark);

    // While the stage plays, commands such as New and Help are refused. The flag has to go back to
    // 0 before the menu bar checks below, which expect New Project to be enabled.
    m_app.m_bPlaying = 1;
    EXPECT_FALSE(MenuStatus("help").bEnabled);
    EXPECT_FALSE(MenuStatus("new ").bEnabled);
    m_app.m_bPlaying = 0;

    ASSERT_NE(m_pApp->m_pMenuBar, nullptr);
    EXPECT_TRUE(MenuItemEnabled(*m_pApp->m_pMenuBar, "File", "New Project"));
    EXPECT_TRUE(MenuItemEnabled(*m_pApp->m_pMenuBar, "File", "Save"));
    EXPECT_TRUE(MenuItemEnabled(*m_pApp->m_pMenuBar, "Stage", "Play"));
}

TEST_F(AppCommands, RecentMenuListsTheProjectsNewestFirst)
{
    // Entries are added oldest first. The three cover a path with colons, an upper-case extension
    // and a name without a project extension.
    for (const char* entry : {"a:b:Scene.lp3", "/Users/x/Old.LPL", "/Users/x/notes"})
        m_app.m_arrRecentFiles.Add(entry);
    m_pApp->RebuildRecentMenu();
    const LMenu* menu = LMenu::Find(kRecentFilesMenuID);
    ASSERT_NE(menu, nullptr);
    // The entry "notes" is dropped, so two of three remain, and the menu shows them in reverse
    // order of the list, without folder or extension.
    ASSERT_EQ(menu->CountItems(), 2);
    EXPECT_EQ(menu->GetItems()[0].strText, "Old");
    EXPECT_EQ(menu->GetItems()[1].strText, "Scene");
    // CommandFromIndex counts from 1, while GetItems() above is indexed from 0. The commands
    // follow the menu position, so RF0A belongs to the topmost item.
    EXPECT_EQ(menu->CommandFromIndex(1), Lv_Cmd("RF0A"));
    EXPECT_EQ(menu->CommandFromIndex(2), Lv_Cmd("RF0B"));
    // The rebuild also removes the unusable entry from the stored list, not just from the menu.
    EXPECT_EQ(m_app.m_arrRecentFiles.GetSize(), 2);
}

TEST_F(AppCommands, NotesDialogKeepsTheTextAndMarksTheProjectModified)
{
    StModalScript script;
    SModalAnswer answer;
    answer.nResID = kNotesDialogID;
    // This step names no pane and no message. It only runs its function on the open dialog to fill
    // in the text, and the next step presses the button that closes it.
    answer.arrSteps.push_back(
        SModalStep{kPaneIDNone, msg_Nothing, [](LDialogBox& d) {
                       d.FindRequiredPane<LTextEditView>(LvFourCC("pntx"))->SetText(std::string(2100, 'n'));
                   }});
    answer.arrSteps.push_back(SModalStep{LvFourCC("okay"), msg_Nothing, {}});
    UModalScript::PushAnswer(answer);
    EXPECT_TRUE(m_pApp->ObeyCommand(Lv_Cmd("note"), nullptr));
    // The notes hold at most 2000 characters: of the 2100 typed, the last 100 are cut off.
    EXPECT_EQ(std::string(m_app.m_pDoc->m_strNotes), std::string(2000, 'n'));
    // The project was unmodified after start-up and this test does not call Modify, so the flag
    // comes from the notes alone.
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
}

TEST_F(AppCommands, AboutBoxShowsTheVersionAndBuildDate)
{
    StModalScript script;
    UModalScript::PushClicks({LvFourCC("okay")}, CGlowmoteApp::kAboutBoxID);
    EXPECT_TRUE(m_pApp->ObeyCommand(CGlowmoteApp::kCmdAbout, nullptr));
    ASSERT_EQ(LvDialogsShown(CGlowmoteApp::kAboutBoxID), 1);
    // The script keeps the texts of a dialog it has shown, so they can still be read after the
    // dialog has closed.
    const SShownDialog& about = UModalScript::Shown().back();
    EXPECT_EQ(about.mapTexts.at(kAboutVersionPaneID), "version 3.0.0 " + Lv_BuildDateString());
    EXPECT_EQ(Lv_BuildDateString().rfind("-- ", 0), 0u);
}

TEST_F(AppCommands, HelpOpensTheManualOfTheDataFolder)
{
    std::string opened;
    // The opener writes into a local variable by reference, so it must be taken out again before
    // the test returns.
    CGlowmoteApp::SetFileOpener([&](const std::string& path) {
        opened = path;
        return true;
    });
    StModalScript script;
    // The scratch folder has no manual yet, so the first help command must report the path it
    // looked for and leave the opener uncalled.
    m_app.m_strAppFolder = m_strScratch.c_str();
    m_pApp->ObeyCommand(Lv_Cmd("help"), nullptr);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(LvMessagesShown().size(), 1u);
    EXPECT_NE(LvMessagesShown()[0].find("/Manual/Index.htm"), std::string::npos);

    fs::create_directories(m_strScratch + "/Manual");
    std::ofstream(m_strScratch + "/Manual/Index.htm") << "<html></html>";
    // The same command is given again now that the file exists, and this time the path reaches the
    // opener.
    m_pApp->ObeyCommand(Lv_Cmd("help"), nullptr);
    EXPECT_EQ(opened, m_strScratch + "/Manual/Index.htm");
    CGlowmoteApp::SetFileOpener({});
}

TEST_F(AppCommands, WebSiteOpensInTheBrowser)
{
    std::string url;
    UInternetConfig2::SetOpener([&](const QUrl& u) {
        url = u.toString().toStdString();
        return true;
    });
    m_pApp->ObeyCommand(Lv_Cmd("cont"), nullptr);
    // Puts the opener back before url goes out of scope, as the lambda holds a reference to it.
    UInternetConfig2::SetOpener({});
    EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
}

TEST_F(AppCommands, OnlyTheFirstFileOfTheCommandLineOpens)
{
    fs::copy_file(DemoProjectPath(), m_strScratch + "/Second.lp3");
    // Second.lp3 is a loadable copy, while Third.lp3 does not exist. Neither may replace the first
    // project or stop it from opening.
    m_pApp->OpenDocList({DemoProjectPath(), m_strScratch + "/Second.lp3", m_strScratch + "/Third.lp3"});
    EXPECT_EQ(mainWindow->GetTitle(), "Demo");
    EXPECT_EQ(std::string(m_app.m_strProjectName), "Demo");
}

TEST_F(AppCommands, ModifierKeysByKeyCode)
{
    // All four modifiers are reported as held, so a false result below can only mean that the key
    // code does not belong to one of them.
    UModifiers::SetSource([] { return std::uint16_t(kCommandKey | kShiftKey | kOptionKey | kControlKey); });
    for (unsigned short code : {55, 56, 58, 59})
        EXPECT_TRUE(CGlowmoteApp::IsPressed(code)) << code;
    for (unsigned short code : {57, 54, 0})
        EXPECT_FALSE(CGlowmoteApp::IsPressed(code)) << code;
    UModifiers::SetSource([] { return std::uint16_t(0); });
    EXPECT_FALSE(CGlowmoteApp::IsPressed(55));
    // Restores the normal source, which is shared state and would otherwise carry over into later
    // tests.
    UModifiers::SetSource({});
}

TEST_F(AppCommands, QuitSignalWaitsForLongWorkToEnd)
{
    int quits = 0;
    LvInstallQuitSignals([&] { ++quits; });
    // Must be set before the signal is raised, so that the quit has to wait.
    LCommander::BlockCommands(true); // long work running events
    std::raise(SIGTERM);
    // Events run here for 300 ms, so a quit that ignored the block would have had time to arrive.
    QTest::qWait(300);
    EXPECT_EQ(quits, 0);
    // The signal raised during the block is remembered, not dropped: the quit follows once
    // commands are allowed again, without a second signal.
    LCommander::BlockCommands(false);
    EXPECT_TRUE(WaitedFor([&] { return quits == 1; }, "the first quit"));
    // A second, different signal shows that the handling is still in place after the first quit
    // and that it covers SIGINT as well.
    std::raise(SIGINT);
    EXPECT_TRUE(WaitedFor([&] { return quits == 2; }, "the second quit"));
    // The callback refers to the local counter, so it has to be removed before the test ends.
    LvRemoveQuitSignals();
}

TEST_F(AppStartUp, DueUpdateCheckRunsAfterTheSplash)
{
    // The check interval is 5 days, or 432000 seconds. A last check 432060 seconds ago is due and
    // one 431940 seconds ago is not. With automatic checks off, even 30 days lead to none. The
    // margin of 60 seconds keeps the second case from falling due while the test runs.
    struct
    {
        double ago;
        int autoUpdate;
        int checks;
    } const CASES[] = {{5 * 86400.0 + 60, 1, 1}, {5 * 86400.0 - 60, 1, 0}, {30 * 86400.0, 0, 0}};
    for (const auto& c : CASES)
    {
        // Each case has an application of its own, destroyed at the end of the pass, so the count
        // of checks starts afresh. The settings are set after its construction and before StartUp,
        // which acts on them.
        CGlowmoteApp app;
        app.SetEndRun([] {});
        m_app.m_nUpdateDays = 5;
        m_app.m_bAutoUpdate = c.autoUpdate;
        m_app.m_tLastCheck = Lv_AbsoluteTimeNow() - c.ago;
        StModalScript script;
        StFakeTicks ticks(10.0);
        app.StartUp();
        ASSERT_NE(app.m_pMainWindow, nullptr);
        EXPECT_EQ(app.m_pMainWindow->m_nUpdateChecks, c.checks) << c.ago;
    }
}

TEST_F(AppStartUp, LibraryPanelChangeReachesTheMainWindowAndIsSavedAtQuit)
{
    StModalScript script;
    StartUpQuickly();
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(m_app.m_pMainFrame, mainWindow) << "the panels reach the window through the global state";
    const std::string copy = m_strScratch + "/Mine.lv3";
    // Works on a copy because the quit saves the library in place, and the starter file is needed
    // unchanged for the size comparison.
    fs::copy_file(StarterLibraryPath(), copy);
    CLibraryTable* library = mainWindow->GetLibrary();
    ASSERT_TRUE(library->LoadLibraryFile(copy, false));
    // Loading alone must not mark the library as modified, or the check after the new folder would
    // prove nothing.
    ASSERT_EQ(mainWindow->m_bLibraryModified, 0);
    ASSERT_TRUE(library->ObeyCommand(LvFourCC("nwlf"), nullptr));
    EXPECT_EQ(mainWindow->m_bLibraryModified, 1) << "a new folder in the library panel";

    EXPECT_TRUE(m_pApp->DoQuit());
    EXPECT_NE(fs::file_size(copy), fs::file_size(StarterLibraryPath()))
        << "saved with the new folder at quit";
    EXPECT_TRUE(UModalScript::Shown().empty()) << "a library that could be saved asks nothing";
    // Destroyed here and not in TearDown, so the test can check that both pointers to the main
    // window are cleared along with it.
    m_pApp.reset();
    EXPECT_EQ(mainWindow, nullptr);
    EXPECT_EQ(m_app.m_pMainFrame, nullptr);
}
