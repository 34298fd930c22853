#pragma once
// The movie codecs offered for .mov output: our own list, so that the codec dialog, the renderer's
// settings and the writer agree on names, alpha and qualities.

#include <cstddef>

namespace lvmedia
{

enum class MovieCodec : int
{
    Animation = 0,  // run-length, lossless, keeps alpha
    Png = 1,        // lossless, keeps alpha
    ProRes4444 = 2, // keeps alpha
    ProRes422 = 3,
    PhotoJpeg = 4,
    H264 = 5, // even sizes only
};

// Spatial quality steps: minimum, low, normal, high, maximum.
constexpr int kMovieQualityMin = 1;
constexpr int kMovieQualityMax = 5;
constexpr int kMovieQualityDefault = 4;

struct MovieCodecInfo
{
    MovieCodec m_eCodec;
    const char* m_pszName;    // shown in the codec dialog
    const char* m_pszEncoder; // the encoder that makes it
    bool m_bAlpha;            // can carry an alpha channel
    bool m_bQuality;          // takes the quality steps; lossless codecs do not
    bool m_bLossless;
    bool m_bEvenSize; // width and height must be even
};

const MovieCodecInfo* MovieCodecs(std::size_t* pnCount);
// Null for a value outside the list.
const MovieCodecInfo* FindMovieCodec(MovieCodec eCodec);

} // namespace lvmedia
