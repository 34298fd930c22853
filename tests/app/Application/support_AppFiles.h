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
