#include "LvWriteTargets.h"

#include "AtomicFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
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

void WriteBytes(const fs::path& path, uid_t uid, mode_t mode, gid_t gid = static_cast<gid_t>(-1))
{
    std::ofstream(path, std::ios::binary) << kOldBytes;
    if (IsRoot() && ::chown(path.c_str(), uid, gid == static_cast<gid_t>(-1) ? uid : gid) != 0)
        throw std::runtime_error("cannot give " + path.string() + " its owner");
    fs::permissions(path, static_cast<fs::perms>(mode));
}

// A symbolic link at path owned by uid (as root; otherwise the process's own).
void MakeLink(const fs::path& to, const fs::path& path, uid_t uid)
{
    fs::create_symlink(to, path);
    if (IsRoot() && ::lchown(path.c_str(), uid, uid) != 0)
        throw std::runtime_error("cannot give " + path.string() + " its owner");
}

// The saving user's own file in a folder of theirs beside the shared folder's entries: what
// another user's link would steer a save into.
fs::path MakeOwnFileInOwnFolder(const fs::path& shared, uid_t own)
{
    const fs::path mine = shared / "mine";
    fs::create_directory(mine);
    if (IsRoot() && ::chown(mine.c_str(), own, own) != 0)
        throw std::runtime_error("cannot give " + mine.string() + " its owner");
    WriteBytes(mine / "real-file", own, 0644);
    return mine / "real-file";
}

void MakeSticky(const fs::path& folder)
{
    fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
}

// Entries beside a target whose names look like a writer's temporary: the names of a user's files
// that an older sweep took, and the older writers' own temporaries' forms. They stay.
std::vector<std::string> LookAlikeNames(const std::string& name)
{
    return {"budget.tmp2024_06", "scene.tmp1_2",         ".m.mov.backup",      ".c.codec.backup",
            ".Scene.lp3.backup", "." + name + ".AbCdEf", name + ".tmp20990_74"};
}
std::string HeldTemporaryName(const std::string& name)
{
    return "." + name + ".lvtmp-HeLd01";
}
// A killed write's leftover, in the writers' own form, of the saving user and held by nobody.
std::string LeftoverName(const std::string& name)
{
    return "." + name + ".lvtmp-LeFt01";
}

// Descriptors that hold the row's temporaries locked, as a writer still running would.
std::vector<int>& HeldFiles()
{
    static std::vector<int> held;
    return held;
}

std::map<std::string, STargetState> StatesBeside(const fs::path& folder, const std::string& name)
{
    std::map<std::string, STargetState> states;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != name)
            states[entry.path().filename().string()] = TargetStateOf(entry.path());
    return states;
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
    state.nGid = info.st_gid;
    if (S_ISREG(info.st_mode))
    {
        std::ifstream in(path, std::ios::binary);
        state.strBytes.assign(std::istreambuf_iterator<char>(in), {});
    }
}
} // namespace

const std::vector<SWriteTargetRow>& WriteTargetRows()
{
    using E = EWriteExpect;
    static const std::vector<SWriteTargetRow> rows = {
        {EWriteTarget::kOwnWriteProtected, "own write-protected file", E::kRefused, "Permission denied"},
        {EWriteTarget::kOtherUsersFile, "another user's file", E::kRefused, "Permission denied"},
        {EWriteTarget::kFifo, "FIFO", E::kRefused, "FIFO"},
        {EWriteTarget::kDevice, "device", E::kRefused, "device"},
        {EWriteTarget::kFolder, "folder", E::kRefused, "folder"},
        {EWriteTarget::kLinkToFile, "link to a regular file", E::kThroughLink, nullptr},
        {EWriteTarget::kLinkToFifo, "link to a FIFO", E::kRefused, "FIFO"},
        {EWriteTarget::kOtherUsersLink, "another user's link", E::kRefused, "is a link of another user"},
        {EWriteTarget::kOtherUsersLinkSticky, "another user's link in a sticky folder", E::kRefused,
         "is a link of another user"},
        {EWriteTarget::kChainThroughOther, "own link to another user's link", E::kRefused,
         "hop is a link of another user"},
        {EWriteTarget::kChainOwn, "own link to own link", E::kThroughLink, nullptr},
        {EWriteTarget::kGroupWritable, "another user's group-writable file", E::kInPlace, nullptr},
        {EWriteTarget::kGroupWritableSticky, "another user's group-writable file in a sticky folder",
         E::kRefused, "sticky folder"},
        {EWriteTarget::kOwnPrivate, "own file of mode 0600", E::kInPlace, nullptr},
        {EWriteTarget::kLookAlikes, "look-alikes and temporaries beside it", E::kNewFile, nullptr},
        {EWriteTarget::kAppearsAtRename, "a FIFO made just before the rename", E::kRefused, "FIFO", true},
    };
    return rows;
}

const std::vector<SWriteTargetRow>& WriteTargetRowsOfAnyProcess()
{
    static const std::vector<SWriteTargetRow> rows = [] {
        std::vector<SWriteTargetRow> any;
        for (const SWriteTargetRow& row : WriteTargetRows())
            if (!row.bInProcessOnly)
                any.push_back(row);
        return any;
    }();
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
    case EWriteTarget::kOtherUsersLink:
    case EWriteTarget::kOtherUsersLinkSticky:
    case EWriteTarget::kChainThroughOther:
        if (!IsRoot())
        {
            why = "another user's link needs root to be made";
            return false;
        }
        if (eTarget == EWriteTarget::kOtherUsersLinkSticky)
            MakeSticky(path.parent_path());
        if (eTarget == EWriteTarget::kChainThroughOther)
        {
            MakeLink(fs::path("mine") / "real-file", path.parent_path() / "hop", kOtherUid);
            MakeLink("hop", path, own);
        }
        else
            MakeLink(fs::path("mine") / "real-file", path, kOtherUid);
        MakeOwnFileInOwnFolder(path.parent_path(), own);
        return true;
    case EWriteTarget::kChainOwn:
        WriteBytes(path.parent_path() / "real-file", own, 0644);
        MakeLink("real-file", path.parent_path() / "hop", own);
        MakeLink("hop", path, own);
        return true;
    case EWriteTarget::kGroupWritable:
    case EWriteTarget::kGroupWritableSticky:
        if (!IsRoot())
        {
            why = "another user's file needs root to be made";
            return false;
        }
        if (eTarget == EWriteTarget::kGroupWritableSticky)
            MakeSticky(path.parent_path());
        WriteBytes(path, kOtherUid, 0664, kSavingUid);
        return true;
    case EWriteTarget::kOwnPrivate:
        WriteBytes(path, own, 0600);
        return true;
    case EWriteTarget::kLookAlikes: {
        const std::string name = path.filename().string();
        for (const std::string& alike : LookAlikeNames(name))
            WriteBytes(path.parent_path() / alike, own, 0644);
        WriteBytes(path.parent_path() / LeftoverName(name), own, 0644);
        const fs::path held = path.parent_path() / HeldTemporaryName(name);
        WriteBytes(held, own, 0644);
        const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return why = std::string("cannot hold the temporary: ") + std::strerror(errno), false;
        HeldFiles().push_back(fd);
        return true;
    }
    case EWriteTarget::kAppearsAtRename:
        return true;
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
        return {"missing", {}, 0, 0, 0, {}};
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
         << state.nMode << std::dec << " uid " << state.nUid << " gid " << state.nGid << ", "
         << state.strBytes.size() << " bytes";
    return text.str();
}

SWriteOutcome RunAsSavingUser(const std::function<SWriteOutcome()>& write)
{
    return RunAsUser(kSavingUid, write);
}

SWriteOutcome RunAsUser(uid_t uid, const std::function<SWriteOutcome()>& write)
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
        if (IsRoot() && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
                         ::setresuid(uid, uid, uid) != 0))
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
    switch (row.eExpect)
    {
    case EWriteExpect::kThroughLink:
        EXPECT_TRUE(outcome.bWritten) << outcome.strMessage;
        EXPECT_EQ(after.strLink, before.strLink) << "the link was replaced: " << Describe(after);
        EXPECT_EQ(after.strKind, "link to file") << Describe(after);
        EXPECT_NE(after.strBytes, before.strBytes) << "the file at the link's end was not written";
        EXPECT_EQ(after.nUid, before.nUid);
        return;
    case EWriteExpect::kInPlace:
        EXPECT_TRUE(outcome.bWritten) << outcome.strMessage;
        EXPECT_EQ(after.strKind, "file") << Describe(after);
        EXPECT_NE(after.strBytes, before.strBytes) << "the file was not written";
        EXPECT_FALSE(after.strBytes.empty());
        EXPECT_EQ(after.nMode, before.nMode) << "the mode was not kept: " << Describe(after);
        EXPECT_EQ(after.nUid, before.nUid) << "the owner was not kept: " << Describe(after);
        EXPECT_EQ(after.nGid, before.nGid) << "the group was not kept: " << Describe(after);
        return;
    case EWriteExpect::kNewFile:
        EXPECT_TRUE(outcome.bWritten) << outcome.strMessage;
        EXPECT_EQ(after.strKind, "file") << Describe(after);
        EXPECT_FALSE(after.strBytes.empty());
        return;
    case EWriteExpect::kRefused:
        break;
    }
    EXPECT_FALSE(outcome.bWritten) << "written over: " << Describe(after);
    EXPECT_NE(outcome.strMessage.find(row.pszReason), std::string::npos)
        << "the refusal does not say \"" << row.pszReason << "\": " << outcome.strMessage;
    if (row.eTarget == EWriteTarget::kAppearsAtRename)
        EXPECT_EQ(after.strKind, "fifo") << "what came under the name was replaced: " << Describe(after);
    else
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
    std::map<std::string, STargetState> beside = StatesBeside(folder.Root(), name);
    if (row.eTarget == EWriteTarget::kAppearsAtRename)
        SetBeforeRenameHook([target](const std::string&) {
            struct stat info
            {
            };
            if (::lstat(target.c_str(), &info) != 0)
                ::mkfifo(target.c_str(), 0666);
        });
    const SWriteOutcome outcome = write(folder.Root());
    SetBeforeRenameHook(nullptr);
    ExpectRowOutcome(row, target, before, outcome);

    // No hidden file of the write is left beside the target (a program may write other files
    // of its own there); what was there stays, but for a killed write's leftover and the
    // links and file a write went through.
    if (row.eTarget == EWriteTarget::kLookAlikes)
    {
        EXPECT_EQ(beside.erase(LeftoverName(name)), 1u);
    }
    std::map<std::string, STargetState> now = StatesBeside(folder.Root(), name);
    if (row.eExpect == EWriteExpect::kThroughLink)
        for (const char* pszWent : {"real-file", "hop"})
        {
            beside.erase(pszWent);
            now.erase(pszWent);
        }
    for (const auto& [entry, state] : now)
        EXPECT_TRUE(beside.count(entry) || entry[0] != '.')
            << "left beside the target: " << entry << ", " << Describe(state);
    for (const auto& [entry, state] : beside)
    {
        const auto found = now.find(entry);
        if (found == now.end())
            ADD_FAILURE() << "removed from beside the target: " << entry;
        else
            EXPECT_EQ(found->second, state) << entry;
    }
    for (const int fd : HeldFiles())
        ::close(fd);
    HeldFiles().clear();

    // The owner of a file another user wrote in place can still save it.
    if (row.eTarget == EWriteTarget::kGroupWritable && outcome.bWritten)
    {
        const SWriteOutcome owners = RunAsUser(kOtherUid, [&] {
            std::string error;
            const bool ok = SaveFileAtomically(target.string(), "the owner's", 11, &error);
            return SWriteOutcome{ok, error};
        });
        EXPECT_TRUE(owners.bWritten) << "its owner cannot save it now: " << owners.strMessage;
        const STargetState after = TargetStateOf(target);
        EXPECT_EQ(after.strBytes, "the owner's");
        EXPECT_EQ(after.nUid, before.nUid);
    }
}
