#include "AtomicFile.h"
#include "FolderSyncs.h"

#include "Folders.h"
#include "RenderFileBytes.h"
#include "UniqueFd.h"
#include "Utf8Text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <compare>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/xattr.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// After the stem: no name a person or another program gives a file ends so.
constexpr const char kTempMarker[] = ".lvtmp-";
constexpr std::size_t kTempMarkerSize = sizeof kTempMarker - 1;
constexpr std::size_t kTempLetters = 6;
// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

std::function<void(const std::string&)>& BeforeRename()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

std::function<void(const char*)>& StepHook()
{
    static std::function<void(const char*)> hook;
    return hook;
}

void Step(const char* step)
{
    if (StepHook())
        StepHook()(step);
}

std::vector<std::string> Components(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size())
    {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// A path to a file, walked one name at a time from a folder held open, so that the folder the
// save ends in is the one that was checked, whatever is renamed or re-pointed meanwhile.
struct SResolved
{
    UniqueFd folder;      // O_PATH: the folder holding the file
    std::string strName;  // the file's name in it; never a link
    std::string strShown; // the file's path as the user reads it
    std::string strWhy;   // why the walk stopped: a link of another user, or the system's error
    // The folder a followed link led into that does not exist, as the user reads it.
    std::string strMissing;
    bool bLinkRefused = false;
    int nError = 0;
};

// Whether the link, held open with O_PATH, may be followed: only a link the saver or root made.
// The owner of the folder is trusted no more than anyone else: in a team's folder its owner's
// link would otherwise steer a member's save into that member's private file.
bool MayFollow(int link)
{
    struct stat linkInfo
    {
    };
    if (::fstat(link, &linkInfo) != 0)
        return false;
    return linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == 0;
}

SResolved Resolve(const std::string& path)
{
    SResolved r;
    auto fail = [&r](int nError) {
        r.nError = nError;
        r.strWhy = std::strerror(nError);
        return std::move(r);
    };
    if (path.empty())
        return fail(ENOENT);
    bool bAbsolute = path[0] == '/';
    r.folder = UniqueFd(::open(bAbsolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!r.folder.IsValid())
        return fail(errno);
    std::vector<std::string> arrShown;
    std::vector<std::string> todo = Components(path);
    if (todo.empty() || path.back() == '/')
        todo.push_back(".");
    std::reverse(todo.begin(), todo.end()); // taken from the back
    bool bFollowed = false;
    int nLinks = 0;
    auto shownPath = [&](const std::string& name) {
        std::string text = bAbsolute ? "/" : "";
        for (const std::string& part : arrShown)
            text += part + "/";
        return text + name;
    };
    while (!todo.empty())
    {
        const std::string name = todo.back();
        todo.pop_back();
        const bool bLast = todo.empty();
        struct stat info
        {
        };
        const bool bThere = ::fstatat(r.folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (bThere && S_ISLNK(info.st_mode))
        {
            UniqueFd link(::openat(r.folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (!link.IsValid())
                return fail(errno);
            if (!MayFollow(link.Get()))
            {
                const std::string linkPath = shownPath(name);
                r.strWhy = (!bFollowed && bLast && linkPath == path ? std::string("it") : linkPath) +
                           " is a link of another user";
                r.bLinkRefused = true;
                r.nError = EACCES;
                return r;
            }
            if (++nLinks > kMaxLinks)
                return fail(ELOOP);
            char text[PATH_MAX];
            const ssize_t nText = ::readlinkat(link.Get(), "", text, sizeof text);
            if (nText < 0)
                return fail(errno);
            const std::string target(text, static_cast<std::size_t>(nText));
            if (target.empty())
                return fail(ENOENT);
            if (target[0] == '/')
            {
                r.folder = UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                arrShown.clear();
                bAbsolute = true;
            }
            std::vector<std::string> parts = Components(target);
            if (parts.empty() || target.back() == '/')
                parts.push_back(".");
            todo.insert(todo.end(), parts.rbegin(), parts.rend());
            bFollowed = true;
            continue;
        }
        if (bLast)
        {
            r.strName = name;
            break;
        }
        if (name == ".")
            continue;
        if (!bThere)
        {
            if (errno == ENOENT && bFollowed)
                r.strMissing = shownPath(name);
            return fail(errno);
        }
        UniqueFd next(::openat(r.folder.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.IsValid())
            return fail(errno);
        r.folder = std::move(next);
        if (name == ".." && !arrShown.empty() && arrShown.back() != "..")
            arrShown.pop_back();
        else if (name != ".." || !bAbsolute)
            arrShown.push_back(name);
    }
    r.strShown = bFollowed ? shownPath(r.strName) : path;
    return r;
}

// The installed data folder, as the file system names it ("" when there is none).
const std::string& DataFolderReal()
{
    static const std::string folder = [] {
        const std::string installed = InstalledDataFolder();
        std::error_code ec;
        const fs::path data = installed.empty() ? fs::path() : fs::canonical(installed, ec);
        return ec ? std::string() : data.string();
    }();
    return folder;
}

bool InDataFolder(int folder)
{
    const std::string& data = DataFolderReal();
    if (data.empty())
        return false;
    std::error_code ec;
    const std::string here = fs::read_symlink("/proc/self/fd/" + std::to_string(folder), ec).string();
    return !ec && here.compare(0, data.size(), data) == 0 &&
           (here.size() == data.size() || here[data.size()] == '/');
}

std::string UserName(uid_t uid)
{
    struct passwd entry
    {
    };
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

std::string GroupName(gid_t gid)
{
    struct group entry
    {
    };
    struct group* found = nullptr;
    std::vector<char> buffer(65536);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

// Whether this process may give a file of its own the group gid.
bool MayGiveGroup(gid_t gid)
{
    if (::geteuid() == 0 || gid == ::getegid())
        return true;
    const int nGroups = ::getgroups(0, nullptr);
    if (nGroups <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(nGroups));
    const int nGot = ::getgroups(nGroups, groups.data());
    return nGot > 0 && std::find(groups.begin(), groups.begin() + nGot, gid) != groups.begin() + nGot;
}

// The group a file made in the folder gets: the folder's where it passes its group on (setgid),
// the saver's otherwise.
gid_t NewFileGroup(int folder)
{
    struct stat info
    {
    };
    if (::fstat(folder, &info) == 0 && (info.st_mode & S_ISGID) != 0)
        return info.st_gid;
    return ::getegid();
}

// Which of the attributes that keep a name, the folder's (name "") or its file's, it has:
// STATX_ATTR_APPEND, STATX_ATTR_IMMUTABLE, or 0.
std::uint64_t KeptBy(int folder, const char* name)
{
    struct statx info
    {
    };
    const int nFlags = *name ? AT_SYMLINK_NOFOLLOW : AT_EMPTY_PATH;
    if (::statx(folder, name, nFlags, STATX_BASIC_STATS, &info) != 0)
        return 0;
    constexpr std::uint64_t kKept = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    return info.stx_attributes & info.stx_attributes_mask & kKept;
}

// The old file, opened to read what it has around its content: for reading, or where its owner
// gave themselves no read right, for writing (nothing is written through it). Never a FIFO's
// wait, never a terminal taken over.
UniqueFd OpenOld(int folder, const std::string& name)
{
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | kFlags));
    if (!fd.IsValid() && errno == EACCES)
        fd = UniqueFd(::openat(folder, name.c_str(), O_WRONLY | kFlags));
    return fd;
}

// The attributes a new version carries: the user's own. The system's security labels are the
// system's to give, and the trusted ones root's.
int IsUserAttribute(const char* name, struct error_context*)
{
    return std::strncmp(name, "user.", 5) == 0;
}

// "" when the access list and the user attributes of the file open as fd can be read, to be
// given to its new version; otherwise why not.
std::string WhyAttributesUnreadable(int fd)
{
    if (::flistxattr(fd, nullptr, 0) < 0 && errno != ENOTSUP)
        return std::string("its extended attributes cannot be read (") + std::strerror(errno) +
               "), so its new version could not keep them";
    acl_t acl = ::acl_get_fd(fd);
    if (acl == nullptr && errno != ENOTSUP && errno != ENOSYS)
        return std::string("its access list cannot be read (") + std::strerror(errno) +
               "), so its new version could not keep it";
    if (acl != nullptr)
        ::acl_free(acl);
    return {};
}

// WhyNotReplaceable for the entry name of the folder held open; existing receives what is there
// (st_mode 0 when nothing is).
std::string WhyNotReplaceableAt(int folder, const std::string& name, struct stat& existing)
{
    existing = {};
    // The new file would take the name and could never lose its temporary one: refused before
    // a temporary is left there for good.
    if (KeptBy(folder, "") != 0)
        return "its folder is append-only or immutable (no name in it can be removed or replaced): "
               "save in another folder";
    struct stat info
    {
    };
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::string() : std::strerror(errno);
    existing = info;
    if (S_ISLNK(info.st_mode))
        return "a link took its name while the new file was written";
    if (S_ISDIR(info.st_mode))
        return "it is a folder, not a regular file";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "it is a device, not a regular file";
    if (S_ISFIFO(info.st_mode))
        return "it is a FIFO (named pipe), not a regular file";
    if (S_ISSOCK(info.st_mode))
        return "it is a socket, not a regular file";
    if (!S_ISREG(info.st_mode))
        return "it is not a regular file";
    const bool bRoot = ::geteuid() == 0;
    const std::string denied = std::strerror(EACCES);
    if (InDataFolder(folder))
        return denied + " (the file is part of the programs' shipped data)";
    // The new version is a new file, and only root can give it to another user: the file would
    // change hands, and its owner's rights with it.
    if (!bRoot && info.st_uid != ::geteuid())
        return "it belongs to user " + UserName(info.st_uid) + ": ask them, or save under another name";
    // Before the right to write: the system answers an immutable file's write right with a bare
    // "Operation not permitted", which says nothing of why.
    if (const std::uint64_t nKept = KeptBy(folder, name.c_str()); nKept != 0)
        return (nKept & STATX_ATTR_IMMUTABLE) != 0
                   ? "it is immutable: no program may change, replace or remove it until that attribute is "
                     "taken off (chattr -i)"
                   : "it is append-only: it may only grow, never be replaced, until that attribute is taken "
                     "off (chattr -a)";
    // The effective user's right, as open() would judge it: the one who saves. Root may write
    // anything, yet a file without a write bit was protected on purpose, for root too.
    if ((info.st_mode & 0222) == 0 || ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0)
    {
        const int nError = (info.st_mode & 0222) == 0 ? EACCES : errno;
        std::string reason = std::strerror(nError);
        if (nError == EACCES)
            reason += " (the file is write-protected)";
        return reason;
    }
    // In a folder that passes its group on, the new file gets that group whoever saves it.
    if (info.st_gid != NewFileGroup(folder) && !MayGiveGroup(info.st_gid))
        return "it is in the group " + GroupName(info.st_gid) +
               ", which you are not in, so its new version could not keep that group: ask its members, "
               "or save under another name";
    UniqueFd old = OpenOld(folder, name);
    if (!old.IsValid())
        return std::strerror(errno);
    return WhyAttributesUnreadable(old.Get());
}

// The process's umask, read without changing it (umask() would, for every thread at once).
mode_t ProcessUmask()
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    mode_t mask = 022;
    if (status == nullptr)
        return mask;
    char line[256];
    while (std::fgets(line, sizeof line, status))
    {
        unsigned value = 0;
        if (std::sscanf(line, "Umask: %o", &value) == 1)
        {
            mask = static_cast<mode_t>(value & 0777);
            break;
        }
    }
    std::fclose(status);
    return mask;
}

// Gives the new file held as fd what a file made in the folder with mode 0666 gets: the folder's
// default access list where it has one (each entry as the kernel limits it: no execute right for
// the owner, the mask and the others), the umask's mode otherwise. The file was made 0600, so
// that nobody could read it while it was written.
bool GiveNewFilePermissions(int fd, int folder)
{
    const std::string self = "/proc/self/fd/" + std::to_string(folder);
    acl_t acl = ::acl_get_file(self.c_str(), ACL_TYPE_DEFAULT);
    if (acl != nullptr && ::acl_entries(acl) > 0)
    {
        bool bMask = false;
        acl_entry_t entry = nullptr;
        for (int nId = ACL_FIRST_ENTRY; ::acl_get_entry(acl, nId, &entry) == 1; nId = ACL_NEXT_ENTRY)
        {
            acl_tag_t tag = ACL_UNDEFINED_TAG;
            if (::acl_get_tag_type(entry, &tag) == 0 && tag == ACL_MASK)
                bMask = true;
        }
        for (int nId = ACL_FIRST_ENTRY; ::acl_get_entry(acl, nId, &entry) == 1; nId = ACL_NEXT_ENTRY)
        {
            acl_tag_t tag = ACL_UNDEFINED_TAG;
            acl_permset_t perms = nullptr;
            if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &perms) != 0)
                continue;
            if (tag == ACL_USER_OBJ || tag == ACL_OTHER || tag == (bMask ? ACL_MASK : ACL_GROUP_OBJ))
            {
                ::acl_delete_perm(perms, ACL_EXECUTE);
                ::acl_set_permset(entry, perms);
            }
        }
        const bool ok = ::acl_set_fd(fd, acl) == 0;
        ::acl_free(acl);
        return ok;
    }
    if (acl != nullptr)
        ::acl_free(acl);
    return ::fchmod(fd, 0666 & ~ProcessUmask()) == 0;
}

std::string RandomLetters()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kTempLetters];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    {
        static std::atomic<unsigned> nCounter{0};
        const unsigned nSeed = static_cast<unsigned>(::getpid()) * 2654435761u + nCounter++ * 40503u;
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(nSeed >> (i * 5));
    }
    std::string text;
    for (const unsigned char c : bytes)
        text += kLetters[c % (sizeof kLetters - 1)];
    return text;
}

// A rename that never replaces: where the file system has no such rename, a hard link (which
// fails on an existing name) and the removal of the old name; where it has no hard links either,
// a plain rename once the name is seen free, the best such a file system allows.
int RenameNoReplace(int folder, const std::string& from, const std::string& to)
{
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0)
    {
        ::unlinkat(folder, from.c_str(), 0);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
        return -1;
    struct stat info
    {
    };
    if (::fstatat(folder, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
    {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(folder, from.c_str(), folder, to.c_str());
}

// The part of a file's name that the files written beside it carry: the whole name, or its
// first 32 bytes when it is longer. A temporary named after the whole name would not fit
// beside a file whose name is as long as the file system takes.
std::string TemporaryNameStem(const std::string& name)
{
    // Enough to tell a temporary's file at a glance; cut where a character starts, so that a
    // file manager can still show the name.
    constexpr std::size_t kStemBytes = 32;
    return LvCutUtf8(name, kStemBytes);
}

// Whether a folder entry is named as the writers name their temporaries: ".STEM.lvtmp-" and six
// letters or digits. No user's file is named so, so a sweep for leftovers takes nothing else.
bool IsWriterTemporaryName(const std::string& entry)
{
    // ".", a stem of at least one byte, the marker, the letters.
    if (entry.size() < 2 + kTempMarkerSize + kTempLetters || entry[0] != '.')
        return false;
    const std::size_t nLetters = entry.size() - kTempLetters;
    if (entry.compare(nLetters - kTempMarkerSize, kTempMarkerSize, kTempMarker) != 0)
        return false;
    for (std::size_t i = nLetters; i < entry.size(); ++i)
    {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Takes the writer's lock on the new file; false only when another holds it. Where the file
// system keeps no locks (ENOLCK), bLocked says so and the file is written all the same.
bool LockNew(int fd, bool& bLocked)
{
    bLocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    return bLocked || errno == ENOLCK;
}

// The new file, private to the saver (0600) and locked before any name shows it: an unnamed file
// given its name once held, or where the file system makes no unnamed files or cannot name them
// (no hard links), a file made under its name and locked at once. Either way its name has the one
// form a sweep takes, so a killed save leaves nothing another save does not remove. bLocked says
// whether the lock holds (a file system without locks has none to take).
UniqueFd CreateTemporaryAt(int folder, const std::string& name, std::string& tempName, bool& bLocked)
{
    const std::string prefix = "." + TemporaryNameStem(name) + kTempMarker;
    UniqueFd fd(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd.IsValid())
    {
        if (!LockNew(fd.Get(), bLocked))
            return UniqueFd();
        const std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
        for (int nTry = 0; nTry < 100; ++nTry)
        {
            const std::string candidate = prefix + RandomLetters();
            // The first needs a privilege, the second /proc.
            if (::linkat(fd.Get(), "", folder, candidate.c_str(), AT_EMPTY_PATH) == 0 ||
                ::linkat(AT_FDCWD, self.c_str(), folder, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
            {
                tempName = candidate;
                return fd;
            }
            if (errno != EEXIST)
                break;
        }
        fd = UniqueFd(); // no way to name it here: a named file instead
    }
    else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return fd;
    for (int nTry = 0; nTry < 100; ++nTry)
    {
        const std::string candidate = prefix + RandomLetters();
        fd = UniqueFd(
            ::openat(folder, candidate.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.IsValid())
        {
            if (errno == EEXIST)
                continue;
            return fd;
        }
        // Between the file's making and its lock another save of this user may have swept it
        // (it holds the lock now, or has removed the name): the file is theirs to remove, and
        // this save makes another.
        if (!LockNew(fd.Get(), bLocked))
            continue;
        struct stat made
        {
        };
        struct stat named
        {
        };
        if (::fstat(fd.Get(), &made) == 0 &&
            ::fstatat(folder, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            made.st_dev == named.st_dev && made.st_ino == named.st_ino)
        {
            tempName = candidate;
            return fd;
        }
    }
    errno = EEXIST;
    return UniqueFd();
}

// The folders swept in this process, by device, inode and birth time: a folder removed and made
// again often gets the inode it had, and the new one must be swept too. Where the file system
// keeps no birth time, device and inode alone.
struct SFolderIdentity
{
    std::uint64_t nDevice = 0;
    std::uint64_t nInode = 0;
    std::int64_t nBornSeconds = 0;
    std::uint32_t nBornNanoseconds = 0;
    auto operator<=>(const SFolderIdentity&) const = default;
};
std::mutex g_sweptLock;
std::set<SFolderIdentity> g_arrSwept;

bool MarkSwept(int folder)
{
    struct statx info
    {
    };
    if (::statx(folder, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &info) != 0)
        return false;
    SFolderIdentity identity{makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino};
    if (info.stx_mask & STATX_BTIME)
    {
        identity.nBornSeconds = info.stx_btime.tv_sec;
        identity.nBornNanoseconds = info.stx_btime.tv_nsec;
    }
    const std::lock_guard<std::mutex> guard(g_sweptLock);
    return g_arrSwept.insert(identity).second;
}

void SweepFolder(int folder)
{
    UniqueFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.IsValid())
        return;
    // The listing's descriptor goes to the stream, which closes it.
    DIR* dir = ::fdopendir(listing.Get());
    if (dir == nullptr)
        return;
    listing.Release();
    while (const dirent* entry = ::readdir(dir))
        RemoveLeftoverTemporary(::dirfd(dir), entry->d_name);
    ::closedir(dir);
}

} // namespace

void RemoveLeftoverTemporary(int folderFd, const std::string& entry)
{
    if (!IsWriterTemporaryName(entry))
        return;
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd fd(::openat(folderFd, entry.c_str(), O_RDONLY | kFlags));
    if (!fd.IsValid() && errno == EACCES)
        fd = UniqueFd(::openat(folderFd, entry.c_str(), O_WRONLY | kFlags));
    struct stat info
    {
    };
    if (!fd.IsValid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid())
        return;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return;
    // The name may have gone to a finished file meanwhile; only the file that was locked goes.
    struct stat now
    {
    };
    if (::fstatat(folderFd, entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == info.st_dev &&
        now.st_ino == info.st_ino)
        ::unlinkat(folderFd, entry.c_str(), 0);
}

void NoteLeftoversRemoved(const std::string& folder)
{
    UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsValid())
        MarkSwept(fd.Get());
}

void SetBeforeRenameHook(std::function<void(const std::string&)> hook)
{
    BeforeRename() = std::move(hook);
}

void SetSaveStepHook(std::function<void(const char* step)> hook)
{
    StepHook() = std::move(hook);
}

namespace
{
// A user's own link that leads into a folder nobody made yet: said as that, not as a folder
// that refuses new files.
std::string MissingFolderText(const std::string& folder)
{
    return "it is a link into the folder " + folder + ", which does not exist";
}
} // namespace

std::string ResolvedTarget(const std::string& target)
{
    const SResolved resolved = Resolve(target);
    return resolved.strWhy.empty() ? resolved.strShown : target;
}

std::string WhyNotReplaceable(const std::string& path)
{
    const SResolved resolved = Resolve(path);
    if (resolved.bLinkRefused)
        return resolved.strWhy;
    if (!resolved.strMissing.empty())
        return MissingFolderText(resolved.strMissing);
    // A folder that is missing holds nothing to replace; the save that makes the file says why
    // it cannot.
    if (!resolved.strWhy.empty())
        return resolved.nError == ENOENT ? std::string() : resolved.strWhy;
    struct stat existing
    {
    };
    return WhyNotReplaceableAt(resolved.folder.Get(), resolved.strName, existing);
}

std::string RefusedTargetText(const std::string& path, const std::string& reason)
{
    return "cannot replace " + path + ": " + reason;
}

std::string WhyCannotCreateBeside(const std::string& target, int nError)
{
    fs::path folder = fs::path(target).parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code ec;
    if (nError == ENOENT && fs::is_directory(folder, ec))
        return "the folder takes no new files";
    return std::strerror(nError);
}

AtomicFile::AtomicFile(const std::string& targetPath) : m_strGiven(targetPath), m_strTarget(targetPath) {}

AtomicFile::~AtomicFile()
{
    Abandon();
}

int AtomicFile::TempFd() const
{
    return m_pFile ? fileno(m_pFile) : -1;
}

bool AtomicFile::Fail(const char* step)
{
    // The file the user knows by name, whichever step failed: the temporary is ours alone.
    if (m_strError.empty())
        m_strError = std::string(step) + " " + m_strTarget + ": " + std::strerror(errno);
    m_bFailed = true;
    return false;
}

bool AtomicFile::Refuse(const std::string& reason)
{
    if (m_strError.empty())
        m_strError = RefusedTargetText(m_strTarget, reason);
    m_bFailed = true;
    return false;
}

bool AtomicFile::Open()
{
    if (m_pFile || m_bFailed)
        return m_pFile != nullptr;
    SResolved resolved = Resolve(m_strGiven);
    if (resolved.bLinkRefused)
        return Refuse(resolved.strWhy);
    if (!resolved.strMissing.empty())
    {
        m_strError = "cannot create " + m_strTarget + ": " + MissingFolderText(resolved.strMissing);
        m_bFailed = true;
        return false;
    }
    if (!resolved.strWhy.empty())
    {
        m_strError = "cannot create a file beside " + m_strTarget + ": " +
                     WhyCannotCreateBeside(m_strTarget, resolved.nError);
        m_bFailed = true;
        return false;
    }
    m_strTarget = resolved.strShown;
    m_folder = std::move(resolved.folder);
    m_strName = resolved.strName;
    struct stat existing
    {
    };
    if (const std::string why = WhyNotReplaceableAt(m_folder.Get(), m_strName, existing); !why.empty())
        return Refuse(why);
    m_bReplaces = existing.st_mode != 0;
    bool bLocked = false;
    UniqueFd fd = CreateTemporaryAt(m_folder.Get(), m_strName, m_strTempName, bLocked);
    if (!fd.IsValid())
    {
        m_strError =
            "cannot create a file beside " + m_strTarget + ": " + WhyCannotCreateBeside(m_strTarget, errno);
        m_bFailed = true;
        return false;
    }
    m_strTempPath = (fs::path(m_strTarget).parent_path() / m_strTempName).string();
    m_pFile = fdopen(fd.Get(), "w+b");
    if (!m_pFile)
        return Fail("cannot write");
    fd.Release();
    // Only where locks hold: without them a live save's temporary cannot be told from a killed
    // one's. The new file is locked already, so the sweep passes it by.
    if (bLocked && (!m_bSweepOnce || MarkSwept(m_folder.Get())))
        SweepFolder(m_folder.Get());
    Step("created");
    return true;
}

bool AtomicFile::Write(const void* data, std::size_t size)
{
    if (!m_pFile || m_bFailed)
        return false;
    if (size != 0 && std::fwrite(data, 1, size, m_pFile) != size)
        return Fail("cannot write");
    return true;
}

AtomicFile::EGiven AtomicFile::FailedTo(const char* step)
{
    Fail(step);
    return kFailed;
}

AtomicFile::EGiven AtomicFile::GiveFinalPermissions(const struct stat& existing)
{
    const int fd = fileno(m_pFile);
    if (existing.st_mode == 0)
        return GiveNewFilePermissions(fd, m_folder.Get()) ? kGiven
                                                          : FailedTo("cannot set the permissions of");
    UniqueFd old = OpenOld(m_folder.Get(), m_strName);
    struct stat info
    {
    };
    struct stat made
    {
    };
    // Another save may have put its file under the name since it was looked at: that one is
    // looked at in turn.
    if ((!old.IsValid() && errno == ENOENT) ||
        (old.IsValid() && ::fstat(old.Get(), &info) == 0 &&
         (info.st_dev != existing.st_dev || info.st_ino != existing.st_ino)))
        return kChanged;
    if (!old.IsValid() || ::fstat(old.Get(), &info) != 0 || ::fstat(fd, &made) != 0)
        return FailedTo("cannot read the permissions of");
    // Owner and group first, as a change of either clears the set-id bits. Only root gets here
    // with another user's file.
    const uid_t owner = info.st_uid == made.st_uid ? static_cast<uid_t>(-1) : info.st_uid;
    const gid_t group = info.st_gid == made.st_gid ? static_cast<gid_t>(-1) : info.st_gid;
    if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) &&
        ::fchown(fd, owner, group) != 0)
        return FailedTo("cannot give the owner and group to");
    // The access list whole, or the mode where there is none: a list's mask stays the mask and
    // never becomes the group's own right.
    if (::perm_copy_fd(m_strTarget.c_str(), old.Get(), m_strTempPath.c_str(), fd, nullptr) != 0)
        return FailedTo("cannot give the permissions to");
    if ((info.st_mode & 07000) != 0 && ::fchmod(fd, info.st_mode & 07777) != 0)
        return FailedTo("cannot give the permissions to");
    if (::attr_copy_fd(m_strTarget.c_str(), old.Get(), m_strTempPath.c_str(), fd, IsUserAttribute, nullptr) !=
        0)
        return FailedTo("cannot give the extended attributes to");
    return kGiven;
}

bool AtomicFile::PutInPlace()
{
    const int fd = fileno(m_pFile);
    // A name that was free is taken only while it still is; one that held a file is checked
    // again just before. Whatever came between the two is looked at once more.
    for (int nTry = 0; nTry < 16; ++nTry)
    {
        struct stat existing
        {
        };
        if (const std::string why = WhyNotReplaceableAt(m_folder.Get(), m_strName, existing); !why.empty())
            return Refuse(why);
        const bool bExists = existing.st_mode != 0;
        const EGiven eGiven = GiveFinalPermissions(existing);
        if (eGiven == kFailed)
            return false;
        if (eGiven == kChanged)
            continue;
        Step("finished");
        // A rename goes by name, and in a folder others may write to, another program can put a
        // file of its own under the temporary's name while this one is written: that file would
        // take the target's name in place of the one written here. Looked at before the rename,
        // and for what came in between, after it.
        if (!HoldsWrittenFile(m_strTempName))
            return Replaced(false, bExists);
        if (BeforeRename())
            BeforeRename()(m_strTarget);
        const int nResult =
            bExists ? ::renameat(m_folder.Get(), m_strTempName.c_str(), m_folder.Get(), m_strName.c_str())
                    : RenameNoReplace(m_folder.Get(), m_strTempName, m_strName);
        if (nResult == 0 && !HoldsWrittenFile(m_strName) && !MayBeALaterSaveOfOwn())
            return Replaced(true, bExists);
        if (nResult == 0)
        {
            // From the descriptor, not the name: the file this save wrote, whatever another program
            // puts under the name from now on. After the rename, which sets the change time.
            if (::fstat(fd, &m_written) != 0)
                m_written = {};
            m_strTempName.clear();
            m_strTempPath.clear();
            Step("renamed");
            return true;
        }
        if (errno != EEXIST)
            return Fail("cannot replace");
    }
    errno = EEXIST;
    return Fail("cannot replace");
}

bool AtomicFile::HoldsWrittenFile(const std::string& name) const
{
    struct stat written
    {
    };
    struct stat named
    {
    };
    return ::fstat(fileno(m_pFile), &written) == 0 &&
           ::fstatat(m_folder.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           written.st_dev == named.st_dev && written.st_ino == named.st_ino;
}

bool AtomicFile::MayBeALaterSaveOfOwn() const
{
    // Once the rename is done another save of the same user may replace the file at once (two
    // programs saving their settings): the name then holds a file of the saver's, and the save
    // did what it should. Only a file of someone else can be what the rename itself moved.
    struct stat now
    {
    };
    return ::fstatat(m_folder.Get(), m_strName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(now.st_mode) && now.st_uid == ::geteuid();
}

bool AtomicFile::Replaced(bool bRenamed, bool bHadOld)
{
    m_strError = "cannot save " + m_strTarget +
                 ": the file being written was replaced by another program; nothing was saved";
    // What is under either name now is another program's: never removed here.
    struct stat now
    {
    };
    if (bRenamed && ::fstatat(m_folder.Get(), m_strName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0)
        m_strError += " (" + m_strTarget + " now holds " +
                      (S_ISREG(now.st_mode) ? "a file of user " + UserName(now.st_uid)
                                            : std::string("something that is not a regular file")) +
                      (bHadOld ? ", and its old version is gone)" : ")");
    m_strTempName.clear();
    m_strTempPath.clear();
    m_bFailed = true;
    return false;
}

bool AtomicFile::StartWriteOut()
{
    if (!m_pFile || m_bFailed)
        return false;
    if (std::fflush(m_pFile) != 0 || std::ferror(m_pFile))
        return Fail("cannot write");
    // Only a head start: a file system that cannot start it early writes it all at the sync.
    (void)::sync_file_range(fileno(m_pFile), 0, 0, SYNC_FILE_RANGE_WRITE);
    return true;
}

bool AtomicFile::Commit(FolderSyncs* pFoldersLater)
{
    if (!m_pFile || m_bFailed)
    {
        Abandon();
        return false;
    }
    bool ok = std::fflush(m_pFile) == 0 && !std::ferror(m_pFile);
    if (!ok)
        Fail("cannot write");
    if (ok)
        Step("written");
    if (ok && fsync(fileno(m_pFile)) != 0)
        ok = Fail("cannot flush");
    if (ok)
        Step("synced");
    // The lock lasts until the file has its name, so the file is closed only after.
    ok = ok && PutInPlace();
    if (!ok)
    {
        Abandon();
        return false;
    }
    std::fclose(m_pFile);
    m_pFile = nullptr;
    if (pFoldersLater)
    {
        pFoldersLater->Add(m_folder.Get());
        return true;
    }
    // The rename itself reaches the disk only with the folder's entry: a save whose name may not
    // outlive a crash has failed. A folder this user may not read cannot be synced at all, and a
    // file system that syncs no folders (EINVAL) keeps its names by its own means.
    UniqueFd dir(::openat(m_folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.IsValid() && ::fsync(dir.Get()) != 0 && errno != EINVAL)
    {
        m_strError = "cannot flush the folder of " + m_strTarget + ": " + std::strerror(errno) +
                     " (the new file has the name, but may not keep it after a crash)";
        m_bFailed = true;
        return false;
    }
    Step("folder synced");
    return true;
}

void AtomicFile::Abandon()
{
    if (m_pFile)
    {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_strTempName.empty() && m_folder.IsValid())
        ::unlinkat(m_folder.Get(), m_strTempName.c_str(), 0);
    m_strTempName.clear();
    m_strTempPath.clear();
    m_bFailed = true;
}

bool SaveFileAtomically(const std::string& path, const void* data, std::size_t size, std::string* error)
{
    AtomicFile file(path);
    const bool ok = file.Open() && file.Write(data, size) && file.Commit();
    if (!ok && error)
        *error = file.Error();
    return ok;
}

namespace
{
bool FileHolds(const std::string& path, const void* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes;
    std::string ignored;
    return ReadSmallFile(path, size, bytes, ignored) && bytes.size() == size &&
           (size == 0 || std::memcmp(bytes.data(), data, size) == 0);
}
} // namespace

bool SaveFileIfChanged(const std::string& path, const void* data, std::size_t size, std::string* error)
{
    if (FileHolds(path, data, size))
        return true;
    return SaveFileAtomically(path, data, size, error);
}
