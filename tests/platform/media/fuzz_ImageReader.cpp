// Any bytes, under any of the still-image extensions, give an image or a MediaError, never a crash.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ImageReader.h"

namespace
{

const char* const EXTENSIONS[] = {".png", ".tga", ".pct", ".bmp", ".sgi", ".tif", ".psd", ".jpg", ".gif"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize == 0)
        return 0;
    // The first byte picks the name's extension: Targa is recognised by it.
    const std::string strPath = (std::filesystem::temp_directory_path() / "lvmedia-fuzz-").string() +
                                std::to_string(getpid()) +
                                EXTENSIONS[pData[0] % (sizeof EXTENSIONS / sizeof EXTENSIONS[0])];
    if (std::FILE* pFile = std::fopen(strPath.c_str(), "wb"))
    {
        std::fwrite(pData + 1, 1, nSize - 1, pFile);
        std::fclose(pFile);
    }
    try
    {
        // A small cap keeps a header's claimed size from costing the run its memory.
        lvmedia::ImageReader::Read(strPath, {1 << 20});
    }
    catch (const lvmedia::MediaError&)
    {
    }
    std::remove(strPath.c_str());
    return 0;
}
