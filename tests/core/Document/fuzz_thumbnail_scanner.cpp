// Arbitrary bytes through the thumbnail scanner. The first byte picks a chunk size so that chunk
// borders fall everywhere; the result must not depend on it, and a reported block must agree
// with the bytes it came from.
#include "LvThumbnailScanner.h"

#include <cstring>
#include <span>

namespace
{

// Traps in any build, whereas assert disappears when NDEBUG is defined, so the fuzzer sees a
// broken rule as a crash.
void Check(bool bOk)
{
    if (!bOk)
        __builtin_trap();
}

bool SameBlock(const LvThumbnailBlock& a, const LvThumbnailBlock& b)
{
    return a.status == b.status && a.kind == b.kind && a.nMarkerPos == b.nMarkerPos &&
           a.nIconCount == b.nIconCount && a.nWidth == b.nWidth && a.nHeight == b.nHeight &&
           a.arrPixels == b.arrPixels;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // Gives 1 to 32, so the chunk size cannot be zero: byte 31 gives 32 and byte 32 gives 1 again.
    const std::size_t chunkSize = 1 + data[0] % 32;
    // The byte that picked the size is not scanned; an input of one byte leaves an empty span.
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);

    const LvThumbnailBlock block = Lv_ScanThumbnailBytes(bytes, chunkSize);
    Check(SameBlock(block, Lv_ScanThumbnailBytes(bytes)));

    if (block.kind == LvThumbnailKind::kNone)
    {
        Check(block.status == LvThumbnailStatus::kNoMarker);
        return 0;
    }
    const std::uint64_t nPos = block.nMarkerPos;
    // The lower bound protects the read of bytes[nPos - 1] below, the upper one the memcmp.
    Check(nPos >= 1 && nPos + kThumbMarkerLength <= bytes.size());
    Check(std::memcmp(bytes.data() + nPos, kThumbMarker, kThumbMarkerLength) == 0);
    const std::uint8_t nLengthByte = bytes[nPos - 1];
    Check(nLengthByte ==
          (block.kind == LvThumbnailKind::kLibrary ? kThumbLibraryLengthByte : kThumbProjectLengthByte));
    if (block.status != LvThumbnailStatus::kFound)
    {
        Check(block.arrPixels.empty());
        return 0;
    }
    // The pixels start 12 bytes past the marker's start in a library, 14 in a project.
    const std::size_t nStart = block.kind == LvThumbnailKind::kLibrary ? nPos + 12 : nPos + 14;
    const std::size_t nExpected = block.kind == LvThumbnailKind::kLibrary
                                      ? block.nIconCount * kThumbIconBytes
                                      : std::size_t(block.nWidth) * block.nHeight * 3;
    Check(block.arrPixels.size() == nExpected && nStart + nExpected <= bytes.size());
    // An empty picture skips memcmp, since the data pointer of an empty vector may be null.
    Check(nExpected == 0 || std::memcmp(block.arrPixels.data(), bytes.data() + nStart, nExpected) == 0);
    return 0;
}
