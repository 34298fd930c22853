#pragma once
// Unpacking downloaded update archives in process. Every entry is checked before anything is
// written: names that climb out, start at the root or have more than one spelling, links that
// lead out or through other links, entries behind links, devices, set-id bits, and more
// entries or more bytes than an update can need are refused; so is an archive that unpacks to
// more than the disk has room for. A disk that fills while unpacking is named as such.

#include <cstdint>
#include <string>

// Bytes this user may still write on the file system that holds folder, as that file system
// counts them itself: no mount table is read, so the answer holds in a chroot or a container
// whose mount table does not show it. -1 when the folder cannot be asked.
std::int64_t FreeBytesOn(const std::string& folder);
// A size for a message: "12 KB", "3.4 MB", "1.2 GB".
std::string ByteSizeText(std::int64_t bytes);

struct SArchiveLimits
{
    std::uint64_t nMaxEntries = 20000;
    std::uint64_t nMaxTotalBytes = 2ull * 1024 * 1024 * 1024;
};

class CUpdateArchive
{
public:
    // "" when every entry may be unpacked; otherwise why not.
    static std::string Check(const std::string& zipPath, const SArchiveLimits& limits = {});
    // Checks, then unpacks the whole archive into folder, which must be new and empty. Every
    // file, folder and link is made beneath the folder with no link followed on the way. On a
    // failure the folder's contents are removed again.
    static std::string ExtractAll(const std::string& zipPath, const std::string& folder,
                                  const SArchiveLimits& limits = {});
    // Unpacks only the regular file whose name, without its folders and in any case, is
    // memberName, to target (replacing an older copy in one rename).
    static std::string ExtractMember(const std::string& zipPath, const std::string& memberName,
                                     const std::string& target, const SArchiveLimits& limits = {});
    // The same check on archive bytes in memory (the fuzz target's way in).
    static std::string CheckBytes(const void* data, std::size_t size, const SArchiveLimits& limits = {});
    // False makes the unpacking open each part of a path in turn, as on kernels without
    // openat2, so tests cover both ways.
    static void SetUseOpenat2(bool use);
};
