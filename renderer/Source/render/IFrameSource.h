// What draws the frames of a render. The render loop decides which frame, pass and field is
// drawn when, reads the pictures back and writes them; a frame source only steps the project
// and draws one picture (or, with regular motion blur and alpha, both) into the drawable that
// is current. The program's source draws the project through the frame composer
// (CProjectFrameSource); tests plug in sources of their own.
#pragma once

#include "LvGL.h"

#include <string>
#include <vector>

struct SFramePass
{
    int nFrame = 0;             // 0-based frame the project is stepped to and drawn at
    bool bBeforeStart = false;  // before the output's first frame: step the objects, draw nothing
    bool bFirstCall = false;    // the render's first call: re-simulate every layer from frame 0
    bool bAlphaPass = false;    // the alpha picture (coverage in the red channel), not the colour
    bool bBothPictures = false; // regular motion blur saving alpha: colour and alpha in one call
    bool bSecondField = false;  // field rendering: the frame's second field, half a frame later
    bool bFields = false;       // field rendering is on (each field steps half a frame)
    // Where the colour picture goes: the front buffer, unless the source draws into either
    // (see DrawsColourIntoAnyBuffer) and the loop asks for the back one.
    GLenum eColourBuffer = GL_FRONT;
};

// The buffers (GL_FRONT, GL_BACK) holding the pictures the call made; GL_NONE for none.
struct SFramePictures
{
    GLenum eColour = GL_NONE;
    GLenum eAlpha = GL_NONE;
};

class IFrameSource
{
public:
    virtual ~IFrameSource() = default;
    // At the start of a render, with the stage-size drawable current: sets the projection,
    // builds the project's textures in this context and puts the project at frame 0.
    virtual void Prepare(int nWidth, int nHeight) = 0;
    // Before the drawable is made, with no context current: a source may step its objects to
    // frame 0 as the render's first call (first) would, and that call then only draws. What
    // it steps must come out exactly as that call would have stepped it.
    virtual void StepToStart(int nWidth, int nHeight, const SFramePass& first)
    {
        (void)nWidth, (void)nHeight, (void)first;
    }
    // One call of the frame drawing. Before the output's first frame nothing needs drawing
    // and the pictures returned are not read.
    virtual SFramePictures DrawFrame(const SFramePass& pass) = 0;
    // Called after the calls that draw a picture and before it is read, with the next call
    // to come: a source may step its objects to that picture now, while the rasterizer is
    // still busy with the drawing, and that call then draws without stepping. The stepping
    // must come out exactly as that call would have done it.
    virtual void StepAhead(const SFramePass& next) { (void)next; }
    // True when the colour picture may go to any colour buffer (SFramePass::eColourBuffer) and
    // come out the same: nothing the source draws depends on what the buffer held before. The
    // loop then draws each picture while the ones before, in other buffers, rasterize.
    virtual bool DrawsColourIntoAnyBuffer() const { return false; }
    // What was said, once each, of footage that could not be read while the frames were drawn
    // (a movie's frames that cannot be decoded); empty when all of it was read.
    virtual std::vector<std::string> FilesFailed() const { return {}; }
};
