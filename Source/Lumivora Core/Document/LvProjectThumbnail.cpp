/*
 * Turns a capture of the stage into the project's small picture and moves that picture through an
 * archive. One function picks the size and the scaler fills pixels at that size. The writer and
 * the reader must keep the same field order: marker, four header bytes, pixels.
 */
#include "LvProjectThumbnail.h"

#include "CLvArchive.h"
#include "LvThumbnailScanner.h"

LvThumbSize Lv_ProjectThumbnailSize(int paneWidth, int paneHeight)
{
    if (paneWidth <= 0 || paneHeight <= 0)
        return {};
    const float aspect = float(paneWidth) / float(paneHeight);
    if (aspect >= 2.0f)
    {
        // A 1000 x 400 pane has aspect 2.5 and becomes 384 x 153 (153.6 truncated).
        if (paneWidth > kProjectThumbMaxWidth)
            return {kProjectThumbMaxWidth, int(float(kProjectThumbMaxWidth) / aspect)};
        return {paneWidth, paneHeight};
    }
    // A 270 x 200 pane gives 1.35 x 192 = 259, and clearing the two low bits makes it 256 x 192.
    if (paneHeight > kProjectThumbMaxHeight)
        return {int(aspect * float(kProjectThumbMaxHeight)) & ~3, kProjectThumbMaxHeight};
    return {paneWidth, paneHeight};
}

std::vector<uint8_t> Lv_ScaleToProjectThumbnail(const uint8_t* rgba, int width, int height, LvThumbSize size)
{
    if (rgba == nullptr || width <= 0 || height <= 0 || size.nWidth <= 0 || size.nHeight <= 0)
        return {};
    std::vector<uint8_t> out(size_t(size.nWidth) * size_t(size.nHeight) * 3);
    uint8_t* dst = out.data();
    for (int y = 0; y < size.nHeight; ++y)
    {
        // Multiplying before dividing keeps the fraction: from 480 rows to 192, y = 3 takes row 7.
        // As y stays below size.nHeight, the row stays below height.
        const int64_t sy = int64_t(y) * height / size.nHeight;
        for (int x = 0; x < size.nWidth; ++x)
        {
            const int64_t sx = int64_t(x) * width / size.nWidth;
            const uint8_t* src = rgba + (sy * width + sx) * 4;
            *dst++ = src[2];
            *dst++ = src[1];
            *dst++ = src[0];
        }
    }
    return out;
}

void Lv_WriteProjectThumbnail(CLvArchive& ar, int width, int height, const uint8_t* pixels)
{
    ar << CLvString(kThumbMarker);
    const bool bImage = pixels != nullptr && width > 0 && height > 0 && width <= kProjectThumbWidthLimit &&
                        height <= kProjectThumbHeightLimit;
    if (!bImage)
    {
        ar << uint8_t(0) << uint8_t(0) << uint8_t(0) << uint8_t(0);
        return;
    }
    // Written as width % 255 and width / 255: every reader of this block expects that, not 256.
    ar << uint8_t(0) << uint8_t(width % 255) << uint8_t(width / 255) << uint8_t(height);
    ar.Write(pixels, uint32_t(size_t(width) * size_t(height) * 3));
}

void Lv_ReadProjectThumbnail(CLvArchive& ar, int& width, int& height, std::vector<uint8_t>& pixels)
{
    CLvString marker;
    ar >> marker;
    uint8_t count = 0, widthMod = 0, widthDiv = 0, h = 0;
    ar >> count >> widthMod >> widthDiv >> h;
    // Header bytes 129 and 1 give 1 x 255 + 129 = 384.
    width = int(widthDiv) * 255 + int(widthMod);
    height = h;
    // With only one side 0 the read goes on and empties pixels.
    if (width == 0 && height == 0)
        return;
    const uint64_t nPixels = uint64_t(width) * uint64_t(height);
    // Comes before the allocation, so a false size cannot reserve memory for absent bytes.
    ar.CheckRemaining(nPixels, 3);
    pixels.assign(size_t(nPixels) * 3, 0);
    if (!pixels.empty())
        ar.ReadBytes(pixels.data(), uint32_t(pixels.size()));
}
