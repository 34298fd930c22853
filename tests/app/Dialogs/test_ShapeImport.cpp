// The shape import without windows: key ranges, keying, crop clamps, the resampler, size
// choices, and whole imports of generated stills, sequences and movies, hostile files among
// them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "CMultiTexture.h"
#include "CTexture.h"
#include "LvShapeImport.h"
#include "support_ShapeFixtures.h"

namespace
{
struct SShapeHolder
{
    CMultiTexture shape;
    CTexture* Frame(int i) { return shape.GetFrame(i); }
};

// Sets the target size and turns colour on; the other fields keep their defaults, so a test states
// just the settings it is about.
SShapeImportSettings Colour(int w, int h)
{
    SShapeImportSettings s;
    s.nWidth = w;
    s.nHeight = h;
    s.keying.bColor = 1;
    return s;
}

// A source that counts its reads and fails at one index.
class CCountingSource : public IShapeFrameSource
{
public:
    // The default of -1 matches no index, so such a source never fails.
    CCountingSource(int count, int failAt = -1) : m_nCount(count), m_nFailAt(failAt) {}
    int Count() const override { return m_nCount; }
    bool IsMovie() const override { return false; }
    std::string FileName(int i) const override { return "f" + std::to_string(i) + ".png"; }
    void Read(int index, lvmedia::RgbaImage& frame) override
    {
        // Counted before the failure check, so a read that throws is included.
        ++m_nReads;
        m_arrRead.push_back(index);
        if (index == m_nFailAt)
            throw lvmedia::MediaError(lvmedia::MediaErrorCause::Corrupt, FileName(index), "damaged");
        // Red carries the index, which makes each frame different.
        frame = LvFlatPicture(8, 8, static_cast<std::uint8_t>(index), 0, 0);
    }
    int m_nCount;
    int m_nFailAt;
    int m_nReads = 0;
    std::vector<int> m_arrRead;
};
} // namespace

TEST(ShapeImportRules, KeyRangeSplitsTheToleranceAndClamps)
{
    // The lower side gets half the tolerance rounded down and the upper side the rest: 1 gives 100
    // to 101, and 255 gives 127 below and 128 above. The ends are then held within 0 to 255, so
    // 250 with 20 ends at 255 instead of 260.
    const struct
    {
        int key, tol, lo, hi;
    } cases[] = {{100, 0, 100, 100}, {100, 1, 100, 101}, {250, 20, 240, 255}, {5, 20, 0, 15},
                 {10, 20, 0, 20},    {0, 255, 0, 128},   {255, 255, 128, 255}};
    for (const auto& c : cases)
    {
        unsigned char lo = 0, hi = 0;
        Lv_ShapeKeyRange(static_cast<unsigned char>(c.key), c.tol, lo, hi);
        EXPECT_EQ(lo, c.lo) << c.key << " tol " << c.tol;
        EXPECT_EQ(hi, c.hi) << c.key << " tol " << c.tol;
    }
}

TEST(ShapeImportRules, KeyingOverEveryMode)
{
    // Texels: grey 64 with alpha 100, grey 128 with alpha 200, red inside the key, white.
    const std::vector<std::uint8_t> input = {64,  64, 64, 100, 128, 128, 128, 200,
                                             200, 10, 10, 50,  255, 255, 255, 255};
    SShapeKeying key;
    const unsigned char red[3] = {200, 10, 10};
    // Tolerance 10 gives 195 to 205 for red and 5 to 15 for green and blue. The third texel is the
    // one that lies in all three ranges.
    Lv_ShapeKeyRange(red, 10, key);
    // Keying works in place, so each run gets its own copy of the input. The key ranges are
    // present in every run and take effect only where colorKey turns them on.
    const auto run = [&](int color, int useAlpha, int colorKey, int lumKey, int threshold) {
        SShapeKeying k = key;
        k.bColor = color;
        k.bUseImageAlpha = useAlpha;
        k.bColorKey = colorKey;
        k.bLumKey = lumKey;
        k.nThreshold = threshold;
        std::vector<std::uint8_t> t = input;
        Lv_KeyShapeTexels(t.data(), 4, k);
        return t;
    };
    // Taken from the import's own luminance function: the table checks how each mode uses the
    // value, not how it is weighted.
    const std::uint8_t lRed = Lv_ShapeLuminance(200, 10, 10);
    const struct
    {
        const char* mode;
        std::vector<std::uint8_t> out;
    } cases[] = {
        {"colour, no key", run(1, 0, 0, 0, 1)},     {"colour, image alpha", run(1, 1, 0, 0, 1)},
        {"colour, colour key", run(1, 0, 1, 0, 1)}, {"colour, luminance key 128", run(1, 0, 0, 1, 128)},
        {"alpha only", run(0, 0, 0, 0, 1)},         {"alpha only, image alpha", run(0, 1, 0, 0, 1)},
    };
    // Rows pair with the cases above by index, so both lists have to keep the same order. In the
    // last two rows the luminance fills the colour bytes. With image alpha, the alpha is the
    // smaller of the two: grey 64 stays 64 under its alpha of 100, while the red texel drops to
    // its own 50.
    const std::vector<std::vector<std::uint8_t>> expected = {
        {64, 64, 64, 255, 128, 128, 128, 255, 200, 10, 10, 255, 255, 255, 255, 255},
        {64, 64, 64, 100, 128, 128, 128, 200, 200, 10, 10, 50, 255, 255, 255, 255},
        {64, 64, 64, 255, 128, 128, 128, 255, 200, 10, 10, 0, 255, 255, 255, 255},
        // L = 64 gives 64 x 255 / 128 = 127, L = 128 gives 255.
        {64, 64, 64, 127, 128, 128, 128, 255, 200, 10, 10, static_cast<std::uint8_t>(lRed * 255 / 128), 255,
         255, 255, 255},
        {64, 64, 64, 64, 128, 128, 128, 128, lRed, lRed, lRed, lRed, 255, 255, 255, 255},
        {64, 64, 64, 64, 128, 128, 128, 128, lRed, lRed, lRed, 50, 255, 255, 255, 255},
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(cases[i].out, expected[i]) << cases[i].mode;

    // Alpha-only with the colour key: the luminance inside all three ranges becomes 0.
    SShapeKeying k;
    const unsigned char grey[3] = {128, 128, 128};
    // The range becomes 126 to 130, which takes in the grey 128 texel and leaves out grey 64.
    // bColor stays at its default, so this is an alpha-only import.
    Lv_ShapeKeyRange(grey, 4, k);
    k.bColorKey = 1;
    std::vector<std::uint8_t> t = input;
    Lv_KeyShapeTexels(t.data(), 4, k);
    EXPECT_EQ(t[3], 64);
    EXPECT_EQ(t[7], 0);
}

TEST(ShapeImportRules, CropIsClampedToEachFramesOwnBounds)
{
    // The result is the part of the crop inside the picture. If the crop is empty or misses the
    // picture altogether, the whole picture is used, so that a frame never comes out empty. In the
    // last row x plus width exceeds the largest int, so the sum must not be formed in 32 bits.
    const struct
    {
        SLvRect crop;
        int w, h;
        SLvRect expected;
    } cases[] = {
        {{10, 10, 20, 20}, 100, 100, {10, 10, 20, 20}},
        {{-50, -50, 300, 300}, 100, 80, {0, 0, 100, 80}},   // box larger than the source
        {{90, 70, 64, 64}, 100, 80, {90, 70, 10, 10}},      // partly outside
        {{200, 200, 64, 64}, 50, 50, {0, 0, 50, 50}},       // a smaller sequence file: whole frame
        {{0, 0, 0, 0}, 30, 20, {0, 0, 30, 20}},             // no crop
        {{2147483600, 0, 2000, 5}, 30, 20, {0, 0, 30, 20}}, // no wrap-around
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lv_ClampShapeCrop(c.crop, c.w, c.h), c.expected) << c.crop.x << "," << c.crop.y;
}

TEST(ShapeImportRules, ResamplerAveragesAreasAndFillsTheTexture)
{
    // A flat picture stays flat at any size.
    const lvmedia::RgbaImage flat = LvFlatPicture(37, 23, 90, 150, 210, 77);
    std::vector<std::uint8_t> out(16 * 64 * 4);
    // The empty braces are a crop of zero size, meaning the whole picture. Going from 37 x 23 to
    // 16 x 64 shrinks one side and enlarges the other in the same call.
    Lv_ResampleRgba(flat.m_arrPixels.data(), 37, 23, {}, out.data(), 16, 64);
    for (std::size_t i = 0; i < out.size(); i += 4)
        ASSERT_EQ((std::vector<std::uint8_t>(out.begin() + i, out.begin() + i + 4)),
                  (std::vector<std::uint8_t>{90, 150, 210, 77}));

    // 2 x 2 into 1 x 1 is the average; channels independently (colour not multiplied by alpha).
    const std::vector<std::uint8_t> quad = {0, 0, 0, 0, 255, 255, 255, 255, 100, 0, 0, 255, 0, 100, 0, 255};
    std::uint8_t one[4];
    Lv_ResampleRgba(quad.data(), 2, 2, {}, one, 1, 1);
    // Red and green are 355 / 4 = 88.75, blue 63.75 and alpha 191.25, each rounded to the nearest
    // whole number. Weighting by alpha would have left out the first, fully transparent pixel.
    EXPECT_EQ((std::vector<std::uint8_t>(one, one + 4)), (std::vector<std::uint8_t>{89, 89, 64, 191}));

    // A 3-pixel-wide picture is scaled to 16, not padded: the last texels are the last pixel.
    const std::vector<std::uint8_t> row = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    std::vector<std::uint8_t> wide(16 * 4);
    Lv_ResampleRgba(row.data(), 3, 1, {}, wide.data(), 16, 1);
    // Each source pixel covers about 5.3 of the 16 texels, so the first texel is pure red and the
    // last pure blue.
    EXPECT_EQ(wide[0], 255);
    EXPECT_EQ(wide[15 * 4 + 2], 255);
    EXPECT_EQ(wide[15 * 4 + 3], 255);
}

TEST(ShapeImportRules, SizePopupsAndFrameFigures)
{
    // The preset size is the largest power of two not above the picture's side, from 16 up to 2048
    // and never above the texture limit given second. So 200 gives 128, 10 is raised to 16, and
    // 1000 under a limit of 512 gives 512.
    EXPECT_EQ(Lv_ShapeSizeOfItem(Lv_ShapeSizeItemFor(300, 4096)), 256);
    EXPECT_EQ(Lv_ShapeSizeOfItem(Lv_ShapeSizeItemFor(200, 4096)), 128);
    EXPECT_EQ(Lv_ShapeSizeOfItem(Lv_ShapeSizeItemFor(10, 4096)), 16);
    EXPECT_EQ(Lv_ShapeSizeOfItem(Lv_ShapeSizeItemFor(100000, 4096)), 2048);
    EXPECT_EQ(Lv_ShapeSizeOfItem(Lv_ShapeSizeItemFor(1000, 512)), 512);
    // The maximum texture size is not known yet: only 16.
    EXPECT_EQ(Lv_ShapeSizeOfItem(Lv_ShapeSizeItemFor(1000, -1)), 16);
    EXPECT_EQ(Lv_ShapeSizeChoices(256, 4096), (std::vector<int>{16, 32, 64, 128, 256}));
    EXPECT_EQ(Lv_ShapeSizeChoices(10, 4096), (std::vector<int>{16}));
    EXPECT_EQ(Lv_ShapeSizeChoices(4096, -1), (std::vector<int>{16}));

    // The count rounds up, since entry 0 is always taken: a step of 3 over 10 entries uses 0, 3, 6
    // and 9.
    EXPECT_EQ(Lv_ShapeFrameCount(10, 3), 4);
    EXPECT_EQ(Lv_ShapeFrameCount(5, 2), 3);
    EXPECT_EQ(Lv_ShapeFrameCount(300, 1), 300);
    EXPECT_EQ(Lv_ShapeFrameCount(0, 1), 0);
    // Past 2 GB the figures stay positive and exact.
    EXPECT_EQ(Lv_ShapeFramesKB(300, 2048, 2048, 1), std::int64_t{300} * 2048 * 2048 * 6 / 1024);
    // The product is 5,033,164,800, more than 32 bits can hold. The expected side starts from a
    // 64-bit 300 so that the test itself does not overflow.
    EXPECT_EQ(Lv_ShapeImportBytes(300, 2048, 2048, 1), std::int64_t{300} * 2048 * 2048 * 4);
}

TEST(ShapeImport, StillWithAlphaKeepsOrDropsItsAlpha)
{
    StShapeFixtureDir dir;
    const lvmedia::RgbaImage picture = LvShapeTestPicture(48, 40, true);
    LvWritePng(dir.File("disc.png"), picture);
    const SShapeSourceInfo info = Lv_PingShapePicture(dir.File("disc.png"));
    EXPECT_EQ(info.nWidth, 48);
    EXPECT_TRUE(info.bHasAlpha);

    for (int useAlpha : {1, 0})
    {
        // The target is 64 x 32 for a picture of 48 x 40: the import stretches to the chosen size
        // and does not keep the proportions.
        SShapeImportSettings s = Colour(64, 32);
        s.keying.bUseImageAlpha = useAlpha;
        CShapeFileSource source(dir.Path(), {"disc.png"});
        SShapeHolder h;
        ASSERT_EQ(Lv_ImportShapeFrames(source, s, h.shape).eResult, EShapeImport::kDone);
        ASSERT_EQ(h.shape.GetFrameCount(), 1);
        const CTexture* f = h.Frame(0);
        EXPECT_EQ(f->m_nWidth, 64);
        EXPECT_EQ(f->m_nHeight, 32);
        EXPECT_EQ(f->m_nRowBytes, 256);
        EXPECT_EQ(f->m_nDepth, 32);
        // The left edge is opaque, the right edge transparent only with the image's alpha.
        EXPECT_EQ(f->m_pPixels[3], 255);
        // Byte 63 * 4 + 3 is the alpha of the last texel in the top row.
        EXPECT_EQ(f->m_pPixels[63 * 4 + 3], useAlpha ? 0 : 255) << useAlpha;
        std::vector<std::uint8_t> expected;
        // The same settings applied to the picture in memory have to give the same bytes as the
        // trip through the PNG file, the reader and the stored frame.
        Lv_BuildShapeTexels(picture, s, expected);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), f->m_pPixels));
    }

    // Alpha-only of the same picture: one byte a texel, the smaller of alpha and luminance.
    SShapeImportSettings s = Colour(16, 16);
    s.keying.bColor = 0;
    s.keying.bUseImageAlpha = 1;
    CShapeFileSource source(dir.Path(), {"disc.png"});
    SShapeHolder h;
    ASSERT_EQ(Lv_ImportShapeFrames(source, s, h.shape).eResult, EShapeImport::kDone);
    EXPECT_EQ(h.Frame(0)->m_nDepth, 8);
    EXPECT_EQ(h.Frame(0)->m_nRowBytes, 16);
}

TEST(ShapeImport, SequenceWithAStepAndAMemberOfAnotherSize)
{
    StShapeFixtureDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 7; ++i)
    {
        const std::string name = "spark" + std::to_string(100 + i) + ".png";
        // Member 3 is smaller than the crop: it is clamped to its own bounds.
        const int side = i == 3 ? 20 : 64;
        LvWritePng(dir.File(name), LvFlatPicture(side, side, static_cast<std::uint8_t>(30 * i), 0, 0));
        names.push_back(name);
    }
    SShapeImportSettings s = Colour(32, 32);
    s.bCropped = 1;
    // In the 20 x 20 member just 4 x 4 pixels of this crop remain. They are scaled to 32 x 32 like
    // the others, so its frame has the same size.
    s.crop = {16, 16, 32, 32};
    s.nStep = 3;
    CShapeFileSource source(dir.Path(), names);
    SShapeHolder h;
    ASSERT_EQ(Lv_ImportShapeFrames(source, s, h.shape).eResult, EShapeImport::kDone);
    // Entries 0, 3, 6.
    ASSERT_EQ(h.shape.GetFrameCount(), 3);
    // Frame f comes from member 3 * f, whose red is 30 * 3 * f: 0, 90 and 180.
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(h.Frame(f)->m_pPixels[0], 90 * f) << f;

    // A damaged member: one message naming it, no frame kept.
    LvWriteBytes(dir.File(names[3]), "\x89PNG\r\n\x1a\n garbage");
    // The source made above is used again and meets the damage because it reads the file anew.
    // Member 3 is the second entry the step takes, so one good frame has already been read when
    // the import fails, and that one has to go as well.
    SShapeHolder damaged;
    const SShapeImportResult r = Lv_ImportShapeFrames(source, s, damaged.shape);
    EXPECT_EQ(r.eResult, EShapeImport::kFailed);
    EXPECT_NE(r.strMessage.find("Error loading image"), std::string::npos) << r.strMessage;
    EXPECT_NE(r.strMessage.find(names[3]), std::string::npos) << r.strMessage;
    EXPECT_EQ(damaged.shape.GetFrameCount(), 0);
}

TEST(ShapeImport, MovieFramesByIndexWithAStep)
{
    StShapeFixtureDir dir;
    LvWriteGreyMovie(dir.File("puff.mov"), 12, 64, 48);
    CShapeMovieSource movie(dir.File("puff.mov"));
    ASSERT_EQ(movie.Count(), 12);
    SShapeImportSettings s = Colour(16, 16);
    s.nStep = 5;
    SShapeHolder h;
    ASSERT_EQ(Lv_ImportShapeFrames(movie, s, h.shape).eResult, EShapeImport::kDone);
    ASSERT_EQ(h.shape.GetFrameCount(), 3);
    // Frames 0, 5 and 10 of the 12 are taken. The grey depends on the frame's index, so reading
    // the wrong frame shows up; one level of difference is allowed.
    for (int f = 0; f < 3; ++f)
        EXPECT_NEAR(h.Frame(f)->m_pPixels[0], LvGreyOfMovieFrame(5 * f), 1) << f;
}

TEST(ShapeImport, HostileFilesGiveOneClearErrorBeforeAnyPixels)
{
    StShapeFixtureDir dir;
    // The header claims 100000 x 100000 pixels, which would be 40 GB at four bytes each, so the
    // file has to be refused from its dimensions.
    LvWritePngHeaderOnly(dir.File("huge.png"), 100000, 100000);
    // TIFF tells its alpha only once decoded: its header is still checked first.
    LvWriteTiffHeaderOnly(dir.File("huge.tif"), 12000, 12000);
    LvWritePng(dir.File("whole.png"), LvShapeTestPicture(64, 64, true));
    std::string bytes;
    {
        std::ifstream in(dir.File("whole.png"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Half of a valid PNG keeps its header, so the size looks normal and the damage lies in the
    // pixel data.
    LvWriteBytes(dir.File("cut.png"), bytes.substr(0, bytes.size() / 2));
    LvWriteBytes(dir.File("notes.png"), "These are notes, not a picture.\n");
    LvWriteBytes(dir.File("empty.mov"), "");
    for (const char* name : {"huge.png", "huge.tif", "cut.png", "notes.png"})
    {
        try
        {
            lvmedia::RgbaImage picture;
            CShapeFileSource source(dir.Path(), {name});
            // Either call may throw: a bad header can stop the ping, missing pixel data stops the
            // read at the latest. Reaching ADD_FAILURE means that neither noticed.
            Lv_PingShapePicture(dir.File(name));
            source.Read(0, picture);
            ADD_FAILURE() << name << " was read";
        }
        catch (const lvmedia::MediaError& error)
        {
            EXPECT_NE(Lv_ShapeImportMessage("Error loading image", error).find(name), std::string::npos)
                << name;
            // For the TIFF the cause matters too. Its 12000 x 12000 pixels would take 576 MB as
            // RGBA, and it has to be reported as too large rather than as damaged.
            if (std::string(name) == "huge.tif")
            {
                EXPECT_EQ(error.Cause(), lvmedia::MediaErrorCause::TooLarge) << name << ": " << error.what();
            }
        }
    }
    // The movie is opened by the constructor, so an empty file already fails there, before Count
    // or Read can be called.
    EXPECT_THROW(CShapeMovieSource(dir.File("empty.mov")), lvmedia::MediaError);
}

TEST(ShapeImport, MemoryCapIsCheckedBeforeTheFirstFrame)
{
    CCountingSource source(300);
    SShapeImportSettings s = Colour(2048, 2048);
    SShapeHolder h;
    const SShapeImportResult r = Lv_ImportShapeFrames(source, s, h.shape);
    EXPECT_EQ(r.eResult, EShapeImport::kFailed);
    // 300 frames of 2048 x 2048 texels at four bytes make 4800 MB. The message states the amount
    // so that the user can pick a smaller size or a larger step.
    EXPECT_NE(r.strMessage.find("4800 MB"), std::string::npos) << r.strMessage;
    EXPECT_EQ(source.m_nReads, 0);
    // With a step the same source fits.
    s.nWidth = s.nHeight = 16;
    s.nStep = 101;
    ASSERT_EQ(Lv_ImportShapeFrames(source, s, h.shape).eResult, EShapeImport::kDone);
    // The next index would be 303, past the last entry 299. Skipped entries are not read at all.
    EXPECT_EQ(source.m_arrRead, (std::vector<int>{0, 101, 202}));
}

TEST(ShapeImport, CancelAndFailureLeaveNoFrames)
{
    CCountingSource source(10);
    SShapeHolder h;
    // The callback receives the number of frames done and stops the import by returning false.
    // That happens at 4, so four frames have been read by then and have to be discarded.
    const SShapeImportResult cancelled =
        Lv_ImportShapeFrames(source, Colour(16, 16), h.shape, [](int done, int) { return done < 4; });
    EXPECT_EQ(cancelled.eResult, EShapeImport::kCancelled);
    EXPECT_EQ(h.shape.GetFrameCount(), 0);
    EXPECT_EQ(source.m_nReads, 4);

    // Indices 0 to 5 succeed before index 6 throws, so the shape has to lose six good frames. The
    // message names the file that failed.
    CCountingSource failing(10, 6);
    const SShapeImportResult failed = Lv_ImportShapeFrames(failing, Colour(16, 16), h.shape);
    EXPECT_EQ(failed.eResult, EShapeImport::kFailed);
    EXPECT_NE(failed.strMessage.find("f6.png"), std::string::npos);
    EXPECT_EQ(h.shape.GetFrameCount(), 0);
}
