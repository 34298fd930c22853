#include "MediaFiles.h"

#include "AtomicFile.h"
#include "UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "MediaTypes.h"

namespace lvmedia
{

namespace
{

struct FileCloser
{
    void operator()(std::FILE* pFile) const { std::fclose(pFile); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string ErrnoText()
{
    return std::strerror(errno);
}

} // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& strPath)
{
    // A FIFO is refused before open() could wait for a writer.
    std::string strWhy;
    FilePtr pFile(OpenRegularFileStream(strPath, &strWhy));
    if (!pFile)
    {
        throw MediaError(MediaErrorCause::OpenFailed, strPath,
                         strWhy == "not a regular file" ? strWhy : "cannot open file: " + strWhy);
    }
    struct stat info
    {
    };
    if (fstat(fileno(pFile.get()), &info) != 0)
    {
        throw MediaError(MediaErrorCause::OpenFailed, strPath, "cannot open file: " + ErrnoText());
    }
    std::vector<std::uint8_t> arrData(static_cast<std::size_t>(info.st_size));
    if (!arrData.empty() && std::fread(arrData.data(), 1, arrData.size(), pFile.get()) != arrData.size())
    {
        throw MediaError(MediaErrorCause::OpenFailed, strPath, "cannot read file: " + ErrnoText());
    }
    return arrData;
}

void WriteWholeFile(const std::string& strPath, const void* pData, std::size_t nSize)
{
    // open() with O_EXCL and mode 0666 lets the umask set the permissions, as for any new file.
    static std::atomic<unsigned> nCounter{0};
    // Named after a cut of the still's name, which may be as long as the file system takes.
    const std::size_t nSlash = strPath.find_last_of('/');
    const std::string strFolder = nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1);
    const std::string strStem = TemporaryNameStem(strPath.substr(strFolder.size()));
    std::string strTemp;
    int fd = -1;
    for (int nTry = 0; fd < 0 && nTry < 100; ++nTry)
    {
        strTemp = strFolder + strStem + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(nCounter++);
        fd = open(strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
    {
        throw MediaError(MediaErrorCause::WriteFailed, strPath, "cannot create file: " + ErrnoText());
    }
    const auto* pBytes = static_cast<const std::uint8_t*>(pData);
    std::size_t nDone = 0;
    bool bOk = true;
    while (bOk && nDone < nSize)
    {
        const ssize_t nWritten = write(fd, pBytes + nDone, nSize - nDone);
        if (nWritten < 0 && errno == EINTR)
            continue;
        bOk = nWritten > 0;
        if (bOk)
            nDone += static_cast<std::size_t>(nWritten);
    }
    std::string strError = bOk ? std::string() : ErrnoText();
    if (close(fd) != 0 && bOk)
    {
        bOk = false;
        strError = ErrnoText();
    }
    if (bOk && std::rename(strTemp.c_str(), strPath.c_str()) != 0)
    {
        bOk = false;
        strError = ErrnoText();
    }
    if (!bOk)
    {
        std::remove(strTemp.c_str());
        throw MediaError(MediaErrorCause::WriteFailed, strPath, "cannot write file: " + strError);
    }
}

std::string LowerExtension(const std::string& strPath)
{
    const std::size_t nSlash = strPath.find_last_of('/');
    const std::size_t nDot = strPath.find_last_of('.');
    if (nDot == std::string::npos || (nSlash != std::string::npos && nDot < nSlash))
    {
        return {};
    }
    std::string strExt = strPath.substr(nDot);
    for (char& c : strExt)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return strExt;
}

} // namespace lvmedia
