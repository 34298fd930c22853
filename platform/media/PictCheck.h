#pragma once
// Checks a PICT file's pixel maps before the image library decodes it (private to platform/media).

#include <cstdint>
#include <string>
#include <vector>

#include "MediaTypes.h"

namespace lvmedia
{

// Walks the picture's opcodes and refuses a pixel map (BitsRect, PackBitsRect, DirectBitsRect and
// their region forms, pixel patterns) that cannot be what its header claims: a side beyond
// kMaxImageSide, more pixels than limits allow, or more rows than the rest of the file holds bytes
// for. The library's PICT coder allocates a map's whole buffer (up to 4 bytes a pixel plus 32 KiB a
// row) from those header fields before it reads a row, and checks none of them against the file: a
// damaged 594-byte file made it allocate gigabytes. Throws MediaError (Corrupt or TooLarge) naming
// strPath. Where the walk meets an opcode it cannot size it stops, leaving the rest to the library
// and its resource limits.
void CheckPictPixelMaps(const std::vector<std::uint8_t>& arrData, const ImageLimits& limits,
                        const std::string& strPath);

} // namespace lvmedia
