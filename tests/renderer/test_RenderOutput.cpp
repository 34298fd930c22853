#include "AtomicFile.h"
#include "CFrameComposer.h"
#include "CRenderSettings.h"
#include "CompressorSettings.h"
#include "LvTestTools.h"
#include "RenderOutput.h"
#include "support_RenderTest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

TEST(RenderOutput, StillAndMovieNames)
{
    struct SCase
    {
        const char* pszPath;
        int nNumber;
        const char* pszType;
        bool bAppend;
        const char* pszExpected;
    };
    const SCase CASES[] = {
        {"/a/b/shot.png", 1, "PNGf", true, "/a/b/shot0001.png"},
        {"/a/b/shot.png", 12345, "PNGf", true, "/a/b/shot12345.png"},
        {"/a/b/shot", 1, "TIFF", false, "/a/b/shot0001"},
        {"/a/b.c/shot", 2, "JPEG", true, "/a/b.c/shot0002.jpg"},
        {"/a/b/.hidden", 3, "TPIC", true, "/a/b/.hidden0003.tga"},
        {"/a/b/x.y.psd", 4, "8BPS", true, "/a/b/x.y0004.psd"},
        {"/a/b/s.sgi", 5, ".SGI", true, "/a/b/s0005.sgi"},
        {"/a/b/s.bmp", 6, "BMPf", true, "/a/b/s0006.bmp"},
        {"/a/b/s.pct", 7, "PICT", true, "/a/b/s0007.pct"},
    };
    for (const SCase& c : CASES)
    {
        char code[5] = {};
        std::copy(c.pszType, c.pszType + 4, code);
        EXPECT_EQ(StillFramePath(c.pszPath, c.nNumber, OutputTypeCode(code), c.bAppend), c.pszExpected);
    }
    // -single: the same name without its number.
    EXPECT_EQ(SingleStillPath("/a/b/shot.v2.png", OutputTypeCode("PNGf"), true), "/a/b/shot.v2.png");
    // As typed when it ends in the type's extension in any case; another extension is the type's.
    EXPECT_EQ(SingleStillPath("/a/b/shot.PNG", OutputTypeCode("PNGf"), true), "/a/b/shot.PNG");
    EXPECT_EQ(SingleStillPath("/a/b/shot.Tga", OutputTypeCode("TPIC"), true), "/a/b/shot.Tga");
    EXPECT_EQ(SingleStillPath("/a/b/shot.tga", OutputTypeCode("PNGf"), true), "/a/b/shot.png");
    EXPECT_EQ(SingleStillPath("/a/b/shot", OutputTypeCode("PNGf"), true), "/a/b/shot.png");
    EXPECT_EQ(SingleStillPath("/a/b/shot.v2", OutputTypeCode("TIFF"), false), "/a/b/shot.v2");
    EXPECT_EQ(MoviePath("/m/clip", true), "/m/clip.mov");
    EXPECT_EQ(MoviePath("/m/clip.mov", true), "/m/clip.mov");
    EXPECT_EQ(MoviePath("/m/clip.MOV", true), "/m/clip.MOV");
    EXPECT_EQ(MoviePath("/m.x/clip", false), "/m.x/clip");
    EXPECT_EQ(AddExtension(".mov", ".mov"), ".mov.mov");
    EXPECT_EQ(AddExtension(std::string(253, 'n'), ".mov"), std::string(253, 'n'));
    EXPECT_THROW(StillFramePath("/a/" + std::string(252, 'n'), 1, OutputTypeCode("PNGf"), true),
                 std::runtime_error);
}

// A name the output type's extension does not fit is refused in words a person reads once:
// the movie's as the still's.
TEST(RenderOutput, ANameTooLongForItsExtensionIsSaidOnce)
{
    const std::string strName(253, 'n');
    SOutputSpec movie;
    movie.strPath = "/m/" + strName;
    movie.nFileType = OutputTypeCode("MooV");
    EXPECT_EQ(OutputNameTooLong(movie, 10),
              "the output name " + strName +
                  " is too long to take the extension .mov: a file name has at most "
                  "255 bytes");
    SOutputSpec still = movie;
    still.nFileType = OutputTypeCode("PNGf");
    EXPECT_EQ(OutputNameTooLong(still, 10), "the output file name " + strName + "0010.png is too long");
    movie.bAppendExtension = false;
    EXPECT_EQ(OutputNameTooLong(movie, 10), "");
}

TEST(RenderOutput, CombineAlphaAndFields)
{
    struct SCase
    {
        std::vector<uint8_t> rgba;
        uint8_t nAlpha;
        bool bKeepBlack;
        std::vector<uint8_t> expected;
    };
    const SCase CASES[] = {
        {{100, 50, 0, 9}, 128, false, {199, 99, 0, 128}},
        {{100, 50, 0, 9}, 128, true, {100, 50, 0, 128}},
        {{100, 50, 3, 9}, 0, false, {100, 50, 3, 0}},
        {{200, 255, 90, 0}, 100, false, {255, 255, 229, 100}},
    };
    for (const SCase& c : CASES)
    {
        std::vector<uint8_t> rgba = c.rgba;
        CFrameComposer::CombineAlpha(rgba.data(), &c.nAlpha, 1, c.bKeepBlack);
        EXPECT_EQ(rgba, c.expected);
    }
    std::vector<uint8_t> opaque = {1, 2, 3, 4, 5, 6, 7, 8};
    CFrameComposer::SetOpaque(opaque.data(), 2);
    EXPECT_EQ(opaque, (std::vector<uint8_t>{1, 2, 3, 255, 5, 6, 7, 255}));
    // Whole registers of pixels and the rest, and nothing past the last pixel.
    std::vector<uint8_t> longer(4 * 7 + 1);
    for (size_t i = 0; i < longer.size(); ++i)
        longer[i] = static_cast<uint8_t>(i * 37);
    std::vector<uint8_t> expected = longer;
    for (size_t i = 3; i < 4 * 7; i += 4)
        expected[i] = 255;
    CFrameComposer::SetOpaque(longer.data(), 7);
    EXPECT_EQ(longer, expected);

    for (bool bUpper : {true, false})
    {
        std::vector<uint8_t> second(5, 2);
        const std::vector<uint8_t> first(5, 1);
        CFrameComposer::InterleaveField(second.data(), first.data(), 1, 5, 1, bUpper);
        EXPECT_EQ(second,
                  (bUpper ? std::vector<uint8_t>{2, 1, 2, 1, 2} : std::vector<uint8_t>{1, 2, 1, 2, 1}));
    }
}

TEST(CompressorSettings, RoundTripEveryCodecThroughTheFile)
{
    CTempStateHome home;
    const std::string strPath = (home.Root() / "codec.settings").string();
    size_t nCodecs = 0;
    const lvmedia::MovieCodecInfo* pCodecs = lvmedia::MovieCodecs(&nCodecs);
    ASSERT_GT(nCodecs, 0u);
    for (size_t i = 0; i < nCodecs; ++i)
    {
        SCOPED_TRACE(pCodecs[i].m_pszName);
        const SCompressorSettings written{pCodecs[i].m_eCodec, int(i % 5) + 1};
        std::string strError;
        ASSERT_TRUE(SaveCompressorSettingsFile(strPath, EncodeCompressorSettings(written), strError))
            << strError;
        std::vector<uint8_t> block;
        ASSERT_TRUE(LoadCompressorSettingsFile(strPath, block, strError)) << strError;
        SCompressorSettings read;
        ASSERT_TRUE(DecodeCompressorSettings(block, read, strError)) << strError;
        EXPECT_EQ(read.eCodec, written.eCodec);
        EXPECT_EQ(read.nQuality, written.nQuality);
        EXPECT_EQ(CompressorCarriesAlpha(block), pCodecs[i].m_bAlpha);
    }
}

TEST(CompressorSettings, DamagedFilesAndBlocksAreRefused)
{
    CTempStateHome home;
    const std::string strPath = (home.Root() / "codec.settings").string();
    std::string strError;
    ASSERT_TRUE(SaveCompressorSettingsFile(strPath, EncodeCompressorSettings({}), strError));
    const std::string strWhole = ReadWholeFile(strPath);
    for (size_t n = 0; n < strWhole.size(); ++n)
    {
        std::ofstream(strPath, std::ios::binary | std::ios::trunc) << strWhole.substr(0, n);
        std::vector<uint8_t> block = {42};
        EXPECT_FALSE(LoadCompressorSettingsFile(strPath, block, strError)) << "cut at " << n;
        EXPECT_EQ(block, std::vector<uint8_t>{42});
    }

    struct SCase
    {
        const char* pszName;
        size_t nOffset;
        uint32_t nValue;
    };
    const SCase CASES[] = {
        {"not ours", 0, 0x12345678u}, {"a later layout", 4, 2u},
        {"unknown codec", 8, 99u},    {"codec id above any int", 8, 0x80000001u},
        {"quality 0", 12, 0u},        {"quality 6", 12, 6u},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        std::vector<uint8_t> block = EncodeCompressorSettings({});
        for (int i = 0; i < 4; ++i)
            block[c.nOffset + i] = uint8_t(c.nValue >> (8 * i));
        SCompressorSettings read;
        EXPECT_FALSE(DecodeCompressorSettings(block, read, strError));
        EXPECT_FALSE(CompressorCarriesAlpha(block));
    }
}

// Stills encoded side by side are written beside their names at once but take them only when
// stored, in the order stored: until then an older still of the name stays as it was, and a
// still dropped unstored (a frame after a failed one, or after a stop) leaves nothing behind.
TEST(RenderOutput, SideBySideStillsTakeTheirNamesOnlyWhenStored)
{
    CTempStateHome home;
    const std::filesystem::path out = home.Root() / "out";
    std::filesystem::create_directory(out);
    {
        std::ofstream old(out / "shot0002.png", std::ios::binary);
        old << "an older still";
    }
    SOutputSpec spec;
    spec.strPath = (out / "shot.png").string();
    spec.nFileType = OutputTypeCode("PNGf");
    spec.nWidth = 4;
    spec.nHeight = 2;
    const std::unique_ptr<IFrameSink> pSink = OpenFrameSink(spec);

    const auto colourOf = [](int nNumber) {
        return std::vector<uint8_t>{uint8_t(40 * nNumber), uint8_t(250 - 40 * nNumber), uint8_t(7 * nNumber),
                                    255};
    };
    std::vector<std::unique_ptr<IEncodedFrame>> encoded;
    for (int nNumber = 1; nNumber <= 3; ++nNumber)
    {
        std::vector<uint8_t> pixels;
        for (int n = 0; n < spec.nWidth * spec.nHeight; ++n)
        {
            const std::vector<uint8_t> colour = colourOf(nNumber);
            pixels.insert(pixels.end(), colour.begin(), colour.end());
        }
        encoded.push_back(pSink->EncodeFrame(
            lvmedia::RgbaView::BottomUp(pixels.data(), spec.nWidth, spec.nHeight), nNumber));
    }
    EXPECT_EQ(ReadWholeFile(out / "shot0002.png"), "an older still");
    EXPECT_FALSE(std::filesystem::exists(out / "shot0001.png"));
    EXPECT_FALSE(std::filesystem::exists(out / "shot0003.png"));

    pSink->StoreFrame(*encoded[0], 1);
    pSink->StoreFrame(*encoded[1], 2);
    encoded.clear();
    pSink->Finish();
    EXPECT_EQ(FileNamesIn(out), (std::vector<std::string>{"shot0001.png", "shot0002.png"}));
    for (int nNumber = 1; nNumber <= 2; ++nNumber)
    {
        const std::string strName = "shot000" + std::to_string(nNumber) + ".png";
        const std::vector<uint8_t> decoded = lvtest::FfmpegDecodeRgba((out / strName).string());
        ASSERT_EQ(decoded.size(), size_t(spec.nWidth * spec.nHeight * 4)) << strName;
        const std::vector<uint8_t> colour = colourOf(nNumber);
        for (size_t n = 0; n < decoded.size(); n += 4)
        {
            EXPECT_EQ(std::vector<uint8_t>(decoded.begin() + long(n), decoded.begin() + long(n) + 3),
                      std::vector<uint8_t>(colour.begin(), colour.begin() + 3))
                << strName << " colour at byte " << n;
            EXPECT_EQ(decoded[n + 3], 255) << strName << " alpha at byte " << n;
        }
    }
}

namespace
{
// A still sequence's frame as a person would see it: the top half one colour, the bottom half
// another, each with its own alpha; every frame's colours its own. Halves of 16 rows keep JPEG's
// blocks flat.
struct SStillFrame
{
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 32;
    std::array<uint8_t, 4> top, bottom;

    explicit SStillFrame(int nNumber)
        : top{uint8_t(30 * nNumber), uint8_t(200 - 20 * nNumber), uint8_t(90 + 15 * nNumber), 255},
          bottom{uint8_t(250 - 25 * nNumber), uint8_t(40 + 10 * nNumber), uint8_t(17 * nNumber), 96}
    {
    }
    const std::array<uint8_t, 4>& AtRow(int y) const { return y < kHeight / 2 ? top : bottom; }
    // The frame as the render loop hands it over: rows bottom first.
    std::vector<uint8_t> Pixels() const
    {
        std::vector<uint8_t> pixels;
        for (int nRow = 0; nRow < kHeight; ++nRow)
            for (int x = 0; x < kWidth; ++x)
                pixels.insert(pixels.end(), AtRow(kHeight - 1 - nRow).begin(),
                              AtRow(kHeight - 1 - nRow).end());
        return pixels;
    }
};

// Hands a frame to the sink one of the two ways the render loop does: WriteFrame with one
// encoder, EncodeFrame and then StoreFrame in frame order with several.
void HandOver(IFrameSink& sink, bool bSideBySide, int nNumber)
{
    std::vector<uint8_t> pixels = SStillFrame(nNumber).Pixels();
    const lvmedia::RgbaView view =
        lvmedia::RgbaView::BottomUp(pixels.data(), SStillFrame::kWidth, SStillFrame::kHeight);
    if (!bSideBySide)
    {
        sink.WriteFrame(view, nNumber);
        return;
    }
    std::unique_ptr<IEncodedFrame> pEncoded = sink.EncodeFrame(view, nNumber);
    sink.StoreFrame(*pEncoded, nNumber);
}

std::string StillName(const char* pszExtension, int nNumber)
{
    char szName[32];
    std::snprintf(szName, sizeof szName, "shot%04d.%s", nNumber, pszExtension);
    return szName;
}

struct SStillKind
{
    const char* pszExtension;
    uint32_t nFileType;
    bool bAlpha;    // the alpha channel is kept
    int nTolerance; // how far a decoded colour may be from the one drawn
};
const SStillKind STILL_KINDS[] = {
    {"tga", OutputTypeCode("TPIC"), true, 0}, {"jpg", OutputTypeCode("JPEG"), false, 6},
    {"tif", OutputTypeCode("TIFF"), true, 0}, {"sgi", OutputTypeCode(".SGI"), true, 0},
    {"png", OutputTypeCode("PNGf"), true, 0},
};
} // namespace

// A sequence of each still type through the sink, handed over by one encoder or by several,
// leaves exactly its numbered files once finished, each decoding (by FFmpeg, not the library
// that wrote it) to the frame drawn: upright, its colours and, where kept, its alpha.
TEST(RenderOutput, EveryStillTypeLeavesEachFrameDrawnUnderItsNumber)
{
    constexpr int kFrames = 6; // more than wait to be named at once
    for (const SStillKind& kind : STILL_KINDS)
        for (const bool bSideBySide : {false, true})
        {
            SCOPED_TRACE(std::string(kind.pszExtension) + (bSideBySide ? ", side by side" : ", one encoder"));
            CTempStateHome home;
            const std::filesystem::path out = home.Root() / "out";
            std::filesystem::create_directory(out);
            SOutputSpec spec;
            spec.strPath = (out / (std::string("shot.") + kind.pszExtension)).string();
            spec.nFileType = kind.nFileType;
            spec.bAlpha = kind.bAlpha;
            spec.nWidth = SStillFrame::kWidth;
            spec.nHeight = SStillFrame::kHeight;
            {
                const std::unique_ptr<IFrameSink> pSink = OpenFrameSink(spec);
                for (int nNumber = 1; nNumber <= kFrames; ++nNumber)
                    HandOver(*pSink, bSideBySide, nNumber);
                pSink->Finish();
            }
            std::vector<std::string> expected;
            for (int nNumber = 1; nNumber <= kFrames; ++nNumber)
                expected.push_back(StillName(kind.pszExtension, nNumber));
            ASSERT_EQ(FileNamesIn(out), expected);

            for (int nNumber = 1; nNumber <= kFrames; ++nNumber)
            {
                const std::string strName = StillName(kind.pszExtension, nNumber);
                const std::vector<uint8_t> decoded = lvtest::FfmpegDecodeRgba((out / strName).string());
                ASSERT_EQ(decoded.size(), size_t(SStillFrame::kWidth * SStillFrame::kHeight * 4)) << strName;
                const SStillFrame drawn(nNumber);
                int nColourOff = 0, nAlphaOff = 0;
                for (int y = 0; y < SStillFrame::kHeight; ++y)
                    for (int x = 0; x < SStillFrame::kWidth; ++x)
                    {
                        const uint8_t* pGot = decoded.data() + 4 * (y * SStillFrame::kWidth + x);
                        const std::array<uint8_t, 4>& want = drawn.AtRow(y);
                        for (int c = 0; c < 3; ++c)
                            nColourOff += std::abs(int(pGot[c]) - int(want[size_t(c)])) > kind.nTolerance;
                        nAlphaOff += pGot[3] != (kind.bAlpha ? want[3] : 255);
                    }
                EXPECT_EQ(nColourOff, 0) << strName << ": colour channels off, of " << 3 * 32 * 32;
                EXPECT_EQ(nAlphaOff, 0) << strName << ": alpha values off, of " << 32 * 32;
            }
        }
}

// A still that cannot take its name part way through a sequence (here something else took it
// just before the rename) fails the sequence: the stills before it keep their names, no later
// still takes one, whether handed over already or after, and no temporary file is left.
TEST(RenderOutput, AStillThatCannotTakeItsNameEndsTheSequenceThere)
{
    for (const SStillKind& kind : STILL_KINDS)
        for (const bool bSideBySide : {false, true})
        {
            SCOPED_TRACE(std::string(kind.pszExtension) + (bSideBySide ? ", side by side" : ", one encoder"));
            CTempStateHome home;
            const std::filesystem::path out = home.Root() / "out";
            std::filesystem::create_directory(out);
            const std::string strTaken = StillName(kind.pszExtension, 3);
            SetBeforeRenameHook([&](const std::string& strTarget) {
                if (std::filesystem::path(strTarget).filename() == strTaken)
                    std::filesystem::create_directory(out / strTaken);
            });
            struct StHookCleared
            {
                ~StHookCleared() { SetBeforeRenameHook(nullptr); }
            } cleared;
            SOutputSpec spec;
            spec.strPath = (out / (std::string("shot.") + kind.pszExtension)).string();
            spec.nFileType = kind.nFileType;
            spec.nWidth = SStillFrame::kWidth;
            spec.nHeight = SStillFrame::kHeight;
            std::string strError;
            {
                const std::unique_ptr<IFrameSink> pSink = OpenFrameSink(spec);
                // As the render loop does: no frame is handed over after one failed.
                try
                {
                    for (int nNumber = 1; nNumber <= 12; ++nNumber)
                        HandOver(*pSink, bSideBySide, nNumber);
                }
                catch (const std::exception& e)
                {
                    strError = e.what();
                }
                // The failure is said by its own frame or one after it, or at the latest by the end.
                try
                {
                    pSink->Finish();
                    if (strError.empty())
                        ADD_FAILURE() << "the sequence finished as if every still had its name";
                }
                catch (const std::exception& e)
                {
                    if (strError.empty())
                        strError = e.what();
                }
            }
            EXPECT_NE(strError.find(strTaken), std::string::npos) << strError;
            EXPECT_EQ(FileNamesIn(out),
                      (std::vector<std::string>{StillName(kind.pszExtension, 1),
                                                StillName(kind.pszExtension, 2), strTaken}));
            EXPECT_TRUE(std::filesystem::is_directory(out / strTaken));
            for (int nNumber = 1; nNumber <= 2; ++nNumber)
                EXPECT_EQ(
                    lvtest::FfmpegDecodeRgba((out / StillName(kind.pszExtension, nNumber)).string()).size(),
                    size_t(SStillFrame::kWidth * SStillFrame::kHeight * 4));
        }
}
