/*
 * Checks what saving a library does to its ring of numbered backups. The tests save through
 * SaveLibrary without a path and then look at which slots exist in the backup folder that belongs
 * to the library's folder. A save fills the first free slot and then clears the one after it, so a
 * gap stays in the ring and tells the next save where to write. The data home is a temporary
 * folder, and messages go to a scripted host that records them.
 */
#include "CLvGlobal.h"
#include "CScriptedHostServices.h"
#include "LvLibraryBackup.h"
#include "support_global.h"
#include "support_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>
#include <sys/stat.h>

namespace
{
class LibraryBackupTest : public ::testing::Test
{
protected:
    // A save without a path builds its target from this name and folder, so the folder has to end
    // in a slash.
    void SetUp() override
    {
        AddTestFolder(m_app.m_arrEmitterGroups, "F", 1);
        m_app.m_strLibraryName = "Sparks";
        m_app.m_strLibraryFolder = (m_libs.Path() + "/").c_str();
    }

    std::string BackupsRoot() const { return m_data.Path() + "/sparkwright/Lumivora/library backups"; }
    // The ring of the library's folder within the backups.
    std::string BackupFolder() const { return Lv_BackupFolderFor(BackupsRoot(), m_libs.Path(), false) + "/"; }
    std::string Slot(int n) const { return Lv_BackupFileName(BackupFolder(), "Sparks", n); }
    bool Exists(int n) const
    {
        struct stat st = {};
        return ::stat(Slot(n).c_str(), &st) == 0;
    }
    std::set<int> Present() const
    {
        // Looks at slots 0 to 100, which covers the largest case below, where 0 to 99 exist and
        // 100 is written.
        std::set<int> out;
        for (int n = 0; n <= 100; ++n)
        {
            if (Exists(n))
                out.insert(n);
        }
        return out;
    }
    void Make(int from, int to)
    {
        ::mkdir((m_data.Path() + "/sparkwright").c_str(), 0700);
        ::mkdir((m_data.Path() + "/sparkwright/Lumivora").c_str(), 0700);
        ::mkdir(BackupsRoot().c_str(), 0700);
        ::mkdir(BackupFolder().c_str(), 0700);
        // Each file holds its slot number as its only byte. The folders above may exist already,
        // so the results of mkdir are not looked at.
        for (int n = from; n <= to; ++n)
            WriteFileBytes(Slot(n), Bytes{uint8_t(n)});
    }

    // The order matters: m_home is built from the path of m_data and m_hostScope from m_host, so
    // each must stand below the member it uses.
    StTestGlobal m_global;
    StTempFolder m_libs;
    StTempFolder m_data;
    StDataHome m_home{m_data.Path()};
    CScriptedHostServices m_host;
    StHostServices m_hostScope{m_host};
};
} // namespace

TEST_F(LibraryBackupTest, FirstSave_WritesSlot0WithTheLibrarysBytes)
{
    m_app.SaveLibrary(nullptr);
    EXPECT_EQ(Present(), (std::set<int>{0}));
    EXPECT_EQ(Slot(0), BackupFolder() + "Sparks_00000.bak");
    EXPECT_EQ(ReadFileBytes(Slot(0)), ReadFileBytes(m_libs.File("Sparks")));
}

TEST_F(LibraryBackupTest, Ring_WritesTheFirstFreeSlotAndClearsTheNext)
{
    struct Case
    {
        int presentFrom, presentTo;
        int maxBackups;
        std::set<int> after;
    };
    // With 0 to 3 present, slot 4 is the first free one; the slot after it wraps round to 0, which
    // is cleared. With 1 to 4 present, slot 0 is written and 1 cleared. With 0 to 99 present, 100
    // is written and only 0 goes, although the maximum is 4: one save clears one slot.
    const Case CASES[] = {
        {0, 3, 4, {1, 2, 3, 4}},
        {1, 4, 4, {0, 2, 3, 4}},
        {0, 99, 4, {}},    // filled below: 1..100
        {0, 1, 1, {1, 2}}, // slot 2 is written although the ring has two slots; 0 is cleared
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.presentTo);
        std::filesystem::remove_all(BackupFolder());
        Make(c.presentFrom, c.presentTo);
        m_app.m_nMaxBackups = c.maxBackups;
        m_app.SaveLibrary(nullptr);
        std::set<int> expected = c.after;
        if (c.presentTo == 99)
            for (int n = 1; n <= 100; ++n)
                expected.insert(n);
        EXPECT_EQ(Present(), expected);
    }
}

TEST_F(LibraryBackupTest, SuccessiveSaves_KeepAtMostMaxBackups)
{
    std::vector<int> written;
    for (int i = 0; i < 7; ++i)
    {
        // A slot that was absent before the save and present after it is the one written. The
        // fifth save fills slot 4 and clears 0, so the sixth can write 0 again and clears 1 for
        // the seventh.
        const std::set<int> before = Present();
        m_app.SaveLibrary(nullptr);
        for (int n : Present())
        {
            if (!before.count(n))
                written.push_back(n);
        }
        EXPECT_LE(Present().size(), 4u);
    }
    EXPECT_EQ(written, (std::vector<int>{0, 1, 2, 3, 4, 0, 1}));
}

// The number the preferences set is the number kept: after many saves the ring holds that
// many backups, the library's last saves, whatever the number.
TEST_F(LibraryBackupTest, ManySaves_KeepTheLastSavesAsManyAsThePreferenceSays)
{
    for (const int max : {1, 2, 7})
    {
        SCOPED_TRACE(max);
        std::filesystem::remove_all(BackupsRoot());
        m_app.m_nMaxBackups = max;
        std::vector<Bytes> saved;
        for (int i = 0; i < 12; ++i)
        {
            m_app.m_nNextTemplateId = 500 + i; // bytes of its own each time
            ASSERT_TRUE(m_app.SaveLibrary(nullptr));
            saved.push_back(ReadFileBytes(m_libs.Path() + "/Sparks"));
        }
        std::set<Bytes> held;
        for (const int n : Present())
            held.insert(ReadFileBytes(Slot(n)));
        EXPECT_EQ(Present().size(), static_cast<size_t>(max));
        // Compared as sets of contents, since the slot numbers wrap round and say nothing about
        // age. This needs different bytes from each save, or equal backups would merge into one
        // entry.
        EXPECT_EQ(held, std::set<Bytes>(saved.end() - max, saved.end()));
    }
}

// Backups kept loose in the backups folder, as before each folder had a ring of its own, could
// be of any folder's library of that name: no save counts, changes or removes them.
TEST_F(LibraryBackupTest, LooseBackupsOfBeforeTheRingsWereByFolderStayAsTheyAre)
{
    // Makes the folders and slot 0 of the ring. The loose files then get the same file names one
    // level higher, so only the folder tells them apart from the ring's own.
    Make(0, 0);
    std::vector<std::pair<std::string, Bytes>> loose;
    for (int n = 0; n <= 4; ++n)
    {
        loose.emplace_back(Lv_BackupFileName(BackupsRoot() + "/", "Sparks", n), Bytes{uint8_t(0xA0 + n)});
        WriteFileBytes(loose.back().first, loose.back().second);
    }
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(m_app.SaveLibrary(nullptr));
    for (const auto& [path, bytes] : loose)
        EXPECT_EQ(ReadFileBytes(path), bytes) << path;
    EXPECT_EQ(Present().size(), 4u) << "the folder's own ring";
}

TEST_F(LibraryBackupTest, OlderFormat_WritesNoBackup)
{
    m_app.m_bOldFormat = 1;
    m_app.SaveLibrary(nullptr);
    EXPECT_TRUE(Present().empty());
}

TEST_F(LibraryBackupTest, BackupFolderThatCannotBeMade_IsReportedAndTheLibraryIsStillSaved)
{
    // A file where the program's folder under Application Support should be.
    WriteFileBytes(m_data.Path() + "/sparkwright", Bytes{1});
    // The backup fails because a plain file stands where a folder is needed. That costs one
    // message, and the library itself must still reach the disk.
    m_app.SaveLibrary(nullptr);
    ASSERT_EQ(m_host.m_arrMessages.size(), 1u);
    EXPECT_EQ(m_host.m_arrMessages[0].strText, "Error saving backup of library: Sparks");
    EXPECT_FALSE(ReadFileBytes(m_libs.File("Sparks")).empty());
}
