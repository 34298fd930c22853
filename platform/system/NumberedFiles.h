// The numbered files of an image sequence that are already on disk: what a render of a range
// would replace. Each frame is named prefix + number ("%04d") + suffix.
#pragma once

#include <string>
#include <vector>

// How LvRender names the stills of an output path: the folder as given (with its '/'), the file
// name cut at its last '.' (a dot starting the name does not count), the number, then the
// extension (empty when none is appended).
struct SStillNames
{
    std::string strFolder;
    std::string strPrefix;
    std::string strSuffix;
};
SStillNames RenderStillNames(const std::string& outputPath, const std::string& extension);

struct SNumberedFile
{
    long long nNumber = 0;
    std::string strPath; // the folder joined with the name
};

// The entries of folder named prefix, a number from nFirst to nLast as "%04d" writes it, and
// suffix, in the order of their numbers. Whatever they are (a FIFO, a link, a folder) counts:
// the caller decides what may be replaced. The folder is read once, so a range of any length
// costs what the folder holds; the leftovers of killed writes (AtomicFile.h) go in that read,
// and the still writers then do not read the folder again.
std::vector<SNumberedFile> ExistingNumberedFiles(const std::string& folder, const std::string& prefix,
                                                 const std::string& suffix, long long nFirst,
                                                 long long nLast);

// The question a save dialog asks about them: "shot0001.png and 119 other frames of this range
// already exist. Replace them?"; for one file "shot0001.png already exists. Replace it?". A link
// the save follows is named with the file at its end ("shot0001.png is a link to
// /shots/a.png, which already exists. Replace it?").
std::string ReplaceFramesQuestion(const std::vector<SNumberedFile>& files);

// The first of them that a writer would refuse (AtomicFile.h's WhyNotReplaceable), in its
// words ("cannot replace PATH: REASON"); "" when every one may be replaced.
std::string RefusedNumberedFile(const std::vector<SNumberedFile>& files);
