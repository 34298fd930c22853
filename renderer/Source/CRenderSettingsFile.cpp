/*
 * Converts the render settings to a flat record, the record to bytes, and the bytes back to a
 * record, with file access on top. Saving runs through RecordFromSettings and
 * EncodeRenderSettings. Reading stops at the record, so its caller has to check the values and
 * apply them. Both directions share one field list, which keeps their order and widths the same.
 */
#include "CRenderSettingsFile.h"

#include "AtomicFile.h"
#include "Folders.h"
#include "RenderFileBytes.h"

namespace
{
const char* const kSettingsFileName = "com.sparkwright.rsettings.ps3";

// Fields 5 to 19 in file order; the one list both directions walk.
template <class F>
void ForEachValue(SRenderSettingsRecord& r, F&& f)
{
    // The type of each record field selects its stored width. As the file has no version, a
    // changed order or type here would make existing files read wrongly.
    f(r.nPlayFirst);
    f(r.nPlayLast);
    f(r.nFieldRender);
    f(r.nUpperFirst);
    f(r.nMotionBlur);
    f(r.nHQBlur);
    f(r.bSaveAlpha);
    f(r.nKeepBlack);
    f(r.bShrink);
    f(r.fAlphaThreshold);
    f(r.bAlphaOver);
    f(r.bPreview);
    f(r.bLog);
    f(r.nOutputType);
    f(r.nImageQuality);
}

// An upper bound, not the exact size: all 15 values are counted as 4 bytes, though five of them
// take one. That gives 60 bytes instead of 45, after two paths of at most 1027 bytes with their
// lengths.
constexpr size_t kMaxFileSize = 2 * (4 + kMaxSettingsPathLength) + 15 * 4 + 4 + kMaxCompressorSettingsBytes;
} // namespace

std::string DefaultRenderSettingsPath()
{
    std::string strFolder;
    if (!FindFolder(LvFolder::kPreferences, strFolder))
        return {};
    return strFolder + "/" + kSettingsFileName;
}

// Signed values are stored by their bit pattern, so frame -1 becomes 4294967295 and turns back
// into -1 when cast to int32_t. The shrink amount is not stored, because it can be worked out from
// the threshold.
SRenderSettingsRecord RecordFromSettings(const CRenderSettings& s)
{
    SRenderSettingsRecord r;
    r.strProjectPath = s.m_strProjectPath;
    r.strOutputPath = s.m_strOutputPath;
    r.nPlayFirst = uint32_t(s.m_nPlayFirst);
    r.nPlayLast = uint32_t(s.m_nPlayLast);
    r.nFieldRender = uint32_t(s.m_nFieldRender);
    r.nUpperFirst = uint32_t(s.m_nUpperFirst);
    r.nMotionBlur = uint32_t(s.m_nMotionBlur);
    r.nHQBlur = uint32_t(s.m_nHQBlur);
    r.bSaveAlpha = s.m_bSaveAlpha;
    r.nKeepBlack = uint32_t(s.m_nKeepBlack);
    r.bShrink = s.m_bShrink;
    r.fAlphaThreshold = s.m_fAlphaThreshold;
    r.bAlphaOver = s.m_bAlphaOver;
    r.bPreview = s.m_bPreview;
    r.bLog = s.m_bLog;
    r.nOutputType = uint32_t(s.m_nOutputType);
    r.nImageQuality = uint32_t(s.m_nImageQuality);
    r.bHasCompressor = !s.m_arrCompressorSettings.empty();
    r.arrCompressor = s.m_arrCompressorSettings;
    return r;
}

std::vector<uint8_t> EncodeRenderSettings(const SRenderSettingsRecord& record)
{
    CByteWriter out;
    out.Text(record.strProjectPath);
    out.Text(record.strOutputPath);
    // ForEachValue takes a changeable record because the decoder writes through it, so the encoder
    // walks a copy of its constant input.
    SRenderSettingsRecord copy = record;
    ForEachValue(copy, [&out](auto& value) { out.Value(value); });
    if (record.bHasCompressor)
    {
        out.U32(uint32_t(record.arrCompressor.size()));
        out.Bytes(record.arrCompressor);
    }
    return out.Data();
}

// Everything is read into a local record and handed over only at the end, so a refused file leaves
// the caller's record unchanged.
bool DecodeRenderSettings(std::span<const uint8_t> bytes, SRenderSettingsRecord& record,
                          std::string& strError)
{
    CByteReader in(bytes);
    SRenderSettingsRecord r;
    in.Text(r.strProjectPath, kMaxSettingsPathLength);
    in.Text(r.strOutputPath, kMaxSettingsPathLength);
    ForEachValue(r, [&in](auto& value) { in.Value(value); });
    // One check covers all the reads above, which relies on the reader still reporting a failure
    // from an earlier field.
    if (in.Failed())
    {
        strError = "the settings end early or hold a path that is too long";
        return false;
    }
    if (in.Remaining() > 0)
    {
        uint32_t nSize = 0;
        in.U32(nSize);
        // The size is compared with the limit and with what is left before the bytes are read: a
        // size of 500 with 10 bytes following is refused. One to three stray bytes fail as well,
        // since they cannot hold the size itself.
        if (in.Failed() || nSize > kMaxCompressorSettingsBytes || nSize > in.Remaining() ||
            !in.Bytes(r.arrCompressor, nSize))
        {
            strError = "the compressor settings are cut short";
            return false;
        }
        r.bHasCompressor = true;
    }
    record = std::move(r);
    return true;
}

bool WriteRenderSettingsFile(const std::string& strPath, const CRenderSettings& settings,
                             std::string& strError)
{
    // A longer path would make a file that no reader takes back.
    if (settings.m_strProjectPath.size() > kMaxSettingsPathLength ||
        settings.m_strOutputPath.size() > kMaxSettingsPathLength)
    {
        strError = strPath + ": a path is longer than " + std::to_string(kMaxSettingsPathLength) + " bytes";
        return false;
    }
    // The encoder does not check lengths itself, so the test above has to come before it.
    const std::vector<uint8_t> bytes = EncodeRenderSettings(RecordFromSettings(settings));
    return SaveFileIfChanged(strPath, bytes.data(), bytes.size(), &strError);
}

bool ReadRenderSettingsFile(const std::string& strPath, SRenderSettingsRecord& record, std::string& strError)
{
    return ReadAndDecodeSmallFile(
        strPath, kMaxFileSize,
        [&record](std::span<const uint8_t> bytes, std::string& strReason) {
            return DecodeRenderSettings(bytes, record, strReason);
        },
        strError);
}
