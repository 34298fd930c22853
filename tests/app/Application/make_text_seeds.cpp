// Writes the seed corpora of the fuzz targets that read the program's small text formats, with
// the program's own writers: keyframe text in every clipboard layout and as a text file (each
// behind the option byte the target reads first), and project-settings files.
//   make_text_seeds FOLDER     writes FOLDER/fuzz_KeyframeText/* and FOLDER/fuzz_ProjectSettingsReader/*

#include "CKeyframeText.h"
#include "CProjectSettings.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
bool WriteSeed(const fs::path& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_text_seeds FOLDER\n");
        return 2;
    }
    const fs::path keyframes = fs::path(argv[1]) / "fuzz_KeyframeText";
    const fs::path settings = fs::path(argv[1]) / "fuzz_ProjectSettingsReader";
    std::error_code ec;
    fs::create_directories(keyframes, ec);
    fs::create_directories(settings, ec);
    bool ok = true;

    // Keys from frame 0 and from a later frame (which asks how frames count), with baked rows
    // between them, fractions and negative positions.
    const std::vector<std::vector<SKeyTextRow>> paths = {
        {{0, 10.5f, 20.25f, false}, {1, 11.0f, 21.0f, true}, {2, 320.0f, -40.125f, false}},
        {{7, -5.0f, 480.0f, false}, {30, 100.0f, 100.0f, false}},
    };
    // The option byte: angle, Z column, flip, tall stage, file reader, first-frame answer, and
    // the round trip, where the rest makes rows to write and read back.
    constexpr std::uint8_t kAngle = 1, kZColumn = 2, kFlip = 4, kFile = 16, kZeroBased = 32, kRoundTrip = 64;
    int n = 0;
    for (size_t p = 0; p < paths.size(); ++p)
    {
        for (const bool angle : {false, true})
        {
            const std::uint8_t base =
                static_cast<std::uint8_t>((angle ? kAngle : 0) | (p == 1 ? kZeroBased : 0));
            for (const EKeyTextDestination layout : {kKeyTextAE7, kKeyTextAE6, kKeyTextAE4})
            {
                const std::string text = CKeyframeText::WriteClipboard(layout, angle, 30, 640, 480, paths[p]);
                for (const std::uint8_t extra : {std::uint8_t{0}, kZColumn, kFlip})
                    ok = WriteSeed(keyframes / ("clipboard-" + std::to_string(n++)),
                                   std::string(1, static_cast<char>(base | extra)) + text) &&
                         ok;
            }
            const std::string file = CKeyframeText::WriteFile(angle, paths[p]);
            ok = WriteSeed(keyframes / ("file-" + std::to_string(n++)),
                           std::string(1, static_cast<char>(base | kFile)) + file) &&
                 ok;
        }
    }

    // Round trips: the layout byte, then rows of a frame, a flag and two float values, from a
    // fixed generator so the seeds stay the same from build to build.
    std::uint32_t state = 20261218;
    for (int layout = 0; layout < 4; ++layout)
    {
        for (const std::uint8_t options : {std::uint8_t{0}, std::uint8_t(kAngle | kZColumn), kFlip})
        {
            std::string bytes(1, static_cast<char>(kRoundTrip | options));
            bytes += static_cast<char>(layout);
            for (int i = 0; i < 12 * 40; ++i)
            {
                state = state * 1664525u + 1013904223u;
                bytes += static_cast<char>(state >> 24);
            }
            ok = WriteSeed(keyframes / ("roundtrip-" + std::to_string(n++)), bytes) && ok;
        }
    }

    // Project settings as written: the defaults, and one with every option on and odd sizes.
    CProjectSettings plain;
    CProjectSettings busy;
    busy.m_nFps = 24;
    busy.m_nFpsHundredths = 97;
    busy.m_nStageWidth = 1998;
    busy.m_nStageHeight = 1080;
    busy.m_nBlurFrames = 9;
    busy.m_bBlur = 1;
    busy.m_bBlurPreview = 1;
    busy.m_nBgColor[0] = 65535;
    busy.m_bOverlayA = busy.m_bOverlayB = 1;
    busy.m_fOverlayA = 0.5f;
    busy.m_bFormatCs = 1;
    busy.m_bFields = busy.m_bUpperFirst = busy.m_bSafeAreas = 1;
    busy.m_nYOffset = -12;
    int s = 0;
    for (const CProjectSettings* one : {&plain, &busy})
    {
        const fs::path path = settings / ("settings-" + std::to_string(s++));
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
        {
            ok = false;
            continue;
        }
        LvWriteProjectSettings(f, *one);
        ok = std::fclose(f) == 0 && ok;
    }
    return ok ? 0 : 1;
}
