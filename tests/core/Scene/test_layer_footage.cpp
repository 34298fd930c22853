/*
 * Covers the pictures and movies behind a layer: finding and loading the files, choosing the image
 * for a project frame, building the pixel buffer with its alpha, and sampling, thumbnails, copying
 * and removal. Tests either put an image straight into the layer with GiveFootage, or write real
 * files into the fixture's folder, name them with PointAt and call RelocateFootage. From there
 * UpdateBgForFrame picks the image for m_app.m_nCurrentFrame, loads it and refreshes the buffer
 * that BufferPixel reads. Flat colours identify an image or frame by its pixels alone.
 */
#include "CBlocker.h"
#include "CEPoint.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "ImageWriter.h"
#include "LvFootageFiles.h"
#include "MovieWriter.h"
#include "PathForms.h"
#include "support_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using Pixel = std::array<int, 4>;

// A picture of w x h pixels of one colour, rows top first.
lvmedia::RgbaImage Flat(int w, int h, Pixel colour)
{
    lvmedia::RgbaImage image;
    image.m_nWidth = w;
    image.m_nHeight = h;
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 4; ++c)
            image.m_arrPixels.push_back(static_cast<uint8_t>(colour[c]));
    return image;
}

// Footage given straight to the layer, as a loader leaves it.
void GiveFootage(CLayer& layer, lvmedia::RgbaImage image)
{
    // The layer takes over the image, and UpdateBitmap then builds m_pBgPixels from it. Settings
    // that shape the buffer, such as m_nBgFields, have to be made before this call.
    layer.m_pGWorld = std::make_unique<lvmedia::RgbaImage>(std::move(image));
    layer.UpdateBitmap();
    layer.m_bBgLoaded = 1;
    layer.m_bShowBg = 1;
    layer.m_nBgFileCount = 1;
}

Pixel BufferPixel(const CLayer& layer, int column, int rowFromBottom)
{
    // Rows are packed with 4 bytes a pixel and no padding. Nothing is checked, so the footage must
    // be loaded and both positions must lie inside it.
    const uint8_t* p = layer.m_pBgPixels.get() + (rowFromBottom * layer.m_nBgWidth + column) * 4;
    return {p[0], p[1], p[2], p[3]};
}

class FootageTest : public SceneTest
{
protected:
    void SetUp() override
    {
        // The process id and the test name make the folder unique to one test of one run. Anything
        // left there is removed first, because a stray file could make missing footage look found.
        m_folder =
            fs::temp_directory_path() / ("lv_footage_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string WriteStill(const fs::path& folder, const std::string& name, Pixel colour, int w = 8,
                           int h = 6)
    {
        // Creates the folder as well, so tests can name subfolders that do not exist yet.
        fs::create_directories(folder);
        const std::string path = (folder / name).string();
        const lvmedia::RgbaImage image = Flat(w, h, colour);
        lvmedia::ImageWriter::Write(path, lvmedia::OutputType::Png, lvmedia::RgbaView::Of(image));
        return path;
    }

    // A layer whose footage is the named files of folder.
    static void PointAt(CLayer& layer, const fs::path& folder, std::initializer_list<const char*> names)
    {
        // Sets the names alone; no file is opened until RelocateFootage. The old list is cleared
        // and the count is set from the new one, so the two agree.
        layer.m_strBgFolder = PathToFolderText(folder.string()).c_str();
        layer.m_arrBgFiles.RemoveAll();
        for (const char* name : names)
            layer.m_arrBgFiles.Add(CLvString(name));
        layer.m_nBgFileCount = layer.m_arrBgFiles.GetSize();
    }

    fs::path m_folder;
};

// Ten flat colours, one a frame.
Pixel MovieColour(int frame)
{
    // Neighbouring frames differ by 20 in red and green and by 10 in blue, far more than the
    // tolerance of 2 allowed for movie compression. The channels stay within 0 to 255 up to frame
    // 12, which gives 240, 10, 220; longer movies would need smaller steps.
    return {frame * 20, 250 - frame * 20, 100 + frame * 10, 255};
}
} // namespace

// The tolerance is the full width of the accepted range, with the odd unit going to the upper
// side. For 200 and tolerance 5 the range is 200 - 2 to 200 + 3. Results are cut off at 0 and 255:
// 128 with 255 gives 1 and, instead of 256, 255.
TEST_F(FootageTest, KeyColourLimits)
{
    struct
    {
        int nColour[3];
        int nTolerance;
        int nLow[3];
        int nHigh[3];
    } cases[] = {
        {{200, 100, 0}, 5, {198, 98, 0}, {203, 103, 3}},
        {{200, 100, 0}, 0, {200, 100, 0}, {200, 100, 0}},
        {{128, 127, 255}, 255, {1, 0, 128}, {255, 255, 255}},
        {{0, 255, 2}, 4, {0, 253, 0}, {2, 255, 4}},
    };
    for (const auto& c : cases)
    {
        CLayer layer;
        // Uses the middle slot of three, so limits written to a neighbouring slot would show up as
        // a mismatch.
        layer.m_nKeyR[1] = static_cast<unsigned char>(c.nColour[0]);
        layer.m_nKeyG[1] = static_cast<unsigned char>(c.nColour[1]);
        layer.m_nKeyB[1] = static_cast<unsigned char>(c.nColour[2]);
        layer.m_nKeyTol[1] = static_cast<unsigned char>(c.nTolerance);
        layer.UpdateTransLimits();
        const unsigned char low[3] = {layer.m_nKeyRLo[1], layer.m_nKeyGLo[1], layer.m_nKeyBLo[1]};
        const unsigned char high[3] = {layer.m_nKeyRHi[1], layer.m_nKeyGHi[1], layer.m_nKeyBHi[1]};
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(low[k], c.nLow[k])
                << "channel " << k << " of " << c.nColour[k] << " tolerance " << c.nTolerance;
            EXPECT_EQ(high[k], c.nHigh[k])
                << "channel " << k << " of " << c.nColour[k] << " tolerance " << c.nTolerance;
        }
    }
}

TEST_F(FootageTest, KeyColoursMakeMatchingPixelsTransparent)
{
    // Three pixels: the key colour, one just outside its tolerance, one matched by the
    // second key.
    lvmedia::RgbaImage image = Flat(3, 1, {0, 0, 0, 77});
    const uint8_t colours[3][3] = {{200, 100, 0}, {204, 100, 0}, {10, 10, 10}};
    // Copies three bytes a pixel and leaves the fourth, so the footage's own alpha stays 77. That
    // value differs from both 0 and 255 and shows which source the final alpha came from.
    for (int i = 0; i < 3; ++i)
        std::copy(colours[i], colours[i] + 3, image.m_arrPixels.begin() + i * 4);
    struct
    {
        const char* pszCase;
        int bKeying, bUseBgAlpha, bSecondKeyOn;
        int nAlpha[3];
    } cases[] = {
        {"keying", 1, 0, 1, {0, 255, 0}},
        {"second key off", 1, 0, 0, {0, 255, 255}},
        {"keying off", 0, 0, 1, {255, 255, 255}},
        {"footage alpha", 1, 1, 1, {77, 77, 77}},
    };
    for (const auto& c : cases)
    {
        CLayer layer;
        GiveFootage(layer, image);
        layer.m_bKeyOn[0] = 1;
        layer.m_nKeyR[0] = 200;
        layer.m_nKeyG[0] = 100;
        // Tolerance 5 accepts red from 198 to 203, so the second pixel's 204 is outside by one and
        // must stay opaque.
        layer.m_nKeyTol[0] = 5;
        layer.m_bKeyOn[2] = c.bSecondKeyOn;
        layer.m_nKeyR[2] = layer.m_nKeyG[2] = layer.m_nKeyB[2] = 10;
        layer.m_bKeying = c.bKeying;
        layer.m_bUseBgAlpha = c.bUseBgAlpha;
        // The limits must be worked out before the alpha is rebuilt, since matching goes by the
        // limits and not by the colour and tolerance just set. GiveFootage already built a buffer,
        // but that was before these keys existed.
        layer.UpdateTransLimits();
        layer.RebuildBgAlpha();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(BufferPixel(layer, i, 0)[3], c.nAlpha[i]) << c.pszCase << " pixel " << i;
    }
}

// The image is the in point plus the frames since the start, so start 10 and in point 2 give image
// 3 at frame 11. After the out point the last image is hidden, held without end when the hold
// count is 0, or held for that many frames: with 3, image 4 stays at frames 15, 16 and 17 and is
// gone at 18.
TEST_F(FootageTest, Timeline)
{
    constexpr int kIntMax = std::numeric_limits<int>::max();
    struct
    {
        const char* pszCase;
        int nIn, nOut, bHold, nHoldFrames;
        // image shown at frames 9..18, -1 where the footage is not visible
        std::vector<int> arrImages;
        int nFrameCount;
    } cases[] = {
        {"no hold", 0, 4, 0, 0, {-1, 0, 1, 2, 3, 4, -1, -1, -1, -1}, 5},
        {"hold for ever", 0, 4, 1, 0, {-1, 0, 1, 2, 3, 4, 4, 4, 4, 4}, 5},
        {"hold 3 frames", 0, 4, 1, 3, {-1, 0, 1, 2, 3, 4, 4, 4, 4, -1}, 5},
        // An in point never set (-1) is frame 0 for the image, the visibility and the count.
        {"in point unset", -1, 4, 0, 0, {-1, 0, 1, 2, 3, 4, -1, -1, -1, -1}, 5},
        {"in point 2", 2, 4, 0, 0, {-1, 2, 3, 4, -1, -1, -1, -1, -1, -1}, 3},
        // Stored points at the ends of the int range: no sum may wrap round.
        {"out point at the limit", 0, kIntMax, 0, 0, {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 20},
        {"hold frames at the limit", 0, 4, 1, kIntMax, {-1, 0, 1, 2, 3, 4, 4, 4, 4, 4}, 5},
    };
    for (const auto& c : cases)
    {
        CLayer layer;
        layer.m_nBgFileCount = 20;
        layer.m_nBgStart = 10;
        layer.m_nBgIn = c.nIn;
        layer.m_nBgOut = c.nOut;
        layer.m_bBgHold = c.bHold;
        layer.m_nBgHoldFrames = c.nHoldFrames;
        for (int i = 0; i < 10; ++i)
        {
            m_app.m_nCurrentFrame = 9 + i;
            layer.UpdateBgImageNumber();
            // The image number alone does not tell whether anything is drawn, so visibility is
            // asked first and -1 stands for hidden.
            const int shown = layer.IsBGVisible() ? layer.m_nBgImage : -1;
            EXPECT_EQ(shown, c.arrImages[i]) << c.pszCase << " at frame " << 9 + i;
        }
        EXPECT_EQ(layer.GetFrameCount(), c.nFrameCount) << c.pszCase;
    }

    CLayer layer;
    layer.m_nBgOut = 100;
    m_app.m_nCurrentFrame = 3;
    // The result says whether the image changed. Callers can skip loading on 0, which the second
    // call at the same frame must give.
    EXPECT_EQ(layer.UpdateBgImageNumber(), 1);
    EXPECT_EQ(layer.UpdateBgImageNumber(), 0) << "same image again";
    m_host.m_bAlphaView = true;
    EXPECT_EQ(layer.IsBGVisible(), 0u) << "the alpha view shows no footage";
}

// Fields are counted from the bottom row. Field 1 takes the second, fourth and further even rows
// from the bottom and doubles them: at height 5 those are source rows 3 and 1, and the leftover
// top row repeats 1. Field 2 starts with the bottom row itself, giving 4, 4, 2, 2, 0. A picture of
// one row has no second row, so it shows row 0.
TEST_F(FootageTest, BufferIsBottomRowFirstAndFieldsAreLineDoubled)
{
    struct
    {
        int nHeight, nFields;
        std::vector<int> arrSourceRows; // the source row (from the top) of each buffer row from the bottom
    } cases[] = {
        {4, 0, {3, 2, 1, 0}},
        {4, 1, {2, 2, 0, 0}},
        {4, 2, {3, 3, 1, 1}},
        // An odd height: the upper field has one row fewer, and no row above the top is read.
        {5, 1, {3, 3, 1, 1, 1}},
        {5, 2, {4, 4, 2, 2, 0}},
        {1, 1, {0}},
    };
    for (const auto& c : cases)
    {
        lvmedia::RgbaImage image = Flat(2, c.nHeight, {0, 0, 0, 255});
        for (int row = 0; row < c.nHeight; ++row)
        {
            // Red carries the row's number. A row is 2 pixels of 4 bytes, hence the step of 8,
            // with the second pixel 4 bytes further on.
            image.m_arrPixels[static_cast<size_t>(row) * 8] = static_cast<uint8_t>(row);
            image.m_arrPixels[static_cast<size_t>(row) * 8 + 4] = static_cast<uint8_t>(row);
        }
        CLayer layer;
        layer.m_nBgFields = c.nFields;
        GiveFootage(layer, image);
        for (int d = 0; d < c.nHeight; ++d)
        {
            EXPECT_EQ(BufferPixel(layer, 0, d)[0], c.arrSourceRows[d])
                << "height " << c.nHeight << " fields " << c.nFields << " row " << d;
            EXPECT_EQ(BufferPixel(layer, 1, d)[0], c.arrSourceRows[d]);
        }
    }
}

TEST_F(FootageTest, ColourSamples)
{
    m_app.m_nBgRed = 1;
    m_app.m_nBgGreen = 2;
    m_app.m_nBgBlue = 3;
    CLayer layer;
    unsigned char alpha = 0;
    // The colour is packed with red in the lowest byte, green times 256 and blue times 65536.
    EXPECT_EQ(static_cast<int>(layer.GetColorAtPoint(5, 5, &alpha)), 1 + 2 * 256 + 3 * 65536)
        << "no footage: the background";
    EXPECT_EQ(alpha, 255);

    // 4 x 2 footage, rows top first: red = 10 * column + row, alpha 100.
    lvmedia::RgbaImage image = Flat(4, 2, {0, 7, 9, 100});
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
            image.m_arrPixels[static_cast<size_t>(row * 4 + column) * 4] =
                static_cast<uint8_t>(10 * column + row);
    GiveFootage(layer, image);
    struct
    {
        float fX, fY;
        int nRed;
    } cases[] = {
        {0, 0, 21},        // the centre: column 2, row 1
        {-2, -1, 0},       // the top-left pixel
        {-1.9f, 0.5f, 11}, // truncated toward zero
        {-5000, 9000, 1},  // far outside: the nearest edge pixel
        {1e9f, -1e9f, 30},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(static_cast<int>(layer.GetColorAtPoint(c.fX, c.fY, &alpha)), c.nRed + 7 * 256 + 9 * 65536)
            << c.fX << ", " << c.fY;
        EXPECT_EQ(alpha, 255) << "alpha without keying";
    }
    // The same pixel reported 255 above; with keying on, the sample passes on the alpha of 100
    // that the footage has there.
    layer.m_bKeying = 1;
    layer.GetColorAtPoint(0, 0, &alpha);
    EXPECT_EQ(alpha, 100);
}

TEST_F(FootageTest, MovieFramesThroughTheMediaLayer)
{
    const std::string path = (m_folder / "flat.mov").string();
    {
        lvmedia::MovieSettings settings;
        settings.m_nWidth = 16;
        settings.m_nHeight = 12;
        lvmedia::MovieWriter writer(path, settings);
        for (int i = 0; i < 10; ++i)
        {
            const lvmedia::RgbaImage frame = Flat(16, 12, MovieColour(i));
            writer.WriteFrame(lvmedia::RgbaView::Of(frame));
        }
        writer.Finish();
    }
    CLayer layer;
    PointAt(layer, m_folder, {"flat.mov"});
    layer.m_bShowBg = 1;
    layer.RelocateFootage();
    ASSERT_TRUE(layer.m_hMovie);
    EXPECT_EQ(layer.m_nMovieFrames, 10);
    EXPECT_EQ(layer.m_nBgWidth, 16);
    EXPECT_EQ(layer.m_nBgHeight, 12);
    EXPECT_EQ(layer.m_bBgHasAlpha, 1);

    // Decoding and buffer are separate steps: LoadMovieFrame fetches the frame and UpdateBitmap
    // carries it into the pixels read below. UpdateBgForFrame, used further down, does both.
    ASSERT_EQ(layer.LoadMovieFrame(3), 1);
    layer.UpdateBitmap();
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(BufferPixel(layer, 5, 5)[c], MovieColour(3)[c], 2) << "channel " << c;
    // Valid frames are 0 to 9. A refused number must leave the last decoded image untouched, which
    // the UpdateBitmap call afterwards makes visible.
    EXPECT_EQ(layer.LoadMovieFrame(10), 0) << "past the last frame";
    EXPECT_EQ(layer.LoadMovieFrame(-1), 0);
    layer.UpdateBitmap();
    EXPECT_NEAR(BufferPixel(layer, 5, 5)[0], MovieColour(3)[0], 2) << "the previous image stays";

    // The stage's frame stepping: footage frame 7 at project frame 5 with start 0, in 2.
    layer.m_nBgIn = 2;
    layer.m_nBgOut = 9;
    // Frame 5 minus start 0 plus in point 2 is movie frame 7. At project frame 40 the sum is 42,
    // which is cut to the out point 9, so a further call has nothing new to decode.
    m_app.m_nCurrentFrame = 5;
    EXPECT_EQ(layer.UpdateBgForFrame(), 1);
    EXPECT_NEAR(BufferPixel(layer, 0, 0)[0], MovieColour(7)[0], 2);
    EXPECT_EQ(layer.UpdateBgForFrame(), 0) << "the same frame is not decoded again";
    m_app.m_nCurrentFrame = 40;
    EXPECT_EQ(layer.UpdateBgForFrame(), 1) << "past the out point the out point holds";
    EXPECT_NEAR(BufferPixel(layer, 0, 0)[0], MovieColour(9)[0], 2);
    EXPECT_EQ(layer.UpdateBgForFrame(), 0) << "and is not decoded again";
}

// Whichever frames were shown before, and whether the layer showed any, a frame shows the
// movie frame its timing gives: the in point up to the start, one frame a project frame,
// then the out point held (the whole movie when the in point was never set; never past the
// movie's last frame).
TEST_F(FootageTest, MovieFrameDependsOnlyOnTheProjectFrame)
{
    constexpr int kFrames = 12;
    const std::string path = (m_folder / "count.mov").string();
    {
        lvmedia::MovieSettings settings;
        settings.m_nWidth = 8;
        settings.m_nHeight = 6;
        lvmedia::MovieWriter writer(path, settings);
        for (int i = 0; i < kFrames; ++i)
        {
            const lvmedia::RgbaImage frame = Flat(8, 6, MovieColour(i));
            writer.WriteFrame(lvmedia::RgbaView::Of(frame));
        }
        writer.Finish();
    }
    struct
    {
        int nStart, nIn, nOut;
    } timings[] = {
        {0, 0, kFrames - 1}, {0, 2, 7}, {5, 0, 6}, {3, -1, 0}, {0, 4, 40},
    };
    // The visits: played on, stepped back, typed digit by digit, and each frame on its own
    // (a render that starts there).
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
        {20, 19, 15, 12, 11, 10, 9, 8, 4, 3, 0},
        {1, 17, 2, 29, 0, 9, 99, 4},
    };
    for (const auto& t : timings)
    {
        const int first = std::max(t.nIn, 0);
        const int last = t.nIn == -1 ? kFrames - 1 : std::min(t.nOut, kFrames - 1);
        // A separate model of the timing for the layer to be compared with. For start 5, in 0 and
        // out 6, frame 3 gives 0, frame 9 gives 0 + 9 - 5 = 4 and frame 25 is held at 6.
        const auto expected = [&](int frame) {
            return frame < t.nStart ? first : std::min(first + frame - t.nStart, last);
        };
        const auto openLayer = [&](CLayer& layer) {
            PointAt(layer, m_folder, {"count.mov"});
            layer.m_bShowBg = 1;
            layer.m_nBgStart = t.nStart;
            layer.m_nBgIn = t.nIn;
            layer.m_nBgOut = t.nOut;
            layer.RelocateFootage();
            ASSERT_EQ(layer.m_nMovieFrames, kFrames);
        };
        // Sets the project frame before updating, since the layer reads it from the application.
        // The result of the update is not tested because it is 0 when the right image is already
        // there. ASSERT macros need a function that returns void, so these lambdas return nothing,
        // and a failure leaves just the lambda.
        const auto expectShown = [&](CLayer& layer, int frame, const char* how) {
            m_app.m_nCurrentFrame = frame;
            layer.UpdateBgForFrame();
            ASSERT_TRUE(layer.m_pBgPixels);
            const Pixel shown = BufferPixel(layer, 3, 2);
            const Pixel want = MovieColour(expected(frame));
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(shown[c], want[c], 2)
                    << how << ": start " << t.nStart << ", in " << t.nIn << ", out " << t.nOut << ", frame "
                    << frame << " shows movie frame " << shown[0] / 20 << ", not " << expected(frame);
        };
        for (const auto& order : orders)
        {
            // One layer goes through the whole order, so a decoder position or image number left
            // over from an earlier visit can affect the next frame and would be noticed.
            CLayer layer;
            openLayer(layer);
            for (int frame : order)
                expectShown(layer, frame, "visited in turn");
        }
        for (int frame : {0, 4, 9, 13, 25, 90})
        {
            // A new layer for each frame has no earlier image to fall back on. Frame 90 must
            // therefore decode the held out point directly, without having passed through it.
            CLayer layer;
            openLayer(layer);
            expectShown(layer, frame, "first frame shown");
        }
    }
}

TEST_F(FootageTest, SequenceImagesFollowTheFrameAndRebuildActiveBlockers)
{
    const Pixel colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    const char* names[3] = {"shot01.png", "shot02.png", "shot03.png"};
    for (int i = 0; i < 3; ++i)
        WriteStill(m_folder, names[i], colours[i], 6, 4);
    CLayer layer;
    PointAt(layer, m_folder, {names[0], names[1], names[2]});
    // The out point has to be set to the last of the three images, or frames 1 and 2 could not
    // advance past it.
    layer.m_nBgOut = 2;
    layer.m_bShowBg = 1;
    layer.RelocateFootage();
    EXPECT_EQ(layer.m_nBgWidth, 6);
    // Relocating finds out the size but leaves the picture marked for loading, so the first update
    // at frame 0 still counts as a change.
    EXPECT_EQ(layer.m_bBgNeedsLoad, 1);

    // Built by hand in the order back pointer, image source, outline, and then given to the layer,
    // which owns it from there on. Three points make a small triangle around the centre, inside
    // the 6 x 4 picture.
    CBlocker* blocker = new CBlocker(0, 0);
    blocker->m_pLayer = &layer;
    blocker->DigForImage();
    for (auto [x, y] : {std::pair{-1.0f, -1.0f}, std::pair{1.0f, -1.0f}, std::pair{1.0f, 1.0f}})
    {
        auto* point = new CEPoint(x, y);
        blocker->m_arrPoints.Add(point);
    }
    layer.m_arrBlockers.Add(blocker);

    for (int frame : {0, 1, 2, 7})
    {
        m_app.m_nCurrentFrame = frame;
        const int image = std::min(frame, 2);
        // Frame 7 holds image 2, which frame 2 already loaded, so no update is reported. The
        // blocker's bitmap must nevertheless still match it.
        EXPECT_EQ(layer.UpdateBgForFrame(), frame == 7 ? 0 : 1) << frame;
        EXPECT_EQ(BufferPixel(layer, 2, 2), colours[image]) << frame;
        ASSERT_NE(blocker->Bitmap(), nullptr);
        EXPECT_EQ(blocker->Bitmap()[0], colours[image][0]) << "the blocker shows the new image at " << frame;
        EXPECT_EQ(blocker->Bitmap()[1], colours[image][1]);
    }
    EXPECT_EQ(layer.m_bStencilDirty, 1);

    // A file that went missing between frames removes the footage with a message naming the
    // file and the reason.
    fs::remove(m_folder / names[0]);
    m_app.m_nCurrentFrame = 0;
    EXPECT_EQ(layer.UpdateBgForFrame(), 0);
    EXPECT_EQ(layer.m_nBgFileCount, 0);
    EXPECT_EQ(layer.m_arrBgFiles.GetSize(), 0);
    ASSERT_FALSE(m_host.m_arrMessages.empty());
    const std::string said = m_host.m_arrMessages.back().strText;
    // The number in brackets is the image's index, followed by the full path. The system's own
    // text for the error comes last and is compared separately.
    const std::string words = "Error loading image file (000).\r" + (m_folder / names[0]).string() + ": ";
    EXPECT_EQ(said.rfind(words, 0), 0u) << said;
    const std::string reason = std::strerror(ENOENT);
    EXPECT_TRUE(said.ends_with(reason)) << said;
}

TEST_F(FootageTest, MissingFootageIsLookedForWithTheUsersHelp)
{
    const fs::path moved = m_folder / "moved";
    // The user picks other.png, which is 8 x 6, while the layer wants bg.png, which is 10 x 20.
    // The choice supplies just the folder; the stored name is kept, as the size of 10 x 20 checked
    // below shows.
    const std::string picked = WriteStill(moved, "other.png", {1, 2, 3, 255});
    WriteStill(moved, "bg.png", {9, 9, 9, 255}, 10, 20);
    const std::string removed = "The images for layer: Sky have been removed.";
    const std::string question = "The file:  bg.png  \nwas not found.  Do you want to find it?";
    struct
    {
        const char* pszCase;
        std::string strFolderText;
        std::vector<int> arrAnswers; // message boxes; a file chooser answer of 1 picks the file
        bool bPick;
        bool bCanAsk;
        bool bFound;
        std::vector<std::string> arrMessages;
    } cases[] = {
        {"moved, found again",
         PathToFolderText((m_folder / "gone").string()),
         {kMsgBoxOK},
         true,
         true,
         true,
         {question}},
        {"old numeric folder", "-1 4711", {kMsgBoxOK}, true, true, true, {question}},
        {"declined",
         PathToFolderText((m_folder / "gone").string()),
         {kMsgBoxCancel},
         false,
         true,
         false,
         {question, removed}},
        {"chooser cancelled", "-1 4711", {kMsgBoxOK}, false, true, false, {question, removed}},
        {"where it always was", PathToFolderText(moved.string()), {}, false, true, true, {}},
        {"nobody to ask", "-1 4711", {}, false, false, false, {}},
    };
    for (const auto& c : cases)
    {
        CScriptedHostServices host;
        // Puts this case's host in place of the fixture's until the end of the loop body, so
        // messages, answers and log entries of one case do not reach the next.
        StHostServices scope(host);
        host.m_bCanAskUser = c.bCanAsk;
        for (int answer : c.arrAnswers)
            host.QueueAnswer(answer);
        if (c.bPick)
            host.QueueFile(picked);
        else
            host.QueueCancel();
        m_app.m_bFilesChanged = 0;

        CLayer layer;
        layer.m_strName = "Sky";
        layer.m_strBgFolder = c.strFolderText.c_str();
        layer.m_arrBgFiles.Add(CLvString("bg.png"));
        layer.m_bKeying = 1;
        layer.m_bShowBg = 1;
        layer.RelocateFootage();

        std::vector<std::string> shown;
        for (const auto& m : host.m_arrMessages)
            shown.push_back(m.strText);
        EXPECT_EQ(shown, c.arrMessages) << c.pszCase;
        // A new folder and removed footage both alter what a later save would store, so the
        // project is marked as changed. Footage found in its stored place must leave the mark
        // alone.
        EXPECT_EQ(m_app.m_bFilesChanged, std::string(c.pszCase) == "where it always was" ? 0 : 1)
            << c.pszCase;
        if (c.bFound)
        {
            EXPECT_EQ(layer.m_nBgFileCount, 1) << c.pszCase;
            std::string folder;
            ASSERT_TRUE(FolderTextToPath(static_cast<const char*>(layer.m_strBgFolder), folder)) << c.pszCase;
            EXPECT_EQ(fs::path(folder), moved) << c.pszCase;
            EXPECT_EQ(layer.m_nBgWidth, 10) << c.pszCase;
            EXPECT_EQ(layer.m_nBgHeight, 20) << c.pszCase;
            EXPECT_EQ(layer.m_bKeying, 1) << c.pszCase;
        }
        else
        {
            EXPECT_EQ(layer.m_nBgFileCount, 0) << c.pszCase;
            EXPECT_EQ(layer.m_arrBgFiles.GetSize(), 0) << c.pszCase;
            EXPECT_STREQ(layer.m_strBgFolder, "") << c.pszCase;
            EXPECT_EQ(layer.m_bKeying, 0) << c.pszCase;
            EXPECT_EQ(layer.m_bShowBg, 0) << c.pszCase;
        }
        // Without a user the decision is made at once: the footage is removed, and a single log
        // entry carries both the missing file's name and the notice that would otherwise be a
        // message box.
        if (!c.bCanAsk)
        {
            ASSERT_EQ(host.m_arrLog.size(), 1u);
            EXPECT_NE(host.m_arrLog[0].strText.find("bg.png"), std::string::npos);
            EXPECT_NE(host.m_arrLog[0].strText.find(removed), std::string::npos);
            EXPECT_TRUE(host.m_arrFileRequests.empty()) << "a command-line run opens no chooser";
        }
    }
}

TEST_F(FootageTest, StoredNamesAreOnlyEverNamesInTheFootageFolder)
{
    // A file beside the folder that a path-like name would reach.
    WriteStill(m_folder, "secret.png", {1, 1, 1, 255});
    const fs::path footage = m_folder / "footage";
    WriteStill(footage, "ok.png", {2, 2, 2, 255});
    for (const char* name : {"../secret.png", "/etc/passwd", "..", ".", "", "sub/ok.png", "%s%s%n.png"})
    {
        CScriptedHostServices host;
        StHostServices scope(host);
        host.m_bCanAskUser = false;
        CLayer layer;
        // The good name comes first, so the list is not refused for want of a usable file. One bad
        // name among several still removes the footage as a whole.
        PointAt(layer, footage, {"ok.png", name});
        layer.m_bShowBg = 1;
        layer.RelocateFootage();
        if (std::string(name) == "%s%s%n.png")
        {
            // An odd but plain name is only a name: looked for, not formatted.
            EXPECT_EQ(layer.m_nBgFileCount, 2);
            continue;
        }
        EXPECT_EQ(layer.m_nBgFileCount, 0) << name;
        EXPECT_EQ(layer.m_arrBgFiles.GetSize(), 0) << name;
        std::string path;
        EXPECT_FALSE(layer.GetBgFilePath(1, path)) << name;
    }
    EXPECT_TRUE(Lv_IsPlainFileName("a b.png"));
    // The explicit length keeps the zero byte inside the string; without it the text would end
    // after the first letter and be accepted as a plain name.
    EXPECT_FALSE(Lv_IsPlainFileName(std::string("a\0b", 3)));
}

// The type comes from the ending after a dot, so the bare name mov does not count. Upper-case MOV
// is accepted while upper-case MPEG is not, and the case of the name's first part does not matter.
TEST_F(FootageTest, MovieNames)
{
    struct
    {
        const char* pszName;
        bool bMovie;
        bool bMpeg;
    } cases[] = {
        {"clip.MOV", true, false},  {"CLIP.mov", true, false}, {"CLIP.MPEG", false, false},
        {"clip.mpeg", true, true},  {"a.dv", true, false},     {"x.mp4", true, false},
        {"y.avi", true, false},     {"z.mpg", true, true},     {"mov", false, false},
        {"clip.png", false, false},
    };
    for (const auto& c : cases)
    {
        // Starts at the opposite of the expected value, so the function has to write the flag in
        // both directions, including when the name is no movie.
        bool mpeg = !c.bMpeg;
        EXPECT_EQ(Lv_IsMovieFileName(c.pszName, &mpeg), c.bMovie) << c.pszName;
        EXPECT_EQ(mpeg, c.bMpeg) << c.pszName;
    }
}

TEST_F(FootageTest, ThumbnailShowsWhatTheStageShows)
{
    // Footage of the stage's size fills the thumbnail; footage half the stage's width covers
    // the middle half; footage larger than the stage shows its centre.
    lvmedia::RgbaImage wide = Flat(400, 100, {0, 0, 200, 255});
    for (int row = 0; row < 100; ++row)
        for (int column = 150; column < 250; ++column)
            wide.m_arrPixels[static_cast<size_t>(row * 400 + column) * 4] = 255;
    struct
    {
        const char* pszCase;
        lvmedia::RgbaImage image;
        int nStageW, nStageH;
        std::vector<std::pair<int, Pixel>> arrSamples; // thumbnail column in row 10, colour
    } cases[] = {
        {"stage size",
         Flat(200, 150, {10, 20, 30, 255}),
         200,
         150,
         {{0, {10, 20, 30, 255}}, {55, {10, 20, 30, 255}}}},
        {"half as wide",
         Flat(100, 150, {10, 20, 30, 255}),
         200,
         150,
         {{5, {0, 0, 0, 255}}, {20, {10, 20, 30, 255}}, {50, {0, 0, 0, 255}}}},
        {"wider than the stage", wide, 100, 100, {{0, {255, 0, 200, 255}}, {55, {255, 0, 200, 255}}}},
    };
    for (auto& c : cases)
    {
        CLayer layer;
        GiveFootage(layer, c.image);
        layer.CreateThumbnail(56, 42, c.nStageW, c.nStageH);
        ASSERT_TRUE(layer.m_pThumbGWorld) << c.pszCase;
        EXPECT_EQ(layer.m_pThumbGWorld->m_nWidth, 56);
        for (const auto& [column, colour] : c.arrSamples)
        {
            const uint8_t* p = layer.m_pThumbGWorld->m_arrPixels.data() + (10 * 56 + column) * 4;
            EXPECT_EQ((Pixel{p[0], p[1], p[2], p[3]}), colour) << c.pszCase << " column " << column;
        }
    }
}

TEST_F(FootageTest, CopyLoadsItsOwnFootageAndRemovalForgetsIt)
{
    WriteStill(m_folder, "still.png", {40, 50, 60, 255}, 4, 4);
    CLayer src;
    PointAt(src, m_folder, {"still.png"});
    src.m_bShowBg = 1;
    src.RelocateFootage();
    m_app.m_nCurrentFrame = 0;
    ASSERT_EQ(src.UpdateBgForFrame(), 1);

    CLayer copy(&src);
    // The copy must have a buffer of its own straight after construction, with no update call, and
    // at another address than the source's.
    ASSERT_TRUE(copy.m_pBgPixels);
    EXPECT_NE(copy.m_pBgPixels.get(), src.m_pBgPixels.get());
    EXPECT_EQ(BufferPixel(copy, 1, 1), (Pixel{40, 50, 60, 255}));

    // A blocker of the copy fills from the copy's footage: the source's film switch does not
    // change it, the copy's does.
    auto* blocker = new CBlocker(0, 0);
    blocker->m_pLayer = &src;
    blocker->DigForImage();
    for (auto [x, y] : {std::pair{-1.0f, -1.0f}, std::pair{1.0f, -1.0f}, std::pair{1.0f, 1.0f}})
        blocker->m_arrPoints.Add(new CEPoint(x, y));
    src.m_arrBlockers.Add(blocker);
    CLayer second(&src);
    auto* copied = static_cast<CBlocker*>(second.m_arrBlockers[0]);
    // The copied blocker has to take its image from the new layer. Left pointing to the source, it
    // would follow the source's switch and would outlive the source's pixels.
    EXPECT_EQ(copied->m_pImageLayer, &second);
    src.m_bShowBg = 0;
    // Rebuilds the blocker's bitmap from its image layer; changing m_bShowBg alone does not touch
    // it. The source is hidden at this point, so a red of 40 can come from the copy's footage
    // alone.
    second.MoveBlockers(0);
    ASSERT_NE(copied->Bitmap(), nullptr);
    EXPECT_EQ(copied->Bitmap()[0], 40) << "the copy's footage is shown";
    second.m_bShowBg = 0;
    second.MoveBlockers(0);
    // With the footage hidden the bitmap shows the project background, reduced to a byte as the
    // bitmap stores it.
    EXPECT_EQ(copied->Bitmap()[0], m_app.m_nBgRed & 0xff) << "the copy's footage is hidden";

    // Runs while the first copy is still alive. Removal frees the source's pixels and resets its
    // image number to -1, and the sample below reads the copy's buffer afterwards to show that the
    // two share nothing.
    src.RemoveFootage();
    EXPECT_FALSE(src.m_pBgPixels);
    EXPECT_EQ(src.m_bBgLoaded, 0);
    EXPECT_EQ(src.m_nBgFileCount, 0);
    EXPECT_EQ(src.m_nBgImage, -1);
    EXPECT_STREQ(src.m_strBgFolder, "");
    unsigned char alpha = 0;
    EXPECT_EQ(static_cast<int>(copy.GetColorAtPoint(0, 0, &alpha)), 40 + 50 * 256 + 60 * 65536)
        << "the copy keeps its own";
}
