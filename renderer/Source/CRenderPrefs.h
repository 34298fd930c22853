// "LvRender.prefs": the renderer's preferences, an archive of the core's encoding in the
// user's preferences folder. Read when the window is set up, written when it goes.
//
// Layout: version (int, 2); hardware OpenGL, restore last settings (bytes); image quality
// (int); append extension (byte); from version 2: read-back offsets x and y (ints) and the
// two line-adjust options (bytes).
#pragma once

#include "CRenderSettings.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr int kRenderPrefsVersion = 2;

// "LvRender.prefs" in the user's preferences folder (made when missing); empty when there is
// no such folder.
std::string DefaultRenderPrefsPath();

std::vector<uint8_t> EncodeRenderPrefs(const CRenderSettings& settings);
// Takes the values into the settings only when the whole file reads; a damaged file changes
// nothing and gives the reason. The hardware byte is read but stays on (hardware is always
// tried first); an image quality outside 1..5 is brought into that range.
bool DecodeRenderPrefs(std::span<const uint8_t> bytes, CRenderSettings& settings, std::string& strError);

// The hardware byte is set first, so it is on whether or not a file is there. A missing file
// is no error: the defaults stay.
bool LoadRenderPrefs(const std::string& strPath, CRenderSettings& settings, std::string& strError);
bool SaveRenderPrefs(const std::string& strPath, const CRenderSettings& settings, std::string& strError);
