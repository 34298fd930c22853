// Movie footage whose frame n says n twice: in its flat colour, for the checks, and in black
// digits in the middle, for a person looking at a picture of it. Header only: the programs
// that use it link the media library already (and lvtest_common for the FFmpeg read-back).
#pragma once

#include "LvTestTools.h"
#include "MovieWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lvtest
{
// Up to this many frames have colours of their own, 3 levels apart in red and in green.
constexpr int kNumberedFrames = 75;

inline std::array<uint8_t, 3> NumberedFrameColour(int n)
{
    return {static_cast<uint8_t>(10 + 3 * n), static_cast<uint8_t>(232 - 3 * n), 128};
}

// The frame whose colour rgb is (give or take one level), -1 when it is none of them.
inline int NumberedFrameOf(const uint8_t* rgb)
{
    for (int n = 0; n < kNumberedFrames; ++n)
    {
        const std::array<uint8_t, 3> c = NumberedFrameColour(n);
        if (std::abs(rgb[0] - c[0]) <= 1 && std::abs(rgb[1] - c[1]) <= 1 && std::abs(rgb[2] - c[2]) <= 1)
            return n;
    }
    return -1;
}

// The frame most pixels of an RGBA picture tell (particles and digits cover the rest); -1
// when no pixel tells one.
inline int NumberedFrameShown(const uint8_t* rgba, size_t pixels)
{
    std::map<int, size_t> votes;
    for (size_t i = 0; i < pixels; ++i)
        if (const int n = NumberedFrameOf(rgba + i * 4); n >= 0)
            ++votes[n];
    int best = -1;
    size_t most = 0;
    for (const auto& [n, count] : votes)
        if (count > most)
            best = n, most = count;
    return best;
}

// The frame a written picture shows, as FFmpeg's own decoder reads the file; -1 when it reads
// nothing or no frame's colour.
inline int NumberedFrameIn(const std::filesystem::path& picture)
{
    const std::vector<uint8_t> rgba = FfmpegDecodeRgba(picture.string());
    return NumberedFrameShown(rgba.data(), rgba.size() / 4);
}

inline lvmedia::RgbaImage NumberedFrame(int n, int width, int height)
{
    // 3 x 5 digits, a row of three bits each, top row first.
    static const uint16_t DIGITS[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9,
                                        0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};
    lvmedia::RgbaImage image;
    image.m_nWidth = width;
    image.m_nHeight = height;
    image.m_arrPixels.resize(static_cast<size_t>(width) * height * 4);
    const std::array<uint8_t, 3> colour = NumberedFrameColour(n);
    for (size_t i = 0; i < image.m_arrPixels.size(); i += 4)
    {
        std::copy(colour.begin(), colour.end(), &image.m_arrPixels[i]);
        image.m_arrPixels[i + 3] = 255;
    }
    const std::string text = std::to_string(n);
    const int scale = std::max(1, height / 10);
    const int textWidth = static_cast<int>(text.size()) * 4 * scale - scale;
    const int left = (width - textWidth) / 2, top = (height - 5 * scale) / 2;
    for (size_t d = 0; d < text.size(); ++d)
    {
        const uint16_t glyph = DIGITS[text[d] - '0'];
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 3; ++column)
            {
                if (!(glyph >> (14 - row * 3 - column) & 1))
                    continue;
                for (int y = 0; y < scale; ++y)
                    for (int x = 0; x < scale; ++x)
                    {
                        const int px = left + (static_cast<int>(d) * 4 + column) * scale + x;
                        const int py = top + row * scale + y;
                        if (px < 0 || py < 0 || px >= width || py >= height)
                            continue;
                        uint8_t* p = &image.m_arrPixels[(static_cast<size_t>(py) * width + px) * 4];
                        p[0] = p[1] = p[2] = 0;
                    }
            }
    }
    return image;
}

// A movie of frames numbered 0 to frames - 1, lossless in the Animation codec unless another
// is asked for (Png: a picture file per frame, which a test can find in the bytes).
inline void WriteNumberedMovie(const std::filesystem::path& path, int frames, int width, int height,
                               lvmedia::MovieCodec codec = lvmedia::MovieCodec::Animation)
{
    lvmedia::MovieSettings settings;
    settings.m_nWidth = width;
    settings.m_nHeight = height;
    settings.m_eCodec = codec;
    lvmedia::MovieWriter writer(path.string(), settings);
    for (int n = 0; n < frames; ++n)
    {
        const lvmedia::RgbaImage frame = NumberedFrame(n, width, height);
        writer.WriteFrame(lvmedia::RgbaView::Of(frame));
    }
    writer.Finish();
}
} // namespace lvtest
