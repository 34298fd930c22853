/*
 * Recognises numbered files by taking a name apart into prefix, number and extension, and finds a
 * run by rebuilding the neighbouring names from those parts and testing each on disk, without
 * listing the folder. The media probe tells movies from stills, and a list of movie extensions
 * stands in when probing throws. The user is asked before a run takes the place of the single
 * file.
 */
#include "LvImageSequence.h"

#include "CHostServices.h"
#include "MediaProbe.h"
#include "MediaTypes.h"
#include "PathForms.h"

#include <cctype>
#include <cstdio>
#include <sys/stat.h>

namespace
{
bool IsRegularFile(const std::string& path)
{
    struct stat st = {};
    // stat follows symbolic links, so a link to a file counts, while a folder with a matching name
    // ends the run.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Names a movie has in the footage commands, for a file that cannot be opened to tell.
bool HasMovieExtension(const std::string& path)
{
    static const char* const MOVIE_EXTENSIONS[] = {".mov", ".mp4", ".avi", ".dv", ".mpg", ".mpeg"};
    const std::string ext = LvSequenceName::Split(path).strExtension;
    std::string lower;
    for (char c : ext)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* movie : MOVIE_EXTENSIONS)
    {
        if (lower == movie)
            return true;
    }
    return false;
}

struct SPathParts
{
    std::string strFolder;
    std::string strName;
};

SPathParts SplitPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {std::string(1, '.'), path};
    // A slash at position 0 means the root folder: /a1.png gives / and a1.png, where substr alone
    // would leave the folder empty.
    return {slash == 0 ? std::string(1, '/') : path.substr(0, slash), path.substr(slash + 1)};
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}
} // namespace

LvSequenceName LvSequenceName::Split(const std::string& name)
{
    LvSequenceName parts;
    const size_t slash = name.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = name.find_last_of('.');
    // A dot before the last slash belongs to a folder: for a.b/c12 the extension stays empty and
    // the digits end the name.
    if (dot == std::string::npos || dot < start)
        dot = name.size();
    parts.strExtension = name.substr(dot);
    size_t digitsStart = dot;
    // For shot_0098.tif this walks back from the dot over four digits, leaving prefix shot_,
    // nDigits 4 and nNumber 98.
    while (digitsStart > start && dot - digitsStart < kLvMaxSequenceDigits &&
           std::isdigit(static_cast<unsigned char>(name[digitsStart - 1])))
        --digitsStart;
    parts.strPrefix = name.substr(start, digitsStart - start);
    parts.nDigits = static_cast<int>(dot - digitsStart);
    for (size_t i = digitsStart; i < dot; ++i)
        parts.nNumber = parts.nNumber * 10 + (name[i] - '0');
    return parts;
}

std::string LvSequenceName::Name(int n) const
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*d", nDigits, n);
    return strPrefix + digits + strExtension;
}

bool Lv_IsImageSequence(const char* path)
{
    if (path == nullptr || LvSequenceName::Split(path).nDigits == 0)
        return false;
    try
    {
        return lvmedia::MediaProbe::Probe(path).m_eKind != lvmedia::FootageKind::Movie;
    }
    catch (const std::exception&)
    {
        return !HasMovieExtension(path);
    }
}

int Lv_FindImageSequence(const char* path, CLvString* folder, CLvStringArray* names)
{
    const SPathParts split = SplitPath(path != nullptr ? path : "");
    const std::string& folderPath = split.strFolder;
    const std::string& name = split.strName;
    const LvSequenceName parts = LvSequenceName::Split(name);
    *folder = PathToFolderText(folderPath).c_str();

    int count = 1;
    int low = parts.nNumber;
    int high = parts.nNumber;
    if (parts.nDigits > 0)
    {
        for (int n = parts.nNumber - 1; n >= 0 && IsRegularFile(Join(folderPath, parts.Name(n))); --n)
        {
            ++count;
            low = n;
        }
        // With two digits the limit is 100, so the upward search stops after 99 instead of trying
        // a three-digit name. At most it is 10^9, so each n below it fits the cast to int.
        long long limit = 1;
        for (int i = 0; i < parts.nDigits; ++i)
            limit *= 10;
        for (long long n = parts.nNumber + 1LL;
             n < limit && IsRegularFile(Join(folderPath, parts.Name(int(n)))); ++n)
        {
            ++count;
            high = static_cast<int>(n);
        }
    }

    names->RemoveAll();
    if (count > 1)
    {
        char question[2300];
        std::snprintf(
            question, sizeof question,
            "%s  appears to be part of a sequence of  %d  files.\n\nDo you want to use the sequence?",
            name.c_str(), count);
        // Any other answer falls through to the single name. The console services answer a yes/no
        // question with No, so an unattended run gets just the one file.
        if (AfxMessageBox(question, kMsgBoxYesNo) == kMsgBoxOK)
        {
            // The run has no gaps, so the names can be rebuilt from low to high without testing
            // the disk again.
            for (int n = low; n <= high; ++n)
                names->Add(CLvString(parts.Name(n).c_str()));
            return count;
        }
    }
    names->Add(CLvString(name.c_str()));
    return 1;
}

int Lv_GetFootageBitDepth(const char* path)
{
    if (path == nullptr)
        return 0;
    try
    {
        const lvmedia::FootageInfo info = lvmedia::MediaProbe::Probe(path);
        return info.m_eKind == lvmedia::FootageKind::Movie ? 0 : info.m_nBitDepth;
    }
    catch (const std::exception&)
    {
        // Only a name with a movie extension raises a message; other files that cannot be probed
        // give 0 silently.
        if (HasMovieExtension(path))
            AfxMessageBox("Error opening movie.", kMsgBoxOKOnly);
        return 0;
    }
}
