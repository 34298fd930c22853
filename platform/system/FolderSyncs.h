// Folders whose new entries go to the disk together, later: a sequence of stills syncs its
// folder once, when it ends, instead of after every still. Each still is synced itself before
// it takes its name, so a name never shows part of a file; what waits is only whether the
// newest names outlive a crash of the whole system. A rename that reaches the disk late leaves
// the file that had the name before, never a damaged one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <vector>

#include "UniqueFd.h"

class FolderSyncs
{
public:
    FolderSyncs() = default;
    // Whatever ends the sequence, what it named reaches the disk.
    ~FolderSyncs();
    FolderSyncs(const FolderSyncs&) = delete;
    FolderSyncs& operator=(const FolderSyncs&) = delete;

    // Keeps the folder open as folderFd for the next Sync, unless it is kept already.
    void Add(int folderFd);
    // Syncs every folder kept, then forgets them. False (errno set) when a sync failed: the
    // names made there may not outlive a crash.
    [[nodiscard]] bool Sync();

private:
    struct SFolder
    {
        dev_t nDevice = 0;
        ino_t nInode = 0;
        UniqueFd fd;
    };
    std::vector<SFolder> m_arrFolders;
};
