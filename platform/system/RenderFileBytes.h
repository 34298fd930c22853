// Small binary files of the renderer and of the programs that hand it work (render settings,
// compressor settings): whole-file reads with a size cap, and little-endian value readers
// that check every value against the bytes that remain, so a cut or damaged file ends in an
// error and never in a read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Reads the whole regular file, at most nMaxBytes; false with the reason in strError when it
// cannot be opened or read, is not a regular file, or is larger than the cap (then also
// *pTooLarge, for callers that word that case themselves).
bool ReadSmallFile(const std::string& strPath, size_t nMaxBytes, std::vector<uint8_t>& arrBytes,
                   std::string& strError, bool* pTooLarge = nullptr);

// Reads the file as above and hands its bytes to decode(bytes, strError); a decoding failure's
// reason is prefixed with the path.
template <class Decode>
bool ReadAndDecodeSmallFile(const std::string& strPath, size_t nMaxBytes, Decode&& decode,
                            std::string& strError)
{
    std::vector<uint8_t> arrBytes;
    if (!ReadSmallFile(strPath, nMaxBytes, arrBytes, strError))
        return false;
    if (decode(std::span<const uint8_t>(arrBytes), strError))
        return true;
    strError = strPath + ": " + strError;
    return false;
}

class CByteReader
{
public:
    explicit CByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    // Each read fails (and every later one too) when the value does not fit in what remains.
    bool U8(uint8_t& n);
    bool U32(uint32_t& n);
    bool I32(int32_t& n);
    bool F32(float& f);
    // A u32 length, then that many bytes; the length must be at most nMaxLength.
    bool Text(std::string& str, uint32_t nMaxLength);
    bool Bytes(std::vector<uint8_t>& arr, uint32_t nCount);
    // The read of a value's own width, for code that walks a list of fields of mixed widths.
    bool Value(uint8_t& n) { return U8(n); }
    bool Value(uint32_t& n) { return U32(n); }
    bool Value(float& f) { return F32(f); }

    size_t Remaining() const { return m_bFailed ? 0 : m_bytes.size() - m_nPos; }
    bool Failed() const { return m_bFailed; }

private:
    const uint8_t* Take(size_t n);

    std::span<const uint8_t> m_bytes;
    size_t m_nPos = 0;
    bool m_bFailed = false;
};

class CByteWriter
{
public:
    void U8(uint8_t n) { m_arrBytes.push_back(n); }
    void U32(uint32_t n);
    void I32(int32_t n) { U32(uint32_t(n)); }
    void F32(float f);
    void Text(const std::string& str);
    void Value(uint8_t n) { U8(n); }
    void Value(uint32_t n) { U32(n); }
    void Value(float f) { F32(f); }
    void Bytes(std::span<const uint8_t> bytes)
    {
        m_arrBytes.insert(m_arrBytes.end(), bytes.begin(), bytes.end());
    }

    const std::vector<uint8_t>& Data() const { return m_arrBytes; }

private:
    std::vector<uint8_t> m_arrBytes;
};
