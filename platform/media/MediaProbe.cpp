/*
 * Classifies a footage file by trying the image reader first and the movie reader second.
 * Unsupported from one reader moves on to the next step, while another MediaError cause goes
 * straight to the caller. The final throw is therefore reached only when both readers answered
 * Unsupported.
 */
#include "MediaProbe.h"

#include "ImageReader.h"
#include "MovieReader.h"

namespace lvmedia
{

bool MediaProbe::HasSequenceNumber(const std::string& strName)
{
    const std::size_t nSlash = strName.find_last_of('/');
    const std::size_t nNameStart = nSlash == std::string::npos ? 0 : nSlash + 1;
    std::size_t nBaseEnd = strName.find_last_of('.');
    if (nBaseEnd == std::string::npos || nBaseEnd < nNameStart)
        nBaseEnd = strName.size();
    // "a.1/clip" is judged by its 'p', since the dot lies in the folder part; ".png" has an empty
    // base and gives false.
    return nBaseEnd > nNameStart && strName[nBaseEnd - 1] >= '0' && strName[nBaseEnd - 1] <= '9';
}

FootageInfo MediaProbe::Probe(const std::string& strPath)
{
    FootageInfo info;
    try
    {
        const ImageInfo image = ImageReader::Ping(strPath);
        // The name only separates a still from a sequence member; m_nFrameCount keeps its default
        // of 1 for both.
        info.m_eKind = HasSequenceNumber(strPath) ? FootageKind::SequenceMember : FootageKind::StillImage;
        info.m_nWidth = image.m_nWidth;
        info.m_nHeight = image.m_nHeight;
        info.m_nBitDepth = image.m_nBitsPerPixel;
        return info;
    }
    catch (const MediaError& error)
    {
        // Only "not an image" sends the file on to the movie reader: a damaged image stays an image.
        if (error.Cause() != MediaErrorCause::Unsupported)
            throw;
    }
    try
    {
        const MovieReader movie(strPath);
        info.m_eKind = FootageKind::Movie;
        info.m_nWidth = movie.Width();
        info.m_nHeight = movie.Height();
        info.m_nBitDepth = movie.HasAlpha() ? 32 : 24;
        info.m_nFrameCount = movie.FrameCount();
        return info;
    }
    catch (const MediaError& error)
    {
        if (error.Cause() != MediaErrorCause::Unsupported)
            throw;
    }
    throw MediaError(MediaErrorCause::Unsupported, strPath,
                     "neither an image nor a movie this program reads");
}

} // namespace lvmedia
