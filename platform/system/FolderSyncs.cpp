#include "FolderSyncs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FolderSyncs::~FolderSyncs()
{
    (void)Sync();
}

void FolderSyncs::Add(int folderFd)
{
    struct stat info
    {
    };
    if (::fstat(folderFd, &info) != 0)
        return;
    for (const SFolder& folder : m_arrFolders)
    {
        if (folder.nDevice == info.st_dev && folder.nInode == info.st_ino)
            return;
    }
    // Held open, the folder cannot be swapped for another of the same number meanwhile.
    UniqueFd fd(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (fd.IsValid())
        m_arrFolders.push_back({info.st_dev, info.st_ino, std::move(fd)});
}

bool FolderSyncs::Sync()
{
    bool ok = true;
    int nError = 0;
    for (SFolder& folder : m_arrFolders)
    {
        // A folder opened for its path only cannot be synced: opened through it, it can. One this
        // user may not read cannot be synced at all, and a file system that syncs no folders
        // (EINVAL) keeps its names by its own means.
        UniqueFd dir(::openat(folder.fd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.IsValid() && ::fsync(dir.Get()) != 0 && errno != EINVAL && ok)
        {
            ok = false;
            nError = errno;
        }
    }
    m_arrFolders.clear();
    if (!ok)
        errno = nError;
    return ok;
}
