#include "AtomicFile.h"

#include "RenderFileBytes.h"
#include "UniqueFd.h"
#include "Utf8Text.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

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

// The names mkostemp gives for the pattern ".stem.XXXXXX".
bool IsTemporaryOf(const std::string& entry, const std::string& name)
{
    const std::string prefix = "." + name + ".";
    if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < entry.size(); ++i)
    {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// A save killed before its rename leaves its whole temporary behind, which nothing else ever
// removes. Only plain files of the target's own pattern go, and only when no save holds them.
void RemoveStaleTemporaries(const fs::path& folder, const std::string& name)
{
    // Saves made before names were cut left temporaries named after the whole name.
    RemoveUnheldFiles(folder, [&](const std::string& entry) {
        return IsTemporaryOf(entry, TemporaryNameStem(name)) || IsTemporaryOf(entry, name);
    });
}

} // namespace

void RemoveUnheldFiles(const std::filesystem::path& folder,
                       const std::function<bool(const std::string&)>& isLeftover)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        if (!isLeftover(it->path().filename().string()))
            continue;
        UniqueFd fd(::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info
        {
        };
        if (!fd.IsValid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
    }
}

std::string ResolvedTarget(const std::string& target)
{
    std::error_code ec;
    if (!fs::is_symlink(target, ec))
        return target;
    const fs::path resolved = fs::weakly_canonical(target, ec);
    return ec ? target : resolved.string();
}

std::string WhyNotReplaceable(const std::string& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? std::string() : std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return "it is a folder, not a regular file";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "it is a device, not a regular file";
    if (S_ISFIFO(info.st_mode))
        return "it is a FIFO (named pipe), not a regular file";
    if (S_ISSOCK(info.st_mode))
        return "it is a socket, not a regular file";
    if (!S_ISREG(info.st_mode))
        return "it is not a regular file";
    // The effective user's right, as open() would judge it: the one who saves.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0)
        return {};
    const int nError = errno;
    std::string reason = std::strerror(nError);
    if (nError == EACCES)
        reason += info.st_uid == ::geteuid() ? " (the file is write-protected)"
                                             : " (the file belongs to another user)";
    return reason;
}

std::string RefusedTargetText(const std::string& path, const std::string& reason)
{
    return "cannot replace " + path + ": " + reason;
}

std::string WhyCannotCreateBeside(const std::string& target, int nError)
{
    fs::path folder = fs::path(target).parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code ec;
    if (nError == ENOENT && fs::is_directory(folder, ec))
        return "the folder takes no new files";
    return std::strerror(nError);
}

std::string TemporaryNameStem(const std::string& name)
{
    // Enough to tell a temporary's file at a glance; cut where a character starts, so that a
    // file manager can still show the name.
    constexpr std::size_t kStemBytes = 32;
    return LvCutUtf8(name, kStemBytes);
}

UniqueFd CreateTemporaryBeside(const std::string& target, std::string& tempPath)
{
    const fs::path path(target);
    fs::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string name = path.filename().string();
    RemoveStaleTemporaries(folder, name);
    std::string pattern = (folder / ("." + TemporaryNameStem(name) + ".XXXXXX")).string();
    UniqueFd fd(mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd.IsValid())
        return fd;
    // Held until the descriptor closes, however the process ends.
    ::flock(fd.Get(), LOCK_EX | LOCK_NB);
    tempPath = pattern;
    return fd;
}

AtomicFile::AtomicFile(const std::string& targetPath) : m_strTarget(ResolvedTarget(targetPath)) {}

AtomicFile::~AtomicFile()
{
    Abandon();
}

bool AtomicFile::Fail(const char* step)
{
    // The file the user knows by name, whichever step failed: the temporary is ours alone.
    if (m_strError.empty())
        m_strError = std::string(step) + " " + m_strTarget + ": " + std::strerror(errno);
    m_bFailed = true;
    return false;
}

bool AtomicFile::Refused()
{
    const std::string reason = WhyNotReplaceable(m_strTarget);
    if (reason.empty())
        return false;
    if (m_strError.empty())
        m_strError = RefusedTargetText(m_strTarget, reason);
    m_bFailed = true;
    return true;
}

bool AtomicFile::Open()
{
    if (m_pFile || m_bFailed)
        return m_pFile != nullptr;
    if (Refused())
        return false;
    std::string pattern;
    UniqueFd fd = CreateTemporaryBeside(m_strTarget, pattern);
    if (!fd.IsValid())
    {
        m_strError =
            "cannot create a file beside " + m_strTarget + ": " + WhyCannotCreateBeside(m_strTarget, errno);
        m_bFailed = true;
        return false;
    }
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
    struct stat old
    {
    };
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
    // Again at the rename: something may have taken the name while the file was written.
    if (ok && Refused())
        ok = false;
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

namespace
{
bool FileHolds(const std::string& path, const void* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes;
    std::string ignored;
    return ReadSmallFile(path, size, bytes, ignored) && bytes.size() == size &&
           (size == 0 || std::memcmp(bytes.data(), data, size) == 0);
}
} // namespace

bool SaveFileIfChanged(const std::string& path, const void* data, std::size_t size, std::string* error)
{
    if (FileHolds(path, data, size))
        return true;
    return SaveFileAtomically(path, data, size, error);
}
