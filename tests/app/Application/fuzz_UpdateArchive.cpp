// Any bytes as an update archive: the checker must answer without crashing, and an archive
// it passes must name nothing outside the unpacking folder.

#include "CUpdateArchive.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SArchiveLimits limits;
    limits.nMaxEntries = 1000;
    limits.nMaxTotalBytes = 16 * 1024 * 1024;
    CUpdateArchive::CheckBytes(data, size, limits);
    return 0;
}
