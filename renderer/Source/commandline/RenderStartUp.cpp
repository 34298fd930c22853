#include "RenderStartUp.h"

#include "RenderSwitches.h"

#include "AtomicFile.h"
#include "PathForms.h"

#include <system_error>
#include <vector>

namespace
{
std::optional<std::filesystem::path> Absolute(const std::string& strPath)
{
    if (strPath.empty())
        return std::nullopt;
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(strPath, ec);
    if (ec)
        return std::nullopt;
    // "dir/link/../x" is where the system finds it: above the link's end, not beside the link.
    return std::filesystem::path(WithDotDotsResolved(path.string()));
}
} // namespace

std::optional<std::filesystem::path> ResolveInputPath(const std::string& strPath)
{
    std::optional<std::filesystem::path> path = Absolute(strPath);
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec))
        return std::nullopt;
    return path;
}

namespace
{
// Whether the path, or a link on the way to its end, is an entry of a process's descriptor table
// (/proc/PID/fd/N, where /dev/stdout and /dev/fd/N lead): it names a stream, whatever file that
// stream happens to be, and never a place to make a movie beside ("/dev/stdout.mov").
bool NamesADescriptor(std::filesystem::path path)
{
    // As many links as the kernel follows in one path.
    for (int nLinks = 0; nLinks < 40; ++nLinks)
    {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::canonical(path.parent_path(), ec);
        if (ec)
            return false;
        const std::filesystem::path here = folder / path.filename();
        if (folder.filename() == "fd" && here.string().starts_with("/proc/"))
            return true;
        if (!std::filesystem::is_symlink(here, ec))
            return false;
        const std::filesystem::path target = std::filesystem::read_symlink(here, ec);
        if (ec)
            return false;
        path = target.is_absolute() ? target : folder / target;
    }
    return false;
}
} // namespace

std::optional<std::filesystem::path> ResolveOutputPath(const std::string& strPath, bool bStills)
{
    std::optional<std::filesystem::path> path = Absolute(strPath);
    // A path ending in '/' names a folder, not an output file.
    if (!path || !path->has_filename())
        return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_directory(path->parent_path(), ec))
        return std::nullopt;
    // Stills never take the typed name itself: their numbered names are looked at instead.
    if (bStills)
        return path;
    // A folder, a device, a FIFO or a stream typed as the output is a mistake in the line,
    // whatever extension the movie's name would take: "-out /dev/null" must not make
    // /dev/null.mov. A link is followed to what it names.
    const std::filesystem::file_type eType = std::filesystem::status(*path, ec).type();
    if (eType != std::filesystem::file_type::not_found && eType != std::filesystem::file_type::regular)
        return std::nullopt;
    if (NamesADescriptor(*path))
        return std::nullopt;
    return path;
}

namespace
{
// What is at a path that should be a file: "" when a regular file, else its cause.
std::string WhyNotAFile(const std::filesystem::path& path)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    switch (status.type())
    {
    case std::filesystem::file_type::not_found:
        return "does not exist";
    case std::filesystem::file_type::regular:
        return {};
    case std::filesystem::file_type::directory:
        return "is a folder, not a file";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
        return "is a device, not a file";
    case std::filesystem::file_type::fifo:
        return "is a FIFO (named pipe), not a file";
    case std::filesystem::file_type::socket:
        return "is a socket, not a file";
    default:
        break;
    }
    if (ec)
        return "cannot be reached: " + ec.message();
    return "is not a regular file";
}

int Refuse(const std::string& strMessage, CRenderLog& log, std::FILE* pErr, int nStatus)
{
    std::fprintf(pErr, "LvRender: %s\n", strMessage.c_str());
    std::fflush(pErr);
    log.LogText("error: " + strMessage);
    return nStatus;
}

int BadPath(const std::string& strMessage, CRenderLog& log, std::FILE* pErr)
{
    return Refuse(strMessage, log, pErr, kExitBadPath);
}
} // namespace

std::string DescribeBadInputPath(const std::string& strPath)
{
    if (strPath.empty())
        return "no project was given (-in)";
    if (ResolveInputPath(strPath))
        return {};
    const std::optional<std::filesystem::path> path = Absolute(strPath);
    return "the project " + strPath + " " + (path ? WhyNotAFile(*path) : std::string("is not a usable path"));
}

namespace
{
// Why a file to write cannot be written at the path: strNoun names it ("the output"), and
// strFolder its folder. With bAsTyped the file is written under the path itself, and what is
// there must be one the writers may replace; an output's own names are looked at once the
// range is known.
std::string DescribeBadFileToWrite(const std::string& strNoun, const std::string& strFolder,
                                   const std::string& strPath, bool bAsTyped, bool bStills)
{
    const std::optional<std::filesystem::path> path = Absolute(strPath);
    if (ResolveOutputPath(strPath, bStills))
    {
        const std::string strWhy = bAsTyped ? WhyNotReplaceable(path->string()) : std::string();
        return strWhy.empty() ? std::string() : RefusedTargetText(strNoun + " " + strPath, strWhy);
    }
    if (!path || !path->has_filename())
        return strNoun + " " + strPath + " names a folder, not a file";
    std::error_code ec;
    if (std::filesystem::is_directory(path->parent_path(), ec))
        return strNoun + " " + strPath + " " +
               (NamesADescriptor(*path) ? std::string("names a stream (an open file descriptor), not a file")
                                        : WhyNotAFile(*path));
    const std::string strWhy = WhyNotAFile(path->parent_path());
    return strFolder + " " + path->parent_path().string() + " " +
           (strWhy == "is not a regular file" || strWhy.empty() ? std::string("is not a folder") : strWhy);
}
} // namespace

std::string DescribeBadOutputPath(const std::string& strPath, bool bStills)
{
    if (strPath.empty())
        return "no output was given (-out)";
    return DescribeBadFileToWrite("the output", "the output folder", strPath, false, bStills);
}

std::string DescribeBadCompressorSavePath(const std::string& strPath)
{
    if (strPath.empty())
        return "no file was given to -savecompressorsettings";
    return DescribeBadFileToWrite("the -savecompressorsettings file", "the -savecompressorsettings folder",
                                  strPath, true, false);
}

int StartUp(int argc, const char* const* argv, CRenderSettings& settings, CRenderLog& log,
            IRenderWindow& window, std::FILE* pErr)
{
    std::vector<std::string> arrCorrections;
    if (!ParseCommandLine(argc, argv, settings, log, &arrCorrections))
    {
        if (settings.m_bRestoreLast && !settings.m_bBatch && !settings.m_bFromLV)
            window.LoadDefaultSettings();
        return window.RunInteractive();
    }
    // A value read as 0 would render from frame 1 and report success: "-start abc" is a
    // mistake to say, before the project is read or anything is written.
    if (const std::string strRefused = RefusedSwitchValue(argc, argv); !strRefused.empty())
        return Refuse(strRefused + " (" + kRenderHelpHint + ")", log, pErr, kExitBadValue);
    // A value taken other than as typed is said where the person who typed it looks, not only
    // in a log they may not have asked for; once, as the second reading below collects nothing.
    for (const std::string& strLine : arrCorrections)
        std::fprintf(pErr, "warning: %s\n", strLine.c_str());
    std::fflush(pErr);

    const std::optional<std::filesystem::path> project = ResolveInputPath(settings.m_strProjectPath);
    if (!project)
    {
        log.Log(kLogBadInputFile);
        return BadPath(DescribeBadInputPath(settings.m_strProjectPath), log, pErr);
    }
    if (!window.LoadProjectFile(*project))
        return kExitFailed;

    const bool bStills = settings.m_nFileType != kFileTypeMovie;
    const std::optional<std::filesystem::path> output = ResolveOutputPath(settings.m_strOutputPath, bStills);
    if (!output)
        return BadPath(DescribeBadOutputPath(settings.m_strOutputPath, bStills), log, pErr);
    // The settings file is written as typed: what may not be replaced there is refused before
    // anything is written, whatever the output's type, as a mistake in the line.
    if (settings.m_bCompressorSave)
        if (const std::string strWhy = DescribeBadCompressorSavePath(settings.m_strCompressorSavePath);
            !strWhy.empty())
            return BadPath(strWhy, log, pErr);
    if (!window.ChangeOutputFileName(*output))
        return kExitFailed;

    ParseCommandLine(argc, argv, settings, log);
    settings.m_nPlayFirst = settings.m_nOutputFirst;
    settings.m_nPlayLast = settings.m_nOutputLast;
    return window.Render();
}
