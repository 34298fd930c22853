/*
 * Makes the input files for shape import tests inside a scratch folder that lives as long as its
 * StShapeFixtureDir. Pictures are built in memory as RGBA bytes, four per pixel, and handed to the
 * media writers as PNG files or movie frames. The header-only PNG and TIFF are put together byte
 * by byte instead, so they can claim sizes far beyond the data they hold.
 */
#include "support_ShapeFixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "ImageWriter.h"
#include "MovieWriter.h"

StShapeFixtureDir::StShapeFixtureDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "lvshapeimport-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the string's writable buffer,
    // and tmpl then holds the real folder name.
    if (mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("no scratch folder");
    m_strPath = tmpl;
}

StShapeFixtureDir::~StShapeFixtureDir()
{
    // The error_code overload reports a failed removal without throwing, which matters in a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_strPath, ec);
}

lvmedia::RgbaImage LvShapeTestPicture(int w, int h, bool alpha, std::uint8_t bg)
{
    lvmedia::RgbaImage p;
    p.m_nWidth = w;
    p.m_nHeight = h;
    p.m_bHasAlpha = alpha;
    p.m_arrPixels.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            std::uint8_t* t = &p.m_arrPixels[(static_cast<std::size_t>(y) * w + x) * 4];
            // A disc of colour in the middle over the flat background.
            const int dx = x - w / 2, dy = y - h / 2;
            // The radius is a third of the shorter side: for 30 x 30 the squared distance must be
            // below 900 / 9 = 100. At 2 x 2 the limit rounds down to 0 and the picture is all
            // background.
            const bool inside = dx * dx + dy * dy < (std::min(w, h) * std::min(w, h)) / 9;
            // Red rises from left to right and green from top to bottom. max(1, ...) avoids
            // dividing by zero when a side is one pixel.
            t[0] = inside ? static_cast<std::uint8_t>(255 * x / std::max(1, w - 1)) : bg;
            t[1] = inside ? static_cast<std::uint8_t>(255 * y / std::max(1, h - 1)) : bg;
            t[2] = inside ? 200 : bg;
            // The alpha ramp covers the background too, not just the disc.
            t[3] = alpha ? static_cast<std::uint8_t>(255 - 255 * x / std::max(1, w - 1)) : 255;
        }
    return p;
}

lvmedia::RgbaImage LvFlatPicture(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    lvmedia::RgbaImage p;
    p.m_nWidth = w;
    p.m_nHeight = h;
    // An opaque colour clears the alpha flag, and LvWritePng then writes the file without alpha.
    p.m_bHasAlpha = a != 255;
    p.m_arrPixels.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < p.m_arrPixels.size(); i += 4)
    {
        p.m_arrPixels[i] = r;
        p.m_arrPixels[i + 1] = g;
        p.m_arrPixels[i + 2] = b;
        p.m_arrPixels[i + 3] = a;
    }
    return p;
}

void LvWritePng(const std::string& path, const lvmedia::RgbaImage& picture)
{
    lvmedia::ImageWriteOptions options;
    options.m_bAlpha = picture.m_bHasAlpha;
    lvmedia::ImageWriter::Write(path, lvmedia::OutputType::Png, lvmedia::RgbaView::Of(picture), options);
}

std::uint8_t LvGreyOfMovieFrame(int n)
{
    // Tests can compare a decoded frame with this value. Frame 0 is 10 and frame 12 is 250; from
    // frame 13 the sum passes 255 and wraps, 270 becoming 14.
    return static_cast<std::uint8_t>(10 + 20 * n);
}

void LvWriteGreyMovie(const std::string& path, int frames, int w, int h)
{
    lvmedia::MovieSettings settings;
    settings.m_nWidth = w;
    settings.m_nHeight = h;
    settings.m_eCodec = lvmedia::MovieCodec::Animation;
    lvmedia::MovieWriter writer(path, settings);
    for (int n = 0; n < frames; ++n)
    {
        const std::uint8_t g = LvGreyOfMovieFrame(n);
        const lvmedia::RgbaImage frame = LvFlatPicture(w, h, g, g, g);
        writer.WriteFrame(lvmedia::RgbaView::Of(frame));
    }
    // Called once, after the last frame.
    writer.Finish();
}

namespace
{
// The CRC-32 that PNG chunks use, worked out bit by bit from the low end, with all bits set at the
// start and inverted at the end.
std::uint32_t Crc(const std::vector<std::uint8_t>& bytes)
{
    std::uint32_t c = 0xffffffffu;
    for (std::uint8_t b : bytes)
    {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xedb88320u : c >> 1;
    }
    return c ^ 0xffffffffu;
}

// Highest byte first, as PNG stores its numbers: 13 becomes 0, 0, 0, 13.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> s));
}
} // namespace

void LvWritePngHeaderOnly(const std::string& path, std::uint32_t w, std::uint32_t h)
{
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> chunk = {'I', 'H', 'D', 'R'};
    Put32(chunk, w);
    Put32(chunk, h);
    // Eight bits per channel, RGBA, then the standard compression and filter methods and no
    // interlacing.
    for (std::uint8_t b : {8, 6, 0, 0, 0})
        chunk.push_back(b);
    // 13 counts the two sizes and five bytes but not the chunk name. The checksum covers the name
    // and the data, but not this length.
    Put32(out, 13);
    out.insert(out.end(), chunk.begin(), chunk.end());
    Put32(out, Crc(chunk));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

void LvWriteTiffHeaderOnly(const std::string& path, std::uint32_t w, std::uint32_t h)
{
    // Little-endian TIFF with its directory at byte 8.
    std::vector<std::uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto put16 = [&out](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    // Tags must stay in ascending order. Type 3 is a 16-bit value and type 4 a 32-bit one; the
    // short values can still be written with put32, because in little-endian order their two bytes
    // come first in the field.
    const struct
    {
        std::uint16_t tag, type;
        std::uint32_t value;
    } entries[] = {{256, 4, w},   {257, 4, h}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                   {273, 4, 200}, {277, 3, 1}, {278, 4, h}, {279, 4, 16}};
    put16(sizeof entries / sizeof entries[0]);
    for (const auto& e : entries)
    {
        put16(e.tag);
        put16(e.type);
        put32(1);
        put32(e.value);
    }
    put32(0);
    // The directory ends at byte 122: 8 for the header, 2 for the count, 9 x 12 for the entries
    // and 4 for the zero that ends the chain. Filling up to 216 gives the strip its 16 bytes at
    // offset 200, so a change to either number in the entries must be matched here.
    out.resize(216, 0x80);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

void LvWriteBytes(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps line ends as given, and zero bytes inside the string are written too.
    std::ofstream(path, std::ios::binary) << bytes;
}
