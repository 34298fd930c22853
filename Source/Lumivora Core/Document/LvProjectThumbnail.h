// The picture a project file carries: its size rules, its scaling from the stage's read-back,
// and the block that stores it. The block is found again without parsing the archive by
// LvThumbnailScanner, so what is written here is exactly what the scanner expects.
//
// The block: the archive string "LUMI3tHuMB" (length byte 10), a count byte 0, the width as
// width % 255 and width / 255, the height, then width x height pixels of B, G, R, bottom row
// first, rows unpadded. An empty block has four zero bytes after the marker and no pixels.
#pragma once

#include <cstdint>
#include <vector>

class CLvArchive;

// The largest picture a capture keeps: small enough for a preview, and the height fits the
// block's single height byte.
inline constexpr int kProjectThumbMaxWidth = 384;
inline constexpr int kProjectThumbMaxHeight = 192;
// What one width byte pair and the height byte can hold.
inline constexpr int kProjectThumbWidthLimit = 255 * 255 + 254;
inline constexpr int kProjectThumbHeightLimit = 255;

struct LvThumbSize
{
    int nWidth = 0;
    int nHeight = 0;
    bool operator==(const LvThumbSize&) const = default;
};

// The size a capture of a width x height pane is kept at. With the aspect a = width / height
// (a float): a >= 2 keeps the pane unless it is wider than 384, which becomes 384 x
// truncate(384 / a); a < 2 keeps the pane unless it is higher than 192, which becomes
// truncate(a x 192) rounded down to a multiple of 4 x 192. An empty pane gives 0 x 0.
LvThumbSize Lv_ProjectThumbnailSize(int paneWidth, int paneHeight);

// The pane's read-back (R, G, B, A, bottom row first) scaled to size by a plain pixel copy
// (each target pixel takes the source pixel its position falls on), as thumbnail pixels:
// B, G, R, bottom row first, size.nWidth x size.nHeight x 3 bytes.
std::vector<uint8_t> Lv_ScaleToProjectThumbnail(const uint8_t* rgba, int width, int height, LvThumbSize size);

// Writes the block. Null pixels, an empty size or a size the block cannot hold give the
// empty block; pixels otherwise hold width x height x 3 bytes.
void Lv_WriteProjectThumbnail(CLvArchive& ar, int width, int height, const uint8_t* pixels);

// Reads a block. The marker's text and the count byte are not checked (every writer of this
// block wrote them the same way). width and height receive the stored size; when both are 0
// pixels keeps what it held, otherwise it receives exactly width x height x 3 bytes. A block
// that claims more pixels than the archive holds raises the archive exception.
void Lv_ReadProjectThumbnail(CLvArchive& ar, int& width, int& height, std::vector<uint8_t>& pixels);
