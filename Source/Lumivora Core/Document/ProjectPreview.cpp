/*
 * Pulls display data out of a project file without loading the project. ReadProjectFilePreview
 * chains the helpers: the stored thumbnail is decoded first, its size then drives the placement
 * rectangle, and the file's times become the date lines. ReadProjectFrameRange works separately,
 * checking the version text before it uses the same thumbnail scan to locate two numbers stored
 * ahead of the picture block. No state is kept between calls.
 */
#include "ProjectPreview.h"

#include "CGlowmoteDoc.h"
#include "LvThumbnailScanner.h"

#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadProjectPreview(const std::string& strPath, SPreviewPicture& picture)
{
    const LvThumbnailBlock block = Lv_ScanThumbnailFile(strPath);
    if (!block.IsUsable() || block.kind != LvThumbnailKind::kProject || block.nWidth == 0 ||
        block.nHeight == 0)
        return false;
    // Built aside and moved out at the end, so the caller's picture is untouched whenever false is
    // returned.
    SPreviewPicture result;
    result.nWidth = block.nWidth;
    result.nHeight = block.nHeight;
    // Widened to size_t before multiplying, so large dimensions do not overflow int.
    result.arrRgba.resize(size_t(block.nWidth) * size_t(block.nHeight) * 4);
    // Stored rows run bottom to top, w x 3 bytes each with no padding, pixels blue, green, red.
    const size_t nStoredRow = size_t(block.nWidth) * 3;
    for (int r = 0; r < block.nHeight; ++r)
    {
        const uint8_t* pIn = block.arrPixels.data() + size_t(r) * nStoredRow;
        // Flips the rows: in a picture 3 rows high, stored row 0 lands in output row 2.
        uint8_t* pOut = result.arrRgba.data() + size_t(block.nHeight - 1 - r) * size_t(block.nWidth) * 4;
        for (int x = 0; x < block.nWidth; ++x, pIn += 3, pOut += 4)
        {
            pOut[0] = pIn[2];
            pOut[1] = pIn[1];
            pOut[2] = pIn[0];
            pOut[3] = 255;
        }
    }
    picture = std::move(result);
    return true;
}

SPreviewRect FitProjectPreview(int nWidth, int nHeight, const SPreviewRect& area)
{
    SPreviewRect rect = area;
    if (nWidth <= 0 || nHeight <= 0)
        return rect;
    const double fAspect = double(nWidth) / double(nHeight);
    // In a 160 x 160 area at 0,0, a 200 x 100 picture has aspect 2 and ends at right 160, bottom
    // 80. A square one takes the other branch: bottom 110, then right 110.
    if (nWidth > nHeight)
    {
        rect.nBottom = rect.nTop + int((rect.nRight - rect.nLeft) / fAspect);
    }
    else
    {
        rect.nBottom -= 50;
        rect.nRight = rect.nLeft + int(fAspect * (rect.nBottom - rect.nTop));
    }
    return rect;
}

std::vector<std::string> ProjectPreviewDates(std::time_t tCreated, std::time_t tModified)
{
    auto format = [](const char* pszLabel, std::time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        char buffer[64];
        // tm_mon counts from 0 and tm_year from 1900, so 11 and 124 print as month 12 and year
        // 2024.
        std::snprintf(buffer, sizeof buffer, "%s: %02d/%02d/%04d", pszLabel, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_year + 1900);
        return std::string(buffer);
    };
    std::vector<std::string> lines;
    if (tCreated != 0)
        lines.push_back(format("Created", tCreated));
    lines.push_back(format("Modified", tModified));
    return lines;
}

bool ReadProjectFilePreview(const std::string& strPath, const SPreviewRect& area,
                            SProjectFilePreview& preview)
{
    if (!ReadProjectPreview(strPath, preview.picture))
        return false;
    preview.fit = FitProjectPreview(preview.picture.nWidth, preview.picture.nHeight, area);
    struct statx sx
    {
    };
    std::time_t created = 0, modified = 0;
    // statx is used because struct stat has no creation time; the returned mask tells whether the
    // field was filled.
    if (::statx(AT_FDCWD, strPath.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0)
    {
        // Not every file system records when a file was made.
        if ((sx.stx_mask & STATX_BTIME) != 0)
            created = static_cast<std::time_t>(sx.stx_btime.tv_sec);
        modified = static_cast<std::time_t>(sx.stx_mtime.tv_sec);
    }
    preview.arrDates = ProjectPreviewDates(created, modified);
    return true;
}

bool ReadProjectFrameRange(const std::string& strPath, SProjectFrameRange& range)
{
    // Only a regular file: a FIFO given as a project would hold the window until written to.
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    auto readAt = [fd](uint64_t nPos, uint8_t* pBytes, size_t nCount) {
        return ::pread(fd, pBytes, nCount, off_t(nPos)) == ssize_t(nCount);
    };
    // The version text leads the file: a length byte and the characters.
    uint8_t szVersion[256] = {};
    const bool bRegular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // The order matters: the length byte read first bounds the second read. At most 255 characters
    // follow it, which fits the 256-byte array.
    const bool bVersion = bRegular && readAt(0, szVersion, 1) && readAt(1, szVersion + 1, szVersion[0]);
    bool bRange = false;
    uint8_t bytes[8] = {};
    constexpr int kFirstWithRange = 11;
    if (bVersion && Lv_ProjectVersionOf(
                        std::string(reinterpret_cast<const char*>(szVersion + 1), szVersion[0]).c_str()) >=
                        kFirstWithRange)
    {
        // Every writer puts the play range's first and last frame, 0-based, as two little-endian
        // 32-bit numbers right before the picture block's length byte.
        const LvThumbnailBlock block = Lv_ScanThumbnailFile(strPath);
        // A project without a picture still has its range. The position test keeps the unsigned
        // subtraction from wrapping: with the marker at 500, the length byte is at 499 and the
        // numbers fill 491 to 498.
        bRange =
            block.kind == LvThumbnailKind::kProject &&
            (block.status == LvThumbnailStatus::kFound || block.status == LvThumbnailStatus::kNoPicture) &&
            block.nMarkerPos >= 1 + sizeof bytes &&
            readAt(block.nMarkerPos - 1 - sizeof bytes, bytes, sizeof bytes);
    }
    ::close(fd);
    if (!bRange)
        return false;
    auto number = [&bytes](int nAt) {
        return int32_t(uint32_t(bytes[nAt]) | uint32_t(bytes[nAt + 1]) << 8 | uint32_t(bytes[nAt + 2]) << 16 |
                       uint32_t(bytes[nAt + 3]) << 24);
    };
    const int32_t nFirst = number(0);
    const int32_t nLast = number(4);
    // The upper bound leaves room for the + 1 below; stored 0 and 99 come out as 1 and 100.
    if (nFirst < 0 || nLast < nFirst || nLast >= INT32_MAX)
        return false;
    range.nFirst = nFirst + 1;
    range.nLast = nLast + 1;
    return true;
}
