// Lumiscope's search index (index side and queries): the libraries below the listed folders,
// one record per emitter template with its thumbnail and name, kept up to date by comparing
// each library's size and modification time with a stored summary, so unchanged libraries
// are never opened. All five files live in one folder:
//   "Paths.lvs"    listed library files, one POSIX path a line, CR LF
//   "Index.lvs"    records: u32 path length, path, u32 folder, u32 emitter (0xFFFFFFFF
//                  invalidated), u32 thumbnail number (0xFFFFFFFF none), u32 name length, name
//   "Image.lvs"    9216-byte thumbnails, B, G, R, A, numbered from 0
//   "KeyWords.lvs" every word of every indexed name, CR LF, only ever appended to
//   "IndexSum.lvs" u32 checksum, then "path TAB size TAB time" lines, LF
// Indexing loads each library through the core, which replaces the library it holds: the
// viewer reopens its own library afterwards.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Receives the progress of an index build and gives pending events a turn.
class ISearchProgress
{
public:
    virtual ~ISearchProgress() = default;
    virtual void StepProgress(int percent) = 0;
    virtual void PnP() {}
};

// One match of a query: a record of "Index.lvs" and its score.
struct SSearchReturn
{
    std::string strPath;
    uint32_t nFolder = 0;
    uint32_t nEmitter = 0;
    uint32_t nThumb = 0xFFFFFFFFu;
    std::string strName;
    float fScore = 0;
};

// Query options.
enum : int
{
    kSearchAllTerms = 1,
    kSearchNoLv3 = 2,
    kSearchNoLvlElc = 4,
};

class Search
{
public:
    // The index folder, ending with "/".
    void SetPath(const std::string& folder) { m_strFolder = folder; }
    const std::string& GetFolder() const { return m_strFolder; }
    std::string File(const char* name) const { return m_strFolder + name; }
    bool CheckPath() const;
    bool CheckIndex() const;
    bool CheckImage() const;

    // The listed libraries.
    void AddPath(const std::string& path);
    void RemovePath(int line);  // counted from 0
    std::string GetPath(int n); // counted from 1; 0 also gives the first
    int CountPaths();
    std::vector<std::string> Paths() const;
    // The folder a line of "Paths.lvs" names (old colon lines too); empty for none.
    static std::string FolderOfLine(const std::string& line);

    // Invalidated records in per cent of all records; 100 when the file is damaged.
    int isIndexDirty();
    // Whether the start-up must build everything anew rather than update: asked for, a
    // modifier held at launch, an index file missing, or more than a quarter of the
    // records stale (a damaged index counts as all stale).
    bool NeedsRebuild(bool requested, bool modifierAtLaunch);
    static constexpr int kRebuildPercent = 25;
    // Everything anew; false when the index files cannot be made.
    bool makeNewIndex();
    // The summary pass (re-indexing new and changed libraries while m_bUpdate is set);
    // returns the checksum it stored.
    uint32_t CheckSumLib(int makeNew);
    uint32_t findChecksum(const std::string& folder);
    void findAllFiles(const std::string& folder, std::FILE* index, std::FILE* image);
    void appendLibToIndex(const std::string& path);
    void addFile2Index(std::FILE* index, std::FILE* image, const std::string& path);
    void CheckUpdateKeys(const std::string& name);
    // 1 with the 9216 bytes of thumbnail index in buffer; 0 when there is none.
    int GetEmitterThumb(uint32_t index, void* buffer);
    void SetProgressCallBack(ISearchProgress* receiver) { m_pProgress = receiver; }

    // Queries: the matching records in index order; returns their number. The terms are the
    // text's comma-separated parts with the blanks around each dropped; empty parts are none.
    long searchIndex(const std::string& terms, std::vector<SSearchReturn>& out, int options);
    static float libSearch(const SSearchReturn& record, const std::string& terms, int options);

    // The library files below a folder, in name order (what both passes walk).
    static std::vector<std::string> LibrariesBelow(const std::string& folder);

    bool m_bUpdate = true;
    int m_nSeen = 0;       // library files the last summary pass saw
    int m_nIndexed = 0;    // library files the running build indexed
    int m_nLoads = 0;      // libraries loaded for indexing
    uint32_t m_nTotal = 0; // the next thumbnail number

private:
    void PnP();
    const std::string& KeyWords();

    std::string m_strFolder;
    std::vector<std::string> m_arrSum;
    ISearchProgress* m_pProgress = nullptr;
    bool m_bKeysLoaded = false;
    std::string m_strKeys;
};
