// Emitter-library files: the magic, the shape folders, the emitter folders, the next template
// identifier, and (current layout only) the thumbnail block of 9216 bytes per template.
#include "AtomicFile.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CHostServices.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CTextureGroup.h"
#include "ContentDigest.h"
#include "LvKeyArrays.h"
#include "LvLibraryBackup.h"
#include "LvLibraryFile.h"
#include "LvLibraryFolders.h"
#include "LvOwnedObjects.h"
#include "RenderFileBytes.h"
#include "UniqueFd.h"

#include <cstring>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// Sets a flag of the global state for a scope and clears it however the scope is left.
class StGlobalFlag
{
public:
    StGlobalFlag(unsigned char& flag, unsigned char value) : m_flag(flag) { m_flag = value; }
    ~StGlobalFlag() { m_flag = 0; }
    StGlobalFlag(const StGlobalFlag&) = delete;
    StGlobalFlag& operator=(const StGlobalFlag&) = delete;

private:
    unsigned char& m_flag;
};

template <class TFn>
void ForEachTemplate(const CLvObArray& folders, TFn fn)
{
    for (int f = 0; f < folders.GetSize(); ++f)
    {
        const auto* folder = static_cast<const CEmitterGroup*>(folders[f]);
        for (int t = 0; folder != nullptr && t < folder->m_arrEmitterTypes.GetSize(); ++t)
        {
            if (CEmitterType* type = folder->GetEmitterType(t))
                fn(*type);
        }
    }
}

void SetDefaultIcon(unsigned char* pixels)
{
    if (m_app.m_pDefaultIcon != nullptr)
        std::memcpy(pixels, m_app.m_pDefaultIcon, kLvThumbnailBytes);
    else
        std::memset(pixels, 0, kLvThumbnailBytes);
}

// Both callers fill the image whole (read or default icon), so a new one is not cleared first.
unsigned char* ThumbnailOf(CEmitterType& type)
{
    if (type.m_pThumbnail == nullptr)
        type.m_pThumbnail = new unsigned char[kLvThumbnailBytes];
    return type.m_pThumbnail;
}

// The thumbnail block. Only a block that is there whole gives a template its stored image:
// a file cut short, or one without the marker, leaves the default icon rather than stray bytes.
void ReadThumbnails(CLvArchive& ar, const CLvObArray& folders)
{
    bool bBlock = false;
    if (ar.GetRemaining() > 0)
    {
        try
        {
            CLvString marker;
            ar >> marker;
            uint8_t count = 0;
            ar >> count;
            bBlock = marker == kLvThumbnailMarker;
        }
        catch (const CLvArchiveException&)
        {
        }
    }
    ForEachTemplate(folders, [&](CEmitterType& type) {
        unsigned char* pixels = ThumbnailOf(type);
        if (bBlock && ar.GetRemaining() >= kLvThumbnailBytes)
            ar.ReadBytes(pixels, kLvThumbnailBytes);
        else
            SetDefaultIcon(pixels);
    });
}

void StoreLibrary(CLvArchive& ar, const CLvGlobal& g, bool bOldFormat)
{
    ar << CLvString(bOldFormat ? kLvLibraryMagicOld : kLvLibraryMagic);
    const_cast<CLvObArray&>(g.m_arrTextureGroups).Serialize(ar);
    const_cast<CLvObArray&>(g.m_arrEmitterGroups).Serialize(ar);
    ar << int32_t(g.m_nNextTemplateId);
    if (bOldFormat)
        return;
    ar << CLvString(kLvThumbnailMarker);
    ar << Lv_LibraryCountByte(Lv_CountLibraryTemplates(g.m_arrEmitterGroups));
    std::vector<unsigned char> fallback(kLvThumbnailBytes);
    SetDefaultIcon(fallback.data());
    ForEachTemplate(g.m_arrEmitterGroups, [&](CEmitterType& type) {
        ar.Write(type.m_pThumbnail != nullptr ? type.m_pThumbnail : fallback.data(), kLvThumbnailBytes);
    });
}

// What every write of the library sets, and puts back however it ends: the library-writing
// flag (without it a particle type looks for its shape in the project's list, finds none and
// stores the first shape) and the format flag, which sets the particle types' layout and so
// must agree with the magic written.
class StLibraryWriting
{
public:
    StLibraryWriting(CLvGlobal& g, bool bOldFormat)
        : m_g(g), m_bIO(g.m_bLibraryIO), m_bOldFormat(g.m_bOldFormat)
    {
        m_g.m_bLibraryIO = 1;
        m_g.m_bOldFormat = bOldFormat ? 1 : 0;
    }
    ~StLibraryWriting()
    {
        m_g.m_bLibraryIO = m_bIO;
        m_g.m_bOldFormat = m_bOldFormat;
    }
    StLibraryWriting(const StLibraryWriting&) = delete;
    StLibraryWriting& operator=(const StLibraryWriting&) = delete;

private:
    CLvGlobal& m_g;
    unsigned char m_bIO;
    unsigned char m_bOldFormat;
};

std::vector<uint8_t> LibraryBytes(CLvGlobal& g, bool bOldFormat)
{
    StLibraryWriting writing(g, bOldFormat);
    CLvArchive ar;
    ar.CreateMemory(1);
    StoreLibrary(ar, g, bOldFormat);
    return ar.GetMemoryData();
}

// The current library, taken out of the global state while another file is read in its place
// (the particle types of the file being read find their shapes in the global shape folders).
class CSavedLibrary
{
public:
    explicit CSavedLibrary(CLvGlobal& g)
        : m_g(g), m_nNextTemplateId(g.m_nNextTemplateId), m_strName(g.m_strLibraryName),
          m_strFolder(g.m_strLibraryFolder), m_bLoaded(g.m_bLibraryLoaded)
    {
        TakeOut(g.m_arrTextureGroups, m_arrShapes);
        TakeOut(g.m_arrEmitterGroups, m_arrFolders);
    }
    // Without Keep the saved library goes back, and whatever was read in its place is deleted.
    ~CSavedLibrary()
    {
        if (m_bKeepNew)
        {
            for (CLvObject* ob : m_arrShapes)
                delete ob;
            for (CLvObject* ob : m_arrFolders)
                delete ob;
            return;
        }
        Lv_DeleteObjects(m_g.m_arrEmitterGroups);
        Lv_DeleteObjects(m_g.m_arrTextureGroups);
        for (CLvObject* ob : m_arrShapes)
            m_g.m_arrTextureGroups.Add(ob);
        for (CLvObject* ob : m_arrFolders)
            m_g.m_arrEmitterGroups.Add(ob);
        m_g.m_nNextTemplateId = m_nNextTemplateId;
        m_g.m_strLibraryName = m_strName;
        m_g.m_strLibraryFolder = m_strFolder;
        m_g.m_bLibraryLoaded = m_bLoaded;
    }
    CSavedLibrary(const CSavedLibrary&) = delete;
    CSavedLibrary& operator=(const CSavedLibrary&) = delete;

    void KeepNew() { m_bKeepNew = true; }

private:
    static void TakeOut(CLvObArray& arr, std::vector<CLvObject*>& out)
    {
        for (int i = 0; i < arr.GetSize(); ++i)
            out.push_back(arr[i]);
        arr.RemoveAll();
    }

    CLvGlobal& m_g;
    std::vector<CLvObject*> m_arrShapes;
    std::vector<CLvObject*> m_arrFolders;
    int m_nNextTemplateId;
    CLvString m_strName;
    CLvString m_strFolder;
    unsigned char m_bLoaded;
    bool m_bKeepNew = false;
};

// The body of a library file, after its archive is open: magic, shapes, folders, next
// identifier and thumbnails, into the given shape and emitter folders (the current library's
// or the browse library's). Throws CLvArchiveException on a damaged or foreign file.
void ReadLibraryFrom(CLvGlobal& g, CLvArchive& ar, CLvObArray& shapes, CLvObArray& folders, int32_t& nextId)
{
    CLvString magic;
    ar >> magic;
    int kind = 0;
    if (magic == kLvLibraryMagic)
        kind = 2;
    else if (magic == kLvLibraryMagicOld)
        kind = 1;
    else if (magic == kLvLibraryMagicCombined)
        g.m_bCombinedRead = 1;
    else
        ar.ThrowException(CLvArchiveException::kBadSchema);

    Lv_ReadOwnedObjects(ar, shapes, LV_RUNTIME_CLASS(CTextureGroup));
    // Saving writes the folders in the user's order, whatever templates their super
    // emitters use, so a template can come before the folder that owns it.
    ar.SetOwnersMayFollow(true);
    Lv_ReadOwnedObjects(ar, folders, LV_RUNTIME_CLASS(CEmitterGroup));
    ar.SetOwnersMayFollow(false);
    ar.CheckAllOwned();
    ar >> nextId;
    g.m_bLibraryIO = 0;
    if (kind == 1)
        ForEachTemplate(folders, [](CEmitterType& type) { SetDefaultIcon(ThumbnailOf(type)); });
    else if (kind == 2)
        ReadThumbnails(ar, folders);
}

void ReadCurrentLibraryFrom(CLvGlobal& g, CLvArchive& ar)
{
    int32_t nextId = 0;
    ReadLibraryFrom(g, ar, g.m_arrTextureGroups, g.m_arrEmitterGroups, nextId);
    g.m_nNextTemplateId = nextId;
}

// The library-loaded flag is clear while a file is read (templates made meanwhile take no
// library defaults) and set again however the read ends.
class StLibraryLoading
{
public:
    explicit StLibraryLoading(unsigned char& flag) : m_flag(flag) { m_flag = 0; }
    ~StLibraryLoading() { m_flag = 1; }
    StLibraryLoading(const StLibraryLoading&) = delete;
    StLibraryLoading& operator=(const StLibraryLoading&) = delete;

private:
    unsigned char& m_flag;
};

// Whatever a failed browse read left in the browse library goes once the archive is closed
// (the archive may still hold objects the half-read folders point at).
class StBrowseRead
{
public:
    explicit StBrowseRead(CLvGlobal& g) : m_g(g) {}
    ~StBrowseRead()
    {
        if (!m_bKeep)
            m_g.DeleteBrowseData();
    }
    StBrowseRead(const StBrowseRead&) = delete;
    StBrowseRead& operator=(const StBrowseRead&) = delete;
    void Keep() { m_bKeep = true; }

private:
    CLvGlobal& m_g;
    bool m_bKeep = false;
};

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}
} // namespace

int Lv_CountLibraryTemplates(const CLvObArray& folders)
{
    int count = 0;
    ForEachTemplate(folders, [&](CEmitterType&) { ++count; });
    return count;
}

uint8_t Lv_LibraryCountByte(int templates)
{
    return templates < 256 ? static_cast<uint8_t>(templates) : 0xFF;
}

namespace
{
SLvFileStamp StatusStamp(const struct stat& info)
{
    SLvFileStamp stamp;
    stamp.bKnown = true;
    stamp.nDevice = static_cast<uint64_t>(info.st_dev);
    stamp.nInode = static_cast<uint64_t>(info.st_ino);
    stamp.nSize = static_cast<int64_t>(info.st_size);
    stamp.nModifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    stamp.nModifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
    stamp.nChangedSeconds = static_cast<int64_t>(info.st_ctim.tv_sec);
    stamp.nChangedNanoseconds = static_cast<int64_t>(info.st_ctim.tv_nsec);
    return stamp;
}

bool SameStatus(const SLvFileStamp& a, const SLvFileStamp& b)
{
    return a.nDevice == b.nDevice && a.nInode == b.nInode && a.nSize == b.nSize &&
           a.nModifiedSeconds == b.nModifiedSeconds && a.nModifiedNanoseconds == b.nModifiedNanoseconds &&
           a.nChangedSeconds == b.nChangedSeconds && a.nChangedNanoseconds == b.nChangedNanoseconds;
}
} // namespace

SLvFileStamp Lv_FileStampOf(const std::string& path)
{
    if (path.empty())
        return {};
    // The status and the bytes from one descriptor: both of the same file, whatever is renamed
    // under its name meanwhile. The status first, so that an edit made while the bytes are read
    // moves the change time past it and is looked at again.
    const UniqueFd fd = OpenRegularFile(path);
    struct stat info = {};
    if (!fd.IsValid() || ::fstat(fd.Get(), &info) != 0)
        return {};
    SLvFileStamp stamp = StatusStamp(info);
    stamp.bDigest = DigestOfFd(fd.Get(), stamp.arrDigest);
    return stamp;
}

bool Lv_FileChangedSince(const std::string& path, const SLvFileStamp& stamp)
{
    if (!stamp.bKnown)
        return false;
    struct stat info = {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    const SLvFileStamp status = StatusStamp(info);
    if (SameStatus(status, stamp))
        return false;
    if (status.nSize != stamp.nSize || !stamp.bDigest)
        return true;
    const SLvFileStamp now = Lv_FileStampOf(path);
    return !now.bDigest || now.nSize != stamp.nSize || now.arrDigest != stamp.arrDigest;
}

bool Lv_SaveFileStamped(const std::string& path, const void* data, size_t size, SLvFileStamp& written,
                        std::string* error)
{
    written = {};
    AtomicFile file(path);
    if (!(file.Open() && file.Write(data, size) && file.Commit()))
    {
        if (error != nullptr)
            *error = file.Error();
        return false;
    }
    written = StatusStamp(file.WrittenStat());
    written.bDigest = DigestOf(data, size, written.arrDigest);
    return true;
}

bool CLvLibraryStore::LibraryFileChanged() const
{
    const std::string path = LibraryFilePath();
    if (path == m_strStampedPath)
        return Lv_FileChangedSince(path, m_fileStamp);
    if (path == m_strWrittenPath)
        return Lv_FileChangedSince(path, m_writtenStamp);
    return false;
}

std::string CLvLibraryStore::ReplacedCopyPath(std::time_t when) const
{
    const std::string backups = Lv_UserFolder(kLvBackupFolderName, false);
    const std::string file = LibraryFilePath();
    return Lv_BackupFolderFor(backups, FolderOf(file), false) + "/" +
           Lv_ReplacedCopyName(FileNameOf(file), when);
}

bool CLvLibraryStore::KeepLibraryFileOnDisk(std::string& kept, std::string& error)
{
    const std::string backups = Lv_UserFolder(kLvBackupFolderName, true);
    const std::string file = LibraryFilePath();
    if (backups.empty() || Lv_BackupFolderFor(backups, FolderOf(file), true).empty())
    {
        error = "the library backups folder cannot be made";
        return false;
    }
    return Lv_KeepCopyOf(file, kept, error);
}

std::string CLvLibraryStore::LibraryFilePath() const
{
    // A folder kept with its trailing '/' (as a load keeps it) is joined without doubling it.
    const std::string folder(m_strLibraryFolder);
    return folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + std::string(m_strLibraryName);
}

int CLvLibraryStore::LoadLibrary(const char* path)
{
    const std::string file = path != nullptr ? std::string(path) : LibraryFilePath();
    CSavedLibrary saved(Whole());
    StGlobalFlag io(m_bLibraryIO, 1);
    StGlobalFlag combined(m_bCombinedRead, 0);
    m_bLibraryLoaded = 0;
    if (path != nullptr)
    {
        const size_t slash = file.find_last_of('/');
        m_strLibraryName = file.substr(slash == std::string::npos ? 0 : slash + 1).c_str();
        m_strLibraryFolder = slash == std::string::npos ? "" : file.substr(0, slash + 1).c_str();
    }

    // Taken before the read: a file changed while it is read differs from it, and its next
    // save asks rather than replace a version the library never held.
    const SLvFileStamp stamp = Lv_FileStampOf(file);
    CLvArchive ar;
    if (!ar.Create(file.c_str(), 0))
        return 0;
    try
    {
        ReadCurrentLibraryFrom(Whole(), ar);
    }
    catch (...)
    {
        ar.Abort();
        throw;
    }
    m_bLibraryLoaded = 1;
    m_strStampedPath = LibraryFilePath();
    m_fileStamp = stamp;
    m_strWrittenPath.clear();
    saved.KeepNew();
    return 1;
}

int CLvLibraryStore::LoadBrowseLibrary(const char* path)
{
    if (path == nullptr)
        return 0;
    StBrowseRead cleanup(Whole());
    StGlobalFlag browse(m_bBrowseIO, 1);
    StGlobalFlag combined(m_bCombinedRead, 0);
    StLibraryLoading loading(m_bLibraryLoaded);
    CLvArchive ar;
    if (!ar.Create(path, 0))
        return 0;
    try
    {
        int32_t unused = 0;
        ReadLibraryFrom(Whole(), ar, m_arrBrowseTextureGroups, m_arrBrowseEmitterGroups, unused);
    }
    catch (...)
    {
        ar.Abort();
        throw;
    }
    cleanup.Keep();
    return 1;
}

bool CLvLibraryStore::SaveLibrary(const char* path, std::string* pError)
{
    const std::string target = path != nullptr ? std::string(path) : LibraryFilePath();
    const bool bOldFormat = m_bOldFormat != 0;
    const std::vector<uint8_t> bytes = LibraryBytes(Whole(), bOldFormat);
    // The library's own file goes first: the backup holds the same bytes, so on a disk with
    // room for one copy only the file the user works on gets it, and a library that could
    // not be written leaves no backup behind that nothing names.
    std::string error;
    SLvFileStamp written;
    if (!Lv_SaveFileStamped(target, bytes.data(), bytes.size(), written, &error))
    {
        if (pError != nullptr)
            *pError = error;
        else
            AfxMessageBox("Error saving library: " + FileNameOf(target) + "\r" + error, kMsgBoxOKOnly);
        return false;
    }
    // Only a save of the library's own file moves its stamp; the file a Save As wrote keeps its
    // own, which the library takes with the file's name. Whichever record names the file written
    // is its record from now on: a Save As elsewhere and back onto the file the library was read
    // from is the library's own save, not another program's.
    if (target == LibraryFilePath() || target == m_strStampedPath)
    {
        m_strStampedPath = target;
        m_fileStamp = written;
    }
    if (target != LibraryFilePath())
    {
        m_strWrittenPath = target;
        m_writtenStamp = written;
    }
    if (!bOldFormat)
    {
        // Each folder's libraries have a ring of their own: one of the same name elsewhere
        // never takes their slots.
        const std::string backups = Lv_UserFolder(kLvBackupFolderName, true);
        const std::string ring =
            backups.empty() ? backups : Lv_BackupFolderFor(backups, FolderOf(target), true);
        Lv_WriteLibraryBackup(ring.empty() ? ring : ring + "/", FileNameOf(target), Whole().m_nMaxBackups,
                              bytes.data(), bytes.size());
    }
    if (CLvAppLinks::sm_hooks.pfnLibrarySaved != nullptr)
        CLvAppLinks::sm_hooks.pfnLibrarySaved();
    return true;
}

std::vector<uint8_t> CLvLibraryStore::SnapshotLibrary()
{
    return LibraryBytes(Whole(), false);
}

int CLvLibraryStore::RestoreLibrary(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return 0;
    CSavedLibrary saved(Whole());
    StGlobalFlag io(m_bLibraryIO, 1);
    StGlobalFlag combined(m_bCombinedRead, 0);
    m_bLibraryLoaded = 0;
    CLvArchive ar;
    if (!ar.CreateMemory(0, bytes.data(), bytes.size()))
        return 0;
    ReadCurrentLibraryFrom(Whole(), ar);
    m_bLibraryLoaded = 1;
    saved.KeepNew();
    return 1;
}
