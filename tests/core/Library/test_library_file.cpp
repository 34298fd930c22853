/*
 * Tests saving and loading whole library files: the exact bytes, older and combined formats,
 * damaged input, interrupted saves and in-memory snapshots. A typical test fills the global m_app
 * with folders of templates and emitters, saves to a temporary folder, empties m_app, loads, and
 * compares objects or bytes. Loading changes keys made in memory, so byte comparisons of filled
 * libraries start from one that has been loaded once. Super emitters list templates that folders
 * own, so those lists are emptied before the library is deleted. A failed load or restore has to
 * leave the library in m_app in place.
 */
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CScriptedHostServices.h"
#include "LvTestFifo.h"
#include "CDataKey.h"
#include "CEmParticleType.h"
#include "CMultiTexture.h"
#include "CTextureGroup.h"
#include "LvLibraryFile.h"
#include "support_global.h"
#include "support_leaks.h"
#include "support_library.h"
#include "support_templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace
{
// Lives outside the fixture because the hook is a plain function pointer, which a lambda can fill
// only if it captures nothing. SetUp sets it back to 0 for each test.
int gSavedCalls = 0;

class LibraryFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gSavedCalls = 0;
        CLvGlobal::sm_hooks.pfnLibrarySaved = [] { ++gSavedCalls; };
    }
    // The hook belongs to the global class, not to the fixture, and would go on counting saves of
    // later tests if it stayed set.
    void TearDown() override { CLvGlobal::sm_hooks.pfnLibrarySaved = nullptr; }

    // Returns the path whether or not the save worked. A test that expects a failure looks at the
    // messages or gSavedCalls instead.
    std::string Save(const char* name)
    {
        const std::string path = m_temp.File(name);
        m_app.SaveLibrary(path.c_str());
        return path;
    }

    StTestGlobal m_global;
    StTempFolder m_temp;
    StTempFolder m_data;
    StDataHome m_home{m_data.Path()};
    CScriptedHostServices m_host;
    StHostServices m_hostScope{m_host};
};

CEmitterGroup* Folder(int i)
{
    return static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[i]);
}

// The bytes the format gives an empty library: the magic as an archive string, two empty
// object arrays, the int, the marker string and the count byte.
Bytes EmptyLibrary(const char* magic = "LUMIVORA3lib", bool bThumbnails = true)
{
    // The magic takes 1 + 12 bytes, the two array counts 2 bytes each and the integer 4, which
    // makes 21. The marker string adds 1 + 11 and the count byte 1, so an empty library comes to
    // 34.
    Bytes out =
        Cat({{static_cast<uint8_t>(std::string(magic).size())}, Text(magic), {0, 0, 0, 0}, {0, 0, 0, 0}});
    if (bThumbnails)
        out = Cat({out, {11}, Text("LUMI3tHuMBs"), {0}});
    return out;
}
} // namespace

TEST_F(LibraryFileTest, EmptyLibrary_Is34Bytes)
{
    const Bytes bytes = ReadFileBytes(Save("empty.lv3"));
    EXPECT_EQ(bytes.size(), 34u);
    EXPECT_EQ(bytes, EmptyLibrary());
    EXPECT_EQ(gSavedCalls, 1);
    EXPECT_EQ(m_app.m_bLibraryIO, 0);
}

TEST_F(LibraryFileTest, ThumbnailBlock_EndsTheFileWithTheCountByteAndOneImagePerTemplate)
{
    struct Case
    {
        std::vector<int> folders;
        uint8_t countByte;
    };
    // The count is a single byte that stops at 255: 3 + 2 gives 5, while 100 + 200 = 300 gives
    // 0xFF and not the 44 that cutting to 8 bits would leave. The file still holds all 300 images.
    const Case CASES[] = {{{3, 2}, 5}, {{255}, 255}, {{100, 200}, 0xFF}};
    for (const Case& c : CASES)
    {
        m_app.DeleteGlobalData();
        int total = 0;
        for (size_t f = 0; f < c.folders.size(); ++f)
        {
            AddTestFolder(m_app.m_arrEmitterGroups, "F", c.folders[f]);
            total += c.folders[f];
        }
        const Bytes bytes = ReadFileBytes(Save("lib.lv3"));
        const size_t block = size_t(total) * kLvThumbnailBytes;
        ASSERT_GT(bytes.size(), block + 13);
        SCOPED_TRACE(total);
        // Found from the end of the file, as the part before the block varies in length. The 13
        // bytes are the marker's length byte, its 11 letters and the count byte.
        const size_t marker = bytes.size() - block - 13;
        EXPECT_EQ(Bytes(bytes.begin() + long(marker), bytes.begin() + long(marker) + 12),
                  Cat({{11}, Text("LUMI3tHuMBs")}));
        EXPECT_EQ(bytes[marker + 12], c.countByte);
        // Folder by folder, template by template: the fill byte names the template.
        size_t at = marker + 13;
        for (size_t f = 0; f < c.folders.size(); ++f)
        {
            for (int t = 0; t < c.folders[f]; ++t, at += kLvThumbnailBytes)
            {
                // AddTestFolder fills each thumbnail with folder x 16 + template + 1, so template
                // 2 of folder 1 has 19 in every byte. An image stored out of order would show the
                // wrong fill.
                const uint8_t fill = uint8_t(f * 16 + size_t(t) + 1);
                ASSERT_TRUE(std::all_of(bytes.begin() + long(at),
                                        bytes.begin() + long(at + kLvThumbnailBytes),
                                        [&](uint8_t b) { return b == fill; }))
                    << f << "/" << t;
            }
        }
    }
}

TEST_F(LibraryFileTest, LoadThenSave_GivesTheSameBytesAndPairsEachEmitterWithItsTemplate)
{
    m_app.m_arrTextureGroups.Add(new CTextureGroup);
    AddTestFolder(m_app.m_arrEmitterGroups, "Fire", 3, 2);
    AddTestFolder(m_app.m_arrEmitterGroups, "Smoke", 2, 1);
    Folder(1)->GetEmitter(1)->AddDataKey(12, kEmNumber, 4);
    m_app.m_nNextTemplateId = 41;
    // Loading gives keys made in memory their linear tangents, so the file compared is one
    // written from a loaded library, as every library file on disk is.
    ASSERT_EQ(m_app.LoadLibrary(Save("made.lv3").c_str()), 1);
    const std::string first = Save("a.lv3");
    m_app.DeleteGlobalData();
    // Put to 0 so that the 41 checked below can only have come from the file.
    m_app.m_nNextTemplateId = 0;

    ASSERT_EQ(m_app.LoadLibrary(first.c_str()), 1);
    EXPECT_EQ(m_app.m_strLibraryName, "a.lv3");
    EXPECT_EQ(m_app.m_strLibraryFolder, (m_temp.Path() + "/").c_str());
    EXPECT_EQ(m_app.m_nNextTemplateId, 41);
    EXPECT_EQ(m_app.m_bLibraryLoaded, 1);
    ASSERT_EQ(m_app.m_arrEmitterGroups.GetSize(), 2);
    EXPECT_EQ(Folder(0)->m_strName, "Fire");
    EXPECT_EQ(Folder(0)->m_bExpanded, 0);
    for (int f = 0; f < 2; ++f)
    {
        for (int t = 0; t < Folder(f)->m_arrEmitters.GetSize(); ++t)
        {
            CEmitter* e = Folder(f)->GetEmitter(t);
            // Templates and emitters are stored as two arrays and paired by index on loading. The
            // check compares pointers: the emitter must use the folder's own template, not an
            // equal copy.
            EXPECT_EQ(e->m_pEmitterType, Folder(f)->GetEmitterType(t));
            EXPECT_EQ(e->m_strName, e->m_pEmitterType->m_strName);
            EXPECT_EQ(e->m_arrAddTimes.GetSize(), e->m_pEmitterType->m_arrParticleTypes.GetSize());
            EXPECT_EQ(e->m_pEmitterType->m_pThumbnail[100], uint8_t(f * 16 + t + 1));
        }
    }
    EXPECT_NE(CEmitter::GetDataKey(&Folder(1)->GetEmitter(1)->m_arrNumber, 12), nullptr);

    const std::string second = Save("b.lv3");
    const Bytes a = ReadFileBytes(first), b = ReadFileBytes(second);
    EXPECT_EQ(a.size(), b.size());
    // Finds the offset of the first difference, which equals the file size when there is none. A
    // failure then prints one number instead of two whole files.
    EXPECT_EQ(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin(), long(a.size()));
}

TEST_F(LibraryFileTest, NullPath_ReloadsAndResavesTheCurrentFile)
{
    AddTestFolder(m_app.m_arrEmitterGroups, "One", 1);
    const std::string path = Save("cur.lv3");
    ASSERT_EQ(m_app.LoadLibrary(path.c_str()), 1);
    // Changed in memory only. The save without a path must write it to the file that was loaded
    // last, since the load that follows replaces everything in memory.
    Folder(0)->m_strName = "Renamed";
    m_app.SaveLibrary(nullptr);
    ASSERT_EQ(m_app.LoadLibrary(nullptr), 1);
    EXPECT_EQ(Folder(0)->m_strName, "Renamed");
}

TEST_F(LibraryFileTest, OlderFormat_WritesNoThumbnailsAndLoadsWithTheDefaultIcon)
{
    AddTestFolder(m_app.m_arrEmitterGroups, "Old", 2, 1);
    m_app.m_bOldFormat = 1;
    const std::string path = Save("old.lvl");
    // Cleared before loading: the file has to be recognised as the older format by its own magic,
    // not by the switch.
    m_app.m_bOldFormat = 0;
    const Bytes bytes = ReadFileBytes(path);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), Cat({{7}, Text("IMPlib1")}));
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), std::begin("LUMI3tHuMB"), std::end("LUMI3tHuMB") - 1),
              bytes.end());

    m_app.DeleteGlobalData();
    ASSERT_EQ(m_app.LoadLibrary(path.c_str()), 1);
    ASSERT_EQ(Folder(0)->m_arrEmitterTypes.GetSize(), 2);
    for (int t = 0; t < 2; ++t)
    {
        const unsigned char* thumb = Folder(0)->GetEmitterType(t)->m_pThumbnail;
        ASSERT_NE(thumb, nullptr);
        EXPECT_TRUE(std::equal(thumb, thumb + kLvThumbnailBytes, m_app.m_pDefaultIcon));
    }
}

TEST_F(LibraryFileTest, ShortOrMissingThumbnailBlock_GivesDefaultIcons)
{
    AddTestFolder(m_app.m_arrEmitterGroups, "T", 2);
    const Bytes whole = ReadFileBytes(Save("t.lv3"));
    const size_t blockStart = whole.size() - 2 * kLvThumbnailBytes - 13;
    struct Case
    {
        size_t cut;
        bool firstStored;
    };
    // Each cut ends the file in another part of the block. One byte short, the first image is
    // whole and kept, and the second falls back to the default icon. One image and 100 bytes
    // short, the first image is incomplete too, so both fall back. The last two cuts leave no full
    // marker. The load still returns 1 in each case.
    const Case CASES[] = {
        {whole.size() - 1, true}, // the second image ends early
        {whole.size() - kLvThumbnailBytes - 100, false},
        {blockStart + 5, false}, // inside the marker
        {blockStart, false},     // no block at all
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.cut);
        const std::string path = m_temp.File("cut.lv3");
        WriteFileBytes(path, Bytes(whole.begin(), whole.begin() + long(c.cut)));
        ASSERT_EQ(m_app.LoadLibrary(path.c_str()), 1);
        const unsigned char* first = Folder(0)->GetEmitterType(0)->m_pThumbnail;
        const unsigned char* second = Folder(0)->GetEmitterType(1)->m_pThumbnail;
        // The first template of the first folder has fill byte 1, so this byte tells the stored
        // image from the default icon.
        EXPECT_EQ(first[0] == 1, c.firstStored);
        EXPECT_TRUE(std::equal(second, second + kLvThumbnailBytes, m_app.m_pDefaultIcon));
        if (!c.firstStored)
        {
            EXPECT_TRUE(std::equal(first, first + kLvThumbnailBytes, m_app.m_pDefaultIcon));
        }
    }
}

TEST_F(LibraryFileTest, DamagedForeignOrMissingFiles_LeaveTheCurrentLibraryAsItWas)
{
    AddTestFolder(m_app.m_arrEmitterGroups, "Keep", 2);
    m_app.m_strLibraryName = "keep.lv3";
    m_app.m_strLibraryFolder = "/keep/";
    m_app.m_nNextTemplateId = 9;
    // Kept as a pointer because an equal folder is not enough: after a failed load the same object
    // must still be in place.
    CLvObject* keptFolder = m_app.m_arrEmitterGroups[0];
    const Bytes good = ReadFileBytes(Save("good.lv3"));

    struct Case
    {
        const char* what;
        Bytes bytes;
        int cause;
    };
    // The first case swaps the 13 bytes of the magic, its length byte and 12 letters, for another
    // string and keeps the rest intact, so only the magic can be the reason for refusal. A cause
    // of 0 in this table means that any error will do, since a cut may be noticed in more than one
    // way.
    const Case CASES[] = {
        {"foreign magic", Cat({{9}, Text("NOTALIB!!"), Bytes(good.begin() + 13, good.end())}),
         CLvArchiveException::kBadSchema},
        {"cut inside the folders", Bytes(good.begin(), good.begin() + 60), 0},
        {"empty file", Bytes{}, CLvArchiveException::kFileError},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.what);
        const std::string path = m_temp.File("bad.lv3");
        WriteFileBytes(path, c.bytes);
        int cause = 0;
        try
        {
            m_app.LoadLibrary(path.c_str());
        }
        catch (const CLvArchiveException& e)
        {
            cause = e.m_cause;
            EXPECT_EQ(e.m_strFileName, path.c_str());
        }
        if (c.cause != 0)
            EXPECT_EQ(cause, c.cause);
        else
            EXPECT_NE(cause, 0);
        ASSERT_EQ(m_app.m_arrEmitterGroups.GetSize(), 1);
        EXPECT_EQ(m_app.m_arrEmitterGroups[0], keptFolder);
        EXPECT_EQ(m_app.m_strLibraryName, "keep.lv3");
        EXPECT_EQ(m_app.m_strLibraryFolder, "/keep/");
        EXPECT_EQ(m_app.m_nNextTemplateId, 9);
        EXPECT_EQ(m_app.m_bLibraryIO, 0);
        EXPECT_EQ(m_app.m_bCombinedRead, 0);
    }
    // A file that doesn't exist gives 0 and no exception, unlike one that exists but can't be read
    // as a library.
    EXPECT_EQ(m_app.LoadLibrary(m_temp.File("missing.lv3").c_str()), 0);
    EXPECT_EQ(m_app.m_arrEmitterGroups[0], keptFolder);
    EXPECT_EQ(m_app.m_strLibraryName, "keep.lv3");
    // A FIFO is refused before it is opened for reading, which would wait for a writer.
    StTestFifo fifo(m_temp.File("fifo.lv3"));
    int nLoaded = -1;
    EXPECT_TRUE(fifo.ReturnsAtOnce([&] { nLoaded = m_app.LoadLibrary(fifo.Path().c_str()); }));
    EXPECT_EQ(nLoaded, 0);
    EXPECT_EQ(m_app.m_arrEmitterGroups[0], keptFolder);
}

TEST_F(LibraryFileTest, FailedSave_LeavesTheTargetAloneAndTheLibraryModified)
{
    AddTestFolder(m_app.m_arrEmitterGroups, "A", 1);
    m_app.m_strLibraryName = "busy.lv3";
    // A folder in the target's place is refused, whoever runs the test.
    const std::string path = m_temp.File("busy.lv3");
    ::mkdir(path.c_str(), 0700);
    WriteFileBytes(path + "/inside", Bytes{1, 2, 3});
    m_app.SaveLibrary(path.c_str());
    EXPECT_EQ(ReadFileBytes(path + "/inside"), (Bytes{1, 2, 3}));
    EXPECT_EQ(gSavedCalls, 0);
    ASSERT_FALSE(m_host.m_arrMessages.empty());
    // The box says why: what stands in the file's place.
    const std::string said = m_host.m_arrMessages.back().strText;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with that text. The reason follows after the carriage return.
    EXPECT_EQ(said.rfind("Error saving library: busy.lv3\r", 0), 0u) << said;
    EXPECT_TRUE(said.ends_with("it is a folder, not a regular file")) << said;
    EXPECT_EQ(m_app.m_bLibraryIO, 0);
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_temp.Path()))
        entries += entry.exists() ? 1 : 0;
    // The folder standing in the target's place is the one entry expected.
    EXPECT_EQ(entries, 1) << "the temporary file is removed";
}

// A disk that fills while the library is saved: the save fails and says so, the old library
// stays byte for byte, and nothing is left beside it. The disk is a small memory file system
// mounted in a child of its own, where the system allows it.
TEST_F(LibraryFileTest, SaveOnAFullDisk_KeepsTheOldLibraryByteForByte)
{
    AddTestFolder(m_app.m_arrEmitterGroups, "Small", 1, 1);
    const Bytes old = ReadFileBytes(Save("old.lv3"));
    for (int f = 0; f < 3; ++f)
        AddTestFolder(m_app.m_arrEmitterGroups, "Big", 4, 2);
    // The child gets its own copy of m_app and the message list, so what it does there never
    // reaches the parent. Its exit status is the only result it hands back.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // 77: no memory file system here; 1 and up: what went wrong.
        const std::string disk = m_temp.File("disk");
        ::mkdir(disk.c_str(), 0700);
        // A mount namespace of its own, made private down from the root, keeps the small disk from
        // showing up in the rest of the system. The size leaves 32768 bytes beside the old
        // library: the old file fits, but the new one, with twelve more templates and their
        // thumbnails, does not. Lacking the rights for any of this counts as a skip.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0,
                    ("size=" + std::to_string(old.size() + 32768)).c_str()) != 0)
            _exit(77);
        const std::string path = disk + "/Lib.lv3";
        WriteFileBytes(path, old);
        const size_t nMessages = m_host.m_arrMessages.size();
        m_app.SaveLibrary(path.c_str());
        if (ReadFileBytes(path) != old)
            _exit(1);
        if (m_host.m_arrMessages.size() != nMessages + 1 ||
            m_host.m_arrMessages.back().strText.rfind("Error saving library: Lib.lv3\r", 0) != 0 ||
            !m_host.m_arrMessages.back().strText.ends_with(std::strerror(ENOSPC)))
            _exit(2);
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(disk))
            entries += entry.exists() ? 1 : 0;
        // Leaves by _exit so that no destructor runs in the child. The fixture's would remove the
        // temporary folders, which the parent still uses.
        _exit(entries == 1 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Tested before the result is judged, because 77 says that the child never got as far as
    // saving.
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no memory file system can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the old library changed, 2: no message naming the file and the full disk, 3: a file left "
           "beside it";
}

// A save killed at any moment leaves the library as it was before that save or as the save
// made it, never a mixture; the next save clears what the killed ones left.
TEST_F(LibraryFileTest, SaveKilledAtAnyMoment_LeavesTheOldOrTheNewLibraryWhole)
{
    AddTestFolder(m_app.m_arrEmitterGroups, "Fire", 6, 2);
    const std::string path = m_temp.File("Demo.lv3");
    m_app.SaveLibrary(path.c_str());
    const Bytes before = ReadFileBytes(path);
    Folder(0)->m_strName = "Renamed";
    // The renamed library is first saved under another name, which gives the exact bytes a
    // finished save must produce without touching the file under test. The copy is then removed so
    // that the final listing can expect a single entry.
    const std::string other = m_temp.File("renamed.lv3");
    m_app.SaveLibrary(other.c_str());
    const Bytes after = ReadFileBytes(other);
    std::filesystem::remove(other);
    ASSERT_NE(before, after);
    for (int nKill = 0; nKill < 12; ++nKill)
    {
        SCOPED_TRACE(nKill);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // Saves without end, so the kill is likely to land in the middle of a save. The loop
            // has no exit; only SIGKILL ends the child.
            for (;;)
                m_app.SaveLibrary(path.c_str());
        }
        // The delay grows from 300 to 8000 microseconds over the twelve rounds, so the kills fall
        // at different points of a save.
        std::this_thread::sleep_for(std::chrono::microseconds(300 + 700 * nKill));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting for the child makes sure that it is gone before the file is read. Otherwise a
        // save still under way could change it between the kill and the check.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const Bytes now = ReadFileBytes(path);
        EXPECT_TRUE(now == before || now == after) << now.size() << " bytes";
    }
    // One save that runs to its end must both write the new library and clear away temporary files
    // of the killed ones.
    m_app.SaveLibrary(path.c_str());
    EXPECT_EQ(ReadFileBytes(path), after);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_temp.Path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Demo.lv3"}) << "no temporary of a killed save is left";
}

TEST_F(LibraryFileTest, CombinedLibrary_ReadsItsKeysAndTemplatesInTheCombinedLayout)
{
    CEmitterFixtureWriter w;
    // Writes a template as the combined format stores it: the two extra switches from layout 3 on,
    // and in layout 4 the thumbnail inside the record. The fill has no effect for layout 2, which
    // stores no image.
    auto combinedTemplate = [&](const char* name, int layout, uint8_t fill) {
        return w.Object("CEmitterType", layout, [=, &w](CLvArchive& ar) {
            ar << uint32_t(7) << CLvString(name) << int32_t(1);
            if (layout >= 3)
                ar << int32_t(0) << int32_t(1);
            w.Array({});
            if (layout == 4)
            {
                const Bytes thumb(kLvThumbnailBytes, fill);
                ar.Write(thumb.data(), uint32_t(thumb.size()));
            }
        });
    };
    CLvObject* folder = w.Object("CEmitterGroup", 2, [&](CLvArchive& ar) {
        ar << CLvString("Combined");
        w.Array({combinedTemplate("Four", 4, 0x5A), combinedTemplate("Two", 2, 0)});
        w.Array({FixtureEmitter(w, 24, true), FixtureEmitter(w, 22, true)});
    });
    // A combined file is its own magic, the shape folders, here none, the emitter folders and the
    // integer. No thumbnail block follows, so the images have to come from the templates or the
    // default icon.
    w.Ar() << CLvString("comb_em_lib_1");
    w.Array({});
    w.Array({folder});
    w.Ar() << int32_t(3);
    const std::string path = m_temp.File("c.elc");
    WriteFileBytes(path, w.Result());

    ASSERT_EQ(m_app.LoadLibrary(path.c_str()), 1);
    EXPECT_EQ(m_app.m_bCombinedRead, 0);
    ASSERT_EQ(m_app.m_arrEmitterGroups.GetSize(), 1);
    CEmitterGroup* f = Folder(0);
    EXPECT_EQ(f->GetEmitterType(0)->m_strName, "Four");
    EXPECT_EQ(f->GetEmitterType(0)->m_pThumbnail[0], 0x5A);
    EXPECT_TRUE(std::equal(f->GetEmitterType(1)->m_pThumbnail,
                           f->GetEmitterType(1)->m_pThumbnail + kLvThumbnailBytes, m_app.m_pDefaultIcon));
    EXPECT_EQ(f->GetEmitterType(1)->m_bResetAddTime, 1);
    const auto* key = static_cast<const CDataKey*>(f->GetEmitter(0)->m_arrLife[0]);
    // Checks that the keys were read in the combined key layout: the fixture gives the life key
    // the value 100 plus the number of kEmLife. Reading it in the ordinary layout would put other
    // bytes into the value.
    EXPECT_EQ(key->m_fValue, 100.0f + int(kEmLife));
    EXPECT_EQ(f->GetEmitter(1)->m_pEmitterType, f->GetEmitterType(1));

    // A later ordinary read is back to the ordinary key layout.
    AddTestFolder(m_app.m_arrEmitterGroups, "After", 1);
    // The combined switch is global, so if it stayed on it would spoil this read of an ordinary
    // file.
    const std::string plain = Save("after.lv3");
    EXPECT_EQ(m_app.LoadLibrary(plain.c_str()), 1);
}

TEST_F(LibraryFileTest, Folder_StoresItsNameAndTwoCountsAndRefusesOtherLayoutsOrUnpairedArrays)
{
    CEmitterGroup empty;
    empty.m_strName = "Empty";
    // Set to show that it is not stored: the expected bytes have no place for it, and the folder
    // comes back with 0.
    empty.m_bExpanded = 1;
    const Bytes bytes = StoreBytes([&](CLvArchive& ar) { ar.WriteObject(&empty); });
    // After the class header come the length byte and the name, then two counts of 2 bytes each,
    // for templates and emitters.
    EXPECT_EQ(bytes, Cat({NewClass(2, "CEmitterGroup"), {5}, Text("Empty"), {0, 0, 0, 0}}));
    CLvObject* back = nullptr;
    ASSERT_EQ(
        LoadBytes(bytes, [&](CLvArchive& ar) { back = ar.ReadObject(LV_RUNTIME_CLASS(CEmitterGroup)); }), 0);
    EXPECT_EQ(static_cast<CEmitterGroup*>(back)->m_strName, "Empty");
    EXPECT_EQ(static_cast<CEmitterGroup*>(back)->m_bExpanded, 0);
    delete back;

    Bytes otherLayout = bytes;
    // Byte 2 holds the layout number in the class header. Turning 2 into 3 leaves everything else
    // readable, so the refusal is due to the layout alone.
    otherLayout[2] = 3;
    EXPECT_EQ(LoadBytes(otherLayout, [&](CLvArchive& ar) { delete ar.ReadObject(nullptr); }),
              CLvArchiveException::kBadSchema);

    CEmitterFixtureWriter w;
    // No template but one emitter: pairing by index has nothing to give the emitter, so the folder
    // is refused with kBadIndex.
    w.Ar().WriteObject(w.Object("CEmitterGroup", 2, [&](CLvArchive& ar) {
        ar << CLvString("Unpaired");
        w.Array({});
        w.Array({FixtureEmitter(w, 24)});
    }));
    EXPECT_EQ(LoadBytes(w.Result(), [&](CLvArchive& ar) { delete ar.ReadObject(nullptr); }),
              CLvArchiveException::kBadIndex);
}

TEST_F(LibraryFileTest, SuperEmitterUsingATemplateOfALaterFolder_LoadsWithTheFolderOwningIt)
{
    // The first folder's emitter is a super emitter of the second folder's template, so the
    // template is written inside its list, before the folder that owns it, and that folder's
    // list refers back to it. What saving writes must load again.
    AddTestFolder(m_app.m_arrEmitterGroups, "Uses", 1, 1);
    AddTestFolder(m_app.m_arrEmitterGroups, "Owns", 1, 2);
    CEmitter* super = Folder(0)->GetEmitter(0);
    super->m_bSuperEmitter = 1;
    super->m_arrEmitterTypes.Add(Folder(1)->GetEmitterType(0));
    const std::string path = Save("later.lv3");
    // The list only refers to a template that the second folder owns. Emptying it lets the library
    // be deleted with each template met once, through its folder.
    super->m_arrEmitterTypes.RemoveAll();
    m_app.DeleteGlobalData();

    ASSERT_EQ(m_app.LoadLibrary(path.c_str()), 1);
    ASSERT_EQ(m_app.m_arrEmitterGroups.GetSize(), 2);
    CEmitter* loaded = Folder(0)->GetEmitter(0);
    ASSERT_EQ(loaded->m_arrEmitterTypes.GetSize(), 1);
    // Compares pointers: the reference inside the super emitter and the entry in the later folder
    // must lead to one object. Two equal copies would fail.
    EXPECT_EQ(loaded->m_arrEmitterTypes[0], Folder(1)->GetEmitterType(0));
    // Saved again, it loads again.
    const std::string again = Save("later-again.lv3");
    loaded->m_arrEmitterTypes.RemoveAll();
    m_app.DeleteGlobalData();
    ASSERT_EQ(m_app.LoadLibrary(again.c_str()), 1);
    loaded = Folder(0)->GetEmitter(0);
    ASSERT_EQ(loaded->m_arrEmitterTypes.GetSize(), 1);
    EXPECT_EQ(loaded->m_arrEmitterTypes[0], Folder(1)->GetEmitterType(0));
    loaded->m_arrEmitterTypes.RemoveAll();
    m_app.DeleteGlobalData();
    EXPECT_FALSE(Lv_TestLeaksFound());
}

TEST_F(LibraryFileTest, SuperEmittersUsingTemplatesOfAnyFolder_SaveWhatLoadsAgainTheSame)
{
    // Super emitters in several folders, each using templates of its own, earlier and later
    // folders, some shared between them: whatever saving writes loads again, with every
    // super emitter using the very templates its folders own, and saves the same bytes.
    struct SUse
    {
        int nFolder, nEmitter;                      // the super emitter
        std::vector<std::pair<int, int>> templates; // folder, template
    };
    // Each row is one library and each use reads super emitter, then its templates. In the second
    // row, emitter 0 of A uses template 1 of C and template 0 of B, and emitter 1 of B shares
    // template 1 of C. The last row lists one template twice, which must come back as two entries.
    const std::vector<std::vector<SUse>> cases = {
        {{0, 0, {{2, 1}}}},
        {{0, 0, {{2, 1}, {1, 0}}}, {1, 1, {{2, 1}}}},
        {{0, 1, {{1, 0}, {0, 0}}}, {2, 0, {{0, 1}, {1, 1}}}},
        {{0, 0, {{2, 0}, {2, 1}}}, {0, 1, {{2, 1}, {1, 1}}}, {1, 0, {{2, 0}}}},
        {{1, 0, {{2, 0}}}, {2, 1, {{0, 0}, {2, 0}}}},
        {{2, 0, {{2, 1}, {1, 1}}}, {0, 0, {{0, 1}, {2, 0}}}},
        {{0, 0, {{1, 1}, {1, 1}}}},
    };
    for (size_t k = 0; k < cases.size(); ++k)
    {
        SCOPED_TRACE(k);
        AddTestFolder(m_app.m_arrEmitterGroups, "A", 2, 1);
        AddTestFolder(m_app.m_arrEmitterGroups, "B", 2, 2);
        AddTestFolder(m_app.m_arrEmitterGroups, "C", 2, 1);
        const auto useAll = [&] {
            for (const SUse& use : cases[k])
            {
                CEmitter* super = Folder(use.nFolder)->GetEmitter(use.nEmitter);
                super->m_bSuperEmitter = 1;
                super->m_arrEmitterTypes.RemoveAll();
                for (const auto& [f, t] : use.templates)
                    super->m_arrEmitterTypes.Add(Folder(f)->GetEmitterType(t));
            }
        };
        // Empties the lists before deleting, in that order, because the emitters can't be reached
        // once the library is gone. It looks the emitters up afresh, so it works on a loaded
        // library as well as on the one built here.
        const auto forget = [&] {
            for (const SUse& use : cases[k])
                Folder(use.nFolder)->GetEmitter(use.nEmitter)->m_arrEmitterTypes.RemoveAll();
            m_app.DeleteGlobalData();
        };
        useAll();
        const std::string path = Save("uses.lv3");
        forget();
        int nLoaded = 0;
        try
        {
            nLoaded = m_app.LoadLibrary(path.c_str());
        }
        catch (const CLvArchiveException& e)
        {
            ADD_FAILURE() << "the saved library is refused, cause " << e.m_cause;
        }
        // A refused file has been reported already. Cleaning up and going on lets the remaining
        // rows run from an empty library.
        if (nLoaded != 1)
        {
            m_app.DeleteGlobalData();
            continue;
        }
        ASSERT_EQ(m_app.m_arrEmitterGroups.GetSize(), 3);
        for (const SUse& use : cases[k])
        {
            CEmitter* super = Folder(use.nFolder)->GetEmitter(use.nEmitter);
            ASSERT_EQ(super->m_arrEmitterTypes.GetSize(), int(use.templates.size()));
            for (size_t i = 0; i < use.templates.size(); ++i)
                EXPECT_EQ(super->m_arrEmitterTypes[int(i)],
                          Folder(use.templates[i].first)->GetEmitterType(use.templates[i].second));
        }
        // The same bytes through the library manager's browse read and the in-memory
        // snapshot that Cancel restores.
        EXPECT_EQ(m_app.LoadBrowseLibrary(path.c_str()), 1);
        m_app.DeleteBrowseData();
        EXPECT_EQ(m_app.RestoreLibrary(m_app.SnapshotLibrary()), 1);
        // Saved again from what was loaded, it loads again and saves the same bytes.
        const std::string again = Save("again.lv3");
        forget();
        ASSERT_EQ(m_app.LoadLibrary(again.c_str()), 1);
        // Compares the third save with the second, not with the first, because the first was
        // written from keys that had not yet been through a load.
        EXPECT_EQ(ReadFileBytes(Save("third.lv3")), ReadFileBytes(again));
        forget();
    }
    EXPECT_FALSE(Lv_TestLeaksFound());
}

TEST_F(LibraryFileTest, SuperEmitterUsingATemplateNoFolderOwns_FailsAndFreesWhatItRead)
{
    AddTestFolder(m_app.m_arrEmitterGroups, "Uses", 1, 1);
    CEmitter* super = Folder(0)->GetEmitter(0);
    super->m_bSuperEmitter = 1;
    // A copy that is in no folder, so the file holds a template that only the super emitter refers
    // to. The test owns it and deletes it after the save, once the list no longer points at it.
    CEmitterType* stray = new CEmitterType(Folder(0)->GetEmitterType(0), 1);
    super->m_arrEmitterTypes.Add(stray);
    const std::string path = Save("stray.lv3");
    super->m_arrEmitterTypes.RemoveAll();
    delete stray;
    m_app.DeleteGlobalData();

    int cause = 0;
    try
    {
        m_app.LoadLibrary(path.c_str());
    }
    catch (const CLvArchiveException& e)
    {
        cause = e.m_cause;
    }
    // Loading must fail rather than accept a template without an owner. The library was emptied
    // beforehand, so anything the leak check finds now would be left from the failed read.
    EXPECT_EQ(cause, CLvArchiveException::kBadIndex);
    EXPECT_FALSE(Lv_TestLeaksFound());
}

TEST_F(LibraryFileTest, EmptyShapeFoldersAfterTheFirst_SaveWhatLoadsAgainTheSame)
{
    // A shape folder after the first, with no shapes and a name of a letter or none, is
    // stored in 5 or 6 bytes: no more than a reference back to an object read earlier.
    struct SFolder
    {
        const char* name;
        int nShapes;
    };
    // Empty folders come last, several in a row, and on both sides of one with two shapes, so that
    // short records meet different neighbours.
    const std::vector<std::vector<SFolder>> cases = {
        {{"Shapes", 1}, {"", 0}},
        {{"Shapes", 0}, {"A", 0}, {"", 0}},
        {{"", 0}, {"", 0}, {"Last", 2}, {"", 0}},
    };
    for (size_t k = 0; k < cases.size(); ++k)
    {
        SCOPED_TRACE(k);
        for (const SFolder& f : cases[k])
        {
            // The library takes over the group and its shapes; DeleteGlobalData has to free them,
            // and the leak check at the end depends on it.
            auto* group = new CTextureGroup;
            group->m_strName = f.name;
            for (int i = 0; i < f.nShapes; ++i)
                group->m_arrShapes.Add(MakeShape(1, 4, 4, true, i + 1));
            m_app.m_arrTextureGroups.Add(group);
        }
        AddTestFolder(m_app.m_arrEmitterGroups, "Fire", 1, 1);
        const std::string path = Save("shapes.lv3");
        // Everything checked below must come from the file, including the order of the shape
        // folders, whose names and counts are compared by index.
        m_app.DeleteGlobalData();

        int nLoaded = 0;
        try
        {
            nLoaded = m_app.LoadLibrary(path.c_str());
        }
        catch (const CLvArchiveException& e)
        {
            ADD_FAILURE() << "the saved library is refused, cause " << e.m_cause;
        }
        ASSERT_EQ(nLoaded, 1);
        ASSERT_EQ(m_app.m_arrTextureGroups.GetSize(), int(cases[k].size()));
        for (size_t i = 0; i < cases[k].size(); ++i)
        {
            const auto* group = static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[int(i)]);
            EXPECT_EQ(group->m_strName, cases[k][i].name);
            EXPECT_EQ(group->m_arrShapes.GetSize(), cases[k][i].nShapes);
        }
        ASSERT_EQ(m_app.m_arrEmitterGroups.GetSize(), 1);
        EXPECT_EQ(Folder(0)->m_strName, "Fire");
        EXPECT_EQ(m_app.LoadBrowseLibrary(path.c_str()), 1);
        m_app.DeleteBrowseData();
        // Loading gives keys made in memory their linear tangents: from the first load on, a
        // library saves the same bytes it was loaded from.
        const std::string again = Save("again.lv3");
        m_app.DeleteGlobalData();
        ASSERT_EQ(m_app.LoadLibrary(again.c_str()), 1);
        EXPECT_EQ(ReadFileBytes(Save("third.lv3")), ReadFileBytes(again));
        m_app.DeleteGlobalData();
    }
    EXPECT_FALSE(Lv_TestLeaksFound());
}

TEST_F(LibraryFileTest, SnapshotAndRestore_GiveBackTheLibraryByteForByteAndKeepItOnDamage)
{
    AddTestFolder(m_app.m_arrEmitterGroups, "Fire", 3, 2);
    AddTestFolder(m_app.m_arrEmitterGroups, "Smoke", 2, 1);
    ASSERT_EQ(m_app.LoadLibrary(Save("made.lv3").c_str()), 1);
    const std::vector<uint8_t> snapshot = m_app.SnapshotLibrary();
    EXPECT_EQ(snapshot, ReadFileBytes(Save("loaded.lv3"))) << "the bytes a save writes";
    // Noted after the last save, so that a restore that ran the save hook would show up as a
    // higher count.
    const int saves = gSavedCalls;

    // What a dialog does before its Cancel.
    delete Folder(0);
    // Deleting the folder and taking its pointer out are two steps, as the array doesn't free what
    // it drops. Afterwards Folder(0) is the former second folder, so the next line renames a
    // template of "Smoke".
    m_app.m_arrEmitterGroups.RemoveAt(0);
    Folder(0)->GetEmitterType(0)->m_strName = "Renamed";
    m_app.m_strLibraryName = "kept.lv3";
    ASSERT_EQ(m_app.RestoreLibrary(snapshot), 1);
    EXPECT_EQ(m_app.SnapshotLibrary(), snapshot);
    EXPECT_EQ(m_app.m_strLibraryName, "kept.lv3") << "name and folder are the caller's";
    EXPECT_EQ(gSavedCalls, saves) << "nothing was saved";

    // Damaged bytes keep the library; no bytes restore nothing.
    const std::vector<uint8_t> damaged(snapshot.begin(), snapshot.begin() + 40);
    EXPECT_THROW(m_app.RestoreLibrary(damaged), CLvArchiveException);
    EXPECT_EQ(m_app.SnapshotLibrary(), snapshot);
    EXPECT_EQ(m_app.RestoreLibrary({}), 0);
    EXPECT_EQ(m_app.SnapshotLibrary(), snapshot);
}

// What a dialog's Cancel does: the library kept as bytes and read back. Each particle type must
// keep its own shape (not the first of the library), whatever format the next save is set to,
// and the library must save the same bytes as before.
TEST_F(LibraryFileTest, SnapshotAndRestore_KeepEveryParticleTypesShape)
{
    // Shape folders [A, B] and [C]; the templates use B and C, never the first shape.
    for (const std::vector<const char*>& names : {std::vector<const char*>{"A", "B"}, {"C"}})
    {
        auto* group = new CTextureGroup;
        for (const char* name : names)
            group->m_arrShapes.Add(MakeShape(1, 4, 4, true, name[0], name));
        m_app.m_arrTextureGroups.Add(group);
    }
    auto shape = [](int folder, int index) {
        return static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[folder])->GetShape(index);
    };
    AddTestFolder(m_app.m_arrEmitterGroups, "Fire", 2, 2);
    AddTestFolder(m_app.m_arrEmitterGroups, "Smoke", 1, 1);
    // One row per template, counted across both folders, and one name per particle type. The two
    // templates of "Fire" have the same shapes in opposite order, so a mix-up between types shows
    // as well as a fall back to the first shape.
    const std::vector<std::vector<std::string>> uses = {{"B", "C"}, {"C", "B"}, {"B"}};
    // Visits the particle types in stored order, passing the template's number across all folders,
    // t, and the type's number within its template, p. The same walk sets the shapes and checks
    // them after the restore, so both use the same places in the table.
    auto eachType = [](const std::function<void(CEmParticleType&, int, int)>& fn) {
        int t = 0;
        for (int f = 0; f < m_app.m_arrEmitterGroups.GetSize(); ++f)
            for (int e = 0; e < Folder(f)->m_arrEmitterTypes.GetSize(); ++e, ++t)
                for (int p = 0; p < Folder(f)->GetEmitterType(e)->m_arrParticleTypes.GetSize(); ++p)
                    fn(*Folder(f)->GetEmitterType(e)->GetParticleType(p), t, p);
    };
    eachType([&](CEmParticleType& pt, int t, int p) {
        // B is the second shape of the first folder and C the only one of the second. Neither is
        // index 0 of folder 0, where a lost reference could pass for a right one.
        pt.m_pShape = uses[t][p] == "B" ? shape(0, 1) : shape(1, 0);
        // A field the older format leaves out.
        pt.m_nPerKeyColor = 7;
    });
    // Read back once: keys made in memory take their tangents at the first load.
    ASSERT_EQ(m_app.LoadLibrary(Save("made.lv3").c_str()), 1);
    const Bytes saved = ReadFileBytes(Save("loaded.lv3"));

    for (unsigned char bOldFormat : {0, 1})
    {
        SCOPED_TRACE(bOldFormat ? "the older format chosen for saving" : "current format");
        // The snapshot must be in the current format whatever this switch says, and must leave the
        // switch as it found it. In the older format the value of m_nPerKeyColor would be lost,
        // and the byte comparison at the end of the loop would fail.
        m_app.m_bOldFormat = bOldFormat;
        const std::vector<uint8_t> snapshot = m_app.SnapshotLibrary();
        EXPECT_EQ(m_app.m_bLibraryIO, 0);
        EXPECT_EQ(m_app.m_bOldFormat, bOldFormat);
        ASSERT_EQ(m_app.RestoreLibrary(snapshot), 1);
        // Cleared before saving, or "after.lv3" would be written in the older format and couldn't
        // match the bytes saved in the current one.
        m_app.m_bOldFormat = 0;
        int checked = 0;
        eachType([&](CEmParticleType& pt, int t, int p) {
            ASSERT_NE(pt.m_pShape, nullptr);
            EXPECT_EQ(std::string(pt.m_pShape->m_strName), uses[t][p]) << "template " << t << ", type " << p;
            ++checked;
        });
        // Two templates with two types and one with one make 5. The count is needed because
        // ASSERT_NE inside the lambda leaves only that call, and a walk over an empty library
        // would check nothing.
        EXPECT_EQ(checked, 5);
        EXPECT_EQ(ReadFileBytes(Save("after.lv3")), saved);
    }
}
