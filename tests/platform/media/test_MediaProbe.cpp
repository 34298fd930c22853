// Footage kinds and bit depths, and the sequence-number rule of names.

#include <gtest/gtest.h>

#include "ImageWriter.h"
#include "MediaProbe.h"
#include "MovieWriter.h"
#include "support_media.h"

using namespace lvmedia;

namespace
{

// Real files are made with the writers and then probed, so the expected values cover writer and
// probe together. The file name decides between still and sequence member, and the written alpha
// decides the depth where the format carries it. A sequence member still reports one frame, since
// the probe describes the single file it was given.
TEST(MediaProbe, TellsStillsSequenceMembersAndMoviesWithTheirDepth)
{
    lvtest::TempDir dir;
    const RgbaImage image = lvtest::MakePattern(48, 32);
    struct StillCase
    {
        const char* m_pszName;
        OutputType m_eType;
        bool m_bAlpha;
        FootageKind m_eKind;
        int m_nDepth;
    };
    // Depth does not simply follow the alpha flag: still.jpg and layers.psd are written with alpha
    // requested and still expected at 24 bits, while the other formats give 32 with alpha and 24
    // without.
    const StillCase STILLS[] = {
        {"frame0007.png", OutputType::Png, true, FootageKind::SequenceMember, 32},
        {"still.jpg", OutputType::Jpeg, true, FootageKind::StillImage, 24},
        {"shot.0042.tif", OutputType::Tiff, false, FootageKind::SequenceMember, 24},
        {"mask.tif", OutputType::Tiff, true, FootageKind::StillImage, 32},
        {"mask.tga", OutputType::Targa, true, FootageKind::StillImage, 32},
        {"old.pct", OutputType::Pict, true, FootageKind::StillImage, 32},
        {"old1.pct", OutputType::Pict, false, FootageKind::SequenceMember, 24},
        {"layers.psd", OutputType::Photoshop, true, FootageKind::StillImage, 24},
    };
    for (const StillCase& test : STILLS)
    {
        SCOPED_TRACE(test.m_pszName);
        ImageWriter::Write(dir.File(test.m_pszName), test.m_eType, RgbaView::Of(image),
                           {test.m_bAlpha, 4, false});
        const FootageInfo info = MediaProbe::Probe(dir.File(test.m_pszName));
        EXPECT_EQ(info.m_eKind, test.m_eKind);
        EXPECT_EQ(info.m_nBitDepth, test.m_nDepth);
        EXPECT_EQ(info.m_nWidth, 48);
        EXPECT_EQ(info.m_nHeight, 32);
        EXPECT_EQ(info.m_nFrameCount, 1);
    }

    // A movie whose name ends in a digit is still a movie.
    for (const bool bAlpha : {true, false})
    {
        const std::string strPath = dir.File(bAlpha ? "clip1.mov" : "clip2.mov");
        MovieSettings settings;
        settings.m_nWidth = 48;
        settings.m_nHeight = 32;
        settings.m_eCodec = MovieCodec::Png;
        settings.m_bAlpha = bAlpha;
        {
            // The inner scope matters: Finish is not called, so the movie is completed by the
            // writer's destructor, and that must happen before the probe opens the path.
            MovieWriter writer(strPath, settings);
            for (int i = 0; i < 4; ++i)
                writer.WriteFrame(RgbaView::Of(image));
        }
        const FootageInfo info = MediaProbe::Probe(strPath);
        EXPECT_EQ(info.m_eKind, FootageKind::Movie);
        EXPECT_EQ(info.m_nBitDepth, bAlpha ? 32 : 24);
        EXPECT_EQ(info.m_nFrameCount, 4);
    }
}

TEST(MediaProbe, RefusesWhatIsNeitherImageNorMovie)
{
    lvtest::TempDir dir;
    const std::string strText = "plain text\n";
    // The name ends in a digit before its dot, so by name alone it would pass for a sequence
    // member; the content has to be what gets it refused.
    lvtest::WriteBytes(dir.File("notes7.txt"), std::vector<std::uint8_t>(strText.begin(), strText.end()));
    // A damaged image stays an image: its error is the image's, not "not a movie".
    lvtest::WriteBytes(dir.File("cut.png"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13});
    struct Case
    {
        const char* m_pszName;
        MediaErrorCause m_eCause;
    };
    for (const Case& test :
         {Case{"notes7.txt", MediaErrorCause::Unsupported}, Case{"cut.png", MediaErrorCause::Corrupt},
          Case{"missing.png", MediaErrorCause::OpenFailed}})
    {
        SCOPED_TRACE(test.m_pszName);
        try
        {
            MediaProbe::Probe(dir.File(test.m_pszName));
            // Reached only when Probe returns normally. It records a failure without throwing, so
            // the catch below does not swallow it.
            ADD_FAILURE() << "probed";
        }
        catch (const MediaError& error)
        {
            EXPECT_EQ(error.Cause(), test.m_eCause) << error.what();
        }
    }
}

// Only the last path component counts, and without a dot its last character is tested. In
// "dir.1/file2" the dot belongs to the folder, so the 2 decides and the answer is true; searching
// the whole path would land on the "r" of "dir". In "scene 12 .tga" a space precedes the dot, so
// the earlier digits do not help.
TEST(MediaProbe, SequenceNumberIsTheDigitBeforeTheLastDot)
{
    const struct
    {
        const char* m_pszName;
        bool m_bSequence;
    } CASES[] = {
        {"frame0007.png", true}, {"shot.0042.tif", true},  {"frame7", true},
        {"clip.png", false},     {"shot0042.", true},      {"dir.1/file.png", false},
        {"dir.1/file2", true},   {".png", false},          {"", false},
        {"a/7.tga", true},       {"scene 12 .tga", false},
    };
    for (const auto& test : CASES)
    {
        EXPECT_EQ(MediaProbe::HasSequenceNumber(test.m_pszName), test.m_bSequence) << test.m_pszName;
    }
}

} // namespace
