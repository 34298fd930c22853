// Rows of pixels reordered for the encoders that take another layout than the RGBA read back
// from the drawing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lvmedia
{
// The RGB bytes of nPixels RGBA pixels, the alpha dropped.
void RgbaRowToRgb(const std::uint8_t* pRgba, std::size_t nPixels, std::uint8_t* pRgb);
} // namespace lvmedia
