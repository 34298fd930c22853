// PNG stills are made by our own encoder, which may run on many threads at once. Its files keep
// the chunks and row filters the image library wrote for the same pictures, compressed by another
// compressor, and every PNG reader gets back the very pixels that were drawn.

#include <gtest/gtest.h>
#include <png.h>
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

struct Chunk
{
    std::string m_strType;
    std::vector<std::uint8_t> m_arrData;
};

// A PNG file's chunks in order, after its signature.
std::vector<Chunk> ChunksOf(const std::vector<std::uint8_t>& arrFile)
{
    std::vector<Chunk> chunks;
    for (std::size_t o = 8; o + 12 <= arrFile.size();)
    {
        const std::size_t n = (std::size_t{arrFile[o]} << 24) | (std::size_t{arrFile[o + 1]} << 16) |
                              (std::size_t{arrFile[o + 2]} << 8) | arrFile[o + 3];
        if (o + 12 + n > arrFile.size())
        {
            ADD_FAILURE() << "a chunk runs past the end of the file";
            break;
        }
        chunks.push_back({std::string(arrFile.begin() + o + 4, arrFile.begin() + o + 8),
                          std::vector<std::uint8_t>(arrFile.begin() + o + 8, arrFile.begin() + o + 8 + n)});
        o += 12 + n;
    }
    return chunks;
}

// The image data of a PNG file: its IDAT chunks' zlib stream, inflated (a type byte and the
// filtered bytes for each row).
std::vector<std::uint8_t> FilteredRows(const std::vector<std::uint8_t>& arrFile, int nWidth, int nHeight,
                                       int nBpp)
{
    std::vector<std::uint8_t> arrCompressed;
    for (const Chunk& chunk : ChunksOf(arrFile))
    {
        if (chunk.m_strType == "IDAT")
            arrCompressed.insert(arrCompressed.end(), chunk.m_arrData.begin(), chunk.m_arrData.end());
    }
    const std::size_t nRowBytes = static_cast<std::size_t>(nWidth) * nBpp + 1;
    std::vector<std::uint8_t> arrRaw(nRowBytes * nHeight);
    uLongf nRaw = arrRaw.size();
    EXPECT_EQ(uncompress(arrRaw.data(), &nRaw, arrCompressed.data(), arrCompressed.size()), Z_OK);
    EXPECT_EQ(nRaw, arrRaw.size());
    return arrRaw;
}

// The filter type of every row of a PNG file (colour type 2 or 6, 8 bits, not interlaced).
std::set<int> RowFilters(const std::vector<std::uint8_t>& arrFile, int nWidth, int nHeight, int nBpp)
{
    const std::vector<std::uint8_t> arrRaw = FilteredRows(arrFile, nWidth, nHeight, nBpp);
    const std::size_t nRowBytes = static_cast<std::size_t>(nWidth) * nBpp + 1;
    std::set<int> filters;
    for (int y = 0; y < nHeight; ++y)
        filters.insert(arrRaw[nRowBytes * y]);
    return filters;
}

// Our file against the image library's for the same picture: the same chunks around the image
// data, the same filtered rows inside it, and IDAT chunks of 32 KiB but the last.
void ExpectLibrarysChunksAndRows(const std::vector<std::uint8_t>& arrOurs,
                                 const std::vector<std::uint8_t>& arrLibrarys, int nWidth, int nHeight,
                                 bool bAlpha)
{
    ASSERT_GE(arrOurs.size(), 8u);
    EXPECT_TRUE(std::equal(arrOurs.begin(), arrOurs.begin() + 8, arrLibrarys.begin())) << "signature";
    const auto outsideImageData = [](const std::vector<std::uint8_t>& arrFile) {
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> chunks;
        for (const Chunk& chunk : ChunksOf(arrFile))
        {
            if (chunk.m_strType != "IDAT")
                chunks.emplace_back(chunk.m_strType, chunk.m_arrData);
        }
        return chunks;
    };
    EXPECT_EQ(outsideImageData(arrOurs), outsideImageData(arrLibrarys));
    const int nBpp = bAlpha ? 4 : 3;
    EXPECT_EQ(FilteredRows(arrOurs, nWidth, nHeight, nBpp), FilteredRows(arrLibrarys, nWidth, nHeight, nBpp));
    std::vector<std::size_t> arrIdatSizes;
    for (const Chunk& chunk : ChunksOf(arrOurs))
    {
        if (chunk.m_strType == "IDAT")
            arrIdatSizes.push_back(chunk.m_arrData.size());
    }
    ASSERT_FALSE(arrIdatSizes.empty());
    for (std::size_t i = 0; i + 1 < arrIdatSizes.size(); ++i)
        EXPECT_EQ(arrIdatSizes[i], 32768u) << "IDAT chunk " << i;
    EXPECT_GT(arrIdatSizes.back(), 0u);
    EXPECT_LE(arrIdatSizes.back(), 32768u);
}

struct PngPixels
{
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nChannels = 0;
    int m_nBitDepth = 0;
    std::vector<std::uint8_t> m_arrRows; // as stored, top row first
    std::string m_strError;
};

struct MemorySource
{
    const std::vector<std::uint8_t>* m_pFile = nullptr;
    std::size_t m_nAt = 0;
};

void ReadFromMemory(png_structp pPng, png_bytep pData, png_size_t nLength)
{
    auto* pSource = static_cast<MemorySource*>(png_get_io_ptr(pPng));
    if (nLength > pSource->m_pFile->size() - pSource->m_nAt)
        png_error(pPng, "the file ends early");
    std::memcpy(pData, pSource->m_pFile->data() + pSource->m_nAt, nLength);
    pSource->m_nAt += nLength;
}

[[noreturn]] void OnReadError(png_structp pPng, png_const_charp pszMessage)
{
    static_cast<PngPixels*>(png_get_error_ptr(pPng))->m_strError = pszMessage ? pszMessage : "error";
    png_longjmp(pPng, 1);
}

void OnReadWarning(png_structp, png_const_charp) {}

// libpng's own decode, no transforms, checking every chunk's CRC and the stream's Adler-32. libpng
// leaves by longjmp: nothing here has a destructor.
bool ReadWithLibpng(MemorySource& source, PngPixels& out)
{
    png_structp pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out, OnReadError, OnReadWarning);
    png_infop pInfo = pPng != nullptr ? png_create_info_struct(pPng) : nullptr;
    if (pInfo == nullptr || setjmp(png_jmpbuf(pPng)))
    {
        png_destroy_read_struct(&pPng, &pInfo, nullptr);
        return false;
    }
    png_set_read_fn(pPng, &source, ReadFromMemory);
    png_read_info(pPng, pInfo);
    out.m_nWidth = static_cast<int>(png_get_image_width(pPng, pInfo));
    out.m_nHeight = static_cast<int>(png_get_image_height(pPng, pInfo));
    out.m_nChannels = png_get_channels(pPng, pInfo);
    out.m_nBitDepth = png_get_bit_depth(pPng, pInfo);
    if (png_get_interlace_type(pPng, pInfo) != PNG_INTERLACE_NONE)
        png_error(pPng, "interlaced");
    const std::size_t nRow = png_get_rowbytes(pPng, pInfo);
    out.m_arrRows.resize(nRow * static_cast<std::size_t>(out.m_nHeight));
    for (int y = 0; y < out.m_nHeight; ++y)
        png_read_row(pPng, out.m_arrRows.data() + nRow * static_cast<std::size_t>(y), nullptr);
    png_read_end(pPng, pInfo);
    png_destroy_read_struct(&pPng, &pInfo, nullptr);
    return true;
}

// RGBA pixels, top row first, from 8-bit rows of three or four channels (three: opaque).
std::vector<std::uint8_t> AsRgba(const std::uint8_t* pRows, std::size_t nPixels, int nChannels)
{
    std::vector<std::uint8_t> arrRgba(nPixels * 4, 255);
    for (std::size_t i = 0; i < nPixels; ++i)
        std::memcpy(&arrRgba[i * 4], pRows + i * static_cast<std::size_t>(nChannels),
                    static_cast<std::size_t>(nChannels));
    return arrRgba;
}

} // namespace

// Each row's filter is chosen the way libpng chooses it; pictures whose rows suit every filter in
// turn, and pictures one pixel wide or high (where libpng allows fewer filters), come out as the
// image library's chunks and filtered rows.
TEST(PngEncoder, ChoosesEachRowsFilterAsLibpngDoes)
{
    struct Case
    {
        int nWidth;
        int nHeight;
        std::set<int> filters; // the row filters the RGBA file uses; empty: not checked
    };
    // Pictures both sides of 16 KiB of filtered rows, where libpng narrows zlib's window: one
    // pixel wide or high there too, and a stream of many IDAT chunks.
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
            ExpectLibrarysChunksAndRows(
                arrOurs, EncodeWithMagick("x.png", OutputType::Png, RgbaView::Of(image), options), c.nWidth,
                c.nHeight, bAlpha);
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
        ExpectLibrarysChunksAndRows(EncodePng("x.png", RgbaView::Of(edges), bAlpha),
                                    EncodeWithMagick("x.png", OutputType::Png, RgbaView::Of(edges), options),
                                    edges.m_nWidth, edges.m_nHeight, bAlpha);
    }
}

TEST(PngEncoder, MakesTheImageLibrarysChunksAndRows)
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
                ExpectLibrarysChunksAndRows(EncodePng("x.png", view, bAlpha),
                                            EncodeWithMagick("x.png", OutputType::Png, view, options),
                                            c.nWidth, c.nHeight, bAlpha);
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

// Whatever reads them, our files give back the very pixels that were drawn: libpng itself, and
// ImageMagick's own program, from the written file. Our stills are 8 bits a channel; RGB files
// read back opaque.
TEST(PngEncoder, ReadsBackAsThePixelsDrawn)
{
    const lvtest::ToolResult imageMagick = lvtest::RunTool({"convert", "-version"});
    if (imageMagick.m_nExit != 0)
        GTEST_SKIP() << "ImageMagick's convert program is not installed";
    struct Case
    {
        const char* pszName;
        RgbaImage image;
        bool bBottomUp; // rows handed over last row first, as GL reads them
    };
    const Case CASES[] = {
        {"1 x 1", WithAlphaRamp(MakePattern(1, 1, 0, true)), false},
        {"37 x 5", WithAlphaRamp(MakePattern(37, 5, 2, true)), false},
        {"rows for every filter 700 x 400", RowsForEveryFilter(700, 400), false},
        {"1280 x 720 bottom-up", MakePattern(1280, 720, 4, true), true},
        {"3840 x 2160", MakePattern(3840, 2160, 5, true), false},
    };
    lvtest::TempDir dir;
    for (const Case& c : CASES)
    {
        const int nWidth = c.image.m_nWidth;
        const int nHeight = c.image.m_nHeight;
        const std::size_t nPixels = static_cast<std::size_t>(nWidth) * nHeight;
        const RgbaView view = c.bBottomUp ? RgbaView::BottomUp(c.image.m_arrPixels.data(), nWidth, nHeight)
                                          : RgbaView::Of(c.image);
        for (bool bAlpha : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.pszName << (bAlpha ? " RGBA" : " RGB"));
            // What was drawn, top row first, as a file of this kind holds it.
            std::vector<std::uint8_t> arrDrawn(nPixels * 4);
            for (int y = 0; y < nHeight; ++y)
            {
                std::memcpy(&arrDrawn[static_cast<std::size_t>(y) * nWidth * 4],
                            view.m_pPixels + view.m_nStride * y, static_cast<std::size_t>(nWidth) * 4);
            }
            if (!bAlpha)
            {
                for (std::size_t i = 3; i < arrDrawn.size(); i += 4)
                    arrDrawn[i] = 255;
            }
            const std::string strPath = dir.File(std::string(bAlpha ? "rgba" : "rgb") + ".png");
            ImageWriteOptions options;
            options.m_bAlpha = bAlpha;
            ImageWriter::Write(strPath, OutputType::Png, view, options);
            const std::vector<std::uint8_t> arrFile = lvtest::ReadBytes(strPath);

            MemorySource source{&arrFile, 0};
            PngPixels libpng;
            ASSERT_TRUE(ReadWithLibpng(source, libpng)) << "libpng: " << libpng.m_strError;
            ASSERT_EQ(libpng.m_nWidth, nWidth);
            ASSERT_EQ(libpng.m_nHeight, nHeight);
            ASSERT_EQ(libpng.m_nChannels, bAlpha ? 4 : 3);
            ASSERT_EQ(libpng.m_nBitDepth, 8);
            EXPECT_EQ(source.m_nAt, arrFile.size()) << "bytes after the end chunk";
            const lvtest::PixelDiff viaLibpng =
                lvtest::Compare(AsRgba(libpng.m_arrRows.data(), nPixels, libpng.m_nChannels).data(),
                                arrDrawn.data(), nPixels);
            EXPECT_EQ(viaLibpng.m_nColour, 0) << "libpng's colour";
            EXPECT_EQ(viaLibpng.m_nAlpha, 0) << "libpng's alpha";

            const lvtest::ToolResult converted =
                lvtest::RunTool({"convert", strPath, "-depth", "8", "rgba:-"});
            ASSERT_EQ(converted.m_nExit, 0) << "ImageMagick could not read the file";
            ASSERT_EQ(converted.m_strOut.size(), nPixels * 4);
            const lvtest::PixelDiff viaImageMagick = lvtest::Compare(
                reinterpret_cast<const std::uint8_t*>(converted.m_strOut.data()), arrDrawn.data(), nPixels);
            EXPECT_EQ(viaImageMagick.m_nColour, 0) << "ImageMagick's colour";
            EXPECT_EQ(viaImageMagick.m_nAlpha, 0) << "ImageMagick's alpha";
        }
    }
}
