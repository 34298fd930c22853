// The built Lumiscope, started on the starter library in scratch XDG folders and asked to end
// with a signal, as a session's end or a Ctrl-C in the terminal asks it: it quits the way its
// Quit command does, with its preferences written, instead of dying by the signal; during a
// start-up question it ends at once and changes nothing.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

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
    QProcess search;
    search.start("xdotool",
                 {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", title});
    if (!search.waitForFinished(5000) || search.exitCode() != 0)
        return {};
    return QString::fromUtf8(search.readAllStandardOutput()).split('\n').first().trimmed();
}

// Whether the process shows a visible window whose title names the library.
bool ShowsLibrary(qint64 pid)
{
    return !VisibleWindow(pid, "Starter.lv3").isEmpty();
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
        fs::create_directories(prefsFile.parent_path());
        CViewerPrefs prefs;
        prefs.m_bHasLibrary = true;
        prefs.m_strLastLibrary = LV_STARTER_LIBRARY;
        prefs.m_nLastGroup = 0;
        prefs.m_nLastType = 1;
        prefs.m_strIndexState = "YES";
        std::string error;
        ASSERT_TRUE(prefs.Write(prefsFile.string(), error)) << error;

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString lsan = env.value("LSAN_OPTIONS");
        env.insert("LSAN_OPTIONS", lsan.isEmpty() ? "exitcode=0" : lsan + ":exitcode=0");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(LV_LUMISCOPE_EXE, {});
        ASSERT_TRUE(program.waitForStarted(10000));
        const bool shown = WaitUntil(
            [&] { return program.state() == QProcess::NotRunning || ShowsLibrary(program.processId()); },
            60000);
        ASSERT_TRUE(shown && program.state() == QProcess::Running)
            << "no Lumiscope window on the starter library";
        if (c.bSearchOpen)
        {
            // Ctrl+L on the viewer's window, as a person opens the search window.
            QProcess keys;
            keys.start("xdotool", {"windowfocus", "--sync", VisibleWindow(program.processId(), "Starter.lv3"),
                                   "key", "ctrl+l"});
            ASSERT_TRUE(keys.waitForFinished(10000));
            ASSERT_TRUE(WaitUntil(
                [&] { return !VisibleWindow(program.processId(), "Emitter Search").isEmpty(); }, 60000))
                << "the search window did not open";
        }

        // Gone from disk while it runs: only the quit itself can write it again.
        fs::remove(prefsFile);
        ::kill(static_cast<pid_t>(program.processId()), c.nSignal);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
        EXPECT_EQ(program.exitCode(), 0);

        CViewerPrefs written;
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
    fs::create_directories(prefsFile.parent_path());
    CViewerPrefs prefs;
    prefs.m_bHasLibrary = true;
    prefs.m_strLastLibrary = LV_STARTER_LIBRARY;
    prefs.m_nLastGroup = 1;
    prefs.m_nLastType = 2;
    prefs.m_strIndexState = "NO"; // an index build that never ended
    std::string error;
    ASSERT_TRUE(prefs.Write(prefsFile.string(), error)) << error;
    const std::string bytes = ReadBytes(prefsFile.string());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString lsan = env.value("LSAN_OPTIONS");
    env.insert("LSAN_OPTIONS", lsan.isEmpty() ? "exitcode=0" : lsan + ":exitcode=0");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(LV_LUMISCOPE_EXE, {});
    ASSERT_TRUE(program.waitForStarted(10000));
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
