// The preferences dialog in the running application: opened from the menu, changed, kept
// through a quit and a new start; both pages pictured; the OpenGL report of the stage's
// context and its copy.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CPrefsDlg.h"
#include "CStageModel.h"
#include "CStageView.h"
#include "LControls.h"
#include "LMenu.h"
#include "LvAppMenus.h"
#include "LvPreferencesFile.h"
#include "UModalScript.h"
#include "support_app.h"

namespace fs = std::filesystem;

namespace
{
// Selecting everything first makes the typed text replace the old value instead of adding to it.
// The text arrives as key presses, so the field handles it as it would a person's typing.
void Type(LDialogBox& d, const char* id, const char* text)
{
    auto* field = d.FindRequiredPane<LEditText>(LvFourCCFromString(id));
    field->SelectAll();
    QTest::keyClicks(field->GetWidget(), text);
}

// Waits until the dialog is exposed and then 200 ms more for its painting to settle. The
// conversion to RGB32 drops the alpha channel.
QImage Picture(LDialogBox& d)
{
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.GetWidget()));
    QTest::qWait(200);
    return d.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The menu bar's "Preferences..." item, as a person chooses it.
bool ChoosePreferences(QMenuBar* bar)
{
    // Searches each top menu, comparing only the start of the text so that the dots after the word
    // do not matter.
    for (QAction* top : bar->actions())
        if (QMenu* menu = top->menu())
            for (QAction* item : menu->actions())
                if (item->text().startsWith("Preferences"))
                {
                    // Triggering a disabled item would do nothing, so false is returned and the
                    // caller's assertion fails there.
                    if (!item->isEnabled())
                        return false;
                    // The dialog runs inside this call, so its script must be queued before
                    // ChoosePreferences is called.
                    item->trigger();
                    return true;
                }
    return false;
}

// The recent menu's item texts in menu order, or an empty list when the menu does not exist.
std::vector<std::string> RecentItems()
{
    std::vector<std::string> items;
    if (const LMenu* menu = LMenu::Find(kRecentFilesMenuID))
        for (const auto& item : menu->GetItems())
            items.push_back(item.strText);
    return items;
}

// The application is not started in SetUp: each test calls Start inside a StModalScript of its
// own, and one calls it twice to imitate a second launch.
class PrefsScenario : public ::testing::Test
{
protected:
    void Start()
    {
        m_pApp = std::make_unique<CGlowmoteApp>();
        // An empty function takes the place of ending the run, so DoQuit comes back to the test.
        m_pApp->SetEndRun([] {});
        m_pApp->Initialize();
        // The fake clock lives until Start returns and so covers StartUp.
        StFakeTicks ticks(5.0);
        m_pApp->StartUp();
        // A failed assertion here leaves Start only; the calling test goes on.
        ASSERT_NE(mainWindow, nullptr);
    }
    // The application goes before m_state, which is destroyed later with the fixture.
    void TearDown() override { m_pApp.reset(); }

    CAppTestState m_state;
    std::unique_ptr<CGlowmoteApp> m_pApp;
};
} // namespace

TEST_F(PrefsScenario, ChangedPreferencesReachNewProjectsTheRecentMenuAndTheNextStart)
{
    {
        StModalScript script;
        Start();
    }
    // Added oldest first, so Five is the newest. The menu shows a name without folder and
    // extension: "/p/Five.lp3" becomes "Five".
    for (const char* f : {"/p/One.lp3", "/p/Two.lp3", "/p/Three.lp3", "/p/Four.lp3", "/p/Five.lp3"})
        m_app.m_arrRecentFiles.Add(f);
    // The array was filled directly, so the menu has to be rebuilt by hand before it shows the
    // five.
    m_pApp->RebuildRecentMenu();
    ASSERT_EQ(RecentItems().size(), 5u);

    // These are filled inside the dialog's step and checked after it has closed, when its panes
    // can no longer be asked.
    QImage general;
    QImage openGL;
    std::string report;
    std::string copied;
    bool copyDisabled = false;
    {
        StModalScript script;
        SModalAnswer answer{CPrefsDlg::kViewID, {}};
        // A step with no pane and no message only runs its function; the "okay" step after it is
        // what closes the dialog.
        answer.arrSteps.push_back(SModalStep{
            kPaneIDNone, msg_Nothing, [&](LDialogBox& d) {
                Type(d, "edsw", "1280");
                Type(d, "edsh", "720");
                Type(d, "edfr", "29.97");
                // A swatch channel is 255 times the stored byte: 255 * 20 is 5100 and is read back
                // below as 20. Dividing by 256 would cut it to 19.
                d.FindRequiredPane<LColorSwatch>(LvFourCC("colr"))
                    ->SetSwatchColor({255 * 20, 255 * 40, 255 * 90});
                d.FindRequiredPane<LColorSwatch>(LvFourCC("clra"))->SetSwatchColor({255 * 200, 255 * 200, 0});
                d.FindRequiredPane<LColorSwatch>(LvFourCC("clrs"))->SetSwatchColor({0, 255 * 180, 255 * 60});
                d.FindRequiredPane<LControl>(LvFourCC("btfl"))->SimulateHotSpotClick();
                Type(d, "eduh", "64");
                // This is the limit on recent files, which trims the menu from five entries to two
                // once OK is pressed.
                Type(d, "edru", "2");
                general = Picture(d);
                // Turns to the second tab; the general page has to be pictured before this line.
                d.FindRequiredPane<LControl>(LvFourCC("ptab"))->SetValue(2);
                report = d.FindRequiredPane<LTextEditView>(LvFourCC("ogli"))->GetText();
                openGL = Picture(d);
                d.FindRequiredPane<LControl>(LvFourCC("copy"))->SimulateHotSpotClick();
                // The clipboard is read straight after the click, before anything else can replace
                // its text.
                copied = QGuiApplication::clipboard()->text().toStdString();
                // Copy turns itself off once used, which is only visible while the dialog is open.
                copyDisabled = !d.FindRequiredPane<LControl>(LvFourCC("copy"))->IsEnabled();
            }});
        answer.arrSteps.push_back(SModalStep{LvFourCC("okay"), msg_Nothing, {}});
        UModalScript::PushAnswer(answer);
        ASSERT_TRUE(ChoosePreferences(m_pApp->m_pMenuBar));
        EXPECT_EQ(UModalScript::PendingAnswers(), 0u);
    }
    SaveDialogPicture(general, "prefs_general.png");
    SaveDialogPicture(openGL, "prefs_opengl.png");

    // The report of the stage's context; the copy is its first 4095 bytes at most.
    EXPECT_NE(report.find("Version: "), std::string::npos) << report;
    EXPECT_NE(report.find("Max texture size: "), std::string::npos) << report;
    EXPECT_NE(report.find("Supported Extensions:\n\nGL_"), std::string::npos) << report.substr(0, 400);
    EXPECT_EQ(report.find('\r'), std::string::npos);
    // The report has to be longer than the limit, or the comparison below would not show that the
    // copy is cut.
    EXPECT_GT(report.size(), 4095u) << "llvmpipe lists many extensions";
    EXPECT_EQ(copied, report.substr(0, 4095));
    EXPECT_TRUE(copyDisabled);

    // The two newest recent files are left, in the menu too.
    EXPECT_EQ(RecentItems(), (std::vector<std::string>{"Five", "Four"}));

    // A new project takes the new defaults.
    mainWindow->NewProject();
    const CStageModel& model = mainWindow->GetStage()->GetModel();
    EXPECT_EQ(model.m_nStageWidth, 1280);
    EXPECT_EQ(model.m_nStageHeight, 720);
    // The typed 29.97 is stored as two integers, 29 and 97 hundredths.
    EXPECT_EQ(m_app.m_nFps, 29);
    EXPECT_EQ(m_app.m_nFpsHundredths, 97);
    EXPECT_EQ(m_app.m_nBgRed, 20);
    EXPECT_EQ(m_app.m_nBgBlue, 90);
    EXPECT_EQ(m_app.m_nOverlayARed, 200);
    EXPECT_EQ(m_app.m_nSafeGreen, 180);
    // The single click on "btfl" is seen in these two values.
    EXPECT_EQ(m_app.m_nFields, 1);
    EXPECT_EQ(model.m_bUpperFieldFirst, 0);

    // Quit, start again: the dialog shows the same values.
    {
        StModalScript script;
        // Quitting is what writes the preferences file that the second start reads.
        ASSERT_TRUE(m_pApp->DoQuit());
    }
    ASSERT_TRUE(fs::is_regular_file(LvPreferencesPath()));
    // The application goes first, then the globals are destroyed and made anew, so the values seen
    // below cannot be left over in memory.
    m_pApp.reset();
    CLvGlobal::Destroy();
    CLvGlobal::Create();
    {
        StModalScript script;
        Start();
    }
    StModalScript script;
    SModalAnswer answer{CPrefsDlg::kViewID, {}};
    // This step only reads the controls, and the dialog is then cancelled so that the visit
    // changes nothing.
    answer.arrSteps.push_back(
        SModalStep{kPaneIDNone, msg_Nothing, [](LDialogBox& d) {
                       EXPECT_EQ(d.FindRequiredPane<LEditText>(LvFourCC("edsw"))->GetText(), "1280");
                       EXPECT_EQ(d.FindRequiredPane<LEditText>(LvFourCC("edsh"))->GetText(), "720");
                       EXPECT_EQ(d.FindRequiredPane<LEditText>(LvFourCC("edfr"))->GetText(), "29.97");
                       EXPECT_EQ(d.FindRequiredPane<LEditText>(LvFourCC("eduh"))->GetText(), "64");
                       EXPECT_EQ(d.FindRequiredPane<LEditText>(LvFourCC("edru"))->GetText(), "2");
                       EXPECT_EQ(d.FindRequiredPane<LControl>(LvFourCC("btfl"))->GetValue(), 1);
                       // The colours come back as exactly the multiples of 255 that were set, so
                       // the trip through stored bytes loses nothing.
                       EXPECT_EQ(d.FindRequiredPane<LColorSwatch>(LvFourCC("colr"))->GetSwatchColor(),
                                 (RGBColor{255 * 20, 255 * 40, 255 * 90}));
                       EXPECT_EQ(d.FindRequiredPane<LColorSwatch>(LvFourCC("clra"))->GetSwatchColor(),
                                 (RGBColor{255 * 200, 255 * 200, 0}));
                       EXPECT_EQ(d.FindRequiredPane<LColorSwatch>(LvFourCC("clrs"))->GetSwatchColor(),
                                 (RGBColor{0, 255 * 180, 255 * 60}));
                   }});
    answer.arrSteps.push_back(SModalStep{LvFourCC("canc"), msg_Nothing, {}});
    UModalScript::PushAnswer(answer);
    ASSERT_TRUE(ChoosePreferences(m_pApp->m_pMenuBar));
    EXPECT_EQ(UModalScript::PendingAnswers(), 0u);
    // The shortened recent list also survived the restart, in the same order.
    EXPECT_EQ(RecentItems(), (std::vector<std::string>{"Five", "Four"}));
}

TEST_F(PrefsScenario, DeletedPreferencesAreNotWrittenAtQuit)
{
    {
        StModalScript script;
        Start();
    }
    const std::string path = LvPreferencesPath();
    // The file is written first so that there is something to delete.
    ASSERT_TRUE(m_pApp->SavePreferences());
    ASSERT_TRUE(fs::exists(path));
    StModalScript script;
    SModalAnswer answer{CPrefsDlg::kViewID, {}};
    // Pressing "butr" brings up a message box inside the open dialog; the kDialogOK pushed below
    // answers it.
    answer.arrSteps.push_back(SModalStep{LvFourCC("butr"), msg_Nothing, {}});
    answer.arrSteps.push_back(SModalStep{LvFourCC("okay"), msg_Nothing, {}});
    UModalScript::PushAnswer(answer);
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    ASSERT_TRUE(m_pApp->ObeyCommand(Lv_Cmd("pref"), nullptr));
    // The file must be gone after OK closes the dialog, and quitting must not write it again.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(m_pApp->DoQuit());
    EXPECT_FALSE(fs::exists(path));
}

// Preferences that cannot be written at Quit are reported in one sentence that says why,
// in a notice with the one OK button.
TEST_F(PrefsScenario, AFailedSaveAtQuitSaysWhyOnceWithOneButton)
{
    {
        StModalScript script;
        Start();
    }
    // A folder where the file goes: the new file cannot take its place.
    const std::string path = LvPreferencesPath();
    // Clears whatever is at the path, file or folder, before the obstacle is built.
    fs::remove_all(path);
    // Makes a folder at the path itself and another inside it, so the obstacle is not even an
    // empty folder.
    fs::create_directories(path + "/in the way");
    StModalScript script;
    std::string text;
    // Starts true so that a notice that never appears fails the test.
    bool bCancelShown = true;
    SModalAnswer box{kMessageDialogID, {}};
    // The text and the Cancel button are read before the next step presses "okay" and closes the
    // box.
    box.arrSteps.push_back(SModalStep{kPaneIDNone, msg_Nothing, [&](LDialogBox& d) {
                                          text = d.FindRequiredPane<LPane>(LvFourCC("mesg"))->GetDescriptor();
                                          bCancelShown =
                                              d.FindRequiredPane<LPane>(LvFourCC("canc"))->IsVisible();
                                      }});
    box.arrSteps.push_back(SModalStep{LvFourCC("okay"), msg_Nothing, {}});
    UModalScript::PushAnswer(box);
    QAction* quit = nullptr;
    for (QAction* top : m_pApp->m_pMenuBar->actions())
        if (QMenu* menu = top->menu())
            for (QAction* item : menu->actions())
                if (item->text().startsWith("Quit"))
                    quit = item;
    ASSERT_NE(quit, nullptr);
    // The save, its failure and the scripted notice all happen inside this call.
    quit->trigger();
    // An rfind limited to position 0 is a test of how the text starts.
    EXPECT_EQ(text.rfind("The preferences could not be saved (", 0), 0u) << text;
    // The first "could not be saved" begins at character 16, so a search from 20 can only find a
    // second one.
    EXPECT_EQ(text.find("could not be saved", 20), std::string::npos) << "said twice: " << text;
    EXPECT_FALSE(bCancelShown) << "a Cancel that would do nothing";
    // The folder is removed so that later tests can write their preferences.
    fs::remove_all(path);
}
