#include "CUpdateArchive.h"

#include "AtomicFile.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr std::uint64_t kMaxLinkTarget = 4096;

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

bool HasDotDot(const std::string& name)
{
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t slash = name.find('/', start);
        const std::string part =
            name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..")
            return true;
        if (slash == std::string::npos)
            return false;
        start = slash + 1;
    }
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
        if (e.strName.empty() || e.strName.front() == '/' || e.strName.find('\\') != std::string::npos ||
            HasDotDot(e.strName))
            return "an entry is named outside the archive: " + e.strName;
        for (const char c : e.strName)
        {
            if (static_cast<unsigned char>(c) < ' ')
                return "an entry name holds control characters";
        }
        bool folder = e.strName.back() == '/';
        while (!e.strName.empty() && e.strName.back() == '/')
            e.strName.pop_back();
        if (e.strName.empty())
            return "an entry has no name";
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
            const fs::path resolved =
                (fs::path(e.strName).parent_path() / e.strLinkTarget).lexically_normal();
            if (e.strLinkTarget.front() == '/' || e.strLinkTarget.find('\0') != std::string::npos ||
                resolved.empty() || *resolved.begin() == "..")
                return "a link leads out of the archive: " + e.strName;
            links.insert(e.strName);
        }
        entries.push_back(std::move(e));
    }
    // Nothing may be unpacked through a link: a link inside can still point at a folder that
    // makes a relative path climb out once it is followed.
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

} // namespace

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
    auto fail = [&](const std::string& why) {
        for (const auto& child : fs::directory_iterator(folder, ec))
            fs::remove_all(child.path(), ec);
        return why;
    };
    const fs::path root(folder);
    for (const SEntry& e : entries)
    {
        const fs::path target = root / e.strName;
        if (e.kind == SEntry::kFolder)
        {
            fs::create_directories(target, ec);
            if (ec)
                return fail("cannot make a folder: " + ec.message());
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        if (ec)
            return fail("cannot make a folder: " + ec.message());
        if (e.kind == SEntry::kLink)
        {
            if (symlink(e.strLinkTarget.c_str(), target.c_str()) != 0)
                return fail("cannot make a link: " + e.strName);
            continue;
        }
        // O_EXCL and O_NOFOLLOW: an entry never writes through something made before it.
        const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, e.nMode);
        if (fd < 0)
            return fail("cannot create " + e.strName);
        const bool ok = ReadEntry(
            z.get(), e.nIndex, e.nSize,
            [fd](const char* p, std::size_t n) {
                while (n > 0)
                {
                    const ssize_t w = write(fd, p, n);
                    if (w <= 0)
                        return false;
                    p += w;
                    n -= static_cast<std::size_t>(w);
                }
                return true;
            },
            error);
        if (close(fd) != 0 || !ok)
            return fail(error.empty() ? "cannot write " + e.strName : error);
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
        AtomicFile file(target);
        if (!file.Open())
            return file.Error();
        if (!ReadEntry(
                z.get(), e.nIndex, e.nSize,
                [&file](const char* p, std::size_t n) { return file.Write(p, n); }, error))
            return error;
        if (!file.Commit())
            return file.Error();
        return {};
    }
    return "the archive holds no " + memberName;
}
