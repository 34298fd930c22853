// Small file helpers of the application's tests.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);

// Files this process writes cannot grow past nBytes while the object lives, as on a disk
// that fills up part-way; unlike a read-only folder this stops the superuser too.
class StFileSizeLimit
{
public:
    explicit StFileSizeLimit(rlim_t nBytes);
    ~StFileSizeLimit();
    StFileSizeLimit(const StFileSizeLimit&) = delete;
    StFileSizeLimit& operator=(const StFileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_pOldHandler)(int) = nullptr;
};

// The folder (or file) at path is immutable while the object lives, as chattr +i makes it:
// nothing is made, renamed or removed in it, by the superuser either. IsSet() is false, with
// Why(), where the file system or the process cannot set the flag.
class StImmutable
{
public:
    explicit StImmutable(std::string path);
    ~StImmutable();
    StImmutable(const StImmutable&) = delete;
    StImmutable& operator=(const StImmutable&) = delete;
    bool IsSet() const { return m_bSet; }
    const std::string& Why() const { return m_strWhy; }

private:
    std::string m_strPath;
    bool m_bSet = false;
    std::string m_strWhy;
};
