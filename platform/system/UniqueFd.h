// Owns one POSIX file descriptor, so no error path leaks it or closes it twice.
#pragma once

#include <cstdio>
#include <string>

class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_nFd(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : m_nFd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_nFd; }
    bool IsValid() const { return m_nFd >= 0; }
    // Gives up ownership without closing.
    int Release();
    // Closes now; returns close()'s result (0 when there was nothing to close).
    int Close();

private:
    int m_nFd = -1;
};

// Opens a file for reading only when it is a regular file. A FIFO or a device is refused
// without waiting for a writer: opening one plainly blocks until another process opens its
// other end, which may be never. On refusal the result is invalid and strWhy (when given)
// says why: the system's reason, or "not a regular file".
UniqueFd OpenRegularFile(const std::string& strPath, std::string* pWhy = nullptr);
// The same as a C stream opened "rb"; nullptr when refused. The caller closes it.
std::FILE* OpenRegularFileStream(const std::string& strPath, std::string* pWhy = nullptr);
