/*
 * Moves text in and out of the inline buffer, as C strings or as strings led by a length byte. C
 * strings are cut at 2047 characters, and a null source counts as empty.
 */
#include "CLvString.h"

#include <algorithm>
#include <cstring>

CLvString::CLvString(const char* s)
{
    Init();
    *this = s;
}

void CLvString::Init()
{
    std::memset(m_szData, 0, sizeof(m_szData));
}

int CLvString::SafeStrlen(const char* s)
{
    return s ? static_cast<int>(std::strlen(s)) : 0;
}

void CLvString::AssignCopy(int /*len*/, const char* s)
{
    // The length argument is deliberately ignored: the copy always stops at the source's NUL or
    // at the buffer's limit, whichever comes first.
    int n = 0;
    if (s)
    {
        while (n < kMaxLength && s[n] != '\0')
        {
            m_szData[n] = s[n];
            ++n;
        }
    }
    m_szData[n] = '\0';
}

CLvString& CLvString::operator=(const char* s)
{
    // A pointer further into this same buffer also works, because AssignCopy copies forward from
    // the higher address to the lower.
    if (s != m_szData)
        AssignCopy(SafeStrlen(s), s);
    return *this;
}

void CLvString::CopyFromStr(const unsigned char* s)
{
    *this = reinterpret_cast<const char*>(s);
}

void CLvString::CopyFromPStr(const unsigned char* p)
{
    // The length is one byte, so at most 255 characters follow and the buffer cannot overflow.
    const int n = p ? p[0] : 0;
    if (n > 0)
        std::memmove(m_szData, p + 1, static_cast<size_t>(n));
    m_szData[n] = '\0';
}

// max counts characters only: out needs max + 2 bytes, for the length byte and the closing NUL, so
// 12 for a max of 10.
void CLvString::GetPStr(unsigned char* out, int max) const
{
    const int n = std::min(GetLength(), std::clamp(max, 0, 255));
    std::memcpy(out + 1, m_szData, static_cast<size_t>(n));
    out[0] = static_cast<unsigned char>(n);
    out[n + 1] = '\0';
}

// out must hold max + 1 bytes, as the NUL is not counted in max.
void CLvString::GetStr(char* out, int max) const
{
    const int n = std::min(GetLength(), std::max(max, 0));
    std::memcpy(out, m_szData, static_cast<size_t>(n));
    out[n] = '\0';
}

int CLvString::GetLength() const
{
    return static_cast<int>(strnlen(m_szData, kBufferSize));
}

// Cuts the text at n but never lengthens it: an earlier NUL stays until the caller writes over it.
char* CLvString::GetBufferSetLength(int n)
{
    m_szData[std::clamp(n, 0, kMaxLength)] = '\0';
    return m_szData;
}

int CLvString::Compare(const char* s) const
{
    return std::strcmp(m_szData, s ? s : "");
}
