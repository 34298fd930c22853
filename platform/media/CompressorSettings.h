// The movie compressor's settings: which codec of the media layer's list writes the movie and
// at which quality. The frame rate is not part of them; it always comes from the project.
//
// The settings travel as a small byte block of our own (the "container" the window keeps and
// the render-settings file stores): "LvCS", a u32 layout number (1), the u32 codec id and the
// u32 quality step, little-endian. A compressor-settings file holds the block's size as a u32
// followed by the block.
#pragma once

#include "MovieCodec.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Our compressor settings take a few dozen bytes; anything far beyond is not ours.
inline constexpr uint32_t kMaxCompressorSettingsBytes = 65536;

struct SCompressorSettings
{
    lvmedia::MovieCodec eCodec = lvmedia::MovieCodec::Animation;
    int nQuality = lvmedia::kMovieQualityDefault;
};

std::vector<uint8_t> EncodeCompressorSettings(const SCompressorSettings& settings);
// False with a reason for a block that is cut short, not ours, of a later layout, or names a
// codec outside the media layer's list or a quality outside its steps.
bool DecodeCompressorSettings(std::span<const uint8_t> block, SCompressorSettings& settings,
                              std::string& strError);

// Whether the codec of a kept block can carry alpha; false for an unreadable block.
bool CompressorCarriesAlpha(std::span<const uint8_t> block);

// -loadcompressorsettings: the block read from the file, which must decode. False (block
// untouched) when the file is missing, larger than its size field allows, cut short or damaged.
bool LoadCompressorSettingsFile(const std::string& strPath, std::vector<uint8_t>& arrBlock,
                                std::string& strError);
// -savecompressorsettings: written atomically. False, writing nothing, when something other than a
// regular file has the name (a device, a FIFO, a folder).
bool SaveCompressorSettingsFile(const std::string& strPath, std::span<const uint8_t> block,
                                std::string& strError);
