/*
 * Handles the numbered stills of a sequence: splits an output path into the parts of their names,
 * finds those already on disk within a frame range, and prepares what the user is told before they
 * are replaced. The list from ExistingNumberedFiles feeds both the question and the refusal check,
 * and its ascending order decides which file each of them names first. Reading the folder also
 * removes leftover temporaries, so it is not a pure query.
 */
#include "NumberedFiles.h"

#include "AtomicFile.h"
#include "UniqueFd.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The number a name's middle stands for, when "%04d" writes it so; -1 otherwise.
long long NumberOf(const std::string& digits)
{
    // Four digits is the least "%04d" writes, and eighteen always fit in a long long, so the sum
    // below cannot overflow.
    if (digits.size() < 4 || digits.size() > 18)
        return -1;
    // Padding stops at four digits: "0012" is 12 and "12345" is itself, but "00012" is refused.
    // Each number thus has one accepted spelling.
    if (digits.size() > 4 && digits[0] == '0')
        return -1;
    long long nNumber = 0;
    for (char c : digits)
    {
        if (c < '0' || c > '9')
            return -1;
        nNumber = nNumber * 10 + (c - '0');
    }
    return nNumber;
}
} // namespace

// "out/fire.v2.mov" gives folder "out/", prefix "fire.v2" and the extension as passed. The folder
// keeps its slash, and a dot that starts the name is not taken for an extension, so ".fire" stays
// whole.
SStillNames RenderStillNames(const std::string& outputPath, const std::string& extension)
{
    SStillNames names;
    const std::size_t slash = outputPath.rfind('/');
    names.strFolder = slash == std::string::npos ? std::string() : outputPath.substr(0, slash + 1);
    names.strPrefix = outputPath.substr(names.strFolder.size());
    const std::size_t dot = names.strPrefix.rfind('.');
    if (dot != std::string::npos && dot > 0)
        names.strPrefix.resize(dot);
    names.strSuffix = extension;
    return names;
}

std::vector<SNumberedFile> ExistingNumberedFiles(const std::string& folder, const std::string& prefix,
                                                 const std::string& suffix, long long nFirst, long long nLast)
{
    std::vector<SNumberedFile> files;
    const std::string where = folder.empty() ? "." : folder;
    UniqueFd listing(::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The descriptor stays with listing until the stream exists, so a failed fdopendir does not
    // leak it.
    DIR* dir = listing.IsValid() ? ::fdopendir(listing.Get()) : nullptr;
    if (dir == nullptr)
        return files;
    // The stream closes the listing's descriptor.
    listing.Release();
    // The one read of the folder before a sequence is written: the leftovers of killed writes go
    // in the same pass, and the writers are told not to look again.
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        RemoveLeftoverTemporary(::dirfd(dir), name);
        // The length test keeps the subtractions below from wrapping and stops prefix and suffix
        // from overlapping: with "shot" and ".png" the shortest match is twelve characters, as in
        // "shot0001.png".
        if (name.size() < prefix.size() + suffix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const long long nNumber =
            NumberOf(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
        // An empty folder was read as ".", but the path kept here is then the bare name, in the
        // form the caller gave.
        if (nNumber >= nFirst && nNumber <= nLast)
            files.push_back({nNumber, (fs::path(folder) / name).string()});
    }
    ::closedir(dir);
    NoteLeftoversRemoved(where);
    std::sort(files.begin(), files.end(),
              [](const SNumberedFile& a, const SNumberedFile& b) { return a.nNumber < b.nNumber; });
    return files;
}

std::string ReplaceFramesQuestion(const std::vector<SNumberedFile>& files)
{
    if (files.empty())
        return {};
    // A link the save follows replaces the file at its end, not the link: the question says so.
    const std::string firstEnd = ResolvedTarget(files.front().strPath);
    std::size_t nLinks = 0;
    for (const SNumberedFile& file : files)
        if (ResolvedTarget(file.strPath) != file.strPath)
            ++nLinks;
    const std::string first = fs::path(files.front().strPath).filename().string();
    const bool bFirstLink = firstEnd != files.front().strPath;
    if (files.size() == 1)
        return bFirstLink ? first + " is a link to " + firstEnd + ", which already exists. Replace it?"
                          : first + " already exists. Replace it?";
    const std::size_t nOthers = files.size() - 1;
    std::string text = first + (bFirstLink ? " (a link to " + firstEnd + ")" : std::string()) + " and " +
                       std::to_string(nOthers) + (nOthers == 1 ? " other frame" : " other frames") +
                       " of this range already exist.";
    // A first file that is a link was already described above, so this sentence appears only when
    // there are further links. The number it gives still includes the first.
    if (nLinks > (bFirstLink ? 1u : 0u))
        text += " " + std::to_string(nLinks) + " of them are links: the files at their ends are replaced.";
    return text + " Replace them?";
}

// Stops at the first file that may not be replaced and returns its full message; an empty string
// means none was refused.
std::string RefusedNumberedFile(const std::vector<SNumberedFile>& files)
{
    for (const SNumberedFile& file : files)
        if (const std::string why = WhyNotReplaceable(file.strPath); !why.empty())
            return RefusedTargetText(file.strPath, why);
    return {};
}
