/*
 * Finds the program's file through the /proc/self/exe link and takes its code from the file name:
 * "viewer" gives 'view'.
 */
#include "UCurrentProcess.h"

#include <cerrno>
#include <system_error>

int UCurrentProcess::GetFSSpec(std::filesystem::path& outPath)
{
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return -(error.value() != 0 ? error.value() : EIO);
    // Written only on success; a failure leaves the caller's path unchanged.
    outPath = std::move(exe);
    return 0;
}

FourCharCode UCurrentProcess::GetCreator()
{
    std::filesystem::path exe;
    if (GetFSSpec(exe) != 0 || exe.filename().empty())
        return LvFourCC("????");
    return LvFourCCFromString(exe.filename().string());
}
