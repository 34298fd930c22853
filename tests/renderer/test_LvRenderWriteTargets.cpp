// LvRender's command line against what may be under the names it writes: each numbered still
// of the range, the movie and the compressor-settings file. A name it may not replace ends
// the run with status 3 before anything is written, naming the file and the reason; through a
// link to a regular file the file is written. A file another user swaps in for the one being
// written fails the render (status 2) and is never put in place as LvRender's. Run as an unprivileged user.
#include "LvWriteTargets.h"
#include "support_ProjectScene.h"
#include "support_RenderTest.h"
#include "support_Spawn.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
class LvRenderWriteTargets : public CWriteTargetRows<>
{
protected:
    void SetUp() override
    {
        // The unprivileged user reads the project and keeps its preferences and log here.
        for (const StTempXdgHome* home : {&m_config, &m_state})
            fs::permissions(home->Path(), fs::perms::all);
        m_project = m_config.Path() + "/p.lp3";
        ASSERT_TRUE(CSceneProject(SSceneSpec()).Write(m_project, m_fixture));
        fs::permissions(m_project, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }

    // Runs LvRender as the saving user with the switches that follow "-in PROJECT".
    SWriteOutcome Render(const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv = SavingUserPrefix();
        argv.insert(argv.end(), {LVRENDER_EXE, "-in", m_project});
        argv.insert(argv.end(), args.begin(), args.end());
        const fs::path err = fs::path(m_state.Path()) / "stderr.txt";
        const int status = WaitProgram(SpawnProgram(argv, fs::path(m_state.Path()) / "stdout.txt", err));
        const std::string text = ReadWholeFile(err);
        // A refusal is a mistake in the line: status 3, as for a path that does not resolve. A
        // save another program spoiled failed in the render: status 2.
        if (status != 0)
        {
            EXPECT_EQ(status, text.find("replaced by another program") != std::string::npos ? 2 : 3) << text;
        }
        return {status == 0, text};
    }

    StTempXdgHome m_config{"XDG_CONFIG_HOME", "lvrender-config"};
    StTempXdgHome m_state{"XDG_STATE_HOME", "lvrender-state"};
    std::string m_project;
    SProjectFixture m_fixture;
};
} // namespace

LV_EACH_WRITE_TARGET(LvRenderWriteTargets);

TEST_P(LvRenderWriteTargets, NumberedStill)
{
    // The name typed is never written: only the frames' names count.
    RunWriteTargetRow(GetParam(), "s0002.png", [&](const fs::path& folder) {
        return Render({"-out", (folder / "s.png").string(), "-start", "1", "-end", "3"});
    });
}

TEST_P(LvRenderWriteTargets, Movie)
{
    RunWriteTargetRow(GetParam(), "m.mov", [&](const fs::path& folder) {
        return Render({"-out", (folder / "m.mov").string(), "-start", "1", "-end", "1"});
    });
}

TEST_P(LvRenderWriteTargets, SavedCompressorSettings)
{
    RunWriteTargetRow(GetParam(), "c.codec", [&](const fs::path& folder) {
        return Render({"-out", (folder / "x.mov").string(), "-start", "1", "-end", "1",
                       "-savecompressorsettings", (folder / "c.codec").string()});
    });
}

// Two renders into one folder at once: each looks through the folder for killed renders'
// leftovers while the other writes its frames, and never takes one the other is writing. Every
// frame of both is written, both end with status 0 and nothing hidden is left.
class LvRenderSharedFolder : public LvRenderWriteTargets
{
};

TEST_F(LvRenderSharedFolder, TwoRendersIntoOneFolderAtOnce)
{
    constexpr int kRounds = 20;
    const std::vector<std::string> arrNames = {"a", "b"};
    for (int nRound = 0; nRound < kRounds; ++nRound)
    {
        SCOPED_TRACE("round " + std::to_string(nRound));
        CSharedFolder folder;
        std::vector<SSpawned> arrRuns;
        for (const std::string& name : arrNames)
            arrRuns.push_back(
                SpawnProgram({LVRENDER_EXE, "-in", m_project, "-out",
                              (folder.Root() / (name + ".png")).string(), "-start", "1", "-end", "3"},
                             fs::path(m_state.Path()) / ("stdout-" + name + ".txt"),
                             fs::path(m_state.Path()) / ("stderr-" + name + ".txt")));
        for (std::size_t i = 0; i < arrRuns.size(); ++i)
        {
            const std::optional<int> status = WaitProgramFor(arrRuns[i], std::chrono::minutes(5));
            ASSERT_TRUE(status.has_value()) << "the render of " << arrNames[i] << " did not end in 5 minutes";
            EXPECT_EQ(*status, 0) << ReadWholeFile(fs::path(m_state.Path()) /
                                                   ("stderr-" + arrNames[i] + ".txt"));
        }
        std::vector<std::string> arrWant;
        for (const std::string& name : arrNames)
            for (const char* pszFrame : {"0001", "0002", "0003"})
                arrWant.push_back(name + pszFrame + ".png");
        std::vector<std::string> arrFound;
        for (const auto& entry : fs::directory_iterator(folder.Root()))
            arrFound.push_back(entry.path().filename().string());
        std::sort(arrFound.begin(), arrFound.end());
        EXPECT_EQ(arrFound, arrWant);
    }
}

// LvRender's movie save met by the system at its steps, through strace's fault injection (placed
// at a system call, not timed): killed before its file is synced or before the rename, nothing
// takes the name; killed after it, the whole movie has it; the next render removes what a
// killed one left. A file system without locks saves all the same, and a folder that cannot be
// synced fails the render, saying so.
TEST_F(LvRenderSharedFolder, AMovieSaveMetAtItsStepsByTheSystem)
{
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no strace to inject the system's answers";
    const auto render = [&](const fs::path& folder, const std::string& inject) {
        std::vector<std::string> argv;
        if (!inject.empty())
            argv = {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=" + inject};
        argv.insert(argv.end(), {LVRENDER_EXE, "-in", m_project, "-out", (folder / "m.mov").string(),
                                 "-start", "1", "-end", "2"});
        const std::optional<int> status =
            WaitProgramFor(SpawnProgram(argv, fs::path(m_state.Path()) / "stdout.txt",
                                        fs::path(m_state.Path()) / "stderr.txt"),
                           std::chrono::minutes(5));
        return status.value_or(-1);
    };
    CSharedFolder reference;
    ASSERT_EQ(render(reference.Root(), ""), 0);
    const std::string movie = ReadWholeFile(reference.Root() / "m.mov");
    ASSERT_FALSE(movie.empty());
    // strace itself could not run here (no ptrace): nothing to inject with.
    {
        CSharedFolder probe;
        if (render(probe.Root(), "flock:error=ENOLCK") != 0 && !fs::exists(probe.Root() / "m.mov"))
            GTEST_SKIP() << "strace cannot run LvRender here: "
                         << ReadWholeFile(fs::path(m_state.Path()) / "stderr.txt");
    }
    constexpr int kKilled = 128 + 9;
    struct SCase
    {
        const char* pszLabel;
        const char* pszInject;
        int nStatus;
        bool bMovie;         // the name holds the whole movie afterwards
        const char* pszSaid; // on standard error, or null
    };
    // The movie's file is synced first, then its folder once the movie has its name.
    for (const SCase& c :
         {SCase{"killed before its file is synced", "fsync:signal=KILL:when=1", kKilled, false, nullptr},
          SCase{"killed before the rename", "renameat2:signal=KILL:when=1", kKilled, false, nullptr},
          SCase{"killed after the rename", "fsync:signal=KILL:when=2", kKilled, true, nullptr},
          SCase{"no locks", "flock:error=ENOLCK", 0, true, nullptr},
          SCase{"the folder cannot be synced", "fsync:error=EIO:when=2", 2, true, "cannot flush the folder"}})
    {
        SCOPED_TRACE(c.pszLabel);
        CSharedFolder folder;
        EXPECT_EQ(render(folder.Root(), c.pszInject), c.nStatus);
        const std::string said = ReadWholeFile(fs::path(m_state.Path()) / "stderr.txt");
        if (c.pszSaid)
        {
            EXPECT_NE(said.find(c.pszSaid), std::string::npos) << said;
        }
        std::error_code ec;
        if (c.bMovie)
        {
            EXPECT_TRUE(ReadWholeFile(folder.Root() / "m.mov") == movie) << "the movie is not whole";
        }
        else
        {
            EXPECT_FALSE(fs::exists(fs::symlink_status(folder.Root() / "m.mov", ec)));
        }
        ASSERT_EQ(render(folder.Root(), ""), 0);
        std::vector<std::string> arrLeft;
        for (const auto& entry : fs::directory_iterator(folder.Root()))
            arrLeft.push_back(entry.path().filename().string());
        EXPECT_EQ(arrLeft, std::vector<std::string>{"m.mov"});
        EXPECT_TRUE(ReadWholeFile(folder.Root() / "m.mov") == movie);
    }
}
