/*
 * Turns the renderer's preferences into a small versioned archive and back, and loads and saves it
 * at a path the caller gives. Encoding and decoding work on memory only, while the load and save
 * functions add the file access around them. The decoder must read the fields in exactly the order
 * the encoder streams them, because the archive data carries no field names.
 */
#include "CRenderPrefs.h"

#include "AtomicFile.h"
#include "CLvArchive.h"
#include "Folders.h"
#include "RenderFileBytes.h"

#include <algorithm>
#include <filesystem>

namespace
{
const char* const kPrefsFileName = "LvRender.prefs";
// The file holds 23 bytes; the cap only keeps a wrong file from being read whole.
constexpr size_t kMaxPrefsFileSize = 4096;
constexpr int kMinImageQuality = 1;
constexpr int kMaxImageQuality = 5;
} // namespace

std::string DefaultRenderPrefsPath()
{
    std::string strFolder;
    if (!FindFolder(LvFolder::kPreferences, strFolder))
        return {};
    return strFolder + "/" + kPrefsFileName;
}

std::vector<uint8_t> EncodeRenderPrefs(const CRenderSettings& s)
{
    CLvArchive ar;
    ar.CreateMemory(1);
    // The casts fix the width of each stored value, so they belong to the file layout. The reader
    // uses the same widths, and a new field needs a higher version and a place at the end.
    ar << int32_t(kRenderPrefsVersion) << uint8_t(s.m_bHardwareGL) << uint8_t(s.m_bRestoreLast)
       << int32_t(s.m_nImageQuality) << uint8_t(s.m_bAppendExtension) << int32_t(s.m_nReadOffsetX)
       << int32_t(s.m_nReadOffsetY) << uint8_t(s.m_bLineAdjustA) << uint8_t(s.m_bLineAdjustB);
    return ar.GetMemoryData();
}

bool DecodeRenderPrefs(std::span<const uint8_t> bytes, CRenderSettings& settings, std::string& strError)
{
    // Decoding fills a copy, so an archive exception halfway through leaves the caller's settings
    // as they were.
    CRenderSettings s = settings;
    try
    {
        CLvArchive ar;
        ar.CreateMemory(0, bytes.data(), bytes.size());
        int32_t nVersion = 0;
        ar >> nVersion;
        // The version tests are cumulative: version 1 runs only this block and keeps the caller's
        // offsets and line-adjust options, version 2 runs both, and 0 or less reads no values.
        if (nVersion > 0)
        {
            uint8_t bHardware = 0, bRestore = 0, bAppend = 0;
            int32_t nQuality = 0;
            ar >> bHardware >> bRestore >> nQuality >> bAppend;
            s.m_bRestoreLast = bRestore != 0;
            s.m_nImageQuality = std::clamp<int>(nQuality, kMinImageQuality, kMaxImageQuality);
            s.m_bAppendExtension = bAppend != 0;
        }
        if (nVersion > 1)
        {
            int32_t nX = 0, nY = 0;
            uint8_t bA = 0, bB = 0;
            ar >> nX >> nY >> bA >> bB;
            s.m_nReadOffsetX = nX;
            s.m_nReadOffsetY = nY;
            s.m_bLineAdjustA = bA != 0;
            s.m_bLineAdjustB = bB != 0;
        }
    }
    catch (const CLvArchiveException& e)
    {
        strError = "the preferences are damaged (archive error " + std::to_string(e.m_cause) + ")";
        return false;
    }
    s.m_bHardwareGL = true;
    settings = std::move(s);
    return true;
}

bool LoadRenderPrefs(const std::string& strPath, CRenderSettings& settings, std::string& strError)
{
    settings.m_bHardwareGL = true;
    std::error_code ec;
    // With the error code given, a path that cannot be examined does not throw but counts as
    // missing. The empty default path ends here too.
    if (!std::filesystem::exists(strPath, ec))
        return true;
    return ReadAndDecodeSmallFile(
        strPath, kMaxPrefsFileSize,
        [&settings](std::span<const uint8_t> bytes, std::string& strReason) {
            return DecodeRenderPrefs(bytes, settings, strReason);
        },
        strError);
}

bool SaveRenderPrefs(const std::string& strPath, const CRenderSettings& settings, std::string& strError)
{
    const std::vector<uint8_t> bytes = EncodeRenderPrefs(settings);
    return SaveFileIfChanged(strPath, bytes.data(), bytes.size(), &strError);
}
