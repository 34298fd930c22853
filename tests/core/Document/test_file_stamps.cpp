// What the project and the library know of their own files: another program's edit is seen
// however it hides (the same size with the times put back by cp -p, touch -r or tar x, another
// file renamed into place), a save to any other file (the copy handed to the renderer, a Save
// As elsewhere, the backups) never makes a change of the own file look like the program's own,
// and what leaves the bytes as they were (a link, a mode, an attribute, the library's own Save
// As there and back) is no change.
#include "CGlowmoteDoc.h"
#include "CLvGlobal.h"
#include "CStageModel.h"
#include "LvLibraryBackup.h"
#include "LvLibraryFolders.h"
#include "support_library.h"
#include "support_project.h"
#include "support_scene.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
std::string Quoted(const std::string& path)
{
    std::string out = "'";
    for (const char c : path)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int Run(const std::string& command)
{
    return std::system(command.c_str());
}

struct timespec ChangeTimeOf(const std::string& path)
{
    struct stat info = {};
    ::stat(path.c_str(), &info);
    return info.st_ctim;
}

bool Later(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Waits until the file system's clock has moved past the change time of path: an edit made in
// the same tick as the save would carry the very same times, which no person's edit does.
bool WaitPastChangeTimeOf(const std::string& path)
{
    const struct timespec stamped = ChangeTimeOf(path);
    const std::string probe = fs::path(path).parent_path() / ".clock probe";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until)
    {
        WriteFileBytes(probe, Bytes{1});
        const bool bPast = Later(ChangeTimeOf(probe), stamped);
        fs::remove(probe);
        if (bPast)
            return true;
        std::this_thread::yield();
    }
    return false;
}

// Another program's version of the file at path: the same size, other bytes, and the file's
// modification time put back as it was, each the way a person's tools do it.
struct SEdit
{
    const char* pszHow;
    std::function<int(const std::string& path, const std::string& work, const Bytes& theirs)> apply;
};

const std::vector<SEdit>& Edits()
{
    static const std::vector<SEdit> edits = {
        {"cp -p of a copy that carries the old times",
         [](const std::string& path, const std::string& work, const Bytes& theirs) {
             const std::string other = work + "/theirs";
             WriteFileBytes(other, theirs);
             return Run("touch -r " + Quoted(path) + " " + Quoted(other) + " && cp -p " + Quoted(other) +
                        " " + Quoted(path));
         }},
        {"written in place, then touch -r from a copy made before",
         [](const std::string& path, const std::string& work, const Bytes& theirs) {
             const std::string reference = work + "/reference";
             if (Run("cp -p " + Quoted(path) + " " + Quoted(reference)) != 0)
                 return -1;
             std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
             out.write(reinterpret_cast<const char*>(theirs.data()),
                       static_cast<std::streamsize>(theirs.size()));
             out.close();
             return Run("touch -r " + Quoted(reference) + " " + Quoted(path));
         }},
        {"tar x of an archive holding the same name",
         [](const std::string& path, const std::string& work, const Bytes& theirs) {
             const std::string packed = work + "/packed";
             fs::create_directories(packed);
             const std::string name = fs::path(path).filename().string();
             WriteFileBytes(packed + "/" + name, theirs);
             return Run("touch -r " + Quoted(path) + " " + Quoted(packed + "/" + name) +
                        " && tar --format=posix -C " + Quoted(packed) + " -cf " + Quoted(work + "/a.tar") +
                        " " + Quoted(name) + " && tar -C " + Quoted(fs::path(path).parent_path().string()) +
                        " -xf " + Quoted(work + "/a.tar"));
         }},
        {"another file of the same size and times renamed over it",
         [](const std::string& path, const std::string& work, const Bytes& theirs) {
             const std::string made = fs::path(path).parent_path() / ".made";
             WriteFileBytes(made, theirs);
             static_cast<void>(work);
             if (Run("touch -r " + Quoted(path) + " " + Quoted(made)) != 0)
                 return -1;
             fs::rename(made, path);
             return 0;
         }},
    };
    return edits;
}

// The same size as bytes, one byte changed near the end (a library or project still).
Bytes Theirs(Bytes bytes)
{
    bytes[bytes.size() - 2] ^= 0x5A;
    return bytes;
}

// Applies edit to path once the clock has moved on; true when it was made and left the size
// and the modification time as they were (so only the change time and the bytes can tell).
void ApplyEdit(const SEdit& edit, const std::string& path, const std::string& work)
{
    struct stat before = {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_TRUE(WaitPastChangeTimeOf(path)) << "the file system's clock did not move";
    const Bytes theirs = Theirs(ReadFileBytes(path));
    ASSERT_EQ(edit.apply(path, work, theirs), 0) << "the tools did not run";
    struct stat after = {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_EQ(ReadFileBytes(path), theirs);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// Public: the tables' steps work on the fixture.
class ProjectStamp : public SceneTest
{
public:
    ProjectStamp()
    {
        m_doc.SetModel(&m_model);
        m_model.m_pView = &m_view;
        m_doc.OnNewDocument();
        fs::create_directories(m_work);
    }
    std::string Own() const { return m_folder.File("Shot.lp3"); }

    StTempFolder m_folder;
    std::string m_work = m_folder.File("work");
    CStageModel m_model;
    CRecordingStageView m_view;
    CGlowmoteDoc m_doc;
};

class LibraryStamp : public ::testing::Test
{
public:
    LibraryStamp()
    {
        AddTestFolder(m_app.m_arrEmitterGroups, "F", 2);
        fs::create_directories(m_work);
        fs::create_directories(m_folder.File("own"));
        fs::create_directories(m_folder.File("other"));
    }
    std::string Own() const { return m_folder.File("own/Sparks.lv3"); }
    std::string Other() const { return m_folder.File("other/Sparks.lv3"); }
    // The library takes the file's name, as Save As does once the file holds it.
    static void Adopt(const std::string& path)
    {
        const size_t slash = path.find_last_of('/');
        m_app.m_strLibraryName = path.substr(slash + 1).c_str();
        m_app.m_strLibraryFolder = path.substr(0, slash + 1).c_str();
    }

    StTestGlobal m_global;
    StTempFolder m_folder;
    StTempFolder m_data;
    StDataHome m_home{m_data.Path()};
    CScriptedHostServices m_host;
    StHostServices m_hostScope{m_host};
    std::string m_work = m_folder.File("work");
};
} // namespace

// After a read, a save, a save of the copy handed to the renderer and a Save As elsewhere, every
// way of hiding an edit is seen on the file the project stands on; the same file untouched is not
// taken for changed.
TEST_F(ProjectStamp, AnEditOfTheProjectsFileIsSeenHoweverItsTimesWerePutBack)
{
    struct SAfter
    {
        const char* pszWhat;
        // Leaves the project standing on a file and returns that file.
        std::function<std::string(ProjectStamp&)> run;
    };
    const SAfter AFTER[] = {
        {"read",
         [](ProjectStamp& t) {
             EXPECT_TRUE(t.m_doc.Save(t.Own()));
             t.m_doc.OnNewDocument();
             EXPECT_TRUE(t.m_doc.Load(t.Own()));
             return t.Own();
         }},
        {"saved",
         [](ProjectStamp& t) {
             EXPECT_TRUE(t.m_doc.Save(t.Own()));
             return t.Own();
         }},
        {"saved, then the copy for the renderer written",
         [](ProjectStamp& t) {
             EXPECT_TRUE(t.m_doc.Save(t.Own()));
             t.m_doc.SetModifiedFlag(1);
             EXPECT_TRUE(t.m_doc.SaveCopy(t.m_folder.File("lvrender_project.lp3")));
             EXPECT_EQ(t.m_doc.m_bModified, 1) << "the copy cleared the project's changed mark";
             return t.Own();
         }},
        {"saved, then saved as another file elsewhere",
         [](ProjectStamp& t) {
             EXPECT_TRUE(t.m_doc.Save(t.Own()));
             fs::create_directories(t.m_folder.File("elsewhere"));
             const std::string moved = t.m_folder.File("elsewhere/Shot.lp3");
             EXPECT_TRUE(t.m_doc.Save(moved));
             return moved;
         }},
    };
    for (const SAfter& after : AFTER)
    {
        SCOPED_TRACE(after.pszWhat);
        const std::string file = after.run(*this);
        EXPECT_FALSE(m_doc.FileChangedOnDisk(file)) << "the file as it was taken for changed";
        for (const SEdit& edit : Edits())
        {
            SCOPED_TRACE(edit.pszHow);
            ApplyEdit(edit, file, m_work);
            if (HasFatalFailure())
                return;
            EXPECT_TRUE(m_doc.FileChangedOnDisk(file)) << "the edit was not seen";
            // Saved over on the user's word: from then on the file is the project's again.
            EXPECT_TRUE(m_doc.Save(file));
            EXPECT_FALSE(m_doc.FileChangedOnDisk(file));
        }
    }
}

// The copy for the renderer neither takes the project's stamp nor marks anything: an edit made to
// the project's file before it is still seen, and the file written is the copy's bytes only.
TEST_F(ProjectStamp, TheRenderersCopyLeavesTheProjectOnItsOwnFile)
{
    ASSERT_TRUE(m_doc.Save(Own()));
    const Bytes saved = ReadFileBytes(Own());
    ApplyEdit(Edits()[0], Own(), m_work);
    const std::string copy = m_folder.File("copy.lp3");
    ASSERT_TRUE(m_doc.SaveCopy(copy));
    EXPECT_EQ(ReadFileBytes(copy), saved) << "the copy is not the project as it stands";
    EXPECT_TRUE(m_doc.FileChangedOnDisk(Own()));
    EXPECT_FALSE(m_doc.FileChangedOnDisk(copy)) << "the copy is not the project's file";
}

// The library's file: the same edits after a read, a save, a save under another name the library
// did not take, and a Save As the library took.
TEST_F(LibraryStamp, AnEditOfTheLibrarysFileIsSeenHoweverItsTimesWerePutBack)
{
    struct SAfter
    {
        const char* pszWhat;
        std::function<std::string(LibraryStamp&)> run;
    };
    const SAfter AFTER[] = {
        {"read",
         [](LibraryStamp& t) {
             EXPECT_TRUE(m_app.SaveLibrary(t.Own().c_str()));
             EXPECT_EQ(m_app.LoadLibrary(t.Own().c_str()), 1);
             return t.Own();
         }},
        {"saved",
         [](LibraryStamp& t) {
             Adopt(t.Own());
             EXPECT_TRUE(m_app.SaveLibrary(nullptr));
             return t.Own();
         }},
        {"saved, then written under another name it did not take",
         [](LibraryStamp& t) {
             Adopt(t.Own());
             EXPECT_TRUE(m_app.SaveLibrary(nullptr));
             EXPECT_TRUE(m_app.SaveLibrary(t.Other().c_str()));
             return t.Own();
         }},
        {"saved, then saved as a file elsewhere and named by it",
         [](LibraryStamp& t) {
             Adopt(t.Own());
             EXPECT_TRUE(m_app.SaveLibrary(nullptr));
             EXPECT_TRUE(m_app.SaveLibrary(t.Other().c_str()));
             Adopt(t.Other());
             return t.Other();
         }},
    };
    for (const SAfter& after : AFTER)
    {
        SCOPED_TRACE(after.pszWhat);
        const std::string file = after.run(*this);
        EXPECT_FALSE(m_app.LibraryFileChanged()) << "the file as it was taken for changed";
        for (const SEdit& edit : Edits())
        {
            SCOPED_TRACE(edit.pszHow);
            ApplyEdit(edit, file, m_work);
            if (HasFatalFailure())
                return;
            EXPECT_TRUE(m_app.LibraryFileChanged()) << "the edit was not seen";
            EXPECT_TRUE(m_app.SaveLibrary(nullptr));
            EXPECT_FALSE(m_app.LibraryFileChanged());
        }
    }
}

namespace
{
// What another program may do to a file without touching its bytes: each moves the file's change
// time, none is a change of the file. Returns "" when done, the system's reason when it failed, or
// "SKIP: " and why the file system here cannot take it.
struct SKeepsBytes
{
    const char* pszHow;
    std::function<std::string(const std::string& path, const std::string& work)> apply;
};

const std::vector<SKeepsBytes>& KeepsBytes()
{
    static const std::vector<SKeepsBytes> changes = {
        {"a hard link made to it",
         [](const std::string& path, const std::string& work) {
             static int nLinks = 0;
             const std::string link = work + "/another name " + std::to_string(++nLinks);
             return ::link(path.c_str(), link.c_str()) == 0 ? std::string() : std::strerror(errno);
         }},
        {"chmod",
         [](const std::string& path, const std::string&) {
             struct stat info = {};
             if (::stat(path.c_str(), &info) != 0)
                 return std::string(std::strerror(errno));
             return ::chmod(path.c_str(), (info.st_mode & 07777) ^ S_IWGRP) == 0 ? std::string()
                                                                                 : std::strerror(errno);
         }},
        {"setfattr of a user attribute",
         [](const std::string& path, const std::string&) {
             static int nTags = 0;
             const std::string value = "tagged " + std::to_string(++nTags);
             if (::setxattr(path.c_str(), "user.lumivora.tag", value.data(), value.size(), 0) == 0)
                 return std::string();
             return "SKIP: " + std::string(std::strerror(errno));
         }},
    };
    return changes;
}

// Applies change to path once the clock has moved on, and checks that only the change time moved.
// A skip reason when the file system cannot take the change.
std::string ApplyKeepingBytes(const SKeepsBytes& change, const std::string& path, const std::string& work)
{
    const Bytes before = ReadFileBytes(path);
    struct stat was = {};
    EXPECT_EQ(::stat(path.c_str(), &was), 0);
    EXPECT_TRUE(WaitPastChangeTimeOf(path)) << "the file system's clock did not move";
    const std::string why = change.apply(path, work);
    if (why.rfind("SKIP: ", 0) == 0)
        return why.substr(6);
    EXPECT_EQ(why, "") << "the change was not made";
    struct stat now = {};
    EXPECT_EQ(::stat(path.c_str(), &now), 0);
    EXPECT_TRUE(Later(now.st_ctim, was.st_ctim)) << "the change time did not move: the case shows nothing";
    EXPECT_EQ(ReadFileBytes(path), before);
    return {};
}
} // namespace

// A new link, mode or attribute leaves the project's bytes as they were: that is no other
// program's change of the file, after a read or a save; the edit of its bytes after them still is.
TEST_F(ProjectStamp, ALinkModeOrAttributeAloneIsNoChange)
{
    std::set<std::string> skipped;
    for (const bool bRead : {true, false})
    {
        SCOPED_TRACE(bRead ? "read" : "saved");
        ASSERT_TRUE(m_doc.Save(Own()));
        if (bRead)
        {
            m_doc.OnNewDocument();
            ASSERT_TRUE(m_doc.Load(Own()));
        }
        for (const SKeepsBytes& change : KeepsBytes())
        {
            SCOPED_TRACE(change.pszHow);
            const std::string skip = ApplyKeepingBytes(change, Own(), m_work);
            if (!skip.empty())
            {
                skipped.insert(std::string(change.pszHow) + ": " + skip);
                continue;
            }
            EXPECT_FALSE(m_doc.FileChangedOnDisk(Own())) << "taken for another program's change";
        }
        ApplyEdit(Edits()[0], Own(), m_work);
        EXPECT_TRUE(m_doc.FileChangedOnDisk(Own())) << "an edit after them was not seen";
    }
    if (!skipped.empty())
        GTEST_SKIP() << *skipped.begin();
}

// The same for the library's file, and the library's own Save As into another folder and back
// onto the file it was read from, with edits between: its own saves, never another program's. An
// edit of the file after all that is still seen.
TEST_F(LibraryStamp, ALinkModeAttributeOrItsOwnSaveAsThereAndBackIsNoChange)
{
    ASSERT_TRUE(m_app.SaveLibrary(Own().c_str()));
    ASSERT_EQ(m_app.LoadLibrary(Own().c_str()), 1);
    std::set<std::string> skipped;
    for (const SKeepsBytes& change : KeepsBytes())
    {
        SCOPED_TRACE(change.pszHow);
        const std::string skip = ApplyKeepingBytes(change, Own(), m_work);
        if (!skip.empty())
        {
            skipped.insert(std::string(change.pszHow) + ": " + skip);
            continue;
        }
        EXPECT_FALSE(m_app.LibraryFileChanged()) << "taken for another program's change";
    }

    // Save As elsewhere (the library takes that name), then Save As back onto its first file.
    m_app.m_nNextTemplateId += 11;
    ASSERT_TRUE(m_app.SaveLibrary(Other().c_str()));
    Adopt(Other());
    EXPECT_FALSE(m_app.LibraryFileChanged()) << "the Save As elsewhere taken for another program's";
    m_app.m_nNextTemplateId += 11;
    ASSERT_TRUE(WaitPastChangeTimeOf(Own())) << "the file system's clock did not move";
    ASSERT_TRUE(m_app.SaveLibrary(Own().c_str()));
    Adopt(Own());
    const Bytes ours = ReadFileBytes(Own());
    EXPECT_NE(ours, ReadFileBytes(Other())) << "the way back wrote no bytes of its own";
    EXPECT_FALSE(m_app.LibraryFileChanged()) << "the library's own Save As back taken for another program's";

    ApplyEdit(Edits()[0], Own(), m_work);
    EXPECT_TRUE(m_app.LibraryFileChanged()) << "an edit after them was not seen";
    if (!skipped.empty())
        GTEST_SKIP() << *skipped.begin();
}

namespace
{
// Every file under folder, by its path below it, with its bytes.
std::map<std::string, Bytes> FilesUnder(const std::string& folder)
{
    std::map<std::string, Bytes> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file())
            files[fs::relative(it->path(), folder).string()] = ReadFileBytes(it->path().string());
    return files;
}
} // namespace

// Two libraries of one name in different folders: each keeps a ring of its own, holding only its
// own saves, and the version kept on the user's word outlives every later save of either.
TEST_F(LibraryStamp, LibrariesOfOneNameKeepRingsOfTheirOwnAndAKeptVersionStays)
{
    const std::string backups = m_data.Path() + "/sparkwright/Lumivora/library backups";
    std::vector<Bytes> ownSaves;
    std::vector<Bytes> otherSaves;
    for (int i = 0; i < 6; ++i)
    {
        for (const bool bOwn : {true, false})
        {
            m_app.m_nNextTemplateId = (bOwn ? 1000 : 2000) + i; // bytes of their own each time
            Adopt(bOwn ? Own() : Other());
            ASSERT_TRUE(m_app.SaveLibrary(nullptr));
            (bOwn ? ownSaves : otherSaves).push_back(ReadFileBytes(bOwn ? Own() : Other()));
        }
    }
    // The ring of each folder: a folder of the backups named after the library's folder.
    std::map<std::string, std::set<Bytes>> byFolder;
    for (const auto& [name, bytes] : FilesUnder(backups))
    {
        const fs::path relative(name);
        ASSERT_EQ(std::distance(relative.begin(), relative.end()), 2) << name;
        EXPECT_EQ(relative.filename().string().rfind("Sparks.lv3_", 0), 0u) << name;
        byFolder[relative.parent_path().string()].insert(bytes);
    }
    ASSERT_EQ(byFolder.size(), 2u) << "the two libraries share a ring";
    for (const auto& [folder, held] : byFolder)
    {
        const bool bOwn = folder.rfind("own ", 0) == 0;
        EXPECT_TRUE(bOwn || folder.rfind("other ", 0) == 0) << folder;
        // The last four saves of that library, none of the other's.
        const std::vector<Bytes>& saves = bOwn ? ownSaves : otherSaves;
        EXPECT_EQ(held, std::set<Bytes>(saves.end() - 4, saves.end())) << folder;
    }

    // The user has another program's version replaced: it is kept under the name the question
    // gives, and no number of later saves removes it.
    Adopt(Own());
    const Bytes theirs = Theirs(ReadFileBytes(Own()));
    WriteFileBytes(Own(), theirs);
    const std::time_t when = 1797562522; // a fixed moment, for a name the test can know
    std::string kept = m_app.ReplacedCopyPath(when);
    const std::string named = kept;
    std::string error;
    ASSERT_TRUE(m_app.KeepLibraryFileOnDisk(kept, error)) << error;
    EXPECT_EQ(kept, named);
    EXPECT_EQ(fs::path(kept).parent_path().parent_path(), fs::path(backups));
    EXPECT_EQ(fs::path(kept).parent_path().filename().string().rfind("own ", 0), 0u) << kept;
    EXPECT_EQ(fs::path(kept).filename().string(), Lv_ReplacedCopyName("Sparks.lv3", when));
    // Asked again in the same second: a name of its own, the first copy untouched.
    std::string again = named;
    WriteFileBytes(Own(), Theirs(theirs));
    ASSERT_TRUE(m_app.KeepLibraryFileOnDisk(again, error)) << error;
    EXPECT_NE(again, named);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(m_app.SaveLibrary(nullptr));
    EXPECT_EQ(ReadFileBytes(kept), theirs) << "a later save removed or changed the kept version";
    EXPECT_EQ(ReadFileBytes(again), Theirs(theirs));
}

// The kept name: the date and time in the name, the extension kept so that the file opens as
// what it is; one folder however its path is written, another folder another ring.
TEST(ReplacedCopyName, SaysWhenAndKeepsTheExtension)
{
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 18;
    tm.tm_hour = 3;
    tm.tm_min = 15;
    tm.tm_sec = 22;
    tm.tm_isdst = -1;
    const std::time_t when = std::mktime(&tm);
    struct SCase
    {
        const char* pszName;
        const char* pszKept;
    };
    const SCase CASES[] = {
        {"Sparks.lv3", "Sparks (replaced 2026-12-18 03.15.22).lv3"},
        {"Shot 2.lp3", "Shot 2 (replaced 2026-12-18 03.15.22).lp3"},
        {"Sparks", "Sparks (replaced 2026-12-18 03.15.22)"},
        {"my.old.lvl", "my.old (replaced 2026-12-18 03.15.22).lvl"},
    };
    for (const SCase& c : CASES)
        EXPECT_EQ(Lv_ReplacedCopyName(c.pszName, when), c.pszKept);
    EXPECT_LE(Lv_ReplacedCopyName(std::string(300, 'x') + ".lv3", when).size(), 255u);

    StTempFolder folder;
    fs::create_directories(folder.File("a/libs"));
    fs::create_directories(folder.File("b/libs"));
    const std::string ring = Lv_BackupFolderFor("/B", folder.File("a/libs"), false);
    EXPECT_EQ(Lv_BackupFolderFor("/B", folder.File("a/libs/"), false), ring);
    EXPECT_EQ(Lv_BackupFolderFor("/B", folder.File("a/./x/../libs"), false), ring);
    EXPECT_NE(Lv_BackupFolderFor("/B", folder.File("b/libs"), false), ring);
    EXPECT_EQ(ring.rfind("/B/libs ", 0), 0u) << ring;
}
