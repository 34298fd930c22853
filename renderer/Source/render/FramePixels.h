// The pixel work between the read-back and the writer: interleaving two fields, the alpha
// channel with or without black kept, and opaque output.
#pragma once

#include <cstddef>
#include <cstdint>

// Every alpha byte of n RGBA pixels becomes 255.
void SetOpaque(uint8_t* pRgba, size_t nPixels);

// Keep black on: each pixel's alpha becomes the alpha picture's byte. Keep black off: the
// colour is un-premultiplied, c := min(255, c x 255 / a) for a > 0 (integer division), and
// the alpha becomes a; a pixel of alpha 0 keeps its colour bytes.
void CombineAlpha(uint8_t* pRgba, const uint8_t* pAlpha, size_t nPixels, bool bKeepBlack);

// Rows s, s + 2, ... of the first field's picture replace those of the second field's
// picture (s = 1 with the upper field first, else 0); rows are counted as they were read
// back, bottom row first. nRowBytes is the length of one row.
void InterleaveFields(uint8_t* pSecond, const uint8_t* pFirst, int nRows, size_t nRowBytes, bool bUpperFirst);
