// The emitter libraries the global state holds: the current library and the library
// manager's browse library (their emitter and shape folders), the selection in the current
// one, the library file's name and the flags its reading and writing set, and the quick-load
// lists. Part of m_app, reached through m_appLibrary.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "CLvDWordArray.h"
#include "CLvObArray.h"
#include "CLvString.h"
#include "CLvStringArray.h"

class CLvGlobal;
class CMultiTexture;

// A file as the library or the project last read or wrote it. Only a change of its content is
// another program's change: a link made to the file, a new mode or a new attribute moves its
// change time but keeps its bytes, and saving over it loses nothing. The status spares reading
// the file again while nothing at all happened to it; once anything did, the size and the digest
// of the bytes read or written say whether the content is still that. The change time is the sign
// to look at because nobody can set it back: an edit of the same size whose times were put back
// (cp -p, touch -r, an archive unpacked over it) still moves it, and its bytes then tell.
struct SLvFileStamp
{
    bool bKnown = false;
    uint64_t nDevice = 0;
    uint64_t nInode = 0;
    int64_t nSize = 0;
    int64_t nModifiedSeconds = 0;
    int64_t nModifiedNanoseconds = 0;
    int64_t nChangedSeconds = 0;
    int64_t nChangedNanoseconds = 0;
    // Without a digest (none could be made) any change of the status counts as a change.
    bool bDigest = false;
    std::array<uint8_t, 32> arrDigest{};
    bool operator==(const SLvFileStamp&) const = default;
};
// The stamp of the file at path as it is now (through links), its bytes read for the digest; not
// known when there is none or it cannot be read.
SLvFileStamp Lv_FileStampOf(const std::string& path);
// True when the file at path is there and its content is no longer the one stamped, or cannot be
// read to tell (false when the stamp is not known).
bool Lv_FileChangedSince(const std::string& path, const SLvFileStamp& stamp);
// Writes the bytes to path as every save does (a new file renamed into place) and gives the
// stamp of the file written: its status read from the file itself once it had its name (a change
// another program makes under the name right after is not taken for the save's own), the digest
// that of the bytes. False (with the reason in error, when given) leaves the old file as it was
// and the stamp unknown.
bool Lv_SaveFileStamped(const std::string& path, const void* data, size_t size, SLvFileStamp& written,
                        std::string* error = nullptr);

class CLvLibraryStore
{
public:
    CLvLibraryStore(const CLvLibraryStore&) = delete;
    CLvLibraryStore& operator=(const CLvLibraryStore&) = delete;

    // Emitter-library files (CLvGlobal_Library.cpp). LoadLibrary reads path (null: the current
    // library file again) in place of the current library, which is kept aside and deleted
    // only once the whole file has been read: 1 then; 0 when the file cannot be opened. A
    // damaged or foreign file raises CLvArchiveException (its cause and the file name say
    // why) and leaves the current library, its name and folder as they were. The caller
    // rebuilds the textures and the library panel after a successful load.
    // SaveLibrary writes the library to path (null: the current library file) through a
    // temporary file that replaces the old one only when it is complete, then its backup:
    // true when the library's file was written. On failure the old file stays as it was, the
    // library stays modified, and the reason is shown to the user ("Error saving library: "
    // and the file's name), or put in pError when that is given, for a caller that asks the
    // user what to do instead. A backup that cannot be written is reported on its own and
    // does not make the save fail.
    int LoadLibrary(const char* path);
    bool SaveLibrary(const char* path, std::string* pError = nullptr);
    // The current library's own file: its folder (kept with or without a trailing '/') and
    // name joined, as a failed save shows it to the user.
    std::string LibraryFilePath() const;
    // Whether another program changed the library's own file, or put another in its place,
    // since the library last read or wrote it: a save would then lose that version. False when
    // its bytes are as they were (a new link, mode or attribute changes none), when it is gone,
    // or when it was never read.
    bool LibraryFileChanged() const;
    // Where the library's own file, as it is on disk, is kept when a save is to replace a version
    // written by another program: a dated name (Lv_ReplacedCopyName, at when) in the backups
    // folder of the library's folder, which no ring of backups removes.
    std::string ReplacedCopyPath(std::time_t when) const;
    // Copies the library's own file as it is on disk to kept (from ReplacedCopyPath; a name taken
    // by now gets a number): true with the path written in kept; false with the reason in error.
    bool KeepLibraryFileOnDisk(std::string& kept, std::string& error);
    // The current library as its file's bytes, in memory and without a backup, and the
    // library read back from such bytes in place of the current one (name, folder and the
    // library-modified state untouched). Restore keeps the current library and throws as
    // LoadLibrary does when the bytes cannot be read; 0 for no bytes.
    std::vector<uint8_t> SnapshotLibrary();
    int RestoreLibrary(const std::vector<uint8_t>& bytes);
    // Reads a library file into the browse library of the library manager (which the caller
    // has emptied), its particle types finding their shapes among the browse shape folders:
    // 1 when read; 0 when the file cannot be opened. A damaged file raises
    // CLvArchiveException and leaves the browse library empty; the read flags are reset
    // however the read ends. The caller builds the browse textures afterwards.
    int LoadBrowseLibrary(const char* path);
    // Rebuilds the quick-load lists and menu model from the shipped and the user's library
    // folders (CQuickLoadMenu); returns the number of entries.
    int BuildQuickLoadLibraryMenu();

    // Deletes the current library: shape folders first, then emitter folders.
    void DeleteGlobalData();
    // Deletes the browse library of the library manager in the same order.
    void DeleteBrowseData();
    // Selects template 0 of the first folder that holds any; otherwise changes nothing.
    void SelectFirstEmitter();

    // First shape of the first current-library folder holding any, skipping folder
    // nSkipFolder (-1 skips none); null when there is none.
    CMultiTexture* FindFirstTexture(int nSkipFolder);
    // A current-library shape equal to shape: sets its folder and index and returns 1.
    int GlobalTextureExists(CMultiTexture* shape, int& nFolder, int& nIndex);

    // Current library (owned).
    CLvObArray m_arrEmitterGroups; // CEmitterGroup
    CLvObArray m_arrTextureGroups; // CTextureGroup
    // Browse library of the library manager (owned).
    CLvObArray m_arrBrowseEmitterGroups; // CEmitterGroup
    CLvObArray m_arrBrowseTextureGroups; // CTextureGroup

    unsigned char m_bLibraryIO = 0; // a library file is being read or written
    unsigned char m_bBrowseIO = 0;  // the library manager reads a browse library
    unsigned char m_bLibraryLoaded = 1;
    unsigned char m_bCombinedRead = 0; // a combined library is being read
    unsigned char m_bOldFormat = 0;
    unsigned char m_bLibraryEmitterDialog = 0;
    unsigned char m_bLibraryShapesChanged = 0;
    int m_nSelGroup = 0;
    int m_nSelEmitter = 0;
    int m_nSelSubItem = -1;
    int m_nNextTemplateId = 0;
    int m_nSelTextureGroup = 0;
    int m_nSelTexture = 0;
    CLvString m_strLibraryName;
    CLvString m_strLibraryFolder;
    CLvStringArray m_arrQuickLoadNames;
    CLvDWordArray m_arrQuickLoadMenus;
    CLvDWordArray m_arrQuickLoadItems;
    unsigned char* m_pDefaultIcon = nullptr; // owned copy of EMITTER_ICON

protected:
    // Only the one global state object holds this part.
    CLvLibraryStore() = default;
    ~CLvLibraryStore() = default;

private:
    // The library's own file as the last load or save left it, and the file its last save under
    // another name wrote (the stamp a Save As hands to the library once it takes that name). A
    // save to any other file moves neither.
    std::string m_strStampedPath;
    SLvFileStamp m_fileStamp;
    std::string m_strWrittenPath;
    SLvFileStamp m_writtenStamp;

    // The library code also reads settings and links of the state it belongs to.
    CLvGlobal& Whole();
    const CLvGlobal& Whole() const;
};

// The library part of m_app; usable once CLvGlobal::Create has run.
extern CLvLibraryStore& m_appLibrary;
