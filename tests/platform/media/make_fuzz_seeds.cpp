// Writes the seed corpora of the media fuzz targets with the project's own writers: one small
// image of every still type the image writer makes and one short movie of every codec, each
// with the leading byte the target reads as its extension choice. Unseeded, the image target ran
// millions of inputs without reaching a PICT pixel map; seeded, it found one that cost gigabytes.
//   make_fuzz_seeds CORPUS_ROOT     writes CORPUS_ROOT/<target>/<name>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ImageWriter.h"
#include "MovieWriter.h"

namespace fs = std::filesystem;

namespace
{

using Bytes = std::vector<std::uint8_t>;

// The extension tables of the targets, in their order: the seed's first byte is the index.
const char* const IMAGE_EXTENSIONS[] = {".png", ".tga", ".pct", ".bmp", ".sgi",
                                        ".tif", ".psd", ".jpg", ".gif"};
const char* const PROBE_EXTENSIONS[] = {".png", ".tga", ".pct", ".bmp", ".sgi",
                                        ".tif", ".psd", ".jpg", ".gif", ".mov"};

template <std::size_t N>
std::uint8_t IndexOf(const char* const (&table)[N], const std::string& strExtension)
{
    for (std::size_t i = 0; i < N; ++i)
    {
        if (strExtension == table[i])
            return static_cast<std::uint8_t>(i);
    }
    return 0;
}

Bytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteSeed(const fs::path& folder, const std::string& strName, std::uint8_t nFirst, const Bytes& body)
{
    fs::create_directories(folder);
    std::ofstream out(folder / strName, std::ios::binary | std::ios::trunc);
    out.put(static_cast<char>(nFirst));
    out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    if (!out)
        throw std::runtime_error("cannot write the seed " + (folder / strName).string());
}

// A small picture with a gradient, hard edges and a partly clear alpha, so every coder has runs,
// literals and (where kept) alpha to encode.
Bytes Picture(int nSide)
{
    Bytes pixels(static_cast<std::size_t>(nSide) * nSide * 4);
    for (int y = 0; y < nSide; ++y)
    {
        for (int x = 0; x < nSide; ++x)
        {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * nSide + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / nSide);
            p[1] = static_cast<std::uint8_t>(y * 255 / nSide);
            p[2] = (x / 4 + y / 4) % 2 ? 200 : 30;
            p[3] = x < nSide / 2 ? 255 : static_cast<std::uint8_t>(y * 16);
        }
    }
    return pixels;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_ROOT\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path scratch = root / ".scratch";
    fs::create_directories(scratch);
    try
    {
        constexpr int kSide = 12;
        const Bytes pixels = Picture(kSide);
        const lvmedia::RgbaView view = lvmedia::RgbaView::BottomUp(pixels.data(), kSide, kSide);
        int nTypes = 0;
        const lvmedia::StillTypeInfo* pTypes = lvmedia::ImageWriter::StillTypes(&nTypes);
        for (int i = 0; i < nTypes; ++i)
        {
            const lvmedia::StillTypeInfo& type = pTypes[i];
            const std::string strExtension = type.m_pszExtension;
            for (const bool bAlpha : {false, true})
            {
                if (bAlpha && !type.m_bAlpha)
                    continue;
                lvmedia::ImageWriteOptions options;
                options.m_bAlpha = bAlpha;
                options.m_bCompress = type.m_bCompression;
                const fs::path file = scratch / ("seed" + strExtension);
                lvmedia::ImageWriter::Write(file.string(), type.m_eType, view, options);
                const Bytes body = ReadAll(file);
                const std::string strName =
                    std::string(type.m_pszName) + (bAlpha ? "-alpha" : "") + strExtension;
                WriteSeed(root / "fuzz_ImageReader", strName, IndexOf(IMAGE_EXTENSIONS, strExtension), body);
                WriteSeed(root / "fuzz_MediaProbe", strName, IndexOf(PROBE_EXTENSIONS, strExtension), body);
            }
        }

        const struct
        {
            lvmedia::MovieCodec eCodec;
            const char* pszName;
        } CODECS[] = {
            {lvmedia::MovieCodec::Animation, "animation"},   {lvmedia::MovieCodec::Png, "png"},
            {lvmedia::MovieCodec::ProRes4444, "prores4444"}, {lvmedia::MovieCodec::ProRes422, "prores422"},
            {lvmedia::MovieCodec::PhotoJpeg, "photojpeg"},   {lvmedia::MovieCodec::H264, "h264"},
        };
        for (const auto& codec : CODECS)
        {
            lvmedia::MovieSettings settings;
            settings.m_nWidth = kSide;
            settings.m_nHeight = kSide;
            settings.m_eCodec = codec.eCodec;
            settings.m_bAlpha = true;
            const fs::path file = scratch / "seed.mov";
            {
                lvmedia::MovieWriter writer(file.string(), settings);
                for (int f = 0; f < 3; ++f)
                    writer.WriteFrame(view);
                writer.Finish();
            }
            const Bytes body = ReadAll(file);
            const std::string strName = std::string(codec.pszName) + ".mov";
            // The movie target takes an odd first byte as "the rest is the whole file".
            WriteSeed(root / "fuzz_MovieReader", strName, 1, body);
            WriteSeed(root / "fuzz_MediaProbe", strName, IndexOf(PROBE_EXTENSIONS, ".mov"), body);
        }
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.what());
        fs::remove_all(scratch);
        return 1;
    }
    fs::remove_all(scratch);
    return 0;
}
