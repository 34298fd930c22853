// Where the render loop puts each finished frame: a numbered still sequence or one movie.
#pragma once

#include "MediaTypes.h"

class IFrameSink
{
public:
    virtual ~IFrameSink() = default;
    // One finished frame of the stage size; nNumber is its 1-based frame number. Errors are
    // thrown (lvmedia::MediaError, or std::runtime_error for a name that cannot be made).
    virtual void WriteFrame(const lvmedia::RgbaView& frame, int nNumber) = 0;
    // After the last frame (also after a cancel): completes the output. Throws like WriteFrame.
    virtual void Finish() = 0;
};
