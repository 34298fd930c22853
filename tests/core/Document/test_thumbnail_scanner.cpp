#include "LvThumbnailScanner.h"
#include "support_thumbnail_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace thumbfix;

namespace
{

LvThumbnailBlock Scan(const Bytes& bytes, std::size_t chunkSize = kThumbChunkSize)
{
    return Lv_ScanThumbnailBytes(bytes, chunkSize);
}

std::size_t MarkerPosIn(const Bytes& bytes)
{
    const std::string text(bytes.begin(), bytes.end());
    return text.find(kThumbMarker);
}

} // namespace

TEST(ThumbnailScanner, ReadsLibraryIconsAndCapsCountAt255)
{
    struct Case
    {
        int nTemplates;
        int nExpectedIcons;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{4, 4}, Case{255, 255}, Case{300, 255}})
    {
        SCOPED_TRACE(c.nTemplates);
        const Bytes file = MakeLibraryFile(c.nTemplates);
        const LvThumbnailBlock block = Scan(file);
        ASSERT_EQ(block.status, LvThumbnailStatus::kFound);
        EXPECT_EQ(block.kind, LvThumbnailKind::kLibrary);
        EXPECT_EQ(block.nMarkerPos, MarkerPosIn(file));
        EXPECT_EQ(block.nIconCount, c.nExpectedIcons);
        ASSERT_EQ(block.arrPixels.size(), c.nExpectedIcons * kThumbIconBytes);
        // The icons are the bytes right after the count byte, in file order, unchanged.
        const std::size_t nFirstIcon = block.nMarkerPos + 12;
        EXPECT_TRUE(std::equal(block.arrPixels.begin(), block.arrPixels.end(),
                               file.begin() + static_cast<std::ptrdiff_t>(nFirstIcon)));
    }
}

TEST(ThumbnailScanner, ReadsProjectPictureWithWidthBase255)
{
    struct Case
    {
        int nWidth, nHeight;
        std::uint8_t nLow, nHigh;
    };
    for (const Case c : {Case{150, 100, 150, 0}, Case{250, 150, 250, 0}, Case{384, 3, 129, 1},
                         Case{255, 1, 0, 1}, Case{1, 255, 1, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.nWidth << "x" << c.nHeight);
        const Bytes file = MakeProjectFile(c.nWidth, c.nHeight);
        const std::size_t nMarker = MarkerPosIn(file);
        ASSERT_EQ(file[nMarker + 11], c.nLow);
        ASSERT_EQ(file[nMarker + 12], c.nHigh);

        const LvThumbnailBlock block = Scan(file);
        ASSERT_EQ(block.status, LvThumbnailStatus::kFound);
        EXPECT_EQ(block.kind, LvThumbnailKind::kProject);
        EXPECT_EQ(block.nMarkerPos, nMarker);
        EXPECT_EQ(block.nWidth, c.nWidth);
        EXPECT_EQ(block.nHeight, c.nHeight);
        ASSERT_EQ(block.arrPixels.size(), std::size_t(c.nWidth) * c.nHeight * 3);
        // Last stored pixel: the top row's right end, stored B, G, R.
        const int nTop = c.nHeight - 1;
        const int nRight = c.nWidth - 1;
        EXPECT_EQ(block.arrPixels.end()[-3], ProjectBlue(nRight, nTop));
        EXPECT_EQ(block.arrPixels.end()[-2], ProjectGreen(nRight, nTop));
        EXPECT_EQ(block.arrPixels.end()[-1], ProjectRed(nRight, nTop));
    }
}

TEST(ThumbnailScanner, ProjectWithoutPictureReportsNoPicture)
{
    for (const auto& [nWidth, nHeight] : {std::pair{0, 0}, std::pair{0, 40}, std::pair{40, 0}})
    {
        Bytes file;
        AppendString(file, "Lumivorax Project 16");
        AppendProjectBlock(file, nWidth, nHeight);
        // What follows an empty block is the next field, never pixels.
        AppendFiller(file, 40);
        const LvThumbnailBlock block = Scan(file);
        EXPECT_EQ(block.status, LvThumbnailStatus::kNoPicture) << nWidth << "x" << nHeight;
        EXPECT_EQ(block.kind, LvThumbnailKind::kProject);
        EXPECT_TRUE(block.arrPixels.empty());
    }
}

// Markers at every position around a chunk border, for chunk sizes that put the border inside
// the length byte, the marker and just after it: the block is found wherever the border falls.
TEST(ThumbnailScanner, FindsMarkerWhereverTheChunkBorderFalls)
{
    for (const std::size_t chunkSize : {1u, 2u, 3u, 9u, 10u, 11u, 12u, 16u, 64u})
    {
        for (std::size_t nMarker = 1; nMarker < 3 * chunkSize + 12; ++nMarker)
        {
            Bytes file;
            AppendFiller(file, nMarker - 1);
            AppendProjectBlock(file, 3, 2);
            AppendFiller(file, 5);
            const LvThumbnailBlock block = Scan(file, chunkSize);
            ASSERT_EQ(block.status, LvThumbnailStatus::kFound)
                << "chunk " << chunkSize << ", marker at " << nMarker;
            ASSERT_EQ(block.nMarkerPos, nMarker);
            ASSERT_EQ(block.nWidth, 3);
        }
    }
}

TEST(ThumbnailScanner, FindsMarkerStraddlingTheDefaultChunkBorder)
{
    for (const std::size_t nMarker : {19990u, 19995u, 19999u, 20000u, 20001u})
    {
        const Bytes file = MakeProjectFile(150, 100, nMarker);
        const LvThumbnailBlock block = Scan(file);
        ASSERT_EQ(block.status, LvThumbnailStatus::kFound) << nMarker;
        EXPECT_EQ(block.nMarkerPos, nMarker);
        EXPECT_EQ(block.nWidth, 150);
    }
}

TEST(ThumbnailScanner, SkipsMarkerLettersThatAreNotABlock)
{
    // The letters without a length byte in front (file start), with a foreign length byte, and
    // an unfinished copy: the real block after them is the one reported.
    Bytes file(kThumbMarker, kThumbMarker + kThumbMarkerLength);
    file.push_back('x');
    file.insert(file.end(), kThumbMarker, kThumbMarker + kThumbMarkerLength);
    file.push_back(9);
    file.insert(file.end(), kThumbMarker, kThumbMarker + 6);
    const std::size_t nReal = file.size() + 1;
    AppendProjectBlock(file, 2, 2);
    for (const std::size_t chunkSize : {std::size_t(4), kThumbChunkSize, SIZE_MAX})
    {
        const LvThumbnailBlock block = Scan(file, chunkSize);
        ASSERT_EQ(block.status, LvThumbnailStatus::kFound);
        EXPECT_EQ(block.nMarkerPos, nReal);
    }
}

TEST(ThumbnailScanner, FileWithoutMarkerReportsNoMarker)
{
    Bytes file;
    AppendString(file, "Lumivorax Project 16");
    AppendFiller(file, 50000);
    for (const Bytes& bytes : {file, Bytes{}, Bytes{10}, Bytes(kThumbMarker, kThumbMarker + 10)})
    {
        const LvThumbnailBlock block = Scan(bytes);
        EXPECT_EQ(block.status, LvThumbnailStatus::kNoMarker);
        EXPECT_EQ(block.kind, LvThumbnailKind::kNone);
    }
}

// A block cut anywhere after its marker is an error, never a picture padded with zeros.
TEST(ThumbnailScanner, TruncatedBlockIsReportedNotPadded)
{
    const Bytes library = MakeLibraryFile(3, 20);
    const Bytes project = MakeProjectFile(10, 4, 40);
    const std::size_t nLibMarker = MarkerPosIn(library);
    const std::size_t nProjMarker = MarkerPosIn(project);
    const std::size_t nProjEnd = nProjMarker + 14 + 10 * 4 * 3;
    struct Case
    {
        const Bytes* file;
        std::size_t nKeep;
        LvThumbnailKind kind;
    };
    const Case cases[] = {
        {&library, nLibMarker + 10, LvThumbnailKind::kLibrary}, // ends before the 's'
        {&library, nLibMarker + 11, LvThumbnailKind::kLibrary}, // ends before the count
        {&library, nLibMarker + 12, LvThumbnailKind::kLibrary}, // count but no icons
        {&library, nLibMarker + 12 + kThumbIconBytes + 5, LvThumbnailKind::kLibrary},
        {&library, library.size() - 1, LvThumbnailKind::kLibrary},
        {&project, nProjMarker + 10, LvThumbnailKind::kProject}, // no header
        {&project, nProjMarker + 13, LvThumbnailKind::kProject}, // header without height
        {&project, nProjMarker + 14, LvThumbnailKind::kProject}, // header, no pixels
        {&project, nProjEnd - 1, LvThumbnailKind::kProject},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nKeep);
        const Bytes cut(c.file->begin(), c.file->begin() + static_cast<std::ptrdiff_t>(c.nKeep));
        const LvThumbnailBlock block = Scan(cut);
        EXPECT_EQ(block.status, LvThumbnailStatus::kTruncated);
        EXPECT_EQ(block.kind, c.kind);
        EXPECT_TRUE(block.arrPixels.empty());
    }
    // The exact end is complete.
    EXPECT_EQ(Scan(Bytes(project.begin(), project.begin() + static_cast<std::ptrdiff_t>(nProjEnd))).status,
              LvThumbnailStatus::kFound);
}

TEST(ThumbnailScanner, ScansFilesOnDiskLikeBytes)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lv_thumbscan_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "straddle.lp3").string();
    const Bytes file = MakeProjectFile(150, 100, 19995);
    WriteFile(path, file);

    const LvThumbnailBlock fromFile = Lv_ScanThumbnailFile(path);
    ASSERT_EQ(fromFile.status, LvThumbnailStatus::kFound);
    EXPECT_EQ(fromFile.nMarkerPos, 19995u);
    EXPECT_EQ(fromFile.arrPixels, Scan(file).arrPixels);

    WriteFile(path, Bytes(file.begin(), file.end() - 200));
    EXPECT_EQ(Lv_ScanThumbnailFile(path).status, LvThumbnailStatus::kTruncated);

    EXPECT_EQ(Lv_ScanThumbnailFile((dir / "missing.lv3").string()).status, LvThumbnailStatus::kCannotOpen);
    std::filesystem::remove_all(dir);
}

namespace
{

// Bytes in memory, or zeros up to any size, counting what the scan reads.
class CCountingSource final : public LvByteSource
{
public:
    explicit CCountingSource(const Bytes& bytes) : m_pBytes(&bytes), m_nSize(bytes.size()) {}
    explicit CCountingSource(std::uint64_t nZeros) : m_nSize(nZeros) {}

    std::size_t ReadAt(std::uint64_t pos, std::uint8_t* dst, std::size_t n) override
    {
        if (pos >= m_nSize)
            return 0;
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, m_nSize - pos));
        if (m_pBytes != nullptr)
            std::copy_n(m_pBytes->begin() + static_cast<std::ptrdiff_t>(pos), n, dst);
        else
            std::fill_n(dst, n, std::uint8_t(0));
        m_nRead += n;
        return n;
    }
    std::uint64_t Size() const override { return m_nSize; }

    std::uint64_t m_nRead = 0;

private:
    const Bytes* m_pBytes = nullptr;
    std::uint64_t m_nSize = 0;
};

} // namespace

// A bounded scan reads the first and the last bytes of a large file only, and still finds the
// blocks that writers leave there: near the start behind small objects, near the end behind
// large ones. A block between the two windows is out of its reach.
TEST(ThumbnailScanner, BoundedScanSearchesOnlyTheStartAndTheEnd)
{
    constexpr std::uint64_t kWindow = 1 << 20;
    const LvThumbnailSearchBounds bounds{kWindow, kWindow};

    CCountingSource nothing(std::uint64_t(5) << 30);
    EXPECT_EQ(Lv_ScanThumbnail(nothing, bounds).status, LvThumbnailStatus::kNoMarker);
    EXPECT_LE(nothing.m_nRead, 2 * kWindow + 1);

    // The block's pixels run past the first window, and megabytes of other data follow.
    Bytes early = MakeProjectFile(150, 100, kWindow - 200);
    AppendFiller(early, 3 * kWindow);
    Bytes middle;
    AppendString(middle, "Lumivorax Project 16");
    AppendFiller(middle, 3 * kWindow);
    AppendProjectBlock(middle, 20, 10);
    AppendFiller(middle, 2 * kWindow);

    struct Case
    {
        const char* name;
        Bytes file;
        bool bFound;
    };
    const Case cases[] = {
        {"small library", MakeLibraryFile(4), true},
        {"small project", MakeProjectFile(150, 100, 19995), true},
        {"library behind large shapes", MakeLibraryFile(30, 3 * kWindow), true},
        {"project behind large shapes", MakeProjectFile(150, 100, 3 * kWindow), true},
        {"block near the start of a large file", early, true},
        {"block between the windows", middle, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const LvThumbnailBlock whole = Scan(c.file);
        ASSERT_EQ(whole.status, LvThumbnailStatus::kFound);
        CCountingSource source(c.file);
        const LvThumbnailBlock bounded = Lv_ScanThumbnail(source, bounds);
        if (!c.bFound)
        {
            EXPECT_EQ(bounded.status, LvThumbnailStatus::kNoMarker);
            EXPECT_LE(source.m_nRead, 2 * kWindow + 1);
            continue;
        }
        EXPECT_EQ(bounded.status, LvThumbnailStatus::kFound);
        EXPECT_EQ(bounded.kind, whole.kind);
        EXPECT_EQ(bounded.nMarkerPos, whole.nMarkerPos);
        EXPECT_EQ(bounded.nIconCount, whole.nIconCount);
        EXPECT_EQ(bounded.nWidth, whole.nWidth);
        EXPECT_TRUE(bounded.arrPixels == whole.arrPixels);
    }
}
