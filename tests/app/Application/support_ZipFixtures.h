#pragma once
// Zip archives for the update tests, made with libzip: entries with Unix modes (links,
// devices, set-id bits) and archives that declare far more than they hold.

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct SZipEntry
{
    std::string strName;
    std::string strData; // a link's target for links
    mode_t nMode = 0;    // with the type bits (S_IFLNK ...); 0 writes no Unix mode
};

// Writes the archive; false when libzip refused.
bool MakeZip(const std::string& path, const std::vector<SZipEntry>& entries);
// One deflated entry whose directory declares `declared` bytes (zip64 sizes).
bool MakeZipDeclaring(const std::string& path, const std::string& name, std::uint64_t declared);
std::string ReadWholeFile(const std::string& path);
// Every path below folder, links not followed, without what lies inside `except`: taken before
// and after an unpacking, it shows whatever appeared outside the unpacking folder.
std::set<std::string> PathsBelow(const std::string& folder, const std::string& except);
