#pragma once
// PNG files made with libpng and libdeflate directly (private to platform/media). The image
// library's PNG coder holds a process-wide lock, so stills written side by side took turns; this
// encoder keeps nothing shared. Its files have that coder's chunks and row filters with our
// settings; only the compressed image data differs, made by a quicker compressor.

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
// its files decompress to the chunks and filtered rows of EncodePng's. Takes what Encode has
// checked.
std::vector<std::uint8_t> EncodeWithMagick(const std::string& strPath, OutputType eType, const RgbaView& view,
                                           const ImageWriteOptions& options);

} // namespace lvmedia
