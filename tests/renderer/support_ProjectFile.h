// Project files for the renderer's tests, written field by field with the core's archive in
// the layout of each version, with empty scene arrays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct SProjectFixture
{
    int nVersion = 16;
    int nBgRed = 40, nBgGreen = 80, nBgBlue = 120;
    int nOutputFirst = 0, nOutputLast = 119;
    int nFps = 30;
    float fAlphaThreshold = 1.0f;
    int nWidth = 64, nHeight = 48;
    int nBlurSubFrames = 4;
    int nMotionBlur = 0;
    int nPlayFirst = 0, nPlayLast = 119;
    int nThumbWidth = 0, nThumbHeight = 0; // pixels B, G, R = x, y, 7
    int nHQBlur = 0;
    int nFieldRender = 0, nUpperFirst = 0;
    int nFpsHundredths = 0;
    // A layer array of one element of a class the renderer does not know.
    bool bUnknownLayer = false;
    int nNoErase = 0;
};

std::vector<uint8_t> MakeProjectBytes(const SProjectFixture& fixture);
void WriteProjectFile(const std::filesystem::path& path, const SProjectFixture& fixture);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
