// PNG stills are made by our own encoder, which may run on many threads at once; the files must
// stay the very bytes the image library made for the same pictures.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "ImageWriter.h"
#include "PngEncoder.h"
#include "support_media.h"

using namespace lvmedia;
using lvtest::MakePattern;

namespace
{

// Alpha that ramps across the picture, so the RGBA files carry more than one alpha value.
RgbaImage WithAlphaRamp(RgbaImage image)
{
    for (int y = 0; y < image.m_nHeight; ++y)
    {
        for (int x = 0; x < image.m_nWidth; ++x)
        {
            image.m_arrPixels[(static_cast<std::size_t>(y) * image.m_nWidth + x) * 4 + 3] =
                static_cast<std::uint8_t>((x * 255) / std::max(1, image.m_nWidth - 1));
        }
    }
    return image;
}

std::uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<std::uint8_t>((pa <= pb && pa <= pc) ? a : (pb <= pc) ? b : c);
}

// Rows that one filter predicts exactly and the filters tried before it do not: all zero (none),
// one colour (sub), the row above (up), and, each below a row of noise, the mean of left and
// above (average) and Paeth's guess (Paeth).
RgbaImage RowsForEveryFilter(int nWidth, int nHeight)
{
    RgbaImage image;
    image.m_nWidth = nWidth;
    image.m_nHeight = nHeight;
    image.m_bHasAlpha = true;
    image.m_nBitsPerPixel = 32;
    image.m_arrPixels.resize(static_cast<std::size_t>(nWidth) * nHeight * 4);
    std::mt19937 random(7);
    const std::size_t nRow = static_cast<std::size_t>(nWidth) * 4;
    for (int y = 0; y < nHeight; ++y)
    {
        std::uint8_t* pRow = image.m_arrPixels.data() + nRow * y;
        const std::uint8_t* pAbove = y > 0 ? pRow - nRow : nullptr;
        for (std::size_t i = 0; i < nRow; ++i)
        {
            const int a = i >= 4 ? pRow[i - 4] : 0;
            const int b = pAbove ? pAbove[i] : 0;
            const int c = pAbove && i >= 4 ? pAbove[i - 4] : 0;
            switch (y % 8)
            {
            case 0:
            case 4:
            case 6:
                pRow[i] = static_cast<std::uint8_t>(random());
                break;
            case 1:
                pRow[i] = 0;
                break;
            case 2:
                pRow[i] = static_cast<std::uint8_t>(100 + i % 4);
                break;
            case 3:
                pRow[i] = static_cast<std::uint8_t>(b);
                break;
            case 5:
                pRow[i] = static_cast<std::uint8_t>((a + b) / 2);
                break;
            default:
                pRow[i] = Paeth(a, b, c);
                break;
            }
        }
    }
    return image;
}

// The filter type of every row of a PNG file (colour type 2 or 6, 8 bits, not interlaced).
std::set<int> RowFilters(const std::vector<std::uint8_t>& arrFile, int nWidth, int nHeight, int nBpp)
{
    std::vector<std::uint8_t> arrCompressed;
    for (std::size_t o = 8; o + 12 <= arrFile.size();)
    {
        const std::size_t n = (std::size_t{arrFile[o]} << 24) | (std::size_t{arrFile[o + 1]} << 16) |
                              (std::size_t{arrFile[o + 2]} << 8) | arrFile[o + 3];
        if (std::memcmp(&arrFile[o + 4], "IDAT", 4) == 0)
            arrCompressed.insert(arrCompressed.end(), arrFile.begin() + o + 8, arrFile.begin() + o + 8 + n);
        o += 12 + n;
    }
    const std::size_t nRowBytes = static_cast<std::size_t>(nWidth) * nBpp + 1;
    std::vector<std::uint8_t> arrRaw(nRowBytes * nHeight);
    uLongf nRaw = arrRaw.size();
    EXPECT_EQ(uncompress(arrRaw.data(), &nRaw, arrCompressed.data(), arrCompressed.size()), Z_OK);
    EXPECT_EQ(nRaw, arrRaw.size());
    std::set<int> filters;
    for (int y = 0; y < nHeight; ++y)
        filters.insert(arrRaw[nRowBytes * y]);
    return filters;
}

} // namespace

// Each row's filter is chosen the way libpng chooses it; pictures whose rows suit every filter in
// turn, and pictures one pixel wide or high (where libpng allows fewer filters), come out as the
// image library's bytes.
TEST(PngEncoder, ChoosesEachRowsFilterAsLibpngDoes)
{
    struct Case
    {
        int nWidth;
        int nHeight;
        std::set<int> filters; // the row filters the RGBA file uses; empty: not checked
    };
    // Pictures of more than 16 KiB of filtered rows are compressed without libpng's row writer:
    // one pixel wide or high there too, and a stream of many IDAT chunks.
    const Case CASES[] = {
        {64, 60, {0, 1, 2, 3, 4}},  {1, 40, {}},   {40, 1, {}},   {2, 2, {}},
        {333, 37, {0, 1, 2, 3, 4}}, {1, 4200, {}}, {6000, 1, {}}, {700, 400, {0, 1, 2, 3, 4}}};
    for (const Case& c : CASES)
    {
        const RgbaImage image = RowsForEveryFilter(c.nWidth, c.nHeight);
        SCOPED_TRACE("rows for every filter");
        for (bool bAlpha : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.nWidth << " x " << c.nHeight << (bAlpha ? " RGBA" : " RGB"));
            ImageWriteOptions options;
            options.m_bAlpha = bAlpha;
            const std::vector<std::uint8_t> arrOurs = EncodePng("x.png", RgbaView::Of(image), bAlpha);
            EXPECT_EQ(arrOurs, EncodeWithMagick("x.png", OutputType::Png, RgbaView::Of(image), options));
            if (bAlpha && !c.filters.empty())
            {
                EXPECT_EQ(RowFilters(arrOurs, c.nWidth, c.nHeight, 4), c.filters);
            }
        }
    }
    // Bytes at the edges of the signed and unsigned ranges, many of them equal: the filters'
    // sums tie and Paeth's distances reach past a byte.
    RgbaImage edges = RowsForEveryFilter(300, 90);
    std::mt19937 random(11);
    static constexpr std::uint8_t EDGE_BYTES[] = {0, 1, 2, 126, 127, 128, 129, 254, 255};
    for (std::uint8_t& byte : edges.m_arrPixels)
        byte = EDGE_BYTES[random() % std::size(EDGE_BYTES)];
    for (bool bAlpha : {false, true})
    {
        SCOPED_TRACE(bAlpha ? "edge bytes, RGBA" : "edge bytes, RGB");
        ImageWriteOptions options;
        options.m_bAlpha = bAlpha;
        EXPECT_EQ(EncodePng("x.png", RgbaView::Of(edges), bAlpha),
                  EncodeWithMagick("x.png", OutputType::Png, RgbaView::Of(edges), options));
    }
}

TEST(PngEncoder, MakesTheImageLibrarysBytes)
{
    struct Case
    {
        int nWidth;
        int nHeight;
        bool bNoise;
    };
    // Flat areas and noise take different row filters; 1280 x 720 spans many IDAT chunks.
    const Case CASES[] = {{1, 1, false}, {37, 5, true}, {320, 200, false}, {1280, 720, true}};
    for (const Case& c : CASES)
    {
        const RgbaImage image = WithAlphaRamp(MakePattern(c.nWidth, c.nHeight, 3, c.bNoise));
        const RgbaView views[] = {
            RgbaView::Of(image),
            RgbaView::BottomUp(image.m_arrPixels.data(), image.m_nWidth, image.m_nHeight),
        };
        for (const RgbaView& view : views)
        {
            for (bool bAlpha : {false, true})
            {
                SCOPED_TRACE(testing::Message()
                             << c.nWidth << " x " << c.nHeight << (bAlpha ? " RGBA" : " RGB")
                             << (view.m_nStride < 0 ? " bottom-up" : ""));
                ImageWriteOptions options;
                options.m_bAlpha = bAlpha;
                EXPECT_EQ(EncodePng("x.png", view, bAlpha),
                          EncodeWithMagick("x.png", OutputType::Png, view, options));
            }
        }
    }
}

// Encoders running side by side share nothing: every thread gets the bytes one thread gets.
TEST(PngEncoder, ThreadsSideBySideMakeTheSameFiles)
{
    const RgbaImage image = MakePattern(640, 360, 1, true);
    const std::vector<std::uint8_t> arrAlone =
        ImageWriter::Encode("x.png", OutputType::Png, RgbaView::Of(image));
    std::vector<std::vector<std::uint8_t>> arrResults(8);
    std::vector<std::thread> arrThreads;
    for (std::size_t n = 0; n < arrResults.size(); ++n)
    {
        arrThreads.emplace_back(
            [&, n] { arrResults[n] = ImageWriter::Encode("x.png", OutputType::Png, RgbaView::Of(image)); });
    }
    for (std::thread& thread : arrThreads)
        thread.join();
    for (const std::vector<std::uint8_t>& arrBytes : arrResults)
        EXPECT_EQ(arrBytes, arrAlone);
}
