#pragma once
// The renderer's drawing context: an off-screen OpenGL context of exactly the stage size,
// never shown. It always has both a front (colour) and a back (alpha) buffer, a shared
// stencil and the accumulation buffer, so the frame drawing takes the double-buffered
// paths whatever kind of context was asked for.
#include "CGLDrawable.h"
#include "COffscreenContext.h"

#include <memory>
#include <string>

class COpenGLDC
{
public:
    COpenGLDC();
    virtual ~COpenGLDC();
    COpenGLDC(const COpenGLDC&) = delete;
    COpenGLDC& operator=(const COpenGLDC&) = delete;

    // Makes a context of width x height and makes it current. Returns 1, or 0 when no context
    // can be made (LastError() says why); the DC is then not valid. bMappedColour as for
    // CGLDrawable.
    int CreateGLDC(int width, int height, bool bMappedColour = false);
    // Makes the context current when valid, else leaves no context current.
    void MakeCurrent();
    void DestroyDC();

    bool IsValid() const { return m_bValid; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    CGLDrawable* Drawable() const { return m_pDrawable.get(); }
    const std::string& LastError() const { return m_strError; }

    // The renderer window's set-up check: makes a 100 x 100 context, asks the depth of the
    // accumulation buffer's four channels and destroys the context again. Returns true when
    // any channel has 15 bits or fewer (also when no context can be made): the window's
    // accumulation-too-shallow byte, which keeps the high-quality blur from being offered.
    // Whatever context was current before is current again afterwards.
    static bool CheckOpenGLWindow();

private:
    bool m_bValid = false;
    std::unique_ptr<COffscreenContext> m_pContext;
    std::unique_ptr<CGLDrawable> m_pDrawable;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::string m_strError;
};
