/*
 * Holds the fixed table of movie codecs and hands out pointers into it, which stay valid for the
 * whole run and are not the caller's to free.
 */
#include "MovieCodec.h"

#include <iterator>

namespace lvmedia
{

namespace
{

// Values are matched by position: the four flags are alpha, quality, lossless and even size, in
// the struct's field order.
const MovieCodecInfo MOVIE_CODECS[] = {
    {MovieCodec::Animation, "Animation", "qtrle", true, false, true, false},
    {MovieCodec::Png, "PNG", "png", true, false, true, false},
    {MovieCodec::ProRes4444, "ProRes 4444", "prores_ks", true, false, false, false},
    {MovieCodec::ProRes422, "ProRes 422", "prores_ks", false, false, false, false},
    {MovieCodec::PhotoJpeg, "Photo-JPEG", "mjpeg", false, true, false, false},
    {MovieCodec::H264, "H.264", "libx264", false, true, false, true},
};

} // namespace

const MovieCodecInfo* MovieCodecs(std::size_t* pnCount)
{
    *pnCount = std::size(MOVIE_CODECS);
    return MOVIE_CODECS;
}

const MovieCodecInfo* FindMovieCodec(MovieCodec eCodec)
{
    for (const MovieCodecInfo& info : MOVIE_CODECS)
    {
        if (info.m_eCodec == eCodec)
            return &info;
    }
    return nullptr;
}

} // namespace lvmedia
