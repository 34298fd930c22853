// The built LvRenderBatch, started with a queue that an earlier stop kept, in a scratch
// configuration folder on the test display: the restore question is answered by a stop signal
// and, at the next start, by a click on its Yes button.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CRenderBatch.h"
#include "URenderProgram.h"
#include "support_batch.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
// The shown dialog window of the process, as the window system types it; empty when none.
QString ShownDialog(qint64 pid)
{
    for (const QString& window : VisibleWindowsOf(pid, ""))
        if (RunTool("xprop", {"-id", window, "_NET_WM_WINDOW_TYPE"}).contains("_DIALOG"))
            return window;
    return {};
}

// A press and release of the left button where a person would put it on the dialog's default
// button: bottom right, as every question of the toolkit lays it out.
void ClickDefaultButton(const QString& window)
{
    const QString shell = RunTool("xdotool", {"getwindowgeometry", "--shell", window});
    int width = 0, height = 0;
    for (const QString& line : shell.split('\n'))
    {
        if (line.startsWith("WIDTH="))
            width = line.mid(6).toInt();
        if (line.startsWith("HEIGHT="))
            height = line.mid(7).toInt();
    }
    ASSERT_GT(width, 0) << shell.toStdString();
    RunTool("xdotool", {"windowraise", window});
    RunTool("xdotool", {"mousemove", "--window", window, QString::number(width - 60),
                        QString::number(height - 26), "click", "1"});
}

// A set of signals of the process as the kernel reports it in /proc (field "SigIgn:" or
// "SigCgt:"): bit n - 1 stands for signal n. 0 when it cannot be read.
unsigned long long SignalSet(qint64 pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stoull(line.substr(field.size()), nullptr, 16);
    return 0;
}

bool HasSignal(unsigned long long set, int signal)
{
    return (set >> (signal - 1)) & 1U;
}

class BatchProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display";
        if (!HaveTool("xdotool") || !HaveTool("xprop"))
            GTEST_SKIP() << "xdotool and xprop (x11-utils) are missing";
        m_env = ProgramEnvironment();
        for (const char* name : {"config", "data", "state"})
            fs::create_directories(m_home.Path() / name);
        m_env.insert("HOME", QString::fromStdString(m_home.Path().string()));
        m_env.insert("XDG_CONFIG_HOME", QString::fromStdString((m_home.Path() / "config").string()));
        m_env.insert("XDG_DATA_HOME", QString::fromStdString((m_home.Path() / "data").string()));
        m_env.insert("XDG_STATE_HOME", QString::fromStdString((m_home.Path() / "state").string()));
    }

    void Start(QProcess& program)
    {
        program.setProcessEnvironment(m_env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(LV_BATCH_EXE, {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    // Waits for the question to show; its window.
    QString WaitForQuestion(QProcess& program)
    {
        QString dialog;
        WaitUntil(
            [&] {
                dialog = ShownDialog(program.processId());
                return !dialog.isEmpty() || program.state() == QProcess::NotRunning;
            },
            60000);
        return dialog;
    }

    StTempFolder m_home;
    QProcessEnvironment m_env;
};
} // namespace

TEST_F(BatchProgram, StopDuringTheRestoreQuestionKeepsTheQueueAndYesRestoresIt)
{
    // The queue a stop kept at the end of an earlier run, written by the queue's own code.
    const fs::path recovery = m_home.Path() / "config" / "sparkwright" / "LvRenderBatch Recovery.lrb";
    fs::create_directories(recovery.parent_path());
    CRenderBatch kept;
    ASSERT_TRUE(kept.ButtonAdd((m_home.Path() / "a.lp3").string(), (m_home.Path() / "a.png").string()));
    ASSERT_TRUE(kept.ButtonAdd((m_home.Path() / "b.lp3").string(), (m_home.Path() / "b.mov").string()));
    std::string saved, error;
    ASSERT_TRUE(kept.DoSaveButton(recovery.string(), FindRenderProgram().string(), saved, error)) << error;
    const std::string bytes = ReadBytes(recovery);

    {
        SCOPED_TRACE("a stop while the question is up");
        QProcess program;
        Start(program);
        ASSERT_FALSE(WaitForQuestion(program).isEmpty()) << "no question";
        ASSERT_TRUE(StopWithSignal(program, SIGTERM)) << "still running after the stop";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        ASSERT_TRUE(fs::exists(recovery)) << "the kept queue was deleted";
        EXPECT_EQ(ReadBytes(recovery), bytes);
    }
    {
        SCOPED_TRACE("Yes at the next start");
        QProcess program;
        Start(program);
        const QString question = WaitForQuestion(program);
        ASSERT_FALSE(question.isEmpty()) << "the queue was not offered again";
        ClickDefaultButton(question);
        // Restored, the queue lives in the program alone: its file goes.
        EXPECT_TRUE(WaitUntil([&] { return !fs::exists(recovery); }, 10000)) << "not restored";
        EXPECT_TRUE(WaitUntil([&] { return ShownDialog(program.processId()).isEmpty(); }, 10000));
        // Still unsaved, the restored queue is kept again by the next stop, as it was.
        ASSERT_TRUE(StopWithSignal(program, SIGTERM));
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(ReadBytes(recovery), bytes);
    }
}

// Started with hang-ups ignored, as nohup starts it, LvRenderBatch outlives the terminal it was
// started from: once it has set up its signals they are still ignored, a hang-up leaves it
// running, and a stop still ends it as before.
TEST_F(BatchProgram, StartedUnderNohupAHangUpLeavesItRunning)
{
    QProcess program;
    program.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    Start(program);
    const qint64 pid = program.processId();
    // Its window shows once the event loop runs, when every signal has been set up.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return (HasSignal(SignalSet(pid, "SigCgt:"), SIGTERM) && !VisibleWindowsOf(pid, "").isEmpty()) ||
                   program.state() == QProcess::NotRunning;
        },
        60000))
        << "the program's window did not show";
    ASSERT_EQ(program.state(), QProcess::Running);
    EXPECT_TRUE(HasSignal(SignalSet(pid, "SigIgn:"), SIGHUP)) << "the hang-up is no longer ignored";
    ::kill(static_cast<pid_t>(pid), SIGHUP);
    EXPECT_FALSE(program.waitForFinished(3000)) << "a hang-up ended it";
    ASSERT_TRUE(StopWithSignal(program, SIGTERM)) << "still running after the stop";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}
