// LvRenderBatch's windows driven as a person would: jobs added through the choosers, the
// output-type and options windows; the queue buttons; cancels that leave the queue alone;
// and a run of the real LvRender on the demo project.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "BatchChoosers.h"
#include "BatchLayouts.h"
#include "CBatchApp.h"
#include "CBatchDialogs.h"
#include "CBatchMainWindow.h"
#include "CGlowmoteDoc.h"
#include "CLvGlobal.h"
#include "CMessageDlg.h"
#include "CStageModel.h"
#include "LControls.h"
#include "LDialogBox.h"
#include "LFileDialogs.h"
#include "LvTestFifo.h"
#include "LvTestFolders.h"
#include "LvQuitSignals.h"
#include "LvRegisterCoreClasses.h"
#include "UModalScript.h"
#include "URenderProgram.h"
#include "support_ProjectFile.h"
#include "support_batch.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{

// The window's picture as it stands, saved under the name in the screenshot folder; the
// picture, for a test that reads it too.
QImage SaveScreenshot(QWidget& window, const char* name)
{
    const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(shot.save(QString::fromStdString((fs::path(dir ? dir : ".") / name).string()))) << name;
    return shot;
}

struct BatchWindows : ::testing::Test
{
    static void SetUpTestSuite() { RegisterBatchLayouts(); }

    void SetUp() override
    {
        app = std::make_unique<CBatchApp>(FindRenderProgram());
        app->HandleNew();
        app->MainWindow()->SetCloseHandler([this] { bClosed = true; });
    }
    void TearDown() override { app.reset(); }

    LWindow& Window() { return *app->MainWindow(); }
    LControl* Control(PaneIDT id) { return Window().FindRequiredPane<LControl>(id); }
    LListBox* List() { return Window().FindRequiredPane<LListBox>(kMainListView); }
    std::string Row(int n) { return List()->GetRowText(n); }
    std::string Status() { return Window().FindRequiredPane(kMainStatusText)->GetDescriptor(); }

    // A person's click on a main-window button.
    void Click(PaneIDT id)
    {
        auto* button = Window().FindRequiredPane<LPushButton>(id);
        ASSERT_TRUE(button->IsEnabled()) << id;
        QTest::mouseClick(button->GetWidget(), Qt::LeftButton);
    }

    // Answers for one Add: project, output type, output file, options.
    void ScriptAdd(const std::string& project, int outputType, const std::string& output,
                   const std::function<void(LDialogBox&)>& options)
    {
        UModalScript::PushFile(project);
        SModalAnswer type;
        type.nResID = kOutputFormatWindowID;
        type.arrSteps.push_back(ActionStep([outputType](LDialogBox& d) {
            d.FindRequiredPane<LControl>(kOutputPopup)->SetValue(outputType);
        }));
        type.arrSteps.push_back(ClickStep(kOKButton));
        UModalScript::PushAnswer(type);
        UModalScript::PushFile(output);
        SModalAnswer opts;
        opts.nResID = kOptionsWindowID;
        opts.arrSteps.push_back(ActionStep(options));
        opts.arrSteps.push_back(ClickStep(kOKButton));
        UModalScript::PushAnswer(opts);
    }

    std::vector<std::string> Queue()
    {
        const CRenderBatch& b = app->Batch();
        return {b.m_cmdList.begin(), b.m_cmdList.begin() + b.m_nCount};
    }

    StModalScript script;
    StTempFolder folder;
    std::unique_ptr<CBatchApp> app;
    bool bClosed = false;
};

// The menu's own entry, as a person picks it: the menu opens (and asks for its items'
// status), then the entry is clicked.
void ChooseMenuItem(LWindow& window, const QString& text)
{
    for (QAction* menu : window.GetMainWindow()->menuBar()->actions())
        if (QMenu* m = menu->menu())
            for (QAction* item : m->actions())
                if (item->text() == text)
                {
                    m->popup(window.GetMainWindow()->mapToGlobal(QPoint(10, 10)));
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
                    QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(item).center());
                    return;
                }
    ADD_FAILURE() << "no menu item " << text.toStdString();
}

void ClickBox(LDialogBox& d, PaneIDT id)
{
    d.FindRequiredPane<LControl>(id)->SimulateHotSpotClick();
}

void TypeFrame(LDialogBox& d, PaneIDT id, const char* text)
{
    auto* field = d.FindRequiredPane<LEditText>(id);
    field->SetText("");
    QTest::keyClicks(field->GetWidget(), text);
}

} // namespace

TEST_F(BatchWindows, MainWindowLooksRightWhenEmpty)
{
    EXPECT_EQ(Window().GetTitle(), "LvRenderBatch");
    EXPECT_TRUE(Control(kMainAddButton)->IsEnabled());
    EXPECT_TRUE(Control(kMainLoadButton)->IsEnabled());
    for (PaneIDT id : {kMainRemoveButton, kMainClearButton, kMainEditButton, kMainUpButton, kMainDownButton,
                       kMainSaveButton, kMainRenderButton})
        EXPECT_FALSE(Control(id)->IsEnabled()) << id;
    // The list fills the window as it grows.
    Window().GetMainWindow()->resize(1000, 700);
    EXPECT_TRUE(
        WaitedFor([&] { return List()->GetWidget()->width() > 900 && List()->GetWidget()->height() > 550; },
                  "the list to fill the window"))
        << List()->GetWidget()->width() << " x " << List()->GetWidget()->height();
    Window().AttemptClose();
    EXPECT_TRUE(bClosed);
}

TEST_F(BatchWindows, AddBuildsTheEntryFromTheWindows)
{
    const std::string project = (folder.Path() / "Scene \"one\".lp3").string();
    ScriptAdd(project, 9, (folder.Path() / "shot").string(), [](LDialogBox& d) {
        ClickBox(d, kOptStartProjCheck);
        TypeFrame(d, kOptStartEdit, "7x"); // digits only: the x is not taken
        ClickBox(d, kOptAlphaCheck);
        ClickBox(d, kOptShrinkCheck);
        d.FindRequiredPane<LControl>(kOptShrinkSlider)->SetValue(55); // clamped to the renderer's 40
        ClickBox(d, kOptRemoveCheck);
        ClickBox(d, kOptFieldsProjCheck);
        ClickBox(d, kOptFieldsLowerRadio);
        ClickBox(d, kOptBlurProjCheck);
        ClickBox(d, kOptBlurHQRadio);
    });
    Click(kMainAddButton);
    ASSERT_EQ(Queue().size(), 1u);
    EXPECT_EQ(Queue()[0], "-in \"" + folder.Path().string() + "/Scene \\\"one\\\".lp3\" -out \"" +
                              folder.Path().string() +
                              "/shot.tif\" -start 7 -alpha 40 -remove -lower -blurhq");
    EXPECT_EQ(Row(1), Queue()[0]);
    EXPECT_EQ(UModalScript::PendingAnswers(), 0u);
    // The options stay for the next Add, and the window shows them.
    SModalAnswer look;
    look.nResID = kOptionsWindowID;
    look.arrSteps.push_back(ActionStep([](LDialogBox& d) {
        EXPECT_EQ(d.FindRequiredPane<LEditText>(kOptStartEdit)->GetText(), "7");
        EXPECT_TRUE(d.FindRequiredPane(kOptStartEdit)->IsEnabled());
        EXPECT_FALSE(d.FindRequiredPane(kOptEndEdit)->IsEnabled());
        EXPECT_TRUE(d.FindRequiredPane(kOptShrinkSlider)->IsVisible());
        EXPECT_EQ(d.FindRequiredPane(kOptShrinkText)->GetDescriptor(), "40%");
        EXPECT_TRUE(d.FindRequiredPane(kOptFieldsOffRadio)->IsEnabled());
        ClickBox(d, kOptAlphaCheck);
        EXPECT_FALSE(d.FindRequiredPane(kOptShrinkSlider)->IsVisible());
        EXPECT_FALSE(d.FindRequiredPane(kOptRemoveCheck)->IsVisible());
        EXPECT_EQ(d.FindRequiredPane<LControl>(kOptFieldsLowerRadio)->GetValue(), 1);
        EXPECT_EQ(d.FindRequiredPane<LControl>(kOptFieldsOffRadio)->GetValue(), 0);
    }));
    look.arrSteps.push_back(ClickStep(kOKButton));
    UModalScript::PushFile(project);
    UModalScript::PushResult(kDialogOK, kOutputFormatWindowID);
    UModalScript::PushFile((folder.Path() / "second.tif").string());
    UModalScript::PushAnswer(look);
    Click(kMainAddButton);
    ASSERT_EQ(Queue().size(), 2u);
    EXPECT_EQ(Queue()[1].substr(Queue()[1].find(" -out ")),
              " -out \"" + folder.Path().string() + "/second.tif\" -start 7 -lower -blurhq");
}

TEST_F(BatchWindows, CancelsLeaveTheQueueAsItWas)
{
    const std::string project = (folder.Path() / "a.lp3").string();
    ScriptAdd(project, 5, (folder.Path() / "a").string(), [](LDialogBox&) {});
    Click(kMainAddButton);
    ScriptAdd(project, 1, (folder.Path() / "b").string(), [](LDialogBox&) {});
    Click(kMainAddButton);
    const std::vector<std::string> before = Queue();
    ASSERT_EQ(before.size(), 2u);

    // Add cancelled at the project chooser, the output type, the output chooser, the options.
    UModalScript::PushFileCancel();
    Click(kMainAddButton);
    UModalScript::PushFile(project);
    UModalScript::PushResult(kDialogCancel, kOutputFormatWindowID);
    Click(kMainAddButton);
    UModalScript::PushFile(project);
    UModalScript::PushResult(kDialogOK, kOutputFormatWindowID);
    UModalScript::PushFileCancel();
    Click(kMainAddButton);
    UModalScript::PushFile(project);
    UModalScript::PushResult(kDialogOK, kOutputFormatWindowID);
    UModalScript::PushFile((folder.Path() / "c").string());
    UModalScript::PushResult(kDialogCancel, kOptionsWindowID);
    Click(kMainAddButton);
    EXPECT_EQ(Queue(), before);
    EXPECT_EQ(UModalScript::PendingAnswers() + UModalScript::PendingFileAnswers(), 0u);

    // Edit, Remove and Clear answered with Cancel or No.
    List()->SetValue(2);
    SModalAnswer edit;
    edit.nResID = kEditWindowID;
    edit.arrSteps.push_back(ActionStep(
        [](LDialogBox& d) { d.FindRequiredPane<LEditText>(kOptEditEdit)->SetText("-in /x -out /y"); }));
    edit.arrSteps.push_back(ClickStep(kCancelButton));
    UModalScript::PushAnswer(edit);
    Click(kMainEditButton);
    UModalScript::PushResult(kDialogCancel, kRemoveWindowID);
    Click(kMainRemoveButton);
    UModalScript::PushResult(kDialogCancel, kClearWindowID);
    Click(kMainClearButton);
    EXPECT_EQ(Queue(), before);
    EXPECT_EQ(List()->GetRowCount(), 2);
    EXPECT_EQ(UModalScript::PendingAnswers(), 0u);
}

TEST_F(BatchWindows, QueueButtonsFollowTheSelection)
{
    for (const char* name : {"1", "2", "3"})
    {
        ScriptAdd((folder.Path() / (std::string(name) + ".lp3")).string(), 5, (folder.Path() / name).string(),
                  [](LDialogBox&) {});
        Click(kMainAddButton);
    }
    auto enabled = [&](PaneIDT id) { return Control(id)->IsEnabled(); };
    EXPECT_TRUE(enabled(kMainRenderButton) && enabled(kMainSaveButton) && enabled(kMainClearButton));
    EXPECT_FALSE(enabled(kMainRemoveButton) || enabled(kMainUpButton) || enabled(kMainDownButton));
    auto* listWidget = static_cast<QListWidget*>(List()->GetWidget());
    QTest::mouseClick(listWidget->viewport(), Qt::LeftButton, {},
                      listWidget->visualItemRect(listWidget->item(0)).center());
    EXPECT_EQ(List()->GetValue(), 1);
    EXPECT_FALSE(enabled(kMainUpButton));
    EXPECT_TRUE(enabled(kMainDownButton) && enabled(kMainRemoveButton) && enabled(kMainEditButton));
    Click(kMainDownButton);
    EXPECT_EQ(List()->GetValue(), 2);
    EXPECT_NE(Row(2).find("/1.lp3"), std::string::npos);
    Click(kMainDownButton);
    EXPECT_EQ(List()->GetValue(), 3);
    EXPECT_FALSE(enabled(kMainDownButton));
    Click(kMainUpButton);
    EXPECT_EQ(List()->GetValue(), 2);

    // Edit refuses text it could not run and gives the window back with it.
    SModalAnswer bad;
    bad.nResID = kEditWindowID;
    bad.arrSteps.push_back(ActionStep([](LDialogBox& d) {
        auto* field = d.FindRequiredPane<LEditText>(kOptEditEdit);
        field->SetText(field->GetText() + "; touch X");
    }));
    bad.arrSteps.push_back(ClickStep(kOKButton));
    UModalScript::PushAnswer(bad);
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    SModalAnswer good;
    good.nResID = kEditWindowID;
    good.arrSteps.push_back(ActionStep([](LDialogBox& d) {
        auto* field = d.FindRequiredPane<LEditText>(kOptEditEdit);
        EXPECT_NE(field->GetText().find("; touch X"), std::string::npos);
        field->SetText(field->GetText().substr(0, field->GetText().find(';')) + " -noblur");
    }));
    good.arrSteps.push_back(ClickStep(kOKButton));
    UModalScript::PushAnswer(good);
    Click(kMainEditButton);
    EXPECT_NE(Queue()[1].find("/1.lp3\" -out \""), std::string::npos);
    EXPECT_EQ(Queue()[1].substr(Queue()[1].size() - 8), " -noblur");
    EXPECT_EQ(List()->GetValue(), 2);

    UModalScript::PushResult(kDialogOK, kRemoveWindowID);
    Click(kMainRemoveButton);
    ASSERT_EQ(Queue().size(), 2u);
    EXPECT_EQ(List()->GetValue(), 0);
    EXPECT_FALSE(enabled(kMainRemoveButton));
    UModalScript::PushResult(kDialogOK, kClearWindowID);
    Click(kMainClearButton);
    EXPECT_TRUE(Queue().empty());
    EXPECT_FALSE(enabled(kMainRenderButton));
}

TEST_F(BatchWindows, SaveAndLoadThroughTheChoosers)
{
    ScriptAdd((folder.Path() / "it's.lp3").string(), 5, (folder.Path() / "out").string(), [](LDialogBox&) {});
    Click(kMainAddButton);
    const std::vector<std::string> queue = Queue();
    UModalScript::PushFile((folder.Path() / "jobs").string());
    Click(kMainSaveButton);
    const std::string text = ReadBytes(folder.Path() / "jobs.lrb");
    EXPECT_EQ(text.rfind("#! /bin/sh\n'", 0), 0u);
    EXPECT_NE(text.find("' " + queue[0] + "\n"), std::string::npos);

    UModalScript::PushResult(kDialogOK, kClearWindowID);
    Click(kMainClearButton);
    WriteBytes(folder.Path() / "mixed.lrb",
               text + "'/r' -in \"/p.lp3\" -out \"/o.mov\" -savecompressorsettings /tmp/x\n");
    UModalScript::PushFile((folder.Path() / "mixed.lrb").string());
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    Click(kMainLoadButton);
    EXPECT_EQ(Queue(), queue);
    ASSERT_FALSE(UModalScript::Shown().empty());
    const SShownDialog& told = UModalScript::Shown().back();
    EXPECT_EQ(told.nResID, kMessageDialogID);
    bool bNamesLine3 = false;
    for (const auto& [id, t] : told.mapTexts)
        bNamesLine3 = bNamesLine3 || t.find("line 3: unknown or refused switch -savecompressorsettings") !=
                                         std::string::npos;
    EXPECT_TRUE(bNamesLine3);

    // A file that cannot be read keeps the queue.
    UModalScript::PushFile((folder.Path() / "missing.lrb").string());
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    Click(kMainLoadButton);
    EXPECT_EQ(Queue(), queue);
}

// Saved twice through the chooser, under a short name and under one of 255 bytes, the most a
// Linux file system takes: the same bytes, said nothing about, nothing else left beside, and
// the long one loads back as the queue it was.
TEST_F(BatchWindows, SavesTheQueueUnderTheLongestNameTheFileSystemTakes)
{
    ScriptAdd((folder.Path() / "a.lp3").string(), 5, (folder.Path() / "a").string(), [](LDialogBox&) {});
    Click(kMainAddButton);
    const fs::path into = folder.Path() / "queues";
    fs::create_directory(into);
    const fs::path shortName = into / "short.lrb";
    const fs::path longName = into / (std::string(251, 'q') + ".lrb");
    for (const fs::path& path : {shortName, longName})
    {
        UModalScript::PushFile(path.string());
        Click(kMainSaveButton);
    }
    for (const SShownDialog& shown : UModalScript::Shown())
        EXPECT_NE(shown.nResID, kMessageDialogID) << "the save said something";
    const std::string bytes = ReadBytes(shortName);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(ReadBytes(longName), bytes);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(into))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{longName.filename().string(), "short.lrb"}));

    // Loaded back from the long name through the Load chooser into an emptied queue: the job.
    const std::vector<std::string> queue = Queue();
    ASSERT_EQ(queue.size(), 1u);
    UModalScript::PushResult(kDialogOK, kClearWindowID);
    Click(kMainClearButton);
    ASSERT_TRUE(Queue().empty());
    UModalScript::PushFile(longName.string());
    Click(kMainLoadButton);
    EXPECT_EQ(Queue(), queue);
}

TEST_F(BatchWindows, AboutShowsTheVersionAndBuildDate)
{
    SModalAnswer about;
    about.nResID = kAboutWindowID;
    about.arrSteps.push_back(ClickStep(kOKButton));
    UModalScript::PushAnswer(about);
    EXPECT_TRUE(LCommander::ProcessCommandStatus(kCmdAbout).bEnabled);
    app->ObeyCommand(kCmdAbout, nullptr);
    const SShownDialog& shown = UModalScript::Shown().back();
    EXPECT_EQ(shown.nResID, kAboutWindowID);
    const std::string text = shown.mapTexts.at(kAboutVerStaticText);
    EXPECT_EQ(text.rfind("version " + GetVersionString(LV_BUNDLE_VERSION_FOR_TESTS) + "  ", 0), 0u) << text;
}

TEST_F(BatchWindows, NewAsksBeforeEmptyingTheQueue)
{
    ScriptAdd((folder.Path() / "a.lp3").string(), 5, (folder.Path() / "a").string(), [](LDialogBox&) {});
    Click(kMainAddButton);
    UModalScript::PushResult(kDialogCancel, kClearWindowID);
    app->ObeyCommand(kCmdNew, nullptr);
    EXPECT_EQ(Queue().size(), 1u);
    UModalScript::PushResult(kDialogOK, kClearWindowID);
    LWindow* before = app->MainWindow();
    app->ObeyCommand(kCmdNew, nullptr);
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(app->MainWindow(), before);
}

TEST_F(BatchWindows, RendersTheDemoProjectWithTheRealRenderer)
{
    ASSERT_FALSE(FindRenderProgram().empty()) << "LvRender is not built";
    ASSERT_TRUE(fs::exists(LV_DEMO_PROJECT));
    ScriptAdd(LV_DEMO_PROJECT, 5, (folder.Path() / "frames").string(), [](LDialogBox& d) {
        ClickBox(d, kOptStartProjCheck);
        ClickBox(d, kOptEndProjCheck);
        TypeFrame(d, kOptStartEdit, "1");
        TypeFrame(d, kOptEndEdit, "5");
        ClickBox(d, kOptAlphaCheck);
    });
    Click(kMainAddButton);
    ScriptAdd(LV_DEMO_PROJECT, 1, (folder.Path() / "movie").string(), [](LDialogBox& d) {
        TypeFrame(d, kOptEndEdit, "3");
        ClickBox(d, kOptAlphaCheck);
    });
    Click(kMainAddButton);
    ASSERT_EQ(Queue().size(), 2u);
    EXPECT_NE(Queue()[0].find("frames.png\" -start 1 -end 5 -alpha 0"), std::string::npos) << Queue()[0];
    EXPECT_NE(Queue()[1].find("movie.mov\" -start 1 -end 3"), std::string::npos) << Queue()[1];

    Window().GetMainWindow()->resize(900, 320);
    Click(kMainRenderButton);
    EXPECT_EQ(Control(kMainRenderButton)->GetDescriptor(), "Stop");
    EXPECT_FALSE(Control(kMainAddButton)->IsEnabled());
    EXPECT_FALSE(Control(kMainClearButton)->IsEnabled());
    EXPECT_EQ(Status(), "Job 1 of 2");
    ASSERT_TRUE(WaitUntil([&] { return Row(1).rfind("[Frame ", 0) == 0; }, 120000)) << Row(1);
    QTest::qWait(30);
    SaveScreenshot(*Window().GetMainWindow(), "batch_running.png");

    ASSERT_TRUE(WaitUntil([&] { return !app->Runner().IsRunning(); }, 300000)) << Row(1) << " / " << Row(2);
    EXPECT_EQ(Row(1).rfind("[rendered]   ", 0), 0u) << Row(1);
    EXPECT_EQ(Row(2).rfind("[rendered]   ", 0), 0u) << Row(2);
    EXPECT_EQ(Status(), "All 2 jobs rendered.");
    EXPECT_EQ(Control(kMainRenderButton)->GetDescriptor(), "Render");
    EXPECT_TRUE(Control(kMainAddButton)->IsEnabled());
    for (int f = 1; f <= 5; ++f)
        EXPECT_TRUE(fs::exists(folder.Path() / ("frames000" + std::to_string(f) + ".png"))) << f;
    EXPECT_FALSE(fs::exists(folder.Path() / "frames0006.png"));
    EXPECT_GT(fs::file_size(folder.Path() / "movie.mov"), 0u);
    QTest::qWait(30);
    SaveScreenshot(*Window().GetMainWindow(), "batch_done.png");
}

TEST_F(BatchWindows, StopEndsTheRealRendererAtTheFrameItReached)
{
    ASSERT_FALSE(FindRenderProgram().empty()) << "LvRender is not built";
    ScriptAdd(LV_DEMO_PROJECT, 5, (folder.Path() / "long").string(), [](LDialogBox&) {});
    Click(kMainAddButton);
    ScriptAdd(LV_DEMO_PROJECT, 5, (folder.Path() / "never").string(), [](LDialogBox&) {});
    Click(kMainAddButton);
    Click(kMainRenderButton);
    ASSERT_TRUE(WaitUntil([&] { return Row(1).rfind("[Frame ", 0) == 0; }, 120000)) << Row(1);
    Click(kMainRenderButton); // reads "Stop" now
    ASSERT_TRUE(WaitUntil([&] { return !app->Runner().IsRunning(); }, 120000)) << Row(1);
    // The row names the last frame, and that is the last frame LvRender wrote.
    int frame = 0;
    ASSERT_EQ(std::sscanf(Row(1).c_str(), "[stopped at frame %d]", &frame), 1) << Row(1);
    char name[32];
    std::snprintf(name, sizeof name, "long%04d.png", frame);
    EXPECT_TRUE(fs::exists(folder.Path() / name)) << name;
    std::snprintf(name, sizeof name, "long%04d.png", frame + 1);
    EXPECT_FALSE(fs::exists(folder.Path() / name)) << name;
    EXPECT_EQ(Row(2).rfind("[waiting]   ", 0), 0u) << Row(2);
    EXPECT_EQ(Status(), "Job 1 of 2 was stopped at frame " + std::to_string(frame) + ".");
    EXPECT_FALSE(fs::exists(folder.Path() / "never0001.png"));
    EXPECT_EQ(Control(kMainRenderButton)->GetDescriptor(), "Render");
}

// LvRenderBatch stopped by a signal (a session's end, Ctrl-C) while its job renders a movie
// again over a longer range: the stop reaches LvRender, and the movie that was there stays
// byte for byte, with nothing left beside it. The earlier movie holds frames the job, which
// starts at frame 1, cannot have made by the stop: kept or replaced read differently.
TEST_F(BatchWindows, StopSignalDuringAMovieReRenderKeepsTheEarlierMovie)
{
    ASSERT_FALSE(FindRenderProgram().empty()) << "LvRender is not built";
    const fs::path movie = folder.Path() / "movie.mov";
    {
        // The earlier movie, frames 60 to 64 rendered by LvRender on its own.
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(QString::fromStdString(FindRenderProgram().string()),
                    {"-in", LV_DEMO_PROJECT, "-out", QString::fromStdString(movie.string()), "-start", "60",
                     "-end", "64"});
        ASSERT_TRUE(first.waitForFinished(120000)) << "the first render did not end within 2 minutes";
        ASSERT_EQ(first.exitCode(), 0);
    }
    const std::string earlier = ReadBytes(movie);
    ASSERT_FALSE(earlier.empty());
    // The project's whole range, 120 frames.
    ScriptAdd(LV_DEMO_PROJECT, 1, (folder.Path() / "movie").string(), [](LDialogBox&) {});
    Click(kMainAddButton);
    int quits = 0;
    app->SetQuitHandler([&] { ++quits; });
    LvInstallQuitSignals([this] { app->QuitOnSignal(); });
    Click(kMainRenderButton);
    ASSERT_TRUE(WaitUntil([&] { return Row(1).rfind("[Frame ", 0) == 0; }, 120000)) << Row(1);
    std::raise(SIGTERM);
    EXPECT_TRUE(WaitedFor([&] { return quits == 1; }, "the quit the stop asks for"));
    EXPECT_TRUE(
        WaitedFor([&] { return !app->Runner().IsRunning(); }, "LvRender to end after the stop", 120000))
        << Row(1);
    LvRemoveQuitSignals();
    EXPECT_EQ(Row(1).rfind("[stopped at frame ", 0), 0u) << Row(1);
    EXPECT_TRUE(ReadBytes(movie) == earlier) << "the earlier movie was changed";
    std::vector<std::string> beside;
    for (const fs::directory_entry& e : fs::directory_iterator(folder.Path()))
        if (e.path().filename().string().find("movie") != std::string::npos)
            beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"movie.mov"}) << "the new movie's file was left";
}

// A job LvRender refuses for a path: the row says what LvRender itself said about it, whatever
// lies at the path, as LvRender says it when the same command line is run by hand.
TEST_F(BatchWindows, RowOfARefusedPathShowsLvRendersOwnReason)
{
    const std::string renderer = FindRenderProgram().string();
    ASSERT_FALSE(renderer.empty()) << "LvRender is not built";
    // LvRender reads and writes its preferences in a scratch folder, never the user's.
    StTempXdgHome config{"XDG_CONFIG_HOME", "lvrenderbatch-row-config"};
    // Movies: a still sequence never writes the name typed, only its numbered names.
    const fs::path dir = folder.Path() / "a folder.mov";
    fs::create_directory(dir);
    const StTestFifo pipe((folder.Path() / "pipe.mov").string());
    const fs::path fifo = pipe.Path();
    const struct
    {
        const char* what;
        std::string project, output;
    } cases[] = {
        {"output is a folder", LV_DEMO_PROJECT, dir.string()},
        {"output is a FIFO", LV_DEMO_PROJECT, fifo.string()},
        {"output is /dev/null", LV_DEMO_PROJECT, "/dev/null"},
        {"project missing", (folder.Path() / "gone.lp3").string(), (folder.Path() / "out.png").string()},
        {"output folder missing", LV_DEMO_PROJECT, (folder.Path() / "no folder" / "out.png").string()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The truth: LvRender run by hand on the same command line, and its last line.
        QProcess direct;
        direct.start(QString::fromStdString(renderer),
                     {"-in", QString::fromStdString(c.project), "-out", QString::fromStdString(c.output)});
        ASSERT_TRUE(direct.waitForFinished(60000));
        ASSERT_EQ(direct.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(direct.exitCode(), 0);
        EXPECT_NE(direct.exitCode(), 1) << "not a cancel";
        std::string said;
        for (const QString& line :
             QString::fromUtf8(direct.readAllStandardError()).split(QRegularExpression("[\r\n]")))
            if (!line.trimmed().isEmpty())
                said = line.toStdString();
        ASSERT_FALSE(said.empty());
        if (said.rfind("LvRender: ", 0) == 0)
            said.erase(0, 10);

        const std::string entry = "-in \"" + c.project + "\" -out \"" + c.output + "\"";
        const fs::path queue = folder.Path() / "one.lrb";
        WriteBytes(queue, "#! /bin/sh\n'" + renderer + "' " + entry + "\n");
        UModalScript::PushFile(queue.string());
        Click(kMainLoadButton);
        ASSERT_EQ(Queue(), std::vector<std::string>{entry});
        Click(kMainRenderButton);
        ASSERT_TRUE(WaitUntil([&] { return !app->Runner().IsRunning(); }, 60000)) << Row(1);
        EXPECT_EQ(Row(1), "[failed: " + said + "]   " + entry);
        EXPECT_EQ(Status(), "Job 1 of 1 stopped the run: failed: " + said);
        if (c.output == dir.string())
        {
            QTest::qWait(30);
            SaveScreenshot(*Window().GetMainWindow(), "batch_row_refused.png");
        }
    }
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(BatchWindows, ProjectChooserPreviewsTheThumbnailAndDates)
{
    SFilePreview preview;
    ASSERT_TRUE(ProjectPreview(LV_DEMO_PROJECT, preview));
    EXPECT_FALSE(preview.image.isNull());
    EXPECT_LE(preview.image.width(), 200);
    EXPECT_NE(preview.strText.find("Modified: "), std::string::npos) << preview.strText;
    WriteBytes(folder.Path() / "not a project.lp3", "just text");
    EXPECT_FALSE(ProjectPreview((folder.Path() / "not a project.lp3").string(), preview));

    // The chooser the Add button opens carries that preview and lists projects and folders.
    SFileAnswer answer;
    bool bInspected = false;
    answer.inspect = [&](QFileDialog& dialog) {
        bInspected = true;
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Select A Lumivora Project File");
    };
    UModalScript::PushFileAnswer(answer);
    Click(kMainAddButton);
    EXPECT_TRUE(bInspected);
    EXPECT_TRUE(Queue().empty());
}

namespace
{
// Every visible control of a window, as the control draws itself, is in the window's picture
// at its place: the picture shows the window with all its controls as they stand, not a blank
// or half-drawn one. A text cursor may blink between the two drawings, so one column of a
// control's pixels may differ.
void ExpectPictureShowsEveryControl(QWidget& window, const QImage& shot, const char* name)
{
    int nControls = 0;
    for (QWidget* control : window.findChildren<QWidget*>())
    {
        if (!control->isVisibleTo(&window) || control->width() == 0 || control->height() == 0 ||
            !control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
            continue;
        ++nControls;
        const QImage own = control->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QPoint at = control->mapTo(&window, QPoint(0, 0));
        int nDiffering = 0;
        for (int y = 0; y < own.height(); ++y)
        {
            for (int x = 0; x < own.width(); ++x)
            {
                const QRgb pixel = own.pixel(x, y);
                if (qAlpha(pixel) == 255 && shot.pixel(at + QPoint(x, y)) != pixel)
                    ++nDiffering;
            }
        }
        EXPECT_LE(nDiffering, own.height())
            << name << ": the picture does not show the " << control->metaObject()->className() << " at "
            << at.x() << "," << at.y();
    }
    EXPECT_GE(nControls, 3) << name;
}

bool ShowsLabel(QWidget& window, const std::string& text)
{
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisibleTo(&window) && label->text().toStdString().find(text) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST_F(BatchWindows, ModalWindowsShowWhatTheyAreGiven)
{
    // Each window is photographed as a person sees it (the pictures land beside the test
    // program); the picture must show its controls, and they what the window was given.
    auto shoot = [&](ResIDT id, const char* name, std::function<void(LDialogBox&)> check) {
        SModalAnswer a;
        a.nResID = id;
        a.arrSteps.push_back(ActionStep([=](LDialogBox& d) {
            QTest::qWait(30);
            QWidget& window = *d.GetMainWindow();
            const QImage shot = SaveScreenshot(window, name);
            ASSERT_EQ(shot.size(), window.size()) << name;
            ExpectPictureShowsEveryControl(window, shot, name);
            check(d);
        }));
        a.arrSteps.push_back(ClickStep(kCancelButton));
        UModalScript::PushAnswer(a);
    };
    auto value = [](LDialogBox& d, PaneIDT id) { return d.FindRequiredPane<LPane>(id)->GetValue(); };
    auto text = [](LDialogBox& d, PaneIDT id) { return d.FindRequiredPane<LPane>(id)->GetDescriptor(); };
    CRenderBatch& b = app->Batch();
    b.m_bSaveAlpha = b.m_bShrink = true;
    b.m_nShrink = 25;
    b.m_bBlurFromLPF = false;
    b.m_bBlur = true;
    shoot(kOptionsWindowID, "batch_options.png", [&](LDialogBox& d) {
        EXPECT_EQ(value(d, kOptAlphaCheck), 1);
        EXPECT_EQ(value(d, kOptShrinkCheck), 1);
        EXPECT_EQ(value(d, kOptShrinkSlider), 25);
        EXPECT_EQ(text(d, kOptShrinkText), "25%");
        EXPECT_EQ(value(d, kOptBlurProjCheck), 0);
        EXPECT_EQ(value(d, kOptBlurOffRadio), 0);
        EXPECT_EQ(value(d, kOptBlurRegRadio), 1);
    });
    EXPECT_FALSE(GetOptions(app.get(), b));
    b.m_nOutputType = 3;
    shoot(kOutputFormatWindowID, "batch_output_type.png",
          [&](LDialogBox& d) { EXPECT_EQ(value(d, kOutputPopup), 3); });
    EXPECT_FALSE(GetOutputType(app.get(), b));
    const std::string command = "-in \"/p/Demo.lp3\" -out \"/o/frames.png\" -start 1 -end 5 -alpha 0";
    shoot(kEditWindowID, "batch_edit.png", [&](LDialogBox& d) { EXPECT_EQ(text(d, kOptEditEdit), command); });
    EXPECT_FALSE(EditCommand(app.get(), command));
    shoot(kAboutWindowID, "batch_about.png",
          [&](LDialogBox& d) { EXPECT_TRUE(ShowsLabel(*d.GetMainWindow(), "LvRenderBatch")); });
    AboutCommand(app.get());
    shoot(kClearWindowID, "batch_clear.png", [&](LDialogBox& d) {
        EXPECT_TRUE(ShowsLabel(*d.GetMainWindow(), "Remove every job from the queue?"));
    });
    EXPECT_FALSE(GetConfirm(app.get(), true));
    EXPECT_EQ(UModalScript::PendingAnswers(), 0u) << "a window did not open";
}

TEST_F(BatchWindows, QuitAsksBeforeDroppingAnUnsavedQueue)
{
    int quits = 0;
    app->SetQuitHandler([&] { ++quits; });
    auto answerQuestion = [](PaneIDT button) {
        SModalAnswer a;
        a.nResID = kSaveChangesDialogID;
        a.arrSteps.push_back(ClickStep(button));
        UModalScript::PushAnswer(a);
    };
    const std::size_t shownBefore = UModalScript::Shown().size();
    ChooseMenuItem(Window(), "Quit");
    EXPECT_EQ(quits, 1) << "an empty queue has nothing to lose";
    EXPECT_EQ(UModalScript::Shown().size(), shownBefore);

    ScriptAdd((folder.Path() / "a.lp3").string(), 5, (folder.Path() / "a").string(), [](LDialogBox&) {});
    Click(kMainAddButton);
    const std::vector<std::string> queue = Queue();
    ASSERT_EQ(queue.size(), 1u);

    // Cancel: the program stays, the queue with it. The question is photographed as shown.
    SModalAnswer cancel;
    cancel.nResID = kSaveChangesDialogID;
    cancel.arrSteps.push_back(ActionStep([&](LDialogBox& d) {
        QTest::qWait(30);
        SaveScreenshot(*d.GetMainWindow(), "batch_quit_question.png");
    }));
    cancel.arrSteps.push_back(ClickStep(kCancelButton));
    UModalScript::PushAnswer(cancel);
    ChooseMenuItem(Window(), "Quit");
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(Queue(), queue);
    ASSERT_EQ(UModalScript::Shown().back().nResID, kSaveChangesDialogID);
    bool bNamesProgram = false;
    for (const auto& [id, text] : UModalScript::Shown().back().mapTexts)
        bNamesProgram = bNamesProgram || text.find("before quitting LvRenderBatch?") != std::string::npos;
    EXPECT_TRUE(bNamesProgram);

    // Save whose chooser is cancelled: nothing saved, so no quit either.
    answerQuestion(kOKButton);
    UModalScript::PushFileCancel();
    ChooseMenuItem(Window(), "Quit");
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(UModalScript::PendingAnswers(), 0u);
    EXPECT_EQ(UModalScript::PendingFileAnswers(), 0u);

    // Save: the queue is written, then the program quits; saved, it quits without asking.
    answerQuestion(kOKButton);
    UModalScript::PushFile((folder.Path() / "kept").string());
    ChooseMenuItem(Window(), "Quit");
    EXPECT_EQ(quits, 2);
    EXPECT_NE(ReadBytes(folder.Path() / "kept.lrb").find(queue[0]), std::string::npos);
    const std::size_t shownSaved = UModalScript::Shown().size();
    ChooseMenuItem(Window(), "Quit");
    EXPECT_EQ(quits, 3);
    EXPECT_EQ(UModalScript::Shown().size(), shownSaved);

    // A change after the save asks again; Don't Save quits and leaves the saved file as it was.
    const std::string saved = ReadBytes(folder.Path() / "kept.lrb");
    List()->SetValue(1);
    UModalScript::PushResult(kDialogOK, kRemoveWindowID);
    Click(kMainRemoveButton);
    ASSERT_TRUE(Queue().empty());
    ScriptAdd((folder.Path() / "b.lp3").string(), 5, (folder.Path() / "b").string(), [](LDialogBox&) {});
    Click(kMainAddButton);
    answerQuestion(kDontSaveButtonID);
    ChooseMenuItem(Window(), "Quit");
    EXPECT_EQ(quits, 4);
    EXPECT_EQ(ReadBytes(folder.Path() / "kept.lrb"), saved);
}

TEST_F(BatchWindows, StopSignalKeepsAnUnsavedQueueForTheNextStart)
{
    const std::string recovery = (folder.Path() / "Recovery.lrb").string();
    int quits = 0;
    auto start = [&] {
        app = std::make_unique<CBatchApp>(FindRenderProgram());
        app->HandleNew();
        app->MainWindow()->SetCloseHandler([] {});
        app->m_strRecoveryPath = recovery;
        app->SetQuitHandler([&] { ++quits; });
        LvInstallQuitSignals([this] { app->QuitOnSignal(); });
    };
    auto signal = [&](int which) {
        const int before = quits;
        std::raise(which);
        EXPECT_TRUE(WaitedFor([&] { return quits > before; }, "the quit the signal asks for"));
    };

    // Nothing changed: the signal quits and leaves nothing behind.
    start();
    signal(SIGTERM);
    EXPECT_FALSE(fs::exists(recovery));

    ScriptAdd((folder.Path() / "a.lp3").string(), 5, (folder.Path() / "a").string(), [](LDialogBox&) {});
    Click(kMainAddButton);
    ScriptAdd((folder.Path() / "b.lp3").string(), 2, (folder.Path() / "b").string(), [](LDialogBox&) {});
    Click(kMainAddButton);
    const std::vector<std::string> queue = Queue();
    signal(SIGTERM);
    ASSERT_TRUE(fs::exists(recovery)) << "the queue was lost";

    // The next start offers it; Yes brings it back as unsaved work, and the file goes.
    start();
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    app->OfferRecovery();
    EXPECT_EQ(Queue(), queue);
    EXPECT_TRUE(app->IsQueueChanged());
    EXPECT_FALSE(fs::exists(recovery));
    EXPECT_EQ(List()->GetRowText(2), queue[1]);

    // Kept again by SIGINT; No at the next start drops it for good.
    signal(SIGINT);
    ASSERT_TRUE(fs::exists(recovery));
    start();
    UModalScript::PushResult(kDialogCancel, kMessageDialogID);
    app->OfferRecovery();
    EXPECT_TRUE(Queue().empty());
    EXPECT_FALSE(fs::exists(recovery));
    const std::size_t shown = UModalScript::Shown().size();
    app->OfferRecovery();
    EXPECT_EQ(UModalScript::Shown().size(), shown) << "asked once only";

    // A folder under the name holds no queue: nothing is offered, and the folder stays.
    fs::create_directory(recovery);
    fs::create_directory(recovery + "/inside");
    app->OfferRecovery();
    EXPECT_EQ(UModalScript::Shown().size(), shown) << "a folder was offered as a queue";
    EXPECT_TRUE(fs::is_directory(recovery + "/inside"));
    LvRemoveQuitSignals();
}

// A stop signal whose unsaved queue cannot be kept (its file's folder is gone, as a full disk or
// a removed folder leaves it) says so and ends the program with status 1; one with nothing to
// keep, or that kept it, ends with 0.
TEST_F(BatchWindows, AStopThatCannotKeepTheQueueEndsWithANonZeroStatus)
{
    const struct
    {
        const char* what;
        fs::path recovery;
        bool bChange;
        int nStatus;
    } cases[] = {
        {"nothing to keep", folder.Path() / "Recovery.lrb", false, 0},
        {"the queue kept", folder.Path() / "Recovery.lrb", true, 0},
        {"the queue's file cannot be written", folder.Path() / "gone" / "Recovery.lrb", true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove(c.recovery);
        int quits = 0;
        app = std::make_unique<CBatchApp>(FindRenderProgram());
        app->HandleNew();
        app->MainWindow()->SetCloseHandler([] {});
        app->m_strRecoveryPath = c.recovery.string();
        app->SetQuitHandler([&] { ++quits; });
        LvInstallQuitSignals([this] { app->QuitOnSignal(); });
        if (c.bChange)
        {
            ScriptAdd((folder.Path() / "a.lp3").string(), 5, (folder.Path() / "a").string(),
                      [](LDialogBox&) {});
            Click(kMainAddButton);
        }
        std::raise(SIGTERM);
        EXPECT_TRUE(WaitedFor([&] { return quits == 1; }, "the quit the signal asks for"));
        LvRemoveQuitSignals();
        EXPECT_EQ(app->ExitStatus(), c.nStatus);
        EXPECT_EQ(fs::exists(c.recovery), c.bChange && c.nStatus == 0);
    }
}

TEST_F(BatchWindows, QuitWhileRenderingAsksFirstAndStartsNoNextJobMeanwhile)
{
    // The stand-in renderer: its jobs take as long as their output names ask.
    const fs::path calls = folder.Path() / "calls.log";
    const fs::path stopped = folder.Path() / "stopped";
    ::setenv("LV_FAKE_RENDER_LOG", calls.c_str(), 1);
    ::setenv("LV_FAKE_RENDER_STOPPED", stopped.c_str(), 1);
    app = std::make_unique<CBatchApp>(LV_FAKE_RENDER);
    app->HandleNew();
    int quits = 0;
    app->SetQuitHandler([&] { ++quits; });
    auto started = [&] { return fs::exists(calls) ? ReadFakeRenderLog(calls).size() : 0u; };

    // A saved queue, loaded from its file as a person does.
    CRenderBatch saved;
    saved.ButtonAdd((folder.Path() / "a.lp3").string(), (folder.Path() / "frames40.png").string());
    saved.ButtonAdd((folder.Path() / "b.lp3").string(), (folder.Path() / "b.png").string());
    std::string written, error;
    ASSERT_TRUE(saved.DoSaveButton((folder.Path() / "jobs.lrb").string(), LV_FAKE_RENDER, written, error))
        << error;
    UModalScript::PushFile(written);
    Click(kMainLoadButton);
    ASSERT_EQ(Queue().size(), 2u);

    // Quit from the menu while job 1 renders: asked first. Job 1 ends while the question is
    // up, and job 2 waits for the answer; Cancel lets the run go on.
    Click(kMainRenderButton);
    ASSERT_TRUE(WaitUntil([&] { return Row(1).rfind("[Frame ", 0) == 0; }, 20000)) << Row(1);
    SModalAnswer cancel;
    cancel.nResID = kStopRenderWindowID;
    cancel.arrSteps.push_back(ActionStep([&](LDialogBox& d) {
        EXPECT_TRUE(WaitUntil([&] { return Row(1).rfind("[rendered]", 0) == 0; }, 20000)) << Row(1);
        QTest::qWait(300);
        EXPECT_EQ(Row(2).rfind("[waiting]   ", 0), 0u) << Row(2);
        EXPECT_EQ(started(), 1u) << "job 2 started behind the question";
        SaveScreenshot(*d.GetMainWindow(), "batch_quit_while_rendering.png");
        QTest::mouseClick(d.FindRequiredPane<LPushButton>(kCancelButton)->GetWidget(), Qt::LeftButton);
    }));
    UModalScript::PushAnswer(cancel);
    ChooseMenuItem(Window(), "Quit");
    EXPECT_EQ(quits, 0);
    ASSERT_FALSE(UModalScript::Shown().empty());
    const SShownDialog& question = UModalScript::Shown().back();
    EXPECT_EQ(question.nResID, kStopRenderWindowID);
    EXPECT_EQ(question.mapTexts.at(kStopRenderText), "A render is running. Stop it and quit?");
    EXPECT_EQ(question.mapTexts.at(kOKButton), "Stop and Quit");
    EXPECT_EQ(question.mapTexts.at(kCancelButton), "Cancel");
    ASSERT_TRUE(WaitUntil([&] { return !app->Runner().IsRunning(); }, 20000));
    EXPECT_EQ(Row(2).rfind("[rendered]   ", 0), 0u) << Row(2);
    EXPECT_EQ(started(), 2u);

    // Two more jobs make the queue unsaved: one that renders until it is stopped, one after.
    ScriptAdd((folder.Path() / "c.lp3").string(), 5, (folder.Path() / "slow").string(), [](LDialogBox&) {});
    Click(kMainAddButton);
    ScriptAdd((folder.Path() / "d.lp3").string(), 5, (folder.Path() / "d").string(), [](LDialogBox&) {});
    Click(kMainAddButton);
    ASSERT_EQ(Queue().size(), 4u);
    Click(kMainRenderButton);
    ASSERT_TRUE(WaitUntil([&] { return Row(3).rfind("[Frame ", 0) == 0; }, 20000)) << Row(3);

    // Ctrl+Q: Return answers Cancel, the safe answer; the render goes on under the question.
    std::string frameAsked;
    SModalAnswer keyCancel;
    keyCancel.nResID = kStopRenderWindowID;
    keyCancel.arrSteps.push_back(ActionStep([&](LDialogBox& d) {
        frameAsked = Row(3);
        EXPECT_TRUE(WaitedFor([&] { return Row(3) != frameAsked; },
                              "the frame shown to move on while the question is up"))
            << "paused while asked";
        QTest::keyClick(d.GetMainWindow(), Qt::Key_Return);
    }));
    UModalScript::PushAnswer(keyCancel);
    Window().GetMainWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window().GetMainWindow()));
    QTest::keyClick(Window().GetMainWindow(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(UModalScript::Shown().back().nResID, kStopRenderWindowID) << "the key asked nothing";
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(app->Runner().IsRunning());

    // The close box: Stop and Quit, then the save question names the queue's file.
    SModalAnswer stop;
    stop.nResID = kStopRenderWindowID;
    stop.arrSteps.push_back(ActionStep([](LDialogBox& d) {
        QTest::mouseClick(d.FindRequiredPane<LPushButton>(kOKButton)->GetWidget(), Qt::LeftButton);
    }));
    UModalScript::PushAnswer(stop);
    SModalAnswer dontSave;
    dontSave.nResID = kSaveChangesDialogID;
    dontSave.arrSteps.push_back(ClickStep(kDontSaveButtonID));
    UModalScript::PushAnswer(dontSave);
    Window().GetMainWindow()->close();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(UModalScript::PendingAnswers(), 0u);
    const SShownDialog& save = UModalScript::Shown().back();
    ASSERT_EQ(save.nResID, kSaveChangesDialogID);
    bool bNamesFile = false;
    for (const auto& [id, text] : save.mapTexts)
        bNamesFile =
            bNamesFile || text.find("in the document \u201Cjobs.lrb\u201D before quitting LvRenderBatch?") !=
                              std::string::npos;
    EXPECT_TRUE(bNamesFile);

    // The stopped job says where it stopped, by the renderer's own count; the last one never ran.
    ASSERT_TRUE(WaitUntil([&] { return !app->Runner().IsRunning(); }, 20000));
    const std::string frame = ReadBytes(stopped);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(Row(3).rfind("[stopped at frame " + frame + "]   ", 0), 0u) << Row(3);
    EXPECT_EQ(Row(4).rfind("[waiting]   ", 0), 0u) << Row(4);
    EXPECT_EQ(started(), 2u + 3u) << "the first run's two, then jobs 1 to 3 of this one";
    EXPECT_EQ(Status(), "Job 3 of 4 was stopped at frame " + frame + ".");
    ::unsetenv("LV_FAKE_RENDER_LOG");
    ::unsetenv("LV_FAKE_RENDER_STOPPED");
}

namespace
{
// Answers the windows of the batch program as a person does, with no script: a file chooser
// gets the path typed into its name field and Return, a window of the program's own is handed
// to answer (by its layout number), which clicks what it needs. What came up is recorded.
struct SByHand
{
    std::vector<std::string> arrPaths; // one per chooser, in order
    // bOptions: the options window, else the output-type window.
    std::function<void(bool bOptions, LDialogBox&)> answer;
    std::vector<std::string> arrSeen;
};

std::unique_ptr<CModalAnswerer> AnswerByHand(SByHand& hand)
{
    return std::make_unique<CModalAnswerer>([&hand](QWidget* w) {
        if (auto* files = qobject_cast<QFileDialog*>(w))
        {
            auto* name = files->findChild<QLineEdit*>("fileNameEdit");
            if (name == nullptr || hand.arrPaths.empty())
            {
                hand.arrSeen.push_back("a chooser with nothing to type");
                files->reject();
                return;
            }
            hand.arrSeen.push_back("chooser: " + files->windowTitle().toStdString());
            // Put in whole and entered: typed key by key, the completion list would take the Return.
            name->setFocus();
            name->setText(QString::fromStdString(hand.arrPaths.front()));
            hand.arrPaths.erase(hand.arrPaths.begin());
            QTest::keyClick(name, Qt::Key_Return);
            return;
        }
        auto* dialog = dynamic_cast<LDialogBox*>(LPane::FromWidget(w));
        if (dialog == nullptr)
        {
            hand.arrSeen.push_back("a window of no layout");
            w->hide();
            return;
        }
        const bool bOptions = dialog->FindPaneByID(kOptEndText) != nullptr;
        hand.arrSeen.push_back(bOptions ? "options" : "output type");
        hand.answer(bOptions, *dialog);
    });
}

void ClickButton(LDialogBox& d, PaneIDT id)
{
    QTest::mouseClick(d.FindRequiredPane<LControl>(id)->GetWidget(), Qt::LeftButton);
}
} // namespace

// After a run, Load... brings a queue of its own: the line under the list says what was loaded
// (the count the file holds) and nothing of the run before, whose rows are gone too.
TEST_F(BatchWindows, LoadingAQueueAfterARunShowsTheLoadedQueue)
{
    const fs::path calls = folder.Path() / "calls.log";
    ::setenv("LV_FAKE_RENDER_LOG", calls.c_str(), 1);
    app = std::make_unique<CBatchApp>(LV_FAKE_RENDER);
    app->HandleNew();
    CRenderBatch two, three;
    two.ButtonAdd((folder.Path() / "a.lp3").string(), (folder.Path() / "a.png").string());
    two.ButtonAdd((folder.Path() / "b.lp3").string(), (folder.Path() / "b.png").string());
    for (const char* name : {"c", "d", "e"})
        three.ButtonAdd((folder.Path() / (std::string(name) + ".lp3")).string(),
                        (folder.Path() / (std::string(name) + ".png")).string());
    std::string written, error;
    ASSERT_TRUE(two.DoSaveButton((folder.Path() / "two.lrb").string(), LV_FAKE_RENDER, written, error))
        << error;
    ASSERT_TRUE(three.DoSaveButton((folder.Path() / "three.lrb").string(), LV_FAKE_RENDER, written, error))
        << error;
    // The file's own count of jobs: every line after the shell's first runs one.
    auto jobsIn = [](const fs::path& file) {
        const std::string text = ReadBytes(file);
        return size_t(std::count(text.begin(), text.end(), '\n')) - 1;
    };

    UModalScript::End();
    SByHand hand;
    hand.arrPaths = {(folder.Path() / "two.lrb").string()};
    hand.answer = [](bool, LDialogBox& d) { ClickButton(d, kCancelButton); };
    auto answerer = AnswerByHand(hand);
    Click(kMainLoadButton);
    ASSERT_EQ(Queue().size(), jobsIn(folder.Path() / "two.lrb"));
    Click(kMainRenderButton);
    ASSERT_TRUE(WaitUntil([&] { return !app->Runner().IsRunning(); }, 60000))
        << "awaited the end of the two jobs' run: " << Status();
    ASSERT_EQ(Status(), "All 2 jobs rendered.");

    hand.arrPaths = {(folder.Path() / "three.lrb").string()};
    // A new chooser may take the place the last one had, which an answerer would take for the
    // window it answered: one answerer per chooser.
    answerer = AnswerByHand(hand);
    Click(kMainLoadButton);
    EXPECT_EQ(hand.arrSeen, (std::vector<std::string>{"chooser: Select A Command List File",
                                                      "chooser: Select A Command List File"}));
    ASSERT_EQ(Queue().size(), jobsIn(folder.Path() / "three.lrb"));
    EXPECT_EQ(Status(), std::to_string(jobsIn(folder.Path() / "three.lrb")) + " jobs loaded from three.lrb.");
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(Row(row).find("[rendered]"), std::string::npos) << Row(row);
    Window().GetMainWindow()->resize(900, 320);
    QTest::qWait(30);
    SaveScreenshot(*Window().GetMainWindow(), "batch_loaded_after_run.png");

    // Any other change of the queue says the queue as it now is.
    List()->SetValue(3);
    UModalScript::Begin();
    UModalScript::PushResult(kDialogOK, kRemoveWindowID);
    Click(kMainRemoveButton);
    EXPECT_EQ(Status(), "2 jobs in the queue.");
    ::unsetenv("LV_FAKE_RENDER_LOG");
}

// The options window that Add... opens for a project of 150 frames shows that project's own
// range, greyed, where the frames come from the project; unticked, a field keeps the number to
// change from, and ticked again shows the project's once more.
TEST_F(BatchWindows, OptionsShowTheProjectsOwnFrameRange)
{
    SProjectFixture fixture;
    fixture.nPlayFirst = 0;
    fixture.nPlayLast = 149;
    fixture.nOutputLast = 149;
    fixture.nThumbWidth = 16;
    fixture.nThumbHeight = 8;
    const fs::path project = folder.Path() / "long.lp3";
    WriteProjectFile(project, fixture);
    // The project's range as the programs' own reader takes it.
    int nFirst = 0, nLast = 0;
    {
        const bool bOwnGlobal = !CLvGlobal::Exists();
        if (bOwnGlobal)
        {
            Lv_RegisterCoreClasses();
            CLvGlobal::Create();
        }
        CStageModel model;
        CGlowmoteDoc doc;
        doc.SetModel(&model);
        ASSERT_TRUE(doc.Load(project.string())) << doc.GetLastError();
        nFirst = m_app.m_nPlayStart + 1;
        nLast = m_app.m_nPlayEnd + 1;
        doc.SetModel(nullptr);
        if (bOwnGlobal)
            CLvGlobal::Destroy();
    }
    ASSERT_EQ(nLast - nFirst + 1, 150);

    UModalScript::End();
    SByHand hand;
    hand.arrPaths = {project.string(), (folder.Path() / "shot").string()};
    struct SShown
    {
        std::string strStart, strEnd;
        bool bStartEnabled = true, bEndEnabled = true;
    };
    std::vector<SShown> arrShown;
    auto shown = [&arrShown](LDialogBox& d) {
        arrShown.push_back({d.FindRequiredPane<LEditText>(kOptStartEdit)->GetText(),
                            d.FindRequiredPane<LEditText>(kOptEndEdit)->GetText(),
                            d.FindRequiredPane(kOptStartEdit)->IsEnabled(),
                            d.FindRequiredPane(kOptEndEdit)->IsEnabled()});
    };
    hand.answer = [&](bool bOptions, LDialogBox& d) {
        if (bOptions)
        {
            shown(d);
            QTest::qWait(30);
            SaveScreenshot(*d.GetMainWindow(), "batch_options_150_frames.png");
            auto* endBox = d.FindRequiredPane<LControl>(kOptEndProjCheck);
            QTest::mouseClick(endBox->GetWidget(), Qt::LeftButton, {},
                              QPoint(8, endBox->GetWidget()->height() / 2));
            shown(d);
            QTest::mouseClick(endBox->GetWidget(), Qt::LeftButton, {},
                              QPoint(8, endBox->GetWidget()->height() / 2));
            shown(d);
            ClickButton(d, kOKButton);
            return;
        }
        ClickButton(d, kOKButton);
    };
    auto answerer = AnswerByHand(hand);
    Click(kMainAddButton);
    ASSERT_TRUE(WaitUntil([&] { return Queue().size() == 1; }, 30000)) << "awaited the job added";
    EXPECT_EQ(hand.arrSeen,
              (std::vector<std::string>{"chooser: Select A Lumivora Project File", "output type",
                                        "chooser: Save Rendered Output", "options"}));
    ASSERT_EQ(arrShown.size(), 3u);
    const std::string strFirst = std::to_string(nFirst), strLast = std::to_string(nLast);
    EXPECT_EQ(arrShown[0].strStart, strFirst);
    EXPECT_EQ(arrShown[0].strEnd, strLast);
    EXPECT_FALSE(arrShown[0].bStartEnabled);
    EXPECT_FALSE(arrShown[0].bEndEnabled);
    EXPECT_EQ(arrShown[1].strEnd, strLast) << "unticked, the field keeps the project's number";
    EXPECT_TRUE(arrShown[1].bEndEnabled);
    EXPECT_EQ(arrShown[2].strEnd, strLast);
    EXPECT_FALSE(arrShown[2].bEndEnabled);
    // The frames still come from the project: the job names none.
    EXPECT_EQ(Queue()[0].find("-start"), std::string::npos) << Queue()[0];
    EXPECT_EQ(Queue()[0].find("-end"), std::string::npos) << Queue()[0];
}

namespace
{
// The user's other file beside the one being saved: its own bytes.
std::string UsersFile()
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "the user's other file, line " + std::to_string(i) + "\n";
    return text;
}
} // namespace

// A name typed without its extension where the folder holds that name with it, in the queue's
// save dialog and in a movie job's output dialog (a still job's question is about its numbered
// files): the question names that file; No leaves it byte for
// byte and changes nothing, Yes saves the queue over it (the bytes a save elsewhere writes) or
// queues the job writing it. Nothing is ever named without the extension.
TEST_F(BatchWindows, ANameTypedWithoutItsExtensionAsksAboutTheFileWritten)
{
    // The project Add's open dialog is given; the type stays a movie's.
    WriteBytes(folder.Path() / "a.lp3", "a project");
    ScriptAdd((folder.Path() / "a.lp3").string(), 1, (folder.Path() / "a").string(), [](LDialogBox&) {});
    Click(kMainAddButton);
    ASSERT_EQ(Queue().size(), 1u);
    // The bytes a save of this queue writes, saved elsewhere first.
    UModalScript::PushFile((folder.Path() / "ref.lrb").string());
    Click(kMainSaveButton);
    const std::string saved = ReadBytes(folder.Path() / "ref.lrb");
    ASSERT_FALSE(saved.empty());
    const std::string jobExtension = OutputFormats[app->Batch().m_nOutputType].pExtension;

    struct SCase
    {
        const char* pszWhat;
        std::string strExtension;
        PaneIDT nButton;
    };
    const SCase CASES[] = {
        {"queue, Save", ".lrb", kMainSaveButton},
        {"job output, Add", jobExtension, kMainAddButton},
    };
    const std::string users = UsersFile();
    int n = 0;
    for (const SCase& c : CASES)
        for (const bool replace : {false, true})
        {
            SCOPED_TRACE(std::string(c.pszWhat) + (replace ? ", Yes" : ", No"));
            const fs::path into = folder.Path() / ("case" + std::to_string(++n));
            fs::create_directories(into);
            const std::string other = "other" + c.strExtension;
            WriteBytes(into / other, users);
            const std::vector<std::string> before = Queue();

            SSaveAsAnswers answers((into / "other").string(), replace);
            std::vector<std::string> unexpected;
            {
                StNoModalScript real;
                const CModalAnswerer answerer([&](QWidget* w) {
                    auto* files = qobject_cast<QFileDialog*>(w);
                    if (files != nullptr && files->acceptMode() == QFileDialog::AcceptOpen)
                    {
                        // Add's project: the path typed and Return.
                        auto* field = files->findChild<QLineEdit*>("fileNameEdit");
                        field->setText(QString::fromStdString((folder.Path() / "a.lp3").string()));
                        PostKeyClick(field, Qt::Key_Return);
                        return;
                    }
                    if (answers.Answer(*w))
                        return;
                    auto* dialog = dynamic_cast<LDialogBox*>(LPane::FromWidget(w));
                    if (dialog != nullptr && dialog->FindPaneByID(kOKButton) != nullptr)
                    {
                        // The output type as it stands and the options: OK.
                        QTimer::singleShot(
                            0, [ok = QPointer<QWidget>(dialog->FindPaneByID(kOKButton)->GetWidget())] {
                                if (ok != nullptr)
                                    QTest::mouseClick(ok, Qt::LeftButton);
                            });
                        return;
                    }
                    unexpected.push_back(w->windowTitle().toStdString());
                    PostKeyClick(w, Qt::Key_Escape);
                });
                Click(c.nButton);
                EXPECT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 30000))
                    << "a window stayed open";
            }
            EXPECT_TRUE(unexpected.empty()) << "unexpected window: " << unexpected.front();
            answers.ExpectAskedAbout(into / "other", other);
            const bool queue = c.nButton == kMainSaveButton;
            EXPECT_EQ(ReadBytes(into / other), replace && queue ? saved : users);
            if (!replace)
            {
                EXPECT_EQ(answers.nFileDialogs, 2) << "the dialog did not come back after No";
                EXPECT_EQ(Queue(), before);
            }
            else if (!queue)
            {
                ASSERT_EQ(Queue().size(), before.size() + 1);
                EXPECT_NE(Queue().back().find("-out \"" + (into / other).string() + "\""), std::string::npos)
                    << Queue().back();
            }
        }
}

// Load... over a queue changed since it was last saved asks first, as Quit does, and the
// question is answered by hand: Cancel keeps the queue and opens no chooser; Save writes the
// queue through the save chooser and then loads; Don't Save loads at once. A queue as it was
// loaded is replaced without a question.
TEST_F(BatchWindows, LoadAsksBeforeReplacingAChangedQueue)
{
    CRenderBatch other;
    other.ButtonAdd((folder.Path() / "x.lp3").string(), (folder.Path() / "x.png").string());
    other.ButtonAdd((folder.Path() / "y.lp3").string(), (folder.Path() / "y.png").string());
    std::string written, error;
    ASSERT_TRUE(other.DoSaveButton((folder.Path() / "other.lrb").string(), FindRenderProgram().string(),
                                   written, error))
        << error;
    const std::vector<std::string> otherQueue(other.m_cmdList.begin(),
                                              other.m_cmdList.begin() + other.m_nCount);
    const auto addJob = [&](const char* name) {
        UModalScript::Begin();
        ScriptAdd((folder.Path() / (std::string(name) + ".lp3")).string(), 5, (folder.Path() / name).string(),
                  [](LDialogBox&) {});
        Click(kMainAddButton);
        UModalScript::End();
    };

    struct SCase
    {
        const char* name;
        bool bChanged;   // a job added before Load...
        PaneIDT nAnswer; // the question's button clicked
        bool bSaved;     // the queue written to kept.lrb first
        bool bLoaded;    // the other queue in the list after
    };
    const SCase cases[] = {
        {"Cancel", true, kCancelButton, false, false},
        {"Save", false, kOKButton, true, true},
        {"unchanged since loaded", false, 0, false, true},
        {"Don't Save", true, kDontSaveButtonID, false, true},
    };
    UModalScript::End();
    addJob("a");
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.bChanged && &c != &cases[0])
            addJob("b");
        const std::vector<std::string> before = Queue();
        std::vector<std::string> seen;
        {
            const CModalAnswerer answerer([&](QWidget* w) {
                if (auto* files = qobject_cast<QFileDialog*>(w))
                {
                    const bool save = files->acceptMode() == QFileDialog::AcceptSave;
                    seen.push_back(save ? "save chooser" : "load chooser");
                    auto* name = files->findChild<QLineEdit*>("fileNameEdit");
                    name->setFocus();
                    name->setText(
                        QString::fromStdString((folder.Path() / (save ? "kept.lrb" : "other.lrb")).string()));
                    QTest::keyClick(name, Qt::Key_Return);
                    return;
                }
                auto* dialog = dynamic_cast<LDialogBox*>(LPane::FromWidget(w));
                if (dialog != nullptr && dialog->FindPaneByID(kDontSaveButtonID) != nullptr && c.nAnswer != 0)
                {
                    seen.push_back("question");
                    ClickButton(*dialog, c.nAnswer);
                    return;
                }
                seen.push_back("unexpected: " + w->windowTitle().toStdString());
                LvCloseUnanswered(w);
            });
            Click(kMainLoadButton);
            EXPECT_TRUE(
                WaitedFor([] { return QApplication::activeModalWidget() == nullptr; }, "the windows to go"));
        }
        std::vector<std::string> expected;
        if (c.nAnswer != 0)
            expected.push_back("question");
        if (c.bSaved)
            expected.push_back("save chooser");
        if (c.bLoaded)
            expected.push_back("load chooser");
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(Queue(), c.bLoaded ? otherQueue : before);
        if (c.bSaved)
        {
            const std::string kept = ReadBytes(folder.Path() / "kept.lrb");
            for (const std::string& job : before)
                EXPECT_NE(kept.find(job), std::string::npos) << "the changed queue was not saved: " << job;
        }
    }
    UModalScript::Begin();
}

// Add... of a still job whose folder holds frames of its range and files of names that look alike
// (shot.png; shot0002.png beside shot.v2's frames): one question names the first frame the job
// writes that exists, and the others; No adds no job, Yes adds it with the output whose numbered
// names those are (LvRender's own test shows the names it writes from it). Where the first of
// them is the user's link to a file elsewhere, the question names that file, the one replaced.
TEST_F(BatchWindows, AStillJobAsksAboutTheNumberedFilesOfItsRange)
{
    struct SCase
    {
        const char* pszTyped;
        std::vector<std::string> arrExisting;
        std::string strQuestion;
        std::string strLinked = {}; // made a link to linkEnd instead of a file
    };
    const fs::path linkEnd = folder.Path() / "elsewhere" / "real.png";
    const SCase CASES[] = {
        {"linked",
         {"linked0003.png"},
         "linked0002.png (a link to " + linkEnd.string() +
             ") and 1 other frame of this range already exist. Replace them?",
         "linked0002.png"},
        {"shot",
         {"shot.png", "shot0002.png", "shot0003.png"},
         "shot0002.png and 1 other frame of this range already exist. Replace them?"},
        {"shot.v2",
         {"shot0002.png", "shot.v20002.png", "shot.v20003.png"},
         "shot.v20002.png and 1 other frame of this range already exist. Replace them?"},
    };
    const std::string project = (folder.Path() / "a.lp3").string();
    for (const SCase& c : CASES)
    {
        const fs::path into = folder.Path() / ("frames " + std::string(c.pszTyped));
        fs::create_directories(into);
        for (const std::string& name : c.arrExisting)
            std::ofstream(into / name) << "the user's file";
        if (!c.strLinked.empty())
        {
            fs::create_directories(linkEnd.parent_path());
            std::ofstream(linkEnd) << "the user's file";
            fs::create_symlink(linkEnd, into / c.strLinked);
        }
        for (const bool bReplace : {false, true})
        {
            SCOPED_TRACE(std::string(c.pszTyped) + (bReplace ? ", Yes" : ", No"));
            const std::size_t nJobs = Queue().size();
            const std::size_t nShown = UModalScript::Shown().size();
            ScriptAdd(project, 5, (into / c.pszTyped).string(), [](LDialogBox&) {});
            UModalScript::PushResult(bReplace ? kDialogOK : kDialogCancel, kMessageDialogID);
            Click(kMainAddButton);
            EXPECT_EQ(UModalScript::PendingAnswers(), 0u) << "the question was not asked";
            std::vector<std::string> questions;
            for (std::size_t i = nShown; i < UModalScript::Shown().size(); ++i)
                for (const auto& [id, text] : UModalScript::Shown()[i].mapTexts)
                    if (text.find("Replace") != std::string::npos)
                        questions.push_back(text);
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions.back(), c.strQuestion);
            ASSERT_EQ(Queue().size(), nJobs + (bReplace ? 1u : 0u));
            if (bReplace)
            {
                EXPECT_NE(Queue().back().find("-out \"" + (into / c.pszTyped).string() + ".png\""),
                          std::string::npos)
                    << Queue().back();
            }
            for (const std::string& name : c.arrExisting)
            {
                std::ifstream in(into / name);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's file") << name;
            }
            if (!c.strLinked.empty())
            {
                std::error_code ec;
                EXPECT_EQ(fs::read_symlink(into / c.strLinked, ec), linkEnd) << "the link changed";
            }
        }
    }
}

// The options chosen for one Add are those the options window shows at the next start: the
// window's choices go to the options file when OK takes them, and a program started again on
// that file opens the window with them and adds the same job.
TEST_F(BatchWindows, OptionsChosenAreThoseOfTheNextStart)
{
    const fs::path options = folder.Path() / "prefs" / "LvRenderBatch Options";
    fs::create_directories(options.parent_path());
    app->m_strOptionsPath = options.string();
    const std::string project = (folder.Path() / "a.lp3").string();
    ScriptAdd(project, 5, (folder.Path() / "shot").string(), [](LDialogBox& d) {
        ClickBox(d, kOptStartProjCheck);
        TypeFrame(d, kOptStartEdit, "12");
        ClickBox(d, kOptAlphaCheck);
        ClickBox(d, kOptCNIACheck);
        ClickBox(d, kOptBlurProjCheck);
        ClickBox(d, kOptBlurRegRadio);
    });
    Click(kMainAddButton);
    ASSERT_EQ(Queue().size(), 1u);
    const std::string first = Queue()[0];
    EXPECT_NE(first.find("-start 12 -alpha 0 -cnia -blur"), std::string::npos) << first;
    ASSERT_TRUE(fs::exists(options));

    // The program quits and starts again.
    app.reset();
    app = std::make_unique<CBatchApp>(FindRenderProgram());
    app->m_strOptionsPath = options.string();
    app->LoadOptions();
    app->HandleNew();
    SModalAnswer look;
    look.nResID = kOptionsWindowID;
    look.arrSteps.push_back(ActionStep([](LDialogBox& d) {
        EXPECT_EQ(d.FindRequiredPane<LEditText>(kOptStartEdit)->GetText(), "12");
        EXPECT_EQ(d.FindRequiredPane<LControl>(kOptStartProjCheck)->GetValue(), 0);
        EXPECT_EQ(d.FindRequiredPane<LControl>(kOptAlphaCheck)->GetValue(), 1);
        EXPECT_EQ(d.FindRequiredPane<LControl>(kOptCNIACheck)->GetValue(), 1);
        EXPECT_EQ(d.FindRequiredPane<LControl>(kOptBlurRegRadio)->GetValue(), 1);
        EXPECT_EQ(d.FindRequiredPane<LControl>(kOptBlurProjCheck)->GetValue(), 0);
        SaveScreenshot(*d.GetWidget(), "batch_options_kept.png");
    }));
    look.arrSteps.push_back(ClickStep(kOKButton));
    UModalScript::PushFile(project);
    SModalAnswer type;
    type.nResID = kOutputFormatWindowID;
    type.arrSteps.push_back(ActionStep([](LDialogBox& d) {
        EXPECT_EQ(d.FindRequiredPane<LControl>(kOutputPopup)->GetValue(), 5) << "PNG, as chosen before";
    }));
    type.arrSteps.push_back(ClickStep(kOKButton));
    UModalScript::PushAnswer(type);
    UModalScript::PushFile((folder.Path() / "shot").string());
    UModalScript::PushAnswer(look);
    Click(kMainAddButton);
    ASSERT_EQ(Queue().size(), 1u);
    EXPECT_EQ(Queue()[0], first);
}
