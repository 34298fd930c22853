#include "CUpdateArchive.h"

#include "AtomicFile.h"
#include "UniqueFd.h"

#include <zip.h>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr std::uint64_t kMaxLinkTarget = 4096;
constexpr const char* kDiskFull = "the disk is full";

// What a failed write, create or make says: a full disk (or a used-up quota) by that name, as
// the user can do something about it; anything else as given.
std::string FullOr(const std::string& why, int err = errno)
{
    return err == ENOSPC || err == EDQUOT ? kDiskFull : why;
}

struct SDiskRoom
{
    std::uint64_t nFree = 0;  // bytes this user may still write
    std::uint64_t nBlock = 1; // the unit the file system hands them out in
};

// False when the file system gives no sizes at all (some report none rather than the truth).
bool AskDiskRoom(const struct statvfs& st, SDiskRoom& room)
{
    room.nBlock = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
    if (room.nBlock == 0 || st.f_blocks == 0)
        return false;
    const std::uint64_t blocks = st.f_bavail;
    room.nFree = blocks > std::numeric_limits<std::uint64_t>::max() / room.nBlock
                     ? std::numeric_limits<std::uint64_t>::max()
                     : blocks * room.nBlock;
    return true;
}

// The room on the file system that holds folder; false when it cannot be asked.
bool DiskRoomAt(const std::string& folder, SDiskRoom& room)
{
    struct statvfs st
    {
    };
    return statvfs(folder.c_str(), &st) == 0 && AskDiskRoom(st, room);
}

std::uint64_t RoundUp(std::uint64_t bytes, std::uint64_t block)
{
    return bytes / block * block + (bytes % block != 0 ? block : 0);
}

struct SZipCloser
{
    void operator()(zip_t* z) const { zip_discard(z); }
};
using UZip = std::unique_ptr<zip_t, SZipCloser>;

struct SEntry
{
    zip_uint64_t nIndex = 0;
    std::string strName; // without a trailing '/'
    enum Kind
    {
        kFile,
        kFolder,
        kLink
    } kind = kFile;
    zip_uint64_t nSize = 0;
    mode_t nMode = 0644;
    std::string strLinkTarget;
};

UZip OpenZip(const std::string& path, std::string& error)
{
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (z == nullptr)
    {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        error = std::string("not a readable zip archive: ") + zip_error_strerror(&ze);
        zip_error_fini(&ze);
    }
    return UZip(z);
}

bool ReadEntry(zip_t* z, zip_uint64_t index, zip_uint64_t size,
               const std::function<bool(const char*, std::size_t)>& sink, std::string& error)
{
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (f == nullptr)
    {
        error = std::string("cannot read an entry: ") + zip_strerror(z);
        return false;
    }
    char buffer[65536];
    zip_uint64_t total = 0;
    bool ok = true;
    for (;;)
    {
        const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
        if (n < 0)
        {
            error = std::string("damaged entry: ") + zip_file_strerror(f);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        total += static_cast<zip_uint64_t>(n);
        // Never more than the entry declared: the caps were checked against that.
        if (total > size)
        {
            error = "an entry holds more than it declares";
            ok = false;
            break;
        }
        if (!sink(buffer, static_cast<std::size_t>(n)))
        {
            error = "cannot write an unpacked file";
            ok = false;
            break;
        }
    }
    zip_fclose(f);
    if (ok && total != size)
    {
        error = "an entry holds less than it declares";
        ok = false;
    }
    return ok;
}

std::vector<std::string> SplitName(const std::string& name)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t slash = name.find('/', start);
        parts.push_back(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

std::string JoinName(const std::vector<std::string>& parts, std::size_t count)
{
    std::string name;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (i > 0)
            name += '/';
        name += parts[i];
    }
    return name;
}

// Only one spelling of each path is taken: no empty, "." or ".." part. Two names for one file
// ("L/x", "./L/x", "L//x") would let an entry hide that it lies behind a link.
bool IsPlainName(const std::string& name)
{
    for (const std::string& part : SplitName(name))
    {
        if (part.empty() || part == "." || part == "..")
            return false;
    }
    return true;
}

// Why a link's target may not be made, or "" when it names a place inside the archive reached
// through real folders only. Links are made in archive order and one can name another made
// later, so a target is judged only on the folders it passes: a target that passes through a
// link (or is one) is refused outright, and ".." then means the lexical parent.
std::string JudgeLinkTarget(const SEntry& link, const std::set<std::string>& links)
{
    const std::string& target = link.strLinkTarget;
    if (target.front() == '/' || target.find('\0') != std::string::npos)
        return "a link leads out of the archive: " + link.strName;
    std::vector<std::string> place = SplitName(link.strName);
    place.pop_back();
    for (const std::string& part : SplitName(target))
    {
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            if (place.empty())
                return "a link leads out of the archive: " + link.strName;
            place.pop_back();
            continue;
        }
        place.push_back(part);
        const std::string passed = JoinName(place, place.size());
        if (links.count(passed) != 0)
            return "the link " + link.strName + " leads through the link " + passed;
    }
    return {};
}

// Reads the directory and checks every entry; nothing is written.
std::string Inspect(zip_t* z, const SArchiveLimits& limits, std::vector<SEntry>& entries)
{
    const zip_int64_t count = zip_get_num_entries(z, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.nMaxEntries)
        return "the archive has too many entries";
    std::uint64_t total = 0;
    std::set<std::string> names;
    std::set<std::string> links;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i)
    {
        zip_stat_t st;
        if (zip_stat_index(z, i, 0, &st) != 0 ||
            (st.valid & (ZIP_STAT_NAME | ZIP_STAT_SIZE)) != (ZIP_STAT_NAME | ZIP_STAT_SIZE))
            return "the archive's directory is damaged";
        SEntry e;
        e.nIndex = i;
        e.strName = st.name;
        e.nSize = st.size;
        if (e.nSize > limits.nMaxTotalBytes || total + e.nSize > limits.nMaxTotalBytes)
            return "the archive unpacks to more than an update can hold";
        total += e.nSize;
        if (e.strName.empty() || e.strName.front() == '/' || e.strName.find('\\') != std::string::npos)
            return "an entry is named outside the archive: " + e.strName;
        for (const char c : e.strName)
        {
            if (static_cast<unsigned char>(c) < ' ')
                return "an entry name holds control characters";
        }
        bool folder = e.strName.back() == '/';
        if (folder)
            e.strName.pop_back();
        if (!IsPlainName(e.strName))
            return "an entry's name has an empty, \".\" or \"..\" part: " + e.strName;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(z, i, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX)
        {
            const mode_t mode = static_cast<mode_t>(attributes >> 16);
            if ((mode & (S_ISUID | S_ISGID)) != 0)
                return "an entry has a set-id bit: " + e.strName;
            const mode_t type = mode & S_IFMT;
            if (type == S_IFLNK)
                e.kind = SEntry::kLink;
            else if (type == S_IFDIR)
                folder = true;
            else if (type != 0 && type != S_IFREG)
                return "an entry is a device or another special file: " + e.strName;
            if ((mode & 0777) != 0)
                e.nMode = mode & 0755;
        }
        if (folder && e.kind != SEntry::kLink)
            e.kind = SEntry::kFolder;
        if (!names.insert(e.strName).second)
            return "an entry is named twice: " + e.strName;
        if (e.kind == SEntry::kLink)
        {
            if (e.nSize == 0 || e.nSize > kMaxLinkTarget)
                return "a link has no usable target: " + e.strName;
            std::string error;
            if (!ReadEntry(
                    z, i, e.nSize,
                    [&](const char* p, std::size_t n) {
                        e.strLinkTarget.append(p, n);
                        return true;
                    },
                    error))
                return error;
            links.insert(e.strName);
        }
        entries.push_back(std::move(e));
    }
    for (const SEntry& e : entries)
    {
        if (e.kind == SEntry::kLink)
        {
            const std::string why = JudgeLinkTarget(e, links);
            if (!why.empty())
                return why;
        }
    }
    // Nothing may be unpacked through a link: a link inside can still point at a folder that
    // makes a relative path climb out once it is followed. Names have one spelling each, so
    // comparing them as written finds every entry behind a link.
    for (const SEntry& e : entries)
    {
        for (std::size_t slash = e.strName.find('/'); slash != std::string::npos;
             slash = e.strName.find('/', slash + 1))
        {
            if (links.count(e.strName.substr(0, slash)) != 0)
                return "an entry lies behind a link: " + e.strName;
        }
    }
    return {};
}

// The archive, open, with its entries read and checked; none (and why) otherwise.
UZip OpenChecked(const std::string& zipPath, const SArchiveLimits& limits, std::vector<SEntry>& entries,
                 std::string& error)
{
    UZip z = OpenZip(zipPath, error);
    if (z)
    {
        error = Inspect(z.get(), limits, entries);
        if (!error.empty())
            z.reset();
    }
    return z;
}

std::string CheckZip(zip_t* z, const SArchiveLimits& limits)
{
    std::vector<SEntry> entries;
    return Inspect(z, limits, entries);
}

std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool gbUseOpenat2 = true;

// Opens name below the folder of root without following a link on any part of the way and
// without leaving the folder: whatever the checks missed, or whatever changed on disk since,
// an entry cannot be written anywhere else. name is a checked plain name.
UniqueFd OpenBeneath(int root, const std::string& name, int flags, mode_t mode = 0)
{
    flags |= O_NOFOLLOW | O_CLOEXEC;
    if (gbUseOpenat2)
    {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags);
        how.mode = (flags & O_CREAT) != 0 ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = syscall(SYS_openat2, root, name.c_str(), &how, sizeof how);
        // Kernels before 5.6, and sandboxes that filter the call, take the walk below.
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return UniqueFd(static_cast<int>(fd));
    }
    const std::vector<std::string> parts = SplitName(name);
    UniqueFd folder;
    int at = root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
    {
        folder = UniqueFd(openat(at, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.IsValid())
            return folder;
        at = folder.Get();
    }
    return UniqueFd(openat(at, parts.back().c_str(), flags, mode));
}

// The folder that holds name (root itself for a name of one part), opened beneath root.
UniqueFd OpenParent(int root, const std::string& name, std::string& leaf)
{
    const std::size_t slash = name.rfind('/');
    leaf = name.substr(slash == std::string::npos ? 0 : slash + 1);
    if (slash == std::string::npos)
        return UniqueFd(fcntl(root, F_DUPFD_CLOEXEC, 0));
    return OpenBeneath(root, name.substr(0, slash), O_RDONLY | O_DIRECTORY);
}

// Makes the folder name and every missing folder above it, each beneath root. An existing
// folder is taken; a link or a file in the way is not.
bool MakeFolders(int root, const std::string& name, std::set<std::string>& made)
{
    const std::vector<std::string> parts = SplitName(name);
    for (std::size_t n = 1; n <= parts.size(); ++n)
    {
        const std::string folder = JoinName(parts, n);
        if (made.count(folder) != 0)
            continue;
        std::string leaf;
        const UniqueFd parent = OpenParent(root, folder, leaf);
        if (!parent.IsValid())
            return false;
        if (mkdirat(parent.Get(), leaf.c_str(), 0755) != 0)
        {
            struct stat st
            {
            };
            if (errno != EEXIST || fstatat(parent.Get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISDIR(st.st_mode))
                return false;
        }
        made.insert(folder);
    }
    return true;
}

// The room the entries take once unpacked: every file's bytes in whole blocks, and a block for
// every folder, named or made on the way to an entry. Links are left out: a short target is
// kept in the link itself on most file systems.
std::uint64_t RoomNeeded(const std::vector<SEntry>& entries, std::uint64_t block)
{
    std::set<std::string> folders;
    std::uint64_t bytes = 0;
    for (const SEntry& e : entries)
    {
        if (e.kind == SEntry::kFile)
            bytes += RoundUp(e.nSize, block);
        else if (e.kind == SEntry::kFolder)
            folders.insert(e.strName);
        for (std::size_t slash = e.strName.find('/'); slash != std::string::npos;
             slash = e.strName.find('/', slash + 1))
            folders.insert(e.strName.substr(0, slash));
    }
    return bytes + folders.size() * block;
}

std::string NoRoomText(std::uint64_t needed, std::uint64_t room)
{
    const auto clamp = [](std::uint64_t n) {
        return static_cast<std::int64_t>(
            std::min<std::uint64_t>(n, std::numeric_limits<std::int64_t>::max()));
    };
    return "there is not enough room on the disk to unpack it: it needs " + ByteSizeText(clamp(needed)) +
           ", and " + ByteSizeText(clamp(room)) + " are free";
}

} // namespace

std::int64_t FreeBytesOn(const std::string& folder)
{
    SDiskRoom room;
    if (!DiskRoomAt(folder, room))
        return -1;
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(room.nFree, std::numeric_limits<std::int64_t>::max()));
}

std::string ByteSizeText(std::int64_t bytes)
{
    char text[64];
    if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%lld KB", static_cast<long long>((bytes + 1023) / 1024));
    else if (bytes < 1024LL * 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    else
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0));
    return text;
}

void CUpdateArchive::SetUseOpenat2(bool use)
{
    gbUseOpenat2 = use;
}

std::string CUpdateArchive::Check(const std::string& zipPath, const SArchiveLimits& limits)
{
    std::string error;
    UZip z = OpenZip(zipPath, error);
    return z ? CheckZip(z.get(), limits) : error;
}

std::string CUpdateArchive::CheckBytes(const void* data, std::size_t size, const SArchiveLimits& limits)
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &ze);
    if (source == nullptr)
    {
        zip_error_fini(&ze);
        return "cannot read the bytes";
    }
    zip_t* z = zip_open_from_source(source, ZIP_RDONLY, &ze);
    if (z == nullptr)
    {
        zip_source_free(source);
        zip_error_fini(&ze);
        return "not a readable zip archive";
    }
    zip_error_fini(&ze);
    UZip owned(z);
    return CheckZip(z, limits);
}

std::string CUpdateArchive::ExtractAll(const std::string& zipPath, const std::string& folder,
                                       const SArchiveLimits& limits)
{
    std::vector<SEntry> entries;
    std::string error;
    UZip z = OpenChecked(zipPath, limits, entries, error);
    if (!z)
        return error;
    std::error_code ec;
    if (!fs::is_directory(folder, ec) || !fs::is_empty(folder, ec))
        return "the unpacking folder is not new";
    const UniqueFd root(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.IsValid())
        return "cannot open the unpacking folder";
    // Said before anything is written: a small archive may unpack to gigabytes, and a disk
    // filled to the last byte on the way helps nobody.
    struct statvfs disk
    {
    };
    SDiskRoom room;
    if (fstatvfs(root.Get(), &disk) == 0 && AskDiskRoom(disk, room))
    {
        const std::uint64_t needed = RoomNeeded(entries, room.nBlock);
        if (needed > room.nFree)
            return NoRoomText(needed, room.nFree);
    }
    auto fail = [&](const std::string& why) {
        for (const auto& child : fs::directory_iterator(folder, ec))
            fs::remove_all(child.path(), ec);
        return why;
    };
    std::set<std::string> made;
    for (const SEntry& e : entries)
    {
        if (e.kind == SEntry::kFolder)
        {
            if (!MakeFolders(root.Get(), e.strName, made))
                return fail(FullOr("cannot make the folder " + e.strName));
            continue;
        }
        const std::size_t slash = e.strName.rfind('/');
        if (slash != std::string::npos && !MakeFolders(root.Get(), e.strName.substr(0, slash), made))
            return fail(FullOr("cannot make the folder " + e.strName.substr(0, slash)));
        if (e.kind == SEntry::kLink)
        {
            std::string leaf;
            const UniqueFd parent = OpenParent(root.Get(), e.strName, leaf);
            if (!parent.IsValid() || symlinkat(e.strLinkTarget.c_str(), parent.Get(), leaf.c_str()) != 0)
                return fail(FullOr("cannot make the link " + e.strName));
            continue;
        }
        // O_EXCL: an entry never writes into something made before it.
        UniqueFd fd = OpenBeneath(root.Get(), e.strName, O_WRONLY | O_CREAT | O_EXCL, e.nMode);
        if (!fd.IsValid())
            return fail(FullOr("cannot create " + e.strName));
        int writeError = 0;
        const bool ok = ReadEntry(
            z.get(), e.nIndex, e.nSize,
            [&fd, &writeError](const char* p, std::size_t n) {
                while (n > 0)
                {
                    const ssize_t w = write(fd.Get(), p, n);
                    if (w <= 0)
                    {
                        writeError = w < 0 ? errno : 0;
                        return false;
                    }
                    p += w;
                    n -= static_cast<std::size_t>(w);
                }
                return true;
            },
            error);
        if (!ok)
            return fail(FullOr(error, writeError));
        if (fd.Close() != 0)
            return fail(FullOr("cannot write " + e.strName));
    }
    return {};
}

std::string CUpdateArchive::ExtractMember(const std::string& zipPath, const std::string& memberName,
                                          const std::string& target, const SArchiveLimits& limits)
{
    std::vector<SEntry> entries;
    std::string error;
    UZip z = OpenChecked(zipPath, limits, entries, error);
    if (!z)
        return error;
    const std::string wanted = LowerCase(memberName);
    for (const SEntry& e : entries)
    {
        if (e.kind != SEntry::kFile || LowerCase(fs::path(e.strName).filename().string()) != wanted)
            continue;
        SDiskRoom room;
        const std::string folder = fs::path(target).parent_path().string();
        if (DiskRoomAt(folder.empty() ? "." : folder, room) && RoundUp(e.nSize, room.nBlock) > room.nFree)
            return NoRoomText(RoundUp(e.nSize, room.nBlock), room.nFree);
        AtomicFile file(target);
        if (!file.Open())
            return file.Error();
        if (!ReadEntry(
                z.get(), e.nIndex, e.nSize,
                [&file](const char* p, std::size_t n) { return file.Write(p, n); }, error))
            return file.Error().empty() ? error : file.Error(); // a write's failure in the system's words
        if (!file.Commit())
            return file.Error();
        return {};
    }
    return "the archive holds no " + memberName;
}
