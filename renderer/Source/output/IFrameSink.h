// Where the render loop puts each finished frame: a numbered still sequence or one movie.
#pragma once

#include "MediaTypes.h"

#include <memory>
#include <stdexcept>
#include <string>

// What a sink's EncodeFrame makes of a frame, each sink its own kind, held by the render loop
// until the frame's turn to be stored. Dropped unstored (after a failed frame or a stop), it
// leaves nothing behind.
class IEncodedFrame
{
public:
    virtual ~IEncodedFrame() = default;
};

class IFrameSink
{
public:
    virtual ~IFrameSink() = default;
    // One finished frame of the stage size; nNumber is its 1-based frame number. Errors are
    // thrown (lvmedia::MediaError, or std::runtime_error for a name that cannot be made). A sink
    // that finishes a frame's file after handing it over says that file's failure at the next
    // frame, or at Finish.
    virtual void WriteFrame(const lvmedia::RgbaView& frame, int nNumber) = 0;
    // After the last frame (also after a cancel): completes the output. Throws like WriteFrame.
    virtual void Finish() = 0;
    // In place of Finish after a stop (a cancel, SIGINT, SIGTERM): the frames written so far
    // stay, but a part of a movie does not take the place of a whole one already there. What a
    // person should be told about the output then; "" for nothing. Throws like WriteFrame.
    virtual std::string FinishStopped()
    {
        Finish();
        return {};
    }

    // Whether a frame's alpha bytes reach the output. Where they do not, the render loop leaves
    // them as the drawing left them instead of making every pixel opaque first.
    virtual bool ReadsAlpha() const { return true; }

    // Frames the sink can encode side by side. Above 1 the render loop calls EncodeFrame on
    // that many threads at once and StoreFrame with each result, one at a time and in frame
    // order, instead of WriteFrame.
    virtual int EncodeThreads() const { return 1; }
    // The frame's file, encoded and ready to be stored; throws like WriteFrame.
    virtual std::unique_ptr<IEncodedFrame> EncodeFrame(const lvmedia::RgbaView&, int)
    {
        throw std::logic_error("this output encodes one frame at a time");
    }
    // Called on each of those threads before its first frame, with a blank frame of the render's
    // size: a sink may encode it and drop the bytes, so that the thread's buffers, tables and code
    // are ready before the first frame (the threads start while the first frame is drawn, with
    // the cores otherwise idle). Throws nothing.
    virtual void WarmEncoder(const lvmedia::RgbaView&) noexcept {}
    // Stores what EncodeFrame made for frame nNumber; throws like WriteFrame.
    virtual void StoreFrame(IEncodedFrame&, int)
    {
        throw std::logic_error("this output encodes one frame at a time");
    }
};
