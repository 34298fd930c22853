/*
 * Keeps a descriptor with a single owner and opens regular files through it; -1 marks an owner
 * that holds nothing.
 */
#include "UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

UniqueFd::~UniqueFd()
{
    Close();
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other)
    {
        // The old descriptor is closed before the new one replaces it; the self-test keeps a
        // self-move from closing its own.
        Close();
        m_nFd = other.Release();
    }
    return *this;
}

int UniqueFd::Release()
{
    const int fd = m_nFd;
    m_nFd = -1;
    return fd;
}

int UniqueFd::Close()
{
    if (m_nFd < 0)
        return 0;
    // Ownership ends before close runs, so even a failing close is not repeated by the destructor.
    const int fd = Release();
    return ::close(fd);
}

UniqueFd OpenRegularFile(const std::string& strPath, std::string* pWhy)
{
    // O_NONBLOCK lets the open of a FIFO return at once, so fstat can then refuse it.
    UniqueFd fd(::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.IsValid())
    {
        if (pWhy)
            *pWhy = std::strerror(errno);
        return fd;
    }
    struct stat info
    {
    };
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
    {
        if (pWhy)
            *pWhy = "not a regular file";
        errno = EINVAL;
        return UniqueFd();
    }
    // Reads of a regular file never wait anyway; the flag goes so no reader sees EAGAIN.
    const int nFlags = ::fcntl(fd.Get(), F_GETFL);
    if (nFlags != -1)
        ::fcntl(fd.Get(), F_SETFL, nFlags & ~O_NONBLOCK);
    return fd;
}

std::FILE* OpenRegularFileStream(const std::string& strPath, std::string* pWhy)
{
    UniqueFd fd = OpenRegularFile(strPath, pWhy);
    if (!fd.IsValid())
        return nullptr;
    std::FILE* pFile = ::fdopen(fd.Get(), "rb");
    if (pFile == nullptr)
    {
        if (pWhy)
            *pWhy = std::strerror(errno);
        return nullptr;
    }
    // The stream now owns the descriptor. Releasing only after fdopen succeeds lets fd close it on
    // the failure path.
    fd.Release();
    return pFile;
}
