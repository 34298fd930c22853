// The viewer's own files: the preferences, the background picture and the Targa captures.
#include "CViewer.h"
#include "CViewerPrefs.h"
#include "ImageReader.h"
#include "TargaCapture.h"
#include "TargaFile.h"
#include "LvTestFifo.h"
#include "Search.h"
#include "SearchTerms.h"
#include "support_viewer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

// The path carries spaces and an equals sign, the character that also parts key from value in the
// file, and the type is negative. A reader that split at the wrong sign or dropped the minus would
// fail here.
TEST(ViewerPrefs, WrittenFileReadsBack)
{
    StScratchFolder folder;
    CViewerPrefs prefs;
    prefs.m_bHasLibrary = true;
    prefs.m_strLastLibrary = "/home/me/libs/Fire = hot.lv3";
    prefs.m_nLastGroup = 3;
    prefs.m_nLastType = -2;
    std::string error;
    ASSERT_TRUE(prefs.Write(folder.File("p"), error)) << error;
    CViewerPrefs read;
    std::string warning;
    ASSERT_TRUE(read.Read(folder.File("p"), warning)) << warning;
    EXPECT_EQ(read.m_strLastLibrary, prefs.m_strLastLibrary);
    EXPECT_EQ(read.m_nLastGroup, 3);
    EXPECT_EQ(read.m_nLastType, -2);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.File("p")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1)
        << "no temporary left";
}

// Each shorter prefix of a valid text has to be refused, down to the one that lacks just its last
// byte. The fields must still hold their defaults afterwards, so values met before the cut may not
// leak into the object.
TEST(ViewerPrefs, EveryCutLeavesTheDefaultsAndAWarning)
{
    CViewerPrefs full;
    full.m_bHasLibrary = true;
    full.m_strLastLibrary = "/libs/Starter.lv3";
    full.m_nLastGroup = 4;
    full.m_nLastType = 7;
    const std::string text = full.Text();
    // The cut runs from 0, the empty text, to size - 1. The whole text is not among the cases,
    // since it is valid and would parse.
    for (size_t cut = 0; cut < text.size(); ++cut)
    {
        CViewerPrefs read;
        std::string warning;
        EXPECT_FALSE(read.Parse(text.substr(0, cut), warning)) << cut;
        EXPECT_FALSE(warning.empty()) << cut;
        EXPECT_FALSE(read.m_bHasLibrary) << cut;
        EXPECT_EQ(read.m_nLastGroup, 0) << cut;
        EXPECT_EQ(read.m_nLastType, 0) << cut;
    }
    // Values that are not numbers are ignored; the rest of the file still counts.
    CViewerPrefs read;
    std::string warning;
    // This text is complete down to its "end" line, so Parse succeeds although one value is bad:
    // "x7" leaves the group at 0 while the type still becomes 5.
    ASSERT_TRUE(read.Parse("Lumiscope preferences 1\nLast Group=x7\nLast Type=5\n\nend\n", warning));
    EXPECT_EQ(read.m_nLastGroup, 0);
    EXPECT_EQ(read.m_nLastType, 5);
}

TEST(ViewerPrefs, CutFileOnDiskIsReportedByTheViewer)
{
    StViewerGlobal global;
    StScratchFolder folder;
    CViewer viewer;
    viewer.m_strPrefsPath = folder.File("Lumiscope.prefs");
    // The file breaks off inside a key, after a whole "Last Library" line. That line must not take
    // effect either, which is why lastOpenFile is expected to be empty.
    WriteBytes(viewer.m_strPrefsPath, "Lumiscope preferences 1\nLast Library=/x.lv3\nLast Gr");
    viewer.LoadPreferences();
    EXPECT_TRUE(viewer.m_state.lastOpenFile.empty());
    ASSERT_EQ(global.m_host.m_arrLog.size(), 1u);
    EXPECT_NE(global.m_host.m_arrLog[0].strText.find("damaged"), std::string::npos);
}

TEST(ViewerPicture, EveryWrongSizeLeavesItBlackWithAWarning)
{
    StViewerGlobal global;
    StScratchFolder folder;
    CViewer viewer;
    const std::string path = folder.File("image.raw");
    // A good picture is loaded first so that the buffer is not black already. The first bad size
    // then shows that a refused load clears the old pixels instead of leaving them.
    std::string good(kPictureBytes, '\x7f');
    WriteBytes(path, good);
    ASSERT_TRUE(viewer.LoadPicture(path));
    EXPECT_EQ(viewer.m_state.pBits[1000], 0x7f);
    EXPECT_TRUE(global.m_host.m_arrLog.empty());

    for (size_t size :
         {size_t(0), size_t(1), size_t(3), kPictureBytes / 2, kPictureBytes - 1, kPictureBytes + 1})
    {
        // The same path is rewritten for each size, from empty to one byte too many. A longer file
        // is refused like a short one and not cut to fit, and the buffer keeps its full size
        // throughout.
        WriteBytes(path, std::string(size, '\x7f'));
        const size_t warnings = global.m_host.m_arrLog.size();
        EXPECT_FALSE(viewer.LoadPicture(path)) << size;
        EXPECT_EQ(viewer.m_state.pBits.size(), kPictureBytes);
        EXPECT_EQ(viewer.m_state.pBits[0], 0) << size;
        EXPECT_EQ(viewer.m_state.pBits[kPictureBytes - 1], 0) << size;
        // Counting from the number taken just before the call shows that each refusal logs exactly
        // one entry.
        EXPECT_EQ(global.m_host.m_arrLog.size(), warnings + 1) << size;
    }
    // A missing picture is black without a word.
    const size_t warnings = global.m_host.m_arrLog.size();
    EXPECT_FALSE(viewer.LoadPicture(folder.File("none.raw")));
    EXPECT_EQ(global.m_host.m_arrLog.size(), warnings);
}

namespace
{
// Gives each capture test its own folder, a pane of 8 by 2 pixels with three bytes each, and a
// count of the beeps. The bytes are i * 7 cut to 8 bits; as 7 is odd, all 48 differ, so a swapped
// or shifted byte shows up.
struct CaptureFixture : ::testing::Test
{
    CaptureFixture()
    {
        state.m_nCaptureWidth = 8;
        state.m_nHeight = 2;
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 7);
    }
    // The folder is passed with a trailing slash because the capture puts its file name straight
    // after it; Name builds the same path for the checks.
    int Save(int frame)
    {
        return SaveTGAFile(
            state, pixels.data(), frame, [this] { ++beeps; }, folder.Path() + "/");
    }
    std::string Name(int n) const
    {
        char name[32];
        std::snprintf(name, sizeof(name), "/Lscope_%04d.tga", n);
        return folder.Path() + name;
    }

    StScratchFolder folder;
    CViewerState state;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(8 * 2 * 3);
    int beeps = 0;
};
} // namespace

TEST_F(CaptureFixture, Throttle_SkipsCapturesOneToSevenFramesAfterTheLast)
{
    // With the last capture at frame 20, frame 20 itself and frames 28 and 29 write a file, while
    // 21 to 27 do not. A skipped capture still returns 1 and beeps, but leaves m_nCaptureFrame at
    // 20, so skipped calls do not prolong the pause.
    for (int since = 0; since <= 9; ++since)
    {
        SCOPED_TRACE(since);
        state.m_nCaptureFrame = 20;
        // Starting each round at its own number gives it its own file name, so a file from an
        // earlier round cannot satisfy the check below.
        state.nStartPos = since;
        beeps = 0;
        EXPECT_EQ(Save(20 + since), 1);
        EXPECT_EQ(beeps, 1);
        const bool written = since == 0 || since >= 8;
        EXPECT_EQ(std::filesystem::exists(Name(since)), written);
        EXPECT_EQ(state.m_nCaptureFrame, written ? 20 + since : 20);
    }
}

TEST_F(CaptureFixture, Numbers_AreNeverReusedAndNothingIsOverwritten)
{
    // Frames 10 to 60 lie far enough apart to pass the throttle and make files 0000 to 0005.
    // Deleting 0003 leaves a gap, and the capture at frame 100 must take 0006 and not fill it.
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(Save(10 * (i + 1)), 1);
    std::filesystem::remove(Name(3));
    ASSERT_EQ(Save(100), 1);
    EXPECT_FALSE(std::filesystem::exists(Name(3)));
    EXPECT_TRUE(std::filesystem::exists(Name(6)));

    // Someone makes the next file between two captures: it is kept and the capture moves on.
    WriteBytes(Name(7), "theirs");
    ASSERT_EQ(Save(200), 1);
    EXPECT_EQ(ReadBytes(Name(7)), "theirs");
    EXPECT_TRUE(std::filesystem::exists(Name(8)));
    EXPECT_EQ(state.nStartPos, 8);
}

TEST_F(CaptureFixture, FailedCapture_LeavesNoFileAndDoesNotBeep)
{
    // Frame 50 is 45 frames after the last capture, so the throttle is not what stops these calls.
    // A missing folder and null pixels must each return 0 and leave the capture frame alone, so a
    // retry is not throttled.
    state.m_nCaptureFrame = 5;
    EXPECT_EQ(SaveTGAFile(
                  state, pixels.data(), 50, [this] { ++beeps; }, folder.File("missing/")),
              0);
    EXPECT_EQ(SaveTGAFile(
                  state, nullptr, 50, [this] { ++beeps; }, folder.Path() + "/"),
              0);
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(state.m_nCaptureFrame, 5);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST_F(CaptureFixture, FileLayout_ByteForByteAndReadBack)
{
    ASSERT_EQ(Save(30), 1);
    const std::string bytes = ReadBytes(Name(0));
    // The size is 18 header bytes, 16 bytes of text and 48 pixel bytes, 82 in all, so nothing may
    // follow the pixels.
    ASSERT_EQ(bytes.size(), 18u + 16u + 8u * 2u * 3u);
    const uint8_t header[18] = {16, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 2, 0, 24, 0};
    EXPECT_EQ(bytes.substr(0, 18), std::string(reinterpret_cast<const char*>(header), 18));
    EXPECT_EQ(bytes.substr(18, 16), "sparkwright, LLC");
    for (size_t i = 0; i < 16; ++i)
    {
        // Pixels begin at 18 + 16 = 34. The first and third byte of each pixel trade places in the
        // file; the middle byte is checked by the read-back below.
        EXPECT_EQ(static_cast<uint8_t>(bytes[34 + i * 3]), pixels[i * 3 + 2]);
        EXPECT_EQ(static_cast<uint8_t>(bytes[34 + i * 3 + 2]), pixels[i * 3]);
    }

    const lvmedia::RgbaImage image = lvmedia::ImageReader::Read(Name(0));
    ASSERT_EQ(image.m_nWidth, 8);
    ASSERT_EQ(image.m_nHeight, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // The reader keeps a bottom-left Targa's rows in file order, bottom row first,
            // which is the order of the pane's pixels.
            const uint8_t* got = &image.m_arrPixels[(static_cast<size_t>(y) * 8 + x) * 4];
            // The image has four bytes a pixel and the pane three, hence the two strides. The
            // fourth byte is not compared.
            const uint8_t* want = &pixels[(static_cast<size_t>(y) * 8 + x) * 3];
            EXPECT_EQ(got[0], want[0]);
            EXPECT_EQ(got[1], want[1]);
            EXPECT_EQ(got[2], want[2]);
        }
}

// A FIFO in place of one of the viewer's small files (its preferences, the background
// picture, the keyword list, the index and the list of libraries) is refused at once: opened
// plainly, each would wait for a writer that never comes.
TEST(ViewerFiles, AFifoInPlaceOfAFileIsRefusedWithoutWaiting)
{
    StViewerGlobal global;
    StScratchFolder folder;
    // Each case names a file and the call that reads it. The call gets both the folder and the
    // full path, because some readers take a path and others build it from the folder given to
    // SetPath.
    const struct
    {
        const char* pszName;
        std::function<void(const std::string& folder, const std::string& path)> read;
    } cases[] = {
        {"Lumiscope.prefs",
         [](const std::string&, const std::string& path) {
             CViewerPrefs prefs;
             std::string warning;
             EXPECT_FALSE(prefs.Read(path, warning));
         }},
        {"image.raw",
         [](const std::string&, const std::string& path) { EXPECT_FALSE(CViewer().LoadPicture(path)); }},
        {"KeyWords.lvs",
         [](const std::string& dir, const std::string&) {
             SearchTerms terms;
             terms.SetPath(dir);
             EXPECT_FALSE(terms.CheckKeyWords());
             terms.LoadKeyWords();
             EXPECT_EQ(terms.m_strKeyWords, "");
         }},
        {"Index.lvs",
         [](const std::string& dir, const std::string&) {
             Search search;
             search.SetPath(dir);
             std::vector<SSearchReturn> found;
             EXPECT_EQ(search.searchIndex("fire", found, 0), 0);
             // The answer does not matter here; the call only has to return.
             search.isIndexDirty();
         }},
        {"Paths.lvs",
         [](const std::string& dir, const std::string&) {
             Search search;
             search.SetPath(dir);
             EXPECT_EQ(search.CountPaths(), 0);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // The FIFO lives for one round, and the whole read runs inside ReturnsAtOnce, so a reader
        // that blocks shows up as a failure of the case named by the trace.
        StTestFifo fifo(folder.File(c.pszName));
        EXPECT_TRUE(fifo.ReturnsAtOnce([&] { c.read(folder.Path() + "/", fifo.Path()); }));
    }
}
