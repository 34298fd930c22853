/*
 * Reads and writes whole files for the media layer and takes extensions from names. A read holds
 * the entire content in one vector, while a write passes through an AtomicFile; a failure on
 * either path ends as a MediaError with the path. The functions share no state.
 */
#include "MediaFiles.h"

#include "AtomicFile.h"
#include "UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Take the text before another call can change errno; in ReadWholeFile it is built before
// unwinding closes the stream.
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
    // The size comes from the open descriptor, not from the name, so it belongs to the file being
    // read. An empty file skips fread and gives an empty vector.
    std::vector<std::uint8_t> arrData(static_cast<std::size_t>(info.st_size));
    if (!arrData.empty() && std::fread(arrData.data(), 1, arrData.size(), pFile.get()) != arrData.size())
    {
        throw MediaError(MediaErrorCause::OpenFailed, strPath, "cannot read file: " + ErrnoText());
    }
    return arrData;
}

void WriteWholeFile(const std::string& strTarget, const void* pData, std::size_t nSize)
{
    AtomicFile file(strTarget);
    // A sequence writes many stills into one folder, from several threads.
    file.RemoveLeftoversOncePerFolder();
    // The first step that fails stops the chain, so Commit runs only after a complete write.
    if (!file.Open() || !file.Write(pData, nSize) || !file.Commit())
        throw MediaError(MediaErrorCause::WriteFailed, file.Target(), file.Error());
}

std::string LowerExtension(const std::string& strPath)
{
    const std::size_t nSlash = strPath.find_last_of('/');
    const std::size_t nDot = strPath.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/a.b/clip" gives "", "/a.b/clip.PNG" gives
    // ".png".
    if (nDot == std::string::npos || (nSlash != std::string::npos && nDot < nSlash))
    {
        return {};
    }
    std::string strExt = strPath.substr(nDot);
    for (char& c : strExt)
    {
        // Only ASCII letters change, whatever the locale.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return strExt;
}

} // namespace lvmedia
