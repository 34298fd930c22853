// Finds the thumbnail block that library and project files carry, without parsing the archive.
//
// The open-dialog previews, the renderer's preview and the thumbnailer all want only the picture,
// so they search the raw file for the block's marker instead of loading the whole document. The
// search reads in chunks with bounded memory, carries the marker's bytes across chunk borders (a
// marker split by a border is found), and never reads past the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The ten characters searched for. A library writes them as the archive string "LUMI3tHuMBs"
// (length byte 11), a project as "LUMI3tHuMB" (length byte 10); the length byte in front of the
// marker is what tells the two kinds apart.
inline constexpr char kThumbMarker[] = "LUMI3tHuMB";
inline constexpr std::size_t kThumbMarkerLength = 10;
inline constexpr std::uint8_t kThumbLibraryLengthByte = 11;
inline constexpr std::uint8_t kThumbProjectLengthByte = 10;

// Library icons: 48 x 48 pixels of B, G, R, A, top row first, 9,216 bytes each.
inline constexpr int kThumbIconSide = 48;
inline constexpr std::size_t kThumbIconBytes = 48 * 48 * 4;
// The count byte saturates at 255 (a library of 256 or more templates stores 0xFF).
inline constexpr int kThumbMaxIcons = 255;

// The chunk size every reader of these blocks has used; any size from 1 up finds the same block.
inline constexpr std::size_t kThumbChunkSize = 20000;

enum class LvThumbnailKind
{
    kNone,
    kLibrary,
    kProject
};

enum class LvThumbnailStatus
{
    kFound,      // a block with a picture to draw (a library of 0 icons included)
    kCannotOpen, // the file could not be opened or read
    kNoMarker,   // no marker preceded by a library or project length byte
    kTruncated,  // the block claims more bytes than the file holds
    kNoPicture,  // a project block of width or height 0
};

struct LvThumbnailBlock
{
    LvThumbnailStatus status = LvThumbnailStatus::kNoMarker;
    LvThumbnailKind kind = LvThumbnailKind::kNone;
    std::uint64_t nMarkerPos = 0; // file position of the marker's first character

    // Library: nIconCount icons of kThumbIconBytes each, in the library's template order.
    int nIconCount = 0;
    // Project: nWidth x nHeight pixels of B, G, R, bottom row first, rows unpadded.
    int nWidth = 0;
    int nHeight = 0;

    std::vector<std::uint8_t> arrPixels;

    bool IsUsable() const { return status == LvThumbnailStatus::kFound; }
};

// Random-access bytes to scan: a file or a buffer in memory.
class LvByteSource
{
public:
    virtual ~LvByteSource() = default;
    // Copies up to n bytes from pos into dst; returns how many were copied (0 at or past the end).
    virtual std::size_t ReadAt(std::uint64_t pos, std::uint8_t* dst, std::size_t n) = 0;
    virtual std::uint64_t Size() const = 0;
};

// Scans any source for the first library or project thumbnail block and reads it.
LvThumbnailBlock Lv_ScanThumbnail(LvByteSource& source, std::size_t chunkSize = kThumbChunkSize);

// The same on a file on disk; kCannotOpen when it cannot be opened.
LvThumbnailBlock Lv_ScanThumbnailFile(const std::string& path, std::size_t chunkSize = kThumbChunkSize);

// Where a bounded scan looks: a marker is searched for within the first nHead bytes, then
// within the last nTail bytes, and nowhere between. A thumbnailer is run on every file of a
// folder, most of them not ours, and must give up on a large one at once. Every writer puts
// the block after the document's objects (shapes, templates, layers), followed only by the
// library's icons or the project's last few settings: near the start of a file with small
// objects, within a few megabytes of the end of one with large shapes.
struct LvThumbnailSearchBounds
{
    std::uint64_t nHead = 0;
    std::uint64_t nTail = 0;
};

// Lv_ScanThumbnail and Lv_ScanThumbnailFile searching within bounds only; the block itself is
// read wherever its sizes say it ends. A source no larger than both windows is searched whole.
LvThumbnailBlock Lv_ScanThumbnail(LvByteSource& source, const LvThumbnailSearchBounds& bounds,
                                  std::size_t chunkSize = kThumbChunkSize);
LvThumbnailBlock Lv_ScanThumbnailFile(const std::string& path, const LvThumbnailSearchBounds& bounds,
                                      std::size_t chunkSize = kThumbChunkSize);

// The same on bytes in memory.
LvThumbnailBlock Lv_ScanThumbnailBytes(std::span<const std::uint8_t> bytes,
                                       std::size_t chunkSize = kThumbChunkSize);
