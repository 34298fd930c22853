// The built Lumiscope, started on the starter library in scratch XDG folders and asked to end
// with a signal, as a session's end or a Ctrl-C in the terminal asks it: it quits the way its
// Quit command does, with its preferences written, instead of dying by the signal; during a
// start-up question it ends at once and changes nothing.
#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>
#include <signal.h>
#include <cstdlib>
#include <filesystem>

#include "CViewerPrefs.h"
#include "LvTestFolders.h"
#include "support_viewer.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
// The visible window of the process whose title holds the text; empty when there is none.
QString VisibleWindow(qint64 pid, const char* title)
{
    return VisibleWindowsOf(pid, title).value(0);
}

// Whether the process shows a visible window whose title names the library.
bool ShowsLibrary(qint64 pid)
{
    return !VisibleWindow(pid, "Starter.lv3").isEmpty();
}

// Preferences, written by the viewer's own code, that open the starter library at the start.
::testing::AssertionResult WritePrefs(const fs::path& file, int nGroup, int nType, const char* pszIndexState)
{
    fs::create_directories(file.parent_path());
    CViewerPrefs prefs;
    prefs.m_bHasLibrary = true;
    prefs.m_strLastLibrary = LV_STARTER_LIBRARY;
    prefs.m_nLastGroup = nGroup;
    prefs.m_nLastType = nType;
    prefs.m_strIndexState = pszIndexState;
    std::string error;
    if (!prefs.Write(file.string(), error))
        return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

// Starts the built Lumiscope in the scratch folders the test set.
void Start(QProcess& program)
{
    program.setProcessEnvironment(ProgramEnvironment());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(LV_LUMISCOPE_EXE, {});
    ASSERT_TRUE(program.waitForStarted(10000));
}
} // namespace

TEST(LumiscopeProgram, SigtermAndSigintQuitAsTheQuitCommandDoes)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display";
    if (!HaveTool("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const struct
    {
        const char* pszName;
        int nSignal;
        bool bSearchOpen; // the search window open beside the viewer's
    } CASES[] = {{"SIGTERM", SIGTERM, false},
                 {"SIGINT", SIGINT, false},
                 {"SIGTERM with the search window open", SIGTERM, true}};
    for (const auto& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        StTempXdgHome config{"XDG_CONFIG_HOME", "lvscopeprog-config"};
        StTempXdgHome data{"XDG_DATA_HOME", "lvscopeprog-data"};
        const fs::path prefsFile = fs::path(config.Path()) / "sparkwright" / "Lumiscope.prefs";
        ASSERT_TRUE(WritePrefs(prefsFile, 0, 1, "YES"));

        QProcess program;
        ASSERT_NO_FATAL_FAILURE(Start(program));
        const bool shown = WaitUntil(
            [&] { return program.state() == QProcess::NotRunning || ShowsLibrary(program.processId()); },
            60000);
        ASSERT_TRUE(shown && program.state() == QProcess::Running)
            << "no Lumiscope window on the starter library";
        if (c.bSearchOpen)
        {
            // Ctrl+L on the viewer's window, as a person opens the search window. Waited for,
            // and its status read, as the shared tool runner does neither long enough: on a busy
            // machine the focus can take seconds.
            QProcess keys;
            keys.start("xdotool", {"windowfocus", "--sync", VisibleWindow(program.processId(), "Starter.lv3"),
                                   "key", "ctrl+l"});
            ASSERT_TRUE(keys.waitForFinished(30000) && keys.exitCode() == 0) << "Ctrl+L was not pressed";
            ASSERT_TRUE(
                WaitedFor([&] { return !VisibleWindow(program.processId(), "Emitter Search").isEmpty(); },
                          "the search window to open after one Ctrl+L"));
        }

        // Gone from disk while it runs: only the quit itself can write it again.
        fs::remove(prefsFile);
        ::kill(static_cast<pid_t>(program.processId()), c.nSignal);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
        EXPECT_EQ(program.exitCode(), 0);

        CViewerPrefs written;
        std::string error;
        ASSERT_TRUE(written.Read(prefsFile.string(), error)) << "the quit wrote no preferences";
        EXPECT_EQ(written.m_strLastLibrary, LV_STARTER_LIBRARY);
        EXPECT_EQ(written.m_nLastGroup, 0);
        EXPECT_EQ(written.m_nLastType, 1);
    }
}

// A stop signal while the start asks to rebuild the search index ends the program at once:
// the question is not taken as answered, so no index is built and the preferences stay as
// they were, byte for byte.
TEST(LumiscopeProgram, StopDuringTheStartUpIndexQuestionChangesNothing)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display";
    if (!HaveTool("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    StTempXdgHome config{"XDG_CONFIG_HOME", "lvscopeprog-config"};
    StTempXdgHome data{"XDG_DATA_HOME", "lvscopeprog-data"};
    const fs::path prefsFile = fs::path(config.Path()) / "sparkwright" / "Lumiscope.prefs";
    ASSERT_TRUE(WritePrefs(prefsFile, 1, 2, "NO")); // an index build that never ended
    const std::string bytes = ReadBytes(prefsFile.string());

    QProcess program;
    ASSERT_NO_FATAL_FAILURE(Start(program));
    const bool asked = WaitUntil(
        [&] {
            return program.state() == QProcess::NotRunning ||
                   !VisibleWindow(program.processId(), "Rebuild Index").isEmpty();
        },
        60000);
    ASSERT_TRUE(asked && program.state() == QProcess::Running) << "no index question";
    ASSERT_TRUE(StopWithSignal(program, SIGTERM)) << "still running after the stop";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(ReadBytes(prefsFile.string()), bytes);
    EXPECT_FALSE(fs::exists(fs::path(data.Path()) / "sparkwright" / "Lumiscope" / "Index.lvs"))
        << "the index was built";
}
