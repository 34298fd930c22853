// One frame image of a shape: RGBA bytes (colour frame) or one alpha byte a pixel, rows
// without padding, the first row being texture row 0.
#pragma once

#include "CLvObject.h"
#include "CLvString.h"

#include <cstddef>

class CTexture : public CLvObject
{
    LV_DECLARE_SERIAL(CTexture)

public:
    // Largest width or height a stored frame may have; no texture unit takes more, and the
    // limit keeps a damaged size from asking for gigabytes.
    static constexpr int kMaxSide = 8192;

    CTexture() = default;
    // Deep copy: a new pixel buffer with the source's bytes.
    explicit CTexture(CTexture* src);
    ~CTexture() override;
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    // Bytes of the image: row bytes x height (0 when either is not positive).
    size_t GetImageBytes() const;
    // Gives the frame a new zero-filled image of width x height in the kind bColor says;
    // false (and no image) when the size is out of range or memory runs out.
    bool AllocatePixels(int width, int height, int bColor);
    // Same size, kind and pixel bytes; a frame without pixels equals only another without.
    bool IsEqual(const CTexture& other) const;

    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nRowBytes = 0;
    int m_nDepth = 0;
    unsigned char* m_pPixels = nullptr; // C heap, owned
    CLvString m_strName = "New Shape";
    int m_bColor = 0;

private:
    void FreePixels();
};
