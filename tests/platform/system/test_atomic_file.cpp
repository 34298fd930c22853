#include "AtomicFile.h"
#include "FolderSyncs.h"
#include "support_tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// How many of this process's descriptors are open on the folder, as the system lists them.
std::size_t DescriptorsOpenOn(const std::string& folder)
{
    std::size_t nOpen = 0;
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec))
    {
        std::error_code unreadable;
        if (fs::read_symlink(entry.path(), unreadable) == real)
            ++nOpen;
    }
    return nOpen;
}

// Lowers the file-size limit for one test, so writes past it fail with EFBIG the way a full
// disk fails them.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = m_old;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// A save of the target in a child process killed halfway: its temporary opened and partly
// written, never renamed.
::testing::AssertionResult SaveKilledHalfway(const std::string& target)
{
    const pid_t child = fork();
    if (child < 0)
        return ::testing::AssertionFailure() << "no child process";
    if (child == 0)
    {
        AtomicFile file(target);
        if (file.Open() && file.Write("half written", 12))
            std::fflush(file.File());
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return ::testing::AssertionFailure() << "the child was not reaped";
    if (!WIFSIGNALED(status))
        return ::testing::AssertionFailure() << "the save ended by itself, status " << status;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(AtomicFile, SavesNewFilesAndReplacesOldOnes)
{
    TempDir dir;
    const std::string target = dir / "library.lv3";
    std::string error;
    ASSERT_TRUE(SaveFileAtomically(target, "first", 5, &error)) << error;
    EXPECT_EQ(ReadFile(target), "first");

    chmod(target.c_str(), 0640);
    AtomicFile file(target);
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(fs::path(file.TempPath()).parent_path(), dir.Path()) << "written beside the target";
    ASSERT_NE(file.File(), nullptr);
    std::fputs("second ", file.File());
    ASSERT_TRUE(file.Write("version", 7));
    EXPECT_EQ(ReadFile(target), "first") << "the old file stays until the commit";
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(ReadFile(target), "second version");

    struct stat st
    {
    };
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the old file's permissions carry over";
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"library.lv3"});
}

TEST(AtomicFile, FailedWriteLeavesTheOldFileIntact)
{
    TempDir dir;
    const std::string target = dir / "project.lp3";
    WriteFile(target, "old contents");
    const std::vector<char> big(256 * 1024, 'x');

    std::string error;
    {
        ScopedFileSizeLimit limit(4096);
        EXPECT_FALSE(SaveFileAtomically(target, big.data(), big.size(), &error));
    }
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFile(target), "old contents");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"project.lp3"}) << "no stray file is left";
}

TEST(AtomicFile, AbandonedOrUncommittedSavesChangeNothing)
{
    TempDir dir;
    const std::string target = dir / "prefs";
    WriteFile(target, "old");
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("new", 3));
        // Leaves scope without Commit, as an exception during writing would.
    }
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("new", 3));
        file.Abandon();
        EXPECT_FALSE(file.Commit());
        EXPECT_FALSE(file.Write("more", 4));
    }
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"prefs"});
}

// Files written out early and committed with their folders' syncs put off are in place at once;
// the folders wait for one sync each, however many files they took, so a long sequence holds one
// descriptor for its folder, not one per still.
TEST(AtomicFile, CommitsWhoseFolderSyncWaitsHoldEachFolderOnce)
{
    TempDir dir;
    fs::create_directory(dir / "b");
    FolderSyncs folders;
    const std::vector<std::string> targets = {dir / "a1", dir / "a2", dir / "b/b1", dir / "a3"};
    for (const std::string& target : targets)
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.Open()) << file.Error();
        ASSERT_TRUE(file.Write(target.data(), target.size()));
        ASSERT_TRUE(file.StartWriteOut()) << file.Error();
        ASSERT_TRUE(file.Commit(&folders)) << file.Error();
        EXPECT_EQ(ReadFile(target), target);
    }
    EXPECT_EQ(DescriptorsOpenOn(dir.Path()), 1u);
    EXPECT_EQ(DescriptorsOpenOn(dir / "b"), 1u);
    EXPECT_TRUE(folders.Sync());
    EXPECT_EQ(DescriptorsOpenOn(dir.Path()), 0u);
    EXPECT_EQ(DescriptorsOpenOn(dir / "b"), 0u);
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"a1", "a2", "a3", "b"}));
    EXPECT_EQ(Entries(dir / "b"), std::vector<std::string>{"b1"});
}

TEST(AtomicFile, FailuresToCreateOrReplaceAreReported)
{
    TempDir dir;
    std::string error;
    EXPECT_FALSE(SaveFileAtomically(dir / "missing/file", "x", 1, &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;

    // A folder in the target's place cannot be replaced by a file.
    fs::create_directory(dir / "taken");
    WriteFile(dir / "taken/inside", "keep");
    error.clear();
    EXPECT_FALSE(SaveFileAtomically(dir / "taken", "x", 1, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFile(dir / "taken/inside"), "keep");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"taken"});
}

TEST(AtomicFile, SavingThroughALinkReplacesTheFileItPointsAt)
{
    TempDir dir;
    fs::create_directory(dir / "real");
    WriteFile(dir / "real/settings.lps", "old");
    fs::create_symlink(dir / "real/settings.lps", dir / "link.lps");

    ASSERT_TRUE(SaveFileAtomically(dir / "link.lps", "new", 3));
    EXPECT_TRUE(fs::is_symlink(dir / "link.lps"));
    EXPECT_EQ(ReadFile(dir / "real/settings.lps"), "new");
}

// Settings saved again unchanged are left alone (the same file, not a replaced one); any other
// content, a file of another length, and whatever is not a regular file are saved as always,
// and a pipe in the target's place does not make the save wait for a writer.
TEST(AtomicFile, SavingUnchangedBytesLeavesTheFileAlone)
{
    TempDir dir;
    const auto inode = [](const std::string& path) {
        struct stat st
        {
        };
        return stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    WriteFile(dir / "same", "settings");
    const ino_t same = inode(dir / "same");
    ASSERT_TRUE(SaveFileIfChanged(dir / "same", "settings", 8));
    EXPECT_EQ(inode(dir / "same"), same);

    struct SCase
    {
        const char* pszName;
        std::string strOld; // "" : no file
        std::string strNew;
    };
    const SCase CASES[] = {
        {"new file", "", "settings"},
        {"other bytes", "settingz", "settings"},
        {"longer file", "settings!", "settings"},
        {"shorter file", "setting", "settings"},
        {"new empty file", "", ""},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        const std::string path = dir / "case";
        fs::remove(path);
        if (!c.strOld.empty())
            WriteFile(path, c.strOld);
        ASSERT_TRUE(SaveFileIfChanged(path, c.strNew.data(), c.strNew.size()));
        EXPECT_EQ(ReadFile(path), c.strNew);
    }

    // Never read, so never waited on; and refused, as every save refuses what is no file.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::string error;
    EXPECT_FALSE(SaveFileIfChanged(dir / "pipe", "settings", 8, &error));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_NE(error.find("FIFO"), std::string::npos) << error;
}

// A save killed before its rename leaves its temporary; the next save of the same target
// removes it, and nothing else: not another target's, not a name only like the pattern, not
// the file of a save still running.
TEST(AtomicFile, NextSaveRemovesTheTargetsOwnTemporariesLeftByAKill)
{
    TempDir dir;
    const std::string target = dir / "Demo.lp3";
    WriteFile(target, "old");
    ASSERT_TRUE(SaveKilledHalfway(target));
    std::vector<std::string> left = Entries(dir.Path());
    ASSERT_EQ(left.size(), 2u) << "the killed save left its file";
    EXPECT_EQ(ReadFile(target), "old");

    const std::vector<std::string> kept = {".Demo.lp3.tmp",    ".Demo.lp3.AbCdE",   ".Demo.lp3.AbCdEfG",
                                           ".Demo.lp3.Ab-dEf", ".Other.lp3.AbCdEf", "Demo.lp3.AbCdEf"};
    for (const std::string& name : kept)
        WriteFile(dir / name, "not ours");
    fs::create_directory(dir / ".Demo.lp3.FoLdEr");
    AtomicFile running(target);
    ASSERT_TRUE(running.Open());
    const std::string runningName = fs::path(running.TempPath()).filename().string();

    std::string error;
    ASSERT_TRUE(SaveFileAtomically(target, "new", 3, &error)) << error;
    EXPECT_EQ(ReadFile(target), "new");
    std::vector<std::string> want = kept;
    want.insert(want.end(), {"Demo.lp3", ".Demo.lp3.FoLdEr", runningName});
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Entries(dir.Path()), want);
}

// Names as long as the file system takes, one with a two-byte character across the bytes the
// temporary's name keeps: each saves, and what a save killed part-way left goes with the next
// save of that file. A file named as temporaries of older versions were named may be a user's
// (".Scene.lp3.backup" is one) and stays.
TEST(AtomicFile, LongestNamesSaveAndTheLeftoversOfTheirKilledSavesGo)
{
    std::string across = "Scenes ";
    for (int i = 0; i < 20; ++i)
        across += "\u00E9";
    across.append(255 - across.size(), 'x');
    struct SCase
    {
        const char* pszWhat;
        std::string strName;
        bool bOldForm; // ".<whole name>.XXXXXX" fits beside it
    };
    const SCase CASES[] = {
        {"247 bytes", std::string(247, 'a'), true},
        {"255 bytes", std::string(255, 'b'), false},
        {"255 bytes, a character across the cut", across, false},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszWhat);
        TempDir dir;
        const std::string target = dir / c.strName;
        WriteFile(target, "old");
        ASSERT_TRUE(SaveKilledHalfway(target));
        ASSERT_EQ(Entries(dir.Path()).size(), 2u) << "the killed save made no file";
        std::vector<std::string> want = {c.strName};
        if (c.bOldForm)
        {
            want.push_back("." + c.strName + ".AbCdEf");
            WriteFile(dir / want.back(), "a user's, or an older save's");
        }
        std::sort(want.begin(), want.end());

        std::string error;
        ASSERT_TRUE(SaveFileAtomically(target, "new", 3, &error)) << error;
        EXPECT_EQ(ReadFile(target), "new");
        EXPECT_EQ(Entries(dir.Path()), want);
    }
}

// Two programs saving one file over and over: each save's look for leftovers meets the other's
// temporaries at every stage, and never takes one that is still being written. A temporary that
// could be seen before it was locked was taken in about one save of 140.
TEST(AtomicFile, SavesOfTwoProcessesNeverTakeEachOthersTemporary)
{
    TempDir dir;
    const std::string target = dir / "shared.lv3";
    constexpr int kSaves = 2000;
    pid_t children[2] = {};
    for (pid_t& child : children)
    {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            int nFailed = 0;
            for (int i = 0; i < kSaves; ++i)
                nFailed += SaveFileAtomically(target, "a whole file", 12) ? 0 : 1;
            _exit(std::min(nFailed, 100));
        }
    }
    for (const pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the saving process was killed, status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that failed (100 stands for 100 or more)";
    }
    EXPECT_EQ(ReadFile(target), "a whole file");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"shared.lv3"});
}

// Root may write any file, yet one without a write bit was protected on purpose: root's save
// refuses it as anyone's would, and leaves it as it was; a file of root's with the bit is saved.
TEST(AtomicFile, AFileWithoutAWriteBitIsKeptFromRootToo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    TempDir dir;
    const std::string kept = dir / "Starter.lv3";
    WriteFile(kept, "shipped");
    ASSERT_EQ(chmod(kept.c_str(), 0444), 0);
    std::string error;
    EXPECT_FALSE(SaveFileAtomically(kept, "changed", 7, &error));
    EXPECT_NE(error.find("write-protected"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(kept), "shipped");

    const std::string writable = dir / "Mine.lv3";
    WriteFile(writable, "old");
    ASSERT_EQ(chmod(writable.c_str(), 0644), 0);
    EXPECT_TRUE(SaveFileAtomically(writable, "new", 3, &error)) << error;
    EXPECT_EQ(ReadFile(writable), "new");
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"Mine.lv3", "Starter.lv3"}));
}

// In a shared folder a killed save of another user leaves a temporary of theirs beside the
// target, which nobody holds: this user's next save of that target leaves it to them, as it
// could not tell a save of theirs that is still starting from a killed one.
TEST(AtomicFile, AnotherUsersLeftoverTemporaryIsLeftToThem)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the leftover another owner";
    TempDir dir;
    const std::string target = dir / "Shared.lp3";
    WriteFile(target, "old");
    const std::string theirs = dir / ".Shared.lp3.lvtmp-Othr01";
    WriteFile(theirs, "another user's half-written save");
    constexpr uid_t kOther = 65533;
    ASSERT_EQ(chown(theirs.c_str(), kOther, kOther), 0);
    std::string error;
    ASSERT_TRUE(SaveFileAtomically(target, "new", 3, &error)) << error;
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{".Shared.lp3.lvtmp-Othr01", "Shared.lp3"}));
    EXPECT_EQ(ReadFile(theirs), "another user's half-written save");
}

// Another user renames a file of theirs onto the save's temporary in the last moment before the
// rename: the rename takes that file to the target's name. The save says it failed and what the
// name now holds, and leaves that file there; it is never reported as saved.
TEST(AtomicFile, AFileSwappedOntoTheTemporaryJustBeforeTheRenameFailsTheSave)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the swapped-in file another owner";
    for (const bool bOld : {true, false})
    {
        SCOPED_TRACE(bOld ? "over a file" : "a new name");
        TempDir dir;
        const std::string target = dir / "Swapped.lp3";
        if (bOld)
            WriteFile(target, "old");
        AtomicFile file(target);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("new", 3));
        const std::string temp = file.TempPath();
        SetBeforeRenameHook([&](const std::string&) {
            WriteFile(dir / "theirs", "another program's");
            EXPECT_EQ(chown((dir / "theirs").c_str(), 65533, 65533), 0);
            fs::rename(dir / "theirs", temp);
        });
        const bool bSaved = file.Commit();
        SetBeforeRenameHook(nullptr);
        EXPECT_FALSE(bSaved);
        EXPECT_NE(file.Error().find("cannot save " + target +
                                    ": the file being written was replaced by another program; nothing "
                                    "was saved (" +
                                    target + " now holds a file of user "),
                  std::string::npos)
            << file.Error();
        EXPECT_EQ(file.Error().find("its old version is gone") != std::string::npos, bOld) << file.Error();
        EXPECT_EQ(ReadFile(target), "another program's");
        EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"Swapped.lp3"});
    }
}
