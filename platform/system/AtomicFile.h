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

#include <sys/stat.h>

#include "UniqueFd.h"

class FolderSyncs;

// The file a save of target writes. A symbolic link is followed only when it, and every link
// after it (in the folders on the way as at the end), was made by the saving user or by root: a
// link planted by anyone else, the owner of the folder included, never steers a save into a file
// of the user's. Through links that may be followed, the file at their end (as a path the user
// can read, for questions about replacing it); otherwise target itself, which WhyNotReplaceable
// then refuses.
std::string ResolvedTarget(const std::string& target);

// Why a save may not put a new file under path (links followed by the rule above), "" when it
// may: nothing is there, or a regular file whose new version can be exactly what the user had
// around its content. A rename over the name needs only the folder's write right, so without
// this a write-protected file, or another user's file in a shared folder, would be replaced
// unasked, and a FIFO or a device would become a plain file. Refused: a file without a write bit
// (for root too), another user's file (the new one would be the saver's; root keeps any owner),
// a file of a group the saver is not in (unless the folder gives its new version that group
// anyway: setgid), a file whose access list or attributes cannot be read, an immutable or
// append-only file, anything that is not a regular file, a file in the programs' shipped data
// folder, a name in a folder that keeps its names (append-only or immutable), and a link into a
// folder that does not exist. The
// reason reads on after "cannot replace PATH: " ("it belongs to user nobody: ask them, or save
// under another name", "it is a FIFO (named pipe), not a regular file", "shared/shot0001.png is
// a link of another user").
std::string WhyNotReplaceable(const std::string& path);

// The words every writer refuses a target with: "cannot replace PATH: REASON".
std::string RefusedTargetText(const std::string& path, const std::string& reason);

// Why a file could not be created beside target, from the system's error: its own text, except
// that a folder which exists yet answers "No such file or directory" (as /proc does) is said to
// take no new files ("the folder takes no new files").
std::string WhyCannotCreateBeside(const std::string& target, int nError);

// Removes the entry of the folder open as folderFd when it is a killed write's leftover: a
// temporary of the writers' form, a regular file of this user that nobody holds locked (the
// writers hold theirs from the moment the file has that name until it has its own).
void RemoveLeftoverTemporary(int folderFd, const std::string& entry);

// Says that folder's leftovers are gone, looked through by a caller that read the folder anyway
// (the check of a sequence's numbered files), so the still writers do not read it again.
void NoteLeftoversRemoved(const std::string& folder);

// Called, when set, between a save's last check of its target and the rename that puts the new
// file there, with the target's path: lets a test put something under the name at that moment.
void SetBeforeRenameHook(std::function<void(const std::string&)> hook);

// Called, when set, after each step of a save with the step's name ("created", "written",
// "synced", "finished", "renamed", "folder synced"): lets a test end the process at that step.
void SetSaveStepHook(std::function<void(const char* step)> hook);

class AtomicFile
{
public:
    explicit AtomicFile(const std::string& targetPath);
    // Without a successful Commit the new file is removed and the target stays as it was.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the new file in the target's folder. False (with Error() set) when it cannot, or
    // when the target may not be replaced (WhyNotReplaceable). The folder is found once, here:
    // a link changed later does not move the save.
    bool Open();

    // The open stream, for writers that use stdio; null before Open or after a failure.
    // Errors on it are found by Commit.
    std::FILE* File() { return m_pFile; }

    // Appends bytes; false once anything has failed.
    bool Write(const void* data, std::size_t size);

    // Hands what was written to the system and starts writing it to the disk without waiting,
    // so that Commit's sync has little left to wait for: files written side by side and named
    // one at a time wait for the disk side by side too. False once anything has failed.
    bool StartWriteOut();

    // Flushes and syncs the new file, gives it what the old file had around its content (owner,
    // group, mode, access list and user attributes; a new file the mode and access list a file
    // made in its folder gets), and puts it under the target's name: checked once more just
    // before, a name that was free with a rename that cannot replace what came meanwhile. Until
    // then the new file is the saver's alone (mode 0600). False when any step failed; the target
    // is then untouched, but for one case: the rename goes by name, so just before it the
    // temporary's name must hold the file written here, and just after it the target's that file
    // or one of the saver's own (a later save). When another program put a file of its own
    // there, the save has failed ("the file being written was replaced by another program;
    // nothing was saved"), and that file is left wherever it is, under the target's name too
    // when the rename took it there. The folder is synced too, so
    // that the new name reaches the disk (a sync that fails fails the save), unless folders are
    // given: it is then added to them, and synced with them.
    bool Commit(FolderSyncs* pFoldersLater = nullptr);

    // The still writers read a sequence's folder for leftovers once per run, not once per frame.
    void RemoveLeftoversOncePerFolder() { m_bSweepOnce = true; }

    // Drops the new file; the target stays as it was.
    void Abandon();

    // What failed first, naming the target and giving the system's reason ("" while nothing
    // has).
    const std::string& Error() const { return m_strError; }
    // The file being written (beside the target).
    const std::string& TempPath() const { return m_strTempPath; }
    // The path the file is written under: the file at the end of the target's links.
    const std::string& Target() const { return m_strTarget; }
    // The status of the file this save put in place, read from its descriptor once it had its
    // name (all zero before a successful Commit): what the saver wrote, for telling a later change
    // by another program apart from its own.
    const struct stat& WrittenStat() const { return m_written; }
    // The new file's descriptor, open for reading and writing (-1 before Open): a writer with a
    // library of its own writes it through "/proc/self/fd/N" or a duplicate.
    int TempFd() const;
    // Whether a file was under the target's name when Open looked (through its links).
    bool ReplacesAFile() const { return m_bReplaces; }

private:
    bool Fail(const char* step);
    bool Refuse(const std::string& reason);
    bool PutInPlace();
    // Whether the folder's entry name is the file this save wrote (not another put in its place).
    bool HoldsWrittenFile(const std::string& name) const;
    // Whether what holds the target's name after the rename, not the file written, may be one
    // another save of this user put there since.
    bool MayBeALaterSaveOfOwn() const;
    // Fails the save whose temporary's name came to hold another program's file, found before
    // the rename or (bRenamed) after it; bHadOld when the name held a file before.
    bool Replaced(bool bRenamed, bool bHadOld);
    enum EGiven
    {
        kGiven,
        kFailed,
        kChanged, // another file came under the name: to be looked at again
    };
    EGiven GiveFinalPermissions(const struct stat& existing);
    EGiven FailedTo(const char* step);

    std::string m_strGiven;
    std::string m_strTarget;
    UniqueFd m_folder; // holds the target's folder: every later step works from it
    std::string m_strName;
    std::string m_strTempName;
    std::string m_strTempPath;
    std::string m_strError;
    std::FILE* m_pFile = nullptr;
    bool m_bFailed = false;
    bool m_bSweepOnce = false;
    bool m_bReplaces = false;
    struct stat m_written
    {
    };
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
