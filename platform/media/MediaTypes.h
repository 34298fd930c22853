#pragma once
// Types shared by the still-image and movie interfaces of the media layer.
//
// Errors: every failure (missing file, unsupported or damaged data, a size beyond the limits, a
// failed write) is thrown as MediaError carrying a cause and the file name. A frame number past
// the end of a movie is not an error: MovieReader::ReadFrame answers false.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace lvmedia
{

// The output-type vocabulary shared by the authoring program, the renderer and the batch queue.
enum class OutputType : int
{
    Movie = 1,
    Bmp = 2,
    Jpeg = 3,
    Pict = 4,
    Png = 5,
    Photoshop = 6,
    Sgi = 7,
    Targa = 8,
    Tiff = 9,
};

enum class MediaErrorCause
{
    OpenFailed,  // the file cannot be opened or read
    Unsupported, // not a format this layer reads, or a codec it does not offer
    Corrupt,     // the data is damaged or cut short
    TooLarge,    // width, height or pixel count beyond the limits
    WriteFailed, // the output file or its encoder failed
    BadArgument, // a caller's value is out of range (size, quality, frame buffer)
};

class MediaError : public std::runtime_error
{
public:
    // what() is "PATH: WHAT", or WHAT alone when it names the path already.
    MediaError(MediaErrorCause eCause, const std::string& strPath, const std::string& strWhat);
    MediaErrorCause Cause() const { return m_eCause; }
    const std::string& Path() const { return m_strPath; }

private:
    MediaErrorCause m_eCause;
    std::string m_strPath;
};

// Images wider or higher than this are refused whatever the caller allows.
constexpr int kMaxImageSide = 16384;

struct ImageLimits
{
    // Pixel count a caller is prepared to hold; checked from the file's header before any pixels
    // are allocated. The default is the largest square the side limit allows.
    std::int64_t m_nMaxPixels = std::int64_t{kMaxImageSide} * kMaxImageSide;
};

// An RGBA picture owned by the caller: 4 bytes a pixel R, G, B, A, rows top first, no padding.
struct RgbaImage
{
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<std::uint8_t> m_arrPixels;
    bool m_bHasAlpha = false; // the file carries an alpha channel
    int m_nBitsPerPixel = 0;  // 32 with alpha, 24 for colour, 8 for grey or palette images
};

// A view of pixels to write: R, G, B, A bytes, m_nStride bytes from one row to the next, first row
// the top one. A negative stride with m_pPixels at the last row reads an OpenGL read-back (bottom
// row first) upright without a copy.
struct RgbaView
{
    const std::uint8_t* m_pPixels = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::ptrdiff_t m_nStride = 0;

    static RgbaView Of(const RgbaImage& image)
    {
        return {image.m_arrPixels.data(), image.m_nWidth, image.m_nHeight,
                static_cast<std::ptrdiff_t>(image.m_nWidth) * 4};
    }
    static RgbaView BottomUp(const std::uint8_t* pPixels, int nWidth, int nHeight)
    {
        const std::ptrdiff_t nRow = static_cast<std::ptrdiff_t>(nWidth) * 4;
        return {pPixels + nRow * (nHeight - 1), nWidth, nHeight, -nRow};
    }
};

// Throws TooLarge when a picture of nWidth x nHeight exceeds the side limit or the pixel cap,
// BadArgument when a side is not positive.
void CheckImageSize(int nWidth, int nHeight, const ImageLimits& limits, const std::string& strPath);

// Whether this process has started the image library (a still other than PNG, or an image read).
// It then keeps temporary files that only its own clean-up at exit removes.
bool ImageLibraryStarted();

} // namespace lvmedia
