/*
 * Loads small files whole and converts values to and from little-endian bytes. The reader's
 * methods all draw on Take, which moves one shared position and latches a failure, so a decoder
 * may make several reads and check Failed once at the end. The writer appends in the layout the
 * reader expects.
 */
#include "RenderFileBytes.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UniqueFd.h"

bool ReadSmallFile(const std::string& strPath, size_t nMaxBytes, std::vector<uint8_t>& arrBytes,
                   std::string& strError, bool* pTooLarge)
{
    if (pTooLarge != nullptr)
        *pTooLarge = false;
    std::string strWhy;
    UniqueFd fd = OpenRegularFile(strPath, &strWhy);
    if (!fd.IsValid())
    {
        strError = strPath + ": " + strWhy;
        return false;
    }
    struct stat info
    {
    };
    if (::fstat(fd.Get(), &info) != 0)
    {
        strError = strPath + ": " + std::strerror(errno);
        return false;
    }
    // The cap is tested before the buffer is allocated, so a huge file costs no memory.
    if (uint64_t(info.st_size) > nMaxBytes)
    {
        if (pTooLarge != nullptr)
            *pTooLarge = true;
        strError = strPath + ": file too large";
        return false;
    }
    std::vector<uint8_t> arrRead(size_t(info.st_size));
    size_t nDone = 0;
    // One read may return fewer bytes than asked, so the loop continues from nDone. A signal's
    // interruption is retried; a return of 0 means the file ended before the size fstat gave.
    while (nDone < arrRead.size())
    {
        const ssize_t n = ::read(fd.Get(), arrRead.data() + nDone, arrRead.size() - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            strError = strPath + ": " + (n < 0 ? std::strerror(errno) : "file shrank while being read");
            return false;
        }
        nDone += size_t(n);
    }
    // The caller's buffer is replaced only here, so a failed read leaves its old contents.
    arrBytes = std::move(arrRead);
    return true;
}

const uint8_t* CByteReader::Take(size_t n)
{
    // Comparing n with the remainder avoids the overflow m_nPos + n could have. With 10 bytes and
    // position 8, taking 3 fails and the position stays at 8.
    if (m_bFailed || n > m_bytes.size() - m_nPos)
    {
        m_bFailed = true;
        return nullptr;
    }
    const uint8_t* p = m_bytes.data() + m_nPos;
    m_nPos += n;
    return p;
}

bool CByteReader::U8(uint8_t& n)
{
    const uint8_t* p = Take(1);
    if (p)
        n = *p;
    return p != nullptr;
}

bool CByteReader::U32(uint32_t& n)
{
    const uint8_t* p = Take(4);
    // Assembled byte by byte, so the host's byte order does not matter: 1, 2, 0, 0 gives 513.
    if (p)
        n = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return p != nullptr;
}

bool CByteReader::I32(int32_t& n)
{
    uint32_t u = 0;
    if (!U32(u))
        return false;
    n = int32_t(u);
    return true;
}

bool CByteReader::F32(float& f)
{
    uint32_t u = 0;
    if (!U32(u))
        return false;
    f = std::bit_cast<float>(u);
    return true;
}

bool CByteReader::Text(std::string& str, uint32_t nMaxLength)
{
    uint32_t nLength = 0;
    if (!U32(nLength))
        return false;
    // An excessive length is latched as a failure like a short read, so later reads cannot
    // continue from the middle of the text.
    if (nLength > nMaxLength)
    {
        m_bFailed = true;
        return false;
    }
    const uint8_t* p = Take(nLength);
    if (p)
        str.assign(reinterpret_cast<const char*>(p), nLength);
    return p != nullptr;
}

bool CByteReader::Bytes(std::vector<uint8_t>& arr, uint32_t nCount)
{
    const uint8_t* p = Take(nCount);
    if (p)
        arr.assign(p, p + nCount);
    return p != nullptr;
}

void CByteWriter::U32(uint32_t n)
{
    // Lowest byte first, the order CByteReader::U32 reads: 513 is stored as 1, 2, 0, 0.
    for (int i = 0; i < 4; ++i)
        m_arrBytes.push_back(uint8_t(n >> (8 * i)));
}

void CByteWriter::F32(float f)
{
    U32(std::bit_cast<uint32_t>(f));
}

void CByteWriter::Text(const std::string& str)
{
    U32(uint32_t(str.size()));
    m_arrBytes.insert(m_arrBytes.end(), str.begin(), str.end());
}
