#pragma once
// Whole-file reads and writes for the media layer (private to platform/media). Files are opened by
// their plain name with the C library, so no decoder ever interprets a name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lvmedia
{

// Reads a regular file; OpenFailed when it is missing, a folder or unreadable.
std::vector<std::uint8_t> ReadWholeFile(const std::string& strPath);

// Writes beside the target and renames, so a failed write never leaves half a file under the
// target's name. WriteFailed on any error.
void WriteWholeFile(const std::string& strPath, const void* pData, std::size_t nSize);

// The name's extension from its last dot, lower-case, dot included ("" when none).
std::string LowerExtension(const std::string& strPath);

} // namespace lvmedia
