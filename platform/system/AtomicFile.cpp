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

#include <dirent.h>
#include <fcntl.h>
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
    bool bLinkRefused = false;
    int nError = 0;
};

// Whether the link, held open with O_PATH, may be followed: the kernel's rule for sticky folders
// (the link's owner is the follower, or owns the folder), with root trusted as the system's owner.
bool MayFollow(int link, int folder)
{
    struct stat linkInfo
    {
    };
    struct stat folderInfo
    {
    };
    if (::fstat(link, &linkInfo) != 0 || ::fstat(folder, &folderInfo) != 0)
        return false;
    return linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == 0 || linkInfo.st_uid == folderInfo.st_uid;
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
            if (!MayFollow(link.Get(), r.folder.Get()))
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
            return fail(errno);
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

// WhyNotReplaceable for the entry name of the folder held open; existing receives what is there
// (st_mode 0 when nothing is).
std::string WhyNotReplaceableAt(int folder, const std::string& name, struct stat& existing)
{
    existing = {};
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
    const bool bOwn = info.st_uid == ::geteuid();
    const std::string denied = std::strerror(EACCES);
    if (InDataFolder(folder))
        return denied + " (the file is part of the programs' shipped data)";
    // The effective user's right, as open() would judge it: the one who saves. Root may write
    // anything, yet a file without a write bit was protected on purpose, for root too.
    if ((info.st_mode & 0222) == 0 || ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0)
    {
        const int nError = (info.st_mode & 0222) == 0 ? EACCES : errno;
        std::string reason = std::strerror(nError);
        if (nError == EACCES)
            reason += bOwn ? " (the file is write-protected)" : " (the file belongs to another user)";
        return reason;
    }
    struct stat folderInfo
    {
    };
    // Another user's file is written in place to keep its owner, but in a sticky folder the
    // kernel lets only the owner replace it and the save would end with the new bytes unused.
    if (!bOwn && ::geteuid() != 0 && ::fstat(folder, &folderInfo) == 0 && (folderInfo.st_mode & S_ISVTX) &&
        folderInfo.st_uid != ::geteuid())
        return std::string(std::strerror(EPERM)) +
               " (the file belongs to another user, and in this sticky folder only its owner may replace it)";
    return {};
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
// fails on an existing name) and the removal of the old name.
int RenameNoReplace(int folder, const std::string& from, const std::string& to)
{
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0)
        return -1;
    ::unlinkat(folder, from.c_str(), 0);
    return 0;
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

// The new file, locked before any name shows it: an unnamed file given its name once held, or
// where the file system makes no unnamed files, one named outside the sweep's form until locked.
UniqueFd CreateTemporaryAt(int folder, const std::string& name, std::string& tempName)
{
    const std::string prefix = "." + TemporaryNameStem(name);
    UniqueFd fd(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (fd.IsValid())
    {
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
            return UniqueFd();
        const std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
        for (int nTry = 0; nTry < 100; ++nTry)
        {
            const std::string candidate = prefix + kTempMarker + RandomLetters();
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
        if (errno != ENOENT)
            return UniqueFd();
        fd = UniqueFd(); // no way to name it here: a named file instead
    }
    else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return fd;
    std::string first;
    for (int nTry = 0; nTry < 100 && !fd.IsValid(); ++nTry)
    {
        first = prefix + ".lvnew-" + RandomLetters();
        fd = UniqueFd(
            ::openat(folder, first.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd.IsValid() && errno != EEXIST)
            return fd;
    }
    if (!fd.IsValid() || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
    {
        const int nError = fd.IsValid() ? errno : EEXIST;
        if (fd.IsValid())
            ::unlinkat(folder, first.c_str(), 0);
        errno = nError;
        return UniqueFd();
    }
    for (int nTry = 0; nTry < 100; ++nTry)
    {
        const std::string candidate = prefix + kTempMarker + RandomLetters();
        if (RenameNoReplace(folder, first, candidate) == 0)
        {
            tempName = candidate;
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    const int nError = errno;
    ::unlinkat(folder, first.c_str(), 0);
    errno = nError;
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
    if (!m_bSweepOnce || MarkSwept(m_folder.Get()))
        SweepFolder(m_folder.Get());
    UniqueFd fd = CreateTemporaryAt(m_folder.Get(), m_strName, m_strTempName);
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

bool AtomicFile::WriteInPlace(const struct stat& existing)
{
    // Non-blocking: a FIFO put in its place since the check is not waited on.
    UniqueFd out(::openat(m_folder.Get(), m_strName.c_str(),
                          O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!out.IsValid())
        return Fail("cannot write");
    struct stat info
    {
    };
    if (::fstat(out.Get(), &info) != 0 || info.st_dev != existing.st_dev || info.st_ino != existing.st_ino)
        return Refuse("another file took its name while the new file was written");
    const int in = fileno(m_pFile);
    struct stat made
    {
    };
    if (::fstat(in, &made) != 0)
        return Fail("cannot write");
    // The room for the new content is taken before the first byte of the old one is touched, so
    // a full disk leaves the other user's file as it was; a file system that cannot reserve room
    // is written as it comes.
    if (::fallocate(out.Get(), FALLOC_FL_KEEP_SIZE, 0, made.st_size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        return Fail("cannot write");
    char buffer[65536];
    for (off_t offset = 0;;)
    {
        const ssize_t nRead = ::pread(in, buffer, sizeof buffer, offset);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0)
            return Fail("cannot write");
        if (nRead == 0)
            break;
        for (ssize_t nDone = 0; nDone < nRead;)
        {
            const ssize_t nWritten =
                ::pwrite(out.Get(), buffer + nDone, static_cast<std::size_t>(nRead - nDone), offset + nDone);
            if (nWritten < 0 && errno == EINTR)
                continue;
            if (nWritten <= 0)
                return Fail("cannot write");
            nDone += nWritten;
        }
        offset += nRead;
    }
    if (::ftruncate(out.Get(), made.st_size) != 0)
        return Fail("cannot write");
    if (::fsync(out.Get()) != 0)
        return Fail("cannot flush");
    if (out.Close() != 0)
        return Fail("cannot close");
    ::unlinkat(m_folder.Get(), m_strTempName.c_str(), 0);
    m_strTempName.clear();
    m_strTempPath.clear();
    return true;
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
        if (bExists && existing.st_uid != ::geteuid())
            return WriteInPlace(existing);
        if (bExists)
        {
            // The group only where this user may give it; the mode after it, as a change of group
            // clears the set-id bits.
            if (::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0 && errno != EPERM)
                return Fail("cannot set the group of");
            if (::fchmod(fd, existing.st_mode & 07777) != 0)
                return Fail("cannot set the permissions of");
        }
        if (BeforeRename())
            BeforeRename()(m_strTarget);
        const int nResult =
            bExists ? ::renameat(m_folder.Get(), m_strTempName.c_str(), m_folder.Get(), m_strName.c_str())
                    : RenameNoReplace(m_folder.Get(), m_strTempName, m_strName);
        if (nResult == 0)
        {
            // From the descriptor, not the name: the file this save wrote, whatever another program
            // puts under the name from now on. After the rename, which sets the change time.
            if (::fstat(fd, &m_written) != 0)
                m_written = {};
            m_strTempName.clear();
            m_strTempPath.clear();
            return true;
        }
        if (errno != EEXIST)
            return Fail("cannot replace");
    }
    errno = EEXIST;
    return Fail("cannot replace");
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
    if (ok && fsync(fileno(m_pFile)) != 0)
        ok = Fail("cannot flush");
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
    // The rename itself reaches the disk only with the folder's entry.
    UniqueFd dir(::openat(m_folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.IsValid())
        fsync(dir.Get());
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
