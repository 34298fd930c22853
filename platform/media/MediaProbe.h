#pragma once
// Tells what a footage file is: a still image, one frame of a numbered image sequence, or a movie,
// and its bit depth (32 when it carries alpha).

#include <string>

#include "MediaTypes.h"

namespace lvmedia
{

enum class FootageKind
{
    StillImage,
    SequenceMember,
    Movie
};

struct FootageInfo
{
    FootageKind m_eKind = FootageKind::StillImage;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBitDepth = 0;   // 32 with alpha, 24 for colour, 8 for grey or palette stills
    int m_nFrameCount = 1; // frames of a movie; 1 for a still
};

class MediaProbe
{
public:
    // From the file's content; throws MediaError for a file that is neither an image nor a movie
    // this layer reads.
    static FootageInfo Probe(const std::string& strPath);

    // Whether a name looks like one frame of a numbered sequence: the last character before the
    // extension (the last dot) is a decimal digit.
    static bool HasSequenceNumber(const std::string& strName);
};

} // namespace lvmedia
