#pragma once
// Writes one RGBA frame as a still image of one of the eight still output types.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MediaTypes.h"

class AtomicFile;
class FolderSyncs;

namespace lvmedia
{

// JPEG quality steps of the output dialogs: minimum, low, normal, high, maximum, lossless.
constexpr int kJpegQualityMin = 1;
constexpr int kJpegQualityMax = 6;
constexpr int kJpegQualityDefault = 4;

struct ImageWriteOptions
{
    bool m_bAlpha = false; // keep the alpha channel; honoured where the type carries one
    int m_nJpegQuality = kJpegQualityDefault;
    bool m_bCompress = false; // run-length for Targa and SGI, PackBits for TIFF; no effect elsewhere
};

struct StillTypeInfo
{
    OutputType m_eType;
    const char* m_pszName;      // "PNG"
    const char* m_pszExtension; // ".png"
    bool m_bAlpha;              // an alpha channel can be written
    bool m_bCompression;        // m_bCompress applies
    bool m_bQuality;            // m_nJpegQuality applies
};

class ImageWriter
{
public:
    // The eight still types in output-type order (2..9).
    static const StillTypeInfo* StillTypes(int* pnCount);
    // Null for OutputType::Movie.
    static const StillTypeInfo* FindStillType(OutputType eType);

    // The file's bytes, as Write would write them; safe on several threads at once. Throws like
    // Write (strPath only names the file in errors).
    static std::vector<std::uint8_t> Encode(const std::string& strPath, OutputType eType,
                                            const RgbaView& image, const ImageWriteOptions& options = {});

    // Writes bytes Encode made as Write writes them: beside the target, then renamed over it.
    // Throws MediaError (WriteFailed).
    static void WriteEncoded(const std::string& strPath, const std::vector<std::uint8_t>& arrBytes);

    // Writes the file (replacing one of that name). Throws MediaError: BadArgument for a movie type,
    // an empty view or a JPEG quality outside 1..6, WriteFailed when encoding or writing fails.
    static void Write(const std::string& strPath, OutputType eType, const RgbaView& image,
                      const ImageWriteOptions& options = {});

    // JPEG quality (1..100) that a quality step stands for.
    static int JpegQualityPercent(int nStep);
};

// A still's bytes written beside its target and on their way to the disk, waiting to take the
// target's name: a sequence encodes and writes its stills side by side, but names them one at
// a time in frame order. Dropped without PutInPlace, it leaves the target as it was and no
// file behind.
class StagedStill
{
public:
    // Throws MediaError (WriteFailed) when the file cannot be made or written.
    StagedStill(const std::string& strPath, const std::vector<std::uint8_t>& arrBytes);
    ~StagedStill();
    StagedStill(const StagedStill&) = delete;
    StagedStill& operator=(const StagedStill&) = delete;

    // Syncs the file and puts it under the target's name as WriteEncoded does, except that the
    // folder's new entry goes to the disk with the next sync of folders. Throws MediaError
    // (WriteFailed).
    void PutInPlace(FolderSyncs& folders);

private:
    std::unique_ptr<AtomicFile> m_pFile;
};

} // namespace lvmedia
