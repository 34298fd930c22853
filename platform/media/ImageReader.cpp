#include "ImageReader.h"

#include <Magick++.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "MagickSetup.h"
#include "MediaFiles.h"
#include "PictCheck.h"

namespace lvmedia
{

namespace
{

struct StillCoder
{
    StillFormat m_eFormat;
    const char* m_pszCoder;
};

const StillCoder STILL_CODERS[] = {
    {StillFormat::Bmp, "BMP"},   {StillFormat::Jpeg, "JPEG"},     {StillFormat::Pict, "PICT"},
    {StillFormat::Png, "PNG"},   {StillFormat::Photoshop, "PSD"}, {StillFormat::Sgi, "SGI"},
    {StillFormat::Targa, "TGA"}, {StillFormat::Tiff, "TIFF"},     {StillFormat::Gif, "GIF"},
};

const char* CoderName(StillFormat eFormat)
{
    for (const StillCoder& coder : STILL_CODERS)
    {
        if (coder.m_eFormat == eFormat)
            return coder.m_pszCoder;
    }
    return "";
}

bool StartsWith(const std::vector<std::uint8_t>& arrData, std::size_t nOffset, const char* pszMagic,
                std::size_t nLength)
{
    return arrData.size() >= nOffset + nLength &&
           std::memcmp(arrData.data() + nOffset, pszMagic, nLength) == 0;
}

unsigned Word(const std::vector<std::uint8_t>& arrData, std::size_t nOffset)
{
    return arrData.size() >= nOffset + 2 ? (unsigned{arrData[nOffset]} << 8) | arrData[nOffset + 1] : 0xFFFFu;
}

// A picture's version opcode follows its size word and frame: 0x1101 for version 1, 0x0011 0x02FF
// for version 2. Files from the Mac carry a 512-byte header before it, others do not.
bool LooksLikePict(const std::vector<std::uint8_t>& arrData)
{
    for (const std::size_t nStart : {std::size_t{512}, std::size_t{0}})
    {
        const std::size_t nVersion = nStart + 10;
        if (Word(arrData, nVersion) == 0x1101 ||
            (Word(arrData, nVersion) == 0x0011 && Word(arrData, nVersion + 2) == 0x02FF))
        {
            return true;
        }
    }
    return false;
}

// Targa has no signature: a 2.0 file ends with one, older files are known by their extension and a
// header that makes sense.
bool LooksLikeTarga(const std::vector<std::uint8_t>& arrData, const std::string& strPath)
{
    static const char kFooter[] = "TRUEVISION-XFILE.";
    if (arrData.size() >= 26 && std::memcmp(arrData.data() + arrData.size() - 18, kFooter, 18) == 0)
    {
        return true;
    }
    const std::string strExt = LowerExtension(strPath);
    if (strExt != ".tga" && strExt != ".targa" && strExt != ".icb" && strExt != ".vda" && strExt != ".vst")
    {
        return false;
    }
    if (arrData.size() < 18)
        return false;
    const unsigned nMapType = arrData[1];
    const unsigned nImageType = arrData[2];
    const unsigned nDepth = arrData[16];
    const bool bKnownType = nImageType == 1 || nImageType == 2 || nImageType == 3 || nImageType == 9 ||
                            nImageType == 10 || nImageType == 11;
    return nMapType <= 1 && bKnownType &&
           (nDepth == 8 || nDepth == 15 || nDepth == 16 || nDepth == 24 || nDepth == 32);
}

StillFormat SniffFormat(const std::vector<std::uint8_t>& arrData, const std::string& strPath)
{
    if (StartsWith(arrData, 0, "\x89PNG\r\n\x1a\n", 8))
        return StillFormat::Png;
    if (StartsWith(arrData, 0, "\xFF\xD8\xFF", 3))
        return StillFormat::Jpeg;
    if (StartsWith(arrData, 0, "BM", 2) && arrData.size() >= 26)
        return StillFormat::Bmp;
    if (StartsWith(arrData, 0, "GIF87a", 6) || StartsWith(arrData, 0, "GIF89a", 6))
        return StillFormat::Gif;
    if (StartsWith(arrData, 0, "II*\0", 4) || StartsWith(arrData, 0, "MM\0*", 4))
        return StillFormat::Tiff;
    if (StartsWith(arrData, 0, "8BPS\0\1", 6))
        return StillFormat::Photoshop;
    if (StartsWith(arrData, 0, "\x01\xDA", 2))
        return StillFormat::Sgi;
    if (LooksLikePict(arrData))
        return StillFormat::Pict;
    if (LooksLikeTarga(arrData, strPath))
        return StillFormat::Targa;
    throw MediaError(
        MediaErrorCause::Unsupported, strPath,
        "not an image this program reads (BMP, GIF, JPEG, PICT, PNG, Photoshop, SGI, Targa or TIFF)");
}

std::uint32_t Be32(const std::vector<std::uint8_t>& arrData, std::size_t nOffset)
{
    return (std::uint32_t{arrData[nOffset]} << 24) | (std::uint32_t{arrData[nOffset + 1]} << 16) |
           (std::uint32_t{arrData[nOffset + 2]} << 8) | arrData[nOffset + 3];
}

// Why a PNG that the library could not decode has no picture, from its chunks: the file ends
// before its end chunk (cut off, as by a copy or a download that stopped), or it has no image
// data at all (a header alone). Empty when the chunks are whole: the data itself is damaged.
std::string PngStructureProblem(const std::vector<std::uint8_t>& arrData)
{
    const std::string strNoPixels = "the PNG image holds no pixels: the file has a header and no image data";
    const std::string strCut = "the PNG image is cut off: the file ends after " +
                               std::to_string(arrData.size()) + " bytes, before the image's end";
    std::size_t nPos = 8;
    bool bImageData = false;
    while (nPos + 8 <= arrData.size())
    {
        const std::uint64_t nLength = Be32(arrData, nPos);
        if (nPos + 12 + nLength > arrData.size())
            return strCut;
        bImageData = bImageData || std::memcmp(&arrData[nPos + 4], "IDAT", 4) == 0;
        if (std::memcmp(&arrData[nPos + 4], "IEND", 4) == 0)
            return bImageData ? std::string() : strNoPixels;
        nPos += 12 + nLength;
    }
    // The last whole chunk ends the file: a header alone has no pixels to lose.
    if (nPos == arrData.size() && !bImageData)
        return strNoPixels;
    return strCut;
}

// The library's text without its source location ("... @ error/cache.c/OpenPixelCache/4246") and
// its own name in front: the reason alone.
std::string LibraryReason(const std::string& strWhat)
{
    std::string strReason = strWhat;
    if (const std::size_t nAt = strReason.find(" @ "); nAt != std::string::npos)
        strReason.resize(nAt);
    // The client's name goes first, one word: "Magick: ", "LvRender: ".
    if (const std::size_t nColon = strReason.find(": ");
        nColon != std::string::npos && nColon < 40 && strReason.find(' ') > nColon)
        strReason.erase(0, nColon + 2);
    // The file name in the library's quotes ("`/a/b.png'") or empty quotes ("`'") adds nothing:
    // the message names the file.
    if (const std::size_t nQuote = strReason.find(" `"); nQuote != std::string::npos)
        strReason.resize(nQuote);
    while (!strReason.empty() && (strReason.back() == ' ' || strReason.back() == '.'))
        strReason.pop_back();
    return strReason.empty() ? std::string("the image library gave no reason") : strReason;
}

// The image is beyond what the library may hold, or what the process can get for the copy.
MediaError TooLargeForMemory(StillFormat eFormat, std::size_t nWidth, std::size_t nHeight,
                             const std::string& strPath)
{
    return MediaError(MediaErrorCause::TooLarge, strPath,
                      std::string("the ") + CoderName(eFormat) + " image of " + std::to_string(nWidth) +
                          " x " + std::to_string(nHeight) + " pixels is larger than memory allows");
}

int BitsPerPixel(const Magick::Image& image)
{
    if (image.matte())
        return 32;
    if (image.colorSpace() == MagickCore::GRAYColorspace || image.classType() == MagickCore::PseudoClass)
        return 8;
    return 24;
}

// Decodes (or with bPing only measures) the first image of the file with the coder its content
// names. Everything the library reports as an error becomes Corrupt; warnings are quieted.
struct HeaderSize
{
    std::size_t m_nWidth = 0;
    std::size_t m_nHeight = 0;
};

Magick::Image Decode(const std::vector<std::uint8_t>& arrData, StillFormat eFormat, bool bPing,
                     const std::string& strPath, HeaderSize header = {})
{
    Magick::Image image;
    image.quiet(true);
    image.subImage(0);
    image.subRange(1);
    image.magick(CoderName(eFormat));
    const Magick::Blob blob(arrData.data(), arrData.size());
    try
    {
        if (bPing)
        {
            image.ping(blob);
        }
        else
        {
            image.read(blob);
        }
    }
    catch (const Magick::ErrorResourceLimit& error)
    {
        // Measuring: the library's own width and height limits caught the header. Decoding a
        // size that passed our checks: the pixels do not fit the memory the library may use.
        if (!bPing && header.m_nWidth > 0 && header.m_nHeight > 0)
            throw TooLargeForMemory(eFormat, header.m_nWidth, header.m_nHeight, strPath);
        throw MediaError(MediaErrorCause::TooLarge, strPath,
                         std::string("the ") + CoderName(eFormat) +
                             " image is too large: " + LibraryReason(error.what()));
    }
    catch (const Magick::ErrorCache& error)
    {
        // The pixel cache could not be had in memory, mapped or on disk within the limits.
        if (header.m_nWidth > 0 && header.m_nHeight > 0)
            throw TooLargeForMemory(eFormat, header.m_nWidth, header.m_nHeight, strPath);
        throw MediaError(MediaErrorCause::TooLarge, strPath,
                         std::string("the ") + CoderName(eFormat) +
                             " image is larger than memory allows: " + LibraryReason(error.what()));
    }
    catch (const std::bad_alloc&)
    {
        throw TooLargeForMemory(eFormat, header.m_nWidth, header.m_nHeight, strPath);
    }
    catch (const Magick::Error& error)
    {
        if (eFormat == StillFormat::Png)
        {
            if (std::string strWhy = PngStructureProblem(arrData); !strWhy.empty())
                throw MediaError(MediaErrorCause::Corrupt, strPath, strWhy);
        }
        throw MediaError(MediaErrorCause::Corrupt, strPath,
                         std::string("cannot read the ") + CoderName(eFormat) +
                             " image: " + LibraryReason(error.what()));
    }
    if (image.columns() == 0 || image.rows() == 0)
    {
        // The coder gave up without an error (its warnings are quieted).
        if (eFormat == StillFormat::Png)
        {
            if (std::string strWhy = PngStructureProblem(arrData); !strWhy.empty())
                throw MediaError(MediaErrorCause::Corrupt, strPath, strWhy);
        }
        throw MediaError(MediaErrorCause::Corrupt, strPath,
                         std::string("the ") + CoderName(eFormat) +
                             " image holds no pixels: the file is cut off or damaged");
    }
    return image;
}

// Some coders know the alpha channel only once the pixels are decoded: TIFF reports it after the
// read, PICT never flags its 32-bit pixmaps although it decodes their alpha.
bool NeedsFullDecode(StillFormat eFormat)
{
    return eFormat == StillFormat::Tiff || eFormat == StillFormat::Pict;
}

bool AnyTransparent(const std::uint8_t* pAlpha, std::size_t nCount, std::size_t nStep)
{
    for (std::size_t i = 0; i < nCount; ++i)
    {
        if (pAlpha[i * nStep] != 255)
            return true;
    }
    return false;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& arrData, std::size_t nOffset)
{
    return std::uint32_t{arrData[nOffset]} | (std::uint32_t{arrData[nOffset + 1]} << 8) |
           (std::uint32_t{arrData[nOffset + 2]} << 16) | (std::uint32_t{arrData[nOffset + 3]} << 24);
}

unsigned Le16(const std::vector<std::uint8_t>& arrData, std::size_t nOffset)
{
    return unsigned{arrData[nOffset]} | (unsigned{arrData[nOffset + 1]} << 8);
}

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b)
{
    return (a + b - 1) / b;
}

// The fewest bytes in which a file of this format can hold the pixels its header claims, by
// the format's best possible compression; 0 where the format sets no such bound (TIFF's fax
// codings, BMP's run-lengths that may end the picture early, arithmetic-coded JPEG) or the
// header cannot be read here. A coder takes the memory for the whole picture before it finds
// the file short, so this is checked first.
std::uint64_t LeastBytesForPixels(const std::vector<std::uint8_t>& arrData, StillFormat eFormat,
                                  std::uint64_t nWidth, std::uint64_t nHeight)
{
    const std::uint64_t nPixels = nWidth * nHeight;
    const std::size_t nSize = arrData.size();
    switch (eFormat)
    {
    case StillFormat::Png: {
        // Deflate turns at most 258 bytes into 2 bits: no stream expands more than 1032 times.
        if (nSize < 33)
            return 0;
        const unsigned nDepth = arrData[24];
        const unsigned nColourType = arrData[25];
        const unsigned nChannels = nColourType == 2 ? 3 : nColourType == 4 ? 2 : nColourType == 6 ? 4 : 1;
        return CeilDiv(nPixels * nChannels * std::max(nDepth, 1u), 8) / 1032;
    }
    case StillFormat::Jpeg: {
        // A Huffman-coded scan spends at least one bit on every 8 x 8 block of a component.
        std::size_t nPos = 2;
        while (nPos + 4 <= nSize && arrData[nPos] == 0xFF)
        {
            const unsigned nMarker = arrData[nPos + 1];
            if (nMarker == 0xFF)
            {
                ++nPos;
                continue;
            }
            const std::size_t nLength = (std::size_t{arrData[nPos + 2]} << 8) | arrData[nPos + 3];
            const bool bFrame =
                nMarker >= 0xC0 && nMarker <= 0xCF && nMarker != 0xC4 && nMarker != 0xC8 && nMarker != 0xCC;
            if (!bFrame)
            {
                nPos += 2 + nLength;
                continue;
            }
            if (nMarker >= 0xC9 || nPos + 10 > nSize)
                return 0; // arithmetic coding
            const std::size_t nComponents = arrData[nPos + 9];
            if (nPos + 10 + 3 * nComponents > nSize)
                return 0;
            unsigned nMaxH = 1, nMaxV = 1;
            for (std::size_t i = 0; i < nComponents; ++i)
            {
                nMaxH = std::max(nMaxH, unsigned{arrData[nPos + 11 + 3 * i]} >> 4);
                nMaxV = std::max(nMaxV, unsigned{arrData[nPos + 11 + 3 * i]} & 15u);
            }
            std::uint64_t nBlocks = 0;
            for (std::size_t i = 0; i < nComponents; ++i)
            {
                const unsigned nH = std::max(unsigned{arrData[nPos + 11 + 3 * i]} >> 4, 1u);
                const unsigned nV = std::max(unsigned{arrData[nPos + 11 + 3 * i]} & 15u, 1u);
                nBlocks = std::max(nBlocks, CeilDiv(CeilDiv(nWidth * nH, nMaxH), 8) *
                                                CeilDiv(CeilDiv(nHeight * nV, nMaxV), 8));
            }
            return nBlocks / 8;
        }
        return 0;
    }
    case StillFormat::Gif:
        // An LZW code of at least 2 bits stands for at most 4096 pixels.
        return nPixels / (4096 * 4);
    case StillFormat::Bmp: {
        if (nSize < 34 || Le32(arrData, 14) < 40)
            return 0;
        const unsigned nBits = Le16(arrData, 28);
        const std::uint32_t nCompression = Le32(arrData, 30);
        if (nCompression != 0 && nCompression != 3 && nCompression != 6)
            return 0;
        // Rows are padded to 4 bytes; the last one need not be.
        const std::uint64_t nRow = CeilDiv(nWidth * nBits, 8);
        return nHeight == 0 ? 0 : CeilDiv(nWidth * nBits, 32) * 4 * (nHeight - 1) + nRow;
    }
    case StillFormat::Targa: {
        if (nSize < 18)
            return 0;
        const unsigned nType = arrData[2];
        const std::uint64_t nBytes = CeilDiv(std::max(unsigned{arrData[16]}, 8u), 8);
        if (nType == 1 || nType == 2 || nType == 3)
            return nPixels * nBytes;
        // A run-length packet: a count byte and one pixel for up to 128 pixels.
        return CeilDiv(nPixels, 128) * (1 + nBytes);
    }
    case StillFormat::Sgi: {
        if (nSize < 12)
            return 0;
        const std::uint64_t nBytes = std::max(unsigned{arrData[3]}, 1u);
        const std::uint64_t nChannels =
            std::max((std::uint64_t{arrData[10]} << 8) | arrData[11], std::uint64_t{1});
        if (arrData[2] == 0)
            return 512 + nPixels * nChannels * nBytes;
        // Run-length rows may share their data, but each row of each channel has its start and
        // its length in the tables, and a row holds runs of at most 127 pixels.
        return 512 + 8 * nHeight * nChannels + CeilDiv(nWidth, 127) * (1 + nBytes);
    }
    case StillFormat::Photoshop: {
        if (nSize < 26)
            return 0;
        const std::uint64_t nChannels =
            std::max((std::uint64_t{arrData[12]} << 8) | arrData[13], std::uint64_t{1});
        const std::uint64_t nDepth =
            std::max((std::uint64_t{arrData[22]} << 8) | arrData[23], std::uint64_t{1});
        // Colour mode data, resources, then layers: each a length and its bytes; then the
        // merged picture's compression.
        std::uint64_t nPos = 26;
        for (int i = 0; i < 3; ++i)
        {
            if (nPos + 4 > nSize)
                return 0;
            nPos += 4 + Be32(arrData, static_cast<std::size_t>(nPos));
        }
        if (nPos + 2 > nSize)
            return 0;
        const unsigned nCompression = (unsigned{arrData[nPos]} << 8) | arrData[nPos + 1];
        const std::uint64_t nRowBytes = CeilDiv(nWidth * nDepth, 8);
        if (nCompression == 0)
            return nPos + 2 + nRowBytes * nHeight * nChannels;
        if (nCompression == 1) // PackBits: a count and a byte for up to 128 bytes, each row's length first
            return nPos + 2 + nHeight * nChannels * (2 + CeilDiv(nRowBytes, 128) * 2);
        if (nCompression == 2 || nCompression == 3)
            return nPos + 2 + nRowBytes * nHeight * nChannels / 1032;
        return 0;
    }
    case StillFormat::Tiff:
    case StillFormat::Pict:
        return 0;
    }
    return 0;
}

// Refuses a file too short to hold the pixels its header claims, before they are decoded.
void CheckFileCanHoldPixels(const std::vector<std::uint8_t>& arrData, StillFormat eFormat,
                            std::uint64_t nWidth, std::uint64_t nHeight, const std::string& strPath)
{
    const std::uint64_t nLeast = LeastBytesForPixels(arrData, eFormat, nWidth, nHeight);
    if (nLeast <= arrData.size())
        return;
    throw MediaError(MediaErrorCause::Corrupt, strPath,
                     std::string("the ") + CoderName(eFormat) + " image is cut off: its header claims " +
                         std::to_string(nWidth) + " x " + std::to_string(nHeight) +
                         " pixels, which need at least " + std::to_string(nLeast) +
                         " bytes, and the file holds " + std::to_string(arrData.size()));
}

// Measures the file from its header, refuses sizes beyond the limits, then decodes it.
Magick::Image DecodeChecked(const std::vector<std::uint8_t>& arrData, StillFormat eFormat,
                            const ImageLimits& limits, const std::string& strPath)
{
    if (eFormat == StillFormat::Pict)
        CheckPictPixelMaps(arrData, limits, strPath);
    const Magick::Image header = Decode(arrData, eFormat, true, strPath);
    CheckImageSize(static_cast<int>(std::min<std::size_t>(header.columns(), 1u << 30)),
                   static_cast<int>(std::min<std::size_t>(header.rows(), 1u << 30)), limits, strPath);
    CheckFileCanHoldPixels(arrData, eFormat, header.columns(), header.rows(), strPath);
    Magick::Image image = Decode(arrData, eFormat, false, strPath, {header.columns(), header.rows()});
    if (image.columns() != header.columns() || image.rows() != header.rows())
    {
        throw MediaError(MediaErrorCause::Corrupt, strPath, "the image's size differs from its header");
    }
    return image;
}

ImageInfo Describe(const Magick::Image& image, StillFormat eFormat, bool bAlpha)
{
    ImageInfo info;
    info.m_eFormat = eFormat;
    info.m_nWidth = static_cast<int>(image.columns());
    info.m_nHeight = static_cast<int>(image.rows());
    info.m_bHasAlpha = bAlpha;
    info.m_nBitsPerPixel = bAlpha ? 32 : BitsPerPixel(image);
    return info;
}

} // namespace

ImageInfo ImageReader::Ping(const std::string& strPath, const ImageLimits& limits)
{
    EnsureMagick();
    const std::vector<std::uint8_t> arrData = ReadWholeFile(strPath);
    const StillFormat eFormat = SniffFormat(arrData, strPath);
    if (!NeedsFullDecode(eFormat))
    {
        const Magick::Image header = Decode(arrData, eFormat, true, strPath);
        return Describe(header, eFormat, header.matte());
    }
    Magick::Image image = DecodeChecked(arrData, eFormat, limits, strPath);
    bool bAlpha = image.matte();
    if (!bAlpha && eFormat == StillFormat::Pict)
    {
        std::vector<std::uint8_t> arrAlpha(image.columns() * image.rows());
        image.write(0, 0, image.columns(), image.rows(), "A", MagickCore::CharPixel, arrAlpha.data());
        bAlpha = AnyTransparent(arrAlpha.data(), arrAlpha.size(), 1);
    }
    return Describe(image, eFormat, bAlpha);
}

RgbaImage ImageReader::Read(const std::string& strPath, const ImageLimits& limits)
{
    EnsureMagick();
    const std::vector<std::uint8_t> arrData = ReadWholeFile(strPath);
    const StillFormat eFormat = SniffFormat(arrData, strPath);
    Magick::Image image = DecodeChecked(arrData, eFormat, limits, strPath);
    // Pixels are handed out as R, G, B; a CMYK or Lab file is converted first (grey is read as
    // equal R, G and B by the export itself).
    const MagickCore::ColorspaceType eSpace = image.colorSpace();
    if (eSpace != MagickCore::sRGBColorspace && eSpace != MagickCore::RGBColorspace &&
        eSpace != MagickCore::GRAYColorspace)
    {
        image.colorSpace(MagickCore::sRGBColorspace);
    }

    RgbaImage result;
    result.m_nWidth = static_cast<int>(image.columns());
    result.m_nHeight = static_cast<int>(image.rows());
    try
    {
        result.m_arrPixels.resize(static_cast<std::size_t>(result.m_nWidth) * result.m_nHeight * 4);
        image.write(0, 0, image.columns(), image.rows(), "RGBA", MagickCore::CharPixel,
                    result.m_arrPixels.data());
    }
    catch (const std::bad_alloc&)
    {
        throw TooLargeForMemory(eFormat, image.columns(), image.rows(), strPath);
    }
    catch (const Magick::ErrorResourceLimit&)
    {
        throw TooLargeForMemory(eFormat, image.columns(), image.rows(), strPath);
    }
    catch (const Magick::ErrorCache&)
    {
        throw TooLargeForMemory(eFormat, image.columns(), image.rows(), strPath);
    }
    catch (const Magick::Error& error)
    {
        throw MediaError(MediaErrorCause::Corrupt, strPath,
                         std::string("cannot convert the image: ") + LibraryReason(error.what()));
    }
    bool bAlpha = image.matte();
    if (!bAlpha && eFormat == StillFormat::Pict)
    {
        bAlpha = AnyTransparent(result.m_arrPixels.data() + 3, result.m_arrPixels.size() / 4, 4);
    }
    else if (!bAlpha)
    {
        // Coders of opaque pictures may leave the library's alpha plane as they found it.
        for (std::size_t i = 3; i < result.m_arrPixels.size(); i += 4)
            result.m_arrPixels[i] = 255;
    }
    result.m_bHasAlpha = bAlpha;
    result.m_nBitsPerPixel = bAlpha ? 32 : BitsPerPixel(image);
    return result;
}

bool ImageReader::IsCoderAllowed(const std::string& strCoder)
{
    EnsureMagick();
    return MagickCore::IsRightsAuthorized(MagickCore::CoderPolicyDomain, MagickCore::ReadPolicyRights,
                                          strCoder.c_str()) != MagickCore::MagickFalse;
}

} // namespace lvmedia
