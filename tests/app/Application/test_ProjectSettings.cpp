// The project-settings file and the rules of the project settings: number reading in any
// locale, frame rates, stage-size entries, and where the values come from and go back to.
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <tuple>
#include <memory>
#include <string>

#include "CLvGlobal.h"
#include "CLvStringArray.h"
#include "CProjectSettings.h"
#include "CStageModel.h"
#include "LvTestFolders.h"
#include "support_AppFiles.h"

namespace fs = std::filesystem;

namespace
{
using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A stream over text, as a file the reader opened.
File TextFile(const std::string& text)
{
    // tmpfile opens in binary update mode, so CR LF pairs stay as written, and the file vanishes
    // when the pointer closes it.
    File f(std::tmpfile(), std::fclose);
    std::fputs(text.c_str(), f.get());
    // C requires a repositioning between writing and reading the same stream, and the reader has
    // to start at the first line.
    std::rewind(f.get());
    return f;
}

std::string Written(const CProjectSettings& s)
{
    File f(std::tmpfile(), std::fclose);
    LvWriteProjectSettings(f.get(), s);
    std::rewind(f.get());
    std::string text;
    // An int, because EOF must stay distinct from every byte value.
    for (int c; (c = std::fgetc(f.get())) != EOF;)
        text += static_cast<char>(c);
    return text;
}

// Every working value away from its default and from the others.
CProjectSettings Distinct()
{
    CProjectSettings s;
    s.m_bBlur = 1;
    s.m_bBlurPreview = 1;
    s.m_nHQBlur = 1;
    s.m_nBlurFrames = 7;
    s.m_nBlurLength10 = 13;
    s.m_nBlurAlpha10 = 6;
    s.m_nFps = 24;
    for (int i = 0; i < 3; ++i)
    {
        // Each colour has its own tens and each channel its own units, so swapped colours or
        // channels show up in a comparison.
        s.m_nBgColor[i] = 10 + i;
        s.m_nOverlayAColor[i] = 20 + i;
        s.m_nOverlayBColor[i] = 30 + i;
        s.m_nSafeColor[i] = 40 + i;
    }
    s.m_nStageWidth = 1280;
    s.m_nStageHeight = 720;
    s.m_bOverlayA = 1;
    s.m_fOverlayA = 1.85f;
    s.m_bOverlayB = 1;
    s.m_fOverlayB = 2.35f;
    // Code 2 turns on m_bFormat35 alone, and fields code 2 below means fields on with
    // m_bUpperFirst off.
    s.SetFormatCode(2);
    s.m_nYOffset = -12;
    s.SetFieldsCode(2);
    s.m_bSafeAreas = 1;
    s.m_bStageOption = 1;
    return s;
}

void ExpectSame(const CProjectSettings& a, const CProjectSettings& b)
{
    // Comparing the written text covers all values the writer puts out, without a list of fields
    // to keep up to date here.
    EXPECT_EQ(Written(a), Written(b));
    EXPECT_EQ(a.m_bStageOption, b.m_bStageOption);
}

// Runs a scope under a locale whose decimal mark is a comma, when the machine has one.
class StCommaLocale
{
public:
    // With a null name setlocale only reports the current locale. The text is copied because later
    // calls may overwrite the buffer it points to.
    StCommaLocale() : m_old(std::setlocale(LC_ALL, nullptr))
    {
        // setlocale returns null and changes nothing when a locale is not installed, so the loop
        // stops at the first one that exists.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
            if (std::setlocale(LC_ALL, name) != nullptr)
            {
                m_bActive = true;
                return;
            }
    }
    ~StCommaLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    // A copy would restore the old locale a second time, at the wrong moment.
    StCommaLocale(const StCommaLocale&) = delete;
    StCommaLocale& operator=(const StCommaLocale&) = delete;
    bool Active() const { return m_bActive; }

private:
    std::string m_old;
    bool m_bActive = false;
};

// Runs the body once in the current locale and once with a decimal comma, so code that leans on
// the C library's locale-dependent number functions fails in the second run. The old locale
// returns when the function ends.
void ForEachLocale(const std::function<void()>& body)
{
    body();
    StCommaLocale comma;
    // GTEST_SKIP leaves only this function, and a failure from the first run still makes the test
    // fail.
    if (!comma.Active())
        GTEST_SKIP() << "no comma-decimal locale installed (scripts/setup makes de_DE.UTF-8): only the C "
                        "locale's case ran";
    SCOPED_TRACE("comma-decimal locale");
    body();
}
} // namespace

TEST(ProjectSettingsFile, EveryValueRoundTripsAndTheFileReadsAsWritten)
{
    ForEachLocale([] {
        const CProjectSettings written = Distinct();
        const std::string text = Written(written);
        // 36 characters cover the title with its line end (27) and three lines of 3: the version,
        // blur and blur preview.
        EXPECT_EQ(text.substr(0, 36), "Lumivora Project Settings\r\n2\r\n1\r\n1\r\n");
        // The decimal mark must be a point in the comma locale as well, or files could not be
        // exchanged between machines.
        EXPECT_NE(text.find("\r\n1.85\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\r\n2.35\r\n"), std::string::npos);
        EXPECT_NE(text.find("\r\n-12\r\n2\r\n1\r\n40\r\n41\r\n42\r\n1\r\n"), std::string::npos)
            << "lines 26 to 32";

        CProjectSettings read;
        File f = TextFile(text);
        const SLpsReadResult r = LvReadProjectSettings(f.get(), read);
        EXPECT_TRUE(r.bComplete);
        EXPECT_EQ(r.nLinesRead, 32);
        ExpectSame(read, written);
        EXPECT_FLOAT_EQ(read.m_fOverlayA, 1.85f);
        EXPECT_EQ(read.FormatCode(), 2);
        EXPECT_TRUE(read.m_bFields && !read.m_bUpperFirst);
    });
}

TEST(ProjectSettingsFile, CodesOfFormatsAndFieldsSetExactlyOneChoice)
{
    const struct
    {
        int code, ac, f35, cs;
    } formats[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0}, {3, 0, 0, 1}, {7, 0, 0, 0}, {-1, 0, 0, 0}};
    for (const auto& c : formats)
    {
        // Starts from a state with code 2 already set, so the test also shows that the earlier
        // choice is cleared. Unknown codes such as 7 and -1 leave no format chosen.
        CProjectSettings s = Distinct();
        s.SetFormatCode(c.code);
        EXPECT_EQ(std::tuple(s.m_bFormatAc, s.m_bFormat35, s.m_bFormatCs), std::tuple(c.ac, c.f35, c.cs))
            << c.code;
    }
    const struct
    {
        int code, fields, upper;
    } fields[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 0}, {3, 0, 0}};
    for (const auto& c : fields)
    {
        CProjectSettings s = Distinct();
        s.SetFieldsCode(c.code);
        EXPECT_EQ(std::pair(s.m_bFields, s.m_bUpperFirst), std::pair(c.fields, c.upper)) << c.code;
    }
}

TEST(ProjectSettingsFile, VersionOneHasNoLine32)
{
    std::string text = Written(Distinct());
    // The first line holding just a 2 is the version right after the title, so find cannot hit a
    // later value.
    text.replace(text.find("\r\n2\r\n"), 5, "\r\n1\r\n");
    text.erase(text.rfind("1\r\n")); // line 32
    CProjectSettings read;
    // The opposite of the 1 that Distinct() writes, so a value taken from the file by mistake
    // would be seen.
    read.m_bStageOption = 0;
    File f = TextFile(text);
    const SLpsReadResult r = LvReadProjectSettings(f.get(), read);
    EXPECT_TRUE(r.bComplete);
    EXPECT_EQ(r.nLinesRead, 31);
    EXPECT_EQ(read.m_bStageOption, 0) << "left as it was";
    EXPECT_EQ(read.m_nSafeColor[2], 42);
}

TEST(ProjectSettingsFile, AFileCutShortKeepsTheLaterValuesAndSaysSo)
{
    const std::string text = Written(Distinct());
    std::size_t at = 0;
    for (int line = 0; line < 19; ++line)
        at = text.find("\r\n", at) + 2; // after line 19: line 20 is overlay B shown
    CProjectSettings read;              // the working values the dialog had
    read.m_nStageWidth = 333;
    read.m_bOverlayB = 0;
    read.m_nSafeColor[0] = 99;
    File f = TextFile(text.substr(0, at));
    const SLpsReadResult r = LvReadProjectSettings(f.get(), read);
    EXPECT_FALSE(r.bComplete);
    EXPECT_EQ(r.nLinesRead, 19);
    EXPECT_EQ(read.m_nStageWidth, 1280) << "line 13 was read";
    EXPECT_EQ(read.m_nOverlayAColor[2], 22) << "line 19 was read";
    EXPECT_EQ(read.m_bOverlayB, 0) << "line 20 was not";
    EXPECT_EQ(read.m_nSafeColor[0], 99);

    File empty = TextFile("");
    // Not even the title can be read, so the count is 0.
    EXPECT_EQ(LvReadProjectSettings(empty.get(), read).nLinesRead, 0);
}

TEST(ProjectSettingsFile, NumberReaderTable)
{
    ForEachLocale([] {
        // Digits are read up to the first character that cannot continue the number, and the rest
        // of the line is skipped. An int stops at the point, so 12.70 gives 12, and values too
        // large stop at INT_MAX or INT_MIN. A lone minus counts as a number and gives 0, and a
        // minus after a digit ends it. The sign is among the 20 characters kept, which leaves 19
        // nines, about -1e19.
        const struct
        {
            const char* text;
            int asInt;
            float asFloat;
            const char* next; // what the next text read gives
        } cases[] = {
            {"  7 px\r\nnext", 7, 7.0f, "next"},
            {"12.70\r\nnext", 12, 12.7f, "next"},
            {"-3\r\nnext", -3, -3.0f, "next"},
            {"1.85\r\nnext", 1, 1.85f, "next"},
            {"1234567890123456789012345\r\nnext", INT_MAX, 12345678901234567890.0f,
             "next"}, // 20 of 25 digits
            {"-99999999999999999999\r\nnext", INT_MIN, -1e19f, "next"},
            {"\r\n\r\n  42\r\nnext", 42, 42.0f, "next"}, // empty lines are skipped
            {"x-\r\nnext", 0, 0.0f, "next"},
            {"1-2\r\nnext", 1, 1.0f, "next"},
            {"56", 56, 56.0f, ""}, // the file ends inside the number
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.text);
            int i = -1;
            File fi = TextFile(c.text);
            ASSERT_TRUE(InFile(fi.get(), &i));
            EXPECT_EQ(i, c.asInt);
            // Reading the following text shows that the number's line was used up to its end and
            // no further.
            CLvString next;
            if (*c.next != '\0')
            {
                ASSERT_TRUE(InFile(fi.get(), next));
                EXPECT_EQ(std::string(static_cast<const char*>(next)), c.next);
            }
            else
            {
                EXPECT_FALSE(InFile(fi.get(), next)) << "nothing is read past the end";
            }
            float f = -1;
            // A new stream, because the first one has already been read past the number.
            File ff = TextFile(c.text);
            ASSERT_TRUE(InFile(ff.get(), &f));
            EXPECT_FLOAT_EQ(f, c.asFloat);
        }
        unsigned char b = 9;
        // Neither digit nor minus anywhere, so the read fails, unlike the x- row above, which
        // succeeds with 0.
        File none = TextFile("  \r\n px");
        EXPECT_FALSE(InFile(none.get(), &b));
        EXPECT_EQ(b, 9) << "a value not in the file keeps what it was";
    });
}

TEST(ProjectSettingsFile, TitleLineStopsAtItsEndAndAt100Characters)
{
    File f = TextFile(std::string(150, 'T') + "\r\n5\r\n");
    CLvString title;
    ASSERT_TRUE(InFile(f.get(), title));
    // The other 50 characters are dropped with their line; if they stayed in the stream, the next
    // read could not start at the 5.
    EXPECT_EQ(title.GetLength(), 100);
    int v = 0;
    ASSERT_TRUE(InFile(f.get(), &v));
    EXPECT_EQ(v, 5);
    File lf = TextFile("Title\n7\n");
    ASSERT_TRUE(InFile(lf.get(), title));
    EXPECT_EQ(std::string(static_cast<const char*>(title)), "Title") << "a line ended by LF alone";
}

TEST(ProjectSettingsFile, TheLoadFilter)
{
    const struct
    {
        const char* path;
        // The ending is compared without regard to case and needs its dot, so the bare name lps is
        // hidden. Folders are shown whatever their name, so that the user can open them.
        bool folder, shown;
    } cases[] = {{"/d/a.lps", false, true},   {"/d/a.LPS", false, true}, {"/d/a.Lps", false, true},
                 {"/d/a.lpsx", false, false}, {"lps", false, false},     {"/d/x", true, true}};
    for (const auto& c : cases)
        EXPECT_EQ(lpsFilter(c.path, c.folder), c.shown) << c.path;
}

TEST(ProjectSettingsFile, FailedSaveLeavesTheOldFileWhole)
{
    StTempXdgHome folder("LV_LPS_TEST_FOLDER", "lvlps");
    const std::string path = folder.Path() + "/old.lps";
    std::string error;
    ASSERT_TRUE(LvSaveProjectSettingsFile(path, CProjectSettings(), error)) << error;
    const Bytes old = ReadFileBytes(path);
    // Starts as true so that only the result of the failing save can make the check below pass.
    bool saved = true;
    {
        // The title line alone takes 27 bytes, so a limit of 16 stops the save within it.
        StFileSizeLimit diskFull(16);
        saved = LvSaveProjectSettingsFile(path, Distinct(), error);
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFileBytes(path), old);
    // Counts the entries of the folder: only old.lps may remain, so a partly written file has to
    // be removed after the failure.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1)
        << "no leftovers";
}

TEST(FrameRateText, WholeAndHundredthsInEveryLocale)
{
    ForEachLocale([] {
        const struct
        {
            const char* text;
            bool ok;
            // Rounded to hundredths: 23.976 gives 23 and 98, and 29.999 carries over to 30 and 0.
            // A rate whose whole part is 0 is refused, even 0.5.
            int fps, hundredths;
        } cases[] = {
            {"25", true, 25, 0},     {"29.97", true, 29, 97},  {"23.976", true, 23, 98},
            {"30.00", true, 30, 0},  {" 59.94", true, 59, 94}, {"1", true, 1, 0},
            {"29.999", true, 30, 0}, {"abc", false, 7, 7},     {"", false, 7, 7},
            {"0.5", false, 7, 7},    {"-25", false, 7, 7},     {"0", false, 7, 7},
        };
        for (const auto& c : cases)
        {
            // The 7s are marks: refused text must leave both outputs as they were.
            int fps = 7, hundredths = 7;
            EXPECT_EQ(LvParseFrameRate(c.text, fps, hundredths), c.ok) << c.text;
            EXPECT_EQ(std::pair(fps, hundredths), std::pair(c.fps, c.hundredths)) << c.text;
        }
    });
}

TEST(StageSizeEntries, ParseAndSortByWidthThenHeight)
{
    const struct
    {
        const char* entry;
        bool ok;
        // The x needs a space on both sides and a height after it. Text behind the height, such as
        // (VGA), is ignored.
        int w, h;
    } cases[] = {{"1280 x 720", true, 1280, 720},
                 {"640 x 480 (VGA)", true, 640, 480},
                 {"1280x720", false, 0, 0},
                 {"custom", false, 0, 0},
                 {"", false, 0, 0},
                 {"12 x ", false, 0, 0}};
    for (const auto& c : cases)
    {
        int w = 0, h = 0;
        EXPECT_EQ(LvParseStageSize(c.entry, w, h), c.ok) << c.entry;
        EXPECT_EQ(std::pair(w, h), std::pair(c.w, c.h)) << c.entry;
    }

    CLvStringArray sizes;
    // The height decides between equal widths, equal entries both stay, and an entry that cannot
    // be parsed goes to the end.
    for (const char* s : {"720 x 576", "odd", "640 x 480", "720 x 480", "320 x 240", "640 x 480"})
        sizes.Add(CLvString(s));
    LvSortStageSizes(sizes);
    std::vector<std::string> sorted;
    for (int i = 0; i < sizes.GetSize(); ++i)
        sorted.emplace_back(static_cast<const char*>(sizes.GetAt(i)));
    EXPECT_EQ(sorted, (std::vector<std::string>{"320 x 240", "640 x 480", "640 x 480", "720 x 480",
                                                "720 x 576", "odd"}));
}

TEST(ProjectSettingsModel, TakenFromAndStoredToTheStageAndTheGlobalState)
{
    CLvGlobal app;
    CStageModel model;
    model.m_bBlur = 1;
    model.m_nBlurFrames = 5;
    model.m_fOverlayAspectB = 2.35f;
    model.m_bTrails = 1;
    model.m_bUpperFieldFirst = 1;
    // The settings hold blur length and alpha in tenths, so 0.5 becomes 5 and 1.0 becomes 10.
    app.m_fBlurLength = 0.5f;
    app.m_fBlurAlpha = 1.0f;
    app.m_nSafeBlue = 77;
    app.m_nFields = 1;
    app.m_nFps = 25;
    // The second flag comes back as format code 2 and the last number as the vertical offset.
    const SStageGuides guides{0, 1, 0, 14};

    CProjectSettings s;
    s.TakeFrom(model, guides, app);
    EXPECT_EQ(s.m_bBlur, 1);
    EXPECT_EQ(s.m_nBlurFrames, 5);
    EXPECT_EQ(s.m_nBlurLength10, 5);
    EXPECT_EQ(s.m_nBlurAlpha10, 10);
    EXPECT_FLOAT_EQ(s.m_fOverlayB, 2.35f);
    EXPECT_EQ(s.FormatCode(), 2);
    EXPECT_EQ(s.m_nYOffset, 14);
    EXPECT_EQ(s.FieldsCode(), 1);
    EXPECT_EQ(s.m_nSafeColor[2], 77);
    EXPECT_EQ(s.m_bStageOption, 1);

    // Too small on purpose, like the width below, while the height is too large: StoreTo must
    // bring values into range by itself, without ClampToControls being called first.
    s.m_nBlurFrames = 1;
    s.m_nStageWidth = 1;
    s.m_nStageHeight = 9000;
    s.SetFormatCode(3);
    SStageGuides stored;
    s.StoreTo(model, stored, app);
    EXPECT_EQ(model.m_nBlurFrames, 2) << "blur averages two sub-frames at least";
    EXPECT_FLOAT_EQ(app.m_fBlurStep, 0.5f);
    EXPECT_EQ(std::pair(model.m_nStageWidth, model.m_nStageHeight), std::pair(2, 8192));
    EXPECT_EQ(stored.m_bLeftMatte, 1);
    EXPECT_EQ(stored.m_bCropGuideB, 0);
    EXPECT_EQ(stored.m_nOverlayShift, 14);
    EXPECT_EQ(app.m_nFps, 25);
    EXPECT_EQ(app.m_nFields, 1);
}

TEST(ProjectSettingsModel, LoadedValuesAreKeptInTheirControlsRanges)
{
    // Nearly every value lies outside its range, some below and some above, so both ends are
    // tested. Each is moved to the nearest limit and not reset to a default: 250 hundredths become
    // 99 and a frame rate of 0 becomes 1.
    CProjectSettings s;
    s.m_nStageWidth = 0;
    s.m_nStageHeight = 100000;
    s.m_nBlurFrames = -4;
    s.m_nBlurLength10 = 500;
    s.m_nBlurAlpha10 = -1;
    s.m_nFps = 0;
    s.m_nFpsHundredths = 250;
    s.m_nYOffset = -9999;
    s.m_nBgColor[1] = 300;
    s.m_nSafeColor[0] = -5;
    s.m_nHQBlur = 7;
    s.ClampToControls();
    EXPECT_EQ(std::pair(s.m_nStageWidth, s.m_nStageHeight), std::pair(kMinStageArrows, kMaxStageArrows));
    EXPECT_EQ(s.m_nBlurFrames, 2);
    EXPECT_EQ(s.m_nBlurLength10, kMaxBlurSlider);
    EXPECT_EQ(s.m_nBlurAlpha10, kMinBlurSlider);
    EXPECT_EQ(s.m_nFps, 1);
    EXPECT_EQ(s.m_nFpsHundredths, 99);
    EXPECT_EQ(s.m_nYOffset, -kMaxOverlayShift);
    EXPECT_EQ(s.m_nBgColor[1], 255);
    EXPECT_EQ(s.m_nSafeColor[0], 0);
    EXPECT_EQ(s.m_nHQBlur, 1);
}
