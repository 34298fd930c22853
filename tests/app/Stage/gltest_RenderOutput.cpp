// The render output of the running application on the demo project: a PNG sequence with
// alpha and a .mov written by the stage, a stopped movie that still plays, the same frames
// rendered by the built LvRender, and hand-offs to a stub LvRender that records what it got.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLayerSimulator.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CMovieCodecDlg.h"
#include "COutputDlg.h"
#include "CRenderHandOff.h"
#include "AtomicFile.h"
#include "CStageView.h"
#include "ImageReader.h"
#include "ImageWriter.h"
#include "LControls.h"
#include "MovieReader.h"
#include "UModalScript.h"
#include "URenderProgram.h"
#include "support_DemoWindow.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
using Action = std::function<void(LDialogBox&)>;

// These are values of the list in the file type dialog, as PushType sets them.
constexpr int kTypeMovie = 1;
constexpr int kTypePng = 5;

// Queues the answer to one dialog: the steps run on it in order, then the last message closes it,
// with OK unless told otherwise. Tests queue their answers before the call that opens the dialogs,
// in the order in which the dialogs will appear.
void PushDialog(ResIDT resID, std::vector<Action> steps, MessageT last = msg_OK)
{
    SModalAnswer answer;
    answer.nResID = resID;
    // A step carries no pane and no message, so its function is all it does. The vector was passed
    // by value, which is why its functions can be moved out.
    for (auto& step : steps)
        answer.arrSteps.push_back({kPaneIDNone, msg_Nothing, std::move(step)});
    answer.arrSteps.push_back({kPaneIDNone, last, {}});
    UModalScript::PushAnswer(std::move(answer));
}

void PushType(int item)
{
    PushDialog(152,
               {[item](LDialogBox& d) { d.FindRequiredPane<LControl>(LvFourCC("stls"))->SetValue(item); }});
}

Action AlphaOn()
{
    // Nothing is set yet: the returned function is a step for PushDialog and runs once the dialog
    // is up.
    return [](LDialogBox& d) { d.FindRequiredPane<LControl>(COutputDlg::kAlphaBox)->SetValue(1); };
}

std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == extension)
            files.push_back(entry.path());
    // A directory is listed in no particular order. Sorting by name gives frame order, as the
    // numbers are padded to four digits. The extension must be given with its dot, and subfolders
    // are not searched.
    std::sort(files.begin(), files.end());
    return files;
}

// A stub LvRender: records its arguments, one per line with NUL ends, and exits with the
// status in LV_STUB_STATUS; with LV_STUB_SLEEP it first waits for SIGTERM.
fs::path WriteStub(const fs::path& folder)
{
    const fs::path stub = folder / "LvRender";
    std::ofstream out(stub);
    // The first command empties the arguments file, so it holds one run only. The sleep runs in
    // the background because a shell handles a trapped signal only after a foreground command
    // ends, whereas wait is interrupted at once. Its streams go to /dev/null so that it cannot
    // keep the caller's pipes open. The error text is printed whatever the status, which is 0 if
    // none is set.
    out << "#!/bin/sh\n"
           ": > \"$LV_STUB_ARGS\"\n"
           "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$LV_STUB_ARGS\"; done\n"
           "echo 'Frame 1 of 2  elapsed 00:00:00  remaining 00:00:01' >&2\n"
           "if [ -n \"$LV_STUB_SLEEP\" ]; then\n"
           "  sleep 30 >/dev/null 2>&1 </dev/null & pid=$!\n"
           "  trap 'kill $pid; exit 1' TERM\n"
           "  wait $pid\n"
           "fi\n"
           "echo 'the output cannot be written' >&2\n"
           "exit ${LV_STUB_STATUS:-0}\n";
    // Closing writes out the buffered text, so the script is complete before anyone runs it.
    out.close();
    // The owner's rights include execution, which a newly written file does not have.
    fs::permissions(stub, fs::perms::owner_all);
    return stub;
}

std::vector<std::string> StubArguments(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    // Splitting at NUL keeps spaces, quotes and line breaks inside an argument. As the stub ends
    // each argument with one, no empty entry is added at the end. A missing file gives an empty
    // list.
    while (std::getline(in, arg, '\0'))
        args.push_back(arg);
    return args;
}

// The largest difference of a colour channel and of alpha between two pictures, taken apart:
// a pixel both leave clear must still have the same colour.
struct SChannelDifference
{
    int nColour = 0;
    int nAlpha = 0;
};

SChannelDifference MaxChannelDifference(const lvmedia::RgbaImage& a, const lvmedia::RgbaImage& b)
{
    // Two bytes differ by 255 at most, so 256 marks pictures of unequal size and fails whatever
    // limit a test sets. It also keeps the loop below from reading past the smaller picture.
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight)
        return {256, 256};
    SChannelDifference worst;
    for (size_t i = 0; i < a.m_arrPixels.size(); ++i)
    {
        // Pixels are stored as red, green, blue and alpha, so bytes 3, 7, 11 and so on are alpha.
        // The reference picks which of the two maxima this byte may raise.
        int& channel = i % 4 == 3 ? worst.nAlpha : worst.nColour;
        channel = std::max(channel, std::abs(int(a.m_arrPixels[i]) - int(b.m_arrPixels[i])));
    }
    return worst;
}

// Drives the real save path of the stage: a test queues the dialog answers, calls SaveOutput, lets
// the event loop run through WaitForOutput and then reads the files in the scratch folder. Stage
// size, play range and extension setting are fixed in SetUp, so counts and names can be stated
// exactly.
class RenderOutputScenario : public DemoWindowTest
{
protected:
    explicit RenderOutputScenario(SDemoWindowOptions options = {}) : DemoWindowTest(options) {}

    void SetUp() override
    {
        DemoWindowTest::SetUp();
        // The base class may have skipped or failed without a usable stage, so nothing below may
        // touch it then.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Small enough for the stage to draw in its pane, so the stage writes the frames itself.
        stage->GetModel().m_nStageWidth = 400;
        stage->GetModel().m_nStageHeight = 300;
        stage->AdjustOpenGLWindowSize();
        stage->DrawNow();
        // Frames count from 0 here, so 0 to 9 are ten frames, written as files 0001 to 0010.
        m_app.m_nPlayStart = 0;
        m_app.m_nPlayEnd = 9;
        m_app.m_bAppendExtension = 1;
        MakeScratchFolder("lvoutput");
    }
    void TearDown() override
    {
        // A failed assertion can leave a test while the output still runs, so it is ended before
        // the window goes. The null check covers a SetUp that never got a stage.
        if (stage != nullptr && stage->m_bOutputting)
            stage->SaveOutput(false);
        // A test's hook may hold references to its own locals, which are gone by now.
        CRenderHandOff::ShownHook() = {};
        DemoWindowTest::TearDown();
    }

    // Lets the timer write frames until the output ends.
    bool WaitForOutput(int seconds = 240)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // qWait runs the event loop, and the timer that writes the frames needs it; a plain sleep
        // would wait for frames that never come. After the time limit the loop gives up and the
        // result is false.
        while (stage->m_bOutputting && std::chrono::steady_clock::now() < end)
            QTest::qWait(5);
        // A little more time lets events that were posted as the output ended be handled before
        // the test looks at the result.
        QTest::qWait(20);
        return !stage->m_bOutputting;
    }

    // A PNG sequence with alpha of the play range, written by the stage.
    void WriteSequence(const fs::path& path)
    {
        // The answers follow the order of the dialogs: type, file name, options, then the message
        // about the numbered file names.
        PushType(kTypePng);
        UModalScript::PushFile(path.string());
        PushDialog(COutputDlg::kResID, {AlphaOn()});
        UModalScript::PushResult(kDialogOK, kMessageDialogID);
        stage->SaveOutput(true);
        // An assertion in a helper only returns from the helper, so callers go on and have to
        // check the files for themselves.
        ASSERT_TRUE(stage->m_bOutputting) << "the output did not start";
        ASSERT_TRUE(WaitForOutput());
    }
};

TEST_F(RenderOutputScenario, PngSequenceWithAlphaHasOneFilePerFrame)
{
    StModalScript script;
    WriteSequence(folder / "shot.final.png");
    const auto files = FilesIn(folder, ".png");
    ASSERT_EQ(files.size(), 10u);
    // Numbered before the extension after the last dot, as LvRender numbers them.
    EXPECT_EQ(files.front().filename(), "shot.final0001.png");
    EXPECT_EQ(files.back().filename(), "shot.final0010.png");
    const lvmedia::RgbaImage last = lvmedia::ImageReader::Read(files.back().string());
    EXPECT_EQ(last.m_nWidth, stage->GetModel().m_nStageWidth);
    EXPECT_EQ(last.m_nHeight, stage->GetModel().m_nStageHeight);
    EXPECT_TRUE(last.m_bHasAlpha);
    bool transparent = false, opaque = false;
    // Starts at the first alpha byte and goes on a pixel at a time. Both a fully clear and a
    // mostly opaque pixel must turn up, so a matte of one value throughout fails.
    for (size_t i = 3; i < last.m_arrPixels.size(); i += 4)
    {
        transparent = transparent || last.m_arrPixels[i] == 0;
        opaque = opaque || last.m_arrPixels[i] > 128;
    }
    EXPECT_TRUE(transparent && opaque) << "the matte holds both background and particles";
    // The frame shown afterwards is the last one written.
    EXPECT_EQ(m_app.m_nCurrentFrame, 9);
    EXPECT_FALSE(m_app.m_bPlaying);
}

TEST_F(RenderOutputScenario, SingleImageLeavesTheWrittenFrameCurrent)
{
    StModalScript script;
    mainWindow->SetFrameNumber(4);
    // The new frame need not be current as soon as SetFrameNumber returns, so the test waits for
    // it; the single image below is taken from the current frame.
    ASSERT_TRUE(WaitedFor([&] { return m_app.m_nCurrentFrame == 4; }, "frame 4 to be the current frame"))
        << m_app.m_nCurrentFrame;
    PushType(kTypePng);
    UModalScript::PushFile((folder / "still.png").string());
    // Only this dialog is answered after the file name: a single image gets no number, so no
    // message about numbered names is queued.
    PushDialog(COutputDlg::kResID,
               {[](LDialogBox& d) { d.FindRequiredPane<LControl>(LvFourCC("sing"))->SetValue(1); }});
    stage->SaveOutput(true);
    ASSERT_TRUE(stage->m_bOutputting) << "the output did not start";
    // The zoom items stay locked while the output writes.
    SCommandStatus zoom;
    stage->FindCommandStatus(LvFourCC("ztof"), zoom);
    EXPECT_FALSE(zoom.bEnabled);
    ASSERT_TRUE(WaitForOutput());
    EXPECT_EQ(FilesIn(folder, ".png").size(), 1u);
    EXPECT_EQ(m_app.m_nCurrentFrame, 4);
    EXPECT_FALSE(m_app.m_bPlaying);
    // The option ticked in the dialog stays in the application's settings, so it is cleared for
    // whatever runs next.
    m_app.m_bSingleImage = 0;
}

TEST_F(RenderOutputScenario, QtrleMovieKeepsItsFramesAndAlpha)
{
    StModalScript script;
    PushType(kTypeMovie);
    // The name has no extension; with m_bAppendExtension on, the output has to add .mov itself.
    UModalScript::PushFile((folder / "clip").string());
    PushDialog(kMovieCodecDialogID, {[](LDialogBox& d) {
                   d.FindRequiredPane<LControl>(CMovieCodecDlg::kCodecPopup)->SetValue(1);
               }});
    PushDialog(COutputDlg::kResID, {AlphaOn()});
    stage->SaveOutput(true);
    ASSERT_TRUE(stage->m_bOutputting);
    ASSERT_TRUE(WaitForOutput());
    ASSERT_TRUE(fs::exists(folder / "clip.mov"));
    lvmedia::MovieReader movie((folder / "clip.mov").string());
    EXPECT_EQ(movie.FrameCount(), 10);
    EXPECT_TRUE(movie.HasAlpha());
    EXPECT_EQ(movie.Width() % 4, 0);
}

TEST_F(RenderOutputScenario, StoppingAMovieMidwayLeavesAPlayableFile)
{
    StModalScript script;
    // Sixty frames leave plenty to write after the fifth, so the stop really falls in the middle.
    m_app.m_nPlayEnd = 59;
    PushType(kTypeMovie);
    UModalScript::PushFile((folder / "stopped.mov").string());
    PushDialog(kMovieCodecDialogID, {});
    PushDialog(COutputDlg::kResID, {});
    stage->SaveOutput(true);
    ASSERT_TRUE(stage->m_bOutputting);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Polls the current frame with the event loop running. Should the output hang, the loop ends
    // after 120 seconds and the checks below fail.
    while (m_app.m_nCurrentFrame < 5 && std::chrono::steady_clock::now() < end)
        QTest::qWait(5);
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    // The same call that starts an output stops it while one is running; the answer queued above
    // is for the message this brings up.
    stage->SaveOutput(true);
    EXPECT_FALSE(stage->m_bOutputting);
    ASSERT_TRUE(fs::exists(folder / "stopped.mov"));
    lvmedia::MovieReader movie((folder / "stopped.mov").string());
    // At least the five frames waited for must be there, and fewer than the full sixty, or the
    // movie was not stopped part way.
    EXPECT_GE(movie.FrameCount(), 5);
    EXPECT_LT(movie.FrameCount(), 60);
    lvmedia::RgbaImage frame;
    // Reading the very last frame shows that the file was closed properly and that its index does
    // not promise more than it holds.
    EXPECT_TRUE(movie.ReadFrame(movie.FrameCount() - 1, frame));
    // ffprobe counts the frames as a player would.
    QProcess probe;
    // With -count_frames ffprobe decodes the stream and does not just trust the header, and
    // csv=p=0 makes it print the bare number.
    probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=nb_read_frames", "-of", "csv=p=0",
                            QString::fromStdString((folder / "stopped.mov").string())});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(probe.readAllStandardOutput().trimmed().toInt(), movie.FrameCount());
}

TEST_F(RenderOutputScenario, WriteErrorStopsTheOutputWithAMessage)
{
    StModalScript script;
    // A folder of its own can be deleted during the test without taking the scratch folder along.
    const fs::path gone = folder / "gone";
    fs::create_directories(gone);
    PushType(kTypePng);
    UModalScript::PushFile((gone / "shot.png").string());
    PushDialog(COutputDlg::kResID, {});
    // Two messages need an answer: the one about the file names at the start, and the one that
    // reports the error, which is therefore shown[1] below.
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    stage->SaveOutput(true);
    ASSERT_TRUE(stage->m_bOutputting);
    // The folder goes before the first frame is written.
    fs::remove_all(gone);
    ASSERT_TRUE(WaitForOutput(60));
    const auto shown = LvMessagesShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].find("The output stopped"), std::string::npos) << shown[1];
    EXPECT_FALSE(m_app.m_bPlaying);
}

// A still is named after the frames after it were handed over: the one that cannot take its
// name is said once, by name, the stills before it keep theirs and none after it is written.
TEST_F(RenderOutputScenario, AStillThatCannotTakeItsNameEndsTheSequenceThere)
{
    StModalScript script;
    // Twelve frames leave eight after the one that fails, so files written too far would show up
    // in the listing.
    m_app.m_nPlayEnd = 11;
    // The hook runs just before a finished file takes its name. A directory put there at that
    // moment makes the rename fail, since a file cannot replace a directory.
    SetBeforeRenameHook([this](const std::string& target) {
        if (fs::path(target).filename() == "shot0004.png")
            fs::create_directory(folder / "shot0004.png");
    });
    // A failed assertion returns early, so the hook is removed by a destructor; it would otherwise
    // outlive the fixture it captures.
    struct StHookCleared
    {
        ~StHookCleared() { SetBeforeRenameHook(nullptr); }
    } cleared;
    PushType(kTypePng);
    UModalScript::PushFile((folder / "shot.png").string());
    PushDialog(COutputDlg::kResID, {});
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    stage->SaveOutput(true);
    ASSERT_TRUE(stage->m_bOutputting);
    ASSERT_TRUE(WaitForOutput(120));
    const auto shown = LvMessagesShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].find("The output stopped"), std::string::npos) << shown[1];
    EXPECT_NE(shown[1].find("shot0004.png"), std::string::npos) << shown[1];
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // The fourth name is the directory made by the hook. The exact list also shows that no
    // temporary file is left over and that no frame after the failed one was given a name.
    EXPECT_EQ(names,
              (std::vector<std::string>{"shot0001.png", "shot0002.png", "shot0003.png", "shot0004.png"}));
    EXPECT_TRUE(fs::is_directory(folder / "shot0004.png"));
    for (const char* kept : {"shot0001.png", "shot0003.png"})
        EXPECT_EQ(lvmedia::ImageReader::Read((folder / kept).string()).m_nWidth, 400) << kept;
    EXPECT_FALSE(m_app.m_bPlaying);
}

// The window's thread never waits on a still's sync: each still is synced and named on the
// writer's own thread, every one of them by the time the output has ended.
TEST_F(RenderOutputScenario, StillsAreSyncedAndNamedOffTheWindowsThread)
{
    StModalScript script;
    m_app.m_nPlayEnd = 3;
    // The hook fills the list on the writer's thread while this thread reads it at the end, so
    // both take the lock.
    std::mutex mutex;
    std::vector<std::thread::id> naming;
    SetBeforeRenameHook([&](const std::string&) {
        std::lock_guard lock(mutex);
        naming.push_back(std::this_thread::get_id());
    });
    // Declared after the mutex and the list, so it is destroyed before them and the hook is gone
    // while the two still exist.
    struct StHookCleared
    {
        ~StHookCleared() { SetBeforeRenameHook(nullptr); }
    } cleared;
    PushType(kTypePng);
    UModalScript::PushFile((folder / "off.png").string());
    PushDialog(COutputDlg::kResID, {});
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    stage->SaveOutput(true);
    ASSERT_TRUE(stage->m_bOutputting);
    ASSERT_TRUE(WaitForOutput(120));
    std::lock_guard lock(mutex);
    // Frames 0 to 3 make four stills, each named exactly once. Without this check an empty list
    // would pass the loop below.
    ASSERT_EQ(naming.size(), 4u);
    for (const std::thread::id id : naming)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(FilesIn(folder, ".png").size(), 4u);
}

// Stopped part way, the sequence keeps every frame the title counted as written, whole, and
// nothing beside them.
TEST_F(RenderOutputScenario, StoppingAStillSequenceKeepsEveryFrameItCounted)
{
    StModalScript script;
    m_app.m_nPlayEnd = 59;
    int counted = 0;
    // The earlier callback is kept and still called, so the window's title goes on working while
    // the test listens in.
    const auto setTitle = stage->m_fnSetTitle;
    stage->m_fnSetTitle = [&](const std::string& title) {
        // A title of another form does not match, and sscanf then leaves the count at its last
        // value.
        std::sscanf(title.c_str(), "Writing frame %d", &counted);
        if (setTitle)
            setTitle(title);
    };
    PushType(kTypePng);
    UModalScript::PushFile((folder / "part.png").string());
    PushDialog(COutputDlg::kResID, {});
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    stage->SaveOutput(true);
    ASSERT_TRUE(stage->m_bOutputting);
    // This is an EXPECT so that a timeout does not leave the test: the output must still be
    // stopped and the title callback put back.
    EXPECT_TRUE(WaitedFor([&] { return counted >= 5; }, "five frames to be counted as written"));
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    stage->SaveOutput(true);
    // The replacement refers to locals of this test, so it goes as soon as the output has been
    // stopped.
    stage->m_fnSetTitle = setTitle;
    EXPECT_FALSE(stage->m_bOutputting);
    ASSERT_GE(counted, 5);
    ASSERT_LT(counted, 60);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    // The title counts from 1, as the file names do: a count of 5 means part0001.png to
    // part0005.png.
    for (int n = 1; n <= counted; ++n)
    {
        char name[32];
        std::snprintf(name, sizeof name, "part%04d.png", n);
        expected.push_back(name);
    }
    // Comparing the whole folder catches a counted frame that is missing as well as an extra or
    // temporary file.
    EXPECT_EQ(names, expected);
    const lvmedia::RgbaImage last = lvmedia::ImageReader::Read((folder / expected.back()).string());
    EXPECT_EQ(last.m_nWidth, 400);
    EXPECT_EQ(last.m_nHeight, 300);
}

TEST_F(RenderOutputScenario, StageWiderThanThePaneIsHandedToLvRender)
{
    if (FindRenderProgram().empty())
        GTEST_SKIP() << "LvRender is not built";
    // Only the width has to be too large for the pane; the small height keeps the pictures quick
    // to render.
    stage->GetModel().m_nStageWidth = 2600;
    stage->GetModel().m_nStageHeight = 100;
    stage->AdjustOpenGLWindowSize();
    StModalScript script;
    PushType(kTypePng);
    UModalScript::PushFile((folder / "wide.png").string());
    std::string size, line;
    // The captions can only be read while the dialog is open, so the step copies them into locals.
    // These are still alive then, as SaveOutput returns only after the dialog has closed.
    PushDialog(COutputDlg::kResID, {[&size, &line](LDialogBox& d) {
                   size = d.FindRequiredPane(COutputDlg::kSizeCaption)->GetDescriptor();
                   line = d.FindRequiredPane(COutputDlg::kWhoWritesNote)->GetDescriptor();
                   EXPECT_TRUE(QTest::qWaitForWindowExposed(d.GetWidget()));
                   QTest::qWait(150);
                   SaveDialogPicture(d.GetWidget()->grab().toImage(), "output_options_handoff.png");
               }});
    stage->SaveOutput(true);
    // The stage itself never started writing. The files are counted right after the call, so the
    // hand-off must have waited for LvRender to finish.
    EXPECT_FALSE(stage->m_bOutputting);
    EXPECT_EQ(size, "(2600 x 100)");
    // Why it went to LvRender, with the sizes, and what does not apply then.
    EXPECT_EQ(
        line.rfind("LvRender writes this output: the 2600 x 100 stage at 100% zoom does not fit in the stage "
                   "pane (",
                   0),
        0u)
        << line;
    EXPECT_NE(line.find("). Size, Line Adjust... and the image options do not apply"), std::string::npos)
        << line;
    EXPECT_TRUE(LvMessagesShown().empty());
    const auto files = FilesIn(folder, ".png");
    ASSERT_EQ(files.size(), 10u);
    const lvmedia::RgbaImage first = lvmedia::ImageReader::Read(files.front().string());
    EXPECT_EQ(first.m_nWidth, 2600);
    EXPECT_EQ(first.m_nHeight, 100);
}

// An end frame past the project's last (1200 for a project of 10 frames) is said and the output
// ends at the project's last frame; the project's own range stays as it was.
TEST_F(RenderOutputScenario, AnEndPastTheProjectIsSaidAndTheOutputEndsAtItsLastFrame)
{
    StModalScript script;
    PushType(kTypePng);
    UModalScript::PushFile((folder / "end.png").string());
    PushDialog(COutputDlg::kResID, {[](LDialogBox& d) {
                   QWidget* end = d.FindRequiredPane<LEditText>(COutputDlg::kEndField)->GetWidget();
                   // Selecting the whole field first makes the typed number replace the old one
                   // and not extend it.
                   QTest::keyClick(end, Qt::Key_A, Qt::ControlModifier);
                   QTest::keyClicks(end, "1200");
               }});
    // One answer is for the message about the end frame and one for the message about the numbered
    // names.
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    stage->SaveOutput(true);
    ASSERT_TRUE(stage->m_bOutputting) << "the output did not start";
    ASSERT_TRUE(WaitForOutput());
    ASSERT_FALSE(LvMessagesShown().empty());
    EXPECT_EQ(LvMessagesShown().front(),
              "The end frame, 1200, is past the project's last frame, 10; frames 1 to 10 are written.");
    EXPECT_EQ(FilesIn(folder, ".png").size(), 10u);
    // The dialog shows frame 10 where the code stores 9. The shortened end goes into m_nOutputEnd,
    // a value for this output alone, and m_nPlayEnd must not follow it.
    EXPECT_EQ(m_app.m_nPlayEnd, 9) << "the project's range was changed";
    EXPECT_EQ(m_app.m_nOutputEnd, 9);
}

TEST_F(RenderOutputScenario, StageFramesEqualLvRendersWithAlphaFieldsAndBlur)
{
    const fs::path renderer = FindRenderProgram();
    if (renderer.empty())
        GTEST_SKIP() << "LvRender is not built";
    // Blur and fields are set before either run, so both renderers work from the same project.
    stage->GetModel().m_bBlur = 1;
    stage->GetModel().m_bHQBlur = 1;
    m_app.m_nFields = 1;
    fs::create_directories(folder / "stage");
    fs::create_directories(folder / "lvrender");
    {
        StModalScript script;
        WriteSequence(folder / "stage" / "f.png");
    }
    {
        // A second script gives this run its own queue and messages, so the check for no messages
        // concerns LvRender alone.
        StModalScript script;
        PushType(kTypePng);
        UModalScript::PushFile((folder / "lvrender" / "f.png").string());
        PushDialog(COutputDlg::kResID, {AlphaOn()});
        // Hands the output to LvRender although the stage would fit in its pane, which is what
        // makes the comparison possible.
        stage->SaveOutputWithRenderer();
        EXPECT_TRUE(LvMessagesShown().empty()) << LvMessagesShown().front();
    }
    const auto ours = FilesIn(folder / "stage", ".png");
    const auto theirs = FilesIn(folder / "lvrender", ".png");
    ASSERT_EQ(ours.size(), 10u);
    ASSERT_EQ(theirs.size(), 10u);
    for (size_t i = 0; i < ours.size(); ++i)
    {
        EXPECT_EQ(ours[i].filename(), theirs[i].filename());
        const SChannelDifference d = MaxChannelDifference(lvmedia::ImageReader::Read(ours[i].string()),
                                                          lvmedia::ImageReader::Read(theirs[i].string()));
        // One step out of 255 is allowed for each channel. Colour and alpha are checked apart, so
        // a message tells which of the two has drifted.
        EXPECT_LE(d.nColour, 1) << ours[i].filename() << " colour";
        EXPECT_LE(d.nAlpha, 1) << ours[i].filename() << " alpha";
    }
}

// The output started from the File menu of the shown window, which draws the stage meanwhile.
class ShownWindowOutput : public RenderOutputScenario
{
protected:
    ShownWindowOutput() : RenderOutputScenario({.bShow = true, .bDrawNow = true}) {}
};

// A PNG sequence of frames 61 to 65 saved from the File menu, with the first and last frame
// typed into the output dialog and the file names' notice read before it is closed: every layer steps each
// frame up to the last one written once (the frames before the first are not re-simulated for the stage's
// first draw and then replayed by the output once more), and the files hold LvRender's frames.
TEST_F(ShownWindowOutput, LateStartStepsEachFrameOnce)
{
    if (FindRenderProgram().empty())
        GTEST_SKIP() << "LvRender is not built";
    // These count from 1 as in the dialog, so they are frames 60 to 64 inside the application.
    constexpr int kFirst = 61, kLast = 65;
    // A project long enough for the range: an output past the project's last frame ends there.
    m_app.m_nPlayEnd = 99;
    const std::uint64_t layers = static_cast<std::uint64_t>(stage->GetLayerCount());
    fs::create_directories(folder / "stage");
    // The counter is shared by all simulators and has been running since before this test, so only
    // the difference counts.
    const std::uint64_t before = CLayerSimulator::FramesStepped();
    std::uint64_t stepped = 0;
    int written = 0;
    const auto showFrame = stage->m_fnShowFrame;
    // Wraps the existing callback. The condition reaches written++ only for the last frame during
    // output, so the step count is taken at its first showing and a second showing would make
    // written 2, which fails below.
    stage->m_fnShowFrame = [&](int frame) {
        // Called once a frame is written; the stage redraws after the output, not part of it.
        if (stage->m_bOutputting && frame == kLast - 1 && written++ == 0)
            stepped = CLayerSimulator::FramesStepped() - before;
        if (showFrame)
            showFrame(frame);
    };
    // Answered as a person answers: the file names' notice is read for a moment, and the stage
    // draws meanwhile.
    const std::vector<std::string> unexpected = LvSaveOutputByHand(
        {.path = folder / "stage" / "f.png", .nFirst = kFirst, .nLast = kLast, .nNoticeReadMs = 500});
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    ASSERT_TRUE(WaitForOutput());
    // The wrapper holds references to locals, so the earlier callback is put back before the test
    // goes on.
    stage->m_fnShowFrame = showFrame;
    ASSERT_EQ(written, 1) << "the output wrote its last frame";
    // A late start still needs the frames before it simulated once: with 3 layers, say, 3 x 65 =
    // 195 steps. Going through the 60 earlier frames twice would add 60 for each layer.
    EXPECT_EQ(stepped, layers * kLast) << layers << " layers, frames 1 to " << kLast;

    // LvRender gets the saved project and the same range, so the five files can be compared one by
    // one by name and content.
    const SLvRenderRun run =
        SaveAndRunLvRender(folder / "late.lp3", folder / "lvrender" / "f.png", kFirst, kLast);
    ASSERT_EQ(run.nStatus, 0) << run.strErrors;
    const auto ours = FilesIn(folder / "stage", ".png");
    const auto theirs = FilesIn(folder / "lvrender", ".png");
    ASSERT_EQ(ours.size(), static_cast<size_t>(kLast - kFirst + 1));
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
    {
        EXPECT_EQ(ours[i].filename(), theirs[i].filename());
        const SChannelDifference d = MaxChannelDifference(lvmedia::ImageReader::Read(ours[i].string()),
                                                          lvmedia::ImageReader::Read(theirs[i].string()));
        EXPECT_LE(d.nColour, 1) << ours[i].filename() << " colour";
        EXPECT_LE(d.nAlpha, 1) << ours[i].filename() << " alpha";
    }
}

// Replaces LvRender by the shell stub, which reads its orders from the environment. A test can
// then check the exact arguments and choose how the run ends, without rendering anything.
class HandOffStub : public RenderOutputScenario
{
protected:
    void SetUp() override
    {
        RenderOutputScenario::SetUp();
        if (IsSkipped())
            return;
        stub = WriteStub(folder);
        argsFile = folder / "args";
        // The stub inherits the environment of this process, which is how it learns where to
        // write. The other two variables are removed first, so a value from outside cannot change
        // its behaviour.
        setenv("LV_STUB_ARGS", argsFile.c_str(), 1);
        unsetenv("LV_STUB_STATUS");
        unsetenv("LV_STUB_SLEEP");
        // The stage asks this function for the program to start, so no installed LvRender is used.
        stage->m_fnRenderProgram = [this] { return stub.string(); };
    }
    void TearDown() override
    {
        unsetenv("LV_STUB_ARGS");
        unsetenv("LV_STUB_STATUS");
        unsetenv("LV_STUB_SLEEP");
        RenderOutputScenario::TearDown();
    }

    // Hands the play range off as a PNG sequence with alpha to the stub.
    void HandOff(const std::string& name, bool answerMessage = false)
    {
        PushType(kTypePng);
        UModalScript::PushFile((folder / name).string());
        PushDialog(COutputDlg::kResID, {AlphaOn()});
        if (answerMessage)
            UModalScript::PushResult(kDialogOK, kMessageDialogID);
        stage->SaveOutputWithRenderer();
    }

    fs::path stub, argsFile;
};

TEST_F(HandOffStub, ArgumentsCarryTheSettingsAndAStrangeNameStaysOneArgument)
{
    StModalScript script;
    stage->GetModel().m_bBlur = 1;
    stage->GetModel().m_bHQBlur = 0;
    m_app.m_nFields = 1;
    stage->GetModel().m_bUpperFieldFirst = 1;
    // Spaces, quotes and a command substitution in one name: a shell between the application and
    // the program would split the name or create a file called x.
    const std::string name = "a \"q\" $(touch x) b";
    m_app.m_fAlphaThreshold = 0.9f;
    // Saving the temporary project must not change the mark, so it is noted before the hand-off.
    const unsigned char modified = m_app.m_pDoc->m_bModified;
    HandOff(name);
    const std::vector<std::string> args = StubArguments(argsFile);
    // Five fixed arguments, the project's path, -out, the output path and six more at the end make
    // fourteen.
    ASSERT_EQ(args.size(), 14u);
    const std::vector<std::string> head = {"-start", "1", "-end", "10", "-in"};
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 5), head);
    EXPECT_EQ(args[6], "-out");
    EXPECT_EQ(args[7], (folder / (name + ".png")).string());
    const std::vector<std::string> tail = {"-alpha", "10", "-remove", "-upper", "-blur", "-fromLV"};
    EXPECT_EQ(std::vector<std::string>(args.begin() + 8, args.end()), tail);
    // A command run by a shell would have left x in its working directory, so both the scratch
    // folder and the current one are looked at.
    EXPECT_FALSE(fs::exists(folder / "x"));
    EXPECT_FALSE(fs::exists("x"));
    // The temporary project is gone and the user's modified mark is untouched.
    EXPECT_FALSE(fs::exists(args[5]));
    EXPECT_EQ(m_app.m_pDoc->m_bModified, modified);
    EXPECT_TRUE(LvMessagesShown().empty());
}

TEST_F(HandOffStub, MovieGetsItsCodecInATemporaryFile)
{
    StModalScript script;
    PushType(kTypeMovie);
    // The extension is given in capitals and must come out as .mov, replaced and not added a
    // second time.
    UModalScript::PushFile((folder / "CLIP.MOV").string());
    PushDialog(kMovieCodecDialogID, {[](LDialogBox& d) {
                   d.FindRequiredPane<LControl>(CMovieCodecDlg::kCodecPopup)->SetValue(2);
               }});
    PushDialog(COutputDlg::kResID, {});
    stage->SaveOutputWithRenderer();
    const std::vector<std::string> args = StubArguments(argsFile);
    ASSERT_GE(args.size(), 12u);
    EXPECT_EQ(args[7], (folder / "CLIP.mov").string());
    // The place of the option is not fixed, so it is searched for; the argument after it is the
    // path of the codec file.
    const auto it = std::find(args.begin(), args.end(), "-loadcompressorsettings");
    ASSERT_NE(it, args.end());
    EXPECT_FALSE(fs::exists(*(it + 1))) << "the codec file is removed after the run";
}

TEST_F(HandOffStub, StatusTwoIsReportedWithLvRendersErrors)
{
    StModalScript script;
    // Set after SetUp has cleared it and removed again in TearDown, so only this test's stub
    // fails.
    setenv("LV_STUB_STATUS", "2", 1);
    HandOff("fails", true);
    const auto shown = LvMessagesShown();
    ASSERT_EQ(shown.size(), 1u);
    // The message must hold both the application's own words and what the stub wrote to its error
    // stream.
    EXPECT_NE(shown[0].find("could not finish"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("the output cannot be written"), std::string::npos) << shown[0];
}

TEST_F(HandOffStub, CancelStopsLvRender)
{
    StModalScript script;
    // The stub now waits until it is told to end, which leaves time to press Cancel.
    setenv("LV_STUB_SLEEP", "1", 1);
    bool shown = false;
    CRenderHandOff::ShownHook() = [&shown](QProgressDialog& progress) {
        shown = true;
        // The click is put off so that the dialog is up and can be pictured first. With the dialog
        // as context, the timer does nothing if the dialog is already gone.
        QTimer::singleShot(300, &progress, [&progress] {
            SaveDialogPicture(progress.grab().toImage(), "handoff_progress.png");
            // What a person does: the dialog's own Cancel button.
            for (QPushButton* button : progress.findChildren<QPushButton*>())
                button->click();
        });
    };
    const auto start = std::chrono::steady_clock::now();
    HandOff("cancelled", true);
    EXPECT_TRUE(shown);
    // The stub would sleep for 30 seconds, so being back within 20 shows that it was stopped and
    // did not run out by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    const auto messages = LvMessagesShown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("cancelled"), std::string::npos) << messages[0];
}

TEST_F(RenderOutputScenario, OptionsAndCodecDialogsPictured)
{
    StModalScript script;
    PushType(kTypeMovie);
    UModalScript::PushFile((folder / "look.mov").string());
    PushDialog(kMovieCodecDialogID, {[](LDialogBox& d) {
                   EXPECT_TRUE(QTest::qWaitForWindowExposed(d.GetWidget()));
                   // An exposed window may not have painted all its parts yet, so the picture is
                   // taken a moment later.
                   QTest::qWait(150);
                   SaveDialogPicture(d.GetWidget()->grab().toImage(), "movie_codec_dialog.png");
               }});
    // The box is ticked first so that the picture shows it on. The dialog then closes with Cancel,
    // so neither an output nor a file may come of it.
    PushDialog(COutputDlg::kResID,
               {AlphaOn(),
                [](LDialogBox& d) {
                    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.GetWidget()));
                    QTest::qWait(150);
                    SaveDialogPicture(d.GetWidget()->grab().toImage(), "output_options_dialog.png");
                }},
               msg_Cancel);
    stage->SaveOutput(true);
    EXPECT_FALSE(stage->m_bOutputting);
    EXPECT_FALSE(fs::exists(folder / "look.mov"));
}

} // namespace
