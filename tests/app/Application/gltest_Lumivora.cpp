// The built program, started as run.sh starts it: with the demo project, in empty XDG
// folders, on the test display; asked to quit with SIGTERM; then started again without a
// project. The screenshot of the first run lands in the screenshot folder. A stop while the
// start asks a question or shows the update dialog; SIGHUP quits as Quit does. Under a window
// manager on a display of its own, the splash shows over the main window at every start, and a
// message at start-up over the splash.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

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
// A test run under nohup hands its ignored hang-ups on to the programs it starts, which then
// rightly go on ignoring them: the program that is to see one starts with the default.
void StartsWithDefaultHangUp(QProcess& program)
{
    program.setChildProcessModifier([] { ::signal(SIGHUP, SIG_DFL); });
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

// A display of its own with openbox managing it: the stacking of the program's windows is the
// window manager's, as on a desktop, and no other test's windows are on it.
class CManagedDisplay
{
public:
    CManagedDisplay()
    {
        m_xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
        if (!m_xvfb.waitForStarted(10000) || !m_xvfb.waitForReadyRead(20000))
            return;
        const QString number = QString::fromUtf8(m_xvfb.readAllStandardOutput()).trimmed();
        if (number.isEmpty())
            return;
        m_strDisplay = ":" + number;
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("DISPLAY", m_strDisplay);
        m_openbox.setProcessEnvironment(m_env);
        m_openbox.start("openbox", {});
        if (!m_openbox.waitForStarted(10000))
            return;
        // The window manager is there once it names itself on the root window.
        m_bReady = WaitUntil(
            [this] {
                return RunTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, m_env).contains("#");
            },
            20000);
    }
    ~CManagedDisplay()
    {
        for (QProcess* p : {&m_openbox, &m_xvfb})
            if (p->state() != QProcess::NotRunning)
            {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(5000);
            }
    }
    CManagedDisplay(const CManagedDisplay&) = delete;
    CManagedDisplay& operator=(const CManagedDisplay&) = delete;

    bool IsReady() const { return m_bReady; }
    const QString& Display() const { return m_strDisplay; }

    // Follows the stacking of the managed windows: xprop prints the list, bottom first, at once
    // and again the moment the window manager changes it.
    void FollowStacking(QProcess& spy) const
    {
        spy.setProcessEnvironment(m_env);
        spy.start("xprop", {"-root", "-spy", "_NET_CLIENT_LIST_STACKING"});
    }

    // The window ids of one list xprop printed; none when it names no window.
    static std::vector<QString> StackingIds(const QString& list)
    {
        std::vector<QString> ids;
        const qsizetype hash = list.indexOf('#');
        if (hash < 0)
            return ids;
        for (const QString& id : list.mid(hash + 1).split(','))
            if (!id.trimmed().isEmpty())
                ids.push_back(id.trimmed());
        return ids;
    }

    // 'S' the splash, 'M' the main window, 'B' a dialog or message box, 'o' anything else.
    char Kind(const QString& id)
    {
        auto known = m_kinds.find(id);
        if (known != m_kinds.end())
            return known->second;
        const QString type = RunTool("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"}, m_env);
        const QString name = RunTool("xprop", {"-id", id, "WM_NAME"}, m_env);
        char kind = 'o';
        if (type.contains("_NET_WM_WINDOW_TYPE_SPLASH"))
            kind = 'S';
        else if (name.contains("\"untitled\""))
            kind = 'M';
        else if (type.contains("_NET_WM_WINDOW_TYPE_DIALOG"))
            kind = 'B';
        // A window read before its properties were all set is asked again next time.
        if (!type.isEmpty() && !name.isEmpty())
            m_kinds[id] = kind;
        return kind;
    }

    // A new program's windows may get the ids a program before it had.
    void ForgetWindows() { m_kinds.clear(); }

private:
    QProcess m_xvfb;
    QProcess m_openbox;
    QString m_strDisplay;
    QProcessEnvironment m_env;
    std::map<QString, char> m_kinds;
    bool m_bReady = false;
};

// One sample of the stacking: the kinds of the program's windows, bottom first, and when.
struct SStackSample
{
    qint64 nMs;
    std::string kinds;
    std::vector<QString> ids;
};

// Whether kind a is stacked over kind b in the sample; nothing when either is missing.
std::optional<bool> Over(const SStackSample& s, char a, char b)
{
    const size_t ia = s.kinds.rfind(a), ib = s.kinds.rfind(b);
    if (ia == std::string::npos || ib == std::string::npos)
        return std::nullopt;
    return ia > ib;
}

// How two kinds of window stood in the samples, in ms from the start: when both were first up,
// the first and the last sample with a over b, and how many samples had b over a (not one is
// allowed: the window system keeps the one over the other from the moment both are up).
struct SOverTimes
{
    qint64 nTogether = -1, nFirstOver = -1, nLastOver = -1;
    int nUnder = 0;
};

SOverTimes OverTimes(const std::vector<SStackSample>& samples, char a, char b)
{
    SOverTimes times;
    for (const SStackSample& s : samples)
    {
        const std::optional<bool> over = Over(s, a, b);
        if (!over)
            continue;
        if (times.nTogether < 0)
            times.nTogether = s.nMs;
        if (*over)
        {
            times.nFirstOver = times.nFirstOver < 0 ? s.nMs : times.nFirstOver;
            times.nLastOver = s.nMs;
        }
        else
            ++times.nUnder;
    }
    return times;
}

std::string Describe(const std::vector<SStackSample>& samples)
{
    std::string text;
    for (const SStackSample& s : samples)
        text += std::to_string(s.nMs) + ":" + s.kinds + " ";
    return text;
}

// How much shorter the span heard may be than the span a window was up: each change is heard a
// moment after it is made, and on a busy machine the change that brought the window may be
// heard a little later than the one that took it away.
constexpr qint64 kHeardLateMs = 50;

// How long a kind of window was up: from the change of the stacking that brought it to the
// change that took it away, each timed as it was heard.
qint64 ShownSpan(const std::vector<SStackSample>& samples, char kind)
{
    const auto up = [kind](const SStackSample& s) { return s.kinds.find(kind) != std::string::npos; };
    const auto first = std::find_if(samples.begin(), samples.end(), up);
    if (first == samples.end())
        return 0;
    const auto gone = std::find_if_not(first, samples.end(), up);
    return (gone == samples.end() ? samples.back().nMs : gone->nMs) - first->nMs;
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
        m_env = ProgramEnvironment();
        m_env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_config.Path()));
        m_env.insert("XDG_DATA_HOME", QString::fromStdString(m_data.Path()));
        m_env.insert("XDG_STATE_HOME", QString::fromStdString(m_state.Path()));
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

class LumivoraUnderWindowManager : public LumivoraProgram
{
protected:
    void SetUp() override
    {
        LumivoraProgram::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!HaveTool("Xvfb") || !HaveTool("openbox"))
            GTEST_SKIP() << "Xvfb and openbox are needed";
        m_pDisplay = std::make_unique<CManagedDisplay>();
        ASSERT_TRUE(m_pDisplay->IsReady()) << "openbox did not come up on a display of its own";
        m_env.insert("DISPLAY", m_pDisplay->Display());
    }
    void TearDown() override { m_pDisplay.reset(); }

    // Starts the program and records the stacking of its windows at each change, as the window
    // manager makes it, until the samples show what is awaited (or the program ends), then ends
    // it. Between changes a sample repeats the stacking every 100 ms, as the time goes on. A busy
    // machine may take many seconds to start the program, so the wait is bounded only against a
    // start that never comes.
    std::vector<SStackSample> SampleStart(const std::function<bool(const std::vector<SStackSample>&)>& done,
                                          const std::string& what)
    {
        std::vector<SStackSample> samples;
        m_pDisplay->ForgetWindows();
        QProcess spy;
        m_pDisplay->FollowStacking(spy);
        EXPECT_TRUE(spy.waitForStarted(10000)) << "xprop -spy did not start";
        QProcess program;
        program.setProcessEnvironment(m_env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(LV_LUMIVORA_EXE, {});
        EXPECT_TRUE(program.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        QByteArray heard;
        while (program.state() == QProcess::Running && !done(samples))
        {
            if (clock.elapsed() > 180000)
            {
                ADD_FAILURE() << "waited 180 s for " << what << "\n" << Describe(samples);
                break;
            }
            // Every change heard is timed before any window is asked what it is, which is slow.
            const std::size_t known = samples.size();
            heard += spy.readAllStandardOutput();
            for (qsizetype end = heard.indexOf('\n'); end >= 0; end = heard.indexOf('\n'))
            {
                samples.push_back(
                    {clock.elapsed(), {}, CManagedDisplay::StackingIds(QString::fromUtf8(heard.left(end)))});
                heard.remove(0, end + 1);
            }
            if (samples.size() == known && !samples.empty() && clock.elapsed() - samples.back().nMs >= 100)
                samples.push_back({clock.elapsed(), {}, samples.back().ids});
            for (std::size_t i = known; i < samples.size(); ++i)
                for (const QString& id : samples[i].ids)
                    samples[i].kinds += m_pDisplay->Kind(id);
            QTest::qWait(5);
        }
        // A window read before its properties were all there counted as another kind until
        // then; what it is once known, it was in every sample.
        for (SStackSample& s : samples)
        {
            s.kinds.clear();
            for (const QString& id : s.ids)
                s.kinds += m_pDisplay->Kind(id);
        }
        EXPECT_EQ(program.state(), QProcess::Running) << "the program ended before " << what;
        StopWithSignal(program, SIGTERM, 15000);
        spy.kill();
        spy.waitForFinished(5000);
        return samples;
    }

    std::unique_ptr<CManagedDisplay> m_pDisplay;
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
    ASSERT_TRUE(StopWithSignal(program, SIGTERM)) << "still running after the stop";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(ReadFileBytes(prefs), bytes);
}

namespace
{
// The regular files below a folder, each with its bytes.
std::map<std::string, Bytes> FilesBelow(const std::string& folder)
{
    std::map<std::string, Bytes> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file())
            files[it->path().string()] = ReadFileBytes(it->path().string());
    return files;
}

// Whether the process shows a dialog (a message box among them) besides its main window.
bool DialogShownBy(qint64 pid)
{
    for (const QString& id : VisibleWindowsOf(pid, ""))
        if (RunTool("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"}).contains("_NET_WM_WINDOW_TYPE_DIALOG"))
            return true;
    return false;
}
} // namespace

// A stop signal while the start's update check, finding no update server, asks "Could not
// connect to server. Open AutoUpdate dialog anyway?" ends the program at once, as during the
// start's other questions: no preferences file appears at the first start, and one that was
// there keeps its bytes.
TEST_F(LumivoraProgram, StopDuringTheStartUpUpdateQuestionLeavesThePreferencesAsTheyWere)
{
    if (!HaveTool("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    m_updates.StopListening();
    const std::string folder = m_config.Path() + "/sparkwright";
    const struct
    {
        const char* what;
        int signal;
        bool bPrefsFile;
    } cases[] = {
        {"SIGTERM at the first start", SIGTERM, false},
        {"SIGINT with preferences whose check is due", SIGINT, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        if (c.bPrefsFile)
        {
            CAppTestState state;
            LvApplyPreferenceDefaults(m_app);
            m_app.m_bAutoUpdate = 1;
            m_app.m_nUpdateDays = 5;
            m_app.m_tLastCheck = 0;
            const int layout[9] = {50, 40, 1000, 700, 10, -30, 0, 20, 0};
            std::copy(std::begin(layout), std::end(layout), m_appSettings.m_nWinPos);
            fs::create_directories(folder);
            ASSERT_TRUE(LvSavePreferences(m_app, folder + "/" + kPrefsFileName).bSaved);
        }
        const std::map<std::string, Bytes> before = FilesBelow(m_config.Path());
        ASSERT_EQ(before.size(), c.bPrefsFile ? 1u : 0u);

        QProcess program;
        program.setProcessEnvironment(m_env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(LV_LUMIVORA_EXE, {});
        ASSERT_TRUE(program.waitForStarted(10000));
        const bool asked = WaitUntil(
            [&] { return DialogShownBy(program.processId()) || program.state() == QProcess::NotRunning; },
            90000);
        ASSERT_TRUE(asked && program.state() == QProcess::Running) << "no question at the start";
        // The question is the update check's: the main window is up behind it.
        EXPECT_TRUE(WindowNamed("untitled", program.processId()) ||
                    !VisibleWindowsOf(program.processId(), "untitled").isEmpty());
        const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
        if (dir != nullptr && HaveTool("import") && c.signal == SIGTERM)
        {
            QProcess import;
            import.start("import", {"-window", "root", QString(dir) + "/startup_update_question.png"});
            import.waitForFinished(20000);
        }
        ASSERT_TRUE(StopWithSignal(program, c.signal, 10000)) << "still running after the stop";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(FilesBelow(m_config.Path()), before);
    }
}

namespace
{
// Whether the process shows the update dialog itself (titled as the check's notice is, but
// far larger).
bool UpdateDialogShownBy(qint64 pid)
{
    for (const QString& id : VisibleWindowsOf(pid, "Lumivora Updates"))
    {
        const QString info = RunTool("xwininfo", {"-id", id});
        const qsizetype at = info.indexOf("Width:");
        if (at >= 0 && info.mid(at + 6).section('\n', 0, 0).trimmed().toInt() >= 400)
            return true;
    }
    return false;
}
} // namespace

// At the first start with a project named on the command line and no update server to reach,
// the project is open behind the start's question "Could not connect to server. Open
// AutoUpdate dialog anyway?", and its OK opens the update dialog.
TEST_F(LumivoraProgram, OfflineStartUpQuestionHasTheNamedProjectBehindItAndItsOKOpensTheDialog)
{
    if (!HaveTool("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    m_updates.StopListening();
    QProcess program;
    program.setProcessEnvironment(m_env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(LV_LUMIVORA_EXE, {QString::fromStdString(DemoProjectPath())});
    ASSERT_TRUE(program.waitForStarted(10000));
    const bool asked = WaitUntil(
        [&] { return DialogShownBy(program.processId()) || program.state() == QProcess::NotRunning; }, 90000);
    ASSERT_TRUE(asked && program.state() == QProcess::Running) << "no question at the start";
    QString question;
    for (const QString& id : VisibleWindowsOf(program.processId(), ""))
        if (RunTool("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"}).contains("_NET_WM_WINDOW_TYPE_DIALOG"))
            question = id;
    ASSERT_FALSE(question.isEmpty());
    EXPECT_TRUE(WindowNamed("Demo", program.processId()))
        << "the project named is not open behind the question";
    EXPECT_TRUE(VisibleWindowsOf(program.processId(), "^untitled$").isEmpty());
    RunTool("xdotool", {"windowfocus", "--sync", question});
    RunTool("xdotool", {"key", "--clearmodifiers", "Return"});
    EXPECT_TRUE(WaitedFor([&] { return UpdateDialogShownBy(program.processId()); },
                          "the update dialog after OK", 60000))
        << "OK opened nothing";
    ASSERT_TRUE(StopWithSignal(program, SIGTERM, 15000)) << "still running after the stop";
}

// A stop (SIGTERM, SIGINT, or the terminal closing: SIGHUP) while the first start's update
// check offers a library in its dialog ends the program at once, as during the start's other
// questions: no preferences file appears.
TEST_F(LumivoraProgram, StopWhileTheStartUpUpdateDialogOffersALibraryChangesNoFile)
{
    if (!HaveTool("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    m_updates.Route("/updatecheck/FE.dat",
                    Reply(200, "Sparkle Pack.lv3\t1200\t/downloads/SparklePack.zip\n"));
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(m_config.Path() + "/sparkwright");
        const std::map<std::string, Bytes> before = FilesBelow(m_config.Path());
        QProcess program;
        program.setProcessEnvironment(m_env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        StartsWithDefaultHangUp(program);
        program.start(LV_LUMIVORA_EXE, {});
        ASSERT_TRUE(program.waitForStarted(10000));
        const bool shown = WaitUntil(
            [&] {
                return UpdateDialogShownBy(program.processId()) || program.state() == QProcess::NotRunning;
            },
            90000);
        ASSERT_TRUE(shown && program.state() == QProcess::Running) << "no update dialog at the start";
        const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
        if (dir != nullptr && HaveTool("import") && signal == SIGTERM)
        {
            QProcess import;
            import.start("import", {"-window", "root", QString(dir) + "/startup_update_dialog.png"});
            import.waitForFinished(20000);
        }
        ASSERT_TRUE(StopWithSignal(program, signal, 10000)) << "still running after the stop";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(FilesBelow(m_config.Path()), before);
    }
}

// The terminal Lumivora was started from closing (SIGHUP) quits it the way the Quit command
// does, as SIGTERM does: a normal end, the preferences written (the window's place kept).
TEST_F(LumivoraProgram, SighupQuitsAsQuitDoes)
{
    const std::string prefs = m_config.Path() + "/sparkwright/" + kPrefsFileName;
    QProcess program;
    program.setProcessEnvironment(m_env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    StartsWithDefaultHangUp(program);
    program.start(LV_LUMIVORA_EXE, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // Up once the start is over: the splash gone and the update check answered.
    const bool up = WaitUntil(
        [&] {
            return (WindowNamed("untitled", program.processId()) &&
                    m_updates.Requests("/updatecheck/APM.dat") > 0) ||
                   program.state() == QProcess::NotRunning;
        },
        90000);
    ASSERT_TRUE(up && program.state() == QProcess::Running) << "the main window did not show";
    WaitUntil([] { return false; }, 3500);
    ASSERT_FALSE(fs::exists(prefs));
    ASSERT_TRUE(StopWithSignal(program, SIGHUP, 15000)) << "still running after SIGHUP";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
    EXPECT_EQ(program.exitCode(), 0);
    CAppTestState state;
    const SPrefsLoadResult read = ReadPreferences(state);
    EXPECT_TRUE(read.bFileRead) << "no preferences written: the quit did not run";
}

// A stop (SIGTERM) ends the program even when its preferences cannot be written: the file is
// write-protected. The failure is said on standard error, no box waits for an answer, the file stays as it
// was.
TEST_F(LumivoraProgram, StopEndsTheProgramWhenThePreferencesCannotBeWritten)
{
    const fs::path folder = fs::path(m_config.Path()) / "sparkwright";
    const fs::path prefs = folder / kPrefsFileName;
    // The preferences of a first run, which has checked for updates: the next start is over
    // once its splash has gone.
    ASSERT_EQ(RunUntilWindow({}, "untitled"), 0);
    ASSERT_TRUE(fs::is_regular_file(prefs)) << "the first run wrote no preferences";
    const Bytes written = ReadFileBytes(prefs.string());
    // No write bit stops root too: the writers look at the mode, not only at what the system
    // would allow.
    fs::permissions(prefs, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    QProcess program;
    program.setProcessEnvironment(m_env);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(LV_LUMIVORA_EXE, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const bool up = WaitUntil(
        [&] {
            return WindowNamed("untitled", program.processId()) || program.state() == QProcess::NotRunning;
        },
        90000);
    ASSERT_TRUE(up && program.state() == QProcess::Running)
        << "the main window did not show: " << program.readAllStandardError().toStdString();
    // As in RunUntilWindow: the splash stays up for three seconds after the window shows.
    WaitUntil([] { return false; }, 3500);
    ASSERT_TRUE(StopWithSignal(program, SIGTERM, 30000)) << "still running 30 s after SIGTERM";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const std::string errors = program.readAllStandardError().toStdString();
    EXPECT_NE(errors.find("Lumivora: The preferences could not be saved"), std::string::npos) << errors;
    EXPECT_EQ(ReadFileBytes(prefs.string()), written);
}

// Every start, the first with empty folders and the next ones with the preferences it left:
// the splash shows for three seconds at least, and in every sample that has both the splash
// and the main window the splash is over the window. A library that cannot be read is reported
// while the splash is up: the message, which must be answered, stays over the splash.
TEST_F(LumivoraUnderWindowManager, SplashShowsOverTheMainWindowAndUnderAMessage)
{
    // The splash came and went again, with the main window up.
    const auto splashGone = [](const std::vector<SStackSample>& samples) {
        return !samples.empty() && samples.back().kinds.find('M') != std::string::npos &&
               samples.back().kinds.find('S') == std::string::npos &&
               std::any_of(samples.begin(), samples.end(),
                           [](const SStackSample& s) { return s.kinds.find('S') != std::string::npos; });
    };
    for (int run = 1; run <= 3; ++run)
    {
        const std::vector<SStackSample> samples = SampleStart(splashGone, "the splash to come and go");
        const SOverTimes splash = OverTimes(samples, 'S', 'M');
        EXPECT_GE(splash.nTogether, 0) << "run " << run << ": splash and main window never up together\n"
                                       << Describe(samples);
        EXPECT_EQ(splash.nUnder, 0) << "run " << run << ": the main window covered the splash\n"
                                    << Describe(samples);
        // Each change is heard a moment after it is made; at most a little later for one than
        // for the other, so the span heard is a little short at worst, never seconds.
        const qint64 shown = ShownSpan(samples, 'S');
        EXPECT_GE(shown, 3000 - kHeardLateMs) << "run " << run << ": the splash showed " << shown << " ms\n"
                                              << Describe(samples);
    }

    const std::string libraries = m_data.Path() + "/broken libraries";
    fs::create_directories(libraries);
    std::ofstream(libraries + "/Broken.lv3") << "no library in here";
    {
        CAppTestState state;
        LvApplyPreferenceDefaults(m_app);
        m_app.m_strLibraryFolder = (libraries + "/").c_str();
        m_app.m_strLibraryName = "Broken.lv3";
        m_app.m_bAutoUpdate = 0;
        const std::string prefs = m_config.Path() + "/sparkwright/" + kPrefsFileName;
        fs::create_directories(fs::path(prefs).parent_path());
        ASSERT_TRUE(LvSavePreferences(m_app, prefs).bSaved);
    }
    // The message has been up over the splash for a second's samples.
    const auto messageSeen = [](const std::vector<SStackSample>& samples) {
        const SOverTimes times = OverTimes(samples, 'B', 'S');
        return times.nTogether >= 0 && samples.back().nMs - times.nTogether > 1000;
    };
    const std::vector<SStackSample> samples =
        SampleStart(messageSeen, "the message and the splash up together");
    const SOverTimes message = OverTimes(samples, 'B', 'S');
    EXPECT_GE(message.nTogether, 0) << "the message and the splash were never up together\n"
                                    << Describe(samples);
    EXPECT_EQ(message.nUnder, 0) << "the splash covered the message\n" << Describe(samples);
}

namespace
{
// The window as the screen shows it: the root window's picture cut to the window's place, so
// the panes' own windows are in it where the screen has them. Null when it cannot be taken.
QImage ScreenOfWindow(const QProcessEnvironment& env, const QString& id, const QString& file)
{
    const QString info = RunTool("xwininfo", {"-id", id}, env);
    const auto value = [&info](const QString& key) {
        const qsizetype at = info.indexOf(key);
        return at < 0 ? -1 : info.mid(at + key.size()).section('\n', 0, 0).trimmed().toInt();
    };
    const QRect place(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
                      value("Height:"));
    if (place.width() <= 0 || place.height() <= 0)
        return {};
    QProcess import;
    import.setProcessEnvironment(env);
    import.start("import", {"-window", "root", file});
    if (!import.waitForFinished(20000) || import.exitCode() != 0)
        return {};
    const QImage root(file);
    return root.isNull() ? QImage() : root.copy(place).convertToFormat(QImage::Format_RGB32);
}

// The share of pixels where a colour channel differs by more than a rounding step.
double ChangedShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    qint64 changed = 0;
    for (int y = 0; y < a.height(); ++y)
    {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qRed(ra[x]) - qRed(rb[x])) > 2 || std::abs(qGreen(ra[x]) - qGreen(rb[x])) > 2 ||
                std::abs(qBlue(ra[x]) - qBlue(rb[x])) > 2)
                ++changed;
    }
    return double(changed) / (double(a.width()) * a.height());
}

// Whether the first rows of both pictures (the menu bar) hold the same pixels.
bool SameRows(const QImage& a, const QImage& b, int rows)
{
    if (a.width() != b.width() || a.height() < rows || b.height() < rows)
        return false;
    for (int y = 0; y < rows; ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<std::size_t>(a.width()) * 4) != 0)
            return false;
    return true;
}

// Whether xwininfo reports the window as viewable.
bool Viewable(const QProcessEnvironment& env, const QString& id)
{
    return RunTool("xwininfo", {"-id", id}, env).contains("Map State: IsViewable");
}
} // namespace

// Minimised and restored, unmapped and mapped again, or made smaller and given its size back,
// each with real X requests under a window manager: the main window's picture is the one it
// showed before (the stage stands still, the emitter preview plays nothing), the menu bar's
// pixels are unchanged, and the stage and the preview draw in their own places, not from the
// window's corner over the menu bar and the panels, with the stage's place left black.
TEST_F(LumivoraUnderWindowManager, PanesDrawInTheirOwnPlacesAfterMinimiseUnmapAndResize)
{
    if (!HaveTool("xdotool") || !HaveTool("import"))
        GTEST_SKIP() << "xdotool and import (imagemagick) are needed";
    const QProcessEnvironment& env = m_env;
    QProcess program;
    program.setProcessEnvironment(m_env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(LV_LUMIVORA_EXE, {QString::fromStdString(DemoProjectPath())});
    ASSERT_TRUE(program.waitForStarted(10000));
    QString id;
    const bool shown = WaitUntil(
        [&] {
            // --all: without it xdotool takes a window matching any one condition, and a pane's
            // own native window of the program may come first.
            id = RunTool("xdotool",
                         {"search", "--all", "--onlyvisible", "--pid", QString::number(program.processId()),
                          "--name", "^Demo$"},
                         env)
                     .section('\n', 0, 0)
                     .trimmed();
            return !id.isEmpty() || program.state() == QProcess::NotRunning;
        },
        90000);
    ASSERT_TRUE(shown && !id.isEmpty()) << "the demo's window did not show";

    const QString folder = QString::fromStdString(m_state.Path());
    int shots = 0;
    const auto shoot = [&] {
        return ScreenOfWindow(env, id, folder + "/shot" + QString::number(shots++ % 4) + ".png");
    };
    // The splash goes after three seconds and the stage draws the demo's first frame: the
    // picture to keep is the one that stays.
    QImage before;
    ASSERT_TRUE(WaitedFor(
        [&] {
            const QImage now = shoot();
            const bool still = !before.isNull() && ChangedShare(before, now) < 0.001;
            before = now;
            return still;
        },
        "the main window's picture to settle", 90000));
    constexpr int kMenuRows = 18;

    const struct
    {
        const char* what;
        QStringList away, back;
    } cases[] = {
        {"minimised and restored", {"windowminimize", id}, {"windowactivate", id}},
        {"unmapped and mapped again", {"windowunmap", id}, {"windowmap", id}},
        {"made smaller and given its size back",
         {"windowsize", id, QString::number(before.width() - 240), QString::number(before.height() - 160)},
         {"windowsize", id, QString::number(before.width()), QString::number(before.height())}},
    };
    const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RunTool("xdotool", c.away, env);
        if (c.away.front() != "windowsize")
            EXPECT_TRUE(
                WaitedFor([&] { return !Viewable(env, id); }, "the window to leave the screen", 20000));
        else
            EXPECT_TRUE(WaitedFor([&] { return shoot().width() == before.width() - 240; },
                                  "the window to become smaller", 20000));
        RunTool("xdotool", c.back, env);
        ASSERT_TRUE(WaitedFor([&] { return Viewable(env, id); }, "the window to come back", 20000));
        // The picture is drawn again a moment after the window is back; one the same as before
        // is waited for, and the last one taken is what is judged.
        QImage after;
        WaitUntil(
            [&] {
                after = shoot();
                return SameRows(before, after, kMenuRows) && ChangedShare(before, after) < 0.01;
            },
            30000);
        if (dir != nullptr && c.away.front() == "windowminimize")
            after.save(QString(dir) + "/lumivora_after_restore.png");
        ASSERT_EQ(after.size(), before.size());
        EXPECT_TRUE(SameRows(before, after, kMenuRows)) << "the menu bar's pixels changed";
        EXPECT_LT(ChangedShare(before, after), 0.01) << "the window's picture is not the one before";
    }
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(30000));
}
