// The frame loop of a render: steps the project from frame 0 through the output range with
// the frame source, reads each finished picture back from the drawable, adds the alpha
// channel, joins fields, and hands every frame to the sink. The caller has created the
// stage-size drawable and made it current.
#pragma once

#include "IFrameSink.h"
#include "IFrameSource.h"

#include <cstdint>
#include <functional>
#include <future>
#include <vector>

struct SRenderLoopSpec
{
    int nWidth = 0; // the stage size
    int nHeight = 0;
    int nFirst = 0; // output range, 0-based, first <= last
    int nLast = 0;
    bool bSaveAlpha = false;
    bool bKeepBlack = true;
    bool bFields = false;
    bool bUpperFirst = false;
    bool bMotionBlur = false;
    bool bHQBlur = false;
    int nReadOffsetX = 0; // the line-adjust offsets of the read-back
    int nReadOffsetY = 0;
};

struct SRenderLoopResult
{
    int nFramesWritten = 0;
    bool bCancelled = false;
    // After a cancel: the frame reached, as the log reports it (the frame after the last one
    // written, 0-based).
    int nCancelFrame = 0;
};

// The range the window's spin controls give: a value not above 0 counts as 1 and one above
// 65,536 has 65,536 taken off (both 1-based); a last frame below the first becomes the first.
void RenderFrameRange(int& nFirst, int& nLast);

class CRenderLoop
{
public:
    // Called after each written frame with the frames done and the frame count.
    using Progress = std::function<void(int nDone, int nTotal)>;
    // Asked after each written frame; true ends the render there.
    using Cancelled = std::function<bool()>;

    CRenderLoop(const SRenderLoopSpec& spec, IFrameSource& source, IFrameSink& sink);

    // Runs the whole range; each frame is written on a second thread while the next one is
    // drawn, and every write has ended when Run returns. Sink errors are thrown to the
    // caller, which still finishes the sink; everything written before stays.
    SRenderLoopResult Run(const Progress& progress = {}, const Cancelled& cancelled = {});

private:
    // Reads one picture, colour (RGBA) or alpha (red channel), from the buffer into pTarget.
    void ReadPicture(GLenum eBuffer, bool bAlpha, uint8_t* pTarget);
    void DrawField(int nFrame, bool bSecondField, bool& bFirstCall);
    // Waits for the frame being written; throws what its write threw.
    void WaitForWrite();

    SRenderLoopSpec m_spec;
    IFrameSource& m_source;
    IFrameSink& m_sink;
    size_t m_nPixels = 0;
    std::vector<uint8_t> m_arrOutput;     // W x H x 4, bottom row first
    std::vector<uint8_t> m_arrWriting;    // the frame the writing thread has
    std::future<void> m_writing;
    std::vector<uint8_t> m_arrAlpha;      // W x H
    std::vector<uint8_t> m_arrField;      // the first field's colour
    std::vector<uint8_t> m_arrFieldAlpha; // the first field's alpha
};
