// The rules of a render output that need no window: output names, LvRender's arguments, the
// output size the options show, LvRender's progress lines and exit statuses, and the layers
// panel's thumbnail size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "COutputDlg.h"
#include "CRenderHandOff.h"
#include "CStageView.h"
#include "LvRenderOutput.h"

namespace
{
using Args = std::vector<std::string>;

TEST(RenderOutput, HandOffArgumentsFollowTheSwitchTable)
{
    // Each row pairs a request with the complete argument list expected for it, so a switch that
    // is added, dropped or moved fails the row.
    struct Case
    {
        const char* what;
        SHandOffRequest request;
        Args expected;
    };
    // Frames are counted from 0 in the request and from 1 on the command line: nStart 0 and nEnd
    // 119 in base() become 1 and 120 here.
    const Args head = {"-start", "1", "-end", "120", "-in", "/t/p.lp3", "-out", "/o/a.png"};
    // The lambda extends a copy of head, so the rows do not pile up each other's switches.
    const auto with = [&head](Args tail) {
        Args all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // The flags not set here keep the defaults of SHandOffRequest, and the plain row relies on
    // these meaning no alpha, no fields and no blur.
    const auto base = [] {
        SHandOffRequest r;
        r.strProject = "/t/p.lp3";
        r.strOutput = "/o/a.png";
        r.nStart = 0;
        r.nEnd = 119;
        return r;
    };
    std::vector<Case> cases;
    cases.push_back({"plain", base(), with({"-nofields", "-noblur", "-fromLV"})});
    {
        // With alpha saved and black not kept, -remove follows the step, and a step of 10 passes
        // unchanged.
        SHandOffRequest r = base();
        r.bSaveAlpha = true;
        r.nAlphaStep = 10;
        cases.push_back(
            {"alpha removes black", r, with({"-alpha", "10", "-remove", "-nofields", "-noblur", "-fromLV"})});
        // push_back has already copied r into the earlier row, so changing it here affects the
        // next row alone. Keeping black takes -remove away, additive alpha brings -cnia, and a
        // step of 35 is limited to 20.
        r.bKeepBlack = true;
        r.bAdditiveAlpha = true;
        r.nAlphaStep = 35;
        cases.push_back({"keep black, additive, step clamped", r,
                         with({"-alpha", "20", "-cnia", "-nofields", "-noblur", "-fromLV"})});
    }
    {
        SHandOffRequest r = base();
        // Additive alpha is set while bSaveAlpha is left alone, which shows that the detail flags
        // add nothing unless alpha is saved.
        r.bKeepBlack = false;
        r.bAdditiveAlpha = true;
        cases.push_back({"no alpha: no alpha switches", r, with({"-nofields", "-noblur", "-fromLV"})});
    }
    {
        SHandOffRequest r = base();
        // With fields on, -upper or -lower takes the place of -nofields. With blur on, bHQBlur
        // chooses between -blurhq and -blur, which take the place of -noblur.
        r.bFields = true;
        r.bUpperFieldFirst = true;
        r.bBlur = true;
        r.bHQBlur = true;
        cases.push_back({"upper, hq blur", r, with({"-upper", "-blurhq", "-fromLV"})});
        r.bUpperFieldFirst = false;
        r.bHQBlur = false;
        cases.push_back({"lower, blur", r, with({"-lower", "-blur", "-fromLV"})});
    }
    {
        SHandOffRequest r = base();
        // The end frame is inclusive, so equal bounds mean one frame: index 4 gives 5 for both.
        // The list is written out in full because head holds the range 1 to 120.
        r.nStart = 4;
        r.nEnd = 4;
        r.strCompressorFile = "/t/c.lvcs";
        cases.push_back({"one frame of a movie",
                         r,
                         {"-start", "5", "-end", "5", "-in", "/t/p.lp3", "-out", "/o/a.png", "-nofields",
                          "-noblur", "-loadcompressorsettings", "/t/c.lvcs", "-fromLV"}});
    }
    {
        SHandOffRequest r = base();
        // The -single switch is added to the range and does not replace it: -start 1 and -end 120
        // are still passed.
        r.bSingle = true;
        cases.push_back({"Current frame only", r, with({"-nofields", "-noblur", "-single", "-fromLV"})});
    }
    for (const Case& c : cases)
        EXPECT_EQ(Lv_HandOffArguments(c.request), c.expected) << c.what;
}

TEST(RenderOutput, PathsWithShellCharactersStayOneArgument)
{
    // Quotes, spaces, semicolons and command substitutions must reach the argument list unchanged,
    // without quoting or escaping, because each path is an element of its own.
    SHandOffRequest r;
    r.strProject = "/t/my \"project\".lp3";
    r.strOutput = "/o/$(touch x) `id`; a.png";
    const Args args = Lv_HandOffArguments(r);
    // Four switch and value pairs make eight arguments, and -nofields, -noblur and -fromLV make
    // eleven. The assertion stops the test before the indexing below could run past a shorter
    // list. Index 5 is the value after -in, and index 7 the value after -out.
    ASSERT_EQ(args.size(), 11u);
    EXPECT_EQ(args[5], r.strProject);
    EXPECT_EQ(args[7], r.strOutput);
}

TEST(RenderOutput, NamesSplitAtTheLastDot)
{
    struct Case
    {
        const char* name;
        const char* base;
        const char* ext;
        const char* first;
    };
    // The extension keeps its dot, and the frame number goes directly between base and extension
    // with no separator, so shot.v2.png gives shot.v20001.png. A dot at the very start does not
    // begin an extension, while a trailing dot is an extension by itself.
    const Case cases[] = {
        {"shot.final.tga", "shot.final", ".tga", "shot.final0001.tga"},
        {"shot.v2.png", "shot.v2", ".png", "shot.v20001.png"},
        {"shot", "shot", "", "shot0001"},
        {"a.png", "a", ".png", "a0001.png"},
        {"a.", "a", ".", "a0001."},
        {".hidden", ".hidden", "", ".hidden0001"},
        {".hidden.png", ".hidden", ".png", ".hidden0001.png"},
    };
    for (const Case& c : cases)
    {
        const SOutputName name = Lv_SplitOutputName(c.name);
        EXPECT_EQ(name.strBase, c.base) << c.name;
        EXPECT_EQ(name.strExt, c.ext) << c.name;
        EXPECT_EQ(Lv_OutputFrameName(name, 1, false), c.first) << c.name;
    }
    const SOutputName shot = Lv_SplitOutputName("shot.final.tga");
    // Four digits are a minimum width, not a limit: 3 is padded to 0003, but 12345 keeps its five
    // digits. With the last argument true the name carries no number, whatever frame is passed.
    EXPECT_EQ(Lv_OutputFrameName(shot, 3, false), "shot.final0003.tga");
    EXPECT_EQ(Lv_OutputFrameName(shot, 12345, false), "shot.final12345.tga");
    EXPECT_EQ(Lv_OutputFrameName(shot, 7, true), "shot.final.tga");
}

TEST(RenderOutput, TheLastNameIsOfferedWithTheChosenTypesExtension)
{
    struct Case
    {
        const char* last;
        const char* extension;
        const char* offered;
    };
    // A known output extension is replaced whatever its case, an unknown one is kept and the new
    // one is added after it. A lone trailing dot is replaced too, so no double dot appears, and an
    // empty name stays empty instead of becoming a bare extension.
    const Case cases[] = {
        {"rwl.png", ".tif", "rwl.tif"},
        {"shot.final.tga", ".png", "shot.final.png"},
        {"CLIP.MOV", ".jpg", "CLIP.jpg"},
        {"clip.mov", ".mov", "clip.mov"},
        // Typed in another case, the type's own extension stays as typed.
        {"shot.PNG", ".png", "shot.PNG"},
        // Not an output type's extension: part of the name.
        {"shot.v2", ".tif", "shot.v2.tif"},
        {"shot", ".png", "shot.png"},
        {".hidden", ".png", ".hidden.png"},
        {"a.", ".sgi", "a.sgi"},
        {"", ".png", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lv_OutputNameForType(c.last, c.extension), c.offered) << c.last << " as " << c.extension;
}

TEST(RenderOutput, HandOffsWriteTheExtensionInLowerCase)
{
    // LvRender tells the type by the extension exactly as written.
    EXPECT_EQ(Lv_HandOffOutputPath("/o/CLIP.MOV", ".mov"), "/o/CLIP.mov");
    // The type's extension replaces one that differs only in case, and is added where the name has
    // none. The folder and the base keep their case.
    EXPECT_EQ(Lv_HandOffOutputPath("/o/shot.TIF", ".tif"), "/o/shot.tif");
    EXPECT_EQ(Lv_HandOffOutputPath("/o/shot", ".tif"), "/o/shot.tif");
}

TEST(RenderOutput, NamesLongerThanTheFileSystemAllowsAreRefused)
{
    // The names are checked against a folder that exists. A result that converts to true means the
    // names are refused.
    const std::string folder = ::testing::TempDir();
    EXPECT_FALSE(Lv_CheckOutputNames(folder, Lv_SplitOutputName("shot.png"), 120, false));
    // 254 characters fit as one name, not with four digits added.
    const SOutputName near = Lv_SplitOutputName(std::string(250, 'b') + ".png");
    // A single output uses the name as it stands, 250 + 4 = 254 characters. Numbered frames make
    // it 258, past the usual limit of 255.
    EXPECT_FALSE(Lv_CheckOutputNames(folder, near, 1, true));
    EXPECT_TRUE(Lv_CheckOutputNames(folder, near, 120, false));
    // A frame number of five digits makes the last names one character longer.
    const SOutputName edge = Lv_SplitOutputName(std::string(247, 'c') + ".png");
    // Here 247 + 4 digits + 4 for the extension is exactly 255, which still fits. Frame 10000
    // needs a fifth digit and makes it 256, so the check has to consider the last frame number and
    // not just the first.
    EXPECT_FALSE(Lv_CheckOutputNames(folder, edge, 9999, false));
    EXPECT_TRUE(Lv_CheckOutputNames(folder, edge, 10000, false));
}

TEST(RenderOutput, OutputTypesCarryWhatTheirFilesCan)
{
    const auto* png = Lv_FindOutputType(LvFourCC("PNGf"));
    // An unknown code gives a null pointer, as the GIFf lookup below shows, so the pointer is
    // asserted before it is used.
    ASSERT_NE(png, nullptr);
    EXPECT_TRUE(png->bAlpha);
    EXPECT_FALSE(png->bCompress);
    EXPECT_TRUE(Lv_FindOutputType(LvFourCC("JPEG"))->bQuality);
    EXPECT_TRUE(Lv_FindOutputType(LvFourCC("TPIC"))->bCompress);
    EXPECT_FALSE(Lv_FindOutputType(LvFourCC("BMPf"))->bAlpha);
    EXPECT_EQ(Lv_FindOutputType(LvFourCC("GIFf")), nullptr);
}

TEST(OutputDlg, CalcSizeTable)
{
    // An empty codec name: a codec that takes any size (and every still type).
    const std::string any, h264 = "H.264";
    struct Case
    {
        const char* what;
        bool handOff;
        // The row holds a reference, so the two strings above must outlive the table.
        const std::string& codec;
        int stageW, stageH, maxW, maxH, percent;
        int w, h;
    };
    // The stage is scaled by the percentage and cut to whole pixels: 321 x 241 at 50% is 160.5 x
    // 120.5, giving 160 x 120. The pane then crops each side on its own without keeping the
    // proportions. H.264 rounds down to even last, so a pane of 803 gives 802, and 1 x 1 becomes 0
    // x 0. A hand-off ignores pane and percentage.
    const Case cases[] = {
        {"movie 50% of 642 x 480 keeps its odd width", false, any, 642, 480, 2000, 2000, 50, 321, 240},
        {"movie 100% of 321 x 241 is whole", false, any, 321, 241, 2000, 2000, 100, 321, 241},
        {"movie 100% of 241 x 641 is whole", false, any, 241, 641, 2000, 2000, 100, 241, 641},
        {"H.264 at 100% of 321 x 241 loses one column and one row", false, h264, 321, 241, 2000, 2000, 100,
         320, 240},
        {"H.264 at 100% of 241 x 641", false, h264, 241, 641, 2000, 2000, 100, 240, 640},
        {"a 2 x 2 movie at 100%", false, any, 2, 2, 2000, 2000, 100, 2, 2},
        {"H.264 at 50% of 2 x 2 has no pixel", false, h264, 2, 2, 2000, 2000, 50, 0, 0},
        {"images at 50% of 321 x 241 hold only the 120 whole rows the stage draws", false, any, 321, 241,
         2000, 2000, 50, 160, 120},
        {"images at 200% of 321 x 241", false, any, 321, 241, 2000, 2000, 200, 642, 482},
        {"images at 33% of 320 x 240: 105.6 x 79.2 drawn", false, any, 320, 240, 2000, 2000, 33, 105, 79},
        {"zoom 0.5 of 640 x 480", false, any, 640, 480, 2000, 2000, 50, 320, 240},
        {"the pane limits the width only", false, any, 1920, 1080, 800, 2000, 100, 800, 1080},
        {"the pane limits the height only", false, any, 640, 1080, 2000, 600, 100, 640, 600},
        {"a movie's width limited by an odd pane stays odd", false, any, 1920, 1080, 803, 2000, 100, 803,
         1080},
        {"H.264 limited by an odd pane", false, h264, 1920, 1080, 803, 2000, 100, 802, 1080},
        {"hand-off writes the whole stage", true, any, 1920, 1080, 300, 200, 37, 1920, 1080},
        {"hand-off of H.264 writes what LvRender writes", true, h264, 321, 241, 300, 200, 37, 320, 240},
    };
    for (const Case& c : cases)
    {
        const auto size =
            COutputDlg::CalcSize(c.handOff, c.codec, c.stageW, c.stageH, c.maxW, c.maxH, c.percent);
        EXPECT_EQ(size.nWidth, c.w) << c.what;
        EXPECT_EQ(size.nHeight, c.h) << c.what;
    }
}

TEST(OutputDlg, SizeCaptionSaysWhichPartOfTheStageIsWrittenAndWhy)
{
    const std::string any, h264 = "H.264";
    struct Case
    {
        bool handOff;
        const std::string& codec;
        int stageW, stageH, maxW, maxH, percent;
        const char* caption;
    };
    // A bare size means nothing was cropped; a fraction of a pixel lost in scaling does not count,
    // so 160 x 120 gets no reason. With stage height 1081 the pane cuts the width to 800 and H.264
    // cuts the height to 1080, so both reasons appear, the window's first. An empty size tells
    // apart rounding to even (1 x 1) and scaling (50 at 1% is half a pixel).
    const Case cases[] = {
        {false, any, 320, 240, 2000, 2000, 100, "(320 x 240)"},
        {false, any, 321, 241, 2000, 2000, 50, "(160 x 120)"},
        {false, any, 321, 241, 2000, 2000, 100, "(321 x 241)"},
        {false, h264, 321, 241, 2000, 2000, 100,
         "(320 x 240) the top left of 321 x 241: H.264 needs an even width and height"},
        {false, h264, 320, 241, 2000, 2000, 100,
         "(320 x 240) the top left of 320 x 241: H.264 needs an even width and height"},
        {false, any, 1920, 1080, 800, 2000, 100,
         "(800 x 1080) the top left of 1920 x 1080: the window shows no more"},
        {false, h264, 1920, 1081, 800, 2000, 100,
         "(800 x 1080) the top left of 1920 x 1081: the window shows no more; H.264 needs an even width and "
         "height"},
        {false, h264, 2, 2, 2000, 2000, 50, "(0 x 0) nothing to write: H.264 needs an even width and height"},
        {false, any, 50, 50, 2000, 2000, 1,
         "(0 x 0) nothing to write: the stage at that size covers no whole pixel"},
        {true, any, 321, 241, 300, 200, 37, "(321 x 241)"},
        {true, h264, 321, 241, 300, 200, 37,
         "(320 x 240) the top left of 321 x 241: H.264 needs an even width and height"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(COutputDlg::SizeCaption(c.handOff, c.codec, c.stageW, c.stageH, c.maxW, c.maxH, c.percent),
                  c.caption);
}

TEST(RenderHandOff, ProgressLinesAndExitStatuses)
{
    int done = 0, total = 0;
    EXPECT_TRUE(
        CRenderHandOff::ParseProgress("Frame 3 of 10  elapsed 00:00:06  remaining 00:00:14", done, total));
    EXPECT_EQ(done, 3);
    EXPECT_EQ(total, 10);
    // Error messages arrive as lines of the same kind, so a line that is not progress must be
    // rejected and not read as numbers.
    EXPECT_FALSE(CRenderHandOff::ParseProgress("LvRender: cannot write /o/a0001.png", done, total));

    CRenderHandOff::SOutcome outcome;
    outcome.bStarted = true;
    outcome.nExitStatus = 0;
    // An empty description stands for success, so a failure must never produce one.
    EXPECT_EQ(CRenderHandOff::Describe(outcome), "");
    outcome.strErrors = "disk full\n";
    // Status 7 stands beside 1, 2 and 3 to show that a higher status still gets a message.
    for (int status : {1, 2, 3, 7})
    {
        outcome.nExitStatus = status;
        EXPECT_FALSE(CRenderHandOff::Describe(outcome).empty()) << status;
    }
    outcome.nExitStatus = 2;
    EXPECT_NE(CRenderHandOff::Describe(outcome).find("disk full"), std::string::npos);
    // The exit status is still 2 and the error text still set, yet the failure to start must be
    // what is reported.
    outcome.bStarted = false;
    EXPECT_NE(CRenderHandOff::Describe(outcome).find("could not be started"), std::string::npos);
}

TEST(LayerFootage, ThumbnailSizeFollowsTheStage)
{
    struct Case
    {
        int stageW, stageH, w, h;
    };
    // The stage is fitted into 56 x 42 with its proportions kept and fractions dropped: 1080 x
    // 1920 gives 42 * 1080 / 1920 = 23.6, so 23 wide. A side never falls below 1: 4000 x 10 would
    // be 0.14 high.
    const Case cases[] = {{640, 480, 56, 42},   {1080, 1920, 23, 42}, {480, 480, 42, 42}, {4000, 10, 56, 1},
                          {1920, 1080, 56, 31}, {800, 700, 48, 42},   {8192, 2, 56, 1}};
    for (const Case& c : cases)
    {
        const QSize size = CStageView::LayerThumbnailSize(c.stageW, c.stageH);
        EXPECT_EQ(size.width(), c.w) << c.stageW << "x" << c.stageH;
        EXPECT_EQ(size.height(), c.h) << c.stageW << "x" << c.stageH;
    }
}

} // namespace
