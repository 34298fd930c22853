#include "PictCheck.h"

#include <cstring>

namespace lvmedia
{

namespace
{

// The walk stopped at something it cannot size; not an error of the file.
struct StopWalk
{
};

class PictWalker
{
public:
    PictWalker(const std::vector<std::uint8_t>& arrData, const ImageLimits& limits,
               const std::string& strPath)
        : m_arrData(arrData), m_limits(limits), m_strPath(strPath)
    {
    }

    void Walk();

private:
    std::size_t Remaining() const { return m_nPos < m_arrData.size() ? m_arrData.size() - m_nPos : 0; }
    void Need(std::size_t n) const
    {
        if (Remaining() < n)
            throw StopWalk{};
    }
    unsigned Byte()
    {
        Need(1);
        return m_arrData[m_nPos++];
    }
    unsigned Word()
    {
        Need(2);
        const unsigned n = (unsigned{m_arrData[m_nPos]} << 8) | m_arrData[m_nPos + 1];
        m_nPos += 2;
        return n;
    }
    std::uint32_t Long()
    {
        const std::uint32_t nHigh = Word();
        return (nHigh << 16) | Word();
    }
    void Skip(std::size_t n)
    {
        Need(n);
        m_nPos += n;
    }
    // A length word that counts itself (regions, polygons).
    void SkipSized()
    {
        const unsigned n = Word();
        if (n < 2)
            throw StopWalk{};
        Skip(n - 2);
    }

    [[noreturn]] void Refuse(MediaErrorCause eCause, const std::string& strWhat) const
    {
        throw MediaError(eCause, m_strPath, "the PICT image's " + strWhat);
    }

    void PixelMap(unsigned nOp);
    void PixelPattern();
    void Rows(std::size_t nOpAt, int nRows, std::size_t nBytesPerLine);

    const std::vector<std::uint8_t>& m_arrData;
    const ImageLimits& m_limits;
    const std::string& m_strPath;
    std::size_t m_nPos = 0;
};

// The pixel data of nRows rows as the library reads them: rows of fewer than 8 bytes are stored
// as they are, longer ones packed, each behind its length (a word when a row holds more than 200
// bytes, else a byte).
void PictWalker::Rows(std::size_t nOpAt, int nRows, std::size_t nBytesPerLine)
{
    const auto refuse = [&](int nRow) {
        Refuse(MediaErrorCause::Corrupt, "pixel map at byte " + std::to_string(nOpAt) + " has " +
                                             std::to_string(nRows) + " rows, but the file ends after row " +
                                             std::to_string(nRow));
    };
    // Every row takes at least one byte: checked before the walk so a huge count costs nothing.
    if (static_cast<std::size_t>(nRows) > Remaining())
        refuse(0);
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        std::size_t nLength = nBytesPerLine;
        if (nBytesPerLine >= 8)
        {
            const std::size_t nCount = nBytesPerLine > 200 ? 2 : 1;
            if (Remaining() < nCount)
                refuse(nRow);
            nLength = nCount == 2 ? Word() : Byte();
        }
        if (Remaining() < nLength)
            refuse(nRow);
        m_nPos += nLength;
    }
}

void PictWalker::PixelMap(unsigned nOp)
{
    const std::size_t nOpAt = m_nPos;
    const bool bDirect = nOp == 0x9A || nOp == 0x9B;
    if (bDirect)
        Skip(4); // base address
    const unsigned nRowBytes = Word();
    const int nTop = static_cast<std::int16_t>(Word());
    const int nLeft = static_cast<std::int16_t>(Word());
    const int nBottom = static_cast<std::int16_t>(Word());
    const int nRight = static_cast<std::int16_t>(Word());
    const int nRows = nBottom - nTop;
    const int nColumns = nRight - nLeft;
    if (nRows <= 0 || nColumns <= 0)
    {
        Refuse(MediaErrorCause::Corrupt, "pixel map at byte " + std::to_string(nOpAt) + " has no area");
    }
    if (nRows > kMaxImageSide || nColumns > kMaxImageSide ||
        std::int64_t{nRows} * nColumns > m_limits.m_nMaxPixels)
    {
        Refuse(MediaErrorCause::TooLarge, "pixel map at byte " + std::to_string(nOpAt) + " of " +
                                              std::to_string(nColumns) + " x " + std::to_string(nRows) +
                                              " is larger than allowed");
    }
    unsigned nBitsPerPixel = 1;
    unsigned nComponents = 1;
    const bool bPixMap = bDirect || (nRowBytes & 0x8000) != 0;
    if (bPixMap)
    {
        Skip(2 + 2 + 4 + 8 + 2); // version, packing, packed size, resolutions, pixel type
        nBitsPerPixel = Word();
        nComponents = Word();
        Skip(2 + 4 + 4 + 4); // component size, plane bytes, colour table handle, reserved
    }
    if (!bDirect && bPixMap)
    {
        Skip(4 + 2); // colour table seed and flags
        Skip((std::size_t{Word()} + 1) * 8);
    }
    Skip(8 + 8 + 2); // source and destination rectangles, transfer mode
    if (nOp & 1)
        SkipSized(); // the region of the Rgn forms

    // The bytes of a row as the library computes them.
    std::size_t nBytesPerLine = nRowBytes;
    if (bDirect)
        nBytesPerLine = 0;
    if (nBitsPerPixel <= 8)
        nBytesPerLine &= 0x7FFF;
    if (nBytesPerLine == 0)
    {
        nBytesPerLine = static_cast<std::size_t>(nColumns);
        if (nBitsPerPixel == 16)
            nBytesPerLine *= 2;
        if (nBitsPerPixel == 32)
            nBytesPerLine *= nComponents == 4 ? 4 : 3;
    }
    Rows(nOpAt, nRows, nBytesPerLine);
}

// A pixel pattern: a dither colour, or a small pixel map of its own.
void PictWalker::PixelPattern()
{
    const unsigned nType = Word();
    Skip(8); // the one-bit pattern
    if (nType == 2)
    {
        Skip(6);
        return;
    }
    if (nType != 1)
        throw StopWalk{};
    const std::size_t nOpAt = m_nPos;
    const unsigned nRowBytes = Word();
    const int nTop = static_cast<std::int16_t>(Word());
    const int nLeft = static_cast<std::int16_t>(Word());
    const int nBottom = static_cast<std::int16_t>(Word());
    const int nRight = static_cast<std::int16_t>(Word());
    const int nRows = nBottom - nTop;
    const int nColumns = nRight - nLeft;
    if (nRows <= 0 || nColumns <= 0 || nRows > kMaxImageSide || nColumns > kMaxImageSide)
    {
        Refuse(MediaErrorCause::Corrupt,
               "pattern at byte " + std::to_string(nOpAt) + " has an impossible size");
    }
    Skip(2 + 2 + 4 + 8 + 2 + 2 + 2 + 2 + 4 + 4 + 4); // the rest of the pixel map
    Skip(4 + 2);
    Skip((std::size_t{Word()} + 1) * 8);
    Rows(nOpAt, nRows, nRowBytes & 0x7FFF);
}

void PictWalker::Walk()
{
    // A file from the Mac has 512 bytes of application header first; "PICT" replaces it in files
    // taken out of documents. The library reads it the same way.
    m_nPos = m_arrData.size() >= 4 && std::memcmp(m_arrData.data(), "PICT", 4) == 0 ? 4 : 512;
    Skip(2 + 8); // size word and frame
    unsigned nByte = Byte();
    while (nByte == 0)
        nByte = Byte();
    if (nByte != 0x11)
        return;
    const unsigned nVersion = Byte();
    if (nVersion == 2 && Byte() != 0xFF)
        return;
    if (nVersion != 1 && nVersion != 2)
        return;

    for (;;)
    {
        if (Remaining() == 0)
            return;
        if (nVersion == 2 && (m_nPos & 1))
            ++m_nPos;
        const unsigned nOp = nVersion == 1 ? Byte() : Word();
        if (nOp == 0xFF || nOp == 0xFFFF)
            return; // end of picture
        if (nOp >= 0x90 && nOp <= 0x9B && (nOp <= 0x91 || nOp >= 0x98))
        {
            PixelMap(nOp);
            continue;
        }
        // Sizes of the other opcodes' data, from the QuickDraw picture format.
        switch (nOp)
        {
        case 0x00:
        case 0x17:
        case 0x18:
        case 0x19:
        case 0x1C:
        case 0x1E:
            break;
        case 0x01:
            SkipSized();
            break;
        case 0x04:
            Skip(1);
            break;
        case 0x03:
        case 0x05:
        case 0x08:
        case 0x0D:
        case 0x15:
        case 0x16:
        case 0x23:
        case 0xA0:
            Skip(2);
            break;
        case 0x06:
        case 0x07:
        case 0x0B:
        case 0x0C:
        case 0x0E:
        case 0x0F:
        case 0x21:
            Skip(4);
            break;
        case 0x1A:
        case 0x1B:
        case 0x1D:
        case 0x1F:
        case 0x22:
            Skip(6);
            break;
        case 0x02:
        case 0x09:
        case 0x0A:
        case 0x10:
        case 0x20:
            Skip(8);
            break;
        case 0x11:
            Skip(nVersion == 1 ? 1 : 2);
            break;
        case 0x12:
        case 0x13:
        case 0x14:
            PixelPattern();
            break;
        case 0x28:
            Skip(4);
            Skip(Byte());
            break;
        case 0x29:
        case 0x2A:
            Skip(1);
            Skip(Byte());
            break;
        case 0x2B:
            Skip(2);
            Skip(Byte());
            break;
        case 0xA1:
            Skip(2);
            Skip(Word());
            break;
        default:
            if (nOp >= 0x30 && nOp <= 0x8F)
            {
                // Rectangles, rounded rectangles, ovals and arcs with their "same shape" forms, then
                // polygons and regions, each kind eight opcodes wide.
                const unsigned nKind = (nOp >> 3) & 1; // 0: with data, 1: the same shape again
                if (nOp >= 0x70)
                {
                    if (nKind == 0)
                        SkipSized();
                }
                else if (nOp >= 0x60)
                {
                    Skip(nKind == 0 ? 12 : 4);
                }
                else if (nKind == 0)
                {
                    Skip(8);
                }
            }
            else if ((nOp >= 0x24 && nOp <= 0x27) || (nOp >= 0x2C && nOp <= 0x2F) ||
                     (nOp >= 0x92 && nOp <= 0x97) || (nOp >= 0x9C && nOp <= 0x9F) ||
                     (nOp >= 0xA2 && nOp <= 0xAF))
            {
                Skip(Word());
            }
            else if ((nOp >= 0xB0 && nOp <= 0xCF) || (nOp >= 0x8000 && nOp <= 0x80FF))
            {
            }
            else if (nOp >= 0x100 && nOp <= 0x7FFF)
            {
                Skip(std::size_t{nOp >> 8} * 2);
            }
            else
            {
                throw StopWalk{}; // reserved opcodes with 32-bit lengths, embedded compressed data
            }
        }
    }
}

} // namespace

void CheckPictPixelMaps(const std::vector<std::uint8_t>& arrData, const ImageLimits& limits,
                        const std::string& strPath)
{
    try
    {
        PictWalker(arrData, limits, strPath).Walk();
    }
    catch (const StopWalk&)
    {
    }
}

} // namespace lvmedia
