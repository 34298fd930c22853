#include "CUpdateLists.h"

#include "LvTestFifo.h"
#include "LvTestFolders.h"
#include "support_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{

TEST(UpdateVersions, CmpAppVer_Table)
{
    struct Case
    {
        const char* a;
        const char* b;
        int full;
        int expected;
    };
    const Case cases[] = {
        {"2.0.0.0", "2.0.0.0", 1, 0},
        {"2.0.1.0", "2.0.0.0", 1, 1},
        {"2.0.0.0", "2.0.1.0", 1, -1},
        {"2.1.0.101", "2.0.0.0", 1, -1}, // an offered beta never beats an installed release
        {"2.0.0.0", "2.0.0.101", 1, 1},  // a release is newer than its own betas
        {"1.9.0.0", "2.0.0.101", 1, -1},
        {"2.0.0.102", "2.0.0.101", 1, 1},
        {"2.0.0.5", "2.0.0.3", 0, 0}, // three numbers only
        {"2.0", "2.0.0.0", 1, 0},     // missing parts count as 0
        {"10.0.0.0", "9.0.0.0", 1, 1},
        {"99999999999.0", "1.0", 1, 1}, // clamped, no overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(CmpAppVer(c.a, c.b, c.full), c.expected) << c.a << " vs " << c.b;
}

TEST(UpdateVersions, GetVersionFormat_Table)
{
    const std::pair<const char*, const char*> cases[] = {
        {"2.0.0.0", "2.0.0"},
        {"2.0.0.2", "2.0.0b"},
        {"2.0.0.103", "2.0.0 beta 3"},
        {"2.0.0.1", "2.0.0a"},
        {"3", "3"},
        {"2.0.0.100", "2.0.0 beta 0"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_STREQ(GetVersionFormat(in), out) << in;
}

TEST(UpdateVersions, ClassifyProgram_Table)
{
    struct Case
    {
        const char* installed;
        const char* offered;
        const char* minimum;
        EProgramOffer expected;
    };
    const Case cases[] = {
        {"2.0.0.0", "2.0.1.0", "2.0.0.0", EProgramOffer::kUpdate},
        {"2.0.0.0", "2.0.1.0", "2.0.1.0", EProgramOffer::kUpgrade},
        {"2.0.0.0", "2.1.0.101", "1.0.0.0", EProgramOffer::kNone},
        {"2.0.0.101", "2.0.0.0", "1.0.0.0", EProgramOffer::kUpdate},
        {"2.0.0.0", "2.0.0.0", "1.0.0.0", EProgramOffer::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyProgram(c.installed, c.offered, c.minimum), c.expected)
            << c.installed << " " << c.offered;
}

TEST(UpdateVersions, GetAppVersion_ReadsTheVersionFile)
{
    StTempXdgHome home("XDG_DATA_HOME", "appversion");
    const fs::path root = home.Path();
    EXPECT_STREQ(GetAppVersion((root / "Missing.app").c_str()), "1.0.0.0");
    fs::create_directories(root / "Empty.app");
    EXPECT_STREQ(GetAppVersion((root / "Empty.app").c_str()), "9.9.9.999");
    fs::create_directories(root / "Lumivora.app");
    std::ofstream(root / "Lumivora.app/VERSION") << "3.0.1.0\n";
    EXPECT_STREQ(GetAppVersion((root / "Lumivora.app").c_str()), "3.0.1.0");
    std::ofstream(root / "Empty.app/VERSION") << "3.0; rm -rf /\n";
    EXPECT_STREQ(GetAppVersion((root / "Empty.app").c_str()), "9.9.9.999");
    // A FIFO in the VERSION file's place reads as no version, at once.
    fs::create_directories(root / "Fifo.app");
    StTestFifo fifo((root / "Fifo.app/VERSION").string());
    CLvString fromFifo;
    EXPECT_TRUE(fifo.ReturnsAtOnce([&] { fromFifo = GetAppVersion((root / "Fifo.app").c_str()); }));
    EXPECT_STREQ(fromFifo, "9.9.9.999");

    const std::pair<const char*, const char*> texts[] = {
        {"3.0.0.0", "3.0.0.0"},
        {" 3.0.0.0 \r\n", "3.0.0.0"},
        {"3..0", ""},
        {"3.0.0.0.0", ""},
        {"1234567890.1234567890.1234567890.12345", ""},
        {"3.0.9999.0", "3.0.9999.0"},
        {"3.0.10000.0", ""}, // a part of five digits
        {"", ""},
        {".3", ""},
    };
    for (const auto& [text, version] : texts)
        EXPECT_EQ(ReadVersionText(text), version) << text;
}

TEST(UpdateLists, ConvertSTDtoCLvArray_CutsAtLineEnds)
{
    std::string text;
    for (int i = 0; i < 83; ++i)
        text += std::string(59, static_cast<char>('a' + i % 26)) + "\n";
    CLvStringArray chunks;
    ConvertSTDtoCLvArray(text, chunks);
    ASSERT_EQ(chunks.GetSize(), 3);
    EXPECT_EQ(chunks[0].GetLength(), 2040);
    EXPECT_EQ(chunks[1].GetLength(), 2040);
    EXPECT_EQ(chunks[2].GetLength(), 900);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(chunks[i][chunks[i].GetLength() - 1], '\n');

    // A line longer than any chunk, or with a NUL in it, is left out alone: the lines after it
    // are kept, and nothing is repeated.
    const struct
    {
        const char* what;
        std::string text;
        std::vector<std::string> chunks;
    } cases[] = {
        {"overlong first line", std::string(2049, 'x') + "\nrest line\n", {"rest line\n"}},
        {"overlong line after the first",
         std::string(59, 'a') + "\n" + std::string(3000, 'b') + "\n" + "tail line\n",
         {std::string(59, 'a') + "\ntail line\n"}},
        {"a NUL in a line",
         std::string("Bad\0.lv3\t1\t/dl/b.zip\nGood.lv3\t1\t/dl/g.zip\n", 42),
         {"Good.lv3\t1\t/dl/g.zip\n"}},
    };
    for (const auto& c : cases)
    {
        ConvertSTDtoCLvArray(c.text, chunks);
        EXPECT_EQ(LvEntries(chunks), c.chunks) << c.what;
    }
}

TEST(UpdateLists, FreeLibraryLines_ToRows)
{
    const std::string hash(64, 'A');
    const std::string text = "Sparks.lv3\t1200\t/dl/Sparks.zip\r\n"
                             "shortish\tx\n" // skipped: one tab
                             "Smoke.LVL\t300\tdl/Smoke.zip\t307200\t" +
                             hash +
                             "\n"
                             "../evil.lv3\t1\t/dl/e.zip\n"                // not a library name
                             "Fire.lv3\t1\thttps://elsewhere.com/x.zip\n" // not a relative path
                             "Fog.lv3\t1\t//elsewhere.com/x.zip\n"
                             "Mist.lv3\t1\t/dl/m.zip\t12\tnothex\n" // malformed check
                             + std::string(300, 'x') +
                             ".lv3\t1\t/dl/long.zip\n"
                             "Rain.elc\t5\t/dl/Rain.zip\n"
                             "tiny\n" // 4 characters: list ends
                             "After.lv3\t5\t/dl/After.zip\n";
    const std::vector<SFreeLibraryRow> rows = ParseFreeLibraryList(text);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].strName, "Sparks.lv3");
    EXPECT_EQ(rows[0].strSizeKB, "1200");
    EXPECT_EQ(rows[0].strPath, "/dl/Sparks.zip");
    EXPECT_EQ(rows[0].check.nBytes, -1);
    EXPECT_EQ(rows[1].strName, "Smoke.LVL");
    EXPECT_EQ(rows[1].check.nBytes, 307200);
    EXPECT_EQ(rows[1].check.strSha256, std::string(64, 'a'));
    EXPECT_EQ(rows[2].strName, "Rain.elc");

    // A line of 7 characters before its line feed ends the list.
    EXPECT_EQ(ParseFreeLibraryList("1234567\nSparks.lv3\t1\t/dl/S.zip\n").size(), 0u);
    EXPECT_EQ(ParseFreeLibraryList("Sparks.lv3\t1\t/dl/S.zip").size(), 0u); // no line feed
}

TEST(UpdateLists, ProgramAndPaidLines)
{
    std::string page;
    const std::string text = "https://updates.sparkwright.com/upgrades\r\n"
                             "xL\t3.0.1.0\t3.0.0.0\t/dl/Lumivora.zip\n"
                             "xR\t3.0.1.0\t3.0.0.0\tNA\n"
                             "xV\t3.0.1.0\t3.0.0.0\n" // fewer than 3 tabs
                             "xB\t" +
                             std::string(40, '1') +
                             "\t3.0\t/dl/b.zip\n" // version too long
                             "xB\t3.0.x\t3.0\t/dl/b.zip\n"
                             "xB\t3.1\t3.0\t/dl/b.zip\t10\t" +
                             std::string(64, 'f') +
                             "\n"
                             "xQ\t3.0.1.0\t3.0.0.0\t/dl/q.zip\n" // no such program
                             "xB\t3.0.12345\t3.0\t/dl/b.zip\n"   // a version part of five digits
                             "xR\t3.0.1.0\t3.0.0.0\t/dl/" +
                             std::string(300, 'r') + ".zip\n" + // too long
                             std::string("xV\t3.0.1.0\t3.0.0.0\t/dl/v.zip\0\n", 30) +
                             "xV\t3.0.2.0\t3.0.0.0\t/dl/Lumiscope.zip\n"; // after the junk, still read
    const std::vector<SProgramLine> lines = ParseProgramList(text, page);
    EXPECT_EQ(page, "https://updates.sparkwright.com/upgrades");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].cLetter, 'L');
    EXPECT_EQ(lines[0].strPath, "/dl/Lumivora.zip");
    EXPECT_EQ(lines[1].strPath, "NA");
    EXPECT_EQ(lines[2].check.nBytes, 10);
    EXPECT_EQ(lines[3].strOffered, "3.0.2.0");
    EXPECT_STREQ(ProgramForLetter('L').pBundle, "Lumivora.app");
    EXPECT_STREQ(ProgramForLetter('Q').pName, "None");

    const std::vector<std::string> paid = ParsePaidLibraryList(
        "https://x/paid\nPack One\t$20\r\n" + std::string(300, 'j') + "\nPack Two  $30\n", page);
    EXPECT_EQ(page, "https://x/paid");
    EXPECT_EQ(paid, (std::vector<std::string>{"Pack One\t$20", "Pack Two  $30"}));
}

TEST(UpdateLists, NamesAndPaths)
{
    for (const char* good : {"Sparks.lv3", "My Lib_2-b.LVL", "x.Elc"})
        EXPECT_TRUE(IsLibraryName(good)) << good;
    for (const char* bad : {"", ".lv3", "a..lv3", "a/b.lv3", "a.zip", "a.lv3x", "a\\b.lv3", "a;b.lv3"})
        EXPECT_FALSE(IsLibraryName(bad)) << bad;
    EXPECT_FALSE(IsLibraryName(std::string(65, 'a') + ".lv3"));
    for (const char* good : {"/dl/a.zip", "dl/a.zip", "a.zip", "/dl/a:b.zip"})
        EXPECT_TRUE(IsDownloadPath(good)) << good;
    for (const char* bad :
         {"", "https://x/a.zip", "//x/a.zip", "user@x/a.zip", "javascript:x", "/a b.zip", "a\\b"})
        EXPECT_FALSE(IsDownloadPath(bad)) << bad;

    char text[] = "a\tb\rc\nd";
    RemoveBadChars(text, "\r\n");
    EXPECT_STREQ(text, "a\tbcd");
}

} // namespace
