#include "LvLibraryBackup.h"

#include "AtomicFile.h"
#include "CHostServices.h"
#include "Utf8Text.h"

#include <climits>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The search gives up here; a ring this full means the slots were made by hand.
constexpr int kLastSearchedSlot = 99;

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
    const int clear = slot + 1 > maxBackups ? 0 : slot + 1;
    if (folder.empty() || !SaveFileAtomically(Lv_BackupFileName(folder, libraryName, slot), data, size))
    {
        AfxMessageBox("Error saving backup of library: " + libraryName, kMsgBoxOKOnly);
        return -1;
    }
    ::unlink(Lv_BackupFileName(folder, libraryName, clear).c_str());
    return slot;
}
