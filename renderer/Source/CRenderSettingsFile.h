// The render-settings file: the window's choices as raw little-endian values, with no magic
// number and no version. The default file is written each time a render starts and read back
// at start-up when the user asks to restore the last settings; any other file is the user's.
//
// Layout: project path (u32 length, bytes), output path (u32 length, bytes), play first and
// last frame (u32, 0-based), field rendering, upper field first, motion blur, high-quality
// blur (u32), save alpha (u8), keep black (u32), shrink alpha (u8), alpha threshold (f32),
// alpha-over blending, preview, log (u8), output type index, image quality (u32); then, only
// when compressor settings are kept, their size (u32) and bytes.
#pragma once

#include "CRenderSettings.h"
#include "CompressorSettings.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A stored path longer than this is refused: no path the renderer keeps is longer.
inline constexpr uint32_t kMaxSettingsPathLength = 1023;

// "com.sparkwright.rsettings.ps3" in the user's preferences folder (made when missing); empty
// when there is no such folder.
std::string DefaultRenderSettingsPath();

// The file's fields as stored.
struct SRenderSettingsRecord
{
    std::string strProjectPath;
    std::string strOutputPath;
    uint32_t nPlayFirst = 0;
    uint32_t nPlayLast = 0;
    uint32_t nFieldRender = 0;
    uint32_t nUpperFirst = 0;
    uint32_t nMotionBlur = 0;
    uint32_t nHQBlur = 0;
    uint8_t bSaveAlpha = 0;
    uint32_t nKeepBlack = 1;
    uint8_t bShrink = 0;
    float fAlphaThreshold = 1.0f;
    uint8_t bAlphaOver = 0;
    uint8_t bPreview = 1;
    uint8_t bLog = 0;
    uint32_t nOutputType = 1;
    uint32_t nImageQuality = 4;
    bool bHasCompressor = false;
    std::vector<uint8_t> arrCompressor;
};

// The record a save writes. It reads the settings and changes none of them: a render saves
// the default file right before it starts, and that save must not undo a choice such as
// "-alpha 20" (the window keeps the threshold in step with its shrink controls instead).
SRenderSettingsRecord RecordFromSettings(const CRenderSettings& settings);

std::vector<uint8_t> EncodeRenderSettings(const SRenderSettingsRecord& record);
// False with a reason when the bytes end inside a field, a path is longer than the limit or
// than the rest of the file, or the compressor size exceeds what follows it. A file that
// ends right after the image quality has no compressor settings.
bool DecodeRenderSettings(std::span<const uint8_t> bytes, SRenderSettingsRecord& record,
                          std::string& strError);

// Atomic save: a failed save leaves an earlier file as it was.
bool WriteRenderSettingsFile(const std::string& strPath, const CRenderSettings& settings,
                             std::string& strError);
bool ReadRenderSettingsFile(const std::string& strPath, SRenderSettingsRecord& record, std::string& strError);
