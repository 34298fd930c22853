/*
 * Checks how one picked file is turned into a numbered run of images, and how the kind and bit
 * depth of footage are told. Most tests write real images or a one-frame movie into a temporary
 * folder and then ask about them by path. Questions to the user go to a scripted host, which
 * replies with an answer queued beforehand and records the messages, so a test also sees whether
 * anything was asked.
 */
#include "CScriptedHostServices.h"
#include "ImageWriter.h"
#include "LvImageSequence.h"
#include "MovieWriter.h"
#include "support_library.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class ImageSequenceTest : public ::testing::Test
{
protected:
    void WritePng(const std::string& name, bool bAlpha = true)
    {
        lvmedia::RgbaImage image;
        image.m_nWidth = 4;
        image.m_nHeight = 3;
        image.m_arrPixels.assign(4 * 3 * 4, 200);
        image.m_arrPixels[3] = 10;
        lvmedia::ImageWriteOptions options;
        options.m_bAlpha = bAlpha;
        lvmedia::ImageWriter::Write(m_dir.File(name), lvmedia::OutputType::Png, lvmedia::RgbaView::Of(image),
                                    options);
    }
    void WritePngs(const char* format, int from, int to)
    {
        for (int n = from; n <= to; ++n)
        {
            char name[64];
            std::snprintf(name, sizeof name, format, n);
            WritePng(name);
        }
    }
    void WriteMovie(const std::string& name)
    {
        lvmedia::RgbaImage image;
        image.m_nWidth = 16;
        image.m_nHeight = 16;
        image.m_arrPixels.assign(16 * 16 * 4, 90);
        lvmedia::MovieSettings settings;
        settings.m_nWidth = 16;
        settings.m_nHeight = 16;
        settings.m_eCodec = lvmedia::MovieCodec::Png;
        lvmedia::MovieWriter writer(m_dir.File(name), settings);
        writer.WriteFrame(lvmedia::RgbaView::Of(image));
    }
    std::vector<std::string> Find(const std::string& name, int answer, int* pCount)
    {
        // Must come before the search, which may ask at once. When no question is put, the answer
        // is simply left unused.
        m_host.QueueAnswer(answer);
        CLvString folder;
        CLvStringArray names;
        *pCount = Lv_FindImageSequence(m_dir.File(name).c_str(), &folder, &names);
        EXPECT_EQ(folder, m_dir.Path().c_str());
        std::vector<std::string> out;
        for (int i = 0; i < names.GetSize(); ++i)
            out.emplace_back(names[i]);
        return out;
    }

    StTempFolder m_dir;
    CScriptedHostServices m_host;
    // Declared after m_host because it is built from it: members are destroyed in reverse order,
    // so the scope ends while the host still exists.
    StHostServices m_scope{m_host};
};
} // namespace

TEST(SequenceName, Split_TakesTheDigitsBeforeTheLastDot)
{
    struct Case
    {
        const char* name;
        const char* prefix;
        int digits;
        int number;
        const char* extension;
    };
    // A name without a dot is searched from its end, and folders are dropped. Nine digits at most
    // keep the number within a 32-bit int; of the eleven in the last row, 12 stays in the prefix
    // and 345678901 becomes the number.
    const Case CASES[] = {
        {"frame0007.png", "frame", 4, 7, ".png"},
        {"shot.0042.tif", "shot.", 4, 42, ".tif"},
        {"plain.png", "plain", 0, 0, ".png"},
        {"noext12", "noext", 2, 12, ""},
        {"/a.b/c9.x", "c", 1, 9, ".x"},
        {"long12345678901.png", "long12", 9, 345678901, ".png"}, // at most nine digits
    };
    for (const Case& c : CASES)
    {
        const LvSequenceName parts = LvSequenceName::Split(c.name);
        EXPECT_EQ(parts.strPrefix, c.prefix) << c.name;
        EXPECT_EQ(parts.nDigits, c.digits) << c.name;
        EXPECT_EQ(parts.nNumber, c.number) << c.name;
        EXPECT_EQ(parts.strExtension, c.extension) << c.name;
    }
    EXPECT_EQ(LvSequenceName::Split("frame0007.png").Name(12), "frame0012.png");
}

TEST_F(ImageSequenceTest, Run_IsCollectedOnYesAndTheSingleFileKeptOnNo)
{
    WritePngs("frame%04d.png", 1, 10);
    WritePng("frame0012.png"); // beyond the gap at 11
    int count = 0;
    std::vector<std::string> names = Find("frame0007.png", kMsgBoxOK, &count);
    // The run reaches both ways from 7, down to 1 and up to 10. The gap at 11 ends it, so
    // frame0012.png is not counted.
    EXPECT_EQ(count, 10);
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "frame0001.png");
    EXPECT_EQ(names.back(), "frame0010.png");
    ASSERT_EQ(m_host.m_arrMessages.size(), 1u);
    EXPECT_EQ(
        m_host.m_arrMessages[0].strText,
        "frame0007.png  appears to be part of a sequence of  10  files.\n\nDo you want to use the sequence?");
    EXPECT_EQ(m_host.m_arrMessages[0].nType, kMsgBoxYesNo);

    names = Find("frame0007.png", kMsgBoxCancel, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(names, std::vector<std::string>{"frame0007.png"});
}

TEST_F(ImageSequenceTest, Run_StaysWithinItsDigitCount)
{
    WritePngs("f%d.png", 6, 8);
    WritePngs("f%d.png", 9, 12); // f10.png onwards have two digits: another sequence
    int count = 0;
    const std::vector<std::string> names = Find("f7.png", kMsgBoxOK, &count);
    // From 7 the numbers run down to 6 and up to 9. The next, 10, does not fit in one digit, so
    // f10.png is left out though it exists.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(names, (std::vector<std::string>{"f6.png", "f7.png", "f8.png", "f9.png"}));
}

TEST_F(ImageSequenceTest, NameWithoutNumber_IsASingleFileWithoutAQuestion)
{
    WritePng("still.png");
    WritePng("still1.png");
    int count = 0;
    EXPECT_EQ(Find("still.png", kMsgBoxOK, &count), std::vector<std::string>{"still.png"});
    EXPECT_EQ(count, 1);
    // No digits means no run, even with still1.png beside it; the queued yes is never asked for.
    EXPECT_TRUE(m_host.m_arrMessages.empty());
}

TEST_F(ImageSequenceTest, IsImageSequence_WantsADigitAndNoMovie)
{
    WritePng("shot.0042.png");
    WritePng("plain.png");
    WriteMovie("clip7.mov");
    // One file is enough here, since no neighbours of 0042 were written. The name clip7.mov has a
    // digit too, but it is turned down as a movie.
    EXPECT_TRUE(Lv_IsImageSequence(m_dir.File("shot.0042.png").c_str()));
    EXPECT_FALSE(Lv_IsImageSequence(m_dir.File("plain.png").c_str()));
    EXPECT_FALSE(Lv_IsImageSequence(m_dir.File("clip7.mov").c_str()));
}

TEST_F(ImageSequenceTest, FootageBitDepth_Is32WithAlpha24WithoutAnd0ForMovies)
{
    WritePng("alpha.png", true);
    WritePng("opaque.png", false);
    WriteMovie("clip.mov");
    WriteFileBytes(m_dir.File("notes.txt"), Bytes{'h', 'i'});
    EXPECT_EQ(Lv_GetFootageBitDepth(m_dir.File("alpha.png").c_str()), 32);
    EXPECT_EQ(Lv_GetFootageBitDepth(m_dir.File("opaque.png").c_str()), 24);
    EXPECT_EQ(Lv_GetFootageBitDepth(m_dir.File("clip.mov").c_str()), 0);
    EXPECT_EQ(Lv_GetFootageBitDepth(m_dir.File("notes.txt").c_str()), 0);
    EXPECT_TRUE(m_host.m_arrMessages.empty());
    WriteFileBytes(m_dir.File("broken.mov"), Bytes{1, 2, 3});
    // Both this file and the text file give 0, but only the movie that cannot be opened is
    // reported. The check for no messages comes before it, so the one message belongs to
    // broken.mov.
    EXPECT_EQ(Lv_GetFootageBitDepth(m_dir.File("broken.mov").c_str()), 0);
    ASSERT_EQ(m_host.m_arrMessages.size(), 1u);
    EXPECT_EQ(m_host.m_arrMessages[0].strText, "Error opening movie.");
}
