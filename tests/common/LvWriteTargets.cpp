#include "LvWriteTargets.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace
{
constexpr const char* kOldBytes = "the bytes that were there before";

bool IsRoot()
{
    return ::geteuid() == 0;
}

void WriteBytes(const fs::path& path, uid_t uid, mode_t mode)
{
    std::ofstream(path, std::ios::binary) << kOldBytes;
    if (IsRoot() && ::chown(path.c_str(), uid, uid) != 0)
        throw std::runtime_error("cannot give " + path.string() + " its owner");
    fs::permissions(path, static_cast<fs::perms>(mode));
}

std::string KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return "file";
    if (S_ISDIR(mode))
        return "folder";
    if (S_ISFIFO(mode))
        return "fifo";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "device";
    if (S_ISLNK(mode))
        return "link";
    return "other";
}

void Fill(STargetState& state, const struct stat& info, const fs::path& path)
{
    state.strKind += KindOf(info.st_mode);
    state.nMode = info.st_mode & 07777;
    state.nUid = info.st_uid;
    if (S_ISREG(info.st_mode))
    {
        std::ifstream in(path, std::ios::binary);
        state.strBytes.assign(std::istreambuf_iterator<char>(in), {});
    }
}
} // namespace

const std::vector<SWriteTargetRow>& WriteTargetRows()
{
    static const std::vector<SWriteTargetRow> rows = {
        {EWriteTarget::kOwnWriteProtected, "own write-protected file", "Permission denied"},
        {EWriteTarget::kOtherUsersFile, "another user's file", "Permission denied"},
        {EWriteTarget::kFifo, "FIFO", "FIFO"},
        {EWriteTarget::kDevice, "device", "device"},
        {EWriteTarget::kFolder, "folder", "folder"},
        {EWriteTarget::kLinkToFile, "link to a regular file", nullptr},
        {EWriteTarget::kLinkToFifo, "link to a FIFO", "FIFO"},
    };
    return rows;
}

CSharedFolder::CSharedFolder()
{
    std::string pattern = (fs::temp_directory_path() / "lv-shared-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    m_root = pattern;
    // Every user may add and remove names, as in a team's folder without the sticky bit.
    fs::permissions(m_root, fs::perms::all);
}

CSharedFolder::~CSharedFolder()
{
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

bool MakeWriteTarget(EWriteTarget eTarget, const fs::path& path, std::string& why)
{
    const uid_t own = IsRoot() ? kSavingUid : ::geteuid();
    switch (eTarget)
    {
    case EWriteTarget::kOwnWriteProtected:
        WriteBytes(path, own, 0444);
        return true;
    case EWriteTarget::kOtherUsersFile:
        if (!IsRoot())
        {
            why = "another user's file needs root to be made";
            return false;
        }
        WriteBytes(path, kOtherUid, 0644);
        return true;
    case EWriteTarget::kFifo:
        return ::mkfifo(path.c_str(), 0666) == 0 || (why = std::strerror(errno), false);
    case EWriteTarget::kDevice:
        if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        {
            why = std::string("a device cannot be made here: ") + std::strerror(errno);
            return false;
        }
        return true;
    case EWriteTarget::kFolder:
        fs::create_directory(path);
        fs::permissions(path, fs::perms::all);
        return true;
    case EWriteTarget::kLinkToFile: {
        const fs::path real = path.parent_path() / "real-file";
        WriteBytes(real, own, 0644);
        fs::create_symlink(real.filename(), path);
        return true;
    }
    case EWriteTarget::kLinkToFifo: {
        const fs::path fifo = path.parent_path() / "real-fifo";
        if (::mkfifo(fifo.c_str(), 0666) != 0)
            return why = std::strerror(errno), false;
        fs::create_symlink(fifo.filename(), path);
        return true;
    }
    }
    return false;
}

STargetState TargetStateOf(const fs::path& path)
{
    STargetState state;
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0)
        return {"missing", {}, 0, 0, {}};
    if (!S_ISLNK(info.st_mode))
    {
        Fill(state, info, path);
        return state;
    }
    std::error_code ec;
    state.strLink = fs::read_symlink(path, ec).string();
    state.strKind = "link to ";
    if (::stat(path.c_str(), &info) != 0)
        state.strKind += "nothing";
    else
        Fill(state, info, path);
    return state;
}

std::string Describe(const STargetState& state)
{
    std::ostringstream text;
    text << state.strKind << (state.strLink.empty() ? "" : " (" + state.strLink + ")") << " mode " << std::oct
         << state.nMode << std::dec << " uid " << state.nUid << ", " << state.strBytes.size() << " bytes";
    return text.str();
}

SWriteOutcome RunAsSavingUser(const std::function<SWriteOutcome()>& write)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {false, "no pipe to the child"};
    const pid_t pid = ::fork();
    if (pid < 0)
        return {false, "no child process"};
    if (pid == 0)
    {
        ::close(fds[0]);
        if (IsRoot() &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(kSavingUid, kSavingUid, kSavingUid) != 0 ||
             ::setresuid(kSavingUid, kSavingUid, kSavingUid) != 0))
            ::_exit(3);
        SWriteOutcome outcome;
        try
        {
            outcome = write();
        }
        catch (const std::exception& e)
        {
            outcome = {false, e.what()};
        }
        const std::string text = (outcome.bWritten ? "1" : "0") + outcome.strMessage;
        std::size_t done = 0;
        while (done < text.size())
        {
            const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty())
        return {false,
                "the writer's process ended without an answer (status " + std::to_string(status) + ")"};
    return {text[0] == '1', text.substr(1)};
}

std::vector<std::string> SavingUserPrefix()
{
    if (!IsRoot())
        return {};
    return {"setpriv", "--reuid=" + std::to_string(kSavingUid), "--regid=" + std::to_string(kSavingUid),
            "--clear-groups"};
}

void ExpectRowOutcome(const SWriteTargetRow& row, const fs::path& target, const STargetState& before,
                      const SWriteOutcome& outcome)
{
    const STargetState after = TargetStateOf(target);
    if (row.pszReason == nullptr)
    {
        EXPECT_TRUE(outcome.bWritten) << outcome.strMessage;
        EXPECT_EQ(after.strLink, before.strLink) << "the link was replaced: " << Describe(after);
        EXPECT_EQ(after.strKind, "link to file") << Describe(after);
        EXPECT_NE(after.strBytes, before.strBytes) << "the file at the link's end was not written";
        EXPECT_EQ(after.nUid, before.nUid);
        return;
    }
    EXPECT_FALSE(outcome.bWritten) << "written over: " << Describe(after);
    EXPECT_NE(outcome.strMessage.find(row.pszReason), std::string::npos)
        << "the refusal does not say \"" << row.pszReason << "\": " << outcome.strMessage;
    EXPECT_EQ(after, before) << "before: " << Describe(before) << "\nafter: " << Describe(after);
}

std::string WriteTargetRowName(const ::testing::TestParamInfo<SWriteTargetRow>& info)
{
    std::string name;
    bool bWordStarts = true;
    for (const char* p = info.param.pszLabel; *p != '\0'; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\'')
            continue;
        if (!std::isalnum(c))
        {
            bWordStarts = true;
            continue;
        }
        name += bWordStarts ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
        bWordStarts = false;
    }
    return name;
}

void PrintTo(const SWriteTargetRow& row, std::ostream* out)
{
    *out << row.pszLabel;
}

void RunWriteTargetRow(const SWriteTargetRow& row, const std::string& name,
                       const std::function<SWriteOutcome(const fs::path& folder)>& write)
{
    CSharedFolder folder;
    const fs::path target = folder.Root() / name;
    std::string why;
    if (!MakeWriteTarget(row.eTarget, target, why))
    {
        if (IsRoot())
            FAIL() << "cannot make the target: " << why;
        GTEST_SKIP() << row.pszLabel << ": " << why << " (run as root)";
    }
    const STargetState before = TargetStateOf(target);
    ExpectRowOutcome(row, target, before, write(folder.Root()));
}
