// Library and project files laid out as their writers lay them out, up to and around the
// thumbnail block, for the scanner's and the thumbnailer's tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace thumbfix
{

using Bytes = std::vector<std::uint8_t>;

inline void AppendString(Bytes& out, const std::string& text)
{
    out.push_back(static_cast<std::uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Archive-like bytes that hold no marker letters, standing in for folders, layers and settings.
inline void AppendFiller(Bytes& out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint8_t>(i % 7));
}

// The colour of icon i, stored B, G, R, A; the alpha byte is set so that a reader that used it
// would be caught.
struct IconColour
{
    std::uint8_t b, g, r, a;
};
inline IconColour IconColourOf(int i)
{
    return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 37 + 11),
            static_cast<std::uint8_t>(255 - i), 0};
}

// A library whose thumbnail count byte saturates at 255 as the writer does, with nTemplates
// 48 x 48 icons, each one solid colour.
inline Bytes MakeLibraryFile(int nTemplates, std::size_t nFillerBytes = 300)
{
    Bytes out;
    AppendString(out, "LUMIVORA3lib");
    AppendFiller(out, nFillerBytes);
    AppendString(out, "LUMI3tHuMBs");
    out.push_back(static_cast<std::uint8_t>(std::min(nTemplates, 255)));
    for (int i = 0; i < nTemplates; ++i)
    {
        const IconColour c = IconColourOf(i);
        for (int p = 0; p < 48 * 48; ++p)
            out.insert(out.end(), {c.b, c.g, c.r, c.a});
    }
    return out;
}

// Project pixel at column x of stored row s (stored row 0 is the bottom of the picture), B, G, R.
inline std::uint8_t ProjectBlue(int x, int s)
{
    return static_cast<std::uint8_t>(x);
}
inline std::uint8_t ProjectGreen(int x, int s)
{
    return static_cast<std::uint8_t>(s);
}
inline std::uint8_t ProjectRed(int x, int s)
{
    return static_cast<std::uint8_t>(200 - s);
}

// The thumbnail block of a project: length byte, marker, count 0, width % 255, width / 255,
// height, then width x height B, G, R pixels bottom row first.
inline void AppendProjectBlock(Bytes& out, int nWidth, int nHeight)
{
    AppendString(out, "LUMI3tHuMB");
    out.insert(out.end(), {0, static_cast<std::uint8_t>(nWidth % 255),
                           static_cast<std::uint8_t>(nWidth / 255), static_cast<std::uint8_t>(nHeight)});
    for (int s = 0; s < nHeight; ++s)
        for (int x = 0; x < nWidth; ++x)
            out.insert(out.end(), {ProjectBlue(x, s), ProjectGreen(x, s), ProjectRed(x, s)});
}

// A project whose marker's first character lands at nMarkerPos, followed by the fields that
// come after the block.
inline Bytes MakeProjectFile(int nWidth, int nHeight, std::size_t nMarkerPos = 500)
{
    Bytes out;
    AppendString(out, "Lumivorax Project 16");
    // The block's length byte sits just in front of the marker.
    AppendFiller(out, nMarkerPos - 1 - out.size());
    AppendProjectBlock(out, nWidth, nHeight);
    AppendFiller(out, 120);
    return out;
}

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace thumbfix
