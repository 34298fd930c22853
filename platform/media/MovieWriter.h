#pragma once
// Writes a QuickTime movie frame by frame. The media time scale is fps x 100 + hundredths and each
// frame lasts 100 units, so 29.97 fps is exactly 2997/100.

#include <memory>
#include <string>

#include "MediaTypes.h"
#include "MovieCodec.h"

namespace lvmedia
{

struct MovieSettings
{
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nFps = 30;       // whole frames per second, 1..1000
    int m_nHundredths = 0; // 0..99
    MovieCodec m_eCodec = MovieCodec::Animation;
    int m_nQuality = kMovieQualityDefault; // 1..5 for codecs that take it
    bool m_bAlpha = false;                 // keep alpha; honoured when the codec carries it
    // Threads that encode an Animation movie, a group of pictures each (the other codecs thread
    // on their own). 1 encodes every frame on the caller's thread; the file is the same.
    int m_nEncodeThreads = 1;
};

class MovieWriter
{
public:
    // Starts the movie in a new file beside strPath; Finish gives it that name (replacing a file of
    // that name) once it is complete, and a movie that fails is removed instead, so no
    // unplayable movie is ever left under strPath. Throws MediaError: BadArgument for a size, rate,
    // quality or codec out of range (an odd size for H.264), WriteFailed when the file or encoder
    // cannot be opened.
    MovieWriter(const std::string& strPath, const MovieSettings& settings);
    // Finishes the movie when Finish was not called; errors are then lost.
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Adds one frame of the movie's size. Throws MediaError.
    void WriteFrame(const RgbaView& frame);
    // Flushes the encoder, completes the file and gives it its name; further frames are refused.
    // Throws MediaError, and then no file is left.
    void Finish();
    // Gives the unfinished movie up: its file goes and whatever is under strPath stays as it was;
    // further frames are refused. For a render stopped part way, whose movie would be shorter
    // than the one it replaced.
    void Discard();

    // Whether a file was under strPath (at the end of its links) when the movie was started: what
    // a stopped render keeps instead of the frames it made.
    bool ReplacesAFile() const;

    int FramesWritten() const;
    int TimeScale() const; // fps x 100 + hundredths

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

} // namespace lvmedia
