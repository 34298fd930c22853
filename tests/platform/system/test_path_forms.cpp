/*
 * Checks the translation of paths between POSIX, colon-separated and DOS-like text, and the
 * splitting of a path into an FSSpec of folder and name. Colon form is the middle step: POSIX text
 * becomes colon text, which ConvertPathtoDOS then turns into the backslash form. The form
 * conversions are tested on plain text with paths that need not exist, while the FSSpec functions
 * look at the disk and so get a TempDir. Stored text comes back through StoredPathToPosix or
 * MakeFileSpec, which take any of the three forms. The last tests cover folder text and the rule
 * for adding extensions.
 */
#include "PathForms.h"
#include "support_tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(PathForms, DosAndColonFormsConvertBothWays)
{
    struct Case
    {
        const char* dos;
        const char* colon;
    };
    // The first separator is ":\" in DOS form and ":" in colon form; later ones swap '\' for ':'.
    // A trailing separator marks a folder and must survive both ways.
    const Case cases[] = {
        {"Disk:\\a\\b.txt", "Disk:a:b.txt"},
        {"Disk:\\a\\", "Disk:a:"},
        {"Disk:\\", "Disk:"},
        {"Disk:\\b.txt", "Disk:b.txt"},
        {"My Disk:\\x y\\z\\file name.lv3", "My Disk:x y:z:file name.lv3"},
    };
    for (const Case& c : cases)
    {
        std::string s = c.dos;
        ConvertDOStoPath(s);
        EXPECT_EQ(s, c.colon) << c.dos;
        // Works on the result of the first conversion, so each row is a full round trip in one
        // string.
        ConvertPathtoDOS(s);
        EXPECT_EQ(s, c.dos) << c.colon;
    }
}

TEST(PathForms, ConversionsLeaveOtherFormsAlone)
{
    // No '\': not a DOS form. No ':': not a colon form.
    for (const char* text : {"Disk:a:b.txt", "/Volumes/Disk/a/b.txt", "", "name"})
    {
        std::string s = text;
        ConvertDOStoPath(s);
        EXPECT_EQ(s, text);
    }
    // "Disk:a:b.txt" is missing from this list because it is a colon form, which this conversion
    // does change.
    for (const char* text : {"/Volumes/Disk/a/b.txt", "", "name"})
    {
        std::string s = text;
        ConvertPathtoDOS(s);
        EXPECT_EQ(s, text);
    }
}

TEST(PathForms, PosixAndColonFormsMapVolumes)
{
    struct Case
    {
        const char* posix;
        bool folder;
        const char* colon;
    };
    // A path below /Volumes takes its next component as the volume; everything else, /Volumes
    // itself included, belongs to the volume "Linux". The folder flag adds the closing ':', which
    // the way back drops, so "Disk:a:" returns as "/Volumes/Disk/a".
    const Case cases[] = {
        {"/Volumes/Disk/a/b.txt", false, "Disk:a:b.txt"},
        {"/Volumes/Disk/a", true, "Disk:a:"},
        {"/Volumes/Disk", true, "Disk:"},
        {"/Volumes/Disk/b.txt", false, "Disk:b.txt"},
        {"/a/b.txt", false, "Linux:a:b.txt"},
        {"/home/user/Libraries", true, "Linux:home:user:Libraries:"},
        {"/", true, "Linux:"},
        {"/Volumes", true, "Linux:Volumes:"},
        // ':' cannot appear in a colon-form name; it travels as '/'.
        {"/data/10:30 render.lp3", false, "Linux:data:10/30 render.lp3"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PosixToColonPath(c.posix, c.folder), c.colon) << c.posix;
        EXPECT_EQ(ColonPathToPosix(c.colon), c.posix) << c.colon;
    }
    // Kept out of the table because the way back gives "/Volumes/Disk/a", without the trailing
    // '/'.
    EXPECT_EQ(PosixToColonPath("/Volumes/Disk/a/", true), "Disk:a:") << "trailing '/' is not a name";
}

TEST(PathForms, ReadersAcceptEveryForm)
{
    struct Case
    {
        const char* stored;
        const char* posix;
    };
    // Both volume forms lose their closing separator, while a bare name and empty text pass
    // through unchanged.
    const Case cases[] = {
        {"/home/user/lib.lv3", "/home/user/lib.lv3"},
        {"Disk:a:b.txt", "/Volumes/Disk/a/b.txt"},
        {"Disk:\\a\\b.txt", "/Volumes/Disk/a/b.txt"},
        {"Disk:\\a\\", "/Volumes/Disk/a"},
        {"Linux:home:user:", "/home/user"},
        {"Linux:\\home\\user\\", "/home/user"},
        {"lib.lv3", "lib.lv3"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoredPathToPosix(c.stored), c.posix) << c.stored;
}

TEST(FSSpec, NamesItemsThatDoNotExistYetInExistingFolders)
{
    TempDir dir;
    fs::create_directory(dir / "a");

    FSSpec spec;
    // The parent folder has to exist but the item does not, so a spec can name a file about to be
    // written.
    ASSERT_EQ(PathToFSSpec(dir / "a/new.txt", spec), kNoErr);
    EXPECT_EQ(spec.m_strFolder, dir / "a");
    EXPECT_EQ(spec.m_strName, "new.txt");

    std::string path = "untouched";
    ASSERT_EQ(FSSpecToPath(spec, path), kNoErr);
    EXPECT_EQ(path, dir / "a/new.txt");

    const FSSpec before = spec;
    EXPECT_EQ(PathToFSSpec(dir / "missing/new.txt", spec), kFnfErr);
    EXPECT_EQ(spec.m_strFolder, before.m_strFolder) << "a failure leaves the spec alone";
    EXPECT_EQ(spec.m_strName, before.m_strName);

    path = "untouched";
    // The folder is checked again when the spec is turned back into a path, since a spec can be
    // filled in by hand or outlive its folder.
    EXPECT_EQ(FSSpecToPath({dir / "missing", "new.txt"}, path), kFnfErr);
    EXPECT_EQ(path, "untouched");
}

TEST(FSSpec, PathsAreNormalisedAndTheRootIsAFolder)
{
    TempDir dir;
    fs::create_directory(dir / "a");
    FSSpec spec;
    // "b" is never created, so "b/.." has to cancel out as text and not by a lookup on disk.
    ASSERT_EQ(PathToFSSpec(dir.Path() + "//a/./b/../file.txt", spec), kNoErr);
    EXPECT_EQ(spec.m_strFolder, dir / "a");
    EXPECT_EQ(spec.m_strName, "file.txt");

    // The trailing '/' does not make an empty name: the spec names "a" inside its parent.
    ASSERT_EQ(PathToFSSpec(dir / "a/", spec), kNoErr);
    EXPECT_EQ(spec.m_strFolder, dir.Path());
    EXPECT_EQ(spec.m_strName, "a");

    // The root has no parent to split off, so the test fixes the round trip and not what the two
    // fields hold.
    ASSERT_EQ(PathToFSSpec("/", spec), kNoErr);
    std::string path;
    ASSERT_EQ(FSSpecToPath(spec, path), kNoErr);
    EXPECT_EQ(path, "/");
    // Joining must not double the slash and give "//etc".
    ASSERT_EQ(FSSpecToPath({"/", "etc"}, path), kNoErr);
    EXPECT_EQ(path, "/etc");

    EXPECT_EQ(PathToFSSpec("", spec), kFnfErr);
    // The parent exists, yet 300 characters exceed the 255 bytes a name can have, so this is
    // refused instead of being taken as a file still to be made.
    EXPECT_EQ(PathToFSSpec(dir / std::string(300, 'n'), spec), kFnfErr) << "longer than any file name";
}

TEST(FSSpec, LongPathsAreHandledWhole)
{
    // Three 100-character folders: well past the 255 characters of the old string type.
    TempDir dir;
    std::string folder = dir.Path();
    for (char c : {'x', 'y', 'z'})
        folder += "/" + std::string(100, c);
    fs::create_directories(folder);
    // The folders add 3 * 101 = 303 characters to the TempDir path, and the name adds 64 more
    // after its slash. Only the folders are created.
    const std::string file = folder + "/" + std::string(60, 'f') + ".lv3";
    ASSERT_GT(file.size(), 300u);

    FSSpec spec;
    ASSERT_EQ(PathToFSSpec(file, spec), kNoErr);
    std::string back;
    ASSERT_EQ(FSSpecToPath(spec, back), kNoErr);
    EXPECT_EQ(back, file);

    std::string dos = PosixToColonPath(file, false);
    ConvertPathtoDOS(dos);
    EXPECT_EQ(StoredPathToPosix(dos), file);

    const std::optional<FSSpec> made = MakeFileSpec(dos);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->m_strFolder, folder);
}

TEST(FileSpecToDos, FoldersFilesAndTheRoot)
{
    TempDir dir;
    fs::create_directory(dir / "a");
    WriteFile(dir / "a/b.txt", "x");

    // Ends in '\' because the folder flag is true, so the expected texts below can append to it
    // directly.
    std::string dosFolder = PosixToColonPath(dir.Path(), true);
    ConvertPathtoDOS(dosFolder);

    FSSpec spec;
    ASSERT_EQ(PathToFSSpec(dir / "a", spec), kNoErr);
    // A spec does not say whether it names a folder; the closing '\' for "a" and its absence for
    // "b.txt" come from what is on disk.
    EXPECT_EQ(FileSpecToDos(spec), dosFolder + "a\\");
    ASSERT_EQ(PathToFSSpec(dir / "a/b.txt", spec), kNoErr);
    EXPECT_EQ(FileSpecToDos(spec), dosFolder + "a\\b.txt");
    ASSERT_EQ(PathToFSSpec("/", spec), kNoErr);
    EXPECT_EQ(FileSpecToDos(spec), "Linux:\\");
    ASSERT_EQ(PathToFSSpec(dir / "a/missing.txt", spec), kNoErr);
    EXPECT_EQ(FileSpecToDos(spec), "") << "only existing items have a DOS form";
}

TEST(MakeFileSpec, AcceptsStoredFormsWhileTheFolderExists)
{
    TempDir dir;
    fs::create_directory(dir / "a");
    std::string colon = PosixToColonPath(dir / "a/new.txt", false);
    std::string dos = colon;
    ConvertPathtoDOS(dos);

    for (const std::string& stored : {colon, dos, dir / "a/new.txt"})
    {
        const std::optional<FSSpec> spec = MakeFileSpec(stored);
        ASSERT_TRUE(spec) << stored;
        EXPECT_EQ(spec->m_strFolder, dir / "a");
        EXPECT_EQ(spec->m_strName, "new.txt");
    }
    // Well-formed text is not enough: without the parent folder there is no spec.
    EXPECT_FALSE(MakeFileSpec(PosixToColonPath(dir / "gone/new.txt", false)));
    EXPECT_FALSE(MakeFileSpec("Disk:a:b.txt")) << "no such volume here";
}

TEST(FolderText, AbsolutePathsNameFoldersOldNumericPairsDoNot)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* folder;
    };
    // What is accepted starts with '/', and that is what separates a folder from an old pair such
    // as "0 0". A trailing '/' is dropped except for the root, where nothing would remain.
    const Case cases[] = {
        {"/home/user/footage", true, "/home/user/footage"},
        {"/home/user/footage/", true, "/home/user/footage"},
        {"/", true, "/"},
        {"-100 2456", false, ""},
        {"0 0", false, ""},
        {"", false, ""},
        {"footage", false, ""},
    };
    for (const Case& c : cases)
    {
        std::string folder;
        EXPECT_EQ(FolderTextToPath(c.text, folder), c.ok) << c.text;
        // On refusal the string is still empty, as it was before the call.
        EXPECT_EQ(folder, c.folder) << c.text;
    }
    EXPECT_EQ(PathToFolderText("/home/user/footage/"), "/home/user/footage");
}

// The one rule every chooser and writer adds an extension by: case-insensitive, a trailing dot
// taken as the extension's own, and a name that cannot take it left as it is, with the reason.
TEST(AddExtension, OneRuleForEveryName)
{
    // 251 + 4 = 255 bytes just fits; one more character makes 256 and does not.
    const std::string n251(251, 'n'); // with ".lp3", the 255 bytes a name can have
    const std::string n252(252, 'n');
    // The last component alone decides, so "/d.lp3/other" still gets its extension, and a name
    // that is nothing but ".lp3" counts as having none. One trailing dot is absorbed: "a.."
    // becomes "a..lp3", and 251 characters plus a dot still fit, since the dot is not counted
    // twice.
    const struct
    {
        std::string path, ext, expected;
        bool bFits;
    } cases[] = {
        {"/d/other", ".lp3", "/d/other.lp3", true},
        {"/d/other.lp3", ".lp3", "/d/other.lp3", true},
        {"/d/OTHER.LP3", ".lp3", "/d/OTHER.LP3", true},
        {"/d/jobs.LRB", ".lrb", "/d/jobs.LRB", true},
        {"/o/clip.MOV", ".mov", "/o/clip.MOV", true},
        {"/d/a.Lps", ".lps", "/d/a.Lps", true},
        {"/d/name.", ".lp3", "/d/name.lp3", true},
        {"name.", ".lp3", "name.lp3", true},
        {"/d/a..", ".lp3", "/d/a..lp3", true},
        {"/d/my.v2", ".lp3", "/d/my.v2.lp3", true},
        {"/d.lp3/other", ".lp3", "/d.lp3/other.lp3", true},
        {"/d/.lp3", ".lp3", "/d/.lp3.lp3", true},
        {"/d/" + n251, ".lp3", "/d/" + n251 + ".lp3", true},
        {"/d/" + n251 + ".", ".lp3", "/d/" + n251 + ".lp3", true},
        {"/d/" + n252, ".lp3", "/d/" + n252, false},
        {"/d/" + n252 + ".", ".lp3", "/d/" + n252 + ".", false},
        {"/d/other", "", "/d/other", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path.size() > 40 ? c.path.substr(0, 40) + "..." : c.path);
        EXPECT_EQ(AddExtension(c.path, c.ext), c.expected);
        // Adding must be repeatable, because a path may pass through more than one place that adds
        // the extension; a name that did not fit stays unchanged here too.
        EXPECT_EQ(AddExtension(AddExtension(c.path, c.ext), c.ext), c.expected) << "added a second time";
        const std::string why = WhyNoRoomForExtension(c.path, c.ext);
        // An empty reason means the extension fits.
        EXPECT_EQ(why.empty(), c.bFits) << why;
        if (!c.bFits)
        {
            EXPECT_NE(why.find("too long to take the extension " + c.ext), std::string::npos) << why;
        }
    }
}
