/*
 * Converts file locations between POSIX, colon and DOS text and the folder-plus-name
 * specification, and settles the extension of a saved name. POSIX is the hub: stored text goes
 * through StoredPathToPosix, and PathToFSSpec then splits the normalised path into a
 * specification. The DOS form is reached by way of the colon form in both directions. Normalising
 * reads the file system, since a ".." may follow a link and a relative path needs the current
 * folder.
 */
#include "PathForms.h"

#include <cctype>

#include <climits>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr const char* kVolumesFolder = "Volumes";

bool IsFolder(const std::string& path)
{
    // The error_code overload does not throw; a path that cannot be examined counts as no folder.
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Absolute and lexically normal, without a trailing '/' (except for the root itself).
std::string NormalPosix(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::path(path);
    if (p.is_relative())
    {
        p = fs::absolute(p, ec);
        if (ec)
            return {};
    }
    // The loop below stops at one character, so "/" survives while "/a/" becomes "/a".
    std::string out = WithDotDotsResolved(p.string());
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

// Keeps empty parts ("a::b" gives "a", "", "b") and returns at least one part even for empty text,
// which ColonPathToPosix relies on when it takes parts[0].
std::vector<std::string> Split(const std::string& s, char separator)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : s)
    {
        if (c == separator)
        {
            parts.push_back(current);
            current.clear();
        }
        else
        {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

std::string Swapped(std::string name, char from, char to)
{
    for (char& c : name)
        if (c == from)
            c = to;
    return name;
}

std::string JoinPosix(const std::string& folder, const std::string& name)
{
    if (name.empty())
        return folder;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

} // namespace

std::string WithDotDotsResolved(const std::string& absolutePath)
{
    const fs::path path(absolutePath);
    fs::path upToLast;
    fs::path after;
    bool bDotDot = false;
    for (const fs::path& part : path)
    {
        if (part == "..")
        {
            // Names gathered since the previous ".." move over first, so upToLast runs through the
            // latest ".." and after holds only what follows it. "/d/link/../real" ends as
            // "/d/link/.." and "real".
            upToLast /= after;
            upToLast /= part;
            after.clear();
            bDotDot = true;
        }
        else if (bDotDot)
            after /= part;
        else
            upToLast /= part;
    }
    if (!bDotDot)
        return path.lexically_normal().string();
    // The folder the ".." leads to is the one the system reaches: above where the links before
    // it end, not above the link's own name.
    std::error_code ec;
    // canonical needs an existing path, so it gets only the part through the last "..". The names
    // after it may not exist yet, and links among them stay as written.
    const fs::path folder = fs::canonical(upToLast, ec);
    if (ec)
        return path.lexically_normal().string();
    return (folder / after).lexically_normal().string();
}

int FSSpecToPath(const FSSpec& spec, std::string& out)
{
    // The leading '/' is checked before the folder is looked up, so a relative folder is never
    // resolved against the current one.
    if (spec.m_strFolder.empty() || spec.m_strFolder[0] != '/' || !IsFolder(spec.m_strFolder))
        return kFnfErr;
    out = JoinPosix(NormalPosix(spec.m_strFolder), spec.m_strName);
    return kNoErr;
}

int PathToFSSpec(const std::string& path, FSSpec& spec)
{
    if (path.empty())
        return kFnfErr;
    const std::string normal = NormalPosix(path);
    // Empty here means that a relative path could not be made absolute.
    if (normal.empty())
        return kMemFullErr;
    // The root has no name to split off, so it becomes a specification with an empty name, which
    // JoinPosix turns back into "/".
    if (normal == "/")
    {
        spec = {"/", ""};
        return kNoErr;
    }
    const fs::path p(normal);
    const std::string folder = p.parent_path().string();
    const std::string name = p.filename().string();
    if (name.empty() || name.size() > NAME_MAX || !IsFolder(folder))
        return kFnfErr;
    spec = {folder, name};
    return kNoErr;
}

std::string FileSpecToDos(const FSSpec& spec)
{
    std::string posix;
    if (FSSpecToPath(spec, posix) != kNoErr)
        return {};
    std::error_code ec;
    // status follows links, so a link to a folder gets the folder form with its trailing '\'.
    const fs::file_status status = fs::status(posix, ec);
    if (ec || !fs::exists(status))
        return {};
    std::string dos = PosixToColonPath(posix, fs::is_directory(status));
    ConvertPathtoDOS(dos);
    return dos;
}

void ConvertDOStoPath(std::string& s)
{
    if (s.find('\\') == std::string::npos)
        return;
    // Dropping the ':' first keeps the volume separator single: "Disk:\a\b.txt" becomes
    // "Disk\a\b.txt", then "Disk:a:b.txt". Swapping alone would give "Disk::a:b.txt".
    const std::size_t colon = s.find(':');
    if (colon != std::string::npos)
        s.erase(colon, 1);
    s = Swapped(s, '\\', ':');
}

void ConvertPathtoDOS(std::string& s)
{
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos)
        return;
    // Only the text after the first ':' is swapped, so the volume keeps its colon: "Disk:a:b.txt"
    // gives the tail "a\b.txt" and the result "Disk:\a\b.txt".
    std::string tail = Swapped(s.substr(colon + 1), ':', '\\');
    s = s.substr(0, colon + 1) + "\\" + tail;
}

std::optional<FSSpec> MakeFileSpec(const std::string& path)
{
    FSSpec spec;
    if (PathToFSSpec(StoredPathToPosix(path), spec) != kNoErr)
        return std::nullopt;
    return spec;
}

std::string PosixToColonPath(const std::string& posix, bool isFolder)
{
    const std::string normal = NormalPosix(posix);
    std::vector<std::string> parts;
    for (const std::string& part : Split(normal, '/'))
        if (!part.empty())
            parts.push_back(part);

    std::string volume = kRootVolumeName;
    std::size_t first = 0;
    // Two parts are needed to name a volume: "/Volumes/Data/x" gives "Data:x", but "/Volumes"
    // alone is an ordinary folder, "Linux:Volumes".
    if (parts.size() >= 2 && parts[0] == kVolumesFolder)
    {
        volume = Swapped(parts[1], ':', '/');
        first = 2;
    }
    std::string colon = volume + ":";
    for (std::size_t i = first; i < parts.size(); ++i)
    {
        if (i > first)
            colon += ':';
        colon += Swapped(parts[i], ':', '/');
    }
    // A volume root already ends in the ':' after its name; the test on first keeps it "Linux:"
    // rather than "Linux::".
    if (isFolder && first < parts.size())
        colon += ':';
    return colon;
}

std::string ColonPathToPosix(const std::string& colon)
{
    const std::vector<std::string> parts = Split(colon, ':');
    const std::string volume = Swapped(parts[0], '/', ':');
    // The root volume adds no prefix, so "Linux:home:a" gives "/home/a", and "Linux:" leaves posix
    // empty, which the return turns into "/". Empty components are skipped, which also drops a
    // folder's trailing ':'.
    std::string posix = volume == kRootVolumeName ? "" : std::string("/") + kVolumesFolder + "/" + volume;
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (!parts[i].empty())
            posix += "/" + Swapped(parts[i], '/', ':');
    return posix.empty() ? "/" : posix;
}

std::string StoredPathToPosix(const std::string& anyForm)
{
    if (anyForm.empty() || anyForm[0] == '/')
        return anyForm;
    std::string colon = anyForm;
    // The DOS form contains a ':' too, so it must be recognised by ":\" and converted before the
    // colon test. A '\' elsewhere in a colon path stays part of its name.
    if (colon.find(":\\") != std::string::npos)
        ConvertDOStoPath(colon);
    if (colon.find(':') == std::string::npos)
        return anyForm;
    return ColonPathToPosix(colon);
}

bool FolderTextToPath(const std::string& folderText, std::string& folder)
{
    if (folderText.empty() || folderText[0] != '/')
        return false;
    folder = NormalPosix(folderText);
    return !folder.empty();
}

std::string PathToFolderText(const std::string& folder)
{
    return NormalPosix(folder);
}

namespace
{
bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix)
{
    if (text.size() < suffix.size())
        return false;
    // Compares from the suffix's start within text; the casts keep bytes above 127 from reaching
    // tolower as negative values, which it does not accept.
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) !=
            std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    return true;
}

// The last component's length, and the path without the trailing dot that stands for the
// extension's own dot.
size_t NameLength(const std::string& strPath)
{
    const size_t nSlash = strPath.rfind('/');
    return strPath.size() - (nSlash == std::string::npos ? 0 : nSlash + 1);
}

std::string WithoutExtensionDot(const std::string& strPath, const std::string& strExtension)
{
    const size_t nName = NameLength(strPath);
    // The dot is dropped only when the extension brings its own, and a name of one character is
    // left whole.
    if (strExtension.empty() || strExtension[0] != '.' || nName < 2 || strPath.back() != '.')
        return strPath;
    // "." and ".." are folders, not names with an empty extension.
    if (nName == 2 && strPath[strPath.size() - 2] == '.')
        return strPath;
    return strPath.substr(0, strPath.size() - 1);
}
} // namespace

std::string AddExtension(const std::string& strPath, const std::string& strExtension)
{
    const size_t n = strExtension.size();
    // The name must be longer than the extension to count as having it: "a.LP3" stays, while a
    // file called just ".lp3" becomes ".lp3.lp3".
    if (n == 0 || (NameLength(strPath) > n && EndsWithIgnoringCase(strPath, strExtension)))
        return strPath;
    const std::string strBase = WithoutExtensionDot(strPath, strExtension);
    // Measured after the trailing dot is gone and on the last component alone: with a limit of
    // 255, a 251-byte base still takes ".lp3".
    if (NameLength(strBase) + n > NAME_MAX)
        return strPath;
    return strBase + strExtension;
}

std::string WhyNoRoomForExtension(const std::string& strPath, const std::string& strExtension)
{
    // Judges the result of AddExtension instead of repeating its length test, so the two cannot
    // disagree.
    const std::string strNamed = AddExtension(strPath, strExtension);
    if (strExtension.empty() ||
        (NameLength(strNamed) > strExtension.size() && EndsWithIgnoringCase(strNamed, strExtension)))
        return {};
    const size_t nSlash = strPath.rfind('/');
    const std::string strName = nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
    return "the name " + strName + " is too long to take the extension " + strExtension +
           ": a file name has at most " + std::to_string(NAME_MAX) + " bytes";
}
