/*
 * Builds the files, links and folders that a save may meet, runs a save on them and checks what is
 * left. RunWriteTargetRow drives one row: it runs the write in an empty folder to learn the bytes,
 * makes the row's target in a shared folder, records the state, writes again and compares. Two
 * rows also step into the running save, one through a hook before the rename and one through a
 * socket server that swaps the temporary for another user's file. Rows that involve other users
 * need root, and RunAsUser runs a write in a child process under a chosen user.
 */
#include "LvWriteTargets.h"

#include "AtomicFile.h"

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/xattr.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace
{
// The contents of the files made for a row; a file that was written must come out with other bytes
// than these.
constexpr const char* kOldBytes = "the bytes that were there before";

// Root can give files to other users, so this decides which rows can be made and whether owners
// are changed at all.
bool IsRoot()
{
    return ::geteuid() == 0;
}

// A gid left at -1 means the group with the same number as uid. Without root the owner is left
// alone, and the file belongs to the process's own user.
void WriteBytes(const fs::path& path, uid_t uid, mode_t mode, gid_t gid = static_cast<gid_t>(-1))
{
    std::ofstream(path, std::ios::binary) << kOldBytes;
    if (IsRoot() && ::chown(path.c_str(), uid, gid == static_cast<gid_t>(-1) ? uid : gid) != 0)
        throw std::runtime_error("cannot give " + path.string() + " its owner");
    // The mode comes last: an ordinary user could not open a file of mode 0444 for writing to put
    // the bytes in.
    fs::permissions(path, static_cast<fs::perms>(mode));
}

// A symbolic link at path owned by uid (as root; otherwise the process's own).
void MakeLink(const fs::path& to, const fs::path& path, uid_t uid)
{
    fs::create_symlink(to, path);
    // lchown changes the link itself; chown would follow it and change the file it leads to, or
    // fail when that file is not made yet.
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
    // In a sticky folder a name can be renamed or removed just by the owner of the file, the owner
    // of the folder or root, although everyone may add names.
    fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
}

// Entries beside a target whose names look like a writer's temporary: the names of a user's files
// that an older sweep took, and the older writers' own temporaries' forms. They stay.
std::vector<std::string> LookAlikeNames(const std::string& name)
{
    // None of these has ".lvtmp-" and six characters after the hidden name, which is the form
    // IsTemporaryOf looks for.
    return {"budget.tmp2024_06", "scene.tmp1_2",         ".m.mov.backup",      ".c.codec.backup",
            ".Scene.lp3.backup", "." + name + ".AbCdEf", name + ".tmp20990_74"};
}
std::string HeldTemporaryName(const std::string& name)
{
    // For clip.mov this gives .clip.mov.lvtmp-HeLd01. It has the same form as the leftover below,
    // and the lock on it is what tells the two apart.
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
    // MakeWriteTarget adds to this list, and RunWriteTargetRow closes the descriptors at its end,
    // which drops the locks.
    static std::vector<int> held;
    return held;
}

// Leaves out the target itself, which ExpectRowOutcome checks. The map is taken before and after a
// write, so that what was added, removed or changed beside the target shows up.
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
    // These words end up in strKind, and ExpectRowOutcome compares them as text, for example with
    // "link to file", so a change here must be made there too.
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

// An extended attribute of the file at path (links followed) as the file system stores it; ""
// when it has none.
std::string Attribute(const fs::path& path, const std::string& name)
{
    // With a size of 0 getxattr just reports how large the value is; the second call then fills a
    // buffer of that size.
    const ssize_t nSize = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (nSize <= 0)
        return {};
    std::string value(static_cast<std::size_t>(nSize), '\0');
    const ssize_t nGot = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    // Cut down to what the second call really read, as the value may have become shorter since the
    // first; a failed call gives "".
    value.resize(nGot < 0 ? 0 : static_cast<std::size_t>(nGot));
    return value;
}

// The file's user attributes, "name=value" one a line in the order of their names.
std::string UserAttributes(const fs::path& path)
{
    const ssize_t nSize = ::listxattr(path.c_str(), nullptr, 0);
    if (nSize <= 0)
        return {};
    std::string names(static_cast<std::size_t>(nSize), '\0');
    const ssize_t nGot = ::listxattr(path.c_str(), names.data(), names.size());
    // The set sorts the lines, so two files with the same attributes give the same text whatever
    // order the file system lists them in.
    std::set<std::string> lines;
    for (std::size_t start = 0; nGot > 0 && start < static_cast<std::size_t>(nGot);)
    {
        const std::string name = names.c_str() + start;
        // listxattr gives the names one after another, each ended by a null byte: in
        // "user.a\0user.bc\0" the first name has 6 characters, so the next one starts at 6 + 1 =
        // 7.
        start += name.size() + 1;
        // Other namespaces are passed over, since the system may set attributes such as security
        // labels on its own.
        if (name.rfind("user.", 0) == 0)
            lines.insert(name + "=" + Attribute(path, name));
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

void Fill(STargetState& state, const struct stat& info, const fs::path& path)
{
    // Appended and not assigned, so that the "link to " which TargetStateOf puts there for a link
    // stays in front.
    state.strKind += KindOf(info.st_mode);
    // 07777 keeps the permission, set-id and sticky bits and drops the file type, which strKind
    // already tells.
    state.nMode = info.st_mode & 07777;
    state.nUid = info.st_uid;
    state.nGid = info.st_gid;
    // Contents are read from regular files alone: opening a FIFO for reading here would block
    // until a writer came.
    if (S_ISREG(info.st_mode))
    {
        std::ifstream in(path, std::ios::binary);
        state.strBytes.assign(std::istreambuf_iterator<char>(in), {});
        state.strAcl = Attribute(path, "system.posix_acl_access");
        state.strAttributes = UserAttributes(path);
    }
}

// The access list of the kOwnAclAndAttributes row: another user may read and write, the mask
// lets them, the owning group only reads.
constexpr const char* kRowAcl = "u::rw-,u:65533:rw-,g::r--,m::rw-,o::---";

// Gives the saver's file at path an access list and user attributes; false (why starting with
// "unsupported") where the file system keeps neither.
bool GiveAclAndAttributes(const fs::path& path, std::string& why)
{
    // Once the list is set, the group bits of the file's mode show the mask, so a file made with
    // 0640 then reads 0660, although the owning group itself may just read.
    acl_t acl = ::acl_from_text(kRowAcl);
    const bool bAcl = acl != nullptr && ::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    // Kept before acl_free runs, which may change errno, because the message is built after it.
    const int nAclError = errno;
    if (acl != nullptr)
        ::acl_free(acl);
    // The comma expression stores the reason and then yields false as the return value;
    // MakeWriteTarget uses the same form.
    if (!bAcl)
        return why = std::string("unsupported: no access list here: ") + std::strerror(nAclError), false;
    for (const auto& [name, value] :
         {std::pair<const char*, const char*>{"user.lumivora.note", "kept as it was"},
          {"user.xdg.origin.url", "https://example.com/a"}})
        if (::setxattr(path.c_str(), name, value, std::strlen(value), 0) != 0)
            return why = std::string("unsupported: no user attributes here: ") + std::strerror(errno), false;
    return true;
}
} // namespace

const std::vector<SWriteTargetRow>& WriteTargetRows()
{
    using E = EWriteExpect;
    // A row names the target, its label, the expected outcome and, where the save must fail, a
    // piece of text its message has to contain. That text must not be null for kRefused and
    // kSwapped, since ExpectRowOutcome searches for it. The labels become test names through
    // WriteTargetRowName, so they must still differ once their spaces and signs are gone.
    static const std::vector<SWriteTargetRow> rows = {
        {EWriteTarget::kOwnWriteProtected, "own write-protected file", E::kRefused, "Permission denied"},
        {EWriteTarget::kOtherUsersFile, "another user's file", E::kRefused, "belongs to user"},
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
        {EWriteTarget::kGroupWritable, "another user's group-writable file", E::kRefused, "belongs to user"},
        {EWriteTarget::kGroupWritableSticky, "another user's group-writable file in a sticky folder",
         E::kRefused, "belongs to user"},
        {EWriteTarget::kOwnPrivate, "own file of mode 0600", E::kReplaced, nullptr},
        {EWriteTarget::kLookAlikes, "look-alikes and temporaries beside it", E::kNewFile, nullptr},
        {EWriteTarget::kAppearsAtRename, "a FIFO made just before the rename", E::kRefused, "FIFO", true},
        {EWriteTarget::kForeignGroup, "own file of a group the saver is not in", E::kRefused,
         "which you are not in"},
        {EWriteTarget::kOwnAclAndAttributes, "own file with an access list and user attributes", E::kReplaced,
         nullptr},
        {EWriteTarget::kTwoNames, "own file with a second name", E::kReplaced, nullptr},
        {EWriteTarget::kFolderOwnersLink, "the folder owner's link", E::kRefused,
         "is a link of another user"},
        {EWriteTarget::kFolderOwnersLinkSticky, "the folder owner's link in a sticky folder", E::kRefused,
         "is a link of another user"},
        {EWriteTarget::kFolderPartLink, "another user's link among the folders", E::kRefused,
         "is a link of another user"},
        {EWriteTarget::kFolderPartLinkNothingThere, "another user's link among the folders to no file",
         E::kRefused, "is a link of another user"},
        {EWriteTarget::kSetgidFolderGroup, "own file of the group a setgid folder gives", E::kReplaced,
         nullptr},
        {EWriteTarget::kTemporarySwapped, "its temporary swapped by another user at the sync", E::kSwapped,
         "the file being written was replaced by another program; nothing was saved"},
    };
    return rows;
}

const std::vector<SWriteTargetRow>& WriteTargetRowsOfAnyProcess()
{
    // A hook set in the test's own process does not reach a program started apart, so the rows
    // that depend on one are dropped. The list is built once, on the first call.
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
    // mkdtemp replaces the six X in place, so afterwards the string holds the real path. It makes
    // the folder with rights for its owner alone, which is why the rights are widened below.
    std::string pattern = (fs::temp_directory_path() / "lv-shared-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    m_root = pattern;
    // Every user may add and remove names, as in a team's folder without the sticky bit.
    fs::permissions(m_root, fs::perms::all);
}

CSharedFolder::~CSharedFolder()
{
    // The form of remove_all that takes an error code does not report a failed removal by
    // throwing, which a destructor must not do.
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

// Builds what the row needs at path and around it, and returns false with the reason in why when
// it cannot. A reason that starts with "unsupported" lets RunWriteTargetRow skip the row even as
// root. The helpers for files and links report their own failures by throwing instead.
bool MakeWriteTarget(EWriteTarget eTarget, const fs::path& path, std::string& why)
{
    // Without root the test saves as itself, so its own user takes the saving user's place.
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
        // The right side of || runs just when mkfifo fails; it stores the reason and yields false.
        return ::mkfifo(path.c_str(), 0666) == 0 || (why = std::strerror(errno), false);
    case EWriteTarget::kDevice:
        // Making a device node takes a privilege that an ordinary user lacks, so without root this
        // row ends with a reason and is skipped.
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
        // The link holds the bare file name, which is looked up in the link's own folder.
        fs::create_symlink(real.filename(), path);
        return true;
    }
    case EWriteTarget::kLinkToFifo: {
        const fs::path fifo = path.parent_path() / "real-fifo";
        if (::mkfifo(fifo.c_str(), 0666) != 0)
            return why = std::strerror(errno), false;
        // What counts here is the end of the link: a save that looked at the link alone would see
        // no FIFO and might then block on opening it.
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
        // In a sticky folder that everyone may write to, Linux can refuse by itself to follow
        // another user's link. Both rows expect the same message, whether or not the system steps
        // in.
        if (eTarget == EWriteTarget::kOtherUsersLinkSticky)
            MakeSticky(path.parent_path());
        if (eTarget == EWriteTarget::kChainThroughOther)
        {
            // The chain runs from path to hop to mine/real-file. The first link is the saver's own
            // and the second is not, so a check of the first link alone would let the write
            // through. The expected message names hop, the link at fault.
            MakeLink(fs::path("mine") / "real-file", path.parent_path() / "hop", kOtherUid);
            MakeLink("hop", path, own);
        }
        else
            MakeLink(fs::path("mine") / "real-file", path, kOtherUid);
        // Made after the links, which is fine because a symbolic link can be made before the file
        // it names.
        MakeOwnFileInOwnFolder(path.parent_path(), own);
        return true;
    case EWriteTarget::kChainOwn:
        WriteBytes(path.parent_path() / "real-file", own, 0644);
        // Both links of this chain belong to the saver, so the write must go through them to
        // real-file and leave both in place.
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
        // The owner is the other user, but the group is the saver's and mode 0664 lets it write.
        // The permission bits would allow this save, and the row still expects a refusal because
        // of the owner.
        WriteBytes(path, kOtherUid, 0664, kSavingUid);
        return true;
    case EWriteTarget::kOwnPrivate:
        WriteBytes(path, own, 0600);
        return true;
    case EWriteTarget::kForeignGroup:
        if (!IsRoot())
            return why = "a file of another group needs root to be made", false;
        // The saver owns the file but is not in its group. An ordinary user can give a file just
        // to groups they belong to, so a replacement could not keep this one.
        WriteBytes(path, own, 0664, kOtherUid);
        return true;
    case EWriteTarget::kOwnAclAndAttributes:
        // The mode must be set before the access list: a later chmod would change the list's mask.
        WriteBytes(path, own, 0640);
        return GiveAclAndAttributes(path, why);
    case EWriteTarget::kTwoNames:
        WriteBytes(path, own, 0644);
        // A save that renames a new file over path leaves this second name on the old file, bytes
        // and all. One that wrote in place would change both names, and the check of the entries
        // beside the target would report it.
        fs::create_hard_link(path, path.parent_path() / "second-name");
        return true;
    case EWriteTarget::kFolderOwnersLink:
    case EWriteTarget::kFolderOwnersLinkSticky:
        if (!IsRoot())
            return why = "another user's folder needs root to be made", false;
        // The link's owner now owns the folder too. Linux follows such a link even in a sticky
        // folder, so here the refusal has to come from the save itself.
        if (::chown(path.parent_path().c_str(), kOtherUid, kOtherUid) != 0)
            return why = std::string("cannot give the folder its owner: ") + std::strerror(errno), false;
        if (eTarget == EWriteTarget::kFolderOwnersLinkSticky)
            MakeSticky(path.parent_path());
        // Root makes this after the folder changed hands, and mine is given to the saver, so the
        // link leads to a place where the saver may really write.
        MakeOwnFileInOwnFolder(path.parent_path(), own);
        MakeLink(fs::path("mine") / "real-file", path, kOtherUid);
        return true;
    case EWriteTarget::kFolderPartLink:
    case EWriteTarget::kFolderPartLinkNothingThere: {
        if (!IsRoot())
            return why = "another user's link needs root to be made", false;
        const fs::path mine = MakeOwnFileInOwnFolder(path.parent_path(), own).parent_path();
        // In the kFolderPartLinkNothingThere row mine holds no file of that name. The state before
        // is then "missing", and a save that made the file through the link would be caught by the
        // comparison.
        if (eTarget == EWriteTarget::kFolderPartLink)
            WriteBytes(mine / path.filename(), own, 0644);
        // RunWriteTargetRow saves to via/name, so here another user's link is a folder on the way
        // and not the last part of the path.
        MakeLink("mine", path.parent_path() / "via", kOtherUid);
        return true;
    }
    case EWriteTarget::kLookAlikes: {
        const std::string name = path.filename().string();
        for (const std::string& alike : LookAlikeNames(name))
            WriteBytes(path.parent_path() / alike, own, 0644);
        // This one has the form of a real temporary but no lock on it, so the write is expected to
        // clear it away.
        WriteBytes(path.parent_path() / LeftoverName(name), own, 0644);
        const fs::path held = path.parent_path() / HeldTemporaryName(name);
        WriteBytes(held, own, 0644);
        // An flock lock belongs to the open file and lasts while this descriptor is open. It also
        // stands against a second open in the same process, so a write that runs inside the test
        // meets it too.
        const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return why = std::string("cannot hold the temporary: ") + std::strerror(errno), false;
        HeldFiles().push_back(fd);
        return true;
    }
    case EWriteTarget::kAppearsAtRename:
        // Nothing is made yet: the hook that RunWriteTargetRow sets makes the FIFO while the write
        // is running.
        return true;
    case EWriteTarget::kSetgidFolderGroup:
        // The saver is not in the group, yet every file made in the folder gets it.
        if (!IsRoot())
            return why = "a folder of another group needs root to be made", false;
        // An owner of -1 leaves the owner as it is. Mode 02777 joins the setgid bit to full rights
        // for everyone, so the saver can still make and rename files in the folder.
        if (::chown(path.parent_path().c_str(), static_cast<uid_t>(-1), kOtherUid) != 0 ||
            ::chmod(path.parent_path().c_str(), 02777) != 0)
            return why = std::string("cannot make the folder setgid: ") + std::strerror(errno), false;
        WriteBytes(path, own, 0664, kOtherUid);
        return true;
    case EWriteTarget::kTemporarySwapped:
        // A plain file of the saver's. CHeldSyncSwap does the rest during the write, and this file
        // must still hold its old bytes afterwards.
        WriteBytes(path, own, 0644);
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
    // lstat looks at the name itself and does not follow a link. A name that is not there gets a
    // state of its own, so that before and after can be compared for it as well.
    if (::lstat(path.c_str(), &info) != 0)
        return {"missing", {}, 0, 0, 0, {}, {}, {}};
    if (!S_ISLNK(info.st_mode))
    {
        Fill(state, info, path);
        return state;
    }
    std::error_code ec;
    state.strLink = fs::read_symlink(path, ec).string();
    state.strKind = "link to ";
    // stat follows the links to their end, so a link to a FIFO reads "link to fifo" and one whose
    // target is gone "link to nothing". The mode, owner and bytes are then those of the file at
    // the end.
    if (::stat(path.c_str(), &info) != 0)
        state.strKind += "nothing";
    else
        Fill(state, info, path);
    return state;
}

std::string Describe(const STargetState& state)
{
    std::ostringstream text;
    // std::oct stays in force until it is changed, so std::dec must come before the uid; the mode
    // 0644 is printed as 644.
    text << state.strKind << (state.strLink.empty() ? "" : " (" + state.strLink + ")") << " mode " << std::oct
         << state.nMode << std::dec << " uid " << state.nUid << " gid " << state.nGid << ", "
         << state.strBytes.size() << " bytes, access list of " << state.strAcl.size()
         << " bytes, attributes \"" << state.strAttributes << "\"";
    return text.str();
}

SWriteOutcome RunAsSavingUser(const std::function<SWriteOutcome()>& write)
{
    return RunAsUser(kSavingUid, write);
}

// Runs write in a forked child, so that the change of user does not stick to the test process. The
// outcome comes back through a pipe as "1" or "0" with the message behind it: a refusal saying "is
// a FIFO" travels as "0is a FIFO". Whatever else write changes in memory stays in the child and is
// lost.
SWriteOutcome RunAsUser(uid_t uid, const std::function<SWriteOutcome()>& write)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {false, "no pipe to the child"};
    const pid_t pid = ::fork();
    if (pid < 0)
        return {false, "no child process"};
    // The child leaves through _exit, which skips the exit handlers and the output buffers it
    // inherited from the test process.
    if (pid == 0)
    {
        ::close(fds[0]);
        // The groups go first and the user id last: once the user id is given up, the process may
        // no longer change its groups. Without root the child keeps the user it has.
        if (IsRoot() && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
                         ::setresuid(uid, uid, uid) != 0))
            ::_exit(3);
        SWriteOutcome outcome;
        // A std::exception becomes a failed outcome here; let out, it would travel up into the
        // child's copy of the test runner.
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
            // write() may take less than it was given, so the loop goes on from the bytes already
            // sent.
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
    // This ends when the child's write end closes, which is why the parent closed its own copy
    // first. Reading before waitpid keeps a child with a long message from blocking on a full
    // pipe.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An answer has at least its "0" or "1", so an empty text means that none came, even if the
    // exit code is 0.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty())
        return {false,
                "the writer's process ended without an answer (status " + std::to_string(status) + ")"};
    return {text[0] == '1', text.substr(1)};
}

// Words to put in front of a program's arguments so that setpriv starts it with the ids and the
// empty group list that RunAsUser sets for a child. Without root nothing is needed, as the program
// runs as the test's own user.
std::vector<std::string> SavingUserPrefix()
{
    if (!IsRoot())
        return {};
    return {"setpriv", "--reuid=" + std::to_string(kSavingUid), "--regid=" + std::to_string(kSavingUid),
            "--clear-groups"};
}

// Looks at the target again and judges it by the row's expected outcome. The state in before must
// be taken after the target was made and before the write ran.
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
        // Both states were read through the link, so this compares the bytes of the file at its
        // end.
        EXPECT_NE(after.strBytes, before.strBytes) << "the file at the link's end was not written";
        EXPECT_EQ(after.nUid, before.nUid);
        return;
    case EWriteExpect::kReplaced:
        EXPECT_TRUE(outcome.bWritten) << outcome.strMessage;
        EXPECT_EQ(after.strKind, "file") << Describe(after);
        EXPECT_NE(after.strBytes, before.strBytes) << "the file was not written";
        EXPECT_FALSE(after.strBytes.empty());
        // For the row of mode 0600, a replacement made with wider rights such as 0644 fails here.
        EXPECT_EQ(after.nMode, before.nMode) << "the mode was not kept: " << Describe(after);
        EXPECT_EQ(after.nUid, before.nUid) << "the owner was not kept: " << Describe(after);
        EXPECT_EQ(after.nGid, before.nGid) << "the group was not kept: " << Describe(after);
        // Byte for byte as the system stores it: the entries, and the mask apart from the group's
        // own right.
        EXPECT_EQ(after.strAcl, before.strAcl) << "the access list was not kept: " << Describe(after);
        EXPECT_EQ(after.strAttributes, before.strAttributes) << "the attributes were not kept";
        return;
    case EWriteExpect::kNewFile:
        EXPECT_TRUE(outcome.bWritten) << outcome.strMessage;
        EXPECT_EQ(after.strKind, "file") << Describe(after);
        EXPECT_FALSE(after.strBytes.empty());
        return;
    // Both kinds of failure go on to the checks below: nothing reported as written, the reason
    // named, and the target left as it was.
    case EWriteExpect::kSwapped:
    case EWriteExpect::kRefused:
        break;
    }
    EXPECT_FALSE(outcome.bWritten) << "written over: " << Describe(after);
    EXPECT_NE(outcome.strMessage.find(row.pszReason), std::string::npos)
        << "the refusal does not say \"" << row.pszReason << "\": " << outcome.strMessage;
    // In this row the state before is "missing" and the FIFO comes during the write, so the two
    // states differ even when the save behaves. What matters is that the FIFO is still under the
    // name.
    if (row.eTarget == EWriteTarget::kAppearsAtRename)
        EXPECT_EQ(after.strKind, "fifo") << "what came under the name was replaced: " << Describe(after);
    else
        EXPECT_EQ(after, before) << "before: " << Describe(before) << "\nafter: " << Describe(after);
}

// gtest takes just letters, digits and underscores in a test's name. "another user's file" becomes
// "AnotherUsersFile": the apostrophe is dropped without starting a new word, while other signs and
// spaces make the next letter a capital.
std::string WriteTargetRowName(const ::testing::TestParamInfo<SWriteTargetRow>& info)
{
    std::string name;
    bool bWordStarts = true;
    for (const char* p = info.param.pszLabel; *p != '\0'; ++p)
    {
        // The character functions need a value in the range of unsigned char; a negative char
        // passed to them would be undefined behaviour.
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

// gtest finds this function through the row's type and prints the label in its messages instead of
// the raw bytes of the row.
void PrintTo(const SWriteTargetRow& row, std::ostream* out)
{
    *out << row.pszLabel;
}

namespace
{
// The regular files a write put in a folder, by name, with their bytes.
std::map<std::string, std::string> FilesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = TargetStateOf(entry.path()).strBytes;
    return files;
}
} // namespace

namespace
{
// The entry must be the hidden name, ".lvtmp-" and exactly six more characters, which may be
// anything: for clip.mov, .clip.mov.lvtmp-LeFt01 fits and .clip.mov.AbCdEf does not.
bool IsTemporaryOf(const std::string& entry, const std::string& name)
{
    const std::string prefix = "." + name + ".lvtmp-";
    return entry.size() == prefix.size() + 6 && entry.compare(0, prefix.size(), prefix) == 0;
}

// Reads what came on the descriptor up to a newline, waiting a bounded time; "" when nothing did.
std::string ReadRequest(int fd)
{
    std::string text;
    char c = 0;
    pollfd ready{fd, POLLIN, 0};
    // The limit of 60000 ms holds for each byte and not for the whole line. A closed connection or
    // an error also ends the loop, and what came until then is returned.
    while (::poll(&ready, 1, 60000) == 1 && ::read(fd, &c, 1) == 1 && c != '\n')
        text += c;
    return text;
}

// The test's end of the held sync: a socket a save about to sync its file connects to, and a
// thread that answers each such save once it has swapped kOtherUid's file onto the temporary
// of name in folder (the first time it finds that temporary). A save in a process forked from
// this one asks through the step hook; a program started meanwhile through the preload the
// environment names.
class CHeldSyncSwap
{
public:
    CHeldSyncSwap(const fs::path& folder, const std::string& name) : m_folder(folder), m_strName(name)
    {
        // The socket gets a folder of its own, outside the one under test, so that it does not
        // show up among the entries beside the target.
        std::string pattern = (fs::temp_directory_path() / "lv-held-sync-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make the socket's folder");
        m_socketFolder = pattern;
        // The saving user connects to the socket.
        fs::permissions(m_socketFolder, static_cast<fs::perms>(0755));
        m_strSocket = (m_socketFolder / "sync").string();
        m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // snprintf keeps the path within the fixed size of sun_path and ends it with a null byte;
        // a longer path would be cut off.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_strSocket.c_str());
        // The steps run in this order and stop at the first that fails. bind makes the socket
        // file, chmod then lets another user connect, which takes the right to write to it, and
        // the m_stop pipe is what later wakes the thread.
        if (m_listen < 0 ||
            ::bind(m_listen, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(m_strSocket.c_str(), 0777) != 0 || ::listen(m_listen, 16) != 0 ||
            ::pipe2(m_stop, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("cannot listen for held syncs: ") + std::strerror(errno));
        // The socket already listens and the thread runs before the environment and the hook tell
        // a save about them.
        m_thread = std::thread([this] { Serve(); });
        // Both old values are read before either variable is set below; a variable that was not
        // set is kept as nullopt.
        for (const char* pszName : {"LV_TEST_HELD_SYNC", "LD_PRELOAD"})
        {
            const char* pszWas = std::getenv(pszName);
            m_arrWere.emplace_back(pszName, pszWas ? std::optional<std::string>(pszWas) : std::nullopt);
        }
        ::setenv("LV_TEST_HELD_SYNC", m_strSocket.c_str(), 1);
        ::setenv("LD_PRELOAD", LV_HELD_SYNC_PRELOAD, 1);
        // The path is copied into the hook, and a forked child inherits the hook with it. A save
        // that reaches the step "synced" is held in AskAndWait until the swap has been tried.
        SetSaveStepHook([socket = m_strSocket](const char* step) {
            if (std::strcmp(step, "synced") == 0)
                AskAndWait(socket, "any\n");
        });
    }

    ~CHeldSyncSwap()
    {
        // The hook and the variables are taken back first, so that no new save is sent to a server
        // that is about to stop.
        SetSaveStepHook(nullptr);
        for (const auto& [name, was] : m_arrWere)
        {
            if (was)
                ::setenv(name.c_str(), was->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        (void)::write(m_stop[1], "x", 1);
        // The byte written to m_stop ends Serve. The descriptors may be closed just after this
        // join, since the thread polls them until then.
        m_thread.join();
        for (const int fd : {m_listen, m_stop[0], m_stop[1]})
            ::close(fd);
        std::error_code ec;
        fs::remove_all(m_socketFolder, ec);
    }
    CHeldSyncSwap(const CHeldSyncSwap&) = delete;
    CHeldSyncSwap& operator=(const CHeldSyncSwap&) = delete;

    // The temporary's name kOtherUid's file took ("" when no save of name synced); why the swap
    // failed, if it did.
    std::string SwappedOnto() const
    {
        // The server's thread sets this string while the test's thread may ask for it.
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_strSwappedOnto;
    }
    std::string Trouble() const
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_strTrouble;
    }

private:
    static void AskAndWait(const std::string& socketPath, const std::string& request)
    {
        const int link = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
        // When the server cannot be reached the save simply goes on. The row does not pass
        // unnoticed, as RunWriteTargetRow then finds that no temporary was swapped.
        if (link >= 0 && ::connect(link, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::write(link, request.data(), request.size()) == static_cast<ssize_t>(request.size()))
        {
            pollfd answer{link, POLLIN, 0};
            char byte = 0;
            // Waits at most 120000 ms. An answer byte and a closed connection both end the wait,
            // and the value of the byte does not matter.
            if (::poll(&answer, 1, 120000) == 1)
                (void)::read(link, &byte, 1);
        }
        if (link >= 0)
            ::close(link);
    }

    void Serve()
    {
        for (;;)
        {
            pollfd ready[2] = {{m_listen, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            // Waits without a time limit, as m_stop is there to end it. After an interrupted poll
            // both revents are still 0, so the loop starts again.
            if (::poll(ready, 2, -1) < 0 && errno != EINTR)
                return;
            // Looked at before the socket, so a request to stop wins over a save that is waiting.
            if (ready[1].revents != 0)
                return;
            if ((ready[0].revents & POLLIN) == 0)
                continue;
            const int link = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (link < 0)
                continue;
            // The reply below goes out whether or not a swap took place, so a save of some other
            // file is held up just briefly.
            Answer(ReadRequest(link));
            (void)::write(link, "1", 1);
            ::close(link);
        }
    }

    // Swaps onto the temporary the request names: any of name's ("any"), or the one that is the
    // file of that device and inode.
    void Answer(const std::string& request)
    {
        {
            // The inner block gives the lock back early. Held any longer, it would block the
            // second guard further down, because a std::mutex cannot be locked twice by one
            // thread. Once a temporary has been found, later requests change nothing.
            const std::lock_guard<std::mutex> guard(m_lock);
            if (!m_strSwappedOnto.empty())
                return;
        }
        unsigned long long nDevice = 0;
        unsigned long long nInode = 0;
        const bool bAny = request == "any";
        // Apart from "any", a request is two decimal numbers, such as "2049 131" for device 2049
        // and inode 131; anything else is ignored.
        if (!bAny && std::sscanf(request.c_str(), "%llu %llu", &nDevice, &nInode) != 2)
            return;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(m_folder, ec))
        {
            const std::string entryName = entry.path().filename().string();
            struct stat info
            {
            };
            // Passes over names of another form, files that are already gone and, when the request
            // gave numbers, files that are not the one it means.
            if (!IsTemporaryOf(entryName, m_strName) || ::lstat(entry.path().c_str(), &info) != 0 ||
                (!bAny && (info.st_dev != nDevice || info.st_ino != nInode)))
                continue;
            const fs::path theirs = m_folder / "theirs-to-swap";
            // Done in a child as kOtherUid, so that as root the new file belongs to that user. The
            // rename over the saver's temporary works because everyone may write to the folder and
            // it has no sticky bit.
            const SWriteOutcome swapped = RunAsUser(kOtherUid, [&] {
                std::ofstream(theirs, std::ios::binary) << kSwappedInBytes;
                if (::chmod(theirs.c_str(), 0644) != 0 || ::rename(theirs.c_str(), entry.path().c_str()) != 0)
                    return SWriteOutcome{false, std::strerror(errno)};
                return SWriteOutcome{true, {}};
            });
            const std::lock_guard<std::mutex> guard(m_lock);
            // Set even when the swap failed: this tells which temporary was found, and
            // m_strTrouble what went wrong with it.
            m_strSwappedOnto = entryName;
            if (!swapped.bWritten)
                m_strTrouble = "the other user could not swap the temporary: " + swapped.strMessage;
            return;
        }
    }

    fs::path m_folder;
    std::string m_strName;
    fs::path m_socketFolder;
    std::string m_strSocket;
    int m_listen = -1;
    // The read end comes first and the write end second, as pipe2 fills them.
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_arrWere;
    // Guards the two strings below, which the server's thread writes and the test's thread reads.
    mutable std::mutex m_lock;
    std::string m_strSwappedOnto;
    std::string m_strTrouble;
};
} // namespace

// Calls write twice, first on an empty folder and then on the row's target, and expects the same
// bytes from both. The write must therefore give the same output each time, with no clock time or
// random value in its files, and one of them must be called name.
void RunWriteTargetRow(const SWriteTargetRow& row, const std::string& name,
                       const std::function<SWriteOutcome(const fs::path& folder)>& write)
{
    // What the write puts in an empty folder: the bytes every file it writes must hold.
    std::map<std::string, std::string> written;
    {
        // This folder is removed at the end of the block; just the names and bytes of its files
        // are carried on.
        CSharedFolder empty;
        const SWriteOutcome made = write(empty.Root());
        ASSERT_TRUE(made.bWritten) << "the write into an empty folder failed: " << made.strMessage;
        written = FilesIn(empty.Root());
        ASSERT_EQ(written.count(name), 1u) << "the write into an empty folder made no " << name;
    }
    CSharedFolder folder;
    const bool bThroughFolderLink = row.eTarget == EWriteTarget::kFolderPartLink ||
                                    row.eTarget == EWriteTarget::kFolderPartLinkNothingThere;
    // In the rows with a linked folder the save goes to via/name, while the state is read at
    // mine/name, the real place behind the link.
    const fs::path target = bThroughFolderLink ? folder.Root() / "mine" / name : folder.Root() / name;
    const fs::path writeFolder = bThroughFolderLink ? folder.Root() / "via" : folder.Root();
    std::string why;
    if (!MakeWriteTarget(row.eTarget, folder.Root() / name, why))
    {
        // As root a target that cannot be made is a failure, so that a broken row is not skipped
        // unnoticed, unless the file system lacks what the row needs. Without root it is a skip.
        if (IsRoot() && why.rfind("unsupported", 0) != 0)
            FAIL() << "cannot make the target: " << why;
        GTEST_SKIP() << row.pszLabel << ": " << why << (IsRoot() ? "" : " (run as root)");
    }
    const STargetState before = TargetStateOf(target);
    std::map<std::string, STargetState> beside = StatesBeside(folder.Root(), name);
    if (row.eTarget == EWriteTarget::kAppearsAtRename)
        SetBeforeRenameHook([target](const std::string&) {
            struct stat info
            {
            };
            // The FIFO is made just while the name is free, so a hook that runs again in the same
            // write leaves it alone.
            if (::lstat(target.c_str(), &info) != 0)
                ::mkfifo(target.c_str(), 0666);
        });
    // The optional lets one row have the server and lets reset() end it, and put the environment
    // back, before the checks run.
    std::optional<CHeldSyncSwap> swap;
    if (row.eTarget == EWriteTarget::kTemporarySwapped)
        swap.emplace(writeFolder, name);
    const SWriteOutcome outcome = write(writeFolder);
    // Cleared at once, so that a later write does not meet this row's FIFO.
    SetBeforeRenameHook(nullptr);
    // Copied out before reset() destroys the object that holds it.
    const std::string swappedOnto = swap ? swap->SwappedOnto() : std::string();
    if (swap)
    {
        const std::string trouble = swap->Trouble();
        swap.reset();
        // Without a swap the row would prove nothing about one, so it ends here and does not go on
        // to judge the outcome.
        ASSERT_FALSE(swappedOnto.empty())
            << "no save of " << name << " synced a temporary: " << outcome.strMessage;
        ASSERT_EQ(trouble, "");
    }
    ExpectRowOutcome(row, target, before, outcome);
    // Every file written holds what the same write put in the empty folder, through the links it
    // followed: no old bytes behind the new ones, nothing of another write.
    if (outcome.bWritten)
    {
        // Covers each file the write made, not just name. The bytes are compared inside
        // EXPECT_TRUE so that a mismatch prints a short description and not two whole files.
        for (const auto& [entry, bytes] : written)
        {
            EXPECT_TRUE(TargetStateOf(writeFolder / entry).strBytes == bytes)
                << entry << " does not hold the " << bytes.size()
                << " bytes the write makes: " << Describe(TargetStateOf(writeFolder / entry));
        }
    }

    // No hidden file of the write is left beside the target (a program may write other files
    // of its own there); what was there stays, but for a killed write's leftover and the
    // links and file a write went through.
    if (row.eTarget == EWriteTarget::kLookAlikes)
    {
        // erase gives 1 when the leftover was there before the write. Out of this map, its being
        // gone is no longer reported as a loss, while its still being there counts below as a
        // hidden file left behind.
        EXPECT_EQ(beside.erase(LeftoverName(name)), 1u);
    }
    std::map<std::string, STargetState> now = StatesBeside(folder.Root(), name);
    if (!swappedOnto.empty())
    {
        // The other user's file is theirs: the failed save leaves it where they put it.
        const auto theirs = now.find(swappedOnto);
        if (theirs == now.end())
            ADD_FAILURE() << "the other user's file under " << swappedOnto << " was removed";
        else
        {
            EXPECT_EQ(theirs->second.strBytes, kSwappedInBytes) << Describe(theirs->second);
            // Without root the swap ran as the test's own user, so the owner says nothing there.
            if (IsRoot())
            {
                EXPECT_EQ(theirs->second.nUid, kOtherUid) << Describe(theirs->second);
            }
            // Taken out so that the check for hidden files below does not count it as one the save
            // left behind.
            now.erase(theirs);
        }
    }
    // These writes are meant to change real-file, and hop shows its bytes as well.
    // ExpectRowOutcome has already judged the result through the link, so both names leave the
    // comparison; erasing a name that is not there does nothing.
    if (row.eExpect == EWriteExpect::kThroughLink)
        for (const char* pszWent : {"real-file", "hop"})
        {
            beside.erase(pszWent);
            now.erase(pszWent);
        }
    // A new entry may stay if its name does not start with a dot; a hidden one must have been
    // there before the write.
    for (const auto& [entry, state] : now)
        EXPECT_TRUE(beside.count(entry) || entry[0] != '.')
            << "left beside the target: " << entry << ", " << Describe(state);
    // The other direction: what was there before must still be there in the same state, which
    // covers the held temporary, the look-alikes and the second name of a hard link.
    for (const auto& [entry, state] : beside)
    {
        const auto found = now.find(entry);
        if (found == now.end())
            ADD_FAILURE() << "removed from beside the target: " << entry;
        else
            EXPECT_EQ(found->second, state) << entry << " (its other name keeps the old file): before "
                                            << Describe(state) << "\nafter " << Describe(found->second);
    }
    // The state of a folder does not include its contents, so the checks above would miss a file
    // written into mine. Here nothing but the target and real-file may be in it.
    if (bThroughFolderLink)
    {
        for (const auto& entry : fs::directory_iterator(target.parent_path()))
        {
            EXPECT_TRUE(entry.path() == target || entry.path().filename() == "real-file")
                << "written through another user's folder link: " << entry.path();
        }
    }
    for (const int fd : HeldFiles())
        ::close(fd);
    // Emptied so that a later row does not close the same numbers again, which may by then belong
    // to other open files.
    HeldFiles().clear();
}
