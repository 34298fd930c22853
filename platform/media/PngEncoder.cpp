#include "PngEncoder.h"

#include "PixelRows.h"
#include "UnsetAllocator.h"

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace lvmedia
{

namespace
{

// What the image library's PNG coder wrote for our stills, but for the compressor: every row
// filter tried, IDAT chunks of 32 KiB, and its usual gamma, chromaticities and white background.
// libdeflate's quickest level took a fifth to two fifths of the time of zlib's level 4 on renders
// with and without footage, for files up to 4% larger; its higher levels took up to three times
// as long for little gain.
constexpr int kDeflateLevel = 1;
constexpr std::size_t kIdatSize = 32768;
constexpr double kGamma = 0.45455;

struct PngSink
{
    std::vector<std::uint8_t> m_arrBytes;
    std::string m_strError;
};

void Append(png_structp pPng, png_bytep pData, png_size_t nLength)
{
    auto* pSink = static_cast<PngSink*>(png_get_io_ptr(pPng));
    pSink->m_arrBytes.insert(pSink->m_arrBytes.end(), pData, pData + nLength);
}

void Flush(png_structp) {}

[[noreturn]] void OnError(png_structp pPng, png_const_charp pszMessage)
{
    auto* pSink = static_cast<PngSink*>(png_get_error_ptr(pPng));
    pSink->m_strError = pszMessage ? pszMessage : "unknown error";
    png_longjmp(pPng, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// libpng's choice of a row's filter: each allowed filter is tried on the whole row and the one
// whose bytes, read as signed, sum smallest in magnitude wins; a tie keeps the filter tried first
// (none, sub, up, average, Paeth). Trying them in libpng took twice as long as zlib's
// compression, one byte and one filter at a time; here all five are summed together, a register
// of bytes at a time.
// Magnitude of a filtered byte read as signed: v for v < 128, else 256 - v; in 8 bits that is
// the smaller of v and -v, which vector units do a whole register at a time.
inline std::uint8_t Magnitude(std::uint8_t v)
{
    return std::min<std::uint8_t>(v, static_cast<std::uint8_t>(-v));
}

inline std::uint8_t PaethPredictor(int a, int b, int c)
{
    const int p = b - c;
    const int q = a - c;
    const int pa = p < 0 ? -p : p;
    const int pb = q < 0 ? -q : q;
    const int pc = (p + q) < 0 ? -(p + q) : p + q;
    return static_cast<std::uint8_t>((pa <= pb && pa <= pc) ? a : (pb <= pc) ? b : c);
}

// The five filters' sums over bytes nStart to nEnd (at least nBpp) of a row, added to sums.
void AddFilterSums(const std::uint8_t* pRow, const std::uint8_t* pPrev, std::size_t nStart, std::size_t nEnd,
                   std::size_t nBpp, std::size_t sums[5])
{
    std::size_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    for (std::size_t i = nStart; i < nEnd; ++i)
    {
        const std::uint8_t r = pRow[i];
        const std::uint8_t a = pRow[i - nBpp];
        const std::uint8_t b = pPrev[i];
        const std::uint8_t c = pPrev[i - nBpp];
        s0 += Magnitude(r);
        s1 += Magnitude(static_cast<std::uint8_t>(r - a));
        s2 += Magnitude(static_cast<std::uint8_t>(r - b));
        s3 += Magnitude(static_cast<std::uint8_t>(r - ((a + b) >> 1)));
        s4 += Magnitude(static_cast<std::uint8_t>(r - PaethPredictor(a, b, c)));
    }
    sums[0] += s0;
    sums[1] += s1;
    sums[2] += s2;
    sums[3] += s3;
    sums[4] += s4;
}

#if defined(__SSE2__)
inline __m128i MagnitudeOf(__m128i v)
{
    return _mm_min_epu8(v, _mm_sub_epi8(_mm_setzero_si128(), v));
}
inline __m128i AtMost(__m128i x, __m128i y)
{
    return _mm_cmpeq_epi8(_mm_min_epu8(x, y), x);
}
inline __m128i Select(__m128i mask, __m128i x, __m128i y)
{
    return _mm_or_si128(_mm_and_si128(mask, x), _mm_andnot_si128(mask, y));
}
// The sum of the register's two 64-bit lanes.
inline std::uint64_t SumOfHalves(__m128i v)
{
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(v)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
}

// AddFilterSums sixteen bytes at a time, as far as whole registers go; returns where it stopped.
// Everything stays in bytes: the sums come from the byte-difference instruction against zero,
// and Paeth's three distances need no wider lanes, because only their order matters. With b - c
// and a - c of the same sign the third distance is the other two added, at least either of them
// (so saturating at 255 keeps the order); with opposite signs it is their difference.
std::size_t AddFilterSumsVector(const std::uint8_t* pRow, const std::uint8_t* pPrev, std::size_t nStart,
                                std::size_t nEnd, std::size_t nBpp, std::size_t sums[5])
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    __m128i acc[5] = {zero, zero, zero, zero, zero};
    std::size_t i = nStart;
    for (; i + 16 <= nEnd; i += 16)
    {
        const auto load = [](const std::uint8_t* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        };
        const __m128i r = load(pRow + i);
        const __m128i a = load(pRow + i - nBpp);
        const __m128i b = load(pPrev + i);
        const __m128i c = load(pPrev + i - nBpp);
        const auto add = [&](int f, __m128i filtered) {
            acc[f] = _mm_add_epi64(acc[f], _mm_sad_epu8(MagnitudeOf(filtered), zero));
        };
        add(0, r);
        add(1, _mm_sub_epi8(r, a));
        add(2, _mm_sub_epi8(r, b));
        // The rounded-up mean less the bit the rounding added: (a + b) >> 1.
        add(3, _mm_sub_epi8(r, _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one))));
        const __m128i maxBC = _mm_max_epu8(b, c);
        const __m128i maxAC = _mm_max_epu8(a, c);
        const __m128i pa = _mm_sub_epi8(maxBC, _mm_min_epu8(b, c));
        const __m128i pb = _mm_sub_epi8(maxAC, _mm_min_epu8(a, c));
        const __m128i same = _mm_cmpeq_epi8(_mm_cmpeq_epi8(maxBC, b), _mm_cmpeq_epi8(maxAC, a));
        const __m128i pc =
            Select(same, _mm_adds_epu8(pa, pb), _mm_sub_epi8(_mm_max_epu8(pa, pb), _mm_min_epu8(pa, pb)));
        add(4, _mm_sub_epi8(r, Select(_mm_and_si128(AtMost(pa, pb), AtMost(pa, pc)), a,
                                      Select(AtMost(pb, pc), b, c))));
    }
    for (int f = 0; f < 5; ++f)
        sums[f] += SumOfHalves(acc[f]);
    return i;
}
#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i WideMagnitude(__m256i v)
{
    return _mm256_min_epu8(v, _mm256_sub_epi8(_mm256_setzero_si256(), v));
}
__attribute__((target("avx2"))) inline __m256i WideAtMost(__m256i x, __m256i y)
{
    return _mm256_cmpeq_epi8(_mm256_min_epu8(x, y), x);
}
__attribute__((target("avx2"))) inline __m256i WideSelect(__m256i mask, __m256i x, __m256i y)
{
    return _mm256_blendv_epi8(y, x, mask);
}
__attribute__((target("avx2"))) inline __m256i WideLoad(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
__attribute__((target("avx2"))) inline __m256i WideAdd(__m256i acc, __m256i filtered)
{
    return _mm256_add_epi64(acc, _mm256_sad_epu8(WideMagnitude(filtered), _mm256_setzero_si256()));
}
// (a + b) >> 1: the rounded-up mean less the bit the rounding added.
__attribute__((target("avx2"))) inline __m256i WideMean(__m256i a, __m256i b)
{
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b),
                           _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1)));
}
// Paeth's predictor in bytes, as AddFilterSumsVector works it out.
__attribute__((target("avx2"))) inline __m256i WidePaeth(__m256i a, __m256i b, __m256i c)
{
    const __m256i maxBC = _mm256_max_epu8(b, c);
    const __m256i maxAC = _mm256_max_epu8(a, c);
    const __m256i pa = _mm256_sub_epi8(maxBC, _mm256_min_epu8(b, c));
    const __m256i pb = _mm256_sub_epi8(maxAC, _mm256_min_epu8(a, c));
    const __m256i same = _mm256_cmpeq_epi8(_mm256_cmpeq_epi8(maxBC, b), _mm256_cmpeq_epi8(maxAC, a));
    const __m256i pc = WideSelect(same, _mm256_adds_epu8(pa, pb),
                                  _mm256_sub_epi8(_mm256_max_epu8(pa, pb), _mm256_min_epu8(pa, pb)));
    return WideSelect(_mm256_and_si256(WideAtMost(pa, pb), WideAtMost(pa, pc)), a,
                      WideSelect(WideAtMost(pb, pc), b, c));
}

// The same sums thirty-two bytes at a time, where the processor has AVX2.
__attribute__((target("avx2"))) std::size_t AddFilterSumsWide(const std::uint8_t* pRow,
                                                              const std::uint8_t* pPrev, std::size_t nStart,
                                                              std::size_t nEnd, std::size_t nBpp,
                                                              std::size_t sums[5])
{
    __m256i acc0 = _mm256_setzero_si256(), acc1 = acc0, acc2 = acc0, acc3 = acc0, acc4 = acc0;
    std::size_t i = nStart;
    for (; i + 32 <= nEnd; i += 32)
    {
        const __m256i r = WideLoad(pRow + i);
        const __m256i a = WideLoad(pRow + i - nBpp);
        const __m256i b = WideLoad(pPrev + i);
        const __m256i c = WideLoad(pPrev + i - nBpp);
        acc0 = WideAdd(acc0, r);
        acc1 = WideAdd(acc1, _mm256_sub_epi8(r, a));
        acc2 = WideAdd(acc2, _mm256_sub_epi8(r, b));
        acc3 = WideAdd(acc3, _mm256_sub_epi8(r, WideMean(a, b)));
        acc4 = WideAdd(acc4, _mm256_sub_epi8(r, WidePaeth(a, b, c)));
    }
    const __m256i arrAcc[5] = {acc0, acc1, acc2, acc3, acc4};
    for (int f = 0; f < 5; ++f)
    {
        alignas(32) std::uint64_t lanes[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), arrAcc[f]);
        sums[f] += lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
    return i;
}

// The average or Paeth filter (bPaeth) of bytes nStart (at least nBpp) on, thirty-two at a time
// as far as whole registers go; returns where it stopped. The compiler widened Paeth's scalar
// form to 32-bit lanes, four times the work of these bytes.
template <bool bPaeth>
__attribute__((target("avx2"))) std::size_t ApplyPredictedWide(const std::uint8_t* pRow,
                                                               const std::uint8_t* pPrev, std::size_t nStart,
                                                               std::size_t nEnd, std::size_t nBpp,
                                                               std::uint8_t* pData)
{
    std::size_t i = nStart;
    for (; i + 32 <= nEnd; i += 32)
    {
        const __m256i r = WideLoad(pRow + i);
        const __m256i a = WideLoad(pRow + i - nBpp);
        const __m256i b = WideLoad(pPrev + i);
        const __m256i predicted = bPaeth ? WidePaeth(a, b, WideLoad(pPrev + i - nBpp)) : WideMean(a, b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pData + i), _mm256_sub_epi8(r, predicted));
    }
    return i;
}
#define LV_PNG_WIDE_FILTERS 1
#endif
#endif

// Where the processor has AVX2: the average or Paeth filter of the row's bytes from nStart, as
// far as whole registers go; returns where it stopped.
std::size_t ApplyPredicted(const std::uint8_t* pRow, const std::uint8_t* pPrev, std::size_t nStart,
                           std::size_t nEnd, std::size_t nBpp, bool bPaeth, std::uint8_t* pData)
{
#if defined(LV_PNG_WIDE_FILTERS)
    static const bool s_bWide = __builtin_cpu_supports("avx2");
    if (s_bWide)
        return bPaeth ? ApplyPredictedWide<true>(pRow, pPrev, nStart, nEnd, nBpp, pData)
                      : ApplyPredictedWide<false>(pRow, pPrev, nStart, nEnd, nBpp, pData);
#else
    (void)pRow, (void)pPrev, (void)nEnd, (void)nBpp, (void)bPaeth, (void)pData;
#endif
    return nStart;
}

// pPrev is the row above; nAllowed is libpng's filter mask for the picture.
int ChooseFilter(const std::uint8_t* pRow, const std::uint8_t* pPrev, std::size_t nBytes, std::size_t nBpp,
                 int nAllowed)
{
    std::size_t sums[5] = {};
    const std::size_t nLead = std::min(nBpp, nBytes);
    for (std::size_t i = 0; i < nLead; ++i)
    {
        const std::uint8_t r = pRow[i];
        const std::uint8_t b = pPrev[i];
        sums[0] += Magnitude(r);
        sums[1] += Magnitude(r);
        sums[2] += Magnitude(static_cast<std::uint8_t>(r - b));
        sums[3] += Magnitude(static_cast<std::uint8_t>(r - b / 2));
        sums[4] += Magnitude(static_cast<std::uint8_t>(r - b));
    }
    std::size_t nDone = nLead;
#if defined(__SSE2__)
#if defined(__x86_64__)
    static const bool s_bWide = __builtin_cpu_supports("avx2");
    if (s_bWide)
        nDone = AddFilterSumsWide(pRow, pPrev, nDone, nBytes, nBpp, sums);
#endif
    nDone = AddFilterSumsVector(pRow, pPrev, nDone, nBytes, nBpp, sums);
#endif
    AddFilterSums(pRow, pPrev, nDone, nBytes, nBpp, sums);
    static constexpr int FILTERS[5] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                                       PNG_FILTER_PAETH};
    int nBest = -1;
    for (int f = 0; f < 5; ++f)
    {
        if ((nAllowed & FILTERS[f]) != 0 && (nBest < 0 || sums[f] < sums[nBest]))
            nBest = f;
    }
    return FILTERS[nBest];
}

// The filters png_write_start_row keeps of PNG_ALL_FILTERS for a picture of this size.
int AllowedFilters(int nWidth, int nHeight)
{
    int nFilters = PNG_ALL_FILTERS;
    if (nHeight == 1)
        nFilters &= ~(PNG_FILTER_UP | PNG_FILTER_AVG | PNG_FILTER_PAETH);
    if (nWidth == 1)
        nFilters &= ~(PNG_FILTER_SUB | PNG_FILTER_AVG | PNG_FILTER_PAETH);
    return nFilters;
}

// Writes the filter's type byte and the row filtered with it to pOut, as libpng's filters make
// it. Each filter has its own loop, each byte reading only the unfiltered rows, so all of them
// run a register at a time.
__attribute__((target_clones("avx2", "default"))) void ApplyFilter(const std::uint8_t* pRow,
                                                                   const std::uint8_t* pPrev,
                                                                   std::size_t nBytes, std::size_t nBpp,
                                                                   int nFilter, std::uint8_t* pOut)
{
    const std::size_t nLead = std::min(nBpp, nBytes);
    std::uint8_t* pData = pOut + 1;
    switch (nFilter)
    {
    case PNG_FILTER_SUB:
        pOut[0] = PNG_FILTER_VALUE_SUB;
        std::memcpy(pData, pRow, nLead);
        for (std::size_t i = nLead; i < nBytes; ++i)
            pData[i] = static_cast<std::uint8_t>(pRow[i] - pRow[i - nBpp]);
        break;
    case PNG_FILTER_UP:
        pOut[0] = PNG_FILTER_VALUE_UP;
        for (std::size_t i = 0; i < nBytes; ++i)
            pData[i] = static_cast<std::uint8_t>(pRow[i] - pPrev[i]);
        break;
    case PNG_FILTER_AVG:
        pOut[0] = PNG_FILTER_VALUE_AVG;
        for (std::size_t i = 0; i < nLead; ++i)
            pData[i] = static_cast<std::uint8_t>(pRow[i] - pPrev[i] / 2);
        for (std::size_t i = ApplyPredicted(pRow, pPrev, nLead, nBytes, nBpp, false, pData); i < nBytes; ++i)
            pData[i] = static_cast<std::uint8_t>(pRow[i] - ((pRow[i - nBpp] + pPrev[i]) >> 1));
        break;
    case PNG_FILTER_PAETH:
        pOut[0] = PNG_FILTER_VALUE_PAETH;
        for (std::size_t i = 0; i < nLead; ++i)
            pData[i] = static_cast<std::uint8_t>(pRow[i] - pPrev[i]);
        for (std::size_t i = ApplyPredicted(pRow, pPrev, nLead, nBytes, nBpp, true, pData); i < nBytes; ++i)
            pData[i] = static_cast<std::uint8_t>(pRow[i] -
                                                 PaethPredictor(pRow[i - nBpp], pPrev[i], pPrev[i - nBpp]));
        break;
    default:
        pOut[0] = PNG_FILTER_VALUE_NONE;
        std::memcpy(pData, pRow, nBytes);
        break;
    }
}

// The chunks before the image data; leaves by longjmp on a failure.
void WriteInfo(png_structp pPng, png_infop pInfo, const RgbaView& view, bool bAlpha)
{
    png_set_IHDR(pPng, pInfo, static_cast<png_uint_32>(view.m_nWidth),
                 static_cast<png_uint_32>(view.m_nHeight), 8,
                 bAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_gAMA(pPng, pInfo, kGamma);
    png_set_cHRM_fixed(pPng, pInfo, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
    png_color_16 background{};
    background.red = background.green = background.blue = 255;
    png_set_bKGD(pPng, pInfo, &background);
    png_write_info(pPng, pInfo);
}

// libpng writes the signature and every chunk before the image data: the header chunks stay
// exactly its own. Nothing with a destructor may live here, where setjmp is called.
bool WriteHeader(PngSink& sink, const RgbaView& view, bool bAlpha)
{
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    if (pPng == nullptr)
    {
        sink.m_strError = "out of memory";
        return false;
    }
    png_infop pInfo = png_create_info_struct(pPng);
    if (pInfo == nullptr || setjmp(png_jmpbuf(pPng)))
    {
        png_destroy_write_struct(&pPng, &pInfo);
        if (sink.m_strError.empty())
            sink.m_strError = "out of memory";
        return false;
    }
    png_set_write_fn(pPng, &sink, Append, Flush);
    WriteInfo(pPng, pInfo, view, bAlpha);
    png_destroy_write_struct(&pPng, &pInfo);
    return true;
}

void PutUint32(std::uint8_t* p, std::uint32_t n)
{
    p[0] = static_cast<std::uint8_t>(n >> 24);
    p[1] = static_cast<std::uint8_t>(n >> 16);
    p[2] = static_cast<std::uint8_t>(n >> 8);
    p[3] = static_cast<std::uint8_t>(n);
}

// The zlib stream's checksum of the filtered rows. zlib's own took half as long as choosing the
// rows' filters; sixteen bytes at a time it takes a fifth of its time. Each block of sums stays
// well inside the lanes' range before it is reduced.
std::uint32_t Adler32Scalar(std::uint32_t nAdler, const std::uint8_t* p, std::size_t n)
{
    return static_cast<std::uint32_t>(adler32(nAdler, p, static_cast<uInt>(n)));
}

#if defined(__x86_64__) && defined(__SSE2__)
__attribute__((target("ssse3"))) std::uint32_t Adler32Vector(std::uint32_t nAdler, const std::uint8_t* p,
                                                             std::size_t n)
{
    constexpr std::uint64_t kBase = 65521;
    constexpr std::size_t kBlockRegisters = 4096;
    std::uint64_t a = nAdler & 0xffff;
    std::uint64_t b = nAdler >> 16;
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i ones = _mm_set1_epi16(1);
    while (n >= 16)
    {
        const std::size_t nRegisters = std::min(n / 16, kBlockRegisters);
        // Per register of 16 bytes: their sum, the sum of the sums before it, and the bytes
        // weighted 16 down to 1; b gains 16 times the second and the third.
        __m128i sums = zero, earlier = zero, weighted = zero;
        for (std::size_t k = 0; k < nRegisters; ++k, p += 16)
        {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            earlier = _mm_add_epi64(earlier, sums);
            sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(bytes, weights), ones));
        }
        alignas(16) std::uint32_t arrWeighted[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(arrWeighted), weighted);
        const std::uint64_t nWeighted =
            std::uint64_t{arrWeighted[0]} + arrWeighted[1] + arrWeighted[2] + arrWeighted[3];
        b = (b + 16 * nRegisters * a + 16 * SumOfHalves(earlier) + nWeighted) % kBase;
        a = (a + SumOfHalves(sums)) % kBase;
        n -= 16 * nRegisters;
    }
    for (; n > 0; --n, ++p)
    {
        a += *p;
        b += a;
    }
    return static_cast<std::uint32_t>(((b % kBase) << 16) | (a % kBase));
}
#endif

using Adler32Function = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::size_t);
Adler32Function Adler32()
{
#if defined(__x86_64__) && defined(__SSE2__)
    static const Adler32Function pChosen = __builtin_cpu_supports("ssse3") ? Adler32Vector : Adler32Scalar;
    return pChosen;
#else
    return Adler32Scalar;
#endif
}

// The two header bytes of a zlib stream with a 32 KiB window, its level field as zlib would set
// it for libdeflate's level of about the same effort.
std::array<std::uint8_t, 2> ZlibHeader(int nLevel)
{
    const unsigned nLevelFlags = nLevel < 2 ? 0 : nLevel < 6 ? 1 : nLevel == 6 ? 2 : 3;
    unsigned nHeader = (0x78u << 8) | (nLevelFlags << 6);
    nHeader += 31 - nHeader % 31;
    return {static_cast<std::uint8_t>(nHeader >> 8), static_cast<std::uint8_t>(nHeader)};
}

struct CompressorDeleter
{
    void operator()(libdeflate_compressor* pCompressor) const { libdeflate_free_compressor(pCompressor); }
};

// The stream's room for the worst case (the whole picture) costs only the pages written.
using ScratchBytes = std::vector<std::uint8_t, UnsetAllocator<std::uint8_t>>;

// What each thread keeps from one picture to the next: a compressor, whose tables take longer to
// set up than a small picture takes to compress, and the filtered rows and compressed stream of a
// render's size, whose fresh pages cost more than filtering them. Threads side by side share
// nothing.
struct Scratch
{
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> m_pCompressor{
        libdeflate_alloc_compressor(kDeflateLevel)};
    ScratchBytes m_arrFiltered;
    ScratchBytes m_arrStream;
};

// Buffers past this size (a 4K RGBA frame's filtered rows still fit) are given back once used, so
// a thread that wrote one huge picture does not hold its memory for good.
constexpr std::size_t kKeptScratch = std::size_t{32} << 20;

// The image data and the end chunk: rows filtered as libpng filters them, the whole of them
// compressed at once by libdeflate (zlib's deflate, a row at a time, was half of a render's time),
// the zlib stream's header and checksum ours, the stream cut into IDAT chunks of kIdatSize and a
// last one with the rest.
void WriteImageData(PngSink& sink, const std::string& strPath, const RgbaView& view, bool bAlpha)
{
    const std::size_t nBpp = bAlpha ? 4 : 3;
    const std::size_t nRowBytes = static_cast<std::size_t>(view.m_nWidth) * nBpp;
    const std::size_t nFilteredRow = nRowBytes + 1;
    const int nAllowed = AllowedFilters(view.m_nWidth, view.m_nHeight);
    // Packed RGB rows take turns in the two halves of arrPacked, so the row above stays at hand;
    // the first row's "row above" is zeros, as in libpng.
    std::vector<std::uint8_t> arrPacked(bAlpha ? 0 : nRowBytes * 2);
    const std::vector<std::uint8_t> arrZeros(nRowBytes);
    thread_local Scratch scratch;
    if (scratch.m_pCompressor == nullptr)
        throw MediaError(MediaErrorCause::WriteFailed, strPath, "cannot encode the PNG image: out of memory");
    ScratchBytes& arrFiltered = scratch.m_arrFiltered;
    arrFiltered.resize(nFilteredRow * static_cast<std::size_t>(view.m_nHeight));
    const std::uint8_t* pPrev = arrZeros.data();
    // The stream's checksum goes row by row, while each filtered row is still in the cache.
    const Adler32Function adler32Of = Adler32();
    std::uint32_t nAdler = 1;
    for (int y = 0; y < view.m_nHeight; ++y)
    {
        const std::uint8_t* pRow = view.m_pPixels + view.m_nStride * y;
        if (!bAlpha)
        {
            std::uint8_t* pOut = arrPacked.data() + (y % 2) * nRowBytes;
            RgbaRowToRgb(pRow, static_cast<std::size_t>(view.m_nWidth), pOut);
            pRow = pOut;
        }
        std::uint8_t* pFiltered = arrFiltered.data() + nFilteredRow * static_cast<std::size_t>(y);
        ApplyFilter(pRow, pPrev, nRowBytes, nBpp, ChooseFilter(pRow, pPrev, nRowBytes, nBpp, nAllowed),
                    pFiltered);
        nAdler = adler32Of(nAdler, pFiltered, nFilteredRow);
        pPrev = pRow;
    }

    // The zlib stream: two header bytes, the raw deflate data, the Adler-32 of the filtered rows.
    libdeflate_compressor* pCompressor = scratch.m_pCompressor.get();
    const std::array<std::uint8_t, 2> header = ZlibHeader(kDeflateLevel);
    ScratchBytes& arrStream = scratch.m_arrStream;
    // Never made shorter while kept.
    const std::size_t nBound =
        header.size() + libdeflate_deflate_compress_bound(pCompressor, arrFiltered.size()) + 4;
    if (arrStream.size() < nBound)
        arrStream.resize(nBound);
    std::memcpy(arrStream.data(), header.data(), header.size());
    const std::size_t nDeflated =
        libdeflate_deflate_compress(pCompressor, arrFiltered.data(), arrFiltered.size(),
                                    arrStream.data() + header.size(), arrStream.size() - header.size() - 4);
    if (nDeflated == 0)
        throw MediaError(MediaErrorCause::WriteFailed, strPath,
                         "cannot encode the PNG image: deflate failed");
    PutUint32(arrStream.data() + header.size() + nDeflated, nAdler);
    const std::size_t nStream = header.size() + nDeflated + 4;

    std::vector<std::uint8_t>& arrOut = sink.m_arrBytes;
    arrOut.reserve(arrOut.size() + nStream + (nStream / kIdatSize + 1) * 12 + 12);
    for (std::size_t nDone = 0; nDone < nStream;)
    {
        const std::size_t nData = std::min(kIdatSize, nStream - nDone);
        const std::size_t nChunk = arrOut.size();
        arrOut.resize(nChunk + 8 + nData + 4);
        std::uint8_t* pChunk = arrOut.data() + nChunk;
        PutUint32(pChunk, static_cast<std::uint32_t>(nData));
        std::memcpy(pChunk + 4, "IDAT", 4);
        std::memcpy(pChunk + 8, arrStream.data() + nDone, nData);
        PutUint32(pChunk + 8 + nData,
                  static_cast<std::uint32_t>(crc32(0, pChunk + 4, static_cast<uInt>(nData + 4))));
        nDone += nData;
    }
    static constexpr std::uint8_t END[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    arrOut.insert(arrOut.end(), std::begin(END), std::end(END));
    if (arrFiltered.capacity() > kKeptScratch || arrStream.capacity() > kKeptScratch)
    {
        arrFiltered = {};
        arrStream = {};
    }
}

} // namespace

std::vector<std::uint8_t> EncodePng(const std::string& strPath, const RgbaView& view, bool bAlpha)
{
    PngSink sink;
    if (!WriteHeader(sink, view, bAlpha))
    {
        throw MediaError(MediaErrorCause::WriteFailed, strPath,
                         "cannot encode the PNG image: " + sink.m_strError);
    }
    WriteImageData(sink, strPath, view, bAlpha);
    return std::move(sink.m_arrBytes);
}

} // namespace lvmedia
