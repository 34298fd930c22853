/*
 * Builds the text of media errors and refuses picture sizes that are empty or beyond the limits.
 */
#include "MediaTypes.h"

namespace lvmedia
{

// "/a/f.png" with "cannot open" reads "/a/f.png: cannot open"; an empty path leaves the reason
// alone.
MediaError::MediaError(MediaErrorCause eCause, const std::string& strPath, const std::string& strWhat)
    // A reason that names the file already ("writing /a/f.png: No space left on device") is
    // said as it stands: the path once.
    : std::runtime_error(
          strPath.empty() || strWhat.find(strPath) != std::string::npos ? strWhat : strPath + ": " + strWhat),
      m_eCause(eCause), m_strPath(strPath)
{
}

void CheckImageSize(int nWidth, int nHeight, const ImageLimits& limits, const std::string& strPath)
{
    // Tested first, so the limits below compare positive sides only.
    if (nWidth <= 0 || nHeight <= 0)
    {
        throw MediaError(MediaErrorCause::BadArgument, strPath,
                         "image size " + std::to_string(nWidth) + " x " + std::to_string(nHeight) +
                             " is empty");
    }
    const std::string strSize = std::to_string(nWidth) + " x " + std::to_string(nHeight);
    if (nWidth > kMaxImageSide || nHeight > kMaxImageSide)
    {
        throw MediaError(MediaErrorCause::TooLarge, strPath,
                         "image of " + strSize + " pixels is larger than " + std::to_string(kMaxImageSide) +
                             " pixels on a side");
    }
    // The product is formed in 64 bits, like the limit. A count equal to the limit passes: with
    // 1,000,000 allowed, 1000 x 1000 is accepted and 1001 x 1000 is refused.
    if (std::int64_t{nWidth} * nHeight > limits.m_nMaxPixels)
    {
        throw MediaError(MediaErrorCause::TooLarge, strPath,
                         "image of " + strSize + " pixels is more than the " +
                             std::to_string(limits.m_nMaxPixels) + " pixels allowed");
    }
}

} // namespace lvmedia
