// The one project document: the project's notes, its modified flag, and the project file.
// The rest of a project lives in the global state object (templates, shapes, colours, frame
// rate, ranges, blur settings) and in a CStageModel (layers, stage size, display switches,
// thumbnail); the document moves both between memory and the file and resets them for a new
// project. Every program reads and writes project files through this class.
#pragma once

#include "CLvString.h"
#include "LvLibraryStore.h"
#include "PathForms.h"

#include <string>
#include <vector>

class CLvArchive;
class CStageModel;

// How the last Load ended.
enum class LvProjectRead
{
    kRead,
    kCannotOpen, // the file was left alone and the project untouched
    kNotProject, // "Not a valid Lumivora Project file!"
    kDamaged,    // the archive failed part-way (cut short, unknown class, bad layout or index)
};

class CGlowmoteDoc
{
public:
    // The version every save writes, and the oldest one read.
    static constexpr int kVersion = 16;
    static constexpr int kOldestVersion = 9;

    CGlowmoteDoc() = default;
    virtual ~CGlowmoteDoc() = default;
    CGlowmoteDoc(const CGlowmoteDoc&) = delete;
    CGlowmoteDoc& operator=(const CGlowmoteDoc&) = delete;

    // Empties the project (DeleteContents); the new-project command and start-up use it.
    virtual bool OnNewDocument();
    // Writes or reads the project file in table order. Reading a file whose first string is
    // not one of the eight version texts shows "Not a valid Lumivora Project file!" and reads
    // nothing more (GetVersionRead() is then 0). Archive errors propagate.
    virtual void Serialize(CLvArchive& ar);
    // Turns the project into an empty one: the preferences' colours, frame rate, field and
    // stage settings; no notes; with a model, no shapes, templates or layers but one new
    // "Layer 0", frame 0, the default play range and an empty undo buffer; no file.
    virtual void DeleteContents();

    // Stores the flag; nothing else happens here.
    void SetModifiedFlag(int flag) { m_bModified = flag != 0 ? 1 : 0; }

    // Reads the project at the path. True when the whole file was read. A file that cannot be
    // opened leaves everything as it was; a file that is not a project, or fails part-way,
    // leaves a new empty project, so that a later save cannot write half a project over the
    // user's file. The model's loading mark is lifted however the read ends.
    bool Load(const std::string& path);
    bool Load(const FSSpec& file);
    // The same on an archive already opened for reading (a file's or a buffer's).
    bool Load(CLvArchive& ar);
    // Writes the project to the path through a temporary file beside it, renamed over the
    // target only when every write, the flush and the close succeeded; the modified flag is
    // cleared only then. False (with the reason in GetLastError()) leaves the old file and the
    // flag as they were.
    // The file written is the project's from now on: the changed-on-disk check looks at it.
    bool Save(const std::string& path);
    bool Save(const FSSpec& file);
    bool Save(const char* path) { return Save(std::string(path != nullptr ? path : "")); }
    // Writes the project to another file (the copy handed to LvRender) the same way, leaving the
    // modified flag and what the changed-on-disk check knows of the project's own file as they
    // were.
    bool SaveCopy(const std::string& path);
    // Whether another program changed the file at path, or put another in its place, since this
    // document last read or wrote it there: a save would lose that version. False when its bytes
    // are as they were (a new link, mode or attribute changes none), when it is gone, or when it
    // was not the one last read or written.
    bool FileChangedOnDisk(const std::string& path) const;

    // The stage's model this document reads and writes (not owned). Until one is set, Load
    // and Save fail and DeleteContents leaves the scene alone.
    void SetModel(CStageModel* model) { m_pModel = model; }
    CStageModel* GetModel() const { return m_pModel; }

    // The outcome of the last Load, the version it read (0 for none) and, after a failed
    // Load or Save, why (the archive's cause, 0 when it was no archive error).
    LvProjectRead GetLastRead() const { return m_eLastRead; }
    int GetVersionRead() const { return m_nVersionRead; }
    int GetLastCause() const { return m_nLastCause; }
    const std::string& GetLastError() const { return m_strLastError; }

    CLvString m_strNotes;
    unsigned char m_bModified = 0;

private:
    void Store(CLvArchive& ar);
    void Read(CLvArchive& ar);
    // Writes the project to path; the stamp of the file written in written.
    bool Write(const std::string& path, SLvFileStamp& written);
    // The thumbnail block: the model's picture, captured first when it holds none.
    void SaveThumbnail(CLvArchive& ar);
    void LoadThumbnail(CLvArchive& ar);
    // Names, after a read, the files found elsewhere and those dropped, in one notice.
    static void ReportFilesChanged(const std::vector<std::string>& relocated,
                                   const std::vector<std::string>& dropped);
    void Fail(LvProjectRead result, int cause, const std::string& text);

    CStageModel* m_pModel = nullptr;
    LvProjectRead m_eLastRead = LvProjectRead::kRead;
    int m_nVersionRead = 0;
    int m_nLastCause = 0;
    std::string m_strLastError;
    // The file last read or written, as it was then.
    std::string m_strStampedPath;
    SLvFileStamp m_fileStamp;
};

// The message shown for a file that is not a project.
inline constexpr const char* kNotProjectMessage = "Not a valid Lumivora Project file!";

// The version a project file's first string stands for (9..16); 0 for any other text.
int Lv_ProjectVersionOf(const char* text);
// The first string of a file of that version; null outside 9..16.
const char* Lv_ProjectVersionText(int version);
