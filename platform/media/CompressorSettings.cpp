/*
 * Packs a movie codec and quality into a byte block, unpacks it again, and moves such blocks to
 * and from files. Decoding is the one gate: both the alpha query and the file loader go through
 * it, so they accept the same blocks. Saving does not decode, so a bad block is only noticed when
 * it is read back.
 */
#include "CompressorSettings.h"

#include "AtomicFile.h"
#include "RenderFileBytes.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace
{
constexpr uint32_t kMagic = 0x53437674; // "LvCS" read as little-endian bytes
constexpr uint32_t kLayout = 1;
} // namespace

std::vector<uint8_t> EncodeCompressorSettings(const SCompressorSettings& settings)
{
    CByteWriter out;
    out.U32(kMagic);
    out.U32(kLayout);
    out.U32(uint32_t(settings.eCodec));
    out.U32(uint32_t(settings.nQuality));
    return out.Data();
}

bool DecodeCompressorSettings(std::span<const uint8_t> block, SCompressorSettings& settings,
                              std::string& strError)
{
    CByteReader in(block);
    uint32_t nMagic = 0, nLayout = 0, nCodec = 0, nQuality = 0;
    in.U32(nMagic);
    in.U32(nLayout);
    in.U32(nCodec);
    in.U32(nQuality);
    // One check covers all four reads, so a block shorter than 16 bytes stops here; bytes beyond
    // the sixteenth are ignored.
    if (in.Failed())
    {
        strError = "the compressor settings are cut short";
        return false;
    }
    if (nMagic != kMagic || nLayout != kLayout)
    {
        strError = "not compressor settings of this renderer";
        return false;
    }
    // Ids above INT32_MAX skip the lookup, so none is cast to a negative codec value.
    const lvmedia::MovieCodecInfo* pInfo =
        nCodec <= uint32_t(INT32_MAX) ? lvmedia::FindMovieCodec(lvmedia::MovieCodec(nCodec)) : nullptr;
    if (!pInfo)
    {
        strError = "unknown movie codec " + std::to_string(nCodec);
        return false;
    }
    // Compared while still unsigned: 0xFFFFFFFF is refused as too large instead of becoming -1.
    if (nQuality < uint32_t(lvmedia::kMovieQualityMin) || nQuality > uint32_t(lvmedia::kMovieQualityMax))
    {
        strError = "movie quality " + std::to_string(nQuality) + " is outside 1..5";
        return false;
    }
    // Written only after every check, so a refused block leaves the caller's settings as they
    // were.
    settings.eCodec = pInfo->m_eCodec;
    settings.nQuality = int(nQuality);
    return true;
}

bool CompressorCarriesAlpha(std::span<const uint8_t> block)
{
    SCompressorSettings settings;
    std::string strError;
    if (!DecodeCompressorSettings(block, settings, strError))
        return false;
    // The lookup cannot return null here, since decoding has just found this codec.
    return lvmedia::FindMovieCodec(settings.eCodec)->m_bAlpha;
}

bool LoadCompressorSettingsFile(const std::string& strPath, std::vector<uint8_t>& arrBlock,
                                std::string& strError)
{
    return ReadAndDecodeSmallFile(
        strPath, 4 + kMaxCompressorSettingsBytes,
        [&arrBlock](std::span<const uint8_t> bytes, std::string& strReason) {
            CByteReader in(bytes);
            uint32_t nSize = 0;
            std::vector<uint8_t> arrRead;
            SCompressorSettings settings;
            // The size is held against the bytes left before the block is read.
            if (!in.U32(nSize) || nSize > in.Remaining() || !in.Bytes(arrRead, nSize))
            {
                strReason = "the compressor settings are cut short";
                return false;
            }
            if (!DecodeCompressorSettings(arrRead, settings, strReason))
                return false;
            arrBlock = std::move(arrRead);
            return true;
        },
        strError);
}

bool SaveCompressorSettingsFile(const std::string& strPath, std::span<const uint8_t> block,
                                std::string& strError)
{
    // An empty block becomes a bare zero size, which loading refuses.
    CByteWriter out;
    out.U32(uint32_t(block.size()));
    out.Bytes(block);
    return SaveFileAtomically(strPath, out.Data().data(), out.Data().size(), &strError);
}
