// Outside programs the tests take their truth from: any tool run with an argument vector, and
// FFmpeg's own decoder and prober, which read the pictures and movies our writers made without
// our readers' help.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lvtest
{
struct ToolResult
{
    int m_nExit = -1;
    std::string m_strOut;
};

// Runs a program with an argument vector (never a shell); standard output is captured, standard
// error discarded.
ToolResult RunTool(const std::vector<std::string>& arrArgs);

// ffmpeg's own decode of a file to raw RGBA (all frames back to back); empty when it fails.
std::vector<std::uint8_t> FfmpegDecodeRgba(const std::string& strPath);

// ffprobe's value of one stream entry of the first video stream ("r_frame_rate"...), frames counted.
std::string FfprobeStreamEntry(const std::string& strPath, const std::string& strEntry);
} // namespace lvtest
