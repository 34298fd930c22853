// The built program, started as run.sh starts it: with the demo project, in empty XDG
// folders, on the test display; asked to quit with SIGTERM; then started again without a
// project. The screenshot of the first run lands in the screenshot folder. And a stop while
// the start asks a question.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include <QProcess>
#include <QProcessEnvironment>

#include "CLvGlobal.h"
#include "LvPreferencesFile.h"
#include "LvTestFolders.h"
#include "support_AppFiles.h"
#include "support_app.h"
#include "support_UpdateServer.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
QString RunTool(const QString& tool, const QStringList& args)
{
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Whether the process shows a window with exactly this title. Other test programs on the same
// display may show windows of the same title, so the window's process is checked too.
bool WindowNamed(const std::string& title, qint64 pid)
{
    const QString quoted = "\"" + QString::fromStdString(title) + "\"";
    const QStringList lines = RunTool("xwininfo", {"-root", "-tree"}).split('\n');
    for (const QString& line : lines)
    {
        if (!line.contains(quoted))
            continue;
        const QString id = line.trimmed().section(' ', 0, 0);
        const QString owner = RunTool("xprop", {"-id", id, "_NET_WM_PID"});
        if (owner.trimmed().endsWith("= " + QString::number(pid)))
            return true;
    }
    return false;
}

bool HaveTool(const char* name)
{
    QProcess which;
    which.start("which", {name});
    return which.waitForFinished(5000) && which.exitCode() == 0;
}

class LumivoraProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display";
        if (!HaveTool("xprop") || !HaveTool("xwininfo"))
            GTEST_SKIP() << "xprop and xwininfo (x11-utils) are missing";
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_config.Path()));
        m_env.insert("XDG_DATA_HOME", QString::fromStdString(m_data.Path()));
        m_env.insert("XDG_STATE_HOME", QString::fromStdString(m_state.Path()));
        // In a sanitised build the leak checker still lists what the display's libraries keep
        // past exit (the D-Bus buffers, blocks the unloaded GL driver held), but the exit status
        // tested here stays the program's own.
        const QString lsan = m_env.value("LSAN_OPTIONS");
        m_env.insert("LSAN_OPTIONS", lsan.isEmpty() ? "exitcode=0" : lsan + ":exitcode=0");
        // The first start checks for updates: a local server answers that there are none.
        ASSERT_TRUE(m_updates.Start());
        m_updates.Route("/updatecheck/FE.dat", Reply(200, "none\n"));
        m_updates.Route("/updatecheck/PE.dat", Reply(200, "http://127.0.0.1/paid\n"));
        m_updates.Route("/updatecheck/APM.dat", Reply(200, "http://127.0.0.1/upgrades\n"));
        m_env.insert("LV_UPDATE_BASE", m_updates.BaseUrl());
    }

    // Starts the program, waits for its window and asks it to quit; returns its exit status.
    int RunUntilWindow(const QStringList& args, const std::string& title, const std::string& screenshot = {})
    {
        QProcess program;
        program.setProcessEnvironment(m_env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(LV_LUMIVORA_EXE, args);
        EXPECT_TRUE(program.waitForStarted(10000));
        const bool shown =
            WaitUntil(
                [&] {
                    return WindowNamed(title, program.processId()) || program.state() == QProcess::NotRunning;
                },
                60000) &&
            program.state() == QProcess::Running;
        EXPECT_TRUE(shown) << "no window \"" << title << "\"";
        // The splash stays up for three seconds after the window shows.
        WaitUntil([] { return false; }, 3500);
        if (!screenshot.empty() && HaveTool("import"))
        {
            QProcess import;
            import.start("import", {"-window", "root", QString::fromStdString(screenshot)});
            import.waitForFinished(20000);
        }
        program.terminate(); // SIGTERM
        EXPECT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        return program.exitCode();
    }

    // The preferences the program wrote, read into the global state.
    SPrefsLoadResult ReadPreferences(CAppTestState&)
    {
        return LvLoadPreferences(m_app, m_config.Path() + "/sparkwright/" + kPrefsFileName);
    }

    StTempXdgHome m_config{"LV_PROGRAM_CONFIG", "lvprogram-config"};
    StTempXdgHome m_data{"LV_PROGRAM_DATA", "lvprogram-data"};
    StTempXdgHome m_state{"LV_PROGRAM_STATE", "lvprogram-state"};
    QProcessEnvironment m_env;
    CTestUpdateServer m_updates{false};
};
} // namespace

TEST_F(LumivoraProgram, StartsWithTheDemoQuitsOnSigtermAndStartsAgainUntitled)
{
    const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
    const std::string shot = dir != nullptr ? std::string(dir) + "/lumivora_demo.png" : std::string();
    EXPECT_EQ(RunUntilWindow({QString::fromStdString(DemoProjectPath())}, "Demo", shot), 0);

    CAppTestState state;
    SPrefsLoadResult first = ReadPreferences(state);
    EXPECT_TRUE(first.bFileRead);
    EXPECT_FALSE(first.bSetAside);
    EXPECT_TRUE(first.strMessage.empty()) << first.strMessage;
    EXPECT_EQ(std::string(m_app.m_strLibraryName), "Starter.lv3");
    const std::string library = std::string(m_app.m_strLibraryFolder);

    EXPECT_EQ(RunUntilWindow({}, "untitled"), 0);
    SPrefsLoadResult second = ReadPreferences(state);
    EXPECT_TRUE(second.bFileRead);
    EXPECT_FALSE(second.bSetAside);
    EXPECT_EQ(std::string(m_app.m_strLibraryName), "Starter.lv3");
    EXPECT_EQ(std::string(m_app.m_strLibraryFolder), library);
}

// A stop signal while the start asks for an emitter library (the one the preferences name is
// gone) ends the program at once: the preferences keep the user's window layout and library,
// not what a window that never showed would have stored.
TEST_F(LumivoraProgram, StopDuringTheStartUpLibraryQuestionLeavesThePreferencesAsTheyWere)
{
    const std::string prefs = m_config.Path() + "/sparkwright/" + kPrefsFileName;
    fs::create_directories(fs::path(prefs).parent_path());
    {
        CAppTestState state;
        m_app.m_strLibraryFolder = (m_data.Path() + "/").c_str();
        m_app.m_strLibraryName = "Gone.lv3";
        const int layout[9] = {40, 30, 1100, 760, 12, -20, 0, 30, 0};
        std::copy(std::begin(layout), std::end(layout), m_appSettings.m_nWinPos);
        const SPrefsSaveResult saved = LvSavePreferences(m_app, prefs);
        ASSERT_TRUE(saved.bSaved) << saved.strError;
    }
    const Bytes bytes = ReadFileBytes(prefs);

    QProcess program;
    program.setProcessEnvironment(m_env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(LV_LUMIVORA_EXE, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const bool asked = WaitUntil(
        [&] {
            return WindowNamed("Select An Emitter Library File", program.processId()) ||
                   program.state() == QProcess::NotRunning;
        },
        60000);
    ASSERT_TRUE(asked && program.state() == QProcess::Running) << "no library question";
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(5000);
    if (!ended)
        program.kill();
    ASSERT_TRUE(ended) << "still running after the stop";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(ReadFileBytes(prefs), bytes);
}
