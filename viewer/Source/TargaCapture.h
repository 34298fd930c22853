// Command 3009: the pane's last frame as a numbered Targa file in the user's documents.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct CViewerState;

// "<documents>/sparkwright/Lumiscope/", made when missing; empty when it cannot be made.
std::string CaptureFolder();

// Writes pixels (state.m_nCaptureWidth x state.m_nHeight, R, G, B, bottom row first) as the
// first free "Lscope_%04d.tga" from state.nStartPos on, unless the last capture was 1 to 7
// frames before frame. Returns 1 when it wrote or skipped (and beeps), 0 when nothing could
// be written (no beep, no file left behind). folder empty: CaptureFolder().
int SaveTGAFile(CViewerState& state, const std::uint8_t* pixels, int frame, const std::function<void()>& beep,
                std::string folder = {});
