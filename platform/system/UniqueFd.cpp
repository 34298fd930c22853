#include "UniqueFd.h"

#include <unistd.h>

UniqueFd::~UniqueFd()
{
    Close();
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other)
    {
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
    const int fd = Release();
    return ::close(fd);
}
