// What a save gives its new file besides the content: nothing to anyone but the saver while it
// is written, then the old file's owner, group, mode and access list, or for a new file what a
// file made in the folder gets. And where the way to the file goes: ".." as the system takes it,
// a link into a folder that does not exist said as such, a folder that keeps its names refused.
#include "AtomicFile.h"
#include "PathForms.h"
#include "support_tempdir.h"

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/acl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
mode_t ModeOf(const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The access list as the file system stores it ("" without one).
std::string AclOf(const std::string& path)
{
    char value[1024];
    const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
    return n > 0 ? std::string(value, static_cast<std::size_t>(n)) : std::string();
}

bool SetAcl(const std::string& path, acl_type_t type, const char* text)
{
    acl_t acl = ::acl_from_text(text);
    const bool ok = acl != nullptr && ::acl_set_file(path.c_str(), type, acl) == 0;
    if (acl != nullptr)
        ::acl_free(acl);
    return ok;
}

class StUmask
{
public:
    explicit StUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~StUmask() { ::umask(m_old); }
    StUmask(const StUmask&) = delete;
    StUmask& operator=(const StUmask&) = delete;

private:
    mode_t m_old;
};
} // namespace

// Under any umask the file being written is the saver's alone, over an open file and as a new
// one; it gets its final mode only with its name.
TEST(SaveKeepsWhatWasAround, TheNewFileIsPrivateUntilItHasTheName)
{
    const StUmask mask(0);
    TempDir dir;
    const std::string open = dir / "open.lp3";
    WriteFile(open, "old");
    ::chmod(open.c_str(), 0666);
    for (const std::string& target : {open, dir / "new.lp3"})
    {
        SCOPED_TRACE(target);
        AtomicFile file(target);
        std::vector<std::string> seen;
        SetSaveStepHook([&](const char* step) {
            if (!file.TempPath().empty())
                seen.push_back(std::string(step) + " " + std::to_string(ModeOf(file.TempPath())));
        });
        ASSERT_TRUE(file.Open()) << file.Error();
        ASSERT_TRUE(file.Write("new", 3));
        ASSERT_TRUE(file.Commit()) << file.Error();
        SetSaveStepHook(nullptr);
        // 0600 until the last step before the rename, which gives 0666 (438).
        EXPECT_EQ(seen,
                  (std::vector<std::string>{"created 384", "written 384", "synced 384", "finished 438"}));
        EXPECT_EQ(ModeOf(target), 0666u);
    }
}

// A new file gets the mode and access list that a file the system makes there with mode 0666
// gets: the umask's mode, or the folder's default list.
TEST(SaveKeepsWhatWasAround, ANewFileGetsWhatAFileMadeInItsFolderGets)
{
    struct SCase
    {
        const char* pszLabel;
        mode_t nUmask;
        const char* pszDefaultAcl;
    };
    for (const SCase& c :
         {SCase{"umask 022", 022, nullptr}, SCase{"umask 077", 077, nullptr},
          SCase{"umask 002", 002, nullptr},
          SCase{"a default list", 077, "u::rwx,u:65533:rw-,g::r-x,m::rwx,o::---"},
          SCase{"a default list with a narrow mask", 022, "u::rw-,u:65533:rwx,g::rwx,m::r--,o::r--"}})
    {
        SCOPED_TRACE(c.pszLabel);
        const StUmask mask(c.nUmask);
        TempDir dir;
        if (c.pszDefaultAcl && !SetAcl(dir.Path(), ACL_TYPE_DEFAULT, c.pszDefaultAcl))
            GTEST_SKIP() << "this file system keeps no access lists: " << std::strerror(errno);
        const std::string made = dir / "made-by-the-system";
        const int fd = ::open(made.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0);
        ::close(fd);
        const std::string saved = dir / "saved.lp3";
        std::string error;
        ASSERT_TRUE(SaveFileAtomically(saved, "new", 3, &error)) << error;
        EXPECT_EQ(ModeOf(saved), ModeOf(made));
        EXPECT_EQ(AclOf(saved), AclOf(made));
    }
}

// Root replaces another user's file with one of that user, group, mode and access list.
TEST(SaveKeepsWhatWasAround, RootKeepsAnotherUsersFileTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    TempDir dir;
    const std::string target = dir / "theirs.lp3";
    WriteFile(target, "old");
    ASSERT_EQ(::chown(target.c_str(), 65533, 65532), 0);
    ASSERT_EQ(::chmod(target.c_str(), 02640), 0);
    const bool bAcl = SetAcl(target, ACL_TYPE_ACCESS, "u::rw-,u:65534:r--,g::r--,m::rw-,o::---");
    struct stat before
    {
    };
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    const std::string acl = AclOf(target);
    std::string error;
    ASSERT_TRUE(SaveFileAtomically(target, "new", 3, &error)) << error;
    struct stat after
    {
    };
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file, not the old one written over";
    EXPECT_EQ(after.st_uid, 65533u);
    EXPECT_EQ(after.st_gid, 65532u);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    if (bAcl)
    {
        EXPECT_EQ(AclOf(target), acl);
    }
}

// "link/.." is the folder above where the link ends, as the kernel takes it, for the path a
// program shows and for the file a save makes.
TEST(SaveKeepsWhatWasAround, DotDotAfterALinkIsTakenAsTheSystemTakesIt)
{
    TempDir dir;
    fs::create_directories(dir / "deep/er");
    fs::create_directory(dir / "deep/real");
    fs::create_symlink(dir / "deep/er", dir / "link");
    fs::create_symlink("deep/er", dir / "relative");
    struct SCase
    {
        std::string strPath;
        std::string strSaved; // where the kernel puts the file
    };
    for (const SCase& c : {SCase{dir / "link/../real/r.png", dir / "deep/real/r.png"},
                           SCase{dir / "relative/../real/s.png", dir / "deep/real/s.png"},
                           SCase{dir / "deep/./er/../real/t.png", dir / "deep/real/t.png"},
                           SCase{dir / "deep/er/../../u.png", dir / "u.png"}})
    {
        SCOPED_TRACE(c.strPath);
        // The truth: the file the kernel makes under that path.
        const int fd = ::open(c.strPath.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ::close(fd);
        ASSERT_TRUE(fs::exists(c.strSaved));
        fs::remove(c.strSaved);
        EXPECT_EQ(WithDotDotsResolved(c.strPath), c.strSaved);
        std::string error;
        ASSERT_TRUE(SaveFileAtomically(c.strPath, "new", 3, &error)) << error;
        EXPECT_EQ(ReadFile(c.strSaved), "new");
    }
    // Where the folder before ".." does not exist, ".." takes the name before it away.
    EXPECT_EQ(WithDotDotsResolved(dir / "none/../v.png"), dir / "v.png");
    EXPECT_EQ(WithDotDotsResolved("/a/./b//c"), "/a/b/c");
}

// The user's own link into a folder nobody made yet: said as that, naming the folder, and not
// as a folder that takes no new files.
TEST(SaveKeepsWhatWasAround, ALinkIntoAMissingFolderIsSaidAsOne)
{
    TempDir dir;
    fs::create_symlink(dir / "missing/out.png", dir / "out.png");
    std::string error;
    EXPECT_FALSE(SaveFileAtomically(dir / "out.png", "new", 3, &error));
    const std::string said = "it is a link into the folder " + (dir / "missing") + ", which does not exist";
    EXPECT_NE(error.find(said), std::string::npos) << error;
    EXPECT_EQ(error.find("takes no new files"), std::string::npos) << error;
    EXPECT_EQ(WhyNotReplaceable(dir / "out.png"), said);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// A folder whose names cannot be removed would keep every temporary for good: a save there is
// refused before anything is made, for a free name as for a file.
TEST(SaveKeepsWhatWasAround, AFolderThatKeepsItsNamesIsRefusedBeforeWriting)
{
    TempDir dir;
    const std::string folder = dir / "kept";
    fs::create_directory(folder);
    WriteFile(folder + "/old.lp3", "old");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    const bool bSet = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                      (flags |= FS_APPEND_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (!bSet)
    {
        ::close(fd);
        GTEST_SKIP() << "no append-only folder here (needs root and a file system that keeps the flag): "
                     << std::strerror(errno);
    }
    for (const std::string name : {"old.lp3", "new.lp3"})
    {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(SaveFileAtomically(folder + "/" + name, "new", 3, &error));
        EXPECT_NE(error.find("append-only"), std::string::npos) << error;
        EXPECT_NE(WhyNotReplaceable(folder + "/" + name).find("append-only"), std::string::npos);
    }
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"old.lp3"});
    EXPECT_EQ(ReadFile(folder + "/old.lp3"), "old");
    flags &= ~FS_APPEND_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
}

namespace
{
// Sets or clears one of the flags chattr sets; false (errno set) where the file system or the
// process cannot.
bool SetFileFlag(const std::string& path, int nFlag, bool bOn)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = bOn ? flags | nFlag : flags & ~nFlag;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    const int nError = errno;
    ::close(fd);
    errno = nError;
    return ok;
}
} // namespace

// A file that no program may replace is refused before anything is written, with the reason: the
// system's own answer to an immutable file's write right is a bare "Operation not permitted", and
// an append-only one would get as far as the rename.
TEST(SaveKeepsWhatWasAround, AnImmutableOrAppendOnlyFileIsRefusedWithItsReason)
{
    struct SCase
    {
        int nFlag;
        const char* pszSaid;
    };
    for (const SCase c :
         {SCase{FS_IMMUTABLE_FL, "it is immutable"}, SCase{FS_APPEND_FL, "it is append-only"}})
    {
        SCOPED_TRACE(c.pszSaid);
        TempDir dir;
        const std::string target = dir / "kept.lp3";
        WriteFile(target, "old");
        if (!SetFileFlag(target, c.nFlag, true))
            GTEST_SKIP() << "no such flag here (needs root and a file system that keeps it): "
                         << std::strerror(errno);
        std::string error;
        const bool bSaved = SaveFileAtomically(target, "new", 3, &error);
        const std::string why = WhyNotReplaceable(target);
        const std::vector<std::string> entries = [&] {
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(dir.Path()))
                names.push_back(entry.path().filename().string());
            return names;
        }();
        SetFileFlag(target, c.nFlag, false);
        EXPECT_FALSE(bSaved);
        EXPECT_NE(error.find("cannot replace " + target + ": " + c.pszSaid), std::string::npos) << error;
        EXPECT_EQ(error.find("Operation not permitted"), std::string::npos) << error;
        EXPECT_NE(why.find(c.pszSaid), std::string::npos) << why;
        EXPECT_EQ(entries, std::vector<std::string>{"kept.lp3"});
        EXPECT_EQ(ReadFile(target), "old");
    }
}

namespace
{
#if defined(__x86_64__)
constexpr std::uint32_t kFilterArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kFilterArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kFilterArch = 0;
#endif

// Makes one system call fail with EIO for this process from now on, as a file system whose
// attributes cannot be read answers; false where no filter can be set.
bool FailSystemCall(long nCall)
{
    if (kFilterArch == 0)
        return false;
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kFilterArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nCall), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog fprog{static_cast<unsigned short>(std::size(program)), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &fprog) == 0;
}

// Saves "new" over target in a child process in which nCall fails: "saved", "no filter", or
// the error the save gave.
std::string SaveWhileFailing(const std::string& target, long nCall)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(fds[0]);
        std::string said = "no filter";
        if (FailSystemCall(nCall))
        {
            std::string error;
            said = SaveFileAtomically(target, "new", 3, &error) ? "saved" : error;
        }
        (void)!::write(fds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return said;
}
} // namespace

// The new version of a file whose access list or attributes cannot be read could not be given
// them: refused before anything is written, with that reason, and the file left as it was.
TEST(SaveKeepsWhatWasAround, AFileWhoseAccessListOrAttributesCannotBeReadIsRefused)
{
    struct SCase
    {
        long nCall;
        const char* pszSaid;
    };
    for (const SCase c : {SCase{SYS_flistxattr, "its extended attributes cannot be read"},
                          SCase{SYS_fgetxattr, "its access list cannot be read"}})
    {
        SCOPED_TRACE(c.pszSaid);
        TempDir dir;
        const std::string target = dir / "listed.lp3";
        WriteFile(target, "old");
        ::chmod(target.c_str(), 0640);
        const std::string said = SaveWhileFailing(target, c.nCall);
        if (said == "no filter")
            GTEST_SKIP() << "no system-call filter here";
        EXPECT_NE(said.find("cannot replace " + target + ": " + c.pszSaid), std::string::npos) << said;
        EXPECT_EQ(ReadFile(target), "old");
        EXPECT_EQ(ModeOf(target), 0640u);
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            entries.push_back(entry.path().filename().string());
        EXPECT_EQ(entries, std::vector<std::string>{"listed.lp3"});
    }
}
