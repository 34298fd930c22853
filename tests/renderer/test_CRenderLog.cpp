/*
 * Writes logs into a temporary state folder and compares the files' text exactly. Each test
 * creates a CTempStateHome before it opens a log, which decides where RenderLogFolder points. A
 * CRenderLog follows later changes to the settings it was given, so the settings must outlive it.
 * Tests that depend on time pass in a clock they move by hand.
 */
#include "CRenderLog.h"
#include "support_RenderTest.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>

namespace
{
// A log that was opened but received no entry holds exactly this text.
const std::string kHeader = "LvRender logfile\n----------------------\n";

// A clock the test moves by hand.
struct SFakeClock
{
    std::time_t tNow = 1000000;
    CRenderLog::Clock Get()
    {
        return [this] { return tNow; };
    }
};

// Logging is turned on explicitly, since OpenLog makes no file while the flag is off.
CRenderSettings LoggingSettings()
{
    CRenderSettings settings;
    settings.m_bLog = true;
    return settings;
}

// The text a log holds after the header.
std::string Body(const CRenderLog& log)
{
    // The file is read while the log may still be open, so an entry must have reached the file by
    // the time Log returns.
    const std::string strText = ReadWholeFile(log.GetPath());
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions cannot be used in a function
    // that returns a value.
    EXPECT_EQ(strText.substr(0, kHeader.size()), kHeader);
    return strText.substr(kHeader.size());
}
} // namespace

TEST(CRenderLog, OpenLog_NumbersEachRunsFileAndNeverReusesOne)
{
    CTempStateHome state;
    const CRenderSettings settings = LoggingSettings();
    {
        // This log is gone at the end of the block, but its file remains, so the next one has to
        // take number 0001.
        CRenderLog first(settings);
        first.OpenLog();
        first.Log(kLogExtraArguments);
    }
    CRenderLog second(settings);
    second.OpenLog();
    second.OpenLog(); // already open: no third file

    ASSERT_EQ(state.LogFiles().size(), 2u);
    EXPECT_EQ(state.LogFiles()[0], state.LogFolder() / "com.sparkwright.rlog0000.txt");
    EXPECT_EQ(state.LogFiles()[1], state.LogFolder() / "com.sparkwright.rlog0001.txt");
    EXPECT_EQ(second.GetPath(), state.LogFiles()[1]);
    EXPECT_EQ(ReadWholeFile(state.LogFiles()[0]), kHeader + "warning: extra arguments -- ignored\n");
    EXPECT_EQ(ReadWholeFile(state.LogFiles()[1]), kHeader);
}

TEST(CRenderLog, OpenLog_SkipsTakenNumbersAndLeavesThemAlone)
{
    CTempStateHome state;
    std::filesystem::create_directories(state.LogFolder());
    std::ofstream(state.LogFolder() / "com.sparkwright.rlog0000.txt") << "earlier run";
    std::ofstream(state.LogFolder() / "com.sparkwright.rlog0002.txt") << "later run";

    const CRenderSettings settings = LoggingSettings();
    CRenderLog log(settings);
    log.OpenLog();
    // The lowest free number is taken, here the gap between 0 and 2, and not the one after the
    // highest.
    EXPECT_EQ(log.GetPath(), state.LogFolder() / "com.sparkwright.rlog0001.txt");
    EXPECT_EQ(ReadWholeFile(state.LogFolder() / "com.sparkwright.rlog0000.txt"), "earlier run");
    EXPECT_EQ(ReadWholeFile(state.LogFolder() / "com.sparkwright.rlog0002.txt"), "later run");
}

TEST(CRenderLog, CloseLog_ThenOpenStartsANewFile)
{
    CTempStateHome state;
    const CRenderSettings settings = LoggingSettings();
    CRenderLog log(settings);
    log.OpenLog();
    log.CloseLog();
    log.Log(kLogExtraArguments); // closed: written nowhere
    EXPECT_FALSE(log.IsOpen());
    log.OpenLog();
    EXPECT_EQ(log.GetPath().filename(), "com.sparkwright.rlog0001.txt");
    EXPECT_EQ(ReadWholeFile(state.LogFiles()[0]), kHeader);
}

TEST(CRenderLog, LogFlagOff_NoFileAndNoEntries)
{
    CTempStateHome state;
    CRenderSettings settings = LoggingSettings();
    CRenderLog log(settings);
    log.OpenLog();
    // The open log sees this change: the flag is consulted again for each entry, so nothing is
    // written although the file is open.
    settings.m_bLog = false;
    log.Log(kLogExtraArguments);
    CRenderLog other(settings);
    other.OpenLog();
    EXPECT_FALSE(other.IsOpen());
    ASSERT_EQ(state.LogFiles().size(), 1u);
    EXPECT_EQ(Body(log), "");
}

TEST(CRenderLog, Folder_FollowsXdgStateHomeThenHome)
{
    CTempStateHome state;
    EXPECT_EQ(RenderLogFolder(), state.Root() / "sparkwright");

    // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
    const std::string strOldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", state.Root().c_str(), 1);
    // An empty or relative XDG_STATE_HOME counts as unset, so the folder falls back to the one
    // under HOME.
    for (const char* pszState : {"", "relative/state"})
    {
        setenv("XDG_STATE_HOME", pszState, 1);
        EXPECT_EQ(RenderLogFolder(), state.Root() / ".local/state/sparkwright") << pszState;
    }
    unsetenv("XDG_STATE_HOME");
    const CRenderSettings settings = LoggingSettings();
    CRenderLog log(settings);
    log.OpenLog();
    EXPECT_EQ(log.GetPath(), state.Root() / ".local/state/sparkwright/com.sparkwright.rlog0000.txt");
    setenv("HOME", strOldHome.c_str(), 1);
}

TEST(CRenderLog, Folder_ThatCannotBeMadeLeavesTheLogClosed)
{
    CTempStateHome state;
    // A plain file takes the folder's path, so the folder cannot be created. Opening and logging
    // must then do nothing and leave the test running.
    std::ofstream(state.LogFolder()) << "a file where the folder should be";
    const CRenderSettings settings = LoggingSettings();
    CRenderLog log(settings);
    log.OpenLog();
    log.Log(kLogExtraArguments);
    EXPECT_FALSE(log.IsOpen());
}

TEST(CRenderLog, Log_FixedTexts)
{
    // Codes without a text, here 0, 7 and 99, write nothing at all, not even an empty line.
    const std::pair<int, const char*> CASES[] = {
        {kLogExtraArguments, "warning: extra arguments -- ignored\n"},
        {kLogBadInputFile, "error: missing or invalid input file\n"},
        {kLogBadStartFrame, "warning: invalid start frame -- adjusting to 1\n"},
        {kLogBadEndFrame, "warning: invalid end frame -- adjusting to start frame + 1\n"},
        {kLogAlphaNotPossible, "warning: alpha channel output not possible with this file type.\n"},
        {0, ""},
        {7, ""},
        {99, ""},
    };
    CTempStateHome state;
    const CRenderSettings settings = LoggingSettings();
    for (const auto& [nCode, pszText] : CASES)
    {
        CRenderLog log(settings);
        log.OpenLog();
        log.Log(nCode);
        EXPECT_EQ(Body(log), pszText) << nCode;
    }
}

TEST(CRenderLog, Log_RenderFacts)
{
    struct SCase
    {
        const char* pszName;
        // Runs after the common settings are filled in, so a row can override any of them. The
        // lambdas capture nothing and therefore convert to a plain function pointer.
        void (*pfnSet)(CRenderSettings&);
        const char* pszOptions;
    };
    const SCase CASES[] = {
        {"plain", [](CRenderSettings&) {}, "Using hardware acceleration\n"},
        {"everything",
         [](CRenderSettings& s) {
             s.m_bSaveAlpha = true;
             s.m_nMotionBlur = 1;
             s.m_nHQBlur = 1;
             // The log counts the frames drawn beyond the usual one, so 8 sub-frames are reported
             // as 7 extra.
             s.m_nBlurSubFrames = 8;
             s.m_bBatch = true;
             s.m_bHardwareGL = false;
         },
         "Saving alpha channel\nProject uses HQ motion blur (7 extra frames)\n"
         "Rendered from the command line, unattended\nUsing software rendering\n"},
        {"a movie handed over by Lumivora",
         [](CRenderSettings& s) {
             s.m_bBatch = true;
             s.m_bFromLV = true;
         },
         "Rendered for Lumivora, unattended\nUsing hardware acceleration\n"},
        {"regular blur",
         [](CRenderSettings& s) {
             s.m_nMotionBlur = 1;
             s.m_nHQBlur = 0;
         },
         "Project uses regular motion blur (3 extra frames)\nUsing hardware acceleration\n"},
        {"high quality without blur says nothing of blur", [](CRenderSettings& s) { s.m_nHQBlur = 1; },
         "Using hardware acceleration\n"},
    };
    CTempStateHome state;
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        CRenderSettings settings = LoggingSettings();
        settings.m_strProjectPath = "/p/shot.lp3";
        settings.m_strOutputPath = "/tmp/o/shot.png";
        // Settings count frames from 0 and the log from 1: 0 to 2 becomes "3 frames (1 to 3)".
        settings.m_nOutputFirst = 0;
        settings.m_nOutputLast = 2;
        settings.m_nStageWidth = 640;
        settings.m_nStageHeight = 480;
        c.pfnSet(settings);
        CRenderLog log(settings);
        log.OpenLog();
        log.Log(kLogRenderFacts);
        EXPECT_EQ(Body(log), std::string("Input:  /p/shot.lp3\nOutput: /tmp/o/shot.png\n\n3 frames (1 to 3)\n"
                                         "Output size: 640 x 480\n") +
                                 c.pszOptions);
    }
}

namespace
{
// The log of a render of frames nFirst..nLast (0-based) that starts at tStart and takes
// nSeconds, after the header.
std::string TimedRun(int nFirst, int nLast, std::time_t tStart, std::time_t nSeconds)
{
    // Declared before the log, so it is destroyed after it.
    SFakeClock clock;
    clock.tNow = tStart;
    CRenderSettings settings = LoggingSettings();
    settings.m_nOutputFirst = nFirst;
    settings.m_nOutputLast = nLast;
    CRenderLog log(settings, clock.Get());
    log.OpenLog();
    log.Log(kLogRenderStarted);
    // Time moves only between the start and finish entries, so the total must be exactly nSeconds.
    clock.tNow += nSeconds;
    log.Log(kLogRenderFinished);
    log.Log(kLogTotalTime);
    return Body(log);
}

// What follows the "Render finished" line.
std::string TotalOf(const std::string& strBody)
{
    // Cuts after the line feed that ends the "finished" line; the total has a line feed of its
    // own, so searching from the end would lose half of it. If the line is missing, npos + 1 wraps
    // to 0 and the whole text comes back, which then shows in the failure message.
    return strBody.substr(strBody.find('\n', strBody.find("Render finished")) + 1);
}
} // namespace

TEST(CRenderLog, Log_WholeRunEndsWithTheTotalAndNoLineFeed)
{
    CTempStateHome state;
    // The log prints local time, so the zone is fixed to make the expected dates hold on any
    // machine.
    setenv("TZ", "UTC", 1);
    tzset();
    // 1781776800 is Thu Jun 18 10:00:00 2026 UTC.
    EXPECT_EQ(TimedRun(0, 9, 1781776800, 25),
              "\nRender started: Thu Jun 18 10:00:00 2026\n"
              "\nRender finished: Thu Jun 18 10:00:25 2026\n"
              "Total render time:  00:00:25\n(average time per frame:  2.50 s)");
}

TEST(CRenderLog, Log_TotalTimeOfLongAndEmptyRuns)
{
    struct SCase
    {
        int nFirst, nLast;
        std::time_t nSeconds;
        const char* pszText;
    };
    // 3 h 25 min 7 s is 12307 s, which over 3 frames gives 4102.33. The range 5 to 4 has no
    // frames, and its 6 s are divided by 1 and not by 0.
    const SCase CASES[] = {
        {0, 2, 3 * 3600 + 25 * 60 + 7, "Total render time:  03:25:07\n(average time per frame:  4102.33 s)"},
        {0, 0, 0, "Total render time:  00:00:00\n(average time per frame:  0.00 s)"},
        {5, 4, 6, "Total render time:  00:00:06\n(average time per frame:  6.00 s)"},
    };
    CTempStateHome state;
    for (const SCase& c : CASES)
        EXPECT_EQ(TotalOf(TimedRun(c.nFirst, c.nLast, 1000000, c.nSeconds)), c.pszText);
}

TEST(CRenderLog, Log_CancelNamesTheFrameItStoppedAt)
{
    CTempStateHome state;
    CRenderSettings settings = LoggingSettings();
    settings.m_nOutputFirst = 0;
    // Frame 10, counted from 0, was not finished. Frames 0 to 9 were, which are 1 to 10 when
    // counted from 1, so both numbers in the text are 10.
    settings.m_nOutputLast = 10; // the render loop's cancel puts the current frame here
    CRenderLog log(settings);
    log.OpenLog();
    log.Log(kLogCancelled);
    EXPECT_EQ(Body(log), "Render cancelled by user after frame 10 (10 frames rendered).\n");
}

TEST(CRenderLog, Log_NumbersIgnoreTheLocale)
{
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale installed";
    CTempStateHome state;
    // This locale would write the average as "2,50". The text is fetched while it is active and
    // compared after the switch back, so a failure does not leave the locale set for later tests.
    const std::string strTotal = TotalOf(TimedRun(0, 3, 1000000, 10));
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(strTotal, "Total render time:  00:00:10\n(average time per frame:  2.50 s)");
}
