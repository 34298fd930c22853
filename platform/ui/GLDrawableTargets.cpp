/*
 * Keeps a pane's picture in an off-screen drawable and copies its front buffer into the
 * framebuffer given to Attach. Attach only records that framebuffer and its size; the next Begin
 * makes or replaces the drawable and directs GL into it. After the drawing, Show copies the
 * picture, or Finish leaves it in the drawable for a later Show; both bind the attached
 * framebuffer again. Before the first Begin with a non-empty size there is no drawable, and
 * accumulation, Show, Finish and ReadPicture do nothing.
 */
#include "GLPaneTargets.h"

#include <memory>

#include "CGLDrawable.h"
#include "LvGL.h"

namespace
{

class CDrawableTargets : public GLPaneTargets
{
public:
    // This body runs before the member is destroyed, so the drawable can still be compared with
    // the current one.
    ~CDrawableTargets() override
    {
        // The pane makes its context current before it lets go of its targets.
        if (m_pDrawable && CGLDrawable::Current() == m_pDrawable.get())
            CGLDrawable::ForgetCurrent();
    }

    void Attach(unsigned int fbo, int width, int height) override
    {
        m_nFbo = fbo;
        m_nWidth = width;
        m_nHeight = height;
    }

    void Accum(unsigned int op, float value) override
    {
        if (m_pDrawable)
            m_pDrawable->Accum(op, value);
    }

    void ClearAccum() override
    {
        if (m_pDrawable)
            m_pDrawable->Clear(GL_ACCUM_BUFFER_BIT);
    }

    int AccumBits() const override { return kLvAccumBits; }

    void Begin() override
    {
        if (m_nWidth <= 0 || m_nHeight <= 0)
            return;
        if (!m_pDrawable || m_pDrawable->Width() != m_nWidth || m_pDrawable->Height() != m_nHeight)
        {
            if (CGLDrawable::Current() == m_pDrawable.get())
                CGLDrawable::ForgetCurrent();
            // Freed before the new one is built: assignment alone would have both sizes alive at
            // once.
            m_pDrawable.reset();
            m_pDrawable = std::make_unique<CGLDrawable>(m_nWidth, m_nHeight);
        }
        m_pDrawable->MakeCurrent();
        // A pane that chooses no buffer draws the picture that is shown.
        m_pDrawable->DrawBuffer(GL_FRONT);
        m_pDrawable->ReadBuffer(GL_FRONT);
    }

    void Show() override
    {
        if (!m_pDrawable)
            return;
        // The attribute stack holds neither the matrices nor the framebuffer binding. So the
        // matrices get pushes of their own, and m_nFbo stays bound after the pop.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glBindFramebuffer(GL_FRAMEBUFFER, m_nFbo);
        glViewport(0, 0, m_nWidth, m_nHeight);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glDisable(GL_ALPHA_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m_pDrawable->Texture(GL_FRONT));
        // The picture's alpha is the background's (often 0); the window shows it opaque. The
        // copy covers the whole window with the picture's colour and an alpha of 1, so no
        // clear of the window goes before it.
        glColor4f(1, 1, 1, 1);
        // Colour comes from the texture, alpha from glColor4f: a texel of (0.2, 0.4, 0.6, 0) is
        // written as (0.2, 0.4, 0.6, 1).
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        glBegin(GL_QUADS);
        // With identity matrices, -1 to 1 spans the whole viewport.
        glTexCoord2f(0, 0);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, 1);
        glTexCoord2f(0, 1);
        glVertex2f(-1, 1);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
        // The matrix mode is still GL_TEXTURE here, so this pops the texture matrix.
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopAttrib();
        CGLDrawable::ForgetCurrent();
    }

    void Finish() override
    {
        if (!m_pDrawable)
            return;
        // Submits the commands without waiting for them, as glFinish would.
        glFlush();
        glBindFramebuffer(GL_FRAMEBUFFER, m_nFbo);
        CGLDrawable::ForgetCurrent();
    }

    bool ReadPicture(int width, int height, std::uint8_t* rgba) override
    {
        // After a resize the drawable keeps its old size until Begin: 800 x 600 asked for at 1000
        // x 600 gives false.
        if (!m_pDrawable || width != m_pDrawable->Width() || height != m_pDrawable->Height())
            return false;
        m_pDrawable->MakeCurrent();
        // The pane's own choice of read buffer is put back after the read.
        const GLenum oldRead = m_pDrawable->ReadBufferMode();
        m_pDrawable->ReadBuffer(GL_FRONT);
        m_pDrawable->ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        m_pDrawable->ReadBuffer(oldRead);
        glBindFramebuffer(GL_FRAMEBUFFER, m_nFbo);
        CGLDrawable::ForgetCurrent();
        return true;
    }

private:
    std::unique_ptr<CGLDrawable> m_pDrawable;
    unsigned int m_nFbo = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

} // namespace

// Makes no GL call, so it can run before the pane has a context.
std::unique_ptr<GLPaneTargets> LvMakeDrawableTargets()
{
    return std::make_unique<CDrawableTargets>();
}
