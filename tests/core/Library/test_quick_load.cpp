/*
 * Builds library menus from files in temporary folders and checks both views of the result: the
 * arrays on m_app and the menus held by CQuickLoadMenu. The fixture points the application folder
 * at an empty library folder before each test. A test then fills that folder and calls
 * BuildQuickLoadLibraryMenu, which returns the entry count, before reading either view.
 */
#include "CLvGlobal.h"
#include "CQuickLoadMenu.h"
#include "support_global.h"
#include "support_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace
{
// The first character lands in the highest byte, so adding to a code bumps its last character:
// Code("L000") + 1 equals Code("L001").
uint32_t Code(const char* four)
{
    return (uint32_t(uint8_t(four[0])) << 24) | (uint32_t(uint8_t(four[1])) << 16) |
           (uint32_t(uint8_t(four[2])) << 8) | uint32_t(uint8_t(four[3]));
}

std::vector<std::string> Names(const CLvStringArray& names)
{
    std::vector<std::string> out;
    for (int i = 0; i < names.GetSize(); ++i)
        out.emplace_back(names[i]);
    return out;
}

class QuickLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app.m_strAppFolder = m_app_folder.Path().c_str();
        m_libs = m_app_folder.File("Emitter Libraries");
        ::mkdir(m_libs.c_str(), 0700);
    }
    void Touch(const std::string& relative) { WriteFileBytes(m_libs + "/" + relative, Bytes{1}); }

    StTestGlobal m_global;
    StTempFolder m_app_folder;
    StTempFolder m_data;
    // Must stay below m_data, since members are constructed in declaration order and this one
    // reads its path.
    StDataHome m_home{m_data.Path()};
    std::string m_libs;
};
} // namespace

TEST_F(QuickLoadTest, LibrariesAndOneLevelOfSubfolders_BecomeEntriesSubmenusAndCommands)
{
    Touch("A.lv3");
    Touch("notes.txt");
    ::mkdir((m_libs + "/Fire").c_str(), 0700);
    Touch("Fire/Big.lv3");
    Touch("Fire/Small.LV3");
    ::mkdir((m_libs + "/Fire/Deeper").c_str(), 0700);
    Touch("Fire/Deeper/Hidden.lv3");

    // Neither notes.txt nor Hidden.lv3, two folders down, is counted.
    ASSERT_EQ(m_app.BuildQuickLoadLibraryMenu(), 3);
    EXPECT_EQ(Names(m_app.m_arrQuickLoadNames), (std::vector<std::string>{"A", "Fire/Big", "Fire/Small"}));
    EXPECT_EQ(m_app.m_arrQuickLoadMenus[0], 162u);
    EXPECT_EQ(m_app.m_arrQuickLoadMenus[1], 300u);
    EXPECT_EQ(m_app.m_arrQuickLoadMenus[2], 300u);
    // Item numbers start at 1 in each menu, so entry 2 is the second item of menu 300.
    EXPECT_EQ(m_app.m_arrQuickLoadItems[0], 1u);
    EXPECT_EQ(m_app.m_arrQuickLoadItems[2], 2u);

    const CQuickLoadMenu& model = CQuickLoadMenu::Get();
    ASSERT_EQ(model.Menus().size(), 2u);
    const auto& top = model.Menus()[0];
    ASSERT_EQ(top.arrItems.size(), 2u);
    EXPECT_EQ(top.arrItems[0].strText, "A");
    EXPECT_EQ(top.arrItems[0].nCommand, Code("L000"));
    EXPECT_EQ(top.arrItems[1].strText, "Fire");
    EXPECT_EQ(top.arrItems[1].nSubmenuID, 300);
    const auto& fire = model.Menus()[1];
    EXPECT_EQ(fire.nID, 300);
    EXPECT_EQ(fire.strTitle, "Fire");
    ASSERT_EQ(fire.arrItems.size(), 2u);
    // Command numbers run on across menus: "A" took offset 0, so the submenu starts at 1.
    EXPECT_EQ(fire.arrItems[0].nCommand, Code("L000") + 1);
    EXPECT_EQ(fire.arrItems[1].nCommand, Code("L000") + 2);

    // The entry keeps its real name: the file on disk ends in ".LV3".
    const int small = model.FindEntry(300, 2);
    ASSERT_EQ(small, 2);
    EXPECT_EQ(model.EntryPath(small), m_libs + "/Fire/Small.LV3");
    // An unknown menu yields entry 0 while entries exist; an empty model yields -1 instead.
    EXPECT_EQ(model.FindEntry(999, 1), 0);
}

TEST_F(QuickLoadTest, EleventhCommand_IsL000PlusTenAsANumber)
{
    for (int i = 0; i < 11; ++i)
        Touch("lib" + std::string(1, char('a' + i)) + ".lv3");
    ASSERT_EQ(m_app.BuildQuickLoadLibraryMenu(), 11);
    // '0' is 0x30, and adding 10 gives 0x3A, which is ':'; the digits do not carry to "L010".
    EXPECT_EQ(CQuickLoadMenu::Get().Menus()[0].arrItems[10].nCommand, Code("L00:"));
}

TEST_F(QuickLoadTest, MissingFolders_GiveAnEmptyMenuThatFindsNothing)
{
    ::rmdir(m_libs.c_str());
    EXPECT_EQ(m_app.BuildQuickLoadLibraryMenu(), 0);
    EXPECT_EQ(m_app.m_arrQuickLoadNames.GetSize(), 0);
    EXPECT_EQ(CQuickLoadMenu::Get().FindEntry(162, 1), -1);
}

TEST_F(QuickLoadTest, UserLibraries_FollowTheShippedOnes)
{
    Touch("Shipped.lv3");
    const std::string user = m_data.Path() + "/sparkwright/Lumivora/Emitter Libraries";
    std::filesystem::create_directories(user);
    WriteFileBytes(user + "/Mine.lv3", Bytes{1});
    ASSERT_EQ(m_app.BuildQuickLoadLibraryMenu(), 2);
    // Sorting both folders together would put "Mine" first, so this order proves the shipped
    // folder is listed before the user's.
    EXPECT_EQ(Names(m_app.m_arrQuickLoadNames), (std::vector<std::string>{"Shipped", "Mine"}));
    EXPECT_EQ(CQuickLoadMenu::Get().EntryPath(1), user + "/Mine.lv3");
}

TEST(QuickLoadName, IsLibraryName_WantsThreeLastLettersLv3)
{
    // A bare "lv3" fails for want of a dot, and "a.lvx3" fails because it ends in "vx3".
    const std::pair<const char*, bool> CASES[] = {
        {"a.lv3", true},  {"a.LV3", true}, {"a.lV3", true},   {"a.lvl", false},
        {"a.lv4", false}, {"lv3", false},  {"a.lvx3", false},
    };
    for (const auto& [name, expected] : CASES)
        EXPECT_EQ(CQuickLoadMenu::IsLibraryName(name), expected) << name;
}
