// Looking at templates alone: each on a stage of its own view (StarterLibrary.h), simulated
// by the engine from frame 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SStarterPicture
{
    int nWidth = 0, nHeight = 0;
    std::vector<uint8_t> rgba; // bottom row first
};

// The template of the current library, alone on its view's stage, at each of frames (in
// increasing order, stepped from frame 0). Throws like CStarterStage.
std::vector<SStarterPicture> Lv_RenderStarterTemplate(const std::string& name,
                                                      const std::vector<int>& frames);

// Gives every template of the current library a thumbnail of itself at its best frame.
void Lv_RenderStarterThumbnails();

// Pictures side by side in rows of columns cells of cellWidth x cellHeight pixels (each
// scaled to its cell), bottom row first.
SStarterPicture Lv_PictureGrid(const std::vector<SStarterPicture>& cells, int columns, int cellWidth,
                               int cellHeight);

// Every template of the current library at its best frame, in square cells of cell pixels.
SStarterPicture Lv_StarterContactSheet(int columns, int cell);
