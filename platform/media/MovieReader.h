#pragma once
// Reads footage movies frame by frame as RGBA.

#include <memory>
#include <string>

#include "MediaTypes.h"

namespace lvmedia
{

class MovieReader
{
public:
    // Opens a movie (QuickTime, MPEG-4, AVI or DV container) from a plain file; the frame size is
    // checked against kMaxImageSide and limits. Throws MediaError.
    explicit MovieReader(const std::string& strPath, const ImageLimits& limits = {});
    ~MovieReader();
    MovieReader(const MovieReader&) = delete;
    MovieReader& operator=(const MovieReader&) = delete;

    int Width() const;
    int Height() const;
    int FrameCount() const;   // video samples in the movie
    double FrameRate() const; // frames per second from the sample duration
    bool HasAlpha() const;    // the codec's pixels carry alpha

    // Frame n (0-based): the first frame at or after n x the first frame's duration. False when n is
    // outside 0..FrameCount()-1; throws MediaError when the movie cannot be decoded. Reading frames in
    // order decodes each once; a jump seeks to the nearest key frame before it.
    bool ReadFrame(int n, RgbaImage& frame);

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

} // namespace lvmedia
