#pragma once
// PNG files made with libpng and zlib directly (private to platform/media). The image library's
// PNG coder holds a process-wide lock, so stills written side by side took turns; this encoder
// keeps nothing shared and makes the very bytes that coder made with our settings.

#include <cstdint>
#include <string>
#include <vector>

#include "ImageWriter.h"
#include "MediaTypes.h"

namespace lvmedia
{

// An 8-bit RGB picture, or RGBA with bAlpha. Throws MediaError (WriteFailed, naming strPath) when
// encoding fails.
std::vector<std::uint8_t> EncodePng(const std::string& strPath, const RgbaView& view, bool bAlpha);

// The image library's coder, which ImageWriter::Encode uses for every other still type; for PNG
// it makes the bytes EncodePng makes. Takes what Encode has checked.
std::vector<std::uint8_t> EncodeWithMagick(const std::string& strPath, OutputType eType, const RgbaView& view,
                                           const ImageWriteOptions& options);

} // namespace lvmedia
