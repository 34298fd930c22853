#include "URenderProgram.h"

#include "UCurrentProcess.h"

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool IsExecutableFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

bool IsInside(const fs::path& path, const fs::path& folder)
{
    if (path.empty() || folder.empty())
        return false;
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

fs::path ChooseRenderProgram(const fs::path& exePath, const fs::path& buildTree)
{
    if (exePath.empty())
        return {};
    const fs::path beside = exePath.parent_path() / "LvRender";
    if (IsExecutableFile(beside))
        return beside;
    if (IsInside(exePath, buildTree))
    {
        const fs::path built = buildTree / "renderer" / "LvRender";
        if (IsExecutableFile(built))
            return built;
    }
    return {};
}

fs::path FindRenderProgram()
{
    fs::path exe;
    if (UCurrentProcess::GetFSSpec(exe) != 0)
        return {};
    return ChooseRenderProgram(exe, LV_BUILD_TREE);
}
