// Any bytes, under any footage extension, probed as footage (MediaProbe::Probe, which pings stills
// and opens movies) and pinged as a still (ImageReader::Ping): a description or a MediaError,
// never a crash. Pinging reads only headers for most formats, so a header's claims reach the
// coders here before any limit of a full read applies.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ImageReader.h"
#include "MediaProbe.h"

namespace
{

const char* const EXTENSIONS[] = {".png", ".tga", ".pct", ".bmp", ".sgi",
                                  ".tif", ".psd", ".jpg", ".gif", ".mov"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize == 0)
        return 0;
    // The first byte picks the name's extension: Targa and movies are recognised by it.
    const std::string strPath = (std::filesystem::temp_directory_path() / "lvmedia-probe-fuzz-").string() +
                                std::to_string(getpid()) +
                                EXTENSIONS[pData[0] % (sizeof EXTENSIONS / sizeof EXTENSIONS[0])];
    if (std::FILE* pFile = std::fopen(strPath.c_str(), "wb"))
    {
        std::fwrite(pData + 1, 1, nSize - 1, pFile);
        std::fclose(pFile);
    }
    try
    {
        lvmedia::MediaProbe::Probe(strPath);
    }
    catch (const lvmedia::MediaError&)
    {
    }
    try
    {
        lvmedia::ImageReader::Ping(strPath);
    }
    catch (const lvmedia::MediaError&)
    {
    }
    std::remove(strPath.c_str());
    return 0;
}
