// The backup ring of library saves: before a library is saved, a complete copy goes to
// "<folder>/<library name>_<nnnnn>.bak". The numbers form a ring of maxBackups + 1 slots of
// which one is always free, so at most maxBackups backups remain.
#pragma once

#include <cstddef>
#include <string>

// "%s%s_%05d.bak": folder (ending in '/'), library file name, slot number; a name too long to
// take the number beside it is cut to the bytes that fit.
std::string Lv_BackupFileName(const std::string& folder, const std::string& libraryName, int slot);

// The slot the next backup takes: the first free number from 0; when 0..99 are all taken,
// 100.
int Lv_NextBackupSlot(const std::string& folder, const std::string& libraryName);

// Writes the backup of a library whose file bytes are data into the ring in folder (ending
// in '/'), then deletes the slot after it. When the backup cannot be written the user is told
// ("Error saving backup of library: " and the name), no old backup is deleted and -1 comes
// back; otherwise the slot written.
int Lv_WriteLibraryBackup(const std::string& folder, const std::string& libraryName, int maxBackups,
                          const void* data, std::size_t size);
