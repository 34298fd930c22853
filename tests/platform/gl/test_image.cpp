/*
 * Checks that images survive a round trip through PAM files, that unusable PAM files are refused,
 * and that comparisons report differences and save pictures only on a mismatch. Each test runs in
 * a fresh folder, which the fixture also puts in LV_TEST_OUTPUT_DIR; CompareImages is given only a
 * name, and its pictures are expected there. Gradient supplies the known pixels, and tests change
 * a few of them to steer a comparison past or within its tolerance.
 */
#include "GLTestImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{

class TestImageFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        m_dir = fs::temp_directory_path() / ("lv-gl-image-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so leftovers of an aborted run are cleared first; one test
        // requires the folder to be empty.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        setenv("LV_TEST_OUTPUT_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("LV_TEST_OUTPUT_DIR");
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
};

// Red encodes the column and green the row, so a swapped or flipped pixel shows. Values stay below
// 256 up to 7 columns (6 * 40 = 240) and 6 rows (5 * 50 = 250).
CTestImage Gradient(int width, int height)
{
    CTestImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, {std::uint8_t(x * 40), std::uint8_t(y * 50), 7, std::uint8_t(x + y)});
    return image;
}

} // namespace

TEST_F(TestImageFiles, PamKeepsPixelsAndStoresTheTopRowFirst)
{
    CTestImage image = Gradient(5, 3);
    fs::path path = m_dir / "g.pam";
    ASSERT_TRUE(WritePAM(image, path));
    std::optional<CTestImage> read = ReadPAM(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Bytes(), image.Bytes());

    std::ifstream file(path, std::ios::binary);
    std::string header((std::istreambuf_iterator<char>(file)), {});
    // 7 is the length of "ENDHDR\n", so data is the offset of the first pixel byte.
    size_t data = header.find("ENDHDR\n") + 7;
    ASSERT_EQ(header.size() - data, 5u * 3u * 4u);
    // First pixel in the file is the top-left one: (0, 2) counted from the bottom.
    EXPECT_EQ(static_cast<std::uint8_t>(header[data + 1]), image.Pixel(0, 2)[1]);
}

TEST_F(TestImageFiles, ReadPamRefusesWhatItCannotHold)
{
    const std::string HEADERS[] = {
        "P6\n5 3\n255\n",
        "P7\nWIDTH 2\nHEIGHT 2\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n",
        "P7\nWIDTH 2\nHEIGHT 2\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
        "P7\nWIDTH 100000\nHEIGHT 100000\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
        "P7\nWIDTH -2\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
        // Header right, pixels cut short.
        "P7\nWIDTH 2\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n0123456789",
    };
    for (const std::string& text : HEADERS)
    {
        fs::path path = m_dir / "bad.pam";
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before ReadPAM opens it.
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_FALSE(ReadPAM(path)) << text;
    }
    EXPECT_FALSE(ReadPAM(m_dir / "missing.pam"));
}

TEST_F(TestImageFiles, CompareWithinToleranceWritesNothing)
{
    CTestImage expected = Gradient(6, 4);
    CTestImage actual = expected;
    actual.SetPixel(3, 2, {121, 99, 8, 5}); // (120, 100, 7, 5): every channel within 1
    EXPECT_EQ(CompareImages(actual, expected, 1, "close"), "");
    EXPECT_TRUE(fs::is_empty(m_dir));
}

TEST_F(TestImageFiles, CompareBeyondToleranceReportsAndWritesBothPictures)
{
    CTestImage expected = Gradient(6, 4);
    CTestImage actual = expected;
    actual.SetPixel(4, 1, {160, 50, 7, 9});  // alpha off by 4
    actual.SetPixel(5, 3, {200, 150, 7, 2}); // alpha off by 6
    std::string message = CompareImages(actual, expected, 2, "far");
    EXPECT_NE(message.find("2 pixels"), std::string::npos) << message;
    EXPECT_NE(message.find("first at 4,1"), std::string::npos) << message;
    ASSERT_TRUE(ReadPAM(m_dir / "far.actual.pam"));
    EXPECT_EQ(ReadPAM(m_dir / "far.actual.pam")->Bytes(), actual.Bytes());
    EXPECT_EQ(ReadPAM(m_dir / "far.expected.pam")->Bytes(), expected.Bytes());

    // A tolerance of 255 accepts any channel difference, so only the unequal heights can produce
    // this message.
    EXPECT_NE(CompareImages(CTestImage(6, 5), CTestImage(6, 4), 255, "size"), "");
}

TEST_F(TestImageFiles, GoldenFailureLeavesTheActualPictureBesideIt)
{
    fs::path golden = m_dir / "frame.pam";
    ASSERT_TRUE(WritePAM(Gradient(4, 4), golden));
    EXPECT_EQ(CompareWithGolden(Gradient(4, 4), golden, 0), "");
    EXPECT_FALSE(fs::exists(m_dir / "frame.actual.pam"));

    CTestImage wrong = Gradient(4, 4);
    // The corner pixel goes from (0, 0, 7, 0) to white, far beyond the tolerance of 1.
    wrong.FillRect(0, 0, 2, 2, {255, 255, 255, 255});
    EXPECT_NE(CompareWithGolden(wrong, golden, 1), "");
    ASSERT_TRUE(ReadPAM(m_dir / "frame.actual.pam"));
    EXPECT_EQ(ReadPAM(m_dir / "frame.actual.pam")->Bytes(), wrong.Bytes());
    EXPECT_NE(CompareWithGolden(wrong, m_dir / "none.pam", 1), "");
}
