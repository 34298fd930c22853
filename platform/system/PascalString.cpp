/*
 * Converts between C strings, std::string and length-prefixed strings, whose byte 0 holds the
 * count; a null source reads as empty text.
 */
#include "PascalString.h"

#include <cstring>

void CtoPStr(char* s)
{
    if (!s)
        return;
    std::size_t length = std::strlen(s);
    if (length > kMaxPStrLength)
        length = kMaxPStrLength;
    // The move comes before the length is stored, because s[0] still holds the first character.
    // "abc" becomes 3, 'a', 'b', 'c'.
    std::memmove(s + 1, s, length);
    s[0] = static_cast<char>(static_cast<unsigned char>(length));
}

void PtoCStr(unsigned char* s)
{
    if (!s)
        return;
    // The length must be read first: the move overwrites its byte.
    const std::size_t length = s[0];
    std::memmove(s, s + 1, length);
    s[length] = 0;
}

void PtoCstrcpy(char* dst, const unsigned char* src)
{
    if (!dst)
        return;
    if (!src)
    {
        dst[0] = 0;
        return;
    }
    std::memcpy(dst, src + 1, src[0]);
    dst[src[0]] = 0;
}

std::string PStrToString(const unsigned char* s)
{
    if (!s)
        return {};
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

void StringToPStr(const std::string& text, unsigned char (&out)[kMaxPStrLength + 1])
{
    const std::size_t length = text.size() < kMaxPStrLength ? text.size() : kMaxPStrLength;
    out[0] = static_cast<unsigned char>(length);
    std::memcpy(out + 1, text.data(), length);
}
