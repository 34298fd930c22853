#include "CUpdateArchive.h"

#include "LvTestFolders.h"
#include "support_ZipFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace
{

class UpdateArchiveTest : public ::testing::Test
{
protected:
    std::string Zip(const std::vector<SZipEntry>& entries)
    {
        const std::string path = m_home.Path() + "/a" + std::to_string(m_nZips++) + ".zip";
        EXPECT_TRUE(MakeZip(path, entries));
        return path;
    }
    std::string NewFolder()
    {
        const std::string path = m_home.Path() + "/out" + std::to_string(m_nZips++);
        fs::create_directories(path);
        return path;
    }

    StTempXdgHome m_home{"XDG_DATA_HOME", "updatearchive"};
    int m_nZips = 0;
};

TEST_F(UpdateArchiveTest, HostileEntries_RefusedOrWrittenOnlyInside)
{
    struct Case
    {
        const char* what;
        std::vector<SZipEntry> entries;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"../x", {{"../x", "evil", 0}}, true},
        {"/abs", {{"/abs", "evil", 0}}, true},
        {"a/../../x", {{"a/../../x", "evil", 0}}, true},
        {"link to /etc", {{"Lumivora.app/etc", "/etc", S_IFLNK | 0777}}, true},
        {"link up", {{"Lumivora.app/up", "../..", S_IFLNK | 0777}}, true},
        {"through a link", {{"Lumivora.app/d", ".", S_IFLNK | 0777}, {"Lumivora.app/d/x", "evil", 0}}, true},
        {"set-uid", {{"Lumivora.app/Lumivora", "prog", S_IFREG | 04755}}, true},
        {"device", {{"Lumivora.app/dev", "", S_IFCHR | 0644}}, true},
        {"fifo", {{"Lumivora.app/pipe", "", S_IFIFO | 0644}}, true},
        {"link inside",
         {{"Lumivora.app/Lumivora", "prog", S_IFREG | 0755},
          {"Lumivora.app/current", "Lumivora", S_IFLNK | 0777}},
         false},
        {"plain", {{"Lumivora.app/", "", 0}, {"Lumivora.app/VERSION", "3.0.0.0\n", 0}}, false},
    };
    for (const Case& c : cases)
    {
        const std::string zip = Zip(c.entries);
        const std::string folder = NewFolder();
        const std::string error = CUpdateArchive::ExtractAll(zip, folder);
        EXPECT_EQ(!error.empty(), c.refused) << c.what << ": " << error;
        EXPECT_EQ(CUpdateArchive::Check(zip).empty(), !c.refused) << c.what;
        if (c.refused)
        {
            EXPECT_TRUE(fs::is_empty(folder)) << c.what;
        }
        EXPECT_FALSE(fs::exists(fs::path(m_home.Path()) / "x")) << c.what;
    }
    const std::string folder = m_home.Path() + "/out" + std::to_string(m_nZips - 3);
    EXPECT_EQ(fs::read_symlink(folder + "/Lumivora.app/current"), "Lumivora");
    EXPECT_EQ(ReadWholeFile(folder + "/Lumivora.app/Lumivora"), "prog");
    EXPECT_EQ(fs::status(folder + "/Lumivora.app/Lumivora").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
}

// Links that climb one folder more at each step, each judged harmless on its own by a lexical
// look: "d/up" is the archive's own folder, "L1" the folder above it, "L2" the one above that...
std::vector<SZipEntry> LinkChain(int levels, const std::string& entry)
{
    std::vector<SZipEntry> entries = {{"d/up", "..", S_IFLNK | 0777}, {"L1", "d/up/..", S_IFLNK | 0777}};
    for (int i = 2; i <= levels; ++i)
        entries.push_back({"L" + std::to_string(i), "L" + std::to_string(i - 1) + "/..", S_IFLNK | 0777});
    entries.push_back({entry, "evil", 0});
    return entries;
}

TEST_F(UpdateArchiveTest, LinkChainsAndOtherSpellings_RefusedAndNothingAppearsOutside)
{
    const auto link = [](const std::string& name, const std::string& target) {
        return SZipEntry{name, target, S_IFLNK | 0777};
    };
    struct Case
    {
        const char* what;
        std::vector<SZipEntry> entries;
    };
    const std::vector<Case> cases = {
        {"chain of one, ./", LinkChain(1, "./L1/x")},
        {"chain of two, ./", LinkChain(2, "./L2/x")},
        {"chain of three, ./", LinkChain(3, "./L3/x")},
        {"chain of three, //", LinkChain(3, "L3//x")},
        {"chain of three, plain", LinkChain(3, "L3/x")},
        {"chain alone", LinkChain(3, "d/file")},
        {"./ name", {{"./x", "evil", 0}}},
        {"// name", {{"a//x", "evil", 0}}},
        {"/./ name", {{"a/./x", "evil", 0}}},
        {"// folder", {{"a//", "", 0}}},
        {"trailing /.", {{"a/.", "evil", 0}}},
        {"// behind a link", {{"sub/", "", 0}, link("s", "sub"), {"s//x", "evil", 0}}},
        {"./ behind a link", {{"sub/", "", 0}, link("s", "sub"), {"./s/x", "evil", 0}}},
        {"link to a link", {{"sub/", "", 0}, link("a", "b"), link("b", "sub")}},
        {"link through a link", {{"sub/f", "data", 0}, link("s", "sub"), link("t", "s/f")}},
        {"link through itself", {link("a", "a/b")}},
        {"absolute target", {link("Lumivora.app/etc", "/tmp")}},
        {"target ..", {link("up", "..")}},
        {"target climbs", {link("a/b/up", "../../..")}},
        {"target climbs after a folder", {{"a/", "", 0}, link("up", "a/../..")}},
    };
    const fs::path nest = fs::path(m_home.Path()) / "n1/n2/n3/n4";
    fs::create_directories(nest);
    for (const Case& c : cases)
    {
        const std::string zip = Zip(c.entries);
        const fs::path folder = nest / ("out" + std::to_string(m_nZips));
        fs::create_directories(folder);
        const std::set<std::string> before = PathsBelow(m_home.Path(), folder.string());
        const std::string error = CUpdateArchive::ExtractAll(zip, folder.string());
        EXPECT_NE(error, "") << c.what;
        EXPECT_NE(CUpdateArchive::Check(zip), "") << c.what;
        EXPECT_TRUE(fs::is_empty(folder)) << c.what;
        EXPECT_EQ(PathsBelow(m_home.Path(), folder.string()), before) << c.what << ": " << error;
    }
}

TEST_F(UpdateArchiveTest, ValidPackage_UnpacksTheSameWithOrWithoutOpenat2)
{
    const std::vector<SZipEntry> entries = {
        {"Lumivora.app/", "", S_IFDIR | 0755},
        {"Lumivora.app/Lumivora", "program", S_IFREG | 0755},
        {"Lumivora.app/VERSION", "4.0.0.0\n", 0},
        {"Lumivora.app/lib/libcore.so.4", "core", S_IFREG | 0644},
        {"Lumivora.app/lib/libcore.so", "libcore.so.4", S_IFLNK | 0777},
        {"Lumivora.app/lib/version", "../VERSION", S_IFLNK | 0777},
        {"Lumivora.app/share/a/b/readme.txt", "deep", 0},
        {"Lumivora.app/res", "share/a", S_IFLNK | 0777},
        {"Lumivora.app/share/a/", "", S_IFDIR | 0755},
    };
    const std::string zip = Zip(entries);
    for (const bool openat2 : {true, false})
    {
        CUpdateArchive::SetUseOpenat2(openat2);
        const std::string folder = NewFolder();
        EXPECT_EQ(CUpdateArchive::ExtractAll(zip, folder), "") << openat2;
        const fs::path app = fs::path(folder) / "Lumivora.app";
        EXPECT_EQ(ReadWholeFile(app / "Lumivora"), "program");
        EXPECT_EQ(fs::status(app / "Lumivora").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
        EXPECT_EQ(ReadWholeFile(app / "lib/libcore.so"), "core");
        EXPECT_EQ(fs::read_symlink(app / "lib/libcore.so"), "libcore.so.4");
        EXPECT_EQ(ReadWholeFile(app / "lib/version"), "4.0.0.0\n");
        EXPECT_EQ(ReadWholeFile(app / "res/b/readme.txt"), "deep");
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(app / "share/a/b")));
        EXPECT_EQ(PathsBelow(folder, {}).size(), 12u);
    }
    CUpdateArchive::SetUseOpenat2(true);
}

TEST_F(UpdateArchiveTest, Caps_RefuseTooManyEntriesAndHugeDeclaredSizes)
{
    std::vector<SZipEntry> many;
    many.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        many.push_back({"f/" + std::to_string(i), "", 0});
    const std::string manyZip = Zip(many);
    EXPECT_EQ(CUpdateArchive::Check(manyZip), "the archive has too many entries");

    const std::string huge = m_home.Path() + "/huge.zip";
    ASSERT_TRUE(MakeZipDeclaring(huge, "Sparks.lv3", 10ull * 1024 * 1024 * 1024));
    const std::string folder = NewFolder();
    EXPECT_EQ(CUpdateArchive::ExtractAll(huge, folder),
              "the archive unpacks to more than an update can hold");
    EXPECT_NE(CUpdateArchive::ExtractMember(huge, "Sparks.lv3", folder + "/Sparks.lv3"), "");
    EXPECT_TRUE(fs::is_empty(folder));

    // Within the caps but holding less than it declares: refused while unpacking, nothing left.
    const std::string liar = m_home.Path() + "/liar.zip";
    ASSERT_TRUE(MakeZipDeclaring(liar, "Sparks.lv3", 1024 * 1024));
    EXPECT_NE(CUpdateArchive::ExtractMember(liar, "Sparks.lv3", folder + "/Sparks.lv3"), "");
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(UpdateArchiveTest, ExtractMember_TakesOnlyThatNameInAnyCaseWithoutFolders)
{
    const std::string zip = Zip({{"readme.txt", "hello", 0}, {"Libs/SPARKS.LV3", "library bytes", 0}});
    const std::string folder = NewFolder();
    std::ofstream(folder + "/Sparks.lv3") << "older copy";
    EXPECT_EQ(CUpdateArchive::ExtractMember(zip, "Sparks.lv3", folder + "/Sparks.lv3"), "");
    EXPECT_EQ(ReadWholeFile(folder + "/Sparks.lv3"), "library bytes");
    EXPECT_FALSE(fs::exists(folder + "/readme.txt"));
    EXPECT_NE(CUpdateArchive::ExtractMember(zip, "Smoke.lv3", folder + "/Smoke.lv3"), "");
    EXPECT_FALSE(fs::exists(folder + "/Smoke.lv3"));

    EXPECT_NE(CUpdateArchive::Check(m_home.Path() + "/none.zip"), "");
    std::ofstream(m_home.Path() + "/junk.zip") << "not a zip at all";
    EXPECT_NE(CUpdateArchive::Check(m_home.Path() + "/junk.zip"), "");
}

} // namespace
