/*
 * Checks how a render command line becomes render settings. Each test builds an argument list,
 * runs ParseCommandLine on a CRenderSettings and compares the fields, the set of override flags
 * and, for the log tests, the text of the log file. A line needs both -in and -out to count as a
 * render run; otherwise nothing is applied. Repeated parses over the same settings matter too: the
 * file type, the batch flag and the log carry over from one to the next. RefusedSwitchValue is
 * tested on its own at the end, since ParseCommandLine accepts a value that is no number.
 */
#include "RenderSwitches.h"
#include "support_RenderTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Check = std::function<void(const CRenderSettings&)>;

// One row of the render-run table. The check is a function rather than a list of expected values,
// so a row looks only at the fields its switches concern.
struct SParseCase
{
    const char* pszName;
    CArgs args;
    Check check;
};

// The override bytes that are set, as a text such as "first last", to compare whole sets.
std::string Overrides(const CRenderSettings& s)
{
    // Indexed by EOverride, so the names must stand in the order of that enumeration. An override
    // added without a name here leaves a null entry, and building a string from it in the loop
    // below is undefined.
    static const char* const NAMES[kOverrideCount] = {"threshold", "keepblack", "fields", "order",    "blur",
                                                      "hq",        "first",     "last",   "alphaover"};
    std::string str;
    // Walks the flags in index order, so the text does not depend on the order of the switches:
    // -end before -start would still read "first last". No flag set gives an empty string.
    for (int i = 0; i < kOverrideCount; ++i)
        if (s.HasOverride(EOverride(i)))
            str += (str.empty() ? "" : " ") + std::string(NAMES[i]);
    return str;
}

// The log lives for this one call only. A test that expects warnings in the file has to keep its
// own CRenderLog over two calls, because the first call only opens it.
bool Parse(const CArgs& args, CRenderSettings& settings)
{
    CRenderLog log(settings);
    return ParseCommandLine(args.argc(), args.argv(), settings, log);
}
} // namespace

// Either switch missing makes the whole line interactive: the result is false and the other
// switches on it leave no trace, neither in the settings nor as a log file.
TEST(ParseCommandLine, WithoutInAndOut_IsInteractiveAndReadsNothing)
{
    // Created before the first parse so that a log opened by the -log row would be found by the
    // check after the loop.
    CTempStateHome state;
    const CArgs CASES[] = {
        CArgs{},
        CArgs{"project.lp3"},
        CArgs{"-in", "p.lp3", "-start", "5", "-log", "-blur"},
        CArgs{"-out", "o.png", "-alpha", "10"},
    };
    for (const CArgs& args : CASES)
    {
        CRenderSettings settings;
        EXPECT_FALSE(Parse(args, settings));
        // The third row has -start 5, which a render run would store as 4; 0 shows it was not
        // applied.
        EXPECT_EQ(settings.m_nOutputFirst, 0);
        EXPECT_EQ(settings.m_nMotionBlur, 0);
        EXPECT_FALSE(settings.m_bLog);
        EXPECT_FALSE(settings.m_bBatch);
        EXPECT_EQ(Overrides(settings), "");
    }
    EXPECT_TRUE(state.LogFiles().empty());
}

// Runs one line per row on fresh settings. Several rows pin which switch wins when two disagree;
// the winner follows from a fixed order of tests in the parser, not from the order on the line.
TEST(ParseCommandLine, RenderRun_AppliesEachSwitch)
{
    const SParseCase CASES[] = {
        {"plain render run", CArgs{"-in", "p.lp3", "-out", "/tmp/o/shot.png"},
         [](const CRenderSettings& s) {
             EXPECT_EQ(s.m_strProjectPath, "p.lp3");
             EXPECT_EQ(s.m_strOutputPath, "/tmp/o/shot.png");
             // The index and the file type code are two forms of the same choice and are set
             // together for a known extension: 5 goes with PNGf.
             EXPECT_EQ(s.m_nOutputType, 5);
             EXPECT_EQ(s.m_nFileType, OutputTypeCode("PNGf"));
             EXPECT_EQ(s.m_strExtension, "png");
             EXPECT_TRUE(s.m_bBatch);
             EXPECT_FALSE(s.m_bSaveAlpha);
             // "none" is the path when the switch is not given, and the flag beside it stays
             // false. Typing "none" has the same effect, as the compressor row shows for saving.
             EXPECT_EQ(s.m_strCompressorLoadPath, "none");
             EXPECT_FALSE(s.m_bCompressorLoad);
             EXPECT_EQ(Overrides(s), "");
         }},
        {"-in followed directly by -out has an empty path", CArgs{"-in", "-out", "o.mov"},
         [](const CRenderSettings& s) {
             // A switch is not taken as the value of the one before it, so -out still gets its own
             // path here.
             EXPECT_EQ(s.m_strProjectPath, "");
             EXPECT_EQ(s.m_strOutputPath, "o.mov");
         }},
        {"frames are 1-based on the line", CArgs{"-in", "p", "-out", "o.png", "-start", "5", "-end", "10"},
         [](const CRenderSettings& s) {
             // Stored frames count from 0, so 5 and 10 on the line become 4 and 9. The same
             // subtraction gives -1 for 0 and for a missing or unreadable value, and -6 for -5.
             EXPECT_EQ(s.m_nOutputFirst, 4);
             EXPECT_EQ(s.m_nOutputLast, 9);
             EXPECT_EQ(Overrides(s), "first last");
         }},
        {"-start 5 7 takes the first value", CArgs{"-in", "p", "-out", "o.png", "-start", "5", "7"},
         [](const CRenderSettings& s) { EXPECT_EQ(s.m_nOutputFirst, 4); }},
        {"a repeated -start keeps the first",
         CArgs{"-in", "p", "-out", "o.png", "-start", "3", "-start", "9"},
         [](const CRenderSettings& s) { EXPECT_EQ(s.m_nOutputFirst, 2); }},
        {"-5 is a value", CArgs{"-in", "p", "-out", "o.png", "-start", "-5"},
         [](const CRenderSettings& s) { EXPECT_EQ(s.m_nOutputFirst, -6); }},
        {"-start 0 gives frame -1", CArgs{"-in", "p", "-out", "o.png", "-start", "0"},
         [](const CRenderSettings& s) { EXPECT_EQ(s.m_nOutputFirst, -1); }},
        {"a value without digits counts as 0", CArgs{"-in", "p", "-out", "o.png", "-end", "ten"},
         [](const CRenderSettings& s) { EXPECT_EQ(s.m_nOutputLast, -1); }},
        // The farthest frame leaves room for the +1 of the range's adjustment and of the log.
        {"an enormous frame saturates", CArgs{"-in", "p", "-out", "o.png", "-end", "99999999999999"},
         [](const CRenderSettings& s) { EXPECT_EQ(s.m_nOutputLast, 2147483645); }},
        {"-end standing last has an empty value", CArgs{"-in", "p", "-out", "o.png", "-end"},
         [](const CRenderSettings& s) { EXPECT_EQ(s.m_nOutputLast, -1); }},
        {"-blurhq then -noblur: high quality wins", CArgs{"-in", "p", "-out", "o.png", "-blurhq", "-noblur"},
         [](const CRenderSettings& s) {
             // High quality implies motion blur, so both values are 1 although -noblur stands
             // later on the line.
             EXPECT_EQ(s.m_nMotionBlur, 1);
             EXPECT_EQ(s.m_nHQBlur, 1);
             EXPECT_EQ(Overrides(s), "blur hq");
         }},
        {"-blur is regular blur", CArgs{"-in", "p", "-out", "o.png", "-blur"},
         [](const CRenderSettings& s) {
             EXPECT_EQ(s.m_nMotionBlur, 1);
             EXPECT_EQ(s.m_nHQBlur, 0);
         }},
        {"-noblur alone", CArgs{"-in", "p", "-out", "o.png", "-noblur"},
         [](const CRenderSettings& s) {
             EXPECT_EQ(s.m_nMotionBlur, 0);
             // Both flags are set although only one switch was typed: turning blur off must also
             // settle the high-quality value, or the project's could remain in force.
             EXPECT_EQ(Overrides(s), "blur hq");
         }},
        {"-lower is tested after -upper", CArgs{"-in", "p", "-out", "o.png", "-lower", "-upper"},
         [](const CRenderSettings& s) {
             // Either field-order switch also turns field rendering on, which is why "fields" is
             // among the overrides without a switch of its own.
             EXPECT_EQ(s.m_nFieldRender, 1);
             EXPECT_EQ(s.m_nUpperFirst, 0);
             EXPECT_EQ(Overrides(s), "fields order");
         }},
        {"-nofields wins over -upper", CArgs{"-in", "p", "-out", "o.png", "-nofields", "-upper"},
         [](const CRenderSettings& s) {
             EXPECT_EQ(s.m_nFieldRender, 0);
             // The order flag comes from -upper, which still takes effect on the field order
             // although -nofields has the last word on field rendering. The next row, without
             // -upper, leaves that flag unset.
             EXPECT_EQ(Overrides(s), "fields order");
         }},
        {"-nofields alone keeps the field order free", CArgs{"-in", "p", "-out", "o.png", "-nofields"},
         [](const CRenderSettings& s) { EXPECT_EQ(Overrides(s), "fields"); }},
        {"compressor files",
         CArgs{"-in", "p", "-out", "o.mov", "-loadcompressorsettings", "/c/in.cs", "-savecompressorsettings",
               "none"},
         [](const CRenderSettings& s) {
             EXPECT_EQ(s.m_strCompressorLoadPath, "/c/in.cs");
             EXPECT_TRUE(s.m_bCompressorLoad);
             EXPECT_EQ(s.m_strCompressorSavePath, "none");
             EXPECT_FALSE(s.m_bCompressorSave);
         }},
        {"-fromLV with images is attended", CArgs{"-in", "p", "-out", "o.png", "-fromLV"},
         [](const CRenderSettings& s) {
             // Being started with -fromLV takes a still sequence out of batch mode but not a
             // movie; the extension of the output decides, as the next row shows.
             EXPECT_TRUE(s.m_bFromLV);
             EXPECT_FALSE(s.m_bBatch);
         }},
        {"-fromLV with a movie is a batch run", CArgs{"-in", "p", "-out", "o.mov", "-fromLV"},
         [](const CRenderSettings& s) {
             EXPECT_TRUE(s.m_bFromLV);
             EXPECT_TRUE(s.m_bBatch);
         }},
    };
    for (const SParseCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        CRenderSettings settings;
        EXPECT_TRUE(Parse(c.args, settings));
        c.check(settings);
    }
}

// The extension is what follows the last dot of the file name. A dot in a folder name does not
// count, nor does one that begins the name, so "/tmp/o/.png" has none. Known extensions match in
// any case, while "jpeg" is not among them and keeps the starting type.
TEST(ParseCommandLine, OutputType_ComesFromTheFileNameExtension)
{
    struct SCase
    {
        const char* pszPath;
        int nIndex;
        char szFileType[5];
        // Kept as typed, capitals included, and kept even when the extension is unknown.
        const char* pszExtension;
    };
    // The window's type starts as a movie; an unknown extension keeps that type.
    const SCase CASES[] = {
        {"shot.mov", 1, "MooV", "mov"},
        {"shot.bmp", 2, "BMPf", "bmp"},
        {"shot.jpg", 3, "JPEG", "jpg"},
        {"shot.pct", 4, "PICT", "pct"},
        {"shot.png", 5, "PNGf", "png"},
        {"shot.psd", 6, "8BPS", "psd"},
        {"shot.sgi", 7, ".SGI", "sgi"},
        {"a.b/shot.tga", 8, "TPIC", "tga"},
        {"shot.tif", 9, "TIFF", "tif"},
        {"/tmp/o/SHOT.TIF", 9, "TIFF", "TIF"},
        {"shot.Png", 5, "PNGf", "Png"},
        {"shot.JPG", 3, "JPEG", "JPG"},
        {"shot.jpeg", 1, "MooV", "jpeg"},
        {"shot.tar.png", 5, "PNGf", "png"},
        {"/tmp/my.folder/shot", 1, "MooV", ""},
        {"/tmp/o/.png", 1, "MooV", ""},
        {"shot.", 1, "MooV", ""},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszPath);
        CRenderSettings settings;
        EXPECT_TRUE(Parse(CArgs{"-in", "p", "-out", c.pszPath}, settings));
        EXPECT_EQ(settings.m_nOutputType, c.nIndex);
        EXPECT_EQ(settings.m_nFileType, OutputTypeCode(c.szFileType));
        EXPECT_EQ(settings.m_strExtension, c.pszExtension);
    }
}

// For an unknown extension the index and the file type part ways: the index goes back to 1, while
// the file type keeps what it held before the parse. Settings that are reused can therefore hold
// index 1 beside TPIC.
TEST(ParseCommandLine, OutputType_UnknownExtensionKeepsTheEarlierFileType)
{
    CRenderSettings settings;
    settings.m_nFileType = OutputTypeCode("TPIC");
    settings.m_nOutputType = 8;
    Parse(CArgs{"-in", "p", "-out", "shot.targa"}, settings);
    EXPECT_EQ(settings.m_nOutputType, 1);
    EXPECT_EQ(settings.m_nFileType, OutputTypeCode("TPIC"));
}

// At most 255 characters are kept, so the 300 typed here lose their last 45.
TEST(ParseCommandLine, OutputType_LongExtensionIsCut)
{
    CRenderSettings settings;
    Parse(CArgs{"-in", "p", "-out", "shot." + std::string(300, 'x')}, settings);
    EXPECT_EQ(settings.m_strExtension, std::string(255, 'x'));
}

// The number after -alpha is how far the threshold is lowered, in hundredths: 10 gives (100 - 10)
// / 100 = 0.90, and 55 is first clamped to 40 and gives 0.60. -remove and -cnia count only when
// alpha output was accepted, so with a jpg, or without -alpha, they change nothing and set no
// override.
TEST(ParseCommandLine, Alpha_ThresholdAndItsCompanions)
{
    struct SCase
    {
        const char* pszName;
        CArgs args;
        bool bSaveAlpha;
        float fThreshold;
        int nKeepBlack;
        bool bAlphaOver;
        // Tells apart rows whose threshold is the same: -alpha without a value and -alpha LP3 both
        // leave 1.00, but only the first overrides the project's.
        const char* pszOverrides;
    };
    const SCase CASES[] = {
        {"55 is clamped to 40", CArgs{"-in", "p", "-out", "o.png", "-alpha", "55"}, true, 0.60f, 1, false,
         "threshold"},
        {"-3 is clamped to 0", CArgs{"-in", "p", "-out", "o.tif", "-alpha", "-3"}, true, 1.00f, 1, false,
         "threshold"},
        {"10", CArgs{"-in", "p", "-out", "o.mov", "-alpha", "10"}, true, 0.90f, 1, false, "threshold"},
        {"no value is 0", CArgs{"-in", "p", "-out", "o.sgi", "-alpha"}, true, 1.00f, 1, false, "threshold"},
        {"LP3 keeps the project's threshold", CArgs{"-in", "p", "-out", "o.tga", "-alpha", "LP3"}, true,
         1.00f, 1, false, ""},
        {"lpf likewise", CArgs{"-in", "p", "-out", "o.tga", "-alpha", "lpf"}, true, 1.00f, 1, false, ""},
        {"-remove and -cnia with alpha",
         CArgs{"-in", "p", "-out", "o.tga", "-alpha", "20", "-remove", "-cnia"}, true, 0.80f, 0, true,
         "threshold keepblack alphaover"},
        {"jpg cannot carry alpha", CArgs{"-in", "p", "-out", "o.jpg", "-alpha", "10", "-remove", "-cnia"},
         false, 1.00f, 1, false, ""},
        {"TIF in capitals carries it as tif does", CArgs{"-in", "p", "-out", "o.TIF", "-alpha", "10"}, true,
         0.90f, 1, false, "threshold"},
        {"-remove without -alpha", CArgs{"-in", "p", "-out", "o.png", "-remove", "-cnia"}, false, 1.00f, 1,
         false, ""},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        CRenderSettings settings;
        EXPECT_TRUE(Parse(c.args, settings));
        EXPECT_EQ(settings.m_bSaveAlpha, c.bSaveAlpha);
        // Follows the accepted switch, not the file type alone: a png run without -alpha has it
        // false.
        EXPECT_EQ(settings.m_bAlphaPossible, c.bSaveAlpha);
        EXPECT_FLOAT_EQ(settings.m_fAlphaThreshold, c.fThreshold);
        EXPECT_EQ(settings.m_nKeepBlack, c.nKeepBlack);
        EXPECT_EQ(settings.m_bAlphaOver, c.bAlphaOver);
        EXPECT_EQ(Overrides(settings), c.pszOverrides);
        // The window's shrink controls must say the same as the threshold, or saving the
        // settings before the render would put a different threshold in force.
        if (settings.m_bSaveAlpha)
        {
            // An amount counts only while m_bShrink is set, so it is read as 0 otherwise. For
            // -alpha 20 the controls must give 100 - 20 = 80, the 0.80 of the row.
            const int nShrink = settings.m_bShrink ? settings.m_nShrinkAmount : 0;
            EXPECT_FLOAT_EQ(float(100 - nShrink) / 100.0f, c.fThreshold);
        }
    }
}

// The log is opened after the switches have been read, so the warnings of the first parse are lost
// and a second parse over the same line writes them.
TEST(ParseCommandLine, Log_WarningsAreWrittenOnlyOnceTheLogIsOpen)
{
    CTempStateHome state;
    CRenderSettings settings;
    // Shared by both calls below, so that the second finds the log already open.
    CRenderLog log(settings);
    // Holds three causes for a warning: "x" after the project path, "7" after the first frame, and
    // -alpha with a jpg.
    const CArgs args{"-in", "p",    "x", "-out",   "o.jpg", "-start", "5",
                     "7",   "-end", "9", "-alpha", "10",    "-log"};

    ASSERT_TRUE(ParseCommandLine(args.argc(), args.argv(), settings, log));
    ASSERT_EQ(state.LogFiles().size(), 1u);
    // Only the header is there after the first parse, not even the start line.
    EXPECT_EQ(ReadWholeFile(state.LogFiles()[0]), "LvRender logfile\n----------------------\n");

    ASSERT_TRUE(ParseCommandLine(args.argc(), args.argv(), settings, log));
    // Still one file: the second parse goes on writing to the open log instead of starting
    // another.
    ASSERT_EQ(state.LogFiles().size(), 1u);
    const std::string strLog = ReadWholeFile(state.LogFiles()[0]);
    EXPECT_EQ(MaskStartTimes(strLog), "LvRender logfile\n----------------------\n"
                                      "\nRender started: <time>\n"
                                      "warning: extra arguments -- ignored\n"
                                      "warning: extra arguments -- ignored\n"
                                      "warning: alpha channel output not possible with this file type.\n");
}

TEST(ParseCommandLine, Log_ExtraArgumentsOfAcceptedAlpha)
{
    CTempStateHome state;
    CRenderSettings settings;
    CRenderLog log(settings);
    // Here -log stands first, yet the warning still appears once and not twice, so its place on
    // the line does not make the first parse log anything.
    const CArgs args{"-log", "-in", "p", "-out", "o.png", "-alpha", "10", "20", "-remove", "extra"};
    ParseCommandLine(args.argc(), args.argv(), settings, log);
    ParseCommandLine(args.argc(), args.argv(), settings, log);
    const std::string strLog = ReadWholeFile(state.LogFiles().at(0));
    // One warning for -alpha; a switch without a value ignores what follows it.
    EXPECT_EQ(MaskStartTimes(strLog), "LvRender logfile\n----------------------\n"
                                      "\nRender started: <time>\n"
                                      "warning: extra arguments -- ignored\n");
    // The first of the two values counts: 10 gives 0.90, where 20 would give 0.80.
    EXPECT_FLOAT_EQ(settings.m_fAlphaThreshold, 0.90f);
    EXPECT_EQ(settings.m_nKeepBlack, 0);
}

// The second line alone would be an attended run, as -fromLV with a png is, but the flag set by
// the first line is not cleared. Settings meant for an attended run must not have been through a
// batch parse.
TEST(ParseCommandLine, BatchFlag_StaysSetOnceSet)
{
    CRenderSettings settings;
    Parse(CArgs{"-in", "p", "-out", "o.png"}, settings);
    Parse(CArgs{"-in", "p", "-out", "o.png", "-fromLV"}, settings);
    EXPECT_TRUE(settings.m_bBatch);
}

// Which values a render run takes: numbers, as typed with a sign or blanks, whatever their size
// (the switch clamps them); for -alpha also nothing and the project's threshold. Anything else
// names the switch. A line that is no render run is not looked at.
TEST(ParseCommandLine, RefusedSwitchValue_NamesTheSwitchOfAValueThatIsNoNumber)
{
    struct SCase
    {
        CArgs args;
        const char* pszRefused; // "" when taken
    };
    const std::string strFrame = " needs a frame number, counted from 1; ";
    const SCase CASES[] = {
        {CArgs{"-in", "p", "-out", "o.png", "-start", "5", "-end", "-3"}, ""},
        {CArgs{"-in", "p", "-out", "o.png", "-start", "+12", "-end", " 99999999999999999999"}, ""},
        {CArgs{"-in", "p", "-out", "o.png", "-alpha", "LP3"}, ""},
        {CArgs{"-in", "p", "-out", "o.png", "-alpha", "lpf"}, ""},
        {CArgs{"-in", "p", "-out", "o.png", "-alpha", "-remove"}, ""},
        {CArgs{"-in", "p", "-out", "o.png", "-alpha", "55"}, ""},
        {CArgs{"-in", "p", "-out", "o.png", "-start", "5", "x"}, ""}, // an extra argument is only warned of
        {CArgs{"-start", "abc"}, ""},                                 // no render run
        {CArgs{"-in", "p", "-out", "o.png", "-start", "abc"},
         "-start needs a frame number, counted from 1; \"abc\" is not one"},
        {CArgs{"-in", "p", "-out", "o.png", "-start", "1", "-end", "10k"},
         "-end needs a frame number, counted from 1; \"10k\" is not one"},
        {CArgs{"-in", "p", "-out", "o.png", "-end", "-"},
         "-end needs a frame number, counted from 1; \"-\" is not one"},
        {CArgs{"-in", "p", "-out", "o.png", "-start", "", "-end", "2"},
         "-start needs a frame number, counted from 1; none was given"},
        {CArgs{"-in", "p", "-out", "o.png", "-start", "-blur"},
         "-start needs a frame number, counted from 1; none was given"},
        {CArgs{"-in", "p", "-out", "o.png", "-start", "1.5"},
         "-start needs a frame number, counted from 1; \"1.5\" is not one"},
        {CArgs{"-in", "p", "-out", "o.png", "-alpha", "lp"},
         "-alpha needs a number from 0 to 40 (or lp3); \"lp\" is not one"},
    };
    // Asked separately because ParseCommandLine would quietly read such a value as 0 and still
    // report a render run. An empty value and a switch standing where the value belongs both count
    // as none given, while a lone "-" is quoted back as a value.
    for (const SCase& c : CASES)
    {
        std::string strLine;
        // Starts at 1 to leave out the program's own name, so a failure shows the line as typed.
        for (int i = 1; i < c.args.argc(); ++i)
            strLine += std::string(" ") + c.args.argv()[i];
        SCOPED_TRACE(strLine);
        EXPECT_EQ(RefusedSwitchValue(c.args.argc(), c.args.argv()), c.pszRefused);
    }
}
