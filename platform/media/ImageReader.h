#pragma once
// Reads still images (BMP, JPEG, PICT, PNG, Photoshop, SGI, Targa, TIFF, GIF) into 8-bit RGBA.
//
// The format is decided from the file's content (Targa, which has no signature, also from its
// extension), never by a prefix or character in the name: "png:/etc/passwd" and "x|y" are plain
// file names. A layered or multi-frame file gives its first (composite) image.

#include <string>

#include "MediaTypes.h"

namespace lvmedia
{

enum class StillFormat
{
    Bmp,
    Jpeg,
    Pict,
    Png,
    Photoshop,
    Sgi,
    Targa,
    Tiff,
    Gif
};

struct ImageInfo
{
    StillFormat m_eFormat = StillFormat::Png;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bHasAlpha = false;
    int m_nBitsPerPixel = 0; // 32 with alpha, 24 for colour, 8 for grey or palette images
};

class ImageReader
{
public:
    // Header only: size, alpha and depth without decoding the pixels. Throws MediaError. TIFF and
    // PICT tell their alpha only once decoded: for them the limits apply to that decode.
    static ImageInfo Ping(const std::string& strPath, const ImageLimits& limits = {});

    // The whole image. The size is checked against kMaxImageSide and limits from the header before
    // the pixels are decoded. Throws MediaError.
    static RgbaImage Read(const std::string& strPath, const ImageLimits& limits = {});

    // Whether the coder policy lets the image library read a format by its coder name ("PNG",
    // "MVG"...). Everything outside the formats above is refused.
    static bool IsCoderAllowed(const std::string& strCoder);
};

} // namespace lvmedia
