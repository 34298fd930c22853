// Owns one POSIX file descriptor, so no error path leaks it or closes it twice.
#pragma once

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
