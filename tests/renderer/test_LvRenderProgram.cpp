// The LvRender program end to end: started with an argument vector, no display, its own
// configuration and state folders.
#include "CLayer.h"
#include "CRenderSettingsFile.h"
#include "CompressorSettings.h"
#include "ImageReader.h"
#include "LvTestFifo.h"
#include "LvTestTools.h"
#include "RenderMain.h"
#include "RenderStartUp.h"
#include "RenderSwitches.h"
#include "support_LvRenderRun.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

namespace
{
class LvRenderProgram : public CLvRenderRunTest
{
protected:
    void SetUp() override
    {
        m_fixture.nFps = 29;
        m_fixture.nFpsHundredths = 97;
        // Two emitters of the core's classes, whose particles stay clear of the top-left
        // corner for the first frames.
        ASSERT_TRUE(CSceneProject(SSceneSpec()).Write(m_project, m_fixture));
    }

    // Pixels that are not the fixture's background (40, 80, 120), give or take a little.
    static int LitPixels(const std::vector<uint8_t>& rgba)
    {
        static const uint8_t BG[3] = {40, 80, 120};
        int n = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(rgba[i + c]) - int(BG[c])) > 8)
                {
                    ++n;
                    break;
                }
        return n;
    }

    // The frame count of the last progress line on standard error so far (0 before any).
    int LastFrameSaid() const
    {
        const std::string strErr = Stderr();
        const size_t nAt = strErr.rfind("Frame ");
        return nAt == std::string::npos ? 0 : std::atoi(strErr.c_str() + nAt + 6);
    }
    // Waits until the progress has reached frame n, at most 30 seconds.
    void WaitForFrame(int n) const
    {
        const auto tGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (LastFrameSaid() < n && std::chrono::steady_clock::now() < tGiveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};
} // namespace

TEST_F(LvRenderProgram, StillSequenceOfExactlyTheRange)
{
    ASSERT_EQ(
        Run({"-in", m_project.string(), "-out", (m_out / "shot.png").string(), "-start", "1", "-end", "3"}),
        0)
        << Stderr();
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"shot0001.png", "shot0002.png", "shot0003.png"}));
    const std::vector<uint8_t> pixels = lvtest::FfmpegDecodeRgba((m_out / "shot0002.png").string());
    ASSERT_EQ(pixels.size(), size_t(64 * 48 * 4)) << "the stage size";
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4),
              (std::vector<uint8_t>{0x28, 0x50, 0x78, 0xFF}))
        << "the project's background, opaque";
    EXPECT_GT(LitPixels(pixels), 50) << "the particles";

    // Not a terminal: one progress line per frame.
    const std::string strErr = Stderr();
    EXPECT_NE(strErr.find("Frame 1 of 3  elapsed 00:00:"), std::string::npos) << strErr;
    EXPECT_NE(strErr.find("Frame 3 of 3"), std::string::npos);
    EXPECT_EQ(strErr.find('\r'), std::string::npos);
    // The render saved the preferences; the default settings are the window's own renders'.
    const std::filesystem::path config = std::filesystem::path(m_config.Path()) / "sparkwright";
    EXPECT_FALSE(std::filesystem::exists(config / "com.sparkwright.rsettings.ps3"));
    EXPECT_TRUE(std::filesystem::exists(config / "LvRender.prefs"));
}

TEST_F(LvRenderProgram, MovieRateTimeBaseFrameCountAndLoadedCodec)
{
    ASSERT_EQ(Run({"-in", m_project.string(), "-out", (m_out / "clip").string(), "-start", "2", "-end", "4",
                   "-savecompressorsettings", (m_out / "default.codec").string()}),
              0)
        << Stderr();
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"clip.mov", "default.codec"}));
    const std::string clip = (m_out / "clip.mov").string();
    EXPECT_EQ(lvtest::FfprobeStreamEntry(clip, "r_frame_rate"), "2997/100");
    EXPECT_EQ(lvtest::FfprobeStreamEntry(clip, "time_base"), "1/2997");
    EXPECT_EQ(lvtest::FfprobeStreamEntry(clip, "nb_read_frames"), "3");

    std::string strError;
    ASSERT_TRUE(SaveCompressorSettingsFile(
        (m_out / "png.codec").string(), EncodeCompressorSettings({lvmedia::MovieCodec::Png, 3}), strError));
    ASSERT_EQ(Run({"-in", m_project.string(), "-out", (m_out / "png.mov").string(), "-start", "1", "-end",
                   "2", "-loadcompressorsettings", (m_out / "png.codec").string()}),
              0)
        << Stderr();
    EXPECT_EQ(lvtest::FfprobeStreamEntry((m_out / "png.mov").string(), "codec_name"), "png");
    EXPECT_EQ(lvtest::FfprobeStreamEntry((m_out / "png.mov").string(), "nb_read_frames"), "2");
}

// The movie libraries and the window toolkit, with all they pull in, cost a short render more
// start-up time than its frames: only a movie render loads the movie libraries, and no render
// loads the toolkit. The dynamic loader's own log tells.
TEST_F(LvRenderProgram, OnlyAMovieRenderLoadsTheMovieLibraries)
{
    const auto loaded = [this](const std::string& strOutput) {
        const std::filesystem::path log = m_home.Root() / ("loader-" + strOutput);
        setenv("LD_DEBUG", "files", 1);
        setenv("LD_DEBUG_OUTPUT", log.c_str(), 1);
        const int nStatus = Run(
            {"-in", m_project.string(), "-out", (m_out / strOutput).string(), "-start", "1", "-end", "2"});
        unsetenv("LD_DEBUG");
        unsetenv("LD_DEBUG_OUTPUT");
        EXPECT_EQ(nStatus, 0) << Stderr();
        // The log goes to LD_DEBUG_OUTPUT.<pid>, one per process.
        std::string strLog;
        for (const auto& entry : std::filesystem::directory_iterator(m_home.Root()))
            if (entry.path().filename().string().rfind(log.filename().string() + ".", 0) == 0)
                strLog += ReadWholeFile(entry.path());
        EXPECT_NE(strLog.find("file=libEGL"), std::string::npos) << "no loader log was written";
        return std::vector<bool>{strLog.find("file=libavcodec") != std::string::npos,
                                 strLog.find("file=libavformat") != std::string::npos,
                                 strLog.find("file=libQt6Widgets") != std::string::npos};
    };
    // Neither render needs the window toolkit, display or not.
    EXPECT_EQ(loaded("still.png"), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(loaded("clip.mov"), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"clip.mov", "still0001.png", "still0002.png"}));
}

// On a display and without a render to do, LvRender opens its window, which lives in a program of
// its own: the window is there under LvRender's name, and a stop signal closes it.
TEST_F(LvRenderProgram, WithoutARenderOnADisplayTheWindowOpens)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display to open the window on";
    const auto windows = [this] {
        RunProgram({"xwininfo", "-root", "-tree"}, m_home.Root() / "tree.txt", m_home.Root() / "tree.err");
        return ReadWholeFile(m_home.Root() / "tree.txt");
    };
    const std::string strWindow = "(\"LvRender\" \"LvRender\")";
    ASSERT_EQ(windows().find(strWindow), std::string::npos) << "a window of an earlier run is still open";
    const SSpawned spawned = Start({});
    bool bShown = false;
    for (auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !bShown && std::chrono::steady_clock::now() < tEnd;
         std::this_thread::sleep_for(std::chrono::milliseconds(100)))
        bShown = windows().find(strWindow) != std::string::npos;
    kill(spawned.nPid, SIGTERM);
    // The window's own status for a stop: as cancelled.
    EXPECT_EQ(WaitProgram(spawned), 1) << Stderr();
    EXPECT_TRUE(bShown) << Stderr() << ReadWholeFile(m_home.Root() / "tree.err");
}

TEST_F(LvRenderProgram, ExitStatuses)
{
    WriteBytes(m_home.Root() / "not.lp3", {4, 'n', 'o', 'p', 'e'});
    // A folder where the first still goes: the writer cannot replace it.
    std::filesystem::create_directory(m_out / "busy0001.png");
    struct SCase
    {
        const char* pszName;
        std::vector<std::string> args;
        int nStatus;
        std::string strMessage;
    };
    const SCase CASES[] = {
        // Without a display (the child gets none, below) an interactive run only says how to
        // start a render, and that nothing was rendered.
        {"interactive", {}, 4, "usage: LvRender -in PROJECT -out OUTPUT"},
        // Half a render command: a script that forgot a half must not see success; nothing is
        // rendered, as without any render asked for, and no path was refused.
        {"-in without -out",
         {"-in", m_project.string()},
         4,
         "nothing to render: no output was given (-out);"},
        {"-out without -in",
         {"-out", (m_out / "a.png").string()},
         4,
         "nothing to render: no project was given (-in);"},
        // A folder that takes no files: found only as the file is written.
        {"compressor settings cannot be saved",
         {"-in", m_project.string(), "-out", (m_out / "c.mov").string(), "-start", "1", "-end", "1",
          "-savecompressorsettings", "/proc/lumivora-test.codec"},
         2,
         "the compressor settings could not be saved"},
        {"missing -in file",
         {"-in", (m_home.Root() / "gone.lp3").string(), "-out", (m_out / "a.png").string()},
         3,
         ""},
        {"output folder missing",
         {"-in", m_project.string(), "-out", (m_home.Root() / "nofolder" / "a.png").string()},
         3,
         ""},
        {"not a project",
         {"-in", (m_home.Root() / "not.lp3").string(), "-out", (m_out / "a.png").string(), "-log"},
         2,
         "Not a valid Lumivora Project file!"},
        // A frame's own name taken by a folder: refused as a path that cannot be used.
        {"a frame's name is a folder",
         {"-in", m_project.string(), "-out", (m_out / "busy.png").string(), "-start", "1", "-end", "2",
          "-log"},
         3,
         "LvRender: cannot replace " + (m_out / "busy0001.png").string() +
             ": it is a folder, not a regular file\n"},
        // A value that is no number was read as 0: frame 1, and success.
        {"-start that is no number",
         {"-in", m_project.string(), "-out", (m_out / "v.png").string(), "-start", "abc", "-end", "2"},
         4,
         "LvRender: -start needs a frame number, counted from 1; \"abc\" is not one (LvRender --help "
         "explains every switch)\n"},
        {"-end without its value",
         {"-in", m_project.string(), "-out", (m_out / "v.png").string(), "-start", "1", "-end"},
         4,
         "LvRender: -end needs a frame number, counted from 1; none was given (LvRender --help explains "
         "every switch)\n"},
        {"-alpha that is no number",
         {"-in", m_project.string(), "-out", (m_out / "v.png").string(), "-alpha", "half"},
         4,
         "LvRender: -alpha needs a number from 0 to 40 (or lp3); \"half\" is not one (LvRender --help "
         "explains every switch)\n"},
        // Written beside it as pipe.mov before.
        {"a FIFO in the output's place",
         {"-in", m_project.string(), "-out", (m_out / "pipe").string(), "-start", "1", "-end", "1"},
         3,
         "is a FIFO (named pipe), not a file\n"},
        // The frame's own name counts too.
        {"a FIFO in a frame's place",
         {"-in", m_project.string(), "-out", (m_out / "pipe.png").string(), "-start", "1", "-end", "1"},
         3,
         "cannot replace " + (m_out / "pipe0001.png").string() +
             ": it is a FIFO (named pipe), not a regular file\n"},
    };
    StTestFifo outputFifo((m_out / "pipe").string());
    StTestFifo frameFifo((m_out / "pipe0001.png").string());
    StNoDisplay noDisplay;
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(Run(c.args), c.nStatus) << Stderr();
        EXPECT_NE(Stderr().find(c.strMessage), std::string::npos) << Stderr();
    }
    EXPECT_FALSE(std::filesystem::exists(m_out / "c.mov")) << "nothing rendered after the failed save";
    EXPECT_FALSE(std::filesystem::exists(m_out / "v0001.png")) << "nothing rendered after a refused value";
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"busy0001.png", "pipe", "pipe0001.png"}))
        << "beside the FIFOs";
    // A folder that takes no files is found before the first frame is drawn, not at its write.
    EXPECT_EQ(
        Run({"-in", m_project.string(), "-out", "/proc/lumivora-test.png", "-start", "1", "-end", "30"}), 2);
    // It exists: "No such file or directory", what the system answers there, is not what failed.
    EXPECT_NE(
        Stderr().find("LvRender: the output folder /proc cannot be written: the folder takes no new files\n"),
        std::string::npos)
        << Stderr();
    EXPECT_EQ(Stderr().find("Frame "), std::string::npos) << Stderr();
    // A movie file that cannot be made is said before any frame is drawn or counted.
    EXPECT_EQ(Run({"-in", m_project.string(), "-out", "/proc/lumivora-test.mov", "-start", "1", "-end", "2",
                   "-log"}),
              2);
    // The file is named once, whoever found the failure.
    EXPECT_NE(Stderr().find("LvRender: Error creating movie. "), std::string::npos) << Stderr();
    EXPECT_EQ(Occurrences(Stderr(), "/proc/lumivora-test.mov"), 1u) << Stderr();
    EXPECT_EQ(Stderr().find("Frame "), std::string::npos) << Stderr();
    // The failures of status 2 and 3 are in their logs too; the movie's tells nothing of a render.
    const std::vector<std::filesystem::path> logs = m_home.LogFiles();
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_NE(ReadWholeFile(logs[0]).find("Not a valid Lumivora Project file!"), std::string::npos);
    EXPECT_NE(ReadWholeFile(logs[1]).find("busy0001.png"), std::string::npos) << ReadWholeFile(logs[1]);
    const std::string movieLog = ReadWholeFile(logs[2]);
    EXPECT_NE(movieLog.find("Error creating movie. "), std::string::npos) << movieLog;
    EXPECT_EQ(movieLog.find("Output size"), std::string::npos) << movieLog;
}

// The names a run writes: a still's number goes before the extension after the last dot, and
// -single writes the one still under the name without a number. The name typed is looked at only
// where it is written: a FIFO under a still sequence's typed name is no obstacle, while a movie
// typed as a FIFO, a link to one or a stream is refused whatever extension it would take. An
// extension LvRender does not know is said when it makes the output a movie.
TEST_F(LvRenderProgram, TheNamesWrittenAreTheNamesChecked)
{
    namespace fs = std::filesystem;
    struct SCase
    {
        const char* pszName;
        std::vector<std::string> args; // after -in PROJECT
        int nStatus;
        std::string strSaid;
        std::vector<std::string> arrFiles; // the output folder's new entries
    };
    const SCase CASES[] = {
        {"several dots",
         {"-out", (m_out / "shot.v2.png").string(), "-start", "1", "-end", "3"},
         0,
         "",
         {"shot.v20001.png", "shot.v20002.png", "shot.v20003.png"}},
        {"-single",
         {"-out", (m_out / "single.v2.png").string(), "-start", "2", "-end", "2", "-single"},
         0,
         "",
         {"single.v2.png"}},
        {"-single over a range",
         {"-out", (m_out / "one.png").string(), "-start", "2", "-end", "4", "-single"},
         0,
         "warning: -single writes one still: frames 2 to 4 were asked for; frame 2 is rendered\n",
         {"one.png"}},
        {"-single of a movie",
         {"-out", (m_out / "m.mov").string(), "-start", "1", "-end", "2", "-single"},
         0,
         "warning: -single is left out: a movie holds every frame of the range\n",
         {"m.mov"}},
        {"a FIFO under a sequence's typed name",
         {"-out", (m_out / "q.png").string(), "-start", "1", "-end", "1"},
         0,
         "",
         {"q0001.png"}},
        {"an unknown extension",
         {"-out", (m_out / "d.xyz").string(), "-start", "1", "-end", "1"},
         0,
         "warning: -out " + (m_out / "d.xyz").string() +
             ": .xyz is not an output type LvRender knows (mov, bmp, jpg, pct, png, psd, sgi, tga or tif); "
             "a movie is written, named d.xyz.mov\n",
         {"d.xyz.mov"}},
        {"a link to a FIFO as a movie",
         {"-out", (m_out / "tofifo").string(), "-start", "1", "-end", "1"},
         3,
         "LvRender: the output " + (m_out / "tofifo").string() + " is a FIFO (named pipe), not a file\n",
         {}},
        // Standard output is a file here, as when a script redirects it.
        {"a link to standard output",
         {"-out", (m_out / "stream").string(), "-start", "1", "-end", "1"},
         3,
         "LvRender: the output " + (m_out / "stream").string() +
             " names a stream (an open file descriptor), not a file\n",
         {}},
        {"standard output",
         {"-out", "/dev/stdout", "-start", "1", "-end", "1"},
         3,
         "LvRender: the output /dev/stdout names a stream (an open file descriptor), not a file\n",
         {}},
    };
    StTestFifo sequenceFifo((m_out / "q.png").string());
    StTestFifo movieFifo((m_out / "fifo").string());
    fs::create_symlink(m_out / "fifo", m_out / "tofifo");
    fs::create_symlink("/dev/stdout", m_out / "stream");
    const std::vector<std::string> arrBefore = OutputFiles();
    StNoDisplay noDisplay;
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        std::vector<std::string> args = {"-in", m_project.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Run(args), c.nStatus) << Stderr();
        if (!c.strSaid.empty())
            EXPECT_NE(Stderr().find(c.strSaid), std::string::npos) << Stderr();
        else
            EXPECT_EQ(Stderr().find("warning:"), std::string::npos) << Stderr();
        std::vector<std::string> arrNew;
        for (const std::string& name : OutputFiles())
            if (std::find(arrBefore.begin(), arrBefore.end(), name) == arrBefore.end())
            {
                arrNew.push_back(name);
                fs::remove(m_out / name);
            }
        EXPECT_EQ(arrNew, c.arrFiles);
    }
    std::error_code ec;
    EXPECT_FALSE(fs::exists(fs::symlink_status("/dev/stdout.mov", ec))) << "a movie was made in /dev";
    fs::remove("/dev/stdout.mov", ec);
    EXPECT_EQ(fs::status(m_out / "q.png").type(), fs::file_type::fifo);
}

// What a headless run says about a file that is no project, an output extension in capitals
// and a last frame past the project's end: each once, and the render goes as asked.
TEST_F(LvRenderProgram, SaysEachThingOnceAndReadsExtensionsInAnyCase)
{
    StNoDisplay noDisplay;

    WriteBytes(m_home.Root() / "not.lp3", {4, 'n', 'o', 'p', 'e'});
    EXPECT_EQ(Run({"-in", (m_home.Root() / "not.lp3").string(), "-out", (m_out / "a.png").string()}), 2);
    EXPECT_EQ(Occurrences(Stderr(), "Not a valid Lumivora Project file!"), 1u) << Stderr();
    EXPECT_EQ(Stderr().find("[answered"), std::string::npos) << "no one was asked anything";

    // Stills whatever the case of their extension, never a movie under a still's name.
    ASSERT_EQ(
        Run({"-in", m_project.string(), "-out", (m_out / "frames.TIF").string(), "-start", "1", "-end", "1"}),
        0)
        << Stderr();
    ASSERT_EQ(Run({"-in", m_project.string(), "-out", (m_out / "shot.Png").string(), "-start", "1", "-end",
                   "1", "-alpha", "0"}),
              0)
        << Stderr();
    // Numbered stills take their type's own extension.
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"frames0001.tif", "shot0001.png"}));
    const std::string tiff = ReadWholeFile(m_out / "frames0001.tif");
    EXPECT_TRUE(tiff.rfind("II*", 0) == 0 || tiff.rfind("MM", 0) == 0) << "a TIFF file";
    EXPECT_EQ(ReadWholeFile(m_out / "shot0001.png").substr(1, 3), "PNG");
    EXPECT_EQ(lvtest::FfmpegDecodeRgba((m_out / "shot0001.png").string()).size(), size_t(64 * 48 * 4));

    // A project that ends at frame 5, rendered to frame 7: warned once, frames 5 to 7 made.
    std::filesystem::remove_all(m_out);
    std::filesystem::create_directory(m_out);
    m_fixture.nPlayLast = m_fixture.nOutputLast = 4;
    ASSERT_TRUE(CSceneProject(SSceneSpec()).Write(m_project, m_fixture));
    ASSERT_EQ(Run({"-in", m_project.string(), "-out", (m_out / "end.png").string(), "-start", "5", "-end",
                   "7", "-log"}),
              0)
        << Stderr();
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"end0005.png", "end0006.png", "end0007.png"}));
    const std::string warning = "the last frame to render, 7, is past the project's last frame, 5";
    EXPECT_EQ(Occurrences(Stderr(), warning), 1u) << Stderr();
    const std::vector<std::filesystem::path> logs = m_home.LogFiles();
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(Occurrences(ReadWholeFile(logs.back()), warning), 1u) << ReadWholeFile(logs.back());
    // Within the project's frames nothing is said.
    ASSERT_EQ(
        Run({"-in", m_project.string(), "-out", (m_out / "in.png").string(), "-start", "4", "-end", "5"}), 0);
    EXPECT_EQ(Stderr().find("past the project's last frame"), std::string::npos) << Stderr();
}

TEST_F(LvRenderProgram, StopSignalCancelsWithStatusOne)
{
    const SSpawned spawned = Start({"-in", m_project.string(), "-out", (m_out / "long.png").string(),
                                    "-start", "1", "-end", "100000", "-log"});
    WaitForFrame(2);
    kill(spawned.nPid, SIGINT);
    EXPECT_EQ(WaitProgram(spawned), 1) << Stderr();
    const std::vector<std::filesystem::path> logs = m_home.LogFiles();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(ReadWholeFile(logs[0]).find("Render cancelled by user after frame "), std::string::npos);
}

// A FIFO where LvRender reads a small file (its preferences, the compressor settings to load)
// is refused at once with a warning and the render goes on with the defaults; opening it
// plainly would wait for a writer for ever.
TEST_F(LvRenderProgram, AFifoInPlaceOfASmallFileIsRefusedWithoutWaiting)
{
    const std::filesystem::path prefs =
        std::filesystem::path(m_config.Path()) / "sparkwright" / "LvRender.prefs";
    const std::filesystem::path codec = m_home.Root() / "fifo.codec";
    std::filesystem::create_directories(prefs.parent_path());
    for (const std::filesystem::path& fifo : {prefs, codec})
    {
        SCOPED_TRACE(fifo.filename().string());
        std::filesystem::remove(prefs);
        std::filesystem::remove(codec);
        StTestFifo made(fifo.string());
        const SSpawned spawned =
            Start({"-in", m_project.string(), "-out", (m_out / "f.mov").string(), "-start", "1", "-end", "1",
                   "-loadcompressorsettings", codec.string()});
        std::optional<int> status;
        EXPECT_TRUE(made.ReturnsAtOnce([&] { status = WaitProgram(spawned); }, 30))
            << "still waiting on the FIFO";
        EXPECT_EQ(status, 0) << Stderr();
        EXPECT_NE(Stderr().find("not a regular file"), std::string::npos) << Stderr();
        EXPECT_TRUE(std::filesystem::exists(m_out / "f.mov"));
    }
}

// A start far into the project is stepped towards frame by frame: a stop asked for on the way
// ends the run as one asked for during the output does, and the stepping is said on its own
// line. The second start is beyond the int range and is read as the farthest frame there is.
TEST_F(LvRenderProgram, StopSignalEndsTheStepsTowardsALateStart)
{
    for (const char* pszStart : {"1000000", "99999999999999999999"})
    {
        SCOPED_TRACE(pszStart);
        std::filesystem::remove(m_home.Root() / "stderr.txt");
        const SSpawned spawned = Start({"-in", m_project.string(), "-out", (m_out / "late.png").string(),
                                        "-start", pszStart, "-end", pszStart});
        const auto tGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const std::string strStepping = "Stepping the simulation to frame ";
        while (Stderr().find(strStepping) == std::string::npos && std::chrono::steady_clock::now() < tGiveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_NE(Stderr().find(strStepping), std::string::npos) << "progress while stepping";
        EXPECT_EQ(Stderr().find("Frame "), std::string::npos) << "no frame is written: " << Stderr();
        kill(spawned.nPid, SIGTERM);
        const std::optional<int> status = WaitProgramFor(spawned, std::chrono::seconds(15));
        if (!status)
        {
            ADD_FAILURE() << "still running 15 s after SIGTERM";
            continue;
        }
        EXPECT_EQ(*status, 1) << Stderr();
        EXPECT_TRUE(OutputFiles().empty());
    }
}

// SIGTERM while frames are being encoded side by side: every frame drawn is finished and
// written, in order and whole, and the movie is closed so that it plays to the frame reached.
// Targa's stills, with fewer encoders than PNG's, are named in order as they come too.
TEST_F(LvRenderProgram, TerminateFinishesTheFramesDrawnInOrder)
{
    for (const std::string strName : {"long.png", "long.tga", "long.mov"})
    {
        SCOPED_TRACE(strName);
        std::filesystem::remove_all(m_out);
        std::filesystem::create_directory(m_out);
        const SSpawned spawned = Start({"-in", m_project.string(), "-out", (m_out / strName).string(),
                                        "-start", "1", "-end", "100000", "-log"});
        WaitForFrame(6);
        kill(spawned.nPid, SIGTERM);
        EXPECT_EQ(WaitProgram(spawned), 1) << Stderr();

        const std::string strLog = ReadWholeFile(m_home.LogFiles().back());
        const std::string strAfter = "Render cancelled by user after frame ";
        const size_t nAt = strLog.rfind(strAfter);
        ASSERT_NE(nAt, std::string::npos) << strLog;
        const int nReached = std::atoi(strLog.c_str() + nAt + strAfter.size());
        EXPECT_GE(nReached, 6);

        const std::vector<std::string> files = OutputFiles();
        if (strName == "long.mov")
        {
            EXPECT_EQ(files, std::vector<std::string>{"long.mov"});
            EXPECT_EQ(lvtest::FfprobeStreamEntry((m_out / "long.mov").string(), "nb_read_frames"),
                      std::to_string(nReached));
            continue;
        }
        // Exactly frames 1 to the one reached, and nothing half written beside them.
        ASSERT_EQ(files.size(), size_t(nReached));
        for (int n = 1; n <= nReached; ++n)
        {
            char szName[32];
            std::snprintf(szName, sizeof szName, "long%04d%s", n, strName.substr(strName.find('.')).c_str());
            ASSERT_EQ(files[size_t(n - 1)], szName);
            // Read in this process: the progress says only a line a second, so the render is
            // stopped some hundred frames in, too many to start a decoder for each.
            const lvmedia::RgbaImage image = lvmedia::ImageReader::Read((m_out / szName).string());
            EXPECT_EQ(image.m_arrPixels.size(), size_t(m_fixture.nWidth) * m_fixture.nHeight * 4) << szName;
        }
        // The last one also by FFmpeg's own decoder.
        EXPECT_EQ(lvtest::FfmpegDecodeRgba((m_out / files.back()).string()).size(),
                  size_t(m_fixture.nWidth) * m_fixture.nHeight * 4);
    }
}

// A stop (SIGTERM, or Ctrl+C's SIGINT) while a movie is rendered again, over a longer range,
// leaves the movie that was there byte for byte, with nothing beside it, says so last on
// standard error and ends with status 1. The earlier movie holds frames the re-render, which
// starts at frame 1, cannot have made by the stop: kept or replaced read differently.
TEST_F(LvRenderProgram, StopDuringAMovieReRenderKeepsTheEarlierMovie)
{
    const std::filesystem::path movie = m_out / "clip.mov";
    ASSERT_EQ(Run({"-in", m_project.string(), "-out", movie.string(), "-start", "40", "-end", "44"}), 0)
        << Stderr();
    const std::string strEarlier = ReadWholeFile(movie);
    ASSERT_EQ(lvtest::FfprobeStreamEntry(movie.string(), "nb_read_frames"), "5");
    for (const int nSignal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(strsignal(nSignal));
        const SSpawned spawned =
            Start({"-in", m_project.string(), "-out", movie.string(), "-start", "1", "-end", "100000"});
        WaitForFrame(1);
        ASSERT_GE(LastFrameSaid(), 1) << "no frame's progress within 30 s: " << Stderr();
        kill(spawned.nPid, nSignal);
        const std::optional<int> status = WaitProgramFor(spawned, std::chrono::seconds(30));
        ASSERT_TRUE(status.has_value()) << "still running 30 s after the stop";
        EXPECT_EQ(*status, 1) << Stderr();
        EXPECT_TRUE(ReadWholeFile(movie) == strEarlier) << "the earlier movie was changed";
        EXPECT_EQ(OutputFiles(), std::vector<std::string>{"clip.mov"}) << "the new movie's file was left";
        const std::string strErr = Stderr();
        const std::string strSaid = "Stopped: the movie " + movie.string() + " was not replaced";
        const size_t nAt = strErr.rfind(strSaid);
        ASSERT_NE(nAt, std::string::npos) << strErr;
        EXPECT_EQ(strErr.find('\n', nAt), strErr.size() - 1) << "not the last line: " << strErr;
    }
}

TEST_F(LvRenderProgram, ARangeAloneEqualsTheSameFramesOfALongerRange)
{
    const std::filesystem::path whole = m_out / "whole", part = m_out / "part";
    std::filesystem::create_directory(whole);
    std::filesystem::create_directory(part);
    ASSERT_EQ(
        Run({"-in", m_project.string(), "-out", (whole / "f.png").string(), "-start", "1", "-end", "10"}), 0)
        << Stderr();
    ASSERT_EQ(
        Run({"-in", m_project.string(), "-out", (part / "f.png").string(), "-start", "6", "-end", "10"}), 0)
        << Stderr();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(part), {}), 5);
    // One writer makes both sequences, so equal pictures are equal files.
    for (const char* pszName : {"f0006.png", "f0007.png", "f0008.png", "f0009.png", "f0010.png"})
        EXPECT_EQ(ReadWholeFile(part / pszName), ReadWholeFile(whole / pszName)) << pszName;
    EXPECT_GT(LitPixels(lvtest::FfmpegDecodeRgba((part / "f0006.png").string())), 50);
    EXPECT_NE(ReadWholeFile(part / "f0006.png"), ReadWholeFile(part / "f0007.png")) << "the particles move";
}

TEST_F(LvRenderProgram, EveryStillTypeReadsBackElsewhere)
{
    ASSERT_EQ(
        Run({"-in", m_project.string(), "-out", (m_out / "ref.png").string(), "-start", "4", "-end", "4"}), 0)
        << Stderr();
    const std::vector<uint8_t> reference = lvtest::FfmpegDecodeRgba((m_out / "ref0004.png").string());
    ASSERT_EQ(reference.size(), size_t(64 * 48 * 4));
    ASSERT_GT(LitPixels(reference), 50);
    for (const char* pszExtension : {"bmp", "jpg", "pct", "psd", "sgi", "tga", "tif"})
    {
        SCOPED_TRACE(pszExtension);
        const std::filesystem::path out = m_out / (std::string("s.") + pszExtension);
        ASSERT_EQ(Run({"-in", m_project.string(), "-out", out.string(), "-start", "4", "-end", "4"}), 0)
            << Stderr();
        const std::filesystem::path frame = m_out / (std::string("s0004.") + pszExtension);
        ASSERT_TRUE(std::filesystem::exists(frame));
        // FFmpeg has no decoder for PICT: the media layer's own reader stands in.
        const std::vector<uint8_t> pixels = std::string(pszExtension) == "pct"
                                                ? lvmedia::ImageReader::Read(frame.string()).m_arrPixels
                                                : lvtest::FfmpegDecodeRgba(frame.string());
        ASSERT_EQ(pixels.size(), reference.size());
        long nDifference = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            nDifference += std::abs(int(pixels[i]) - int(reference[i]));
        // Lossless everywhere but JPEG, whose mean error stays small.
        if (std::string(pszExtension) == "jpg")
            EXPECT_LT(double(nDifference) / double(pixels.size()), 3.0);
        else
            EXPECT_EQ(nDifference, 0);
    }
}

// Each output the command line names, written twice: under a short name and under one of 255
// bytes, the most a Linux file system takes (a still's from the number and extension added to
// the name given). Both hold the same bytes, the pictures read back elsewhere, and nothing else
// is left beside them.
TEST_F(LvRenderProgram, OutputsUnderTheLongestNameTheFileSystemTakes)
{
    namespace fs = std::filesystem;
    struct SCase
    {
        const char* pszWhat;
        std::string strShort, strLong; // the name given on the command line
        std::string strShortWritten, strLongWritten;
        bool bCodecFile; // named by -savecompressorsettings, beside a movie of its own
    };
    const std::string stillStem(247, 's'), movieName = std::string(251, 'm') + ".mov",
                                           codecName = std::string(249, 'c') + ".codec";
    const SCase CASES[] = {
        {"still", "short.png", stillStem + ".png", "short0001.png", stillStem + "0001.png", false},
        {"movie", "short.mov", movieName, "short.mov", movieName, false},
        {"compressor settings", "short.codec", codecName, "short.codec", codecName, true},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszWhat);
        const fs::path into = m_out / c.pszWhat;
        fs::create_directory(into);
        ASSERT_EQ(c.strLongWritten.size(), 255u);
        for (const std::string& name : {c.strShort, c.strLong})
        {
            std::vector<std::string> args = {"-in", m_project.string(), "-start", "1", "-end", "1", "-out"};
            if (c.bCodecFile)
                args.insert(args.end(), {(m_out / "codec.mov").string(), "-savecompressorsettings"});
            args.push_back((into / name).string());
            ASSERT_EQ(Run(args), 0) << Stderr();
        }
        const std::string bytes = ReadWholeFile(into / c.strShortWritten);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(ReadWholeFile(into / c.strLongWritten), bytes);
        if (!c.bCodecFile)
        {
            // Read back by FFmpeg's own decoder: the frame at the stage's size, particles and all.
            const std::vector<uint8_t> pixels = lvtest::FfmpegDecodeRgba((into / c.strLongWritten).string());
            EXPECT_EQ(pixels.size(), size_t(64 * 48 * 4));
            EXPECT_GT(LitPixels(pixels), 50);
        }
        std::vector<std::string> both = {c.strShortWritten, c.strLongWritten};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(FileNamesIn(into), both);
    }
}

namespace
{
void PutWord(std::vector<uint8_t>& out, unsigned nWord)
{
    out.push_back(static_cast<uint8_t>(nWord >> 8));
    out.push_back(static_cast<uint8_t>(nWord));
}

// A 7 x 5 PICT whose one pixel map claims 16,000 rows and holds one: the image library's coder
// would allocate half a gigabyte for it before finding the rows missing.
std::vector<uint8_t> DamagedPict()
{
    std::vector<uint8_t> out(512, 0);
    for (unsigned w : {0u, 0u, 0u, 5u, 7u, 0x11u, 0x2FFu, 0x9Au, 0u, 0xFFu, 0x801Cu, 0u, 0u, 16000u, 7u})
        PutWord(out, w);
    for (unsigned w : {0u, 4u, 0u, 0u, 72u, 0u, 72u, 0u, 16u, 32u, 3u, 8u, 0u, 0u, 0u, 0u, 0u, 0u})
        PutWord(out, w);
    for (unsigned w : {0u, 0u, 5u, 7u, 0u, 0u, 5u, 7u, 0x40u})
        PutWord(out, w);
    for (uint8_t b : {2, 0xED, 0x80, 0})
        out.push_back(b);
    PutWord(out, 0xFF);
    return out;
}

std::string LogText(const std::vector<std::filesystem::path>& logs)
{
    std::string text;
    for (const std::filesystem::path& log : logs)
        text += ReadWholeFile(log);
    return text;
}
} // namespace

// Damaged footage costs the render neither its memory nor its time, and the render goes on
// without it, saying so on standard error and in the log with the file's name and the cause;
// its status tells that the frames lack the footage.
TEST_F(LvRenderProgram, DamagedFootageIsLeftOutQuicklyAndSaidSo)
{
    const std::filesystem::path footage = m_home.Root() / "tall.pct";
    WriteBytes(footage, DamagedPict());
    ASSERT_TRUE(WriteFootageProject("tall.pct"));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Run({"-in", m_project.string(), "-out", (m_out / "f.png").string(), "-start", "1", "-end", "10",
                   "-log"}),
              kExitFootageMissing)
        << Stderr();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    EXPECT_LT(children.ru_maxrss, 300L * 1024) << "KiB at the render's peak";
    EXPECT_LT(elapsed, std::chrono::seconds(30));
    EXPECT_EQ(OutputFiles().size(), 10u);
    const std::string strCause = footage.string() + ": the PICT image's pixel map";
    EXPECT_NE(Stderr().find("the footage is left out: " + strCause), std::string::npos) << Stderr();
    EXPECT_EQ(Stderr().find("[answered"), std::string::npos) << "no one was asked anything: " << Stderr();
    EXPECT_NE(LogText(m_home.LogFiles()).find("warning: the footage is left out: " + strCause),
              std::string::npos)
        << LogText(m_home.LogFiles());
}

// A stage size from a damaged project is brought into 2..8192 with a warning naming both sizes.
TEST_F(LvRenderProgram, StageSizeOutsideTheRangeIsUsedClampedWithAWarning)
{
    m_fixture.nWidth = 100000;
    m_fixture.nHeight = 1;
    ASSERT_TRUE(CSceneProject(SSceneSpec()).Write(m_project, m_fixture));
    ASSERT_EQ(Run({"-in", m_project.string(), "-out", (m_out / "f.png").string(), "-start", "1", "-end", "1",
                   "-log"}),
              0)
        << Stderr();
    const std::string strLine = "the stage size of 100000 x 1 is outside 2 to 8192; 8192 x 2 is used";
    const std::string strErr = Stderr();
    EXPECT_NE(strErr.find("warning: " + strLine), std::string::npos) << strErr;
    EXPECT_EQ(strErr.find(strLine), strErr.rfind(strLine)) << "said once: " << strErr;
    EXPECT_NE(LogText(m_home.LogFiles()).find("warning: " + strLine), std::string::npos)
        << LogText(m_home.LogFiles());
}

// Footage whose file is not there, or is a folder or a FIFO, is named once with what is wrong,
// the render goes to its last frame, and its status is not success: the frames lack the footage.
TEST_F(LvRenderProgram, FootageThatCannotBeReadIsNamedOnceAndTheStatusSaysSo)
{
    const std::string strRoot = m_home.Root().string();
    std::filesystem::create_directory(m_home.Root() / "folder.png");
    StTestFifo fifo((m_home.Root() / "pipe.png").string());
    struct SCase
    {
        const char* pszFile;
        std::string strSaid;
    };
    const SCase CASES[] = {
        {"gone.png", "warning: The file: gone.png was not found in " + strRoot + ". "},
        {"folder.png", "warning: The file: folder.png in " + strRoot + " is a folder, not a file. "},
        {"pipe.png", "warning: The file: pipe.png in " + strRoot + " is a FIFO (named pipe), not a file. "},
    };
    StNoDisplay noDisplay;
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszFile);
        ASSERT_TRUE(WriteFootageProject(c.pszFile));
        std::filesystem::remove_all(m_out);
        std::filesystem::create_directory(m_out);
        for (const std::filesystem::path& log : m_home.LogFiles())
            std::filesystem::remove(log);
        EXPECT_EQ(Run({"-in", m_project.string(), "-out", (m_out / "f.png").string(), "-start", "1", "-end",
                       "3", "-log"}),
                  kExitFootageMissing)
            << Stderr();
        EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"f0001.png", "f0002.png", "f0003.png"}));
        const std::string strErr = Stderr();
        EXPECT_EQ(Occurrences(strErr, "The file: " + std::string(c.pszFile)), 1u) << strErr;
        // Named by that line alone: no list of the dropped files names it again.
        EXPECT_EQ(Occurrences(strErr, c.pszFile), 1u) << strErr;
        EXPECT_NE(strErr.find(c.strSaid), std::string::npos) << strErr;
        EXPECT_EQ(strErr.find("[answered"), std::string::npos) << strErr;
        // The last line says why the status is not 0, for a script and the batch queue.
        const std::string strLast =
            "LvRender: every frame was rendered, but without footage that could not be read; exit status 5\n";
        EXPECT_TRUE(strErr.ends_with(strLast)) << strErr;
        const std::vector<std::filesystem::path> logs = m_home.LogFiles();
        ASSERT_EQ(logs.size(), 1u);
        const std::string strLog = ReadWholeFile(logs[0]);
        EXPECT_EQ(Occurrences(strLog, "The file: " + std::string(c.pszFile)), 1u) << strLog;
        EXPECT_EQ(Occurrences(strLog, c.pszFile), 1u) << strLog;
    }
}

// Frames past the window's spin limit of 65,536 are rendered as asked, and the warning about
// frames past the project's end names the frames that are written. A project without layers on
// a small stage steps there quickly.
TEST_F(LvRenderProgram, FramesAboveTheSpinLimitAreRenderedAsAsked)
{
    m_fixture.nWidth = 8;
    m_fixture.nHeight = 8;
    WriteProjectFile(m_project, m_fixture);
    ASSERT_EQ(Run({"-in", m_project.string(), "-out", (m_out / "far.png").string(), "-start", "99999", "-end",
                   "100001", "-log"}),
              0)
        << Stderr();
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"far100000.png", "far100001.png", "far99999.png"}));
    const std::string strErr = Stderr();
    EXPECT_NE(strErr.find("warning: the last frame to render, 100001, is past the project's last frame, 120; "
                          "frames 99999 to 100001 are rendered as well"),
              std::string::npos)
        << strErr;
    EXPECT_EQ(LastFrameSaid(), 3) << strErr;
    EXPECT_NE(strErr.find("Frame 3 of 3"), std::string::npos) << strErr;
    const std::vector<std::filesystem::path> logs = m_home.LogFiles();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(ReadWholeFile(logs[0]).find("3 frames (99999 to 100001)"), std::string::npos)
        << ReadWholeFile(logs[0]);
}

// Into a file or a pipe the progress is a line now and then, not one per frame: at most one a
// second besides the first and the last, which always come.
TEST_F(LvRenderProgram, ProgressIntoAFileIsALineASecondAndTheLast)
{
    const auto tStart = std::chrono::steady_clock::now();
    ASSERT_EQ(
        Run({"-in", m_project.string(), "-out", (m_out / "p.png").string(), "-start", "1", "-end", "60"}), 0)
        << Stderr();
    const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    const std::string strErr = Stderr();
    EXPECT_EQ(strErr.find('\r'), std::string::npos);
    EXPECT_EQ(strErr.rfind("Frame 1 of 60  elapsed ", 0), 0u) << strErr;
    EXPECT_LE(double(Occurrences(strErr, "Frame ")), fSeconds + 2.0) << strErr;
    const std::string strLast = "Frame 60 of 60  elapsed ";
    const size_t nLastLine = strErr.rfind('\n', strErr.size() - 2);
    EXPECT_EQ(strErr.compare(nLastLine + 1, strLast.size(), strLast), 0) << strErr;
    EXPECT_EQ(OutputFiles().size(), 60u);
}

// --help lists every switch the renderer acts on and the exit statuses, display or not, and
// renders nothing.
TEST_F(LvRenderProgram, HelpNamesEverySwitchAndExitStatus)
{
    ASSERT_EQ(Run({"--help"}), 0) << Stderr();
    const std::string strOut = Stdout();
    EXPECT_EQ(strOut.rfind("usage: LvRender -in PROJECT -out OUTPUT", 0), 0u) << strOut;
    for (const std::string& strSwitch : RenderSwitchNames())
        EXPECT_TRUE(strOut.find(" " + strSwitch + " ") != strOut.npos ||
                    strOut.find(" " + strSwitch + ",") != strOut.npos ||
                    strOut.find(" " + strSwitch + "\n") != strOut.npos)
            << strSwitch;
    for (int nStatus = kExitRendered; nStatus <= kExitFootageMissing; ++nStatus)
        EXPECT_NE(strOut.find("\n  " + std::to_string(nStatus) + "  "), strOut.npos) << nStatus;
    // Each status says what the README's table says, word for word (its code marks and links
    // taken off, the lines of --help joined).
    const auto squeezed = [](std::string str) {
        std::replace(str.begin(), str.end(), '\n', ' ');
        while (str.find("  ") != std::string::npos)
            str.replace(str.find("  "), 2, " ");
        while (!str.empty() && str.back() == ' ')
            str.pop_back();
        return str;
    };
    std::map<int, std::string> readme;
    for (const std::string& strLine : LinesOf(ReadWholeFile(LV_README)))
    {
        if (strLine.size() < 6 || strLine[0] != '|' || strLine[1] != ' ' || strLine[2] < '0' ||
            strLine[2] > '5' || strLine.compare(3, 3, " | ") != 0 || readme.count(strLine[2] - '0'))
            continue;
        std::string strText = strLine.substr(6, strLine.size() - 6 - (strLine.ends_with(" |") ? 2 : 0));
        std::erase(strText, '`');
        // "[What a save replaces](#what-a-save-replaces)" reads "What a save replaces".
        for (size_t nOpen = strText.find('['); nOpen != std::string::npos; nOpen = strText.find('[', nOpen))
        {
            const size_t nClose = strText.find("](", nOpen);
            const size_t nEnd = nClose == std::string::npos ? nClose : strText.find(')', nClose);
            if (nEnd == std::string::npos)
                break;
            strText = strText.substr(0, nOpen) + strText.substr(nOpen + 1, nClose - nOpen - 1) +
                      strText.substr(nEnd + 1);
        }
        readme[strLine[2] - '0'] = squeezed(strText);
    }
    ASSERT_EQ(readme.size(), 6u) << "the README's exit status table";
    const size_t nTable = strOut.find("Exit status:\n");
    ASSERT_NE(nTable, std::string::npos);
    for (int nStatus = kExitRendered; nStatus <= kExitFootageMissing; ++nStatus)
    {
        const size_t nFrom = strOut.find("\n  " + std::to_string(nStatus) + "  ", nTable);
        ASSERT_NE(nFrom, std::string::npos) << nStatus;
        const size_t nTo = strOut.find("\n  " + std::to_string(nStatus + 1) + "  ", nFrom);
        const size_t nText = nFrom + 6; // past "\n  N  "
        const std::string strHelp =
            squeezed(strOut.substr(nText, nTo == std::string::npos ? std::string::npos : nTo - nText));
        EXPECT_EQ(strHelp, readme[nStatus]) << "status " << nStatus;
    }
    EXPECT_TRUE(Stderr().empty()) << Stderr();
}

// "Restore last settings at start-up" brings back what the window's user last rendered: a run
// from a command line (a queue job run through sh) writes no default settings, and leaves those
// the window wrote byte for byte.
TEST_F(LvRenderProgram, ACommandLineRunLeavesTheWindowsLastSettingsAlone)
{
    const std::string strDefault = DefaultRenderSettingsPath();
    ASSERT_FALSE(strDefault.empty());
    const std::vector<std::string> job = {
        "-in", m_project.string(), "-out", (m_out / "job.png").string(), "-start", "1", "-end", "1"};
    ASSERT_EQ(Run(job), 0) << Stderr();
    EXPECT_FALSE(std::filesystem::exists(strDefault)) << "written by a command-line run";

    CRenderSettings window;
    window.m_strProjectPath = m_project.string();
    window.m_strOutputPath = (m_out / "window.tif").string();
    window.m_nPlayFirst = window.m_nOutputFirst = 4;
    window.m_nPlayLast = window.m_nOutputLast = 9;
    std::filesystem::create_directories(std::filesystem::path(strDefault).parent_path());
    std::string strError;
    ASSERT_TRUE(WriteRenderSettingsFile(strDefault, window, strError)) << strError;
    const std::string strBefore = ReadWholeFile(strDefault);
    ASSERT_EQ(Run(job), 0) << Stderr();
    EXPECT_EQ(ReadWholeFile(strDefault), strBefore);
}
