/*
 * Picks the renderer by trying fixed places relative to the running executable and returns the
 * first that is an executable file. Nothing is searched for or started; an empty path means no
 * candidate passed.
 */
#include "URenderProgram.h"

#include "UCurrentProcess.h"

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

bool IsExecutableFile(const fs::path& path)
{
    // The error_code overload makes a missing or unreadable path count as false instead of
    // throwing.
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

bool IsInside(const fs::path& path, const fs::path& folder)
{
    if (path.empty() || folder.empty())
        return false;
    // Compares the text of the paths without resolving symbolic links: /b/x against /b gives "x",
    // which is inside, while /c/x gives "../c/x", which is not.
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

fs::path ChooseRenderProgram(const fs::path& exePath, const fs::path& buildTree)
{
    if (exePath.empty())
        return {};
    const fs::path folder = exePath.parent_path();
    const fs::path beside = folder / "LvRender";
    if (IsExecutableFile(beside))
        return beside;
    // A per-user install keeps every program in a "<Name>.app" folder of its own.
    if (folder.extension() == ".app")
    {
        const fs::path sibling = folder.parent_path() / "LvRender.app" / "LvRender";
        if (IsExecutableFile(sibling))
            return sibling;
    }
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
