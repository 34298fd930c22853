// The backup ring of library saves: before a library is saved, a complete copy goes to
// "<folder>/<library name>_<nnnnn>.bak". The numbers form a ring of maxBackups + 1 slots of
// which one is always free, so at most maxBackups backups remain.
#pragma once

#include <cstddef>
#include <ctime>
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

// The folder inside backups (a backups folder, without a trailing '/') that holds the backups of
// the files in fileFolder: named after that folder, with a number drawn from its whole path, so
// that two libraries of one name in different folders keep rings of their own. With create it
// is made when missing; empty when it cannot be.
std::string Lv_BackupFolderFor(const std::string& backups, const std::string& fileFolder, bool create);

// The name a file's version on disk is kept under when the user has it replaced: the file's
// name without its extension, "(replaced" and the local date and time, then the extension,
// as "Sparks (replaced 2026-12-18 03.15.22).lv3". No ring takes or removes such a name.
std::string Lv_ReplacedCopyName(const std::string& fileName, std::time_t when);

// Copies the file at source to kept, a name that no file holds yet (when one does by now, the
// first free one with " 2", " 3", ... before the extension). True with the path written in
// kept; false with the reason in error.
bool Lv_KeepCopyOf(const std::string& source, std::string& kept, std::string& error);
