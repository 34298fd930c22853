#include "support_AppFiles.h"

#include <fstream>
#include <iterator>

Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

StFileSizeLimit::StFileSizeLimit(rlim_t nBytes)
{
    getrlimit(RLIMIT_FSIZE, &m_saved);
    // Writes past the limit fail with EFBIG instead of ending the process.
    m_pOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_saved;
    limit.rlim_cur = nBytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

StFileSizeLimit::~StFileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_pOldHandler);
}
