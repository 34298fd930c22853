// Any bytes as an update archive: the checker must answer without crashing, and the archive is
// then unpacked into a scratch folder as the update dialog does. Whatever the bytes, nothing
// may appear outside that folder: the target aborts, naming what appeared, when it does.

#include "CUpdateArchive.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace
{

namespace fs = std::filesystem;

// The unpacking folder sits eight folders down a scratch tree of its own, so an entry that
// climbs out of it, through links or by its name, lands where the target looks.
class CScratch
{
public:
    CScratch()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string top = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz-update-XXXXXX";
        if (mkdtemp(top.data()) == nullptr)
            std::abort();
        m_top = top;
        fs::path folder = m_top;
        for (int i = 0; i < 8; ++i)
            folder /= "level" + std::to_string(i);
        fs::create_directories(folder);
        m_unpack = folder / "unpack";
        fs::create_directory(m_unpack);
        m_zip = m_top / "input.zip";
        std::ofstream(m_zip, std::ios::binary).put('\0');
        m_tree = Outside();
    }
    ~CScratch()
    {
        std::error_code ec;
        fs::remove_all(m_top, ec);
    }
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;

    void Unpack(const std::uint8_t* data, std::size_t size, const SArchiveLimits& limits)
    {
        {
            std::ofstream out(m_zip, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        CUpdateArchive::ExtractAll(m_zip.string(), m_unpack.string(), limits);
        const std::set<std::string> now = Outside();
        std::ifstream in(m_zip, std::ios::binary);
        const std::string zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (now != m_tree || zip != std::string(reinterpret_cast<const char*>(data), size))
        {
            for (const std::string& path : now)
            {
                if (m_tree.count(path) == 0)
                    std::fprintf(stderr, "fuzz_UpdateArchive: written outside the unpacking folder: %s\n",
                                 path.c_str());
            }
            std::fprintf(stderr,
                         "fuzz_UpdateArchive: the scratch tree outside the unpacking folder changed\n");
            std::abort();
        }
        // Links are removed, never followed.
        std::error_code ec;
        fs::remove_all(m_unpack, ec);
        fs::create_directory(m_unpack, ec);
        if (ec)
            std::abort();
    }

private:
    // Every path of the scratch tree but what lies inside the unpacking folder.
    std::set<std::string> Outside() const
    {
        std::set<std::string> paths;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(m_top, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        {
            paths.insert(it->path().string());
            if (it->path() == m_unpack)
                it.disable_recursion_pending();
        }
        return paths;
    }

    fs::path m_top;
    fs::path m_unpack;
    fs::path m_zip;
    std::set<std::string> m_tree;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SArchiveLimits limits;
    limits.nMaxEntries = 1000;
    limits.nMaxTotalBytes = 16 * 1024 * 1024;
    CUpdateArchive::CheckBytes(data, size, limits);
    static CScratch scratch;
    scratch.Unpack(data, size, limits);
    return 0;
}
