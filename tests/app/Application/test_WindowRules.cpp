// The main window's rules without widgets: the recent-files list and its menu codes, and the
// stored layouts and placement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CLvGlobal.h"
#include "CLvStringArray.h"
#include "LvPreferencesFile.h"
#include "LvWindowRules.h"
#include "support_app.h"

namespace
{
// Entries go in front to back, so the last one given counts as the most recent in the rules tested
// below.
void Fill(CLvStringArray& a, const std::vector<std::string>& entries)
{
    for (const std::string& e : entries)
        a.Add(CLvString(e.c_str()));
}

// The parameter is a reference to exactly five chars, so only a literal of four characters plus
// its terminator compiles; a shorter or longer code is rejected at build time.
CommandT Code(const char (&code)[5])
{
    return static_cast<CommandT>(LvFourCC(code));
}

class WindowRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The global object has to exist before the defaults are written through m_app, and
        // TearDown destroys it again after each test of this fixture.
        CLvGlobal::Create();
        LvApplyPreferenceDefaults(m_app);
    }
    void TearDown() override { CLvGlobal::Destroy(); }
};
} // namespace

TEST(WindowRules_Recent, AddingKeepsTheListAsTheTableSays)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> before;
        std::string path;
        int nMax;
        std::vector<std::string> after;
    };
    // Exactly as many entries as the maximum of 8 used below, so one more new path must push one
    // out, while a reopened path must not.
    const std::vector<std::string> eight = {"/p/1.lp3", "/p/2.lp3", "/p/3.lp3", "/p/4.lp3",
                                            "/p/5.lp3", "/p/6.lp3", "/p/7.lp3", "/p/8.lp3"};
    const Case cases[] = {
        {"new to an empty list", {}, "/p/a.lp3", 8, {"/p/a.lp3"}},
        {"new goes last", {"/p/a.lp3"}, "/p/b.lp3", 8, {"/p/a.lp3", "/p/b.lp3"}},
        {"reopened moves last, length kept",
         {"/p/a.lp3", "/p/b.lp3", "/p/c.lp3"},
         "/p/a.lp3",
         8,
         {"/p/b.lp3", "/p/c.lp3", "/p/a.lp3"}},
        {"compared byte for byte", {"/p/A.lp3"}, "/p/a.lp3", 8, {"/p/A.lp3", "/p/a.lp3"}},
        {"full list drops the oldest",
         eight,
         "/p/9.lp3",
         8,
         {"/p/2.lp3", "/p/3.lp3", "/p/4.lp3", "/p/5.lp3", "/p/6.lp3", "/p/7.lp3", "/p/8.lp3", "/p/9.lp3"}},
        {"reopened in a full list drops none",
         eight,
         "/p/1.lp3",
         8,
         {"/p/2.lp3", "/p/3.lp3", "/p/4.lp3", "/p/5.lp3", "/p/6.lp3", "/p/7.lp3", "/p/8.lp3", "/p/1.lp3"}},
        {"maximum 0 keeps nothing", {}, "/p/a.lp3", 0, {}},
    };
    for (const Case& c : cases)
    {
        CLvStringArray recent;
        Fill(recent, c.before);
        // Changes the list in place, oldest first. With eight entries and maximum 8, adding 9
        // removes 1 from the front; reopening 1 takes its old place away and appends it, so 2 is
        // still there and the length stays 8.
        Lv_AddRecentEntry(recent, c.path, c.nMax);
        EXPECT_EQ(LvEntries(recent), c.after) << c.what;
    }
}

TEST(WindowRules_Recent, MenuTextsAreNamesWithoutExtensionNewestFirst)
{
    CLvStringArray recent;
    // The texts come out in reverse order of the list. The last entry comes first and loses only
    // its final extension, giving "Name.x"; the dot in the folder b.c does not count. Colons
    // separate folders just as slashes do, so the first entry ends up as "Fire".
    Fill(recent, {"Disk:Projects:Fire.abc", "/home/u/Scene.lp3", "/home/u/no extension", "plain",
                  "/a/b.c/Name.x.lp3"});
    EXPECT_EQ(Lv_RecentMenuTexts(recent),
              (std::vector<std::string>{"Name.x", "plain", "no extension", "Scene", "Fire"}));
    EXPECT_TRUE(Lv_RecentMenuTexts(CLvStringArray()).empty());
}

TEST(WindowRules_Recent, CodesNameTheEntryShownAndNothingElse)
{
    CLvStringArray recent;
    // Letters count back from the end of the list: the entry is size - 1 - (code - RF0A). With
    // three entries RF0A gives 2 and RF0C gives 0, while RF0D would give -1 and so yields no
    // entry.
    Fill(recent, {"/p/old.lp3", "/p/mid.lp3", "/p/new.lp3"});
    struct Case
    {
        CommandT code;
        std::optional<int> entry;
    };
    // RF0Q lies 16 past RF0A, one beyond the sixteen items of a full menu, and RF0A - 1 tests the
    // lower edge.
    const Case cases[] = {
        {Code("RF0A"), 2},
        {Code("RF0B"), 1},
        {Code("RF0C"), 0},
        {Code("RF0D"), std::nullopt},
        {Code("RF0Q"), std::nullopt},
        {Code("RF0A") - 1, std::nullopt},
        {Code("open"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lv_RecentEntryForCommand(recent, c.code), c.entry) << c.code;
    // Every item of a full menu opens the entry it shows.
    CLvStringArray full;
    // Each file is named after its own index, so the text shown can be compared directly with the
    // entry number returned: k = 0 shows "15" and must open entry 15.
    for (int i = 0; i < 16; ++i)
        full.Add(CLvString(("/p/" + std::to_string(i) + ".lp3").c_str()));
    const auto texts = Lv_RecentMenuTexts(full);
    for (int k = 0; k < 16; ++k)
    {
        const auto entry = Lv_RecentEntryForCommand(full, Code("RF0A") + static_cast<CommandT>(k));
        // Stops the test here, because the next line dereferences the optional.
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(std::to_string(*entry), texts[k]);
    }
    EXPECT_FALSE(Lv_RecentEntryForCommand(CLvStringArray(), Code("RF0A")).has_value());
}

TEST(WindowRules_Layouts, SharesAndMovesInThousandths)
{
    struct Case
    {
        int location, size, share;
    };
    // A share is location * 1000 / size with the fraction dropped: 205 * 1000 / 1280 is 160.2, so
    // 160. A size of 0 gives 0 instead of a division by zero.
    const Case shares[] = {{160, 1000, 160}, {0, 1000, 0}, {205, 1280, 160}, {999, 1000, 999}, {5, 0, 0}};
    for (const Case& c : shares)
        EXPECT_EQ(Lv_LayoutShare(c.location, c.size), c.share) << c.location << "/" << c.size;

    // Saved at 1000 px with 'ver1' at 160; applied at 2000 px it lands near 320.
    const int stored = Lv_LayoutShare(160, 1000);
    // At 2000 px the divider still at 160 has share 80. The move is (160 - 80) * 2000 / 1000 = 160
    // px, which added to 160 gives 320.
    const int current = Lv_LayoutShare(160, 2000);
    EXPECT_EQ(160 + Lv_LayoutMove(stored, current, 2000), 320);
    // Saved and applied at the same size: no move beyond a pixel.
    for (int location : {0, 1, 203, 517, 1279})
    {
        const int s = Lv_LayoutShare(location, 1280);
        EXPECT_LE(std::abs(Lv_LayoutMove(s, s, 1280)), 1);
    }
    // The sign is stored minus current: going from share 200 back to 100 in 1000 px is a move of
    // -100.
    EXPECT_EQ(Lv_LayoutMove(100, 200, 1000), -100);
}

TEST_F(WindowRules, DefaultLayoutsAndTheSavedMessage)
{
    const auto basic = Lv_StoredLayout(0);
    // A layout that is not available comes back as an empty optional, so this must hold before the
    // fields are read.
    ASSERT_TRUE(basic.has_value());
    EXPECT_EQ(basic->nVer1, 160);
    EXPECT_EQ(basic->nVer2, 810);
    EXPECT_EQ(basic->nLeftTop, 420);
    EXPECT_EQ(basic->nMiddleTop, 664);
    EXPECT_EQ(basic->nRightTop, 280);
    EXPECT_EQ(Lv_LayoutSavedMessage(3), "Layout 'Big Hierarchy' updated.");
    // An index without a layout name gives an empty message rather than one with an empty name in
    // it.
    EXPECT_EQ(Lv_LayoutSavedMessage(11), "");
    EXPECT_FALSE(Lv_StoredLayout(-1).has_value());
    EXPECT_FALSE(Lv_StoredLayout(40).has_value());

    // Five different values, so a mix-up of the first or last field would show in the checks
    // below.
    Lv_StoreLayout(4, {11, 22, 33, 44, 55});
    const auto stored = Lv_StoredLayout(4);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->nVer1, 11);
    EXPECT_EQ(stored->nRightTop, 55);
}

TEST(WindowRules_Layouts, PlacementAppliedOnlyWhereAScreenShowsIt)
{
    // The second screen continues to the right of the first at x = 1920, so a window at x = 2000
    // is accepted through the second one alone.
    const std::vector<QRect> screens = {QRect(0, 0, 1920, 1200), QRect(1920, 0, 1280, 1024)};
    struct Case
    {
        QRect window;
        bool bApplied;
    };
    // Partial overlap is enough: the window at (-1000, -500) sized 1100 x 600 reaches x = 99 and y
    // = 99, leaving a 100 x 100 corner visible. The one at x = -3000 ends at -1721, left of both
    // screens.
    const Case cases[] = {
        {QRect(100, 100, 1280, 800), true},    {QRect(2000, 100, 800, 600), true},
        {QRect(-1000, -500, 1100, 600), true}, // partly on the first screen
        {QRect(5000, 3000, 1280, 800), false}, // off every screen
        {QRect(-3000, 100, 1280, 800), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lv_PlacementOnScreen(c.window, screens), c.bApplied) << c.window.x() << "," << c.window.y();
    // With no screens there is nothing to overlap, so even a window at the origin is refused.
    EXPECT_FALSE(Lv_PlacementOnScreen(QRect(0, 0, 100, 100), {}));
}
