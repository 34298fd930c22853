/*
 * Changes RGBA pictures of four bytes a pixel in place, for opaque output, a separately drawn
 * alpha picture or interlaced fields.
 */
#include "FramePixels.h"

#include <algorithm>
#include <cstring>

void SetOpaque(uint8_t* pRgba, size_t nPixels)
{
    for (size_t i = 0; i < nPixels; ++i)
        pRgba[4 * i + 3] = 255;
}

void CombineAlpha(uint8_t* pRgba, const uint8_t* pAlpha, size_t nPixels, bool bKeepBlack)
{
    for (size_t i = 0; i < nPixels; ++i)
    {
        uint8_t* p = pRgba + 4 * i;
        const unsigned a = pAlpha[i];
        // Alpha 0 would divide by zero. Colour 64 at alpha 128 becomes 127; 200 at 100 would reach
        // 510 and stops at 255.
        if (!bKeepBlack && a > 0)
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::min(255u, p[c] * 255u / a));
        p[3] = uint8_t(a);
    }
}

void InterleaveFields(uint8_t* pSecond, const uint8_t* pFirst, int nRows, size_t nRowBytes, bool bUpperFirst)
{
    for (int r = bUpperFirst ? 1 : 0; r < nRows; r += 2)
        std::memcpy(pSecond + size_t(r) * nRowBytes, pFirst + size_t(r) * nRowBytes, nRowBytes);
}
