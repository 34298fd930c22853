#pragma once
// Uncompressed 24-bit Targa files laid out byte for byte: the 18-byte header with an image ID,
// bottom-left origin, B, G, R pixels bottom row first, no colour map, no footer. The frame
// captures of the library viewer are read by tools that expect exactly this form, which the
// general still-image writer (top-left origin, its own ID handling) does not give.

#include <cstddef>
#include <cstdint>
#include <string>

namespace lvmedia
{

enum class TargaCreate
{
    kWritten, // the file was created and completely written
    kExists,  // a file of that name exists; nothing was touched
    kFailed,  // the file could not be made or written; nothing is left behind
};

// The bytes of the file: header, image ID (at most 255 bytes), then width x height pixels
// of rgb (R, G, B per pixel, bottom row first, no row padding) with each pixel reversed.
std::string TargaBytes(int width, int height, const std::uint8_t* rgb, const std::string& imageId);

// Creates path exclusively (never replacing a file that is there, even one made a moment
// ago by someone else) and writes TargaBytes into it; every write is checked and a failed
// file is removed. error receives the system's reason on kFailed.
TargaCreate CreateTargaFile(const std::string& path, int width, int height, const std::uint8_t* rgb,
                            const std::string& imageId, std::string& error);

} // namespace lvmedia
