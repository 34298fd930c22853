/*
 * Builds the paths of the library folders and, on request, makes the user's ones, with an empty
 * string as the sign of failure.
 */
#include "LvLibraryFolders.h"

#include "Folders.h"

#include <cerrno>
#include <sys/stat.h>

namespace
{
// An existing folder counts as made; stat follows links, so a link to a folder will do, but a
// plain file will not.
bool MakeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
    {
        struct stat st = {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return false;
}
} // namespace

std::string Lv_ShippedLibraryFolder(const std::string& appFolder)
{
    return appFolder + "/" + kLvLibrariesFolderName;
}

std::string Lv_UserFolder(const char* name, bool create)
{
    std::string support;
    if (!FindFolder(LvFolder::kApplicationSupport, support, create))
        return {};
    const std::string program = support + "/Lumivora";
    const std::string folder = program + "/" + name;
    // mkdir makes one level at a time, so the program folder comes first.
    if (create && !(MakeFolder(program) && MakeFolder(folder)))
        return {};
    return folder;
}
