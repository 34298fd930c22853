// Any bytes as the chosen picture (or movie), with any size-dialog settings, through the import
// that needs no window: a shape or one clear error, never a crash or an unchecked allocation.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "CMultiTexture.h"
#include "LvShapeImport.h"

namespace
{
const char* const EXTENSIONS[] = {".png", ".tga", ".bmp", ".tif", ".jpg", ".gif", ".psd", ".sgi", ".mov"};

struct SReader
{
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t Byte()
    {
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
    std::int32_t Int()
    {
        std::int32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 8 | Byte());
        return v;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    SReader in{pData, nSize};
    const char* extension = EXTENSIONS[in.Byte() % (sizeof EXTENSIONS / sizeof EXTENSIONS[0])];
    SShapeImportSettings s;
    // Sizes up to 256 keep a run fast; the larger ones take the same code.
    s.nWidth = 16 << (in.Byte() % 5);
    s.nHeight = 16 << (in.Byte() % 5);
    const std::uint8_t mode = in.Byte();
    s.keying.bColor = mode & 1;
    s.keying.bUseImageAlpha = (mode >> 1) & 1;
    s.keying.bColorKey = (mode >> 2) & 1;
    s.keying.bLumKey = (mode >> 3) & 1;
    s.bCropped = (mode >> 4) & 1;
    s.nStep = 1 + in.Byte() % 4;
    s.keying.nThreshold = in.Byte();
    const unsigned char key[3] = {in.Byte(), in.Byte(), in.Byte()};
    Lv_ShapeKeyRange(key, in.Byte(), s.keying);
    s.crop = {in.Int(), in.Int(), in.Int(), in.Int()};

    const std::string folder = std::filesystem::temp_directory_path().string();
    const std::string name = "lvshape-fuzz-" + std::to_string(getpid()) + extension;
    const std::string path = folder + "/" + name;
    if (std::FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(in.p, 1, in.n, file);
        std::fclose(file);
    }
    CMultiTexture shape;
    try
    {
        if (std::strcmp(extension, ".mov") == 0)
        {
            CShapeMovieSource movie(path);
            Lv_ImportShapeFrames(movie, s, shape, [](int done, int) { return done < 4; });
        }
        else
        {
            Lv_PingShapePicture(path);
            CShapeFileSource source(folder, {name, name});
            Lv_ImportShapeFrames(source, s, shape);
        }
    }
    catch (const lvmedia::MediaError&)
    {
    }
    std::remove(path.c_str());
    return 0;
}
