// Saving a file so that a failed save never damages the old one: everything is written to a
// new file beside the target, every write and the close are checked, the data is flushed to
// the disk, and only then does the new file take the target's name in one rename. Library,
// project, preferences and settings saves all go through here, and the media layer's still and
// movie writers use the same rule for what they may replace.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "UniqueFd.h"

// The file a save of target writes: through a symbolic link, the file the link points at, so
// that the link stays and its file gets the new content.
std::string ResolvedTarget(const std::string& target);

// Why a save may not put a new file under path (a link followed), "" when it may: nothing is
// there, or a regular file this user may write. A rename over the name needs only the folder's
// write right, so without this a write-protected file, or another user's file in a shared
// folder, would be replaced unasked, and a FIFO or a device would become a plain file. The
// reason reads on after "cannot replace PATH: " ("Permission denied (the file is
// write-protected)", "it is a FIFO (named pipe), not a regular file").
std::string WhyNotReplaceable(const std::string& path);

// The words every writer refuses a target with: "cannot replace PATH: REASON".
std::string RefusedTargetText(const std::string& path, const std::string& reason);

// Why a file could not be created beside target, from the system's error: its own text, except
// that a folder which exists yet answers "No such file or directory" (as /proc does) is said to
// take no new files ("the folder takes no new files").
std::string WhyCannotCreateBeside(const std::string& target, int nError);

// The part of a file's name that the files written beside it carry: the whole name, or its
// first 32 bytes when it is longer. A temporary named after the whole name would not fit
// beside a file whose name is as long as the file system takes.
std::string TemporaryNameStem(const std::string& name);

// Removes the files of folder whose names isLeftover accepts and that nobody holds locked: the
// writers lock their temporaries while they write them, so an unlocked one is a killed write's
// leftover. Only this user's regular files go.
void RemoveUnheldFiles(const std::filesystem::path& folder,
                       const std::function<bool(const std::string&)>& isLeftover);

// Creates the hidden file a save of target writes first (".stem.XXXXXX" in target's folder,
// the stem as above) and puts the file's path in tempPath. The file stays locked while the
// descriptor is open, so that a later save can tell a save still running from one that was
// killed: the files of that exact pattern for that target (or for its whole name, as older
// saves made them) that nobody holds are removed first. Invalid (errno set) when the file
// cannot be made.
UniqueFd CreateTemporaryBeside(const std::string& target, std::string& tempPath);

class AtomicFile
{
public:
    explicit AtomicFile(const std::string& targetPath);
    // Without a successful Commit the new file is removed and the target stays as it was.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the new file in the target's folder. False (with Error() set) when it cannot, or
    // when the target may not be replaced (WhyNotReplaceable).
    bool Open();

    // The open stream, for writers that use stdio; null before Open or after a failure.
    // Errors on it are found by Commit.
    std::FILE* File() { return m_pFile; }

    // Appends bytes; false once anything has failed.
    bool Write(const void* data, std::size_t size);

    // Flushes, syncs and closes the new file, gives it the old file's permissions (or the
    // usual ones for a new file), and renames it over the target, once more only when the target
    // may still be replaced. False when any step failed;
    // the target is then untouched.
    bool Commit();

    // Drops the new file; the target stays as it was.
    void Abandon();

    // What failed first, naming the target and giving the system's reason ("" while nothing
    // has).
    const std::string& Error() const { return m_strError; }
    // The file being written (beside the target).
    const std::string& TempPath() const { return m_strTempPath; }

private:
    bool Fail(const char* step);
    // True (with Error() set) when the target may not be replaced.
    bool Refused();

    std::string m_strTarget;
    std::string m_strTempPath;
    std::string m_strError;
    std::FILE* m_pFile = nullptr;
    bool m_bFailed = false;
};

// Writes the whole buffer to path through an AtomicFile. On failure error (when given)
// receives the reason.
bool SaveFileAtomically(const std::string& path, const void* data, std::size_t size,
                        std::string* error = nullptr);

// As SaveFileAtomically, but a file that already holds exactly these bytes (through a link, the
// file it points at) is left as it is: saving settings that did not change then costs no write
// and no flush to the disk. Only a regular file is read, so a pipe in its place never blocks.
bool SaveFileIfChanged(const std::string& path, const void* data, std::size_t size,
                       std::string* error = nullptr);
