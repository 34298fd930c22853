/*
 * Holds RGBA pictures as tightly packed bytes, bottom row first, and compares them pixel by pixel.
 * A picture is filled, read from the current drawable or loaded from a PAM file; the PAM reader
 * and writer flip the rows between the two orders. Both text-returning comparisons go through the
 * same diff, give an empty string on a match and write pictures only on a mismatch.
 */
#include "GLTestImage.h"

#include "CGLDrawable.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{

// Far beyond any stage size, small enough that a damaged header cannot ask for gigabytes.
constexpr int kMaxPamSide = 16384;

// Byte position of a pixel, four bytes each: in a picture 10 wide, (3, 2) is at (2 * 10 + 3) * 4 =
// 92. The casts make the product a size_t rather than an int. With x = 0 and y = height it gives
// the size of the whole picture.
size_t Offset(int width, int x, int y)
{
    return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
}

std::string Describe(const SImageDiff& diff, int tolerance)
{
    std::ostringstream text;
    if (diff.bSizeDiffers)
    {
        text << "sizes differ";
    }
    else
    {
        text << diff.nPixelsOver << " pixels differ by more than " << tolerance << " (largest difference "
             << diff.nMaxDiff << ", first at " << diff.xFirst << "," << diff.yFirst
             << " counted from the bottom left)";
    }
    return text.str();
}

std::filesystem::path OutputDir()
{
    const char* dir = std::getenv("LV_TEST_OUTPUT_DIR");
    return dir != nullptr && *dir != '\0' ? std::filesystem::path(dir) : std::filesystem::current_path();
}

} // namespace

CTestImage::CTestImage(int width, int height, RGBA fill)
    : m_nWidth(std::max(width, 0)), m_nHeight(std::max(height, 0))
{
    // Negative sizes have become 0 by now, so they make an empty picture and not a huge
    // allocation.
    m_arrRGBA.resize(Offset(m_nWidth, 0, m_nHeight));
    FillRect(0, 0, m_nWidth, m_nHeight, fill);
}

RGBA CTestImage::Pixel(int x, int y) const
{
    // at() checks the byte offset, not x by itself, so x must stay below the width: in a picture
    // 10 wide with two rows, (10, 0) gives the pixel (0, 1).
    const std::uint8_t* pixel = &m_arrRGBA.at(Offset(m_nWidth, x, y));
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

void CTestImage::SetPixel(int x, int y, RGBA colour)
{
    std::copy(colour.begin(), colour.end(), &m_arrRGBA.at(Offset(m_nWidth, x, y)));
}

void CTestImage::FillRect(int x0, int y0, int x1, int y1, RGBA colour)
{
    // The clamps keep the unchecked indexing below inside the vector; a rectangle outside the
    // picture or given backwards fills nothing.
    x0 = std::clamp(x0, 0, m_nWidth);
    x1 = std::clamp(x1, 0, m_nWidth);
    y0 = std::clamp(y0, 0, m_nHeight);
    y1 = std::clamp(y1, 0, m_nHeight);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            std::copy(colour.begin(), colour.end(), &m_arrRGBA[Offset(m_nWidth, x, y)]);
}

CTestImage CTestImage::ReadBack(GLenum buffer)
{
    CGLDrawable* pDrawable = CGLDrawable::Current();
    if (pDrawable == nullptr)
        return {};
    CTestImage image(pDrawable->Width(), pDrawable->Height());
    GLenum oldBuffer = pDrawable->ReadBufferMode();
    pDrawable->ReadBuffer(buffer);
    pDrawable->ReadPixels(0, 0, image.m_nWidth, image.m_nHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                          image.m_arrRGBA.data());
    pDrawable->ReadBuffer(oldBuffer);
    return image;
}

bool WritePAM(const CTestImage& image, const std::filesystem::path& path)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file << "P7\nWIDTH " << image.Width() << "\nHEIGHT " << image.Height()
         << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    // The file is top row first; the picture is bottom row first.
    const size_t rowBytes = static_cast<size_t>(image.Width()) * 4;
    for (int y = image.Height() - 1; y >= 0; --y)
        file.write(reinterpret_cast<const char*>(image.Bytes().data() + y * rowBytes),
                   static_cast<std::streamsize>(rowBytes));
    // The flush brings out a write error, such as a full disk, that buffered bytes would otherwise
    // hide from the result.
    return static_cast<bool>(file.flush());
}

std::optional<CTestImage> ReadPAM(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    if (!(file >> magic) || magic != "P7")
        return std::nullopt;
    int width = -1, height = -1, depth = -1, maxval = -1;
    std::string tuple, key;
    while (file >> key && key != "ENDHDR")
    {
        if (key == "WIDTH")
            file >> width;
        else if (key == "HEIGHT")
            file >> height;
        else if (key == "DEPTH")
            file >> depth;
        else if (key == "MAXVAL")
            file >> maxval;
        else if (key == "TUPLTYPE")
            file >> tuple;
        else
            return std::nullopt;
    }
    // The get() takes the single newline after ENDHDR, so the next byte read is the first pixel's.
    // Header fields that never appeared still hold -1 or an empty string and are refused here.
    if (key != "ENDHDR" || file.get() != '\n' || width <= 0 || height <= 0 || width > kMaxPamSide ||
        height > kMaxPamSide || depth != 4 || maxval != 255 || tuple != "RGB_ALPHA")
        return std::nullopt;
    CTestImage image(width, height);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // The file's first row goes to index height - 1; a file that ends early gives no picture.
    for (int y = height - 1; y >= 0; --y)
        if (!file.read(reinterpret_cast<char*>(image.Bytes().data() + y * rowBytes),
                       static_cast<std::streamsize>(rowBytes)))
            return std::nullopt;
    return image;
}

SImageDiff DiffImages(const CTestImage& actual, const CTestImage& expected, int tolerance)
{
    SImageDiff diff;
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
    {
        // The other fields keep their defaults, so a pixel count of 0 means a match only when this
        // flag is false.
        diff.bSizeDiffers = true;
        return diff;
    }
    for (int y = 0; y < actual.Height(); ++y)
    {
        for (int x = 0; x < actual.Width(); ++x)
        {
            RGBA a = actual.Pixel(x, y);
            RGBA e = expected.Pixel(x, y);
            int pixelDiff = 0;
            // The largest channel difference counts, not the sum: (10, 20, 30, 255) against (12,
            // 20, 25, 255) gives 5, which is over a tolerance of 4 but within 5.
            for (int c = 0; c < 4; ++c)
                pixelDiff = std::max(pixelDiff, std::abs(int(a[c]) - int(e[c])));
            diff.nMaxDiff = std::max(diff.nMaxDiff, pixelDiff);
            if (pixelDiff > tolerance)
            {
                // The count is still 0 only at the first such pixel, so later ones leave its
                // position alone.
                if (diff.nPixelsOver++ == 0)
                {
                    diff.xFirst = x;
                    diff.yFirst = y;
                }
            }
        }
    }
    return diff;
}

std::string CompareImages(const CTestImage& actual, const CTestImage& expected, int tolerance,
                          const std::string& name)
{
    SImageDiff diff = DiffImages(actual, expected, tolerance);
    if (!diff.bSizeDiffers && diff.nPixelsOver == 0)
        return {};
    std::filesystem::path base = OutputDir() / name;
    WritePAM(actual, base.string() + ".actual.pam");
    WritePAM(expected, base.string() + ".expected.pam");
    return name + ": " + Describe(diff, tolerance) + "; pictures written as " + base.string() +
           ".actual.pam and .expected.pam";
}

std::string CompareWithGolden(const CTestImage& actual, const std::filesystem::path& golden, int tolerance)
{
    std::filesystem::path besides = golden;
    // Only the last extension is replaced: shape.pam gives shape.actual.pam, beside the golden
    // picture.
    besides.replace_extension(".actual.pam");
    std::optional<CTestImage> expected = ReadPAM(golden);
    SImageDiff diff;
    if (expected)
        diff = DiffImages(actual, *expected, tolerance);
    if (expected && !diff.bSizeDiffers && diff.nPixelsOver == 0)
        return {};
    WritePAM(actual, besides);
    std::string cause = expected ? Describe(diff, tolerance) : "golden picture unreadable";
    return golden.string() + ": " + cause + "; actual picture written as " + besides.string();
}
