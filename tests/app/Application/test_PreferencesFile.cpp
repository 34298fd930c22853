// The preferences file: the field order of every version, defaults, path forms, damaged
// files, clamps, preview images and failed saves.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "LvPreferencesFile.h"
#include "LvTestFifo.h"
#include "LvTestFolders.h"
#include "support_AppFiles.h"

namespace fs = std::filesystem;

namespace
{

// Copies the text into a std::string so that gtest compares characters, not pointers, and prints
// both sides when a check fails.
std::string Str(const CLvString& s)
{
    return std::string(static_cast<const char*>(s));
}

// Copies the array in index order, so one EXPECT_EQ on the result checks the count, the order and
// the text of all entries together.
std::vector<std::string> List(const CLvStringArray& a)
{
    std::vector<std::string> out;
    for (int i = 0; i < a.GetSize(); ++i)
        out.push_back(Str(a.GetAt(i)));
    return out;
}

// A file of an older version, written here field by field in the documented order, with a
// value unlike any default in every field.
struct SOldFile
{
    // Decides which trailing blocks OldFileBytes writes. Version 0 has no version number at all,
    // so its file starts straight with the stage width.
    int version = 4;
    std::string libraryFolder = "/data/libs";
    std::vector<std::string> libraryFolders = {"/data/libs"};
    // Written without a count in front, so a test that replaces this list must still give seven
    // entries; with another number every later field would shift.
    std::vector<std::string> folders = {"/f/1", "/f/2", "/f/3", "/f/4", "/f/5", "/f/6", "/f/7"};
    // Written as it stands, even when it is 0 or negative. Names follow only for a positive count,
    // which lets a test store a bare 0 or -1.
    int stageSizeCount = 2;
    // The oldest entry comes first, the order in which the loader's list is checked too.
    std::vector<std::string> recent = {"/p/old.lp3", "/p/new.lp3"};
    int autoUpdate = 0;
};

// Builds the bytes by hand and not through LvEncodePreferences, so a wrong field order shared by
// the program's encoder and loader still shows up here. The order of the statements below is the
// file format: moving one changes what each later byte means.
Bytes OldFileBytes(const SOldFile& f)
{
    CLvArchive ar;
    ar.CreateMemory(1);
    auto i32 = [&](int v) { ar << static_cast<std::int32_t>(v); };
    auto u8 = [&](int v) { ar << static_cast<std::uint8_t>(v); };
    auto str = [&](const std::string& s) { ar << CLvString(s.c_str()); };
    // A version 0 file leaves the number out, so its first integer is 800, the stage width, and
    // the loader has to tell the two kinds of file apart by that value.
    if (f.version > 0)
        i32(f.version);
    // Among these twelve are 800 x 600 for the stage, 6 for the preview background's blue, 40 for
    // the undo depth and, last, 25 for the frame rate.
    for (int v : {800, 600, 1, 2, 3, 4, 5, 6, 1, 40, 9, 25})
        i32(v);
    u8(1), u8(1), u8(1);
    i32(-3), i32(7);
    u8(1), u8(1), u8(1);
    str("Mine.lv3");
    str(f.libraryFolder);
    // Each value is 10 plus its index in m_nWinPos, so the list shows the order on disk: indexes 0
    // to 4, then 6, 8, 5 and 7. A loader that filled the array straight through would put 16 at
    // index 5, where the version test expects 15.
    for (int v : {10, 11, 12, 13, 14, 16, 18, 15, 17}) // the file's order of m_nWinPos
        i32(v);
    // Stored as on, though a loaded state must have it off.
    u8(1); // software GL
    for (int v : {50, 7, 8, 9, 10, 11, 12, 300, 9, 32})
        i32(v);
    u8(1);
    i32(1), i32(0);
    u8(1), u8(1), u8(0), u8(1);
    for (const std::string& folder : f.folders)
        str(folder);
    i32(6);
    u8(1), u8(1), u8(1);
    i32(0); // preview image
    // Count and names are written separately, so the count may disagree with the names that
    // follow.
    i32(f.stageSizeCount);
    for (int i = 0; i < f.stageSizeCount; ++i)
        str(i == 0 ? "100 x 50" : "7 x 7");
    i32(int(f.libraryFolders.size()));
    for (const std::string& folder : f.libraryFolders)
        str(folder);
    // Ten layouts, each a name and five unsigned numbers of the form n * 10 + i. Layout 9
    // therefore ends in 94, which the version test looks for in m_arrLayoutRightTopHeight. The
    // number of layouts is not stored.
    for (int n = 0; n < 10; ++n)
    {
        str("Layout" + std::to_string(n));
        for (int i = 0; i < 5; ++i)
            ar << std::uint32_t(n * 10 + i);
    }
    // From here on each version only appends to the one before, so the tests are >= and the blocks
    // add up: a version 3 file holds the blocks of versions 1, 2 and 3.
    if (f.version >= 1)
        u8(0);
    if (f.version >= 2)
    {
        // The longest allowed length of the recent list comes before the list and its count, so it
        // can be read even when the list itself is cut off.
        i32(3);
        i32(int(f.recent.size()));
        for (const std::string& r : f.recent)
            str(r);
    }
    if (f.version >= 3)
    {
        i32(9), i32(2), i32(f.autoUpdate);
        // The literal is a double, so this field is written as one; 12345.5 has an exact binary
        // form and can be compared with EXPECT_EQ.
        ar << 12345.5;
    }
    if (f.version >= 4)
        u8(0);
    return ar.GetMemoryData();
}

// Gives each test its own folders for settings, program data and documents. The folder members are
// declared last but are built before the constructor's body runs, so the body may already use
// data.Path().
struct PreferencesFile : ::testing::Test
{
    PreferencesFile() { fs::create_directories(AppFolder() + "/Emitter Libraries"); }
    std::string AppFolder() const { return data.Path() + "/share"; }
    std::string Documents() const { return docs.Path(); }
    std::string PrefsPath() const { return home.Path() + "/Lumivorax3.prefs"; }

    // A fresh global state as the program has it at start-up.
    std::unique_ptr<CLvGlobal> NewApp() const
    {
        auto app = std::make_unique<CLvGlobal>();
        // Must be set before loading, because the default library folder is a subfolder of it and
        // preview images are looked for there as well.
        app->m_strAppFolder = AppFolder().c_str();
        return app;
    }
    // Replaces the file at PrefsPath() with the bytes and loads it into a new state. When the
    // loader sets the file aside, nothing is left at that path afterwards. A test that needs only
    // the values leaves result null.
    std::unique_ptr<CLvGlobal> Load(const Bytes& bytes, SPrefsLoadResult* result = nullptr) const
    {
        WriteFileBytes(PrefsPath(), bytes);
        auto app = NewApp();
        const SPrefsLoadResult r = LvLoadPreferences(*app, PrefsPath());
        if (result != nullptr)
            *result = r;
        return app;
    }

    StTempXdgHome home{"XDG_CONFIG_HOME", "lvprefs"};
    StTempXdgHome data{"XDG_DATA_HOME", "lvprefsdata"};
    StTempXdgHome docs{"XDG_DOCUMENTS_DIR", "lvprefsdocs"};
};
} // namespace

TEST_F(PreferencesFile, NoFileGivesTheDefaults)
{
    auto app = NewApp();
    const SPrefsLoadResult r = LvLoadPreferences(*app, PrefsPath());
    EXPECT_FALSE(r.bFileRead);
    EXPECT_FALSE(r.bSetAside);
    EXPECT_TRUE(r.strMessage.empty());
    EXPECT_EQ(app->m_bWinPosValid, 0);
    EXPECT_EQ(Str(app->m_strLibraryName), "Default.lv3");
    EXPECT_EQ(Str(app->m_strLibraryFolder), AppFolder() + "/Emitter Libraries");
    EXPECT_EQ(List(app->m_arrLibraryFolders), std::vector<std::string>{AppFolder() + "/Emitter Libraries"});
    EXPECT_EQ(Str(app->m_strFolder1), Documents());
    EXPECT_EQ(Str(app->m_strFolder7), Documents());
    ASSERT_EQ(app->m_arrStageSizes.GetSize(), 14);
    EXPECT_EQ(Str(app->m_arrStageSizes.GetAt(0)), "320 x 240");
    EXPECT_EQ(Str(app->m_arrStageSizes.GetAt(13)), "1920 x 1080");
    ASSERT_EQ(app->m_arrLayoutNames.GetSize(), 12);
    // The layout arrays run in parallel: the same index in the name, width and height arrays
    // belongs to one layout.
    EXPECT_EQ(Str(app->m_arrLayoutNames.GetAt(7)), "All Preview");
    EXPECT_EQ(app->m_arrLayoutMiddleWidth.GetAt(7), 17u);
    EXPECT_EQ(Str(app->m_arrLayoutNames.GetAt(11)), "Full-screen Stage");
    EXPECT_EQ(app->m_arrLayoutMiddleTopHeight.GetAt(10), 968u);
    EXPECT_EQ(app->m_nPreviewImage, -1);
    EXPECT_EQ(app->m_nUndoDepth, 20);
}

TEST_F(PreferencesFile, WrittenAndReadBackEveryFieldIsEqualAndSavingAgainGivesTheSameBytes)
{
    for (const bool bChanged : {false, true})
    {
        auto a = NewApp();
        // No file has this name, so the call only fills in the defaults. Other tests use the same
        // path to get a complete state before they change one field.
        LvLoadPreferences(*a, PrefsPath() + ".none");
        if (bChanged)
        {
            auto b = Load(OldFileBytes({})); // every field away from its default
            // After the swap a holds the loaded state, and b takes the one with defaults away at
            // the end of this block.
            a.swap(b);
        }
        // Switched on before saving so that the file really holds a 1, which the loader then has
        // to drop.
        a->m_bSoftwareGL = 1;
        const std::string path = home.Path() + "/saved.prefs";
        ASSERT_TRUE(LvSavePreferences(*a, path).bSaved);
        const Bytes first = ReadFileBytes(path);

        auto b = NewApp();
        const SPrefsLoadResult r = LvLoadPreferences(*b, path);
        EXPECT_TRUE(r.bFileRead);
        EXPECT_FALSE(r.bSetAside) << r.strMessage;
        // Holds for the default state too: once a file with a window position has been read, the
        // position counts as valid.
        EXPECT_EQ(b->m_bWinPosValid, 1);
        EXPECT_EQ(b->m_bSoftwareGL, 0) << "software GL lasts one run";
        // b came back with the flag off, so a must have it off as well before their encodings can
        // be equal.
        a->m_bSoftwareGL = 0;
        EXPECT_EQ(LvEncodePreferences(*b), LvEncodePreferences(*a)) << "changed: " << bChanged;
        EXPECT_EQ(List(b->m_arrLayoutNames), List(a->m_arrLayoutNames));
        ASSERT_TRUE(LvSavePreferences(*b, path).bSaved);
        // Restores the state that was saved first, so the bytes must match exactly. The file saved
        // from b differs in this flag, which is why only its size is compared below.
        a->m_bSoftwareGL = 1;
        ASSERT_TRUE(LvSavePreferences(*a, path + "2").bSaved);
        EXPECT_EQ(ReadFileBytes(path + "2"), first);
        EXPECT_EQ(ReadFileBytes(path).size(), first.size());
    }
}

TEST_F(PreferencesFile, OlderVersionsLoadTheirFieldsAndDefaultTheRest)
{
    for (int version = 0; version <= 4; ++version)
    {
        SOldFile f;
        f.version = version;
        SPrefsLoadResult r;
        auto app = Load(OldFileBytes(f), &r);
        // Adds the version to every failure message that follows in this pass.
        SCOPED_TRACE(version);
        EXPECT_FALSE(r.bSetAside) << r.strMessage;
        // The fields every version has.
        EXPECT_EQ(app->m_nDefStageWidth, 800);
        EXPECT_EQ(app->m_nDefStageHeight, 600);
        EXPECT_EQ(app->m_nPreviewBgBlue, 6);
        EXPECT_EQ(app->m_nUndoDepth, 40);
        EXPECT_EQ(app->m_nDefaultFps, 25);
        EXPECT_EQ(app->m_nOutputAdjustX, -3);
        EXPECT_EQ(Str(app->m_strLibraryName), "Mine.lv3");
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(app->m_nWinPos[i], 10 + i) << "m_nWinPos " << i;
        EXPECT_EQ(app->m_nDefFpsHundredths, 50);
        EXPECT_EQ(app->m_nDefSafeBlue, 12);
        EXPECT_EQ(app->m_nDefLength, 300);
        EXPECT_EQ(app->m_nLibThumbSize, 32);
        EXPECT_EQ(app->m_bAddOnce, 0);
        EXPECT_EQ(app->m_bPrefExtra, 1);
        EXPECT_EQ(Str(app->m_strFolder4), "/f/4");
        EXPECT_EQ(app->m_nPrefExtra, 6);
        EXPECT_EQ(app->m_bPrefChse, 1);
        EXPECT_EQ(List(app->m_arrStageSizes), (std::vector<std::string>{"100 x 50", "7 x 7"}));
        // The file holds ten layouts and the loader adds its own last two, so stored names end at
        // index 9 and built-in ones start at 10.
        ASSERT_EQ(app->m_arrLayoutNames.GetSize(), 12) << "ten stored, two appended";
        EXPECT_EQ(Str(app->m_arrLayoutNames.GetAt(9)), "Layout9");
        EXPECT_EQ(app->m_arrLayoutRightTopHeight.GetAt(9), 94u);
        EXPECT_EQ(Str(app->m_arrLayoutNames.GetAt(10)), "Full-screen Stage");
        // The fields of later versions.
        EXPECT_EQ(app->m_bAppendExtension, version >= 1 ? 0 : 1);
        // From here the stored values differ from the defaults, so each check shows whether the
        // field was read or filled in: 3 against 8 for the length of the recent list.
        EXPECT_EQ(app->m_nMaxRecent, version >= 2 ? 3 : 8);
        EXPECT_EQ(app->m_arrRecentFiles.GetSize(), version >= 2 ? 2 : 0);
        EXPECT_EQ(app->m_nUpdateDays, version >= 3 ? 9 : 5);
        EXPECT_EQ(app->m_nUpdateOption, version >= 3 ? 2 : 0);
        EXPECT_EQ(app->m_bAutoUpdate, version >= 3 ? 0 : 1);
        EXPECT_EQ(app->m_tLastCheck, version >= 3 ? 12345.5 : 0.0);
        EXPECT_EQ(app->m_bHQBlurFullSize, version >= 4 ? 0 : 1);
    }
}

TEST_F(PreferencesFile, StageSizeCountZeroGivesTheDefaultsAndNegativeNone)
{
    // Zero asks for the built-in list of 14, while a negative count stands for a list that is
    // really empty. Neither writes any names, so the fields after the count must still line up.
    for (const auto& [count, expected] : {std::pair{0, 14}, std::pair{-1, 0}, std::pair{1, 1}})
    {
        SOldFile f;
        f.stageSizeCount = count;
        SPrefsLoadResult r;
        auto app = Load(OldFileBytes(f), &r);
        EXPECT_FALSE(r.bSetAside);
        EXPECT_EQ(app->m_arrStageSizes.GetSize(), expected) << count;
    }
}

TEST_F(PreferencesFile, ColonAndDosLocationsComeBackAsPosixPaths)
{
    SOldFile f;
    f.libraryFolder = "Linux:srv:libs:";
    // The first part of a colon path names the volume. Linux is the root volume and disappears, so
    // Linux: alone becomes /, while another name goes under /Volumes. Spaces and dots inside a
    // part are kept.
    f.folders = {"Linux:srv:proj:", "", "Disk:renders:", "/already/posix", "Linux:", "x", "Linux:a b:c.d:"};
    // The same volume rule with backslashes between the parts. Upper and lower case stay as stored
    // and the separator at the end is dropped.
    f.libraryFolders = {"Linux:\\srv\\Libs\\Mine\\", "Disk:\\Libs\\", "/posix/libs"};
    f.recent = {"Linux:srv:proj:a.lp3"};
    auto app = Load(OldFileBytes(f));
    EXPECT_EQ(Str(app->m_strLibraryFolder), "/srv/libs");
    EXPECT_EQ(Str(app->m_strFolder1), "/srv/proj");
    EXPECT_EQ(Str(app->m_strFolder2), "") << "an empty folder stays empty";
    EXPECT_EQ(Str(app->m_strFolder3), "/Volumes/Disk/renders");
    EXPECT_EQ(Str(app->m_strFolder4), "/already/posix");
    EXPECT_EQ(Str(app->m_strFolder5), "/");
    EXPECT_EQ(Str(app->m_strFolder6), "x") << "text in no form stays as it is";
    EXPECT_EQ(Str(app->m_strFolder7), "/a b/c.d");
    EXPECT_EQ(List(app->m_arrLibraryFolders),
              (std::vector<std::string>{"/srv/Libs/Mine", "/Volumes/Disk/Libs", "/posix/libs"}));
    EXPECT_EQ(List(app->m_arrRecentFiles), std::vector<std::string>{"/srv/proj/a.lp3"});
}

TEST_F(PreferencesFile, AFifoInTheFilesPlaceIsSetAsideWithoutWaiting)
{
    auto app = NewApp();
    StTestFifo fifo(PrefsPath());
    SPrefsLoadResult r;
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a loader
    // that simply opened the path would hang the program at start-up.
    EXPECT_TRUE(fifo.ReturnsAtOnce([&] { r = LvLoadPreferences(*app, PrefsPath()); }));
    EXPECT_TRUE(r.bSetAside);
    EXPECT_EQ(Str(app->m_strLibraryName), "Default.lv3");
    EXPECT_EQ(app->m_nUndoDepth, 20);
}

TEST_F(PreferencesFile, DamagedFilesKeepWhatWasReadAndAreSetAside)
{
    const Bytes whole = OldFileBytes({});
    // Gives the position of the first match, so the cuts below follow the format when fields move.
    // It uses EXPECT and not ASSERT because gtest's ASSERT macros return without a value and
    // cannot stand in a lambda that returns one.
    auto offsetOf = [&](const std::string& text) {
        const auto it = std::search(whole.begin(), whole.end(), text.begin(), text.end());
        EXPECT_NE(it, whole.end()) << text;
        return std::size_t(it - whole.begin());
    };
    using Check = std::function<void(const CLvGlobal&)>;
    const struct
    {
        const char* where;
        // The number of bytes kept. Cutting at 3 ends inside the four-byte version number, so not
        // even the first field is whole.
        std::size_t cut;
        Check check;
    } cases[] = {
        {"at byte 3", 3,
         [&](const CLvGlobal& app) {
             EXPECT_EQ(app.m_nDefStageWidth, 640);
             EXPECT_EQ(Str(app.m_strLibraryName), "Default.lv3");
             EXPECT_EQ(app.m_bWinPosValid, 0) << "no window position was read";
         }},
        {"inside the library name", offsetOf("Mine.lv3") + 3,
         [&](const CLvGlobal& app) {
             EXPECT_EQ(app.m_nDefStageWidth, 800);
             EXPECT_EQ(app.m_nOutputAdjustY, 7);
             // The name was cut after three letters; such a part is not taken, while the numbers
             // before it stay.
             EXPECT_EQ(Str(app.m_strLibraryName), "Default.lv3");
             EXPECT_EQ(Str(app.m_strFolder1), Documents());
             EXPECT_EQ(app.m_arrStageSizes.GetSize(), 14);
         }},
        {"in the layouts", offsetOf("Layout6") + 2,
         [&](const CLvGlobal& app) {
             EXPECT_EQ(Str(app.m_strLibraryName), "Mine.lv3");
             EXPECT_EQ(app.m_bWinPosValid, 1);
             // Index 8 is the seventh value on disk, so 18 here shows that the reordering is also
             // done for a file cut later on.
             EXPECT_EQ(app.m_nWinPos[8], 18);
             EXPECT_EQ(List(app.m_arrStageSizes), (std::vector<std::string>{"100 x 50", "7 x 7"}));
             EXPECT_EQ(Str(app.m_arrLayoutNames.GetAt(0)), "Basic Layout")
                 << "six layouts read are not a list";
             EXPECT_EQ(app.m_bAppendExtension, 1);
         }},
        {"in the recent list", offsetOf("/p/new.lp3") + 4,
         [&](const CLvGlobal& app) {
             EXPECT_EQ(Str(app.m_arrLayoutNames.GetAt(0)), "Layout0");
             EXPECT_EQ(app.m_bAppendExtension, 0);
             EXPECT_EQ(app.m_nMaxRecent, 3);
             // The count of 2 and the first path were whole, but the list is taken over only when
             // all its entries can be read.
             EXPECT_EQ(app.m_arrRecentFiles.GetSize(), 0) << "half a list is no list";
             EXPECT_EQ(app.m_nUpdateDays, 5);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.where);
        // Removes the file set aside by the case before, so that the one found below comes from
        // this case.
        fs::remove(PrefsPath() + ".bad");
        SPrefsLoadResult r;
        std::unique_ptr<CLvGlobal> app;
        // The pointer is declared outside because the macro puts its statement in a block of its
        // own.
        ASSERT_NO_THROW(app = Load(Bytes(whole.begin(), whole.begin() + long(c.cut)), &r));
        // Read and set aside go together here: the file was opened and used as far as it went,
        // then moved away.
        EXPECT_TRUE(r.bFileRead);
        EXPECT_TRUE(r.bSetAside);
        EXPECT_NE(r.strMessage.find("Lumivorax3.prefs.bad"), std::string::npos) << r.strMessage;
        EXPECT_FALSE(fs::exists(PrefsPath()));
        EXPECT_EQ(ReadFileBytes(PrefsPath() + ".bad").size(), c.cut);
        EXPECT_EQ(app->m_arrLayoutNames.GetSize(), 12);
        EXPECT_GE(app->m_arrLibraryFolders.GetSize(), 1);
        // This flag is the last byte of a version 4 file, so no cut reaches it and the default
        // must stand.
        EXPECT_EQ(app->m_bHQBlurFullSize, 1);
        // In the last two cases the stored 1 lies before the cut and was read, and it must still
        // end up off.
        EXPECT_EQ(app->m_bSoftwareGL, 0);
        c.check(*app);
    }
}

TEST_F(PreferencesFile, OutOfRangeValuesAreClampedAfterLoading)
{
    using Field = int CLvGlobal::*;
    const struct
    {
        const char* name;
        Field field;
        // Each pair is a stored value and what loading gives. For the undo depth 4 becomes 5 and
        // 201 becomes 200, so its range is 5 to 200. The fps row stores 1000, which is still
        // allowed and stays.
        int low, lowGives, high, highGives;
    } cases[] = {
        {"undo depth", &CLvGlobal::m_nUndoDepth, 4, 5, 201, 200},
        {"recent files", &CLvGlobal::m_nMaxRecent, -1, 0, 17, 16},
        {"backups", &CLvGlobal::m_nMaxBackups, 0, 1, 101, 100},
        {"re-simulation quality", &CLvGlobal::m_nResimQuality, -1, 0, 17, 16},
        {"stage width", &CLvGlobal::m_nDefStageWidth, 1, 2, 8193, 8192},
        {"stage height", &CLvGlobal::m_nDefStageHeight, -5, 2, 9000, 8192},
        {"length", &CLvGlobal::m_nDefLength, 0, 1, 10001, 10000},
        {"fps", &CLvGlobal::m_nDefaultFps, 0, 1, 1000, 1000},
        {"hundredths", &CLvGlobal::m_nDefFpsHundredths, -1, 0, 100, 99},
        {"background red", &CLvGlobal::m_nDefBgRed, -1, 0, 256, 255},
        {"preview blue", &CLvGlobal::m_nPreviewBgBlue, -1, 0, 300, 255},
        {"overlay green", &CLvGlobal::m_nDefOverlayGreen, -9, 0, 256, 255},
        {"safe-area red", &CLvGlobal::m_nDefSafeRed, -1, 0, 999, 255},
    };
    for (const auto& c : cases)
    {
        for (const auto& [stored, expected] : {std::pair{c.low, c.lowGives}, std::pair{c.high, c.highGives}})
        {
            auto app = NewApp();
            // The field is changed after this call, since loading would put it back in range or
            // overwrite it. All other fields keep their defaults, so one field is tested at a
            // time.
            LvLoadPreferences(*app, PrefsPath() + ".none");
            (*app).*c.field = stored;
            auto loaded = Load(LvEncodePreferences(*app));
            // Member access binds tighter than .*, so c.field is taken first and then applied to
            // the loaded state.
            EXPECT_EQ((*loaded).*c.field, expected) << c.name << " stored as " << stored;
        }
    }
}

TEST_F(PreferencesFile, RecentListIsCutToItsLengthOldestFirst)
{
    auto app = NewApp();
    LvLoadPreferences(*app, PrefsPath() + ".none");
    for (int i = 0; i < 20; ++i)
        app->m_arrRecentFiles.Add(CLvString(("/p/" + std::to_string(i) + ".lp3").c_str()));
    // One above the limit, so it becomes 16 before the list is cut. Of 20 entries the first 4 go
    // and /p/4.lp3 leads; cutting to 17 first would have given another length.
    app->m_nMaxRecent = 17;
    auto loaded = Load(LvEncodePreferences(*app));
    ASSERT_EQ(loaded->m_arrRecentFiles.GetSize(), 16);
    EXPECT_EQ(Str(loaded->m_arrRecentFiles.GetAt(0)), "/p/4.lp3");
    EXPECT_EQ(Str(loaded->m_arrRecentFiles.GetAt(15)), "/p/19.lp3");
}

TEST_F(PreferencesFile, PreviewImagesAreTheFirstTenByNameAndTheIndexFollows)
{
    const std::string folder = AppFolder() + "/Preview Images";
    const struct
    {
        std::vector<std::string> files;
        // The stored index is fitted to the images found: 7 with three images becomes 2, the last
        // one, and a negative index or an empty folder gives -1. With twelve files ten are kept,
        // and 9 is still valid.
        int stored;
        int expected;
        // Names are sorted before they are cut to ten, so k.png and l.png drop out although they
        // were created first. Other file types and the upper-case x.JPG are not taken.
        std::vector<std::string> names;
    } cases[] = {
        {{"c.png", "a.jpg", "b.png", "notes.txt", "x.JPG"}, 7, 2, {"a.jpg", "b.png", "c.png"}},
        {{}, 3, -1, {}},
        {{"a.jpg"}, -7, -1, {"a.jpg"}},
        {{"l.png", "k.png", "j.png", "i.png", "h.png", "g.png", "f.png", "e.png", "d.png", "c.png", "b.png",
          "a.png"},
         9,
         9,
         {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png", "g.png", "h.png", "i.png", "j.png"}},
    };
    for (const auto& c : cases)
    {
        fs::remove_all(folder);
        // A folder whose name ends like an image; it must not appear in the list.
        fs::create_directories(folder + "/sub.png");
        for (const std::string& name : c.files)
            std::ofstream(folder + "/" + name) << "x";
        auto app = NewApp();
        LvLoadPreferences(*app, PrefsPath() + ".none");
        // Set after the defaults are loaded and before encoding, so that the index in the file is
        // exactly the one from the table.
        app->m_nPreviewImage = c.stored;
        auto loaded = Load(LvEncodePreferences(*app));
        EXPECT_EQ(List(loaded->m_arrPreviewImages), c.names);
        EXPECT_EQ(loaded->m_nPreviewImage, c.expected) << c.files.size() << " images, stored " << c.stored;
    }
}

TEST_F(PreferencesFile, AltAtLaunchKeepsAutomaticUpdatesOffForTheRun)
{
    SOldFile f;
    f.autoUpdate = 1;
    WriteFileBytes(PrefsPath(), OldFileBytes(f));
    auto app = NewApp();
    app->m_bAutoUpdate = 0; // what the constructor does with Alt held
    LvLoadPreferences(*app, PrefsPath());
    // The file says 1, yet a 0 already in the state wins over it.
    EXPECT_EQ(app->m_bAutoUpdate, 0);
    ASSERT_TRUE(LvSavePreferences(*app, PrefsPath()).bSaved);
    auto next = NewApp();
    LvLoadPreferences(*next, PrefsPath());
    // This state did not have the flag cleared before loading, so the 0 comes from the file saved
    // above.
    EXPECT_EQ(next->m_bAutoUpdate, 0) << "the value written at quit";
}

TEST_F(PreferencesFile, DeletedPreferencesAreNotWrittenAgain)
{
    auto app = NewApp();
    app->m_bPrefsDeleted = 1;
    const SPrefsSaveResult r = LvSavePreferences(*app, PrefsPath());
    // Writing nothing counts as success, so the caller has no error to show.
    EXPECT_TRUE(r.bSaved);
    EXPECT_FALSE(fs::exists(PrefsPath()));
}

TEST_F(PreferencesFile, FailedSaveLeavesTheOldFileWhole)
{
    auto app = NewApp();
    LvLoadPreferences(*app, PrefsPath() + ".none");
    // These bytes differ from the state being saved, so an old file that was overwritten could not
    // pass for an untouched one.
    const Bytes old = OldFileBytes({});
    WriteFileBytes(PrefsPath(), old);

    // A folder that takes no new files (the superuser may write anyway).
    ASSERT_EQ(chmod(home.Path().c_str(), 0500), 0);
    const SPrefsSaveResult readOnly = LvSavePreferences(*app, PrefsPath());
    // Put back at once, because the second half of the test writes into this folder again.
    chmod(home.Path().c_str(), 0700);
    if (geteuid() != 0)
    {
        EXPECT_FALSE(readOnly.bSaved);
        EXPECT_FALSE(readOnly.strError.empty());
    }
    // For the superuser the save may have gone through, so no particular content is expected then.
    EXPECT_EQ(ReadFileBytes(PrefsPath()), geteuid() != 0 ? old : ReadFileBytes(PrefsPath()));

    // A disk that fills up part-way, which stops everyone.
    WriteFileBytes(PrefsPath(), old);
    // Declared outside the block so that the result outlives the size limit, which must end before
    // files are handled normally again.
    SPrefsSaveResult full;
    {
        StFileSizeLimit diskFull(64);
        full = LvSavePreferences(*app, PrefsPath());
    }
    EXPECT_FALSE(full.bSaved);
    EXPECT_FALSE(full.strError.empty());
    // Part of the new content was written before the limit was hit, so this holds only if the old
    // file is replaced after the new one is complete.
    EXPECT_EQ(ReadFileBytes(PrefsPath()), old);
}
