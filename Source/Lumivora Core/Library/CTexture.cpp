/*
 * Holds one frame's pixels in a C heap buffer whose length is row bytes times height.
 * GetImageBytes works out that length for copying, comparing, storing and loading alike, so the
 * size fields must be set before it is called and must describe the buffer for as long as it
 * lives. After a failed allocation the sizes can be set while the buffer is null; copying,
 * comparing and storing each allow for that.
 */
#include "CTexture.h"

#include "CLvArchive.h"
#include "LvKeyLayouts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

LV_IMPLEMENT_SERIAL(CTexture, CLvObject, 2)

CTexture::CTexture(CTexture* src)
    : m_nWidth(src->m_nWidth), m_nHeight(src->m_nHeight), m_nRowBytes(src->m_nRowBytes),
      m_nDepth(src->m_nDepth), m_strName(src->m_strName), m_bColor(src->m_bColor)
{
    // The initialiser list has already copied the sizes, so this is the source's length too. If
    // malloc fails, the copy keeps its sizes but has no pixels.
    const size_t n = GetImageBytes();
    if (src->m_pPixels != nullptr && n > 0)
    {
        m_pPixels = static_cast<unsigned char*>(std::malloc(n));
        if (m_pPixels != nullptr)
            std::memcpy(m_pPixels, src->m_pPixels, n);
    }
}

CTexture::~CTexture()
{
    FreePixels();
}

void CTexture::FreePixels()
{
    std::free(m_pPixels);
    m_pPixels = nullptr;
}

size_t CTexture::GetImageBytes() const
{
    if (m_nRowBytes <= 0 || m_nHeight <= 0)
        return 0;
    return static_cast<size_t>(m_nRowBytes) * static_cast<size_t>(m_nHeight);
}

bool CTexture::AllocatePixels(int width, int height, int bColor)
{
    // The old image goes first, so a refused size also leaves the frame without pixels, while its
    // size fields keep their former values.
    FreePixels();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    m_bColor = bColor ? 1 : 0;
    m_nWidth = width;
    m_nHeight = height;
    // A 100 x 50 colour frame gets 400 bytes a row and 20000 in all; an alpha frame of that size
    // gets 100 and 5000.
    m_nRowBytes = width * (m_bColor ? 4 : 1);
    m_nDepth = m_bColor ? 32 : 8;
    m_pPixels = static_cast<unsigned char*>(std::calloc(GetImageBytes(), 1));
    return m_pPixels != nullptr;
}

bool CTexture::IsEqual(const CTexture& other) const
{
    if (m_nWidth != other.m_nWidth || m_nHeight != other.m_nHeight || m_nRowBytes != other.m_nRowBytes ||
        (m_bColor != 0) != (other.m_bColor != 0))
        return false;
    // memcmp must not be given a null pointer. With at least one null, the pointers are equal only
    // when both are.
    if (m_pPixels == nullptr || other.m_pPixels == nullptr)
        return m_pPixels == other.m_pPixels;
    return std::memcmp(m_pPixels, other.m_pPixels, GetImageBytes()) == 0;
}

void CTexture::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strName << static_cast<int32_t>(m_bColor) << static_cast<int32_t>(m_nWidth)
           << static_cast<int32_t>(m_nHeight) << static_cast<int32_t>(m_nDepth)
           << static_cast<int32_t>(m_nRowBytes);
        const size_t n = GetImageBytes();
        if (m_pPixels != nullptr)
        {
            ar.Write(m_pPixels, static_cast<uint32_t>(n));
        }
        else
        {
            // A frame whose image could not be made still takes its room in the file, so the
            // objects after it stay where readers look for them.
            static const unsigned char zeros[4096] = {};
            // Written in pieces of at most 4096 bytes: for n = 10000 they are 4096, 4096 and 1808.
            for (size_t done = 0; done < n; done += sizeof zeros)
                ar.Write(zeros, static_cast<uint32_t>(std::min(sizeof zeros, n - done)));
        }
        return;
    }
    if (Lv_KeyLayout(ar, 2) != 2)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    int32_t bColor = 0, width = 0, height = 0, depth = 0, rowBytes = 0;
    ar >> m_strName >> bColor >> width >> height >> depth >> rowBytes;
    // The drawing uploads width x height pixels from the buffer; a frame whose stored size
    // disagrees with its own row bytes, or whose bytes are not all there, would make it read
    // past the buffer.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        rowBytes != width * (bColor ? 4 : 1))
        ar.ThrowException(CLvArchiveException::kFileError);
    // Done before the old pixels are freed and new ones allocated. The largest frame passed above,
    // 8192 x 8192 in colour, takes 268435456 bytes, which still fits the uint32_t used for
    // reading.
    ar.CheckRemaining(static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height), 1);
    m_bColor = bColor;
    m_nWidth = width;
    m_nHeight = height;
    m_nDepth = depth;
    m_nRowBytes = rowBytes;
    FreePixels();
    const size_t n = GetImageBytes();
    m_pPixels = static_cast<unsigned char*>(std::malloc(n));
    if (m_pPixels == nullptr)
        ar.ThrowException(CLvArchiveException::kFileError);
    ar.ReadBytes(m_pPixels, static_cast<uint32_t>(n));
}
