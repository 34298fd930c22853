#include "RenderStartUp.h"

#include "RenderSwitches.h"

#include <system_error>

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
    return path.lexically_normal();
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

std::optional<std::filesystem::path> ResolveOutputPath(const std::string& strPath)
{
    std::optional<std::filesystem::path> path = Absolute(strPath);
    // A path ending in '/' names a folder, not an output file.
    if (!path || !path->has_filename())
        return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_directory(path->parent_path(), ec) || std::filesystem::is_directory(*path, ec))
        return std::nullopt;
    return path;
}

int StartUp(int argc, const char* const* argv, CRenderSettings& settings, CRenderLog& log,
            IRenderWindow& window)
{
    if (!ParseCommandLine(argc, argv, settings, log))
    {
        if (settings.m_bRestoreLast && !settings.m_bBatch && !settings.m_bFromLV)
            window.LoadDefaultSettings();
        return window.RunInteractive();
    }

    const std::optional<std::filesystem::path> project = ResolveInputPath(settings.m_strProjectPath);
    if (!project)
    {
        log.Log(kLogBadInputFile);
        return kExitBadPath;
    }
    if (!window.LoadProjectFile(*project))
        return kExitFailed;

    const std::optional<std::filesystem::path> output = ResolveOutputPath(settings.m_strOutputPath);
    if (!output)
    {
        log.Log(kLogBadInputFile);
        return kExitBadPath;
    }
    if (!window.ChangeOutputFileName(*output))
        return kExitFailed;

    ParseCommandLine(argc, argv, settings, log);
    settings.m_nPlayFirst = settings.m_nOutputFirst;
    settings.m_nPlayLast = settings.m_nOutputLast;
    return window.Render();
}
