// The words of the emitter-library file format, shared by its reader, its writer and the tools
// that look into library files.
#pragma once

#include "LvEmitterIcon.h"

#include <cstdint>

class CLvObArray;

constexpr const char* kLvLibraryMagic = "LUMIVORA3lib";          // current layout (lv3)
constexpr const char* kLvLibraryMagicOld = "IMPlib1";            // older layout (lvl), no thumbnails
constexpr const char* kLvLibraryMagicCombined = "comb_em_lib_1"; // combined library (elc), read only
// The thumbnail block follows the library: this archive string, a count byte, then 48 x 48
// pixels of 4 bytes (blue, green, red, alpha) per template, folder by folder.
constexpr const char* kLvThumbnailMarker = "LUMI3tHuMBs";
constexpr int kLvThumbnailBytes = kEmitterIconBytes;

// Templates in all the folders.
int Lv_CountLibraryTemplates(const CLvObArray& folders);
// The block's count byte: the number of templates, 0xFF from 256 on. Readers ignore it; every
// template's thumbnail is written whatever the byte says.
uint8_t Lv_LibraryCountByte(int templates);
