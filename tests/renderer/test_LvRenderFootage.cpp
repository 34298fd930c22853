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
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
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

namespace
{
// ImageMagick's composite of an output with alpha over its plate: premultiplied (colour + plate x
// (1 - alpha)), as the manual's recipe has it, or straight (colour x alpha + plate x (1 - alpha)),
// the "over" of a program that takes the colours at full strength. Empty when it fails.
std::vector<uint8_t> CompositeOverPlate(const std::filesystem::path& plate,
                                        const std::filesystem::path& output,
                                        const std::filesystem::path& result, bool bPremultiplied)
{
    const std::string strOutput = output.string();
    // The manual's command: the plate times 1 - alpha, plus the colours (taken with the alpha
    // off: ImageMagick reads a pixel of alpha 0 as black wherever it meets its alpha).
    const std::vector<std::string> premultiplied = {
        "convert",  plate.string(), "(",          strOutput,
        "-alpha",   "extract",      "-negate",    ")",
        "-compose", "multiply",     "-composite", "(",
        strOutput,  "-alpha",       "off",        ")",
        "-compose", "plus",         "-composite", "PNG24:" + result.string()};
    const std::vector<std::string> straight = {"convert",  plate.string(), strOutput,
                                               "-compose", "over",         "-composite",
                                               "-alpha",   "off",          "PNG24:" + result.string()};
    if (lvtest::RunTool(bPremultiplied ? premultiplied : straight).m_nExit != 0)
        return {};
    return lvtest::FfmpegDecodeRgba(result.string());
}

// The filter graph of the ffmpeg command on LvRender's manual page, its lines joined; empty when
// the page has none.
std::string ManualFfmpegGraph()
{
    const std::string page = ReadWholeFile(LV_LVRENDER_PAGE);
    const size_t command = page.find("<pre>ffmpeg ");
    const size_t graph = page.find("-filter_complex", command);
    const size_t open = page.find('"', graph);
    const size_t close = page.find('"', open + 1);
    if (command == std::string::npos || graph == std::string::npos || open == std::string::npos ||
        close == std::string::npos || close > page.find("</pre>", command))
        return {};
    return std::regex_replace(page.substr(open + 1, close - open - 1), std::regex(R"(\\\n\s*)"), "");
}

// The manual's ffmpeg command: the output, the plate, the graph.
std::vector<uint8_t> CompositeWithFfmpeg(const std::filesystem::path& plate,
                                         const std::filesystem::path& output,
                                         const std::filesystem::path& result)
{
    if (lvtest::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", "file:" + output.string(), "-i",
                         "file:" + plate.string(), "-filter_complex", ManualFfmpegGraph(),
                         "file:" + result.string()})
            .m_nExit != 0)
        return {};
    return lvtest::FfmpegDecodeRgba(result.string());
}

// ffmpeg's overlay told that the colours are premultiplied, which the manual warns against.
std::vector<uint8_t> OverlayPremultiplied(const std::filesystem::path& plate,
                                          const std::filesystem::path& output,
                                          const std::filesystem::path& result)
{
    if (lvtest::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", "file:" + plate.string(), "-i",
                         "file:" + output.string(), "-filter_complex",
                         "[0][1]overlay=alpha=premultiplied:format=rgb,format=rgb24",
                         "file:" + result.string()})
            .m_nExit != 0)
        return {};
    return lvtest::FfmpegDecodeRgba(result.string());
}

struct SComparison
{
    int nLargest = 0;   // the largest colour difference
    size_t nWhere = 0;  // at this byte
    int nOffByOne = 0;  // pixels off by exactly 1 level (in their largest channel)
    int nNotOpaque = 0; // pixels of the composite whose alpha is not 255
};

SComparison Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    SComparison c;
    for (size_t i = 0; i < a.size(); i += 4)
    {
        int nPixel = 0;
        for (size_t k = 0; k < 3; ++k)
        {
            const int nOff = std::abs(int(a[i + k]) - int(b[i + k]));
            nPixel = std::max(nPixel, nOff);
            if (nOff > c.nLargest)
            {
                c.nLargest = nOff;
                c.nWhere = i + k;
            }
        }
        c.nOffByOne += nPixel == 1 ? 1 : 0;
        c.nNotOpaque += a[i + 3] == 255 ? 0 : 1;
    }
    return c;
}
} // namespace

// The recipe the manual gives for an output that a compositing program lays over its plate: the
// footage hidden, a black background, -alpha 0 -cnia without -remove, composited premultiplied.
// ImageMagick composites and ffmpeg decodes: every frame, as numbered PNGs and as a movie with
// alpha, is the render with the plate inside within 1 level (2 where the renderer's 8-bit blending
// of particles lying on one another rounds twice). Half the particles are additive: the straight
// "over" of the colours divided by the alpha (-remove) drops them, and the alpha without -cnia,
// which sums the particles, hides the plate where they overlap.
TEST_F(LvRenderFootage, AnAlphaOutputCompositesBackOverItsPlate)
{
    m_fixture.nWidth = 128;
    m_fixture.nHeight = 96;
    const int nWidth = m_fixture.nWidth, nHeight = m_fixture.nHeight;
    std::vector<uint8_t> pixels(size_t(nWidth) * nHeight * 4);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * nWidth + x) * 4];
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 5);
            p[2] = uint8_t(255 - x * 2 - y);
            p[3] = 255;
        }
    const std::filesystem::path plate = m_home.Root() / "plate.png";
    lvmedia::ImageWriter::Write(plate.string(), lvmedia::OutputType::Png,
                                lvmedia::RgbaView::BottomUp(pixels.data(), nWidth, nHeight));
    m_fixture.nBgRed = m_fixture.nBgGreen = m_fixture.nBgBlue = 0;
    constexpr int kFrames = 8;
    // Particles that lie on one another two or three deep at most, half of them additive.
    const SSceneSpec scene{
        .fParticlesPerSecond = 10.0f, .fVelocity = 60.0f, .nStageWidth = nWidth, .bSecondAdditive = true};
    ASSERT_TRUE(WriteFootageProject("plate.png", {}, scene));
    ASSERT_EQ(Render(m_out / "inside.png", 1, kFrames), 0) << Stderr();
    ASSERT_TRUE(WriteFootageProject(
        "plate.png", [](CLayer& layer) { layer.m_bShowBg = 0; }, scene));
    ASSERT_EQ(Render(m_out / "matte.png", 1, kFrames, {"-alpha", "0", "-cnia"}), 0) << Stderr();
    ASSERT_EQ(Render(m_out / "straight.png", 1, kFrames, {"-alpha", "0", "-cnia", "-remove"}), 0) << Stderr();
    ASSERT_EQ(Render(m_out / "summed.png", 1, kFrames, {"-alpha", "0"}), 0) << Stderr();
    ASSERT_EQ(Render(m_out / "matte.mov", 1, kFrames, {"-alpha", "0", "-cnia"}), 0) << Stderr();
    // The movie's frames as ffmpeg decodes them, with their alpha.
    ASSERT_EQ(
        lvtest::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", "file:" + (m_out / "matte.mov").string(),
                         "-pix_fmt", "rgba", (m_out / "movie%04d.png").string()})
            .m_nExit,
        0);

    int nPartly = 0, nCovered = 0, nStraightWorst = 0, nSummedWorst = 0, nOffByOne = 0;
    for (int frame = 1; frame <= kFrames; ++frame)
    {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        char szNumber[8];
        std::snprintf(szNumber, sizeof szNumber, "%04d", frame);
        const std::vector<uint8_t> inside =
            lvtest::FfmpegDecodeRgba((m_out / ("inside" + std::string(szNumber) + ".png")).string());
        ASSERT_EQ(inside.size(), pixels.size());
        for (const char* pszStem : {"matte", "movie"})
        {
            SCOPED_TRACE(pszStem);
            const std::filesystem::path output = m_out / (pszStem + std::string(szNumber) + ".png");
            const std::vector<uint8_t> rgba = lvtest::FfmpegDecodeRgba(output.string());
            ASSERT_EQ(rgba.size(), pixels.size());
            for (size_t i = 3; i < rgba.size(); i += 4)
            {
                nCovered += rgba[i] != 0 ? 1 : 0;
                nPartly += rgba[i] != 0 && rgba[i] != 255 ? 1 : 0;
            }
            const std::vector<uint8_t> composite =
                CompositeOverPlate(plate, output, m_out / "composite.png", true);
            ASSERT_EQ(composite.size(), pixels.size());
            const SComparison c = Compare(composite, inside);
            // The renderer rounds each particle it blends to 8 bits, the composite once: where a
            // half-transparent particle lies on another, a second level can be lost.
            EXPECT_LE(c.nLargest, 2) << "pixel " << c.nWhere / 4 % size_t(nWidth) << ", "
                                     << c.nWhere / 4 / size_t(nWidth) << " channel " << c.nWhere % 4 << ": "
                                     << int(composite[c.nWhere]) << " composited, " << int(inside[c.nWhere])
                                     << " rendered, alpha " << int(rgba[c.nWhere / 4 * 4 + 3]) << ", colour "
                                     << int(rgba[c.nWhere]);
            EXPECT_EQ(c.nNotOpaque, 0);
            nOffByOne += c.nOffByOne;
        }
        const std::vector<uint8_t> straight = CompositeOverPlate(
            plate, m_out / ("straight" + std::string(szNumber) + ".png"), m_out / "composite.png", false);
        ASSERT_EQ(straight.size(), pixels.size());
        nStraightWorst = std::max(nStraightWorst, Compare(straight, inside).nLargest);
        const std::vector<uint8_t> summed = CompositeOverPlate(
            plate, m_out / ("summed" + std::string(szNumber) + ".png"), m_out / "composite.png", true);
        ASSERT_EQ(summed.size(), pixels.size());
        nSummedWorst = std::max(nSummedWorst, Compare(summed, inside).nLargest);
    }
    EXPECT_GT(nCovered, 2000) << "particles cover the plate";
    EXPECT_GT(nPartly, 1000) << "half-transparent particles";
    // Within 1 level, and within 2 on a few pixels where particles lie on one another.
    EXPECT_LT(nOffByOne, kFrames * 2 * nWidth * nHeight / 20) << "pixels off by 1 level";
    EXPECT_GT(nStraightWorst, 10) << "straight colours drop the additive particles, whose alpha is 0";
    EXPECT_GT(nSummedWorst, 10) << "an alpha that sums the particles hides the plate where they overlap";
}

// Additive light drawn under half-transparent particles, piled many deep, over a plate bright
// enough that the two pass white. The render with the plate inside clips the light at white before the
// particles over it mix in; the composite of the manual's recipe clips once, at the end. So the composite is
// never darker (but for rounding: up to five levels on a few pixels under deep stacks), and
// brighter only under a half-transparent alpha, by at most (1 - alpha) x the plate: what the
// manual says. ffmpeg's multiply-and-add gives ImageMagick's composite in every
// pixel; ffmpeg's premultiplied overlay drops the light where it lies alone (alpha 0).
TEST_F(LvRenderFootage, AdditiveLightPastWhiteCompositesBrighterWithinTheManualsBound)
{
    m_fixture.nWidth = 128;
    m_fixture.nHeight = 96;
    const int nWidth = m_fixture.nWidth, nHeight = m_fixture.nHeight;
    std::vector<uint8_t> pixels(size_t(nWidth) * nHeight * 4);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * nWidth + x) * 4];
            p[0] = uint8_t(150 + x % 100);
            p[1] = uint8_t(120 + y);
            p[2] = uint8_t(200 + (x + y) % 50);
            p[3] = 255;
        }
    const std::filesystem::path plate = m_home.Root() / "plate.png";
    lvmedia::ImageWriter::Write(plate.string(), lvmedia::OutputType::Png,
                                lvmedia::RgbaView::BottomUp(pixels.data(), nWidth, nHeight));
    m_fixture.nBgRed = m_fixture.nBgGreen = m_fixture.nBgBlue = 0;
    constexpr int kFrames = 8;
    // The two emitters 8 pixels apart: the second's particles lie over the first's light.
    const SSceneSpec scene{.fParticlesPerSecond = 120.0f,
                           .fVelocity = 40.0f,
                           .fSize = 20.0f,
                           .nPreRun = 30,
                           .nStageWidth = 16,
                           .bFirstAdditive = true};
    ASSERT_TRUE(WriteFootageProject("plate.png", {}, scene));
    ASSERT_EQ(Render(m_out / "inside.png", 1, kFrames), 0) << Stderr();
    ASSERT_TRUE(WriteFootageProject(
        "plate.png", [](CLayer& layer) { layer.m_bShowBg = 0; }, scene));
    ASSERT_EQ(Render(m_out / "matte.png", 1, kFrames, {"-alpha", "0", "-cnia"}), 0) << Stderr();

    ASSERT_NE(ManualFfmpegGraph().find("blend=all_mode=addition"), std::string::npos)
        << "no ffmpeg command on the manual's page";
    const std::vector<uint8_t> plateRgba = lvtest::FfmpegDecodeRgba(plate.string());
    ASSERT_EQ(plateRgba.size(), pixels.size());
    constexpr int kRounding = 5;
    int nBrighter = 0, nBrightest = 0, nLightAlone = 0, nLightDropped = 0, nOutside = 0, nDeeplyRounded = 0;
    std::ostringstream first;
    for (int frame = 1; frame <= kFrames; ++frame)
    {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        char szNumber[8];
        std::snprintf(szNumber, sizeof szNumber, "%04d", frame);
        const std::vector<uint8_t> inside =
            lvtest::FfmpegDecodeRgba((m_out / ("inside" + std::string(szNumber) + ".png")).string());
        const std::filesystem::path output = m_out / ("matte" + std::string(szNumber) + ".png");
        const std::vector<uint8_t> matte = lvtest::FfmpegDecodeRgba(output.string());
        const std::vector<uint8_t> composite =
            CompositeOverPlate(plate, output, m_out / "composite.png", true);
        const std::vector<uint8_t> ffmpeg = CompositeWithFfmpeg(plate, output, m_out / "ffmpeg.png");
        const std::vector<uint8_t> overlay = OverlayPremultiplied(plate, output, m_out / "overlay.png");
        ASSERT_EQ(inside.size(), pixels.size());
        ASSERT_EQ(matte.size(), pixels.size());
        ASSERT_EQ(composite.size(), pixels.size());
        ASSERT_EQ(ffmpeg.size(), pixels.size());
        ASSERT_EQ(overlay.size(), pixels.size());
        EXPECT_TRUE(ffmpeg == composite) << "ffmpeg's composite differs from ImageMagick's";
        for (size_t i = 0; i < inside.size(); i += 4)
        {
            const int alpha = matte[i + 3];
            bool bLight = false;
            for (size_t k = 0; k < 3; ++k)
            {
                const int got = composite[i + k], want = inside[i + k], under = plateRgba[i + k];
                const int bound = alpha == 0 || alpha == 255 ? 0 : (255 - alpha) * under / 255;
                // The renderer rounds each particle it blends to 8 bits, the composite once:
                // two levels where particles lie on one another, up to five under deep stacks.
                if ((got < want - kRounding || got > want + bound + kRounding) && ++nOutside == 1)
                    first << "pixel " << i / 4 % size_t(nWidth) << ", " << i / 4 / size_t(nWidth)
                          << " channel " << k << ": " << got << " composited, " << want << " rendered, alpha "
                          << alpha << ", plate " << under;
                nDeeplyRounded += got < want - 2 ? 1 : 0;
                if (got > want + kRounding)
                {
                    ++nBrighter;
                    nBrightest = std::max(nBrightest, got - want);
                }
                bLight = bLight || (alpha == 0 && matte[i + k] > 8);
            }
            if (bLight)
            {
                ++nLightAlone;
                nLightDropped += std::equal(&overlay[i], &overlay[i] + 3, &plateRgba[i]) ? 1 : 0;
            }
        }
    }
    std::printf(
        "brighter: %d channels, by up to %d levels; rounded by more than 2: %d channels; light alone: "
        "%d pixels, %d dropped by the overlay\n",
        nBrighter, nBrightest, nDeeplyRounded, nLightAlone, nLightDropped);
    EXPECT_EQ(nOutside, 0) << "channels darker than rendered or brighter than (1 - alpha) x plate, beyond "
                              "rounding; the first: "
                           << first.str();
    EXPECT_LT(nDeeplyRounded, kFrames * nWidth * nHeight * 3 / 100) << "channels rounded by more than 2";
    EXPECT_GT(nBrighter, 100) << "the light passes white under half-transparent particles";
    EXPECT_GT(nLightAlone, 100) << "additive light lies alone";
    EXPECT_GT(nLightDropped, nLightAlone * 9 / 10) << "the premultiplied overlay keeps the light";
}
