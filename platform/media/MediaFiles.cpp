#include "MediaFiles.h"

#include "AtomicFile.h"
#include "UniqueFd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>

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

namespace
{
// "<stem>.tmp<pid>_<n>": the name a still is written under before it takes its own.
bool IsStillTemporary(const std::string& strEntry)
{
    const std::size_t nTmp = strEntry.rfind(".tmp");
    if (nTmp == std::string::npos || nTmp == 0)
        return false;
    const std::string strTail = strEntry.substr(nTmp + 4);
    const std::size_t nUnderscore = strTail.find('_');
    if (nUnderscore == 0 || nUnderscore == std::string::npos || nUnderscore + 1 == strTail.size())
        return false;
    for (std::size_t i = 0; i < strTail.size(); ++i)
        if (i != nUnderscore && (strTail[i] < '0' || strTail[i] > '9'))
            return false;
    return true;
}

// A still render killed between a frame's write and its rename leaves the frame's temporary
// behind. The folder is looked through once per run, at its first frame: a sequence's folder
// holds all its frames, and a look per frame would cost as much as the frames.
void RemoveStaleStillTemporaries(const std::string& strFolder)
{
    static std::mutex lock;
    static std::set<std::string> arrDone;
    const std::lock_guard<std::mutex> guard(lock);
    if (!arrDone.insert(strFolder).second)
        return;
    RemoveUnheldFiles(strFolder.empty() ? "." : strFolder, IsStillTemporary);
}
} // namespace

void WriteWholeFile(const std::string& strTarget, const void* pData, std::size_t nSize)
{
    // Through a link, the file it points at is replaced and the link stays.
    const std::string strPath = ResolvedTarget(strTarget);
    if (const std::string strWhy = WhyNotReplaceable(strPath); !strWhy.empty())
        throw MediaError(MediaErrorCause::WriteFailed, strPath, RefusedTargetText(strPath, strWhy));
    // open() with O_EXCL and mode 0666 lets the umask set the permissions, as for any new file.
    static std::atomic<unsigned> nCounter{0};
    // Named after a cut of the still's name, which may be as long as the file system takes.
    const std::size_t nSlash = strPath.find_last_of('/');
    const std::string strFolder = nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1);
    RemoveStaleStillTemporaries(strFolder);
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
        throw MediaError(MediaErrorCause::WriteFailed, strPath,
                         "cannot create file: " + WhyCannotCreateBeside(strPath, errno));
    }
    // Held until the still has its name (through a second descriptor, so that the close of the
    // first still reports a failed write): another run's look for leftovers leaves it alone.
    flock(fd, LOCK_EX | LOCK_NB);
    const UniqueFd held(dup(fd));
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
    // Checked again at the rename, as the other writers do.
    if (bOk)
    {
        if (const std::string strWhy = WhyNotReplaceable(strPath); !strWhy.empty())
        {
            std::remove(strTemp.c_str());
            throw MediaError(MediaErrorCause::WriteFailed, strPath, RefusedTargetText(strPath, strWhy));
        }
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
