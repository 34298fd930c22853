#pragma once
// Pictures for tests of GL drawing: read a buffer of the current drawable back, build the
// expected picture, compare with a tolerance, and keep both pictures as PAM files (which
// every image viewer and converter reads) when they differ.
#include "LvGL.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using RGBA = std::array<std::uint8_t, 4>;

class CTestImage
{
public:
    CTestImage() = default;
    CTestImage(int width, int height, RGBA fill = {0, 0, 0, 0});

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    // Rows bottom first, as GL reads them; (0, 0) is the bottom-left pixel.
    RGBA Pixel(int x, int y) const;
    void SetPixel(int x, int y, RGBA colour);
    // Pixels x0 <= x < x1, y0 <= y < y1, clipped to the picture.
    void FillRect(int x0, int y0, int x1, int y1, RGBA colour);
    const std::vector<std::uint8_t>& Bytes() const { return m_arrRGBA; }
    std::vector<std::uint8_t>& Bytes() { return m_arrRGBA; }

    // The whole of GL_FRONT or GL_BACK of the current drawable; the read buffer is kept.
    static CTestImage ReadBack(GLenum buffer);

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<std::uint8_t> m_arrRGBA;
};

bool WritePAM(const CTestImage& image, const std::filesystem::path& path);
// Accepts what WritePAM writes (RGB_ALPHA, 8 bits); anything else gives no picture.
std::optional<CTestImage> ReadPAM(const std::filesystem::path& path);

struct SImageDiff
{
    bool bSizeDiffers = false;
    int nMaxDiff = 0;             // largest difference of any channel
    long nPixelsOver = 0;         // pixels with a channel differing by more than the tolerance
    int xFirst = -1, yFirst = -1; // the first of them, bottom row first
};
SImageDiff DiffImages(const CTestImage& actual, const CTestImage& expected, int tolerance);

// Empty when every channel of every pixel is within the tolerance. Otherwise a description
// of the difference, and both pictures are written as NAME.actual.pam and NAME.expected.pam
// into $LV_TEST_OUTPUT_DIR (else the working directory).
std::string CompareImages(const CTestImage& actual, const CTestImage& expected, int tolerance,
                          const std::string& name);
// The same against a golden picture; on failure the actual picture goes beside it as
// STEM.actual.pam.
std::string CompareWithGolden(const CTestImage& actual, const std::filesystem::path& golden, int tolerance);
