#include "LvThumbnailScanner.h"

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "UniqueFd.h"

namespace
{

// What stays of one chunk for the next: the length byte in front of a marker plus nine of its
// characters, so a marker cut by a chunk border is matched whole in the next round.
constexpr std::size_t kCarry = kThumbMarkerLength;
// A caller's chunk size is capped so that the search's memory stays small whatever it asks for.
constexpr std::size_t kMaxChunkSize = std::size_t(1) << 20;

struct MarkerHit
{
    LvThumbnailKind kind = LvThumbnailKind::kNone;
    std::uint64_t nPos = 0;
};

LvThumbnailKind KindFromLengthByte(std::uint8_t lengthByte)
{
    switch (lengthByte)
    {
    case kThumbLibraryLengthByte:
        return LvThumbnailKind::kLibrary;
    case kThumbProjectLengthByte:
        return LvThumbnailKind::kProject;
    default:
        return LvThumbnailKind::kNone;
    }
}

// Searches the bytes from nBegin up to nEnd. The byte at nBegin is only ever read as the length
// byte in front of a marker.
MarkerHit FindMarker(LvByteSource& source, std::size_t chunkSize, std::uint64_t nBegin = 0,
                     std::uint64_t nEnd = UINT64_MAX)
{
    chunkSize = std::clamp<std::size_t>(chunkSize, 1, kMaxChunkSize);
    std::vector<std::uint8_t> buffer(kCarry + chunkSize);
    std::size_t nCarried = 0;
    std::uint64_t nReadPos = nBegin;
    for (;;)
    {
        const std::size_t nWant =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize, nEnd - nReadPos));
        const std::size_t nGot = nWant == 0 ? 0 : source.ReadAt(nReadPos, buffer.data() + nCarried, nWant);
        if (nGot == 0)
            return {};
        const std::size_t nLength = nCarried + nGot;
        const std::uint64_t nBufferStart = nReadPos - nCarried;
        // Index 0 is either the first byte searched, which has no length byte in front of it
        // here, or the first carried byte, which the previous round has already tried as a
        // marker start.
        for (std::size_t i = 1; i + kThumbMarkerLength <= nLength; ++i)
        {
            if (buffer[i] != static_cast<std::uint8_t>(kThumbMarker[0]) ||
                std::memcmp(&buffer[i], kThumbMarker, kThumbMarkerLength) != 0)
                continue;
            // Only an archive string of the marker counts; the same letters inside other data
            // (a note, pixel bytes) are skipped.
            const LvThumbnailKind kind = KindFromLengthByte(buffer[i - 1]);
            if (kind != LvThumbnailKind::kNone)
                return {kind, nBufferStart + i};
        }
        nReadPos += nGot;
        nCarried = std::min(nLength, kCarry);
        std::memmove(buffer.data(), buffer.data() + nLength - nCarried, nCarried);
    }
}

// Reads exactly n bytes at pos, or reports that the source ends first. The length is checked
// against the source's size before anything is allocated, so a damaged count cannot make us
// reserve memory for bytes that are not there.
bool ReadExactly(LvByteSource& source, std::uint64_t pos, std::size_t n, std::vector<std::uint8_t>& out)
{
    const std::uint64_t nSize = source.Size();
    if (pos > nSize || nSize - pos < n)
        return false;
    out.resize(n);
    if (n == 0)
        return true;
    return source.ReadAt(pos, out.data(), n) == n;
}

void ReadLibraryBlock(LvByteSource& source, LvThumbnailBlock& block)
{
    // The marker's eleventh character ('s') sits between the ten matched ones and the count.
    const std::uint64_t nCountPos = block.nMarkerPos + kThumbMarkerLength + 1;
    std::vector<std::uint8_t> count;
    if (!ReadExactly(source, nCountPos, 1, count))
    {
        block.status = LvThumbnailStatus::kTruncated;
        return;
    }
    block.nIconCount = count[0];
    if (!ReadExactly(source, nCountPos + 1, block.nIconCount * kThumbIconBytes, block.arrPixels))
    {
        block.arrPixels.clear();
        block.status = LvThumbnailStatus::kTruncated;
        return;
    }
    block.status = LvThumbnailStatus::kFound;
}

void ReadProjectBlock(LvByteSource& source, LvThumbnailBlock& block)
{
    // Count byte (always 0 for a project), width % 255, width / 255, height.
    const std::uint64_t nHeaderPos = block.nMarkerPos + kThumbMarkerLength;
    std::vector<std::uint8_t> header;
    if (!ReadExactly(source, nHeaderPos, 4, header))
    {
        block.status = LvThumbnailStatus::kTruncated;
        return;
    }
    // Stored as width % 255 and width / 255: every writer of this block uses 255, not 256.
    block.nWidth = header[2] * 255 + header[1];
    block.nHeight = header[3];
    if (block.nWidth == 0 || block.nHeight == 0)
    {
        block.status = LvThumbnailStatus::kNoPicture;
        return;
    }
    const std::size_t nBytes = static_cast<std::size_t>(block.nWidth) * block.nHeight * 3;
    if (!ReadExactly(source, nHeaderPos + 4, nBytes, block.arrPixels))
    {
        block.arrPixels.clear();
        block.status = LvThumbnailStatus::kTruncated;
        return;
    }
    block.status = LvThumbnailStatus::kFound;
}

class FileSource final : public LvByteSource
{
public:
    // A FIFO or device among the files scanned would hold the scan in open() for ever.
    explicit FileSource(const std::string& path) : m_fd(OpenRegularFile(path))
    {
        struct stat info
        {
        };
        if (m_fd.IsValid() && ::fstat(m_fd.Get(), &info) == 0)
            m_nSize = static_cast<std::uint64_t>(info.st_size);
    }
    bool IsOpen() const { return m_fd.IsValid(); }

    std::size_t ReadAt(std::uint64_t pos, std::uint8_t* dst, std::size_t n) override
    {
        if (pos >= m_nSize)
            return 0;
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, m_nSize - pos));
        std::size_t nDone = 0;
        while (nDone < n)
        {
            const ssize_t nGot = ::pread(m_fd.Get(), dst + nDone, n - nDone, static_cast<off_t>(pos + nDone));
            if (nGot < 0 && errno == EINTR)
                continue;
            if (nGot <= 0)
                break;
            nDone += static_cast<std::size_t>(nGot);
        }
        return nDone;
    }
    std::uint64_t Size() const override { return m_nSize; }

private:
    UniqueFd m_fd;
    std::uint64_t m_nSize = 0;
};

class MemorySource final : public LvByteSource
{
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t ReadAt(std::uint64_t pos, std::uint8_t* dst, std::size_t n) override
    {
        if (pos >= m_bytes.size())
            return 0;
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, m_bytes.size() - pos));
        std::memcpy(dst, m_bytes.data() + pos, n);
        return n;
    }
    std::uint64_t Size() const override { return m_bytes.size(); }

private:
    std::span<const std::uint8_t> m_bytes;
};

LvThumbnailBlock ReadBlock(LvByteSource& source, const MarkerHit& hit)
{
    LvThumbnailBlock block;
    if (hit.kind == LvThumbnailKind::kNone)
        return block;
    block.kind = hit.kind;
    block.nMarkerPos = hit.nPos;
    if (hit.kind == LvThumbnailKind::kLibrary)
        ReadLibraryBlock(source, block);
    else
        ReadProjectBlock(source, block);
    return block;
}

template <class Scan>
LvThumbnailBlock ScanFile(const std::string& path, Scan scan)
{
    FileSource source(path);
    if (!source.IsOpen())
    {
        LvThumbnailBlock block;
        block.status = LvThumbnailStatus::kCannotOpen;
        return block;
    }
    return scan(source);
}

} // namespace

LvThumbnailBlock Lv_ScanThumbnail(LvByteSource& source, std::size_t chunkSize)
{
    return ReadBlock(source, FindMarker(source, chunkSize));
}

LvThumbnailBlock Lv_ScanThumbnail(LvByteSource& source, const LvThumbnailSearchBounds& bounds,
                                  std::size_t chunkSize)
{
    const std::uint64_t nSize = source.Size();
    if (bounds.nHead >= nSize || bounds.nTail >= nSize - bounds.nHead)
        return Lv_ScanThumbnail(source, chunkSize);
    MarkerHit hit = FindMarker(source, chunkSize, 0, bounds.nHead);
    if (hit.kind == LvThumbnailKind::kNone)
    {
        // One byte more in front, so that a marker at the tail window's first byte has its
        // length byte.
        hit = FindMarker(source, chunkSize, nSize - bounds.nTail - 1, nSize);
    }
    return ReadBlock(source, hit);
}

LvThumbnailBlock Lv_ScanThumbnailFile(const std::string& path, std::size_t chunkSize)
{
    return ScanFile(path, [&](FileSource& source) { return Lv_ScanThumbnail(source, chunkSize); });
}

LvThumbnailBlock Lv_ScanThumbnailFile(const std::string& path, const LvThumbnailSearchBounds& bounds,
                                      std::size_t chunkSize)
{
    return ScanFile(path, [&](FileSource& source) { return Lv_ScanThumbnail(source, bounds, chunkSize); });
}

LvThumbnailBlock Lv_ScanThumbnailBytes(std::span<const std::uint8_t> bytes, std::size_t chunkSize)
{
    MemorySource source(bytes);
    return Lv_ScanThumbnail(source, chunkSize);
}
