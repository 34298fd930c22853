/*
 * Reads and writes whole files, and makes writes fail on purpose through two scoped guards. One
 * lowers the process-wide file size limit, the other sets a path's immutable flag, and their
 * destructors undo this. Nested size limits must end in reverse order, since each restores what it
 * found.
 */
#include "support_AppFiles.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

StFileSizeLimit::StFileSizeLimit(rlim_t nBytes)
{
    getrlimit(RLIMIT_FSIZE, &m_saved);
    // Writes past the limit fail with EFBIG instead of ending the process.
    m_pOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_saved;
    // Only the soft limit drops; the kept hard limit lets the destructor raise it again without
    // privilege.
    limit.rlim_cur = nBytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

StFileSizeLimit::~StFileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_pOldHandler);
}

namespace
{
bool SetImmutable(const std::string& path, bool bOn)
{
    // A folder can be opened only for reading, which is enough for the flag calls.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = bOn ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    // close() may overwrite errno, which the StImmutable constructor turns into Why().
    const int nError = errno;
    ::close(fd);
    errno = nError;
    return ok;
}
} // namespace

StImmutable::StImmutable(std::string path) : m_strPath(std::move(path))
{
    m_bSet = SetImmutable(m_strPath, true);
    if (!m_bSet)
        m_strWhy = "cannot make " + m_strPath + " immutable: " + std::strerror(errno);
}

StImmutable::~StImmutable()
{
    if (m_bSet)
        SetImmutable(m_strPath, false);
}
