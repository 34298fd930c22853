#include "AtomicFile.h"

#include "UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Permissions for a file that did not exist: what open(..., 0666) would give under the
// process's umask. Read from /proc so that no other thread sees a changed umask.
mode_t NewFileMode()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "Umask:") == 0)
            return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
    return 0644;
}

// Replacing a symbolic link must replace the file it points at, not the link.
std::string ResolvedTarget(const std::string& target)
{
    std::error_code ec;
    if (!fs::is_symlink(target, ec))
        return target;
    const fs::path resolved = fs::weakly_canonical(target, ec);
    return ec ? target : resolved.string();
}

} // namespace

AtomicFile::AtomicFile(const std::string& targetPath)
    : m_strTarget(ResolvedTarget(targetPath))
{
}

AtomicFile::~AtomicFile()
{
    Abandon();
}

bool AtomicFile::Fail(const char* step)
{
    if (m_strError.empty())
        m_strError = std::string(step) + " " + (m_strTempPath.empty() ? m_strTarget : m_strTempPath) + ": "
                     + std::strerror(errno);
    m_bFailed = true;
    return false;
}

bool AtomicFile::Open()
{
    if (m_pFile || m_bFailed)
        return m_pFile != nullptr;
    const fs::path target(m_strTarget);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    UniqueFd fd(mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd.IsValid())
        return Fail("cannot create a file beside");
    m_strTempPath = pattern;
    m_pFile = fdopen(fd.Get(), "wb");
    if (!m_pFile)
        return Fail("cannot write");
    fd.Release();
    return true;
}

bool AtomicFile::Write(const void* data, std::size_t size)
{
    if (!m_pFile || m_bFailed)
        return false;
    if (size != 0 && std::fwrite(data, 1, size, m_pFile) != size)
        return Fail("cannot write");
    return true;
}

bool AtomicFile::Commit()
{
    if (!m_pFile || m_bFailed)
    {
        Abandon();
        return false;
    }
    struct stat old{};
    const mode_t mode = stat(m_strTarget.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();

    bool ok = std::fflush(m_pFile) == 0 && !std::ferror(m_pFile);
    if (!ok)
        Fail("cannot write");
    if (ok && fchmod(fileno(m_pFile), mode) != 0)
        ok = Fail("cannot set the permissions of");
    if (ok && fsync(fileno(m_pFile)) != 0)
        ok = Fail("cannot flush");
    std::FILE* file = m_pFile;
    m_pFile = nullptr;
    if (std::fclose(file) != 0 && ok)
        ok = Fail("cannot close");
    if (ok && std::rename(m_strTempPath.c_str(), m_strTarget.c_str()) != 0)
        ok = Fail("cannot replace");
    if (!ok)
    {
        Abandon();
        return false;
    }
    m_strTempPath.clear();
    // The rename itself reaches the disk only with the folder's entry.
    const std::string folder = fs::path(m_strTarget).parent_path().string();
    UniqueFd dir(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.IsValid())
        fsync(dir.Get());
    return true;
}

void AtomicFile::Abandon()
{
    if (m_pFile)
    {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_strTempPath.empty())
    {
        unlink(m_strTempPath.c_str());
        m_strTempPath.clear();
    }
    m_bFailed = true;
}

bool SaveFileAtomically(const std::string& path, const void* data, std::size_t size, std::string* error)
{
    AtomicFile file(path);
    const bool ok = file.Open() && file.Write(data, size) && file.Commit();
    if (!ok && error)
        *error = file.Error();
    return ok;
}
