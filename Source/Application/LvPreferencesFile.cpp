/*
 * Moves the preferences between CLvGlobal and one binary file that holds bare values in a fixed
 * order, with no tags or offsets. LvReadPreferences and LvEncodePreferences must therefore walk
 * the same fields in the same order and widths. A load reads the whole file into memory, puts
 * defaults into app, lays the file's values over them and ends with LvFinishPreferences, which
 * brings values into range. A save encodes everything in memory first and only then replaces the
 * file. Layouts are kept as six parallel lists, one of names and five of sizes, which have to stay
 * equally long.
 */
#include "LvPreferencesFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AtomicFile.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "Folders.h"
#include "PathForms.h"
#include "UniqueFd.h"

#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;

const char* const LV_DEFAULT_STAGE_SIZES[14] = {
    "320 x 240", "640 x 480", "648 x 480", "648 x 486",  "720 x 480",  "720 x 486",   "720 x 540",
    "720 x 576", "768 x 576", "864 x 480", "1024 x 576", "1280 x 720", "1440 x 1080", "1920 x 1080",
};

namespace
{
// One row of the layout table. The five numbers stand in the order of the file and of
// LayoutArrays, so a change of order here has to be made there too.
struct SLayout
{
    const char* name;
    std::uint32_t leftWidth, middleWidth, leftTopHeight, middleTopHeight, rightTopHeight;
};

// The ten layouts a new user gets; the last one doubles as layouts 10 and 11, which the
// renderer hand-off of the stage uses and which are never stored. The layers panel's divider
// at 420 leaves it four rows below the toolbar strip of an 800-pixel window.
const SLayout LV_DEFAULT_LAYOUTS[kPrefsStoredLayouts] = {
    {"Basic Layout", 160, 810, 420, 664, 280},      {"No Library", 160, 985, 420, 798, 280},
    {"Full-screen Stage", 3, 985, 420, 968, 280},   {"Big Hierarchy", 338, 810, 420, 665, 280},
    {"Bigger Stage", 161, 906, 420, 665, 280},      {"Big Graph", 160, 810, 420, 141, 335},
    {"Big Layers Window", 160, 810, 805, 664, 280}, {"All Preview", 9, 17, 420, 664, 607},
    {"Bigger Graph", 160, 971, 420, 204, 280},      {"Big Library", 3, 621, 420, 663, 564},
};
// Holds the same numbers as the third default row. SetLayouts appends it twice after the stored
// layouts, and LvEncodePreferences leaves those two out.
const SLayout kRendererLayout = {"Full-screen Stage", 3, 985, 420, 968, 280};

// The file keeps the window's dividers in another order than m_nWinPos does.
constexpr int WINPOS_FILE_ORDER[9] = {0, 1, 2, 3, 4, 6, 8, 5, 7};

// A preferences file is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxPrefsFileBytes = 16u << 20;

// Collects layouts away from app while a file is being read, so that an exception halfway leaves
// app's own layouts alone. Both Add methods extend all six lists together, which is why one index
// fits them all.
struct SLayoutArrays
{
    CLvStringArray names;
    CLvDWordArray arr[5];

    void Add(const CLvString& name, const std::uint32_t (&values)[5])
    {
        names.Add(name);
        for (int i = 0; i < 5; ++i)
            arr[i].Add(values[i]);
    }
    void Add(const SLayout& l)
    {
        const std::uint32_t values[5] = {l.leftWidth, l.middleWidth, l.leftTopHeight, l.middleTopHeight,
                                         l.rightTopHeight};
        Add(CLvString(l.name), values);
    }
};

// Gives the five size lists numbers, so that loops can fill them: 0 and 1 are the widths, 2 to 4
// the heights. The index is not checked and must be 0 to 4.
CLvDWordArray* LayoutArrays(CLvGlobal& app, int i)
{
    CLvDWordArray* arrays[5] = {&app.m_arrLayoutLeftWidth, &app.m_arrLayoutMiddleWidth,
                                &app.m_arrLayoutLeftTopHeight, &app.m_arrLayoutMiddleTopHeight,
                                &app.m_arrLayoutRightTopHeight};
    return arrays[i];
}

// Replaces all layouts at once. With the ten stored layouts at indexes 0 to 9, the two renderer
// copies land at 10 and 11; a different number of layouts passed in would shift them.
void SetLayouts(CLvGlobal& app, const SLayoutArrays& layouts)
{
    app.m_arrLayoutNames.RemoveAll();
    for (int i = 0; i < 5; ++i)
        LayoutArrays(app, i)->RemoveAll();
    for (int n = 0; n < layouts.names.GetSize(); ++n)
    {
        app.m_arrLayoutNames.Add(layouts.names.GetAt(n));
        for (int i = 0; i < 5; ++i)
            LayoutArrays(app, i)->Add(layouts.arr[i].GetAt(n));
    }
    for (int extra = 0; extra < 2; ++extra)
    {
        app.m_arrLayoutNames.Add(CLvString(kRendererLayout.name));
        const std::uint32_t values[5] = {kRendererLayout.leftWidth, kRendererLayout.middleWidth,
                                         kRendererLayout.leftTopHeight, kRendererLayout.middleTopHeight,
                                         kRendererLayout.rightTopHeight};
        for (int i = 0; i < 5; ++i)
            LayoutArrays(app, i)->Add(values[i]);
    }
}

void SetDefaultLayouts(CLvGlobal& app)
{
    SLayoutArrays layouts;
    for (const SLayout& l : LV_DEFAULT_LAYOUTS)
        layouts.Add(l);
    SetLayouts(app, layouts);
}

void SetDefaultStageSizes(CLvStringArray& sizes)
{
    sizes.RemoveAll();
    for (const char* size : LV_DEFAULT_STAGE_SIZES)
        sizes.Add(CLvString(size));
}

// Numbers the seven folder members 0 to 6 for loops; the index is not checked.
CLvString* Folders(CLvGlobal& app, int i)
{
    CLvString* folders[7] = {&app.m_strFolder1, &app.m_strFolder2, &app.m_strFolder3, &app.m_strFolder4,
                             &app.m_strFolder5, &app.m_strFolder6, &app.m_strFolder7};
    return folders[i];
}

std::string DefaultLibraryFolder(const CLvGlobal& app)
{
    return LvAppFolder(app) + "/Emitter Libraries";
}

// The seven folders start in the documents folder; never in the program's own folder, which
// the user cannot write to.
std::string DefaultDocumentsFolder()
{
    std::string folder;
    if (FindFolder(LvFolder::kDocuments, folder, false) && !folder.empty())
        return folder;
    // HOME counts only when it is an absolute path, since a relative one would change its meaning
    // with the current directory. The last resort is the root, so the result is never empty.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    return "/";
}

// Applied to paths as they are read. Saving writes the member's text unchanged, so a path stored
// in another form is written back in its converted form.
CLvString StoredPath(const CLvString& text)
{
    return CLvString(StoredPathToPosix(std::string(text)).c_str());
}

// Readers of one value each; a value is stored only once it was read whole.
int ReadInt(CLvArchive& ar)
{
    // The fixed-width local selects the same archive format that the i32 helper of
    // LvEncodePreferences writes.
    std::int32_t v = 0;
    ar >> v;
    return v;
}
unsigned char ReadByte(CLvArchive& ar)
{
    std::uint8_t v = 0;
    ar >> v;
    return v;
}
CLvString ReadText(CLvArchive& ar)
{
    CLvString s;
    ar >> s;
    return s;
}
CLvString ReadPath(CLvArchive& ar)
{
    return StoredPath(ReadText(ar));
}

// "int n, n strings"; every string takes at least one byte, so a count the rest of the file
// cannot hold is refused before anything is allocated for it.
bool ReadStringList(CLvArchive& ar, CLvStringArray& out, bool bPaths)
{
    const int count = ReadInt(ar);
    // The target is emptied before the strings are read, so an exception in the loop leaves it
    // incomplete. Callers pass a local list and copy it to app afterwards.
    out.RemoveAll();
    if (count < 0)
        return false;
    ar.CheckRemaining(static_cast<std::uint64_t>(count), 1);
    for (int i = 0; i < count; ++i)
        out.Add(bPaths ? ReadPath(ar) : ReadText(ar));
    return count > 0;
}

void WriteText(CLvArchive& ar, const CLvString& s)
{
    ar << s;
}
void WriteList(CLvArchive& ar, const CLvStringArray& list)
{
    // An empty list is written as the count 0. For library folders and recent files that reads
    // back as empty, but for the stage sizes LvReadPreferences takes it as the default sizes.
    ar << static_cast<std::int32_t>(list.GetSize());
    for (int i = 0; i < list.GetSize(); ++i)
        ar << list.GetAt(i);
}

int Clamp(int v, int lo, int hi)
{
    return std::clamp(v, lo, hi);
}

// Brings numbers from the file into the ranges used here, whether the file was whole, damaged or
// absent. It has to run after decoding, or the file's values would overwrite the corrected ones.
void ClampLoadedValues(CLvGlobal& app)
{
    app.m_nUndoDepth = Clamp(app.m_nUndoDepth, 5, 200);
    // The limit is corrected first because the trim below depends on it. With 20 recent files and
    // a stored limit of 50, the limit becomes 16, extra is 4 and the first four entries go.
    app.m_nMaxRecent = Clamp(app.m_nMaxRecent, 0, 16);
    // The list is kept oldest first: the oldest go.
    if (const int extra = app.m_arrRecentFiles.GetSize() - app.m_nMaxRecent; extra > 0)
        app.m_arrRecentFiles.RemoveAt(0, extra);
    app.m_nMaxBackups = Clamp(app.m_nMaxBackups, 1, 100);
    app.m_nResimQuality = Clamp(app.m_nResimQuality, 0, 16);
    app.m_nDefStageWidth = Clamp(app.m_nDefStageWidth, 2, 8192);
    app.m_nDefStageHeight = Clamp(app.m_nDefStageHeight, 2, 8192);
    app.m_nDefLength = Clamp(app.m_nDefLength, 1, 10000);
    // Only a lower bound: a rate of 0 or less becomes 1, and larger rates are kept.
    app.m_nDefaultFps = std::max(app.m_nDefaultFps, 1);
    app.m_nDefFpsHundredths = Clamp(app.m_nDefFpsHundredths, 0, 99);
    // Pointers let one loop correct the members in place. m_bPreviewBgCustom is stored among the
    // colours but is a flag, so it is not in this list.
    for (int* c :
         {&app.m_nDefBgRed, &app.m_nDefBgGreen, &app.m_nDefBgBlue, &app.m_nPreviewBgRed,
          &app.m_nPreviewBgGreen, &app.m_nPreviewBgBlue, &app.m_nDefOverlayRed, &app.m_nDefOverlayGreen,
          &app.m_nDefOverlayBlue, &app.m_nDefSafeRed, &app.m_nDefSafeGreen, &app.m_nDefSafeBlue})
        *c = Clamp(*c, 0, 255);
}

// False means that no file was found, and the caller then uses the defaults without a message.
// True with empty data means that something is there but cannot be used; decoding then fails at
// the first value, which leads to the set-aside path.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& data)
{
    data.clear();
    // A FIFO or device in the file's place is never opened for reading (that could wait for
    // ever); like a folder there, it is read as empty and so set aside as damaged.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(OpenRegularFileStream(path), &std::fclose);
    // No stream can mean an absent file or one that could not be opened. The status tells them
    // apart; if the status itself cannot be had, the file counts as absent.
    if (!in)
    {
        std::error_code ec;
        return fs::exists(fs::status(path, ec));
    }
    struct stat info
    {
    };
    // Checked before reading, so a huge file costs no memory. The limit is 16 x 1048576 = 16777216
    // bytes.
    if (::fstat(fileno(in.get()), &info) != 0 ||
        static_cast<std::uint64_t>(info.st_size) > kMaxPrefsFileBytes)
        return true; // read as empty: set aside like any other damaged file
    char buffer[65536];
    std::size_t n = 0;
    // The size is tested again here because the file can grow after fstat. At most one buffer of
    // 65536 bytes is added past the limit before the loop stops.
    while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0 && data.size() <= kMaxPrefsFileBytes)
        data.insert(data.end(), buffer, buffer + n);
    // A read error or an oversized result drops what was read, so a partial file is never decoded
    // as if it were whole.
    if (std::ferror(in.get()) || data.size() > kMaxPrefsFileBytes)
        data.clear();
    return true;
}
} // namespace

std::string LvAppFolder(const CLvGlobal& app)
{
    const std::string folder(app.m_strAppFolder);
    return folder.empty() ? DataFolder() : folder;
}

std::string Lv_DefaultLayoutName(int n)
{
    return n >= 0 && n < kPrefsStoredLayouts ? LV_DEFAULT_LAYOUTS[n].name : std::string();
}

std::string LvPreferencesPath()
{
    std::string folder;
    if (!FindFolder(LvFolder::kPreferences, folder, true))
        return {};
    return folder + "/" + kPrefsFileName;
}

// Covers only the fields set here. Other numbers and flags keep what app already holds, so a load
// relies on app arriving with its initial values. The library folder list is also left alone;
// LvFinishPreferences fills it if it is still empty.
void LvApplyPreferenceDefaults(CLvGlobal& app)
{
    // Stays 0 until LvReadPreferences has all nine window values, so a file that ends before them
    // does not place the window.
    app.m_bWinPosValid = 0;
    app.m_strLibraryName = "Default.lv3";
    app.m_strLibraryFolder = DefaultLibraryFolder(app).c_str();
    const std::string documents = DefaultDocumentsFolder();
    for (int i = 0; i < 7; ++i)
        *Folders(app, i) = documents.c_str();
    SetDefaultLayouts(app);
    SetDefaultStageSizes(app.m_arrStageSizes);
}

// The order of the statements is the file format: moving, adding or dropping one read shifts every
// value after it. Single fields go straight into app, so those read before an exception are kept;
// lists and the window position pass through locals first.
void LvReadPreferences(CLvGlobal& app, CLvArchive& ar)
{
    int version = 0;
    app.m_nDefStageWidth = ReadInt(ar);
    // A file beginning 4, 640 is version 4 with a width of 640. One beginning 640, 480 has no
    // version: version stays 0, 640 is already the width and the versioned blocks at the end are
    // skipped. The format version must therefore stay below any stage width a file can hold.
    if (app.m_nDefStageWidth <= kPrefsFormatVersion)
    {
        // Older files begin with the stage width, which is always larger than any version.
        version = app.m_nDefStageWidth;
        app.m_nDefStageWidth = ReadInt(ar);
    }
    app.m_nDefStageHeight = ReadInt(ar);
    for (int* v : {&app.m_nDefBgRed, &app.m_nDefBgGreen, &app.m_nDefBgBlue, &app.m_nPreviewBgRed,
                   &app.m_nPreviewBgGreen, &app.m_nPreviewBgBlue, &app.m_bPreviewBgCustom, &app.m_nUndoDepth,
                   &app.m_nResimQuality, &app.m_nDefaultFps})
        *v = ReadInt(ar);
    // Flags take one byte and the numbers around them four, so a field cannot move between these
    // lists without changing the format.
    for (unsigned char* b : {&app.m_bAdditivePremult, &app.m_bPathKeysCurved, &app.m_bNoDeleteConfirm})
        *b = ReadByte(ar);
    app.m_nOutputAdjustX = ReadInt(ar);
    app.m_nOutputAdjustY = ReadInt(ar);
    for (unsigned char* b : {&app.m_bOutputAdjustW, &app.m_bOutputAdjustH, &app.m_bPrefChsa})
        *b = ReadByte(ar);
    app.m_strLibraryName = ReadText(ar);
    app.m_strLibraryFolder = ReadPath(ar);
    int winPos[9] = {};
    // The table gives the slot for each value as it arrives: the first five go to slots 0 to 4,
    // then the sixth to 6, the seventh to 8, the eighth to 5 and the ninth to 7.
    for (int i : WINPOS_FILE_ORDER)
        winPos[i] = ReadInt(ar);
    // The window goes where the file says only when the file said it whole.
    std::copy(std::begin(winPos), std::end(winPos), app.m_nWinPos);
    app.m_bWinPosValid = 1;
    // The value does not survive the load, since LvFinishPreferences sets it to 0, but the byte
    // has to be consumed to keep the following reads in place.
    app.m_bSoftwareGL = ReadByte(ar);
    for (int* v : {&app.m_nDefFpsHundredths, &app.m_nDefOverlayRed, &app.m_nDefOverlayGreen,
                   &app.m_nDefOverlayBlue, &app.m_nDefSafeRed, &app.m_nDefSafeGreen, &app.m_nDefSafeBlue,
                   &app.m_nDefLength, &app.m_nMaxBackups, &app.m_nLibThumbSize})
        *v = ReadInt(ar);
    app.m_bImportOption = ReadByte(ar);
    app.m_nImportMode = ReadInt(ar);
    app.m_nExportMode = ReadInt(ar);
    for (unsigned char* b :
         {&app.m_bDataKeysCurved, &app.m_bBackToSelect, &app.m_bAddOnce, &app.m_bPrefExtra})
        *b = ReadByte(ar);
    for (int i = 0; i < 7; ++i)
        *Folders(app, i) = ReadPath(ar);
    app.m_nPrefExtra = ReadInt(ar);
    for (unsigned char* b : {&app.m_bDefFields, &app.m_bDefUpperFirst, &app.m_bPrefChse})
        *b = ReadByte(ar);
    // Cannot be checked yet, because the list of preview images it points into is only built in
    // LvFinishPreferences.
    app.m_nPreviewImage = ReadInt(ar);

    // A count of 0 means the default sizes, a negative one an empty list.
    CLvStringArray sizes;
    // Read by hand rather than with ReadStringList, which treats a count of 0 as a plain empty
    // list.
    const int sizeCount = ReadInt(ar);
    if (sizeCount == 0)
    {
        SetDefaultStageSizes(sizes);
    }
    else if (sizeCount > 0)
    {
        // Each string needs at least one byte, so a count larger than the bytes left is refused
        // before the loop starts.
        ar.CheckRemaining(static_cast<std::uint64_t>(sizeCount), 1);
        for (int i = 0; i < sizeCount; ++i)
            sizes.Add(ReadText(ar));
    }
    // Reached only when all sizes were read, so an exception above leaves the default sizes in
    // app.
    app.m_arrStageSizes.RemoveAll();
    for (int i = 0; i < sizes.GetSize(); ++i)
        app.m_arrStageSizes.Add(sizes.GetAt(i));

    CLvStringArray libraryFolders;
    ReadStringList(ar, libraryFolders, true);
    app.m_arrLibraryFolders.RemoveAll();
    for (int i = 0; i < libraryFolders.GetSize(); ++i)
        app.m_arrLibraryFolders.Add(libraryFolders.GetAt(i));

    // All ten names and their fifty numbers must arrive before SetLayouts runs. A file that ends
    // in the seventh layout thus keeps the ten default layouts, not six new ones mixed with old.
    SLayoutArrays layouts;
    for (int n = 0; n < kPrefsStoredLayouts; ++n)
    {
        const CLvString name = ReadText(ar);
        std::uint32_t values[5];
        for (std::uint32_t& v : values)
            ar >> v;
        layouts.Add(name, values);
    }
    SetLayouts(app, layouts);

    // The version blocks build on each other: a version 2 file supplies this byte and the recent
    // files, and leaves the update settings and the blur flag as app had them.
    if (version >= 1)
        app.m_bAppendExtension = ReadByte(ar);
    if (version >= 2)
    {
        app.m_nMaxRecent = ReadInt(ar);
        CLvStringArray recent;
        ReadStringList(ar, recent, true);
        for (int i = 0; i < recent.GetSize(); ++i)
            app.m_arrRecentFiles.Add(recent.GetAt(i));
    }
    if (version >= 3)
    {
        app.m_nUpdateDays = ReadInt(ar);
        app.m_nUpdateOption = ReadInt(ar);
        // Alt held at launch cleared the flag for this run; the file must not turn it back on.
        const int autoUpdate = ReadInt(ar);
        if (app.m_bAutoUpdate != 0)
            app.m_bAutoUpdate = autoUpdate;
        // Read into a local first, so the stored time of the last check changes only when the
        // value is complete.
        double lastCheck = 0;
        ar >> lastCheck;
        app.m_tLastCheck = lastCheck;
    }
    if (version >= 4)
        app.m_bHQBlurFullSize = ReadByte(ar);
}

void LvFindPreviewImages(CLvGlobal& app)
{
    app.m_arrPreviewImages.RemoveAll();
    std::vector<std::string> names;
    std::error_code ec;
    // The error code forms do not throw. A missing folder sets ec at once, the loop does not run
    // and the image list stays empty.
    for (fs::directory_iterator it(LvAppFolder(app) + "/Preview Images", ec), end; !ec && it != end;
         it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        // The test is case-sensitive and looks anywhere in the name: "Sky.jpg" is taken, "Sky.JPG"
        // is not. Folders are left out even if their names match.
        if (it->is_regular_file(ec) &&
            (name.find(".jpg") != std::string::npos || name.find(".png") != std::string::npos))
            names.push_back(name);
    }
    // A folder here has no order of its own; by name the menu is the same on every machine.
    std::sort(names.begin(), names.end());
    // Cut only after sorting, so the first ten names by order remain, not whichever ten the folder
    // listed first.
    if (names.size() > kMaxPreviewImages)
        names.resize(kMaxPreviewImages);
    for (const std::string& name : names)
        app.m_arrPreviewImages.Add(CLvString(name.c_str()));
}

void LvFinishPreferences(CLvGlobal& app)
{
    // Covers a run without a file, a file that ended before this list and a file whose list was
    // empty.
    if (app.m_arrLibraryFolders.GetSize() == 0)
        app.m_arrLibraryFolders.Add(CLvString(DefaultLibraryFolder(app).c_str()));
    LvFindPreviewImages(app);
    // Needs the image list built just above. Three images allow -1 to 2; with none, both bounds
    // are -1 and so is the result.
    app.m_nPreviewImage = Clamp(app.m_nPreviewImage, -1, app.m_arrPreviewImages.GetSize() - 1);
    ClampLoadedValues(app);
    // Comes after decoding on purpose: each load ends with this flag off, whatever the file held.
    app.m_bSoftwareGL = 0;
}

bool LvDecodePreferences(CLvGlobal& app, const std::uint8_t* data, std::size_t size,
                         const std::string& fileName)
{
    // Whatever a damaged file does not reach keeps what a run without a file has.
    LvApplyPreferenceDefaults(app);
    // Catching everything keeps exceptions from the archive, and others such as a failed
    // allocation, away from the caller. Empty data fails at the first read and returns false with
    // the defaults in place.
    try
    {
        CLvArchive ar;
        // The first argument sets the direction: 0 reads from the given bytes, while
        // LvEncodePreferences passes 1 to write.
        ar.CreateMemory(0, data, size);
        ar.SetFileName(fileName.c_str());
        LvReadPreferences(app, ar);
        return true;
    }
    catch (...)
    {
        // The fields read whole are kept; the lists were replaced only when read whole.
        return false;
    }
}

SPrefsLoadResult LvLoadPreferences(CLvGlobal& app, const std::string& path)
{
    SPrefsLoadResult result;
    const std::string file = path.empty() ? LvPreferencesPath() : path;
    std::vector<std::uint8_t> data;
    if (file.empty() || !ReadWholeFile(file, data))
    {
        LvApplyPreferenceDefaults(app);
    }
    else
    {
        // Set before decoding, so it says that something was found at the path, even if its
        // contents turn out to be damaged.
        result.bFileRead = true;
        if (!LvDecodePreferences(app, data.data(), data.size(), file))
        {
            result.bSetAside = true;
            const std::string aside = file + kPrefsSetAsideSuffix;
            std::error_code ec;
            // Moves the damaged file out of the way, so the next save writes a new one at the
            // usual path. An earlier set-aside file of the same name is replaced. A failed rename
            // is not fatal: the message then leaves out the sentence about the kept file.
            fs::rename(file, aside, ec);
            result.strMessage =
                "The preferences file could not be read whole: the settings it did not hold are back "
                "to their defaults.";
            if (!ec)
                result.strMessage +=
                    "\rThe damaged file was kept as \"" + fs::path(aside).filename().string() + "\".";
        }
    }
    // Runs after each outcome, so defaults and partly read values go through the same range checks
    // as a whole file.
    LvFinishPreferences(app);
    return result;
}

std::vector<std::uint8_t> LvEncodePreferences(const CLvGlobal& app)
{
    CLvArchive ar;
    ar.CreateMemory(1);
    // The casts fix the width of each value in the file. Without them the type of the member would
    // choose the archive operator, and changing a member's type would silently change the format.
    auto i32 = [&](int v) { ar << static_cast<std::int32_t>(v); };
    auto u8 = [&](unsigned char v) { ar << static_cast<std::uint8_t>(v); };
    // Has to be the first value, since LvReadPreferences decides by it whether the file has a
    // version at all.
    i32(kPrefsFormatVersion);
    for (int v : {app.m_nDefStageWidth, app.m_nDefStageHeight, app.m_nDefBgRed, app.m_nDefBgGreen,
                  app.m_nDefBgBlue, app.m_nPreviewBgRed, app.m_nPreviewBgGreen, app.m_nPreviewBgBlue,
                  app.m_bPreviewBgCustom, app.m_nUndoDepth, app.m_nResimQuality, app.m_nDefaultFps})
        i32(v);
    for (unsigned char b : {app.m_bAdditivePremult, app.m_bPathKeysCurved, app.m_bNoDeleteConfirm})
        u8(b);
    i32(app.m_nOutputAdjustX);
    i32(app.m_nOutputAdjustY);
    for (unsigned char b : {app.m_bOutputAdjustW, app.m_bOutputAdjustH, app.m_bPrefChsa})
        u8(b);
    WriteText(ar, app.m_strLibraryName);
    WriteText(ar, app.m_strLibraryFolder);
    // Uses the same table as the reader, so slot 6 is written sixth and is read back into slot 6.
    for (int i : WINPOS_FILE_ORDER)
        i32(app.m_nWinPos[i]);
    // Written although a load resets it, because the reader expects a byte here.
    u8(app.m_bSoftwareGL);
    for (int v : {app.m_nDefFpsHundredths, app.m_nDefOverlayRed, app.m_nDefOverlayGreen,
                  app.m_nDefOverlayBlue, app.m_nDefSafeRed, app.m_nDefSafeGreen, app.m_nDefSafeBlue,
                  app.m_nDefLength, app.m_nMaxBackups, app.m_nLibThumbSize})
        i32(v);
    u8(app.m_bImportOption);
    i32(app.m_nImportMode);
    i32(app.m_nExportMode);
    for (unsigned char b : {app.m_bDataKeysCurved, app.m_bBackToSelect, app.m_bAddOnce, app.m_bPrefExtra})
        u8(b);
    for (const CLvString* folder :
         {&app.m_strFolder1, &app.m_strFolder2, &app.m_strFolder3, &app.m_strFolder4, &app.m_strFolder5,
          &app.m_strFolder6, &app.m_strFolder7})
        WriteText(ar, *folder);
    i32(app.m_nPrefExtra);
    for (unsigned char b : {app.m_bDefFields, app.m_bDefUpperFirst, app.m_bPrefChse})
        u8(b);
    i32(app.m_nPreviewImage);
    WriteList(ar, app.m_arrStageSizes);
    WriteList(ar, app.m_arrLibraryFolders);
    // Repeats the order of LayoutArrays, which cannot be called here because it takes a CLvGlobal
    // that is not const. The two lists must be changed together.
    const CLvDWordArray* arrays[5] = {&app.m_arrLayoutLeftWidth, &app.m_arrLayoutMiddleWidth,
                                      &app.m_arrLayoutLeftTopHeight, &app.m_arrLayoutMiddleTopHeight,
                                      &app.m_arrLayoutRightTopHeight};
    for (int n = 0; n < kPrefsStoredLayouts; ++n)
    {
        // The reader expects exactly ten layouts, so missing ones are filled from the default
        // table. If app holds only eight names, rows 8 and 9 get the default names. The loop below
        // tests each size list separately, so one short list does not affect the others.
        const bool have = n < app.m_arrLayoutNames.GetSize();
        const SLayout& def = LV_DEFAULT_LAYOUTS[n];
        WriteText(ar, have ? app.m_arrLayoutNames.GetAt(n) : CLvString(def.name));
        const std::uint32_t defaults[5] = {def.leftWidth, def.middleWidth, def.leftTopHeight,
                                           def.middleTopHeight, def.rightTopHeight};
        for (int i = 0; i < 5; ++i)
            ar << (n < arrays[i]->GetSize() ? arrays[i]->GetAt(n) : defaults[i]);
    }
    // From here on the fields follow the versions that brought them: this flag 1, the recent files
    // 2, the update settings 3, the blur flag 4. A new field belongs at the very end, with a
    // higher kPrefsFormatVersion and a matching block in LvReadPreferences.
    u8(app.m_bAppendExtension);
    i32(app.m_nMaxRecent);
    WriteList(ar, app.m_arrRecentFiles);
    i32(app.m_nUpdateDays);
    i32(app.m_nUpdateOption);
    i32(app.m_bAutoUpdate);
    ar << app.m_tLastCheck;
    u8(app.m_bHQBlurFullSize);
    return ar.GetMemoryData();
}

SPrefsSaveResult LvSavePreferences(const CLvGlobal& app, const std::string& path)
{
    SPrefsSaveResult result;
    // Reports success without writing, so that quitting does not bring back a file the user
    // deleted.
    if (app.m_bPrefsDeleted)
    {
        result.bSaved = true;
        return result;
    }
    const std::string file = path.empty() ? LvPreferencesPath() : path;
    if (file.empty())
    {
        result.strError = "The preferences folder could not be made.";
        return result;
    }
    try
    {
        // The bytes are complete before the file is touched, so an exception while encoding leaves
        // the old file as it was.
        const std::vector<std::uint8_t> data = LvEncodePreferences(app);
        std::string error;
        result.bSaved = SaveFileAtomically(file, data.data(), data.size(), &error);
        if (!result.bSaved)
            result.strError = "The preferences could not be saved (" + error + ").";
    }
    catch (...)
    {
        result.strError = "The preferences could not be saved.";
    }
    return result;
}
