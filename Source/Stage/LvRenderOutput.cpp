/*
 * Turns a chosen output name and type into the file names of a render, and a render request into
 * arguments for LvRender. Lv_SplitOutputName gives the base and extension from which
 * Lv_OutputFrameName builds a frame's name, and both the length check and the search for existing
 * files go through that split form. One constant table of types backs the type lookup and the
 * swapping of extensions. Nothing here keeps state between calls.
 */
#include "LvRenderOutput.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace
{
using lvmedia::OutputType;

// The three flags are alpha, compress and quality, in that order. Lv_OutputNameForType also reads
// this table, so a new row makes its extension one that gives way to another type's.
constexpr SOutputTypeInfo OUTPUT_TYPES[] = {
    {LvFourCC("MooV"), OutputType::Movie, ".mov", false, false, false},
    {LvFourCC("BMPf"), OutputType::Bmp, ".bmp", false, false, false},
    {LvFourCC("JPEG"), OutputType::Jpeg, ".jpg", false, false, true},
    {LvFourCC("PICT"), OutputType::Pict, ".pct", true, false, false},
    {LvFourCC("PNGf"), OutputType::Png, ".png", true, false, false},
    {LvFourCC("8BPS"), OutputType::Photoshop, ".psd", false, false, false},
    {LvFourCC(".SGI"), OutputType::Sgi, ".sgi", true, true, false},
    {LvFourCC("TPIC"), OutputType::Targa, ".tga", true, true, false},
    {LvFourCC("TIFF"), OutputType::Tiff, ".tif", true, true, false},
};

bool EndsWithIgnoringCase(const std::string& s, const std::string& end)
{
    if (s.size() < end.size())
        return false;
    // The size test above must come first, since std::equal reads as many characters of s as end
    // has. The casts matter because tolower is undefined for negative char values, which bytes
    // outside ASCII can be.
    return std::equal(end.rbegin(), end.rend(), s.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

size_t NameLength(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // Counts only what follows the last slash: "/a/b.png" is 8 - 3 = 5.
    return path.size() - (slash == std::string::npos ? 0 : slash + 1);
}

long FolderLimit(const std::string& folder, int name, long fallback)
{
    errno = 0;
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), name);
    // pathconf answers -1 both on failure and for no fixed limit, so either case takes the
    // fallback.
    return limit > 0 ? limit : fallback;
}
} // namespace

const SOutputTypeInfo* Lv_FindOutputType(FourCharCode fileType)
{
    for (const auto& info : OUTPUT_TYPES)
        if (info.nFileType == fileType)
            return &info;
    return nullptr;
}

std::string Lv_HandOffOutputPath(const std::string& path, const std::string& extension)
{
    const size_t n = NameLength(path);
    // A name that is nothing but the extension does not count as having it: "/a/.png" becomes
    // "/a/.png.png".
    if (n > extension.size() && EndsWithIgnoringCase(path, extension))
        return path.substr(0, path.size() - extension.size()) + extension;
    return path + extension;
}

SOutputName Lv_SplitOutputName(const std::string& fileName)
{
    const SStillNames names = RenderStillNames(fileName, "");
    // The extension is cut from fileName itself, so base plus extension always gives back the name
    // as typed. This relies on strPrefix being the unchanged start of fileName.
    return {names.strPrefix, fileName.substr(names.strPrefix.size())};
}

std::string Lv_OutputNameForType(const std::string& lastName, const std::string& extension)
{
    if (lastName.empty())
        return {};
    const SOutputName name = Lv_SplitOutputName(lastName);
    // The type's own extension as it was typed, whatever its case.
    if (!name.strExt.empty() && name.strExt.size() == extension.size() &&
        EndsWithIgnoringCase(name.strExt, extension))
        return lastName;
    // A name ending in its dot takes the extension after that dot.
    const bool typeExtension =
        name.strExt == "." ||
        std::any_of(std::begin(OUTPUT_TYPES), std::end(OUTPUT_TYPES), [&](const auto& info) {
            return name.strExt.size() == std::char_traits<char>::length(info.pszExtension) &&
                   EndsWithIgnoringCase(name.strExt, info.pszExtension);
        });
    // "shot." as TIFF loses its dot with the base and becomes "shot.tif", not "shot..tif".
    return (typeExtension ? name.strBase : lastName) + extension;
}

std::string Lv_OutputFrameName(const SOutputName& name, int number, bool single)
{
    if (single)
        return name.strBase + name.strExt;
    char digits[16];
    // Four digits are a minimum, not a limit: 7 gives "0007" and 12345 stays whole.
    std::snprintf(digits, sizeof digits, "%04d", number);
    return name.strBase + digits + name.strExt;
}

std::optional<std::string> Lv_CheckOutputNames(const std::string& folder, const SOutputName& name,
                                               int lastNumber, bool single)
{
    // Digits never get fewer as frame numbers rise, so checking the last frame's name covers the
    // earlier ones.
    const std::string longest = Lv_OutputFrameName(name, std::max(lastNumber, 1), single);
    const long nameMax = FolderLimit(folder, _PC_NAME_MAX, NAME_MAX);
    const long pathMax = FolderLimit(folder, _PC_PATH_MAX, PATH_MAX);
    // Only a single image needs a base, as a sequence without one still gets names such as
    // "0001.tga".
    if (name.strBase.empty() && single)
        return std::string("The output file needs a name.");
    if (static_cast<long>(longest.size()) > nameMax)
        return "The file name \"" + longest + "\" is longer than the " + std::to_string(nameMax) +
               " characters this folder allows. Choose a shorter name.";
    // The 1 is the slash between folder and name. PATH_MAX counts the terminating null, so a path
    // of exactly pathMax characters is already too long.
    if (static_cast<long>(folder.size() + 1 + longest.size()) >= pathMax)
        return "The path of \"" + longest + "\" is longer than a path can be. Choose a shorter folder.";
    return std::nullopt;
}

std::vector<SNumberedFile> Lv_ExistingOutputFiles(const std::string& folder, const SOutputName& name,
                                                  int first, int last, bool single)
{
    if (!single)
        return ExistingNumberedFiles(folder, name.strBase, name.strExt, first, last);
    const std::string path = (std::filesystem::path(folder) / Lv_OutputFrameName(name, first, true)).string();
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as an
    // existing file. The error code keeps a failed query from throwing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return {};
    return {{first, path}};
}

std::vector<std::string> Lv_HandOffArguments(const SHandOffRequest& r)
{
    std::vector<std::string> args = {"-start", std::to_string(r.nStart + 1),
                                     "-end",   std::to_string(r.nEnd + 1),
                                     "-in",    r.strProject,
                                     "-out",   r.strOutput};
    if (r.bSaveAlpha)
    {
        args.insert(args.end(), {"-alpha", std::to_string(std::clamp(r.nAlphaStep, 0, 20))});
        if (!r.bKeepBlack)
            args.push_back("-remove");
        if (r.bAdditiveAlpha)
            args.push_back("-cnia");
    }
    // Exactly one field option and one blur option are passed, so the field order and blur quality
    // count only when their switch is on.
    args.push_back(!r.bFields ? "-nofields" : r.bUpperFieldFirst ? "-upper" : "-lower");
    args.push_back(!r.bBlur ? "-noblur" : r.bHQBlur ? "-blurhq" : "-blur");
    // A compressor file marks a movie, which gets no -single even when bSingle is set.
    if (r.bSingle && r.strCompressorFile.empty())
        args.push_back("-single");
    if (!r.strCompressorFile.empty())
        args.insert(args.end(), {"-loadcompressorsettings", r.strCompressorFile});
    args.push_back("-fromLV");
    return args;
}
