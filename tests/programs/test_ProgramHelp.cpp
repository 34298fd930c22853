// --help and -h of every program the build makes, run as a person runs them from a terminal,
// with a display and without one: the use is printed on standard output, the program ends at
// once with status 0, and no window or file comes of it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace
{
// Outcome of one run. The defaults stand for a run that could not be set up or was killed at the
// deadline: bEnded stays false and nStatus stays -1, while the strings hold whatever was read
// until then.
struct SRun
{
    bool bEnded = false;
    int nStatus = -1;
    std::string strOut, strErr;
};

// Milliseconds on the monotonic clock, so a change of the system time cannot stretch or cut a
// deadline. Only differences between two calls mean anything: 12 s and 345,678,901 ns give 12345.
long long NowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Runs the program with the arguments and the environment changes (NAME=VALUE sets, NAME alone
// removes), reading both outputs; a program still running after the time is killed.
SRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& env, int timeoutMs)
{
    SRun run;
    int out[2], err[2];
    // Close-on-exec drops the pipe descriptors when the program starts; the copies dup2 makes on 1
    // and 2 don't carry the flag and stay open.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return run;
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(out[1], 1);
        dup2(err[1], 2);
        // Applied in the child, so the test's own environment stays unchanged for later runs.
        for (const std::string& e : env)
        {
            // The first '=' splits name from value, so a value may hold further ones:
            // "HOME=/tmp/x" splits at 4.
            const std::size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process; 127 then fails the status checks.
        _exit(127);
    }
    // The parent must give up its write ends, or the reads below would never see end of file and
    // each run would last until the deadline.
    close(out[1]);
    close(err[1]);
    // One deadline covers both the reading and the wait for the exit.
    const long long end = NowMs() + timeoutMs;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    // Both pipes are drained together, so a program filling one cannot block while the other is
    // being read. The 100 ms poll lets the deadline be checked even when nothing arrives.
    while (open > 0 && NowMs() < end)
    {
        if (poll(fds, 2, 100) <= 0)
            continue;
        for (pollfd& f : fds)
        {
            // A writer that closed without leaving data may report POLLHUP alone; the read then
            // returns 0 and ends that stream. poll ignores entries whose descriptor is -1.
            if (f.fd < 0 || (f.revents & (POLLIN | POLLHUP)) == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(f.fd, buffer, sizeof buffer);
            if (n <= 0)
            {
                close(f.fd);
                f.fd = -1;
                --open;
                continue;
            }
            (f.fd == out[0] ? run.strOut : run.strErr).append(buffer, static_cast<std::size_t>(n));
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int status = 0;
    pid_t waited = 0;
    // A program can close its outputs before it exits, so the end is polled for. waitpid is called
    // at least once, even past the deadline, so a program that has just ended still counts.
    while ((waited = waitpid(pid, &status, WNOHANG)) == 0 && NowMs() < end)
        usleep(20000);
    // The second waitpid blocks until the killed child is reaped, so no zombie is left.
    if (waited != pid)
    {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return run;
    }
    run.bEnded = true;
    // Death by a signal becomes 128 plus its number, as shells report it: signal 11 gives 139,
    // never mistaken for status 0.
    run.nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}
} // namespace

TEST(ProgramHelp, EveryProgramPrintsItsUseAndEndsWithStatusZero)
{
    const struct
    {
        const char* name;
        const char* path;
        const char* usage;
    } programs[] = {
        {"Lumivora", LV_LUMIVORA_EXE, "Lumivora"},
        {"LvRender", LV_LVRENDER_EXE, "LvRender"},
        // Installed beside LvRender and started by hand as often: it is LvRender with its window.
        {"LvRenderWindow", LV_RENDERWINDOW_EXE, "LvRender"},
        {"LvRenderBatch", LV_BATCH_EXE, "LvRenderBatch"},
        {"Lumiscope", LV_LUMISCOPE_EXE, "Lumiscope"},
        {"LumivoraQuickLook", LV_QUICKLOOK_EXE, "LumivoraQuickLook"},
        {"swupdate", LV_SWUPDATE_EXE, "swupdate"},
    };
    // Empty folders of its own for each run: a program that started instead of printing its use
    // would leave its preferences or a log there.
    std::string base = (std::filesystem::temp_directory_path() / "lv-help.XXXXXX").string();
    // mkdtemp replaces the X's in place, so the folder's real name is in base only after this
    // call.
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    const std::string home = base;
    const std::vector<std::string> folders{"XDG_CONFIG_HOME=" + home + "/config",
                                           "XDG_DATA_HOME=" + home + "/data",
                                           "XDG_STATE_HOME=" + home + "/state", "HOME=" + home};
    std::vector<std::string> noDisplay = folders;
    noDisplay.insert(noDisplay.end(), {"DISPLAY", "WAYLAND_DISPLAY"});
    const struct
    {
        const char* what;
        const std::vector<std::string>* env;
    } places[] = {{"on the test's display", &folders}, {"without a display", &noDisplay}};

    // Seven programs, two words and two places make 28 runs sharing the same folders; the search
    // for leftovers afterwards covers them all.
    for (const auto& p : programs)
        for (const char* word : {"--help", "-h"})
            for (const auto& place : places)
            {
                SCOPED_TRACE(std::string(p.name) + " " + word + " " + place.what);
                const SRun run = RunProgram(p.path, {word}, *place.env, 30000);
                ASSERT_TRUE(run.bEnded) << "still running after 30 s: it started instead of printing its use";
                EXPECT_EQ(run.nStatus, 0) << run.strErr;
                const std::string usage = std::string("usage: ") + p.usage;
                // rfind from position 0 is a prefix test. The character after the name must be a
                // space or a newline, so "usage: LvRenderBatch" does not pass for LvRender; the
                // size check keeps that index inside the text.
                EXPECT_TRUE(run.strOut.rfind(usage, 0) == 0 && run.strOut.size() > usage.size() &&
                            (run.strOut[usage.size()] == ' ' || run.strOut[usage.size()] == '\n'))
                    << run.strOut;
                EXPECT_NE(run.strOut.find("--help"), std::string::npos) << run.strOut;
                // Without its first letter the phrase matches both "Exit status" and "exit
                // status".
                EXPECT_NE(run.strOut.find("xit status"), std::string::npos) << "no exit statuses:\n"
                                                                            << run.strOut;
                EXPECT_EQ(run.strErr, "");
            }
    // Nothing was written: no preferences, no log.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        left.push_back(entry.path().string());
    // The message is built only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(left.empty()) << "written by a help run: " << left.front();
    std::filesystem::remove_all(home);
}

// A line a program refuses tells the person at the terminal where its use is explained.
TEST(ProgramHelp, ARefusedLineNamesHelp)
{
    std::string home = (std::filesystem::temp_directory_path() / "lv-refused.XXXXXX").string();
    ASSERT_NE(mkdtemp(home.data()), nullptr);
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + home + "/config",
                                       "XDG_DATA_HOME=" + home + "/data",
                                       "XDG_STATE_HOME=" + home + "/state",
                                       "HOME=" + home,
                                       "DISPLAY",
                                       "WAYLAND_DISPLAY"};
    // The expected status differs by program: 4 for LvRender, 2 for LumivoraQuickLook, 1 for
    // swupdate.
    const struct
    {
        const char* path;
        std::vector<std::string> args;
        int status;
        const char* hint;
    } cases[] = {
        {LV_LVRENDER_EXE, {}, 4, "LvRender --help"},
        {LV_LVRENDER_EXE,
         {"-in", home + "/p.lp3", "-out", home + "/o.png", "-start", "abc"},
         4,
         "LvRender --help"},
        {LV_QUICKLOOK_EXE, {"-s", "64", home + "/a.lv3"}, 2, "LumivoraQuickLook --help"},
        {LV_QUICKLOOK_EXE, {"-s", "huge", home + "/a.lv3", home + "/a.png"}, 2, "LumivoraQuickLook --help"},
        {LV_SWUPDATE_EXE, {"-x"}, 1, "swupdate --help"},
    };
    for (const auto& c : cases)
    {
        // The last argument tells apart cases of one program; the first case has none, and back()
        // must not be called on an empty vector.
        SCOPED_TRACE(std::string(c.path) + " " + (c.args.empty() ? "" : c.args.back()));
        const SRun run = RunProgram(c.path, c.args, env, 30000);
        ASSERT_TRUE(run.bEnded);
        EXPECT_EQ(run.nStatus, c.status) << run.strErr;
        // The hint is looked for on standard error, anywhere in the text, so the wording around it
        // may change.
        EXPECT_NE(run.strErr.find(c.hint), std::string::npos) << run.strErr;
    }
    std::filesystem::remove_all(home);
}
