// Layer footage through the LvRender program from its command line: a movie held past its
// end shows its out point whichever frame the render starts at, and opaque footage never
// becomes the alpha channel of an output that has one.
#include "CEmitter.h"
#include "CLayer.h"
#include "ImageWriter.h"
#include "LvNumberedMovie.h"
#include "LvTestTools.h"
#include "support_LvRenderRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
class LvRenderFootage : public CLvRenderRunTest
{
protected:
    void SetUp() override { m_fixture.nOutputLast = m_fixture.nPlayLast = 99; }

    // The fixture's particle project with the footage file on its layer, set up by setUp.
    bool WriteProject(const std::string& strName, const std::function<void(CLayer&)>& setUp)
    {
        return WriteFootageProject(strName, setUp, SSceneSpec{.fParticlesPerSecond = 200.0f});
    }

    int Render(const std::filesystem::path& out, int nFirst, int nLast, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {"-in",    m_project.string(),     "-out", out.string(),
                                         "-start", std::to_string(nFirst), "-end", std::to_string(nLast)};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    }
};
} // namespace

// 75 movie frames held for the rest of a 100-frame project: frame 90 shows movie frame 74,
// rendered alone or as part of the whole range; so do 76 and 100, and frames before the end
// show their own.
TEST_F(LvRenderFootage, HeldMovieShowsItsOutPointWhereverTheRenderStarts)
{
    lvtest::WriteNumberedMovie(m_home.Root() / "count.mov", 75, m_fixture.nWidth, m_fixture.nHeight);
    ASSERT_TRUE(WriteProject("count.mov", [](CLayer& layer) {
        layer.m_nBgIn = 0;
        layer.m_nBgOut = 74;
        layer.m_bBgHold = 1;
        layer.m_nBgHoldFrames = 0;
    }));
    const std::filesystem::path whole = m_out / "whole";
    std::filesystem::create_directory(whole);
    ASSERT_EQ(Render(whole / "f.png", 1, 100), 0) << Stderr();
    const struct
    {
        int nFrame; // as the command line counts
        int nMovieFrame;
    } CASES[] = {{1, 0}, {40, 39}, {75, 74}, {76, 74}, {90, 74}, {100, 74}};
    for (const auto& c : CASES)
    {
        SCOPED_TRACE("frame " + std::to_string(c.nFrame));
        char szName[32];
        std::snprintf(szName, sizeof szName, "f%04d.png", c.nFrame);
        EXPECT_EQ(lvtest::NumberedFrameIn(whole / szName), c.nMovieFrame) << "in the whole range";
        const std::filesystem::path alone = m_out / ("alone" + std::to_string(c.nFrame));
        std::filesystem::create_directory(alone);
        ASSERT_EQ(Render(alone / "f.png", c.nFrame, c.nFrame), 0) << Stderr();
        EXPECT_EQ(lvtest::NumberedFrameIn(alone / szName), c.nMovieFrame) << "rendered alone";
        EXPECT_TRUE(ReadWholeFile(alone / szName) == ReadWholeFile(whole / szName)) << "the same file";
    }
}

// With opaque footage behind the particles, every still type that carries alpha gets the
// particles' matte as its alpha: the alpha of the same render without the footage, whatever
// the footage's colour, and the footage's colour where the matte is clear.
TEST_F(LvRenderFootage, OpaqueFootageIsNeverTheAlpha)
{
    constexpr uint8_t kFootage[3] = {200, 90, 30};
    std::vector<uint8_t> pixels(size_t(m_fixture.nWidth) * m_fixture.nHeight * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        std::copy_n(kFootage, 3, &pixels[i]);
        pixels[i + 3] = 255;
    }
    lvmedia::ImageWriter::Write(
        (m_home.Root() / "plate.png").string(), lvmedia::OutputType::Png,
        lvmedia::RgbaView::BottomUp(pixels.data(), m_fixture.nWidth, m_fixture.nHeight));
    ASSERT_TRUE(CSceneProject(SSceneSpec{.fParticlesPerSecond = 200.0f}).Write(m_project, m_fixture));
    const std::filesystem::path bare = m_out / "bare.png";
    ASSERT_EQ(Render(bare, 5, 5, {"-alpha", "0"}), 0) << Stderr();
    const std::vector<uint8_t> matte = lvtest::FfmpegDecodeRgba((m_out / "bare0005.png").string());
    ASSERT_EQ(matte.size(), pixels.size());

    ASSERT_TRUE(WriteProject("plate.png", [](CLayer&) {}));
    for (const char* pszExtension : {"png", "tif"})
    {
        for (bool bRemove : {false, true})
        {
            SCOPED_TRACE(std::string(pszExtension) + (bRemove ? " -remove" : ""));
            std::vector<std::string> extra = {"-alpha", "0"};
            if (bRemove)
                extra.push_back("-remove");
            const std::string strStem = std::string("plate") + (bRemove ? "r" : "k");
            ASSERT_EQ(Render(m_out / (strStem + "." + pszExtension), 5, 5, extra), 0) << Stderr();
            const std::vector<uint8_t> rgba =
                lvtest::FfmpegDecodeRgba((m_out / (strStem + "0005." + pszExtension)).string());
            ASSERT_EQ(rgba.size(), matte.size());
            int nClear = 0, nCovered = 0;
            for (size_t i = 0; i < rgba.size(); i += 4)
            {
                const uint8_t alpha = rgba[i + 3];
                ASSERT_EQ(alpha, matte[i + 3]) << "pixel " << i / 4;
                nCovered += alpha != 0 ? 1 : 0;
                if (alpha != 0)
                    continue;
                // The stage-sized footage covers every row of the frame: where the matte is clear,
                // its colour is written.
                const uint8_t* p = &rgba[i];
                const bool bFootage = std::equal(p, p + 3, kFootage);
                ASSERT_TRUE(bFootage)
                    << "pixel " << i / 4 << ": " << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]);
                nClear += bFootage ? 1 : 0;
            }
            EXPECT_GT(nClear, 500);
            EXPECT_GT(nCovered, 30);
        }
    }
}

// A stage whose rows the rasterizer pads (161 pixels wide), an even and an odd height, under
// footage that gives every pixel a colour of its own, and no particles: each frame written is the
// plate as ffmpeg decodes it, pixel for pixel, colour and alpha apart.
TEST_F(LvRenderFootage, APaddedStageWritesTheFootagePixelForPixel)
{
    m_fixture.nWidth = 161;
    for (const int nHeight : {42, 43})
    {
        SCOPED_TRACE(testing::Message() << "161 x " << nHeight);
        m_fixture.nHeight = nHeight;
        std::vector<uint8_t> pixels(size_t(m_fixture.nWidth) * nHeight * 4);
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < m_fixture.nWidth; ++x)
            {
                uint8_t* p = &pixels[(size_t(y) * m_fixture.nWidth + x) * 4];
                p[0] = uint8_t(x);
                p[1] = uint8_t(y * 5);
                p[2] = uint8_t(x + 3 * y);
                p[3] = 255;
            }
        const std::string strPlate = "plate" + std::to_string(nHeight) + ".png";
        const std::string plate = (m_home.Root() / strPlate).string();
        lvmedia::ImageWriter::Write(plate, lvmedia::OutputType::Png,
                                    lvmedia::RgbaView::BottomUp(pixels.data(), m_fixture.nWidth, nHeight));
        const std::vector<uint8_t> expected = lvtest::FfmpegDecodeRgba(plate);
        ASSERT_EQ(expected.size(), pixels.size());
        ASSERT_TRUE(WriteFootageProject(
            strPlate, {}, SSceneSpec{.fParticlesPerSecond = 0.0f, .nStageWidth = m_fixture.nWidth}));
        const std::string strStem = "h" + std::to_string(nHeight) + "_";
        ASSERT_EQ(Render(m_out / (strStem + ".png"), 1, 4), 0) << Stderr();
        for (int frame = 1; frame <= 4; ++frame)
        {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            const std::vector<uint8_t> rgba = lvtest::FfmpegDecodeRgba(
                (m_out / (strStem + "000" + std::to_string(frame) + ".png")).string());
            ASSERT_EQ(rgba.size(), expected.size());
            int nColour = 0, nAlpha = 0;
            for (size_t i = 0; i < rgba.size(); i += 4)
            {
                nColour += std::equal(&rgba[i], &rgba[i] + 3, &expected[i]) ? 0 : 1;
                nAlpha += rgba[i + 3] == 255 ? 0 : 1;
            }
            EXPECT_EQ(nColour, 0);
            EXPECT_EQ(nAlpha, 0);
        }
    }
}

namespace
{
// A plate whose every pixel holds its own place: R = x mod 256, G = y mod 256, B the parts of x
// and y above 255. Bottom row first, as the writer takes it.
std::vector<uint8_t> CoordinatePlate(int nWidth, int nHeight)
{
    std::vector<uint8_t> pixels(size_t(nWidth) * nHeight * 4);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            uint8_t* p = &pixels[(size_t(nHeight - 1 - y) * nWidth + x) * 4];
            p[0] = uint8_t(x % 256);
            p[1] = uint8_t(y % 256);
            p[2] = uint8_t(x / 256 + 8 * (y / 256));
            p[3] = 255;
        }
    return pixels;
}

// Where a particle of full red lies over the plate in a frame (top row first): each pixel near
// (x, y) weighted by how much of the particle covers it, told from the red channel as
// (red - plate red) / (255 - plate red). The centre of those weights counted in pixel indices:
// a dot centred on the stage point (x, y), the top-left corner of the plate's pixel (x, y),
// weighs the pixels x - 1 and x alike and gives x - 0.5.
std::pair<double, double> ParticleCentre(const std::vector<uint8_t>& frame, int nWidth, int nHeight, int x,
                                         int y)
{
    double sum = 0, sx = 0, sy = 0;
    for (int j = std::max(0, y - 16); j < std::min(nHeight, y + 16); ++j)
        for (int i = std::max(0, x - 16); i < std::min(nWidth, x + 16); ++i)
        {
            const double plate = i % 256;
            const double red = frame[(size_t(j) * nWidth + i) * 4];
            const double w = std::max(0.0, (red - plate) / (255.0 - plate));
            sum += w;
            sx += w * i;
            sy += w * j;
        }
    return sum > 0 ? std::pair(sx / sum, sy / sum) : std::pair(-1.0, -1.0);
}
} // namespace

// Stage point (x, y) is plate pixel (x, y) and output pixel (x, y) for even and odd stage
// sizes: a still particle keyed at a stage point (as keyframe text of x, y puts it, half the
// stage off the centre) is centred on that plate pixel's top-left corner in LvRender's frame,
// and every pixel away from the particles is the plate's own, colour and alpha apart.
TEST_F(LvRenderFootage, AKeyedStagePointIsThePlatePixelOfThatPlace)
{
    struct Case
    {
        int nWidth, nHeight;
        std::vector<std::pair<int, int>> points;
    };
    // Points with a plate red below 220 around them, away from the frame's edges.
    const Case cases[] = {
        {320, 240, {{20, 17}, {160, 120}, {299, 222}}},
        {321, 241, {{20, 17}, {160, 120}, {300, 223}}},
        {1920, 1080, {{20, 17}, {960, 540}, {1000, 601}, {1899, 1062}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nWidth << " x " << c.nHeight);
        m_fixture.nWidth = c.nWidth;
        m_fixture.nHeight = c.nHeight;
        const std::vector<uint8_t> plate = CoordinatePlate(c.nWidth, c.nHeight);
        const std::string strPlate = "grid" + std::to_string(c.nHeight) + ".png";
        lvmedia::ImageWriter::Write((m_home.Root() / strPlate).string(), lvmedia::OutputType::Png,
                                    lvmedia::RgbaView::BottomUp(plate.data(), c.nWidth, c.nHeight));
        const SSceneSpec spec{.nEmitters = int(c.points.size()),
                              .fParticlesPerSecond = 30.0f,
                              .fLifeSeconds = 10.0f,
                              .fVelocity = 0.0f,
                              .fSize = 5.0f,
                              .nStageWidth = c.nWidth};
        ASSERT_TRUE(WriteFootageProject(
            strPlate,
            [&](CLayer& layer) {
                for (size_t i = 0; i < c.points.size(); ++i)
                {
                    // As keyframe text of x, y keys it: a key at frame 0 half the stage off.
                    auto* e = static_cast<CEmitter*>(layer.m_arrEmitters[int(i)]);
                    e->AddKey(0, float(c.points[i].first - c.nWidth / 2),
                              float(c.points[i].second - c.nHeight / 2));
                }
            },
            spec));
        const std::string strStem = "g" + std::to_string(c.nHeight) + "_";
        ASSERT_EQ(Render(m_out / (strStem + ".png"), 5, 5), 0) << Stderr();
        const std::vector<uint8_t> frame =
            lvtest::FfmpegDecodeRgba((m_out / (strStem + "0005.png")).string());
        ASSERT_EQ(frame.size(), plate.size());
        for (const auto& [x, y] : c.points)
        {
            const auto [cx, cy] = ParticleCentre(frame, c.nWidth, c.nHeight, x, y);
            EXPECT_NEAR(cx, x - 0.5, 0.25) << "the particle keyed at " << x << ", " << y;
            EXPECT_NEAR(cy, y - 0.5, 0.25) << "the particle keyed at " << x << ", " << y;
        }
        // Away from the particles the frame is the plate, top row first.
        int nColour = 0, nAlpha = 0;
        for (int y = 0; y < c.nHeight; ++y)
            for (int x = 0; x < c.nWidth; ++x)
            {
                const bool nearParticle = std::any_of(c.points.begin(), c.points.end(), [&](const auto& p) {
                    return std::abs(p.first - x) <= 16 && std::abs(p.second - y) <= 16;
                });
                if (nearParticle)
                    continue;
                const uint8_t* got = &frame[(size_t(y) * c.nWidth + x) * 4];
                const uint8_t* want = &plate[(size_t(c.nHeight - 1 - y) * c.nWidth + x) * 4];
                nColour += std::equal(got, got + 3, want) ? 0 : 1;
                nAlpha += got[3] == 255 ? 0 : 1;
            }
        EXPECT_EQ(nColour, 0);
        EXPECT_EQ(nAlpha, 0);
    }
}
