/*
 * Keeps copies of files that are about to be overwritten. Lv_WriteLibraryBackup finds a free slot
 * in a ring of numbered files, writes the bytes there and then empties the slot after it, so the
 * gap in the numbers tells the next call where to write. Lv_BackupFolderFor picks the ring's
 * folder from the path of the source folder, while Lv_ReplacedCopyName and Lv_KeepCopyOf make a
 * dated copy outside any ring. Nothing is remembered in memory: the files on disk are the only
 * record.
 */
#include "LvLibraryBackup.h"

#include "AtomicFile.h"
#include "CHostServices.h"
#include "Utf8Text.h"

#include "RenderFileBytes.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// The search gives up here; a ring this full means the slots were made by hand.
constexpr int kLastSearchedSlot = 99;

// lstat does not follow links, so a link whose target is gone still counts as a taken name.
bool Exists(const std::string& path)
{
    struct stat st = {};
    return ::lstat(path.c_str(), &st) == 0;
}
} // namespace

std::string Lv_BackupFileName(const std::string& folder, const std::string& libraryName, int slot)
{
    char number[16];
    const int numberBytes = std::snprintf(number, sizeof number, "_%05d.bak", slot);
    // A library named as long as the file system takes has no room for the number: its name is
    // cut, where a character starts, so that its backups can still be written.
    return folder + LvCutUtf8(libraryName, NAME_MAX - static_cast<std::size_t>(numberBytes)) + number;
}

int Lv_NextBackupSlot(const std::string& folder, const std::string& libraryName)
{
    for (int n = 0; n <= kLastSearchedSlot; ++n)
    {
        if (!Exists(Lv_BackupFileName(folder, libraryName, n)))
            return n;
    }
    return kLastSearchedSlot + 1;
}

int Lv_WriteLibraryBackup(const std::string& folder, const std::string& libraryName, int maxBackups,
                          const void* data, std::size_t size)
{
    const int slot = Lv_NextBackupSlot(folder, libraryName);
    // With maxBackups 3 the slots are 0 to 3: writing slot 2 clears 3, writing 3 wraps round and
    // clears 0, and the next call then finds 0 free.
    const int clear = slot + 1 > maxBackups ? 0 : slot + 1;
    if (folder.empty() || !SaveFileAtomically(Lv_BackupFileName(folder, libraryName, slot), data, size))
    {
        AfxMessageBox("Error saving backup of library: " + libraryName, kMsgBoxOKOnly);
        return -1;
    }
    ::unlink(Lv_BackupFileName(folder, libraryName, clear).c_str());
    return slot;
}

std::string Lv_BackupFolderFor(const std::string& backups, const std::string& fileFolder, bool create)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // weakly_canonical resolves links in the part of the path that exists and accepts a rest that
    // does not, so two routes to one folder give one hash.
    fs::path folder = fs::weakly_canonical(fs::absolute(fileFolder.empty() ? "." : fileFolder, ec), ec);
    if (ec)
        folder = fs::path(fileFolder).lexically_normal();
    std::string whole = folder.string();
    // A trailing '/' would change the hash and leave the last name empty; the root "/" itself
    // stays.
    while (whole.size() > 1 && whole.back() == '/')
        whole.pop_back();
    // FNV-1a of the whole path: the same folder always finds its ring again.
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : whole)
        hash = (hash ^ c) * 1099511628211ull;
    char number[24];
    std::snprintf(number, sizeof number, "%016llx", static_cast<unsigned long long>(hash));
    const std::string base = fs::path(whole).filename().string();
    // At most 64 bytes of name, a space and 16 hex digits make 81 bytes; for the root only the
    // digits remain.
    const std::string name = (base.empty() ? std::string() : LvCutUtf8(base, 64) + " ") + number;
    const std::string path = backups + "/" + name;
    // Only the last level is made, so backups must exist already. EEXIST is no failure here,
    // because the stat below refuses anything under that name that is not a folder.
    if (create && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st = {};
    if (create && (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        return {};
    return path;
}

namespace
{
// The name split before its extension (".lv3" of "Sparks.lv3"); a name without one, or one
// that is all extension (".hidden"), has none.
std::pair<std::string, std::string> StemAndExtension(const std::string& fileName)
{
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return {fileName, std::string()};
    return {fileName.substr(0, dot), fileName.substr(dot)};
}
} // namespace

std::string Lv_ReplacedCopyName(const std::string& fileName, std::time_t when)
{
    std::tm tm{};
    localtime_r(&when, &tm);
    char date[96];
    std::snprintf(date, sizeof date, " (replaced %04d-%02d-%02d %02d.%02d.%02d)", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    const auto [stem, extension] = StemAndExtension(fileName);
    // The 4 bytes held back leave room for the number Lv_KeepCopyOf may put before the extension,
    // " 99" at the longest.
    const std::size_t room = NAME_MAX - std::strlen(date) - extension.size() - 4;
    return LvCutUtf8(stem, room) + date + extension;
}

bool Lv_KeepCopyOf(const std::string& source, std::string& kept, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!ReadSmallFile(source, std::numeric_limits<std::size_t>::max(), bytes, error))
        return false;
    const std::size_t slash = kept.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : kept.substr(0, slash + 1);
    const auto [stem, extension] =
        StemAndExtension(slash == std::string::npos ? kept : kept.substr(slash + 1));
    // For "Sparks.lv3" the names tried are "Sparks.lv3", "Sparks 2.lv3" and so on up to "Sparks
    // 99.lv3". A failed write ends the search at once and leaves kept unchanged.
    for (int n = 1; n < 100; ++n)
    {
        const std::string path =
            folder + stem + (n == 1 ? std::string() : " " + std::to_string(n)) + extension;
        if (Exists(path))
            continue;
        if (!SaveFileAtomically(path, bytes.data(), bytes.size(), &error))
            return false;
        kept = path;
        return true;
    }
    error = "every name like " + kept + " is taken";
    return false;
}
