// Still images: every output type read back by our reader and by ffmpeg, the options that reach the
// file (quality, compression, orientation), names that must stay plain names, and damaged input.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include <zlib.h>

#include "ImageReader.h"
#include "ImageWriter.h"
#include "MediaProbe.h"
#include "support_media.h"

using namespace lvmedia;
using lvtest::Compare;
using lvtest::MakePattern;
using lvtest::TempDir;

namespace
{

constexpr int kHdWidth = 1920;
constexpr int kHdHeight = 1080;

const RgbaImage& HdPattern()
{
    static const RgbaImage image = MakePattern(kHdWidth, kHdHeight);
    return image;
}

// The pattern as a type without alpha stores it: alpha 255 everywhere.
std::vector<std::uint8_t> Opaque(const RgbaImage& image)
{
    std::vector<std::uint8_t> arrPixels = image.m_arrPixels;
    for (std::size_t i = 3; i < arrPixels.size(); i += 4)
        arrPixels[i] = 255;
    return arrPixels;
}

std::string Describe(OutputType eType, bool bCompress)
{
    return std::string(ImageWriter::FindStillType(eType)->m_pszName) + (bCompress ? " compressed" : "");
}

struct StillCase
{
    OutputType m_eType;
    bool m_bCompress;
    bool m_bFfmpegReads; // ffmpeg has no PICT decoder
};

const StillCase STILL_CASES[] = {
    {OutputType::Bmp, false, true},  {OutputType::Jpeg, false, true},      {OutputType::Pict, false, false},
    {OutputType::Png, false, true},  {OutputType::Photoshop, false, true}, {OutputType::Sgi, false, true},
    {OutputType::Sgi, true, true},   {OutputType::Targa, false, true},     {OutputType::Targa, true, true},
    {OutputType::Tiff, false, true}, {OutputType::Tiff, true, true},
};

class StillRoundTrip : public ::testing::TestWithParam<StillCase>
{
};

TEST_P(StillRoundTrip, FullHdPatternReadsBackExactlyWhereLossless)
{
    const StillCase& test = GetParam();
    const StillTypeInfo* pType = ImageWriter::FindStillType(test.m_eType);
    ASSERT_NE(pType, nullptr);
    TempDir dir;
    const std::string strPath = dir.File(std::string("frame0001") + pType->m_pszExtension);
    ImageWriteOptions options;
    options.m_bAlpha = true;
    options.m_bCompress = test.m_bCompress;
    options.m_nJpegQuality = kJpegQualityMax;
    ImageWriter::Write(strPath, test.m_eType, RgbaView::Of(HdPattern()), options);

    const std::vector<std::uint8_t> arrExpected =
        pType->m_bAlpha ? HdPattern().m_arrPixels : Opaque(HdPattern());
    const std::size_t nPixels = std::size_t{kHdWidth} * kHdHeight;
    const bool bLossless = test.m_eType != OutputType::Jpeg;

    const RgbaImage image = ImageReader::Read(strPath);
    ASSERT_EQ(image.m_nWidth, kHdWidth);
    ASSERT_EQ(image.m_nHeight, kHdHeight);
    EXPECT_EQ(image.m_bHasAlpha, pType->m_bAlpha);
    EXPECT_EQ(image.m_nBitsPerPixel, pType->m_bAlpha ? 32 : 24);
    const lvtest::PixelDiff ours = Compare(image.m_arrPixels.data(), arrExpected.data(), nPixels);
    if (bLossless)
    {
        EXPECT_EQ(ours.m_nColour, 0);
        EXPECT_EQ(ours.m_nAlpha, 0);
    }
    else
    {
        EXPECT_LT(ours.m_fMeanColour, 1.5);
        EXPECT_EQ(ours.m_nAlpha, 0);
    }

    if (!test.m_bFfmpegReads)
        return;
    const std::vector<std::uint8_t> arrFfmpeg = lvtest::FfmpegDecodeRgba(strPath);
    ASSERT_EQ(arrFfmpeg.size(), nPixels * 4) << "ffmpeg could not decode " << strPath;
    const lvtest::PixelDiff theirs = Compare(arrFfmpeg.data(), arrExpected.data(), nPixels);
    if (bLossless)
    {
        EXPECT_EQ(theirs.m_nColour, 0);
        EXPECT_EQ(theirs.m_nAlpha, 0);
    }
    else
    {
        EXPECT_LT(theirs.m_fMeanColour, 1.5);
    }
}

INSTANTIATE_TEST_SUITE_P(AllStillTypes, StillRoundTrip, ::testing::ValuesIn(STILL_CASES),
                         [](const ::testing::TestParamInfo<StillCase>& info) {
                             std::string strName = Describe(info.param.m_eType, info.param.m_bCompress);
                             for (char& c : strName)
                             {
                                 if (c == ' ')
                                     c = '_';
                             }
                             return strName;
                         });

std::uint32_t Le32(const std::vector<std::uint8_t>& arrData, std::size_t nOffset)
{
    return arrData[nOffset] | (arrData[nOffset + 1] << 8) | (arrData[nOffset + 2] << 16) |
           (static_cast<std::uint32_t>(arrData[nOffset + 3]) << 24);
}
unsigned Le16(const std::vector<std::uint8_t>& arrData, std::size_t nOffset)
{
    return arrData[nOffset] | (arrData[nOffset + 1] << 8);
}

// The compression field of a little-endian TIFF's first directory.
unsigned TiffCompression(const std::vector<std::uint8_t>& arrData)
{
    const std::uint32_t nDir = Le32(arrData, 4);
    const unsigned nEntries = Le16(arrData, nDir);
    for (unsigned i = 0; i < nEntries; ++i)
    {
        const std::size_t nEntry = nDir + 2 + i * 12;
        if (Le16(arrData, nEntry) == 259)
            return Le16(arrData, nEntry + 8);
    }
    return 0;
}

TEST(ImageWriter, OptionsReachTheFileHeaders)
{
    struct HeaderCase
    {
        OutputType m_eType;
        bool m_bAlpha;
        bool m_bCompress;
        std::size_t m_nOffset; // byte of the header that shows the option
        unsigned m_nExpected;
    };
    const HeaderCase CASES[] = {
        // Targa image type 2 plain, 10 run-length; descriptor: 8 alpha bits and the top-left flag.
        {OutputType::Targa, true, false, 2, 2},
        {OutputType::Targa, true, true, 2, 10},
        {OutputType::Targa, true, false, 17, 0x28},
        {OutputType::Targa, false, false, 17, 0x20},
        // SGI storage byte: 0 verbatim, 1 run-length; channel count at 11.
        {OutputType::Sgi, true, false, 2, 0},
        {OutputType::Sgi, true, true, 2, 1},
        {OutputType::Sgi, true, false, 11, 4},
        {OutputType::Sgi, false, false, 11, 3},
        // PNG colour type: 6 RGBA, 2 RGB.
        {OutputType::Png, true, false, 25, 6},
        {OutputType::Png, false, false, 25, 2},
        // BMP: the 40-byte header and 24 bits a pixel, alpha or not.
        {OutputType::Bmp, true, false, 14, 40},
        {OutputType::Bmp, true, false, 28, 24},
    };
    TempDir dir;
    const RgbaImage image = MakePattern(64, 48);
    for (const HeaderCase& test : CASES)
    {
        SCOPED_TRACE(Describe(test.m_eType, test.m_bCompress) + (test.m_bAlpha ? " alpha" : ""));
        const std::string strPath = dir.File("header");
        ImageWriter::Write(strPath, test.m_eType, RgbaView::Of(image),
                           {test.m_bAlpha, kJpegQualityDefault, test.m_bCompress});
        const std::vector<std::uint8_t> arrData = lvtest::ReadBytes(strPath);
        ASSERT_GT(arrData.size(), test.m_nOffset);
        EXPECT_EQ(arrData[test.m_nOffset], test.m_nExpected);
    }
    for (const bool bCompress : {false, true})
    {
        const std::string strPath = dir.File("c.tif");
        ImageWriter::Write(strPath, OutputType::Tiff, RgbaView::Of(image),
                           {true, kJpegQualityDefault, bCompress});
        const std::vector<std::uint8_t> arrData = lvtest::ReadBytes(strPath);
        ASSERT_EQ(arrData[0], 'I');
        EXPECT_EQ(TiffCompression(arrData), bCompress ? 32773u : 1u); // PackBits or none
    }
}

TEST(ImageWriter, JpegQualityStepsTradeSizeForError)
{
    TempDir dir;
    const RgbaImage image = MakePattern(320, 240);
    std::size_t nLastSize = 0;
    double fLastError = 1e9;
    for (int nStep = kJpegQualityMin; nStep <= kJpegQualityMax; ++nStep)
    {
        SCOPED_TRACE("step " + std::to_string(nStep));
        const std::string strPath = dir.File("q.jpg");
        ImageWriter::Write(strPath, OutputType::Jpeg, RgbaView::Of(image), {false, nStep, false});
        const std::size_t nSize = lvtest::ReadBytes(strPath).size();
        const RgbaImage back = ImageReader::Read(strPath);
        const double fError = Compare(back.m_arrPixels.data(), Opaque(image).data(), 320 * 240).m_fMeanColour;
        EXPECT_GT(nSize, nLastSize);
        EXPECT_LT(fError, fLastError);
        nLastSize = nSize;
        fLastError = fError;
    }
    for (const int nStep : {0, 7})
    {
        try
        {
            ImageWriter::Write(dir.File("bad.jpg"), OutputType::Jpeg, RgbaView::Of(image),
                               {false, nStep, false});
            ADD_FAILURE() << "quality step " << nStep << " was accepted";
        }
        catch (const MediaError& error)
        {
            EXPECT_EQ(error.Cause(), MediaErrorCause::BadArgument);
        }
        EXPECT_FALSE(std::filesystem::exists(dir.File("bad.jpg")));
    }
}

TEST(ImageWriter, AlphaIsWrittenOnlyWhenAskedAndCarried)
{
    TempDir dir;
    const RgbaImage image = MakePattern(40, 30);
    int nCount = 0;
    const StillTypeInfo* pTypes = ImageWriter::StillTypes(&nCount);
    ASSERT_EQ(nCount, 8);
    for (int i = 0; i < nCount; ++i)
    {
        const StillTypeInfo& type = pTypes[i];
        EXPECT_EQ(static_cast<int>(type.m_eType), i + 2);
        for (const bool bAlpha : {false, true})
        {
            SCOPED_TRACE(std::string(type.m_pszName) + (bAlpha ? " with alpha" : " opaque"));
            const std::string strPath = dir.File(std::string("a") + type.m_pszExtension);
            ImageWriter::Write(strPath, type.m_eType, RgbaView::Of(image), {bAlpha, kJpegQualityMax, false});
            const bool bCarried = bAlpha && type.m_bAlpha;
            const ImageInfo info = ImageReader::Ping(strPath);
            EXPECT_EQ(info.m_bHasAlpha, bCarried);
            EXPECT_EQ(info.m_nBitsPerPixel, bCarried ? 32 : 24);
            EXPECT_EQ(info.m_nWidth, 40);
            EXPECT_EQ(info.m_nHeight, 30);
            const RgbaImage back = ImageReader::Read(strPath);
            const std::vector<std::uint8_t> arrExpected = bCarried ? image.m_arrPixels : Opaque(image);
            EXPECT_EQ(Compare(back.m_arrPixels.data(), arrExpected.data(), 40 * 30).m_nAlpha, 0);
        }
    }
}

// Plain frames of these sizes, with alpha and run-length compression, encode to about 64 KiB,
// where the image library once failed to finish a TIFF in memory ("IO error writing tag data").
TEST(ImageWriter, PlainAlphaTiffsNearSixtyFourKiBAreWritten)
{
    TempDir dir;
    const struct
    {
        int w, h;
    } sizes[] = {{2048, 1024}, {1024, 2048}, {2040, 1023}, {4096, 512}, {1920, 1080}};
    for (const auto& size : sizes)
        for (const std::uint8_t level : {std::uint8_t{0}, std::uint8_t{128}})
        {
            SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h) + " of " +
                         std::to_string(level));
            RgbaImage image;
            image.m_nWidth = size.w;
            image.m_nHeight = size.h;
            image.m_arrPixels.assign(static_cast<std::size_t>(size.w) * size.h * 4, level);
            const std::string strPath = dir.File("plain.tif");
            ASSERT_NO_THROW(
                ImageWriter::Write(strPath, OutputType::Tiff, RgbaView::Of(image), {true, 4, true}));
            const RgbaImage back = ImageReader::Read(strPath);
            ASSERT_EQ(back.m_nWidth, size.w);
            ASSERT_EQ(back.m_nHeight, size.h);
            EXPECT_EQ(Compare(back.m_arrPixels.data(), image.m_arrPixels.data(), size.w * size.h).m_nAlpha,
                      0);
        }
}

TEST(ImageWriter, BottomUpViewIsWrittenUpright)
{
    TempDir dir;
    const RgbaImage image = MakePattern(33, 17);
    std::vector<std::uint8_t> arrFlipped(image.m_arrPixels.size());
    for (int y = 0; y < 17; ++y)
    {
        std::memcpy(&arrFlipped[static_cast<std::size_t>(16 - y) * 33 * 4],
                    &image.m_arrPixels[static_cast<std::size_t>(y) * 33 * 4], 33 * 4);
    }
    ImageWriter::Write(dir.File("up.tga"), OutputType::Targa, RgbaView::BottomUp(arrFlipped.data(), 33, 17),
                       {true, 4, true});
    EXPECT_EQ(ImageReader::Read(dir.File("up.tga")).m_arrPixels, image.m_arrPixels);
}

TEST(ImageWriter, RefusesMovieTypeEmptyViewAndUnwritableFolder)
{
    TempDir dir;
    const RgbaImage image = MakePattern(8, 8);
    struct Case
    {
        const char* m_pszWhat;
        std::string m_strPath;
        OutputType m_eType;
        RgbaView m_view;
        MediaErrorCause m_eCause;
    };
    const Case CASES[] = {
        {"movie type", dir.File("m.mov"), OutputType::Movie, RgbaView::Of(image),
         MediaErrorCause::BadArgument},
        {"no pixels", dir.File("n.png"), OutputType::Png, RgbaView{}, MediaErrorCause::BadArgument},
        {"zero width",
         dir.File("z.png"),
         OutputType::Png,
         {image.m_arrPixels.data(), 0, 8, 0},
         MediaErrorCause::BadArgument},
        {"too wide",
         dir.File("w.png"),
         OutputType::Png,
         {image.m_arrPixels.data(), kMaxImageSide + 1, 1, 0},
         MediaErrorCause::TooLarge},
        {"missing folder", dir.File("none/x.png"), OutputType::Png, RgbaView::Of(image),
         MediaErrorCause::WriteFailed},
    };
    for (const Case& test : CASES)
    {
        SCOPED_TRACE(test.m_pszWhat);
        try
        {
            ImageWriter::Write(test.m_strPath, test.m_eType, test.m_view);
            ADD_FAILURE() << "accepted";
        }
        catch (const MediaError& error)
        {
            EXPECT_EQ(error.Cause(), test.m_eCause) << error.what();
            EXPECT_EQ(error.Path(), test.m_strPath);
        }
    }
    // Nothing but the folder itself was left behind, not even a temporary file.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// Names that an image library would take as a coder prefix, a pipe or a file list stay names.
TEST(ImageNames, PrefixesAndPipesArePlainFileNames)
{
    TempDir dir;
    const lvtest::ScopedChdir cwd(dir.Path());
    const RgbaImage image = MakePattern(16, 12);
    for (const char* pszName : {"png:frame.tga", "x|y.png", "@list.png", "tiff:frame%d.tif"})
    {
        SCOPED_TRACE(pszName);
        const std::string strName = pszName;
        const OutputType eType = strName.ends_with(".tga")   ? OutputType::Targa
                                 : strName.ends_with(".tif") ? OutputType::Tiff
                                                             : OutputType::Png;
        ImageWriter::Write(strName, eType, RgbaView::Of(image), {true, 4, false});
        struct stat info
        {
        };
        ASSERT_EQ(stat(pszName, &info), 0) << "no file of exactly that name";
        EXPECT_EQ(ImageReader::Read(strName).m_arrPixels, image.m_arrPixels);
    }
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()),
        4);

    // Without a file of that name there is nothing to read, whatever the prefix names.
    for (const char* pszName : {"png:/etc/passwd", "txt:/etc/passwd", "x|y", "|cat /etc/passwd"})
    {
        SCOPED_TRACE(pszName);
        try
        {
            ImageReader::Read(pszName);
            ADD_FAILURE() << "read something";
        }
        catch (const MediaError& error)
        {
            EXPECT_EQ(error.Cause(), MediaErrorCause::OpenFailed) << error.what();
        }
    }
    // A real file at the relative path png:/etc/passwd is read as the image it holds.
    std::filesystem::create_directories("png:/etc");
    ImageWriter::Write("png:/etc/passwd", OutputType::Png, RgbaView::Of(image), {true, 4, false});
    EXPECT_EQ(ImageReader::Read("png:/etc/passwd").m_arrPixels, image.m_arrPixels);
}

std::uint32_t Crc32(const std::uint8_t* pData, std::size_t nLength)
{
    std::uint32_t nCrc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < nLength; ++i)
    {
        nCrc ^= pData[i];
        for (int k = 0; k < 8; ++k)
            nCrc = (nCrc >> 1) ^ (0xEDB88320u & (0u - (nCrc & 1u)));
    }
    return ~nCrc;
}

void PutBe32(std::vector<std::uint8_t>& arrData, std::size_t nOffset, std::uint32_t nValue)
{
    for (int i = 0; i < 4; ++i)
        arrData[nOffset + i] = static_cast<std::uint8_t>(nValue >> (24 - 8 * i));
}

// A valid PNG whose header claims another size (with a correct checksum).
std::vector<std::uint8_t> PngClaiming(const std::vector<std::uint8_t>& arrPng, std::uint32_t nWidth,
                                      std::uint32_t nHeight)
{
    std::vector<std::uint8_t> arrData = arrPng;
    PutBe32(arrData, 16, nWidth);
    PutBe32(arrData, 20, nHeight);
    PutBe32(arrData, 29, Crc32(&arrData[12], 17));
    return arrData;
}

// A BMP header for a 24-bit picture of the given size, with no pixels after it.
std::vector<std::uint8_t> BmpHeader(std::int32_t nWidth, std::int32_t nHeight)
{
    std::vector<std::uint8_t> arrData(54, 0);
    arrData[0] = 'B';
    arrData[1] = 'M';
    auto put32 = [&](std::size_t nOffset, std::uint32_t nValue) {
        for (int i = 0; i < 4; ++i)
            arrData[nOffset + i] = static_cast<std::uint8_t>(nValue >> (8 * i));
    };
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(nWidth));
    put32(22, static_cast<std::uint32_t>(nHeight));
    arrData[26] = 1;
    arrData[28] = 24;
    return arrData;
}

TEST(ImageReader, DamagedUnsupportedAndOversizedFilesGiveClearErrors)
{
    TempDir dir;
    const RgbaImage image = MakePattern(64, 64);
    ImageWriter::Write(dir.File("ok.png"), OutputType::Png, RgbaView::Of(image), {true, 4, false});
    const std::vector<std::uint8_t> arrPng = lvtest::ReadBytes(dir.File("ok.png"));

    struct Case
    {
        const char* m_pszName;
        std::vector<std::uint8_t> m_arrData;
        MediaErrorCause m_eCause;
    };
    const std::string strText = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n";
    const Case CASES[] = {
        {"text.png", std::vector<std::uint8_t>(strText.begin(), strText.end()), MediaErrorCause::Unsupported},
        {"empty.tga", {}, MediaErrorCause::Unsupported},
        {"cut.png", std::vector<std::uint8_t>(arrPng.begin(), arrPng.begin() + 100),
         MediaErrorCause::Corrupt},
        {"wide.png", PngClaiming(arrPng, 20000, 10), MediaErrorCause::TooLarge},
        {"huge.bmp", BmpHeader(100000, 100000), MediaErrorCause::TooLarge},
        {"tall.bmp", BmpHeader(10, kMaxImageSide + 1), MediaErrorCause::TooLarge},
        {"headonly.bmp", BmpHeader(1000, 1000), MediaErrorCause::Corrupt},
    };
    for (const Case& test : CASES)
    {
        SCOPED_TRACE(test.m_pszName);
        const std::string strPath = dir.File(test.m_pszName);
        lvtest::WriteBytes(strPath, test.m_arrData);
        try
        {
            ImageReader::Read(strPath);
            ADD_FAILURE() << "read without an error";
        }
        catch (const MediaError& error)
        {
            EXPECT_EQ(error.Cause(), test.m_eCause) << error.what();
            EXPECT_NE(std::string(error.what()).find(strPath), std::string::npos)
                << "the message names the file";
        }
    }
    for (const std::string& strPath : {dir.File("missing.png"), dir.Path()})
    {
        try
        {
            ImageReader::Read(strPath);
            ADD_FAILURE() << strPath << " was read";
        }
        catch (const MediaError& error)
        {
            EXPECT_EQ(error.Cause(), MediaErrorCause::OpenFailed) << error.what();
        }
    }
}

namespace
{

void PutWord(std::vector<std::uint8_t>& arrOut, unsigned nWord)
{
    arrOut.push_back(static_cast<std::uint8_t>(nWord >> 8));
    arrOut.push_back(static_cast<std::uint8_t>(nWord));
}

// A version 2 PICT of 7 x 5 pixels whose one DirectBitsRect claims a pixel map of 7 x nMapRows
// and carries nStoredRows packed rows. With fewer rows stored than claimed it is what a damaged
// file looks like to the library's coder, which allocates the whole map (32 KiB a row) before it
// reads a row.
std::vector<std::uint8_t> PictWithPixelMap(unsigned nMapRows, unsigned nStoredRows)
{
    std::vector<std::uint8_t> arrOut(512, 0);
    for (const unsigned nWord :
         {0x0000u, 0u, 0u, 5u, 7u, 0x0011u, 0x02FFu, 0x009Au, 0x0000u, 0x00FFu, 0x801Cu})
    {
        PutWord(arrOut, nWord);
    }
    for (const unsigned nWord : {0u, 0u, nMapRows, 7u})
        PutWord(arrOut, nWord); // bounds
    // Pixel map: version, packing 4, packed size, 72 dpi both ways, direct pixels of 32 bits in
    // three components of 8, plane bytes, table, reserved.
    for (const unsigned nWord : {0u, 4u, 0u, 0u, 72u, 0u, 72u, 0u, 16u, 32u, 3u, 8u, 0u, 0u, 0u, 0u, 0u, 0u})
    {
        PutWord(arrOut, nWord);
    }
    for (int i = 0; i < 2; ++i)
    {
        for (const unsigned nWord : {0u, 0u, 5u, 7u})
            PutWord(arrOut, nWord); // source, destination
    }
    PutWord(arrOut, 0x0040); // transfer mode
    for (unsigned nRow = 0; nRow < nStoredRows; ++nRow)
    {
        arrOut.push_back(2); // a packed row: a run of 21 bytes
        arrOut.push_back(0xED);
        arrOut.push_back(0x80);
    }
    if (arrOut.size() % 2)
        arrOut.push_back(0);
    PutWord(arrOut, 0x00FF); // end of picture
    return arrOut;
}

long PeakRssKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// The pixel map's header claims 16,000 rows of a 7-pixel map; the coder would allocate 525 MB for it
// before noticing that the file holds one row. Every reader of footage refuses it at once, naming
// the file. (CTest runs each test in a process of its own, so the peak measured is this test's.)
TEST(ImageReader, PictWhosePixelMapClaimsMoreRowsThanTheFileHoldsFailsFastAndSmall)
{
    TempDir dir;
    const std::string strPath = dir.File("tall.pct");
    lvtest::WriteBytes(strPath, PictWithPixelMap(16000, 1));
    const struct
    {
        const char* m_pszReader;
        std::function<void()> m_fnRead;
    } READERS[] = {
        {"Read", [&] { ImageReader::Read(strPath); }},
        {"Ping", [&] { ImageReader::Ping(strPath); }},
        {"Probe", [&] { MediaProbe::Probe(strPath); }},
    };
    for (const auto& reader : READERS)
    {
        SCOPED_TRACE(reader.m_pszReader);
        const long nPeakBefore = PeakRssKib();
        const auto start = std::chrono::steady_clock::now();
        try
        {
            reader.m_fnRead();
            ADD_FAILURE() << "read without an error";
        }
        catch (const MediaError& error)
        {
            EXPECT_EQ(error.Cause(), MediaErrorCause::Corrupt) << error.what();
            EXPECT_NE(std::string(error.what()).find(strPath), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("16000 rows"), std::string::npos) << error.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_LT(PeakRssKib() - nPeakBefore, 300L * 1024) << "KiB more at the peak";
    }
    // The same picture with its row count true reads as the 7 x 5 image it is.
    lvtest::WriteBytes(strPath, PictWithPixelMap(5, 5));
    const RgbaImage image = ImageReader::Read(strPath);
    EXPECT_EQ(image.m_nWidth, 7);
    EXPECT_EQ(image.m_nHeight, 5);
}

namespace
{
// A header of each format claiming 16,384 x 16,384 pixels, followed by a few bytes of data.
std::vector<std::uint8_t> TargaClaiming(unsigned nType)
{
    std::vector<std::uint8_t> arrData(18 + 64, 0);
    arrData[2] = static_cast<std::uint8_t>(nType);
    arrData[13] = arrData[15] = 0x40; // width and height 0x4000, little-endian
    arrData[16] = 32;
    return arrData;
}

std::vector<std::uint8_t> SgiClaiming(bool bRunLength)
{
    std::vector<std::uint8_t> arrData(512 + 64, 0);
    arrData[0] = 0x01;
    arrData[1] = 0xDA;
    arrData[2] = bRunLength ? 1 : 0;
    arrData[3] = 1;
    arrData[5] = 3;                 // dimension
    arrData[6] = arrData[8] = 0x40; // x and y size 0x4000, big-endian
    arrData[11] = 3;                // channels
    return arrData;
}

std::vector<std::uint8_t> PhotoshopClaiming()
{
    std::vector<std::uint8_t> arrData = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};
    for (int i = 0; i < 2; ++i)
        arrData.insert(arrData.end(), {0, 0, 0x40, 0}); // height, width
    arrData.insert(arrData.end(), {0, 8, 0, 3});        // 8 bits, RGB
    arrData.insert(arrData.end(), 12, 0);               // no colour data, resources or layers
    arrData.insert(arrData.end(), 2 + 64, 0);           // raw pixels, far too few
    return arrData;
}

// A JPEG the writer made, its frame header patched to claim another size.
std::vector<std::uint8_t> JpegClaiming(std::vector<std::uint8_t> arrJpeg, unsigned nSide)
{
    for (std::size_t i = 2; i + 9 < arrJpeg.size(); ++i)
        if (arrJpeg[i] == 0xFF && (arrJpeg[i + 1] == 0xC0 || arrJpeg[i + 1] == 0xC2))
        {
            for (const std::size_t nAt : {i + 5, i + 7})
            {
                arrJpeg[nAt] = static_cast<std::uint8_t>(nSide >> 8);
                arrJpeg[nAt + 1] = static_cast<std::uint8_t>(nSide);
            }
            return arrJpeg;
        }
    return {};
}

// A 1-bit grey PNG of one colour, deflated as tightly as zlib can: near the 1032:1 that no
// deflate stream can pass.
std::vector<std::uint8_t> TightestPng(std::uint32_t nWidth, std::uint32_t nHeight)
{
    std::vector<std::uint8_t> arrRaw(std::size_t{nHeight} * (1 + (nWidth + 7) / 8), 0);
    uLongf nPacked = compressBound(static_cast<uLong>(arrRaw.size()));
    std::vector<std::uint8_t> arrPacked(nPacked);
    compress2(arrPacked.data(), &nPacked, arrRaw.data(), static_cast<uLong>(arrRaw.size()), 9);
    arrPacked.resize(nPacked);
    std::vector<std::uint8_t> arrPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto chunk = [&arrPng](const char* pszType, const std::vector<std::uint8_t>& arrData) {
        const std::size_t nAt = arrPng.size();
        arrPng.resize(nAt + 12 + arrData.size());
        PutBe32(arrPng, nAt, static_cast<std::uint32_t>(arrData.size()));
        std::memcpy(&arrPng[nAt + 4], pszType, 4);
        std::copy(arrData.begin(), arrData.end(), arrPng.begin() + std::ptrdiff_t(nAt + 8));
        PutBe32(arrPng, nAt + 8 + arrData.size(), Crc32(&arrPng[nAt + 4], arrData.size() + 4));
    };
    std::vector<std::uint8_t> arrHeader(13, 0);
    PutBe32(arrHeader, 0, nWidth);
    PutBe32(arrHeader, 4, nHeight);
    arrHeader[8] = 1; // one bit a pixel, grey
    chunk("IHDR", arrHeader);
    chunk("IDAT", arrPacked);
    chunk("IEND", {});
    return arrPng;
}
} // namespace

// A footage file whose header claims far more pixels than its bytes can hold, by the best its
// format can compress, is refused as cut off before the coder takes memory for the pixels (a
// 1 GiB picture here): at once, naming the size. Files of one colour, compressed as far as each
// format goes, are read.
TEST(ImageReader, FileTooShortForThePixelsItsHeaderClaimsIsRefusedBeforeDecoding)
{
    TempDir dir;
    const RgbaImage small = MakePattern(1, 1);
    ImageWriter::Write(dir.File("one.png"), OutputType::Png, RgbaView::Of(small), {true, 4, false});
    const std::vector<std::uint8_t> arrPng = lvtest::ReadBytes(dir.File("one.png"));
    ASSERT_LT(arrPng.size(), 256u);
    ImageWriter::Write(dir.File("one.jpg"), OutputType::Jpeg, RgbaView::Of(MakePattern(16, 16)));
    const std::vector<std::uint8_t> arrJpeg = JpegClaiming(lvtest::ReadBytes(dir.File("one.jpg")), 16384);
    ASSERT_FALSE(arrJpeg.empty()) << "no frame header in the JPEG";

    const struct
    {
        const char* m_pszName;
        std::vector<std::uint8_t> m_arrData;
    } CLAIMS[] = {
        {"claims.png", PngClaiming(arrPng, 16384, 16384)},
        {"claims.jpg", arrJpeg},
        {"claims.bmp", BmpHeader(16384, 16384)},
        {"claims.tga", TargaClaiming(2)},
        {"claimsrle.tga", TargaClaiming(10)},
        {"claims.sgi", SgiClaiming(false)},
        {"claimsrle.sgi", SgiClaiming(true)},
        {"claims.psd", PhotoshopClaiming()},
    };
    for (const auto& claim : CLAIMS)
    {
        SCOPED_TRACE(claim.m_pszName);
        const std::string strPath = dir.File(claim.m_pszName);
        lvtest::WriteBytes(strPath, claim.m_arrData);
        const long nPeakBefore = PeakRssKib();
        try
        {
            ImageReader::Read(strPath);
            ADD_FAILURE() << "read without an error";
        }
        catch (const MediaError& error)
        {
            EXPECT_EQ(error.Cause(), MediaErrorCause::Corrupt) << error.what();
            EXPECT_NE(std::string(error.what()).find("cut off: its header claims 16384 x 16384 pixels"),
                      std::string::npos)
                << error.what();
        }
        EXPECT_LT(PeakRssKib() - nPeakBefore, 300L * 1024) << "KiB more at the peak";
    }

    const std::vector<std::uint8_t> arrTight = TightestPng(8192, 1024);
    ASSERT_LT(arrTight.size(), 8192u * 1024 / 8 / 1032 * 11 / 10) << "not within a tenth of the bound";
    lvtest::WriteBytes(dir.File("tight.png"), arrTight);
    const RgbaImage tight = ImageReader::Read(dir.File("tight.png"));
    EXPECT_EQ(tight.m_nWidth, 8192);
    EXPECT_EQ(tight.m_nHeight, 1024);

    RgbaImage plain;
    plain.m_nWidth = 2048;
    plain.m_nHeight = 1024;
    for (std::size_t i = 0; i < std::size_t{2048} * 1024; ++i)
        plain.m_arrPixels.insert(plain.m_arrPixels.end(), {90, 90, 90, 255});
    for (const StillCase& still : STILL_CASES)
    {
        SCOPED_TRACE(Describe(still.m_eType, still.m_bCompress));
        const std::string strPath =
            dir.File("plain" + std::string(ImageWriter::FindStillType(still.m_eType)->m_pszExtension));
        ImageWriter::Write(strPath, still.m_eType, RgbaView::Of(plain), {true, 4, still.m_bCompress});
        const RgbaImage read = ImageReader::Read(strPath);
        EXPECT_EQ(read.m_nWidth, 2048);
        EXPECT_EQ(read.m_nHeight, 1024);
    }
}

// What a footage file's failure is said as: the file named once, the reason in this program's
// words (a PNG cut off is said to be cut off, one with a header alone to hold no pixels), never
// the image library's text with its source location and quotes.
TEST(ImageReader, FailuresAreSaidInOurOwnWords)
{
    TempDir dir;
    const RgbaImage image = MakePattern(64, 64);
    ImageWriter::Write(dir.File("ok.png"), OutputType::Png, RgbaView::Of(image), {true, 4, false});
    const std::vector<std::uint8_t> arrPng = lvtest::ReadBytes(dir.File("ok.png"));
    ASSERT_GT(arrPng.size(), 200u);
    // The signature and the header chunk, then the end chunk.
    std::vector<std::uint8_t> arrHeaderAndEnd(arrPng.begin(), arrPng.begin() + 33);
    arrHeaderAndEnd.insert(arrHeaderAndEnd.end(), arrPng.end() - 12, arrPng.end());

    struct Case
    {
        const char* m_pszName;
        std::vector<std::uint8_t> m_arrData;
        std::string m_strSaid;
    };
    const Case CASES[] = {
        {"cut.png", std::vector<std::uint8_t>(arrPng.begin(), arrPng.begin() + 100),
         "the PNG image is cut off"},
        {"half.png", std::vector<std::uint8_t>(arrPng.begin(), arrPng.begin() + arrPng.size() / 2),
         "the PNG image is cut off"},
        {"noend.png", std::vector<std::uint8_t>(arrPng.begin(), arrPng.end() - 20),
         "the PNG image is cut off"},
        {"header.png", std::vector<std::uint8_t>(arrPng.begin(), arrPng.begin() + 33),
         "the PNG image holds no pixels"},
        {"headerend.png", arrHeaderAndEnd, "the PNG image holds no pixels"},
        {"headonly.bmp", BmpHeader(1000, 1000), "BMP image"},
        {"huge.bmp", BmpHeader(100000, 100000), "is larger than 16384 pixels on a side"},
    };
    for (const Case& test : CASES)
    {
        SCOPED_TRACE(test.m_pszName);
        const std::string strPath = dir.File(test.m_pszName);
        lvtest::WriteBytes(strPath, test.m_arrData);
        try
        {
            ImageReader::Read(strPath);
            ADD_FAILURE() << "read without an error";
        }
        catch (const MediaError& error)
        {
            const std::string strWhat = error.what();
            EXPECT_EQ(strWhat.rfind(strPath + ": ", 0), 0u) << strWhat;
            EXPECT_EQ(strWhat.find(strPath, 1), std::string::npos) << "the file is named once: " << strWhat;
            EXPECT_NE(strWhat.find(test.m_strSaid), std::string::npos) << strWhat;
            for (const char* pszRaw : {" @ ", "error/", "`", "empty"})
                EXPECT_EQ(strWhat.find(pszRaw), std::string::npos) << pszRaw << " in " << strWhat;
        }
    }
}

namespace
{
// MemAvailable of /proc/meminfo in bytes; 0 when it cannot be read.
std::uint64_t AvailableMemory()
{
    std::FILE* pFile = std::fopen("/proc/meminfo", "r");
    if (pFile == nullptr)
        return 0;
    char szLine[256];
    unsigned long long nKib = 0;
    while (std::fgets(szLine, sizeof szLine, pFile) != nullptr)
        if (std::sscanf(szLine, "MemAvailable: %llu kB", &nKib) == 1)
            break;
    std::fclose(pFile);
    return std::uint64_t{nKib} * 1024;
}

// A PNG of 16,384 x 16,384 RGB pixels, R = x mod 256, G = y mod 256, B = (x / 256) + 64 x (y /
// 4096), written row by row through zlib, so the test never holds the whole picture.
bool WriteLargestPng(const std::string& strPath)
{
    constexpr std::uint32_t kSide = kMaxImageSide;
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    const auto chunk = [pFile](const char* pszType, const std::vector<std::uint8_t>& arrData) {
        std::vector<std::uint8_t> arr(8 + arrData.size() + 4);
        PutBe32(arr, 0, static_cast<std::uint32_t>(arrData.size()));
        std::memcpy(&arr[4], pszType, 4);
        std::copy(arrData.begin(), arrData.end(), arr.begin() + 8);
        PutBe32(arr, 8 + arrData.size(), Crc32(&arr[4], arrData.size() + 4));
        std::fwrite(arr.data(), 1, arr.size(), pFile);
    };
    std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, pFile);
    std::vector<std::uint8_t> arrHeader(13, 0);
    PutBe32(arrHeader, 0, kSide);
    PutBe32(arrHeader, 4, kSide);
    arrHeader[8] = 8; // bits a channel
    arrHeader[9] = 2; // RGB
    chunk("IHDR", arrHeader);
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    // Each row after the first is stored as its difference from the row above (filter "up"),
    // which is nearly all zeros and ones: the file stays small.
    std::vector<std::uint8_t> arrRow(1 + std::size_t{kSide} * 3), arrRaw(std::size_t{kSide} * 3),
        arrAbove(std::size_t{kSide} * 3, 0);
    std::vector<std::uint8_t> arrOut(1 << 20);
    for (std::uint32_t y = 0; y <= kSide; ++y)
    {
        const bool bLast = y == kSide;
        if (!bLast)
        {
            for (std::uint32_t x = 0; x < kSide; ++x)
            {
                arrRaw[x * 3] = static_cast<std::uint8_t>(x);
                arrRaw[x * 3 + 1] = static_cast<std::uint8_t>(y);
                arrRaw[x * 3 + 2] = static_cast<std::uint8_t>(x / 256 + 64 * (y / 4096));
            }
            arrRow[0] = y == 0 ? 0 : 2;
            for (std::size_t i = 0; i < arrRaw.size(); ++i)
                arrRow[1 + i] = static_cast<std::uint8_t>(arrRaw[i] - (y == 0 ? 0 : arrAbove[i]));
            arrAbove.swap(arrRaw);
        }
        z.next_in = arrRow.data();
        z.avail_in = bLast ? 0 : static_cast<uInt>(arrRow.size());
        int nResult = Z_OK;
        do
        {
            z.next_out = arrOut.data();
            z.avail_out = static_cast<uInt>(arrOut.size());
            nResult = deflate(&z, bLast ? Z_FINISH : Z_NO_FLUSH);
            const std::size_t nOut = arrOut.size() - z.avail_out;
            if (nOut > 0)
                chunk("IDAT",
                      std::vector<std::uint8_t>(arrOut.begin(), arrOut.begin() + std::ptrdiff_t(nOut)));
        } while (bLast ? nResult == Z_OK : z.avail_out == 0);
    }
    deflateEnd(&z);
    chunk("IEND", {});
    return std::fclose(pFile) == 0;
}
} // namespace

// 16,384 pixels a side is the largest footage taken: such a PNG is read, every sample pixel where
// the file put it, where the machine has the memory (the image library's cache of it is 2 GiB, our
// copy 1 GiB); one a pixel wider is refused as too large, in our words.
TEST(ImageReader, TheLargestImageIsReadWhereMemoryAllows)
{
    if (AvailableMemory() < (std::uint64_t{7} << 30))
        GTEST_SKIP() << "needs 7 GiB of available memory";
    TempDir dir;
    const std::string strPath = dir.File("largest.png");
    ASSERT_TRUE(WriteLargestPng(strPath));
    const RgbaImage image = ImageReader::Read(strPath);
    ASSERT_EQ(image.m_nWidth, kMaxImageSide);
    ASSERT_EQ(image.m_nHeight, kMaxImageSide);
    for (const auto& [x, y] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {0, 0}, {16383, 0}, {0, 16383}, {16383, 16383}, {300, 5000}, {12345, 9876}})
    {
        const std::uint8_t* p = &image.m_arrPixels[(std::size_t{y} * kMaxImageSide + x) * 4];
        EXPECT_EQ(p[0], std::uint8_t(x)) << x << ", " << y;
        EXPECT_EQ(p[1], std::uint8_t(y)) << x << ", " << y;
        EXPECT_EQ(p[2], std::uint8_t(x / 256 + 64 * (y / 4096))) << x << ", " << y;
        EXPECT_EQ(p[3], 255) << x << ", " << y;
    }
}

TEST(ImageReader, PixelCapIsCheckedBeforeDecoding)
{
    TempDir dir;
    const RgbaImage image = MakePattern(64, 64);
    ImageWriter::Write(dir.File("cap.sgi"), OutputType::Sgi, RgbaView::Of(image), {true, 4, true});
    EXPECT_EQ(ImageReader::Read(dir.File("cap.sgi"), {64 * 64}).m_nWidth, 64);
    try
    {
        ImageReader::Read(dir.File("cap.sgi"), {64 * 64 - 1});
        ADD_FAILURE() << "cap ignored";
    }
    catch (const MediaError& error)
    {
        EXPECT_EQ(error.Cause(), MediaErrorCause::TooLarge);
    }
}

TEST(ImageReader, ReadsGifWithTransparency)
{
    // A 1 x 1 picture whose only colour is the transparent one.
    const std::vector<std::uint8_t> arrGif = {
        'G', 'I', 'F', '8', '9', 'a',  1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 4,
        1,   0,   0,   0,   0,   0x2C, 0, 0, 0, 0, 1,    0, 1, 0, 0, 2, 2,    0x44, 1,    0,    0x3B};
    TempDir dir;
    lvtest::WriteBytes(dir.File("dot.gif"), arrGif);
    const RgbaImage image = ImageReader::Read(dir.File("dot.gif"));
    ASSERT_EQ(image.m_nWidth, 1);
    ASSERT_EQ(image.m_nHeight, 1);
    EXPECT_TRUE(image.m_bHasAlpha);
    EXPECT_EQ(image.m_nBitsPerPixel, 32);
    EXPECT_EQ(image.m_arrPixels[3], 0);
}

TEST(ImageReader, CoderPolicyAllowsOnlyOurFormats)
{
    for (const char* pszCoder : {"BMP", "JPEG", "PICT", "PNG", "PSD", "SGI", "TGA", "TIFF", "GIF"})
    {
        EXPECT_TRUE(ImageReader::IsCoderAllowed(pszCoder)) << pszCoder;
    }
    for (const char* pszCoder : {"MVG", "MSL", "SVG", "TXT", "TEXT", "EPHEMERAL", "URL", "HTTPS", "PS", "PDF",
                                 "LABEL", "INLINE", "XC", "MIFF", "X", "SHOW"})
    {
        EXPECT_FALSE(ImageReader::IsCoderAllowed(pszCoder)) << pszCoder;
    }
}

} // namespace
