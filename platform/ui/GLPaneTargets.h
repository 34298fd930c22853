#pragma once
// The drawing targets behind an OpenGL pane. The widget's own framebuffer has neither a
// second colour buffer nor an accumulation buffer, so a pane draws into a drawable of the
// OpenGL layer (front: the colour picture, back: the alpha picture, stencil, emulated
// accumulation) and the widget only shows the front picture afterwards. Then motion blur
// and the alpha pass work in a pane exactly as they do off-screen.

#include <cstdint>
#include <memory>

class GLPaneTargets
{
public:
    virtual ~GLPaneTargets() = default;

    // The pane's context is current; fbo is the widget's framebuffer, in pixels of that size.
    // Called again whenever the pane's framebuffer changes (resize).
    virtual void Attach(unsigned int fbo, int width, int height) = 0;
    // glAccum's operations (GL_ACCUM, GL_LOAD, GL_RETURN, GL_MULT, GL_ADD) on the emulation.
    virtual void Accum(unsigned int op, float value) = 0;
    virtual void ClearAccum() = 0;
    // The accumulation bits reported to the code that chooses the blur quality.
    virtual int AccumBits() const = 0;

    // Before the pane draws: its own targets of the attached size become what GL draws into.
    virtual void Begin() {}
    // After it drew: the picture goes to the widget's framebuffer.
    virtual void Show() {}
    // After a drawing that a later paint shows: GL draws into the widget's framebuffer again,
    // and the drawing is under way while the caller goes on.
    virtual void Finish() {}
    // The picture as last drawn, RGBA bottom row first, width x height of the attached size;
    // false when there is none (the caller then reads the widget itself).
    virtual bool ReadPicture(int width, int height, std::uint8_t* rgba)
    {
        (void)width, (void)height, (void)rgba;
        return false;
    }
};

// The targets every pane gets: a CGLDrawable of the pane's device-pixel size.
std::unique_ptr<GLPaneTargets> LvMakeDrawableTargets();
