#include "ImageWriter.h"

#include <Magick++.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "AtomicFile.h"
#include "Folders.h"
#include "MagickSetup.h"
#include "MediaFiles.h"
#include "PngEncoder.h"
#include "UniqueFd.h"

namespace lvmedia
{

namespace
{

struct StillTypeCoder
{
    StillTypeInfo m_info;
    const char* m_pszCoder;      // coder for an opaque picture
    const char* m_pszAlphaCoder; // coder when the alpha channel is kept
};

// BMP3 is the plain 24-bit bitmap every reader knows; PNG24 and PNG32 pin the PNG colour type
// instead of letting the library pick a palette or grey form from the picture's content.
const StillTypeCoder STILL_TYPES[] = {
    {{OutputType::Bmp, "BMP", ".bmp", false, false, false}, "BMP3", "BMP3"},
    {{OutputType::Jpeg, "JPEG", ".jpg", false, false, true}, "JPEG", "JPEG"},
    {{OutputType::Pict, "PICT", ".pct", true, false, false}, "PICT", "PICT"},
    {{OutputType::Png, "PNG", ".png", true, false, false}, "PNG24", "PNG32"},
    {{OutputType::Photoshop, "Photoshop", ".psd", false, false, false}, "PSD", "PSD"},
    {{OutputType::Sgi, "SGI", ".sgi", true, true, false}, "SGI", "SGI"},
    {{OutputType::Targa, "Targa", ".tga", true, true, false}, "TGA", "TGA"},
    {{OutputType::Tiff, "TIFF", ".tif", true, true, false}, "TIFF", "TIFF"},
};

const StillTypeInfo STILL_TYPE_INFOS[] = {
    STILL_TYPES[0].m_info, STILL_TYPES[1].m_info, STILL_TYPES[2].m_info, STILL_TYPES[3].m_info,
    STILL_TYPES[4].m_info, STILL_TYPES[5].m_info, STILL_TYPES[6].m_info, STILL_TYPES[7].m_info,
};

// The steps stand for the exporter qualities minimum, low, normal, high, maximum and lossless.
// JPEG has no lossless mode in the baseline coder; the last step is quality 100 without chroma
// subsampling, the closest a baseline reader can decode.
const int JPEG_QUALITY_PERCENT[kJpegQualityMax] = {25, 50, 75, 90, 98, 100};

const StillTypeCoder* FindCoder(OutputType eType)
{
    for (const StillTypeCoder& type : STILL_TYPES)
    {
        if (type.m_info.m_eType == eType)
            return &type;
    }
    return nullptr;
}

// The library takes packed rows, top first: a view with another stride is packed first.
// The image library's TIFF coder cannot finish some pictures in memory: when the encoded bytes
// reach about 64 KiB just as it writes its directory (a plain 2048 x 1024 frame with alpha and
// run-length compression, as an empty first frame is), it fails with "IO error writing tag data".
// The same picture written to a file is whole, so it goes through a private temporary file.
std::vector<std::uint8_t> EncodeThroughFile(Magick::Image& image, const std::string& strCoder)
{
    std::string strFolder;
    if (!FindFolder(LvFolder::kTemporary, strFolder, false))
        strFolder = "/tmp";
    std::string strName = strFolder + "/lv-encode-XXXXXX";
    const UniqueFd fd(mkostemp(strName.data(), O_CLOEXEC));
    if (!fd.IsValid())
        throw Magick::ErrorFileOpen(std::string("no temporary file for the encoder: ") +
                                    std::strerror(errno));
    struct SRemove
    {
        const std::string& m_strName;
        ~SRemove() { unlink(m_strName.c_str()); }
    } remove{strName};
    image.write(strCoder + ":" + strName);
    struct stat st
    {
    };
    if (fstat(fd.Get(), &st) != 0)
        throw Magick::ErrorFileOpen(std::string("cannot read the encoded file: ") + std::strerror(errno));
    std::vector<std::uint8_t> arrBytes(static_cast<std::size_t>(st.st_size));
    std::size_t nDone = 0;
    while (nDone < arrBytes.size())
    {
        const ssize_t n =
            pread(fd.Get(), arrBytes.data() + nDone, arrBytes.size() - nDone, static_cast<off_t>(nDone));
        if (n <= 0)
            throw Magick::ErrorFileOpen(std::string("cannot read the encoded file: ") + std::strerror(errno));
        nDone += static_cast<std::size_t>(n);
    }
    return arrBytes;
}

Magick::Image Constitute(const RgbaView& view)
{
    const std::size_t nRow = static_cast<std::size_t>(view.m_nWidth) * 4;
    if (view.m_nStride == static_cast<std::ptrdiff_t>(nRow))
    {
        return Magick::Image(view.m_nWidth, view.m_nHeight, "RGBA", MagickCore::CharPixel, view.m_pPixels);
    }
    std::vector<std::uint8_t> arrPacked(nRow * view.m_nHeight);
    for (int y = 0; y < view.m_nHeight; ++y)
    {
        std::memcpy(arrPacked.data() + nRow * y, view.m_pPixels + view.m_nStride * y, nRow);
    }
    return Magick::Image(view.m_nWidth, view.m_nHeight, "RGBA", MagickCore::CharPixel, arrPacked.data());
}

} // namespace

const StillTypeInfo* ImageWriter::StillTypes(int* pnCount)
{
    *pnCount = static_cast<int>(std::size(STILL_TYPE_INFOS));
    return STILL_TYPE_INFOS;
}

const StillTypeInfo* ImageWriter::FindStillType(OutputType eType)
{
    const StillTypeCoder* pType = FindCoder(eType);
    return pType ? &pType->m_info : nullptr;
}

int ImageWriter::JpegQualityPercent(int nStep)
{
    if (nStep < kJpegQualityMin || nStep > kJpegQualityMax)
    {
        throw MediaError(MediaErrorCause::BadArgument, "",
                         "JPEG quality step " + std::to_string(nStep) + " is not 1 to 6");
    }
    return JPEG_QUALITY_PERCENT[nStep - 1];
}

std::vector<std::uint8_t> ImageWriter::Encode(const std::string& strPath, OutputType eType,
                                              const RgbaView& view, const ImageWriteOptions& options)
{
    const StillTypeCoder* pType = FindCoder(eType);
    if (pType == nullptr)
    {
        throw MediaError(MediaErrorCause::BadArgument, strPath, "a movie is not a still image type");
    }
    if (view.m_pPixels == nullptr)
    {
        throw MediaError(MediaErrorCause::BadArgument, strPath, "no pixels to write");
    }
    CheckImageSize(view.m_nWidth, view.m_nHeight, {}, strPath);
    const std::ptrdiff_t nRow = static_cast<std::ptrdiff_t>(view.m_nWidth) * 4;
    if (view.m_nStride < nRow && view.m_nStride > -nRow)
    {
        throw MediaError(MediaErrorCause::BadArgument, strPath, "row stride is shorter than a row");
    }
    if (pType->m_info.m_bQuality)
        JpegQualityPercent(options.m_nJpegQuality);
    if (eType == OutputType::Png)
        return EncodePng(strPath, view, options.m_bAlpha);
    return EncodeWithMagick(strPath, eType, view, options);
}

std::vector<std::uint8_t> EncodeWithMagick(const std::string& strPath, OutputType eType, const RgbaView& view,
                                           const ImageWriteOptions& options)
{
    const StillTypeCoder* pType = FindCoder(eType);
    const int nJpegPercent =
        pType->m_info.m_bQuality ? ImageWriter::JpegQualityPercent(options.m_nJpegQuality) : 0;
    const bool bAlpha = options.m_bAlpha && pType->m_info.m_bAlpha;
    EnsureMagick();
    Magick::Blob blob;
    try
    {
        Magick::Image image = Constitute(view);
        image.quiet(true);
        image.depth(8);
        image.matte(bAlpha);
        if (pType->m_info.m_bCompression)
        {
            image.compressType(options.m_bCompress ? MagickCore::RLECompression : MagickCore::NoCompression);
        }
        switch (eType)
        {
        case OutputType::Jpeg:
            image.quality(static_cast<std::size_t>(nJpegPercent));
            image.defineValue("jpeg", "sampling-factor", nJpegPercent >= 98 ? "1x1" : "2x2");
            break;
        case OutputType::Png:
            // zlib level 4 with per-row adaptive filters: a 1080p frame in about a quarter of the time
            // of the library's default level 7, for files some 12% larger.
            image.quality(45);
            break;
        case OutputType::Targa:
            // Stored top row first and marked so, which every Targa reader shows upright.
            image.orientation(MagickCore::TopLeftOrientation);
            break;
        default:
            break;
        }
        image.magick(bAlpha ? pType->m_pszAlphaCoder : pType->m_pszCoder);
        if (eType == OutputType::Tiff)
            return EncodeThroughFile(image, bAlpha ? pType->m_pszAlphaCoder : pType->m_pszCoder);
        image.write(&blob);
    }
    catch (const Magick::Error& error)
    {
        throw MediaError(MediaErrorCause::WriteFailed, strPath,
                         std::string("cannot encode the ") + pType->m_info.m_pszName +
                             " image: " + error.what());
    }
    const auto* pBytes = static_cast<const std::uint8_t*>(blob.data());
    return std::vector<std::uint8_t>(pBytes, pBytes + blob.length());
}

void ImageWriter::WriteEncoded(const std::string& strPath, const std::vector<std::uint8_t>& arrBytes)
{
    WriteWholeFile(strPath, arrBytes.data(), arrBytes.size());
}

StagedStill::StagedStill(const std::string& strPath, const std::vector<std::uint8_t>& arrBytes)
    : m_pFile(std::make_unique<AtomicFile>(strPath))
{
    // A sequence writes many stills into one folder, from several threads.
    m_pFile->RemoveLeftoversOncePerFolder();
    if (!m_pFile->Open() || !m_pFile->Write(arrBytes.data(), arrBytes.size()) || !m_pFile->StartWriteOut())
        throw MediaError(MediaErrorCause::WriteFailed, m_pFile->Target(), m_pFile->Error());
}

StagedStill::~StagedStill() = default;

void StagedStill::PutInPlace(FolderSyncs& folders)
{
    if (!m_pFile->Commit(&folders))
        throw MediaError(MediaErrorCause::WriteFailed, m_pFile->Target(), m_pFile->Error());
}

void ImageWriter::Write(const std::string& strPath, OutputType eType, const RgbaView& view,
                        const ImageWriteOptions& options)
{
    WriteEncoded(strPath, Encode(strPath, eType, view, options));
}

} // namespace lvmedia
