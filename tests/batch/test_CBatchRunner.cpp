// The runner with a fake renderer: which jobs run, what each row ends as, and Stop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>

#include "CBatchRunner.h"
#include "CRenderBatch.h"
#include "support_batch.h"

namespace fs = std::filesystem;

namespace
{

// One application serves all tests of the process and is never deleted. Qt keeps referring to argc
// and argv for as long as the application lives, which is why they are static and not locals.
QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "lvbatch_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Handles Qt events until done() holds, and returns false when timeoutMs passes first. done() is
// asked before any event is handled, so a condition that already holds returns at once. With a
// done() that is always false it serves as a plain wait during which events still run.
bool RunEvents(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        App().processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Each test gets its own object of this type, and so a new folder with no log in it. The log's
// name reaches the fake renderer through the environment, which must be set before a job starts.
struct BatchRunner : ::testing::Test
{
    void SetUp() override
    {
        // The application has to exist before a test builds a runner.
        App();
        log = folder.Path() / "argv.log";
        ::setenv("LV_FAKE_RENDER_LOG", log.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("LV_FAKE_RENDER_LOG"); }

    // One job per output name; the fake renderer ends as the name asks.
    std::vector<std::string> Entries(const std::vector<std::string>& outputs)
    {
        // The entries come from the batch itself, so the runner is given the same text that a
        // user's queue would hold.
        CRenderBatch b;
        for (const std::string& o : outputs)
            b.ButtonAdd("/p/in.lp3", (folder.Path() / o).string());
        // m_cmdList has slots beyond the jobs added, so only the first m_nCount are taken.
        return {b.m_cmdList.begin(), b.m_cmdList.begin() + b.m_nCount};
    }

    // The log does not exist until a renderer has written to it, and that counts as no calls.
    std::size_t Calls() const { return fs::exists(log) ? ReadFakeRenderLog(log).size() : 0; }

    StTempFolder folder;
    fs::path log;
};

} // namespace

// The first job that does not render ends the run, and the rows after it stay "waiting". The
// number of calls proves that those jobs were not started, which the row texts alone would not.
TEST_F(BatchRunner, StatusesStopTheRunWhereTheyShould)
{
    // The fake renderer prints the same error line for every status<n> name, but the exit code
    // decides how the row reads: 2 and 3 show that line after "failed:", while 1 reads
    // "cancelled". A crash has a text of its own.
    const struct
    {
        std::vector<std::string> outputs;
        std::vector<std::string> rows;
        std::size_t calls;
        std::string summary;
    } cases[] = {
        {{"a.png", "b.png", "c.png"}, {"rendered", "rendered", "rendered"}, 3, "All 3 jobs rendered."},
        {{"a.png"}, {"rendered"}, 1, "The job was rendered."},
        {{"a.png", "status2.png", "c.png"},
         {"rendered", "failed: the fake renderer was asked to fail", "waiting"},
         2,
         "Job 2 of 3 stopped the run: failed: the fake renderer was asked to fail"},
        {{"status3.png", "b.png"},
         {"failed: the fake renderer was asked to fail", "waiting"},
         1,
         "Job 1 of 2 stopped the run: failed: the fake renderer was asked to fail"},
        {{"status1.png", "b.png"}, {"cancelled", "waiting"}, 1, "Job 1 of 2 stopped the run: cancelled"},
        {{"a.png", "crash.png", "c.png"},
         {"rendered", "failed: the renderer crashed", "waiting"},
         2,
         "Job 2 of 3 stopped the run: failed: the renderer crashed"},
    };
    for (const auto& c : cases)
    {
        // The fake renderer appends to its log, so calls of the previous case would be counted in
        // this one.
        fs::remove(log);
        CBatchRunner runner(LV_FAKE_RENDER);
        std::vector<std::string> frames;
        // Frame rows are replaced as a job goes on and are gone by the end of the run, so they are
        // collected at each change.
        runner.SetChangeHandler([&] {
            for (const std::string& row : runner.RowTexts())
                if (row.rfind("Frame ", 0) == 0)
                    frames.push_back(row);
        });
        ASSERT_TRUE(runner.Start(Entries(c.outputs)));
        EXPECT_TRUE(runner.IsRunning());
        EXPECT_EQ(runner.JobText(), "Job 1 of " + std::to_string(c.outputs.size()));
        // A second Start during a run is refused. It must not disturb the run either: the rows and
        // calls checked below are those of the first Start.
        EXPECT_FALSE(runner.Start(Entries(c.outputs)));
        ASSERT_TRUE(RunEvents([&] { return !runner.IsRunning(); }));
        EXPECT_EQ(runner.RowTexts(), c.rows);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(runner.Summary(), c.summary);
        // Each case has at least one job that reports a frame, even the failing status jobs, so an
        // empty list means that progress never reached the rows.
        EXPECT_FALSE(frames.empty());
    }
}

TEST_F(BatchRunner, EachJobGetsItsEntrysArguments)
{
    // An apostrophe, a command substitution, double quotes, backquotes and a backslash at the end,
    // all in one folder name.
    const std::string odd = "it's $(touch X) \"q\" `x` \\";
    fs::create_directory(folder.Path() / odd);
    CBatchRunner runner(LV_FAKE_RENDER);
    CRenderBatch b;
    // m_bBlur is false by default, so no longer taking blur from the project adds -noblur. This
    // shows an option arriving as an argument of its own after the odd paths.
    b.m_bBlurFromLPF = false;
    b.ButtonAdd((folder.Path() / odd / "in.lp3").string(), (folder.Path() / odd / "out.png").string());
    ASSERT_TRUE(runner.Start({b.m_cmdList[0]}));
    ASSERT_TRUE(RunEvents([&] { return !runner.IsRunning(); }));
    const auto calls = ReadFakeRenderLog(log);
    ASSERT_EQ(calls.size(), 1u);
    // The fake renderer logs from argv[1] on, so its own path is not in the list.
    EXPECT_EQ(calls[0], (std::vector<std::string>{"-in", (folder.Path() / odd / "in.lp3").string(), "-out",
                                                  (folder.Path() / odd / "out.png").string(), "-noblur"}));
    EXPECT_FALSE(fs::exists(folder.Path() / odd / "X"));
}

// An empty path and a path to no file behave alike. Start still returns true; the failure shows
// only later, on the first row, and ends the run like a failed job.
TEST_F(BatchRunner, MissingRendererCannotStart)
{
    for (const fs::path& renderer : {fs::path(), folder.Path() / "no-such-LvRender"})
    {
        CBatchRunner runner(renderer);
        ASSERT_TRUE(runner.Start(Entries({"a.png", "b.png"})));
        ASSERT_TRUE(RunEvents([&] { return !runner.IsRunning(); }));
        EXPECT_EQ(runner.RowTexts(), (std::vector<std::string>{"could not start", "waiting"}));
        // Only the beginning is compared, so the summary may go on after "could not start".
        EXPECT_EQ(runner.Summary().rfind("Job 1 of 2 stopped the run: could not start", 0), 0u)
            << runner.Summary();
    }
}

TEST_F(BatchRunner, StopEndsTheJobAtTheFrameItReached)
{
    // The fake renderer writes its last frame number here. The variable is set before Start
    // because a child process receives its environment when it is created.
    const fs::path stopped = folder.Path() / "stopped";
    ::setenv("LV_FAKE_RENDER_STOPPED", stopped.c_str(), 1);
    CBatchRunner runner(LV_FAKE_RENDER);
    ASSERT_TRUE(runner.Start(Entries({"a.png", "slow.png", "c.png"})));
    // The blank after the 3 matters: without it "Frame 30" would match as well. Reaching frame 3
    // proves that the job is under way when Stop is called.
    ASSERT_TRUE(RunEvents([&] { return runner.RowTexts()[1].rfind("Frame 3 ", 0) == 0; }));
    EXPECT_EQ(runner.RowTexts()[0], "rendered");
    EXPECT_EQ(runner.JobText(), "Job 2 of 3");
    runner.Stop();
    ASSERT_TRUE(RunEvents([&] { return !runner.IsRunning(); }));
    ::unsetenv("LV_FAKE_RENDER_STOPPED");
    // The frame the renderer itself says it stopped after.
    const std::string frame = ReadBytes(stopped);
    // The renderer may finish more frames between the row showing 3 and the signal reaching it, so
    // the expected number is read from its file and not fixed at 3. An empty text would mean that
    // it did not end through its stop path.
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(runner.RowTexts(),
              (std::vector<std::string>{"rendered", "stopped at frame " + frame, "waiting"}));
    EXPECT_EQ(Calls(), 2u);
    EXPECT_EQ(runner.Summary(), "Job 2 of 3 was stopped at frame " + frame + ".");
}

// Hold lets the current job finish but keeps the next from starting, and the run counts as running
// in between. The first job renders 10 frames of 20 ms, about 200 ms.
TEST_F(BatchRunner, HeldRunStartsNoNextJobUntilReleased)
{
    // Released: the next job starts then, and the run ends as it would have.
    {
        CBatchRunner runner(LV_FAKE_RENDER);
        runner.Hold();
        ASSERT_TRUE(runner.Start(Entries({"frames10.png", "b.png"})));
        ASSERT_TRUE(RunEvents([&] { return runner.RowTexts()[0] == "rendered"; }));
        // A wait of 300 ms with events running, so that a next job started in spite of the hold
        // would show in the row and in the log. The false result is expected.
        RunEvents([] { return false; }, 300);
        EXPECT_TRUE(runner.IsRunning());
        EXPECT_EQ(runner.RowTexts()[1], "waiting");
        EXPECT_EQ(Calls(), 1u);
        runner.Release();
        ASSERT_TRUE(RunEvents([&] { return !runner.IsRunning(); }));
        EXPECT_EQ(runner.RowTexts(), (std::vector<std::string>{"rendered", "rendered"}));
        EXPECT_EQ(Calls(), 2u);
        EXPECT_EQ(runner.Summary(), "All 2 jobs rendered.");
    }
    // Stopped while held between two jobs: nothing more runs, at once.
    fs::remove(log);
    // A new runner for the second half, with the log removed above so that the calls start again
    // from none.
    CBatchRunner runner(LV_FAKE_RENDER);
    runner.Hold();
    ASSERT_TRUE(runner.Start(Entries({"frames10.png", "b.png"})));
    ASSERT_TRUE(RunEvents([&] { return runner.RowTexts()[0] == "rendered"; }));
    runner.Stop();
    // Checked without handling events in between: no renderer is running at this point, so Stop
    // has nothing to wait for and ends the run itself.
    EXPECT_FALSE(runner.IsRunning());
    // Releasing after the stop must not bring the run back; the wait that follows gives a wrongly
    // started job time to appear.
    runner.Release();
    RunEvents([] { return false; }, 300);
    EXPECT_EQ(runner.RowTexts(), (std::vector<std::string>{"rendered", "waiting"}));
    EXPECT_EQ(Calls(), 1u);
    // No job was cut short, so the text names the last finished job and no frame.
    EXPECT_EQ(runner.Summary(), "Stopped after job 1 of 2.");
}
