// The search index on scratch folders with libraries written by the core: the file layouts,
// updates that open only what changed, the rebuild rule, damaged input, and the queries and
// completion of the search field.
#include "IndexFiles.h"
#include "LvTestFolders.h"
#include "Search.h"
#include "SearchTerms.h"
#include "support_viewer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
class SearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_libs.Path() + "/Fire/Deep");
        fs::create_directories(m_libs.Path() + "/Water");
        m_search.SetPath(m_index.Path() + "/");
    }
    std::string Lib(const std::string& relative, const std::vector<int>& sizes)
    {
        const std::string path = m_libs.File(relative);
        WriteTestLibrary(path, sizes);
        return path;
    }
    std::vector<SIndexRecord> Records()
    {
        std::vector<SIndexRecord> records;
        std::FILE* f = std::fopen(m_search.File("Index.lvs").c_str(), "rb");
        if (f == nullptr)
            return records;
        SIndexRecord r;
        while (ReadIndexRecord(f, r) == LvRead::kRecord)
            records.push_back(r);
        std::fclose(f);
        return records;
    }
    static void Touch(const std::string& path)
    {
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    }

    StTempXdgHome m_data{"XDG_DATA_HOME", "lvsearchdata"};
    StViewerGlobal m_global;
    StScratchFolder m_libs;
    StScratchFolder m_index;
    Search m_search;
};
} // namespace

TEST_F(SearchTest, Build_WritesOneRecordAndThumbnailPerTemplate)
{
    const std::string a = Lib("Fire/Campfire.lv3", {2, 1});
    const std::string b = Lib("Fire/Deep/Embers.LVL", {1});
    Lib("Fire/notes.txt.bak", {1});
    Lib("Water/Rain.lv3", {3});
    m_search.AddPath(a);
    m_search.AddPath(a); // listed once
    ASSERT_EQ(m_search.CountPaths(), 1);
    EXPECT_EQ(ReadBytes(m_search.File("Paths.lvs")), a + "\r\n");

    ASSERT_TRUE(m_search.makeNewIndex());
    const std::vector<SIndexRecord> records = Records();
    ASSERT_EQ(records.size(), 4u) << "Campfire's 3 and Embers' 1; Water is not listed";
    EXPECT_EQ(records[0].strPath, a);
    EXPECT_EQ(records[0].strName, "A0");
    EXPECT_EQ(records[2].nFolder, 1u);
    EXPECT_EQ(records[2].nEmitter, 0u);
    EXPECT_EQ(records[2].strName, "B0");
    EXPECT_EQ(records[3].strPath, b) << "the path keeps its case";
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(records[i].nThumb, i);
    EXPECT_EQ(fs::file_size(m_search.File("Image.lvs")), 4 * kThumbBytes);
    std::vector<uint8_t> thumb(kThumbBytes);
    ASSERT_EQ(m_search.GetEmitterThumb(2, thumb.data()), 1);
    EXPECT_EQ(thumb[100], (16 + 0 + 1) * 10) << "folder 1, template 0: its blue byte";
    EXPECT_EQ(m_search.GetEmitterThumb(4, thumb.data()), 0);
    EXPECT_EQ(m_search.GetEmitterThumb(0xFFFFFFFFu, thumb.data()), 0);
    EXPECT_EQ(m_search.m_nLoads, 2);

    // The summary: checksum, then one LF line per library.
    const std::string sum = ReadBytes(m_search.File("IndexSum.lvs"));
    EXPECT_NE(sum.find(a + "\t"), std::string::npos);
    EXPECT_NE(sum.find(b + "\t"), std::string::npos);
    EXPECT_EQ(sum.back(), '\n');
    EXPECT_EQ(sum.find('\r'), std::string::npos);
    // The names' words, CR LF, each once.
    EXPECT_EQ(ReadBytes(m_search.File("KeyWords.lvs")), "A0\r\nA1\r\nB0\r\n");
}

TEST_F(SearchTest, Update_OpensOnlyTouchedLibraries)
{
    const std::string a = Lib("Fire/Campfire.lv3", {2});
    const std::string b = Lib("Fire/Torch.lv3", {1});
    m_search.AddPath(a);
    ASSERT_TRUE(m_search.makeNewIndex());
    m_search.m_nLoads = 0;

    m_search.CheckSumLib(1);
    EXPECT_EQ(m_search.m_nLoads, 0) << "nothing changed, nothing opened";
    EXPECT_EQ(m_search.m_nSeen, 2);

    Touch(b);
    m_search.CheckSumLib(1);
    EXPECT_EQ(m_search.m_nLoads, 1);
    const std::vector<SIndexRecord> records = Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2].nEmitter, kNoEntry) << "the old record is invalidated";
    EXPECT_EQ(records[3].strPath, b);
    EXPECT_EQ(records[3].nEmitter, 0u);
    EXPECT_EQ(records[3].nThumb, 3u) << "its thumbnail is appended after the others";
    EXPECT_EQ(fs::file_size(m_search.File("Image.lvs")), 4 * kThumbBytes);
    EXPECT_EQ(m_search.isIndexDirty(), 25);

    m_search.m_nLoads = 0;
    m_search.CheckSumLib(1);
    EXPECT_EQ(m_search.m_nLoads, 0);

    // "Torch.lv3.old" is another file: a whole-path match never invalidates it.
    fs::copy_file(b, b + ".old");
    m_search.appendLibToIndex(b + ".old");
    EXPECT_EQ(Records()[3].nEmitter, 0u);

    // Capitals in the folder: the stored path opens as it is.
    fs::create_directories(m_libs.Path() + "/Fire/Big Ones");
    const std::string caps = Lib("Fire/Big Ones/Inferno.LV3", {1});
    m_search.CheckSumLib(1);
    const std::vector<SIndexRecord> after = Records();
    ASSERT_EQ(after.back().strPath, caps);
    EXPECT_EQ(m_app.LoadLibrary(after.back().strPath.c_str()), 1);
}

TEST_F(SearchTest, RebuildRule_MoreThanAQuarterStale)
{
    for (int invalid : {3, 4})
    {
        std::FILE* f = std::fopen(m_search.File("Index.lvs").c_str(), "wb");
        for (int i = 0; i < 12; ++i)
            WriteIndexRecord(
                f, SIndexRecord{"/x/a.lv3", 0, i < invalid ? kNoEntry : uint32_t(i), kNoEntry, "n"});
        std::fclose(f);
        WriteBytes(m_search.File("Image.lvs"), "");
        WriteBytes(m_search.File("KeyWords.lvs"), "");
        EXPECT_EQ(m_search.isIndexDirty(), invalid == 3 ? 25 : 33);
        EXPECT_EQ(m_search.NeedsRebuild(false, false), invalid == 4) << invalid;
    }
    EXPECT_TRUE(m_search.NeedsRebuild(true, false));
    EXPECT_TRUE(m_search.NeedsRebuild(false, true));
    fs::remove(m_search.File("KeyWords.lvs"));
    EXPECT_TRUE(m_search.NeedsRebuild(false, false));
}

TEST_F(SearchTest, DamagedInput_IsSkippedNeverRead)
{
    const std::string a = Lib("Fire/Campfire.lv3", {2});
    std::string bytes = ReadBytes(Lib("Fire/Broken.lv3", {3}));
    WriteBytes(m_libs.File("Fire/Broken.lv3"), bytes.substr(0, 40));
    Lib("Fire/Zebra.elc", {1});
    m_search.AddPath(a);
    ASSERT_TRUE(m_search.makeNewIndex());
    const std::vector<SIndexRecord> records = Records();
    ASSERT_EQ(records.size(), 3u) << "Campfire and Zebra; Broken is skipped";
    EXPECT_EQ(records[2].strName, "A0");
    EXPECT_FALSE(m_global.m_host.m_arrLog.empty());

    // An index cut inside a record, or with a length past its cap, is damaged: all stale.
    const std::string index = ReadBytes(m_search.File("Index.lvs"));
    for (size_t cut : {size_t(3), index.size() / 2, index.size() - 1})
    {
        WriteBytes(m_search.File("Index.lvs"), index.substr(0, cut));
        EXPECT_EQ(m_search.isIndexDirty(), 100) << cut;
    }
    std::string huge;
    PutU32(huge, 0x7FFFFFFF);
    WriteBytes(m_search.File("Index.lvs"), huge + "abc");
    EXPECT_EQ(m_search.isIndexDirty(), 100);
    std::vector<SSearchReturn> found;
    EXPECT_EQ(m_search.searchIndex("a", found, 0), 0);

    // An image file of broken length gets nothing appended; the old records still go stale.
    WriteBytes(m_search.File("Index.lvs"), index);
    WriteBytes(m_search.File("Image.lvs"), std::string(kThumbBytes * 3 + 5, '\0'));
    m_search.appendLibToIndex(a);
    const std::vector<SIndexRecord> after = Records();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].nEmitter, kNoEntry);
    EXPECT_EQ(after[1].nEmitter, kNoEntry);
    EXPECT_EQ(fs::file_size(m_search.File("Image.lvs")), kThumbBytes * 3 + 5);

    // Paths with a line break cannot be listed.
    m_search.AddPath("/x/a\nb.lv3");
    EXPECT_EQ(m_search.CountPaths(), 1);
}

TEST(SearchQuery, ScoresAndOptions)
{
    const struct
    {
        const char* name;
        const char* path;
        const char* terms;
        int options;
        float score;
    } cases[] = {
        {"Big Smoke", "/l/a.lv3", "fire, smoke", 0, 0.5f},
        {"Smoke", "/l/a.lv3", "fire, smoke", 0, 0.5f}, // the blank after the comma is no part of smoke
        {"Big Smoke", "/l/a.lv3", "fire, smoke", kSearchAllTerms, 0.0f},
        {"Smoke Fire", "/l/a.lv3", "  fire ,	smoke  ", kSearchAllTerms, 1.0f},
        {"Smoke", "/l/a.lv3", "smoke, ", kSearchAllTerms, 1.0f},           // a trailing comma adds nothing
        {"Firesmoke", "/l/a.lv3", "fire smoke", 0, 0.0f},                  // a blank inside a term stays
        {"Fire, Smoke", "/l/a.lv3", "FIRE, SMOKE", kSearchAllTerms, 1.0f}, // the whole name
        {"Campfire", "/l/a.lv3", "fire,camp", kSearchAllTerms, 1.0f},
        {"Campfire", "/l/a.lv3", "fire,,camp", kSearchAllTerms, 1.0f}, // an empty term ends nothing
        {"Campfire", "/l/a.lv3", "fire,,rain", kSearchAllTerms, 0.0f},
        {"Campfire", "/l/a.lv3", "fire", kSearchNoLv3 | kSearchNoLvlElc, 0.0f},
        {"Campfire", "/l/a.LVL", "fire", kSearchNoLvlElc, 0.0f},
        {"Campfire", "/l/a.elc", "fire", kSearchNoLv3, 1.0f},
        {"Campfire", "/l/a.lv3", ",fire", 0, 1.0f}, // a leading comma is dropped, not the terms
        {"Rain", "/l/a.lv3", ",fire", kSearchAllTerms, 0.0f},
        {"Rain", "/l/a.lv3", ", ,", kSearchAllTerms, 0.0f}, // no terms at all: nothing is asked for
        {"Rain", "/l/a.lv3", " ", 0, 0.0f},
        {"Campfire", "/l/a.lv3", "", 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        const SSearchReturn record{c.path, 0, 0, kNoEntry, c.name, 0};
        EXPECT_FLOAT_EQ(Search::libSearch(record, c.terms, c.options), c.score)
            << c.name << " / " << c.terms << " / " << c.options;
    }
}

TEST(SearchQuery, CompletionAndKeywords)
{
    StViewerGlobal global;
    StScratchFolder folder;
    WriteBytes(folder.File("KeyWords.lvs"), "Bonfire\r\nfire\r\nSmoke\r\n");
    SearchTerms terms;
    terms.SetPath(folder.Path() + "/");
    terms.LoadKeyWords();
    EXPECT_EQ(terms.m_strKeyWords, "bonfire,fire,smoke,");
    const struct
    {
        const char* typed;
        const char* text;
        int selStart, selEnd;
    } cases[] = {
        {"fir", "fire", 3, 4}, // found inside "bonfire" first
        {"smoke, fir", "smoke, fire", 10, 11},
        {"smoke, ", "smoke, ", 7, 7}, // the tail is kept, nothing selected
        {"Smo", "Smoke", 3, 5},
    };
    for (const auto& c : cases)
    {
        const auto done = terms.CheckString(c.typed);
        ASSERT_TRUE(done.has_value()) << c.typed;
        EXPECT_EQ(done->strText, c.text);
        EXPECT_EQ(done->nSelStart, c.selStart) << c.typed;
        EXPECT_EQ(done->nSelEnd, c.selEnd) << c.typed;
    }
    for (const char* none : {"", "water", ", ;"})
        EXPECT_FALSE(terms.CheckString(none).has_value()) << none;
    // Completion runs on every key in the search field: it leaves no trace in the log.
    EXPECT_TRUE(global.m_host.m_arrLog.empty()) << global.m_host.m_arrLog.front().strText;

    // New words of a name: punctuation removed, cut at blanks, a substring of a known word
    // counts as known.
    Search search;
    search.SetPath(folder.Path() + "/");
    search.CheckUpdateKeys("Camp (Fire)");
    search.CheckUpdateKeys("on-fire Spark");
    EXPECT_EQ(ReadBytes(folder.File("KeyWords.lvs")),
              "Bonfire\r\nfire\r\nSmoke\r\nCamp\r\nFire\r\nSpark\r\n");
}
