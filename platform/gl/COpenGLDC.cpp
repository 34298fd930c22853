/*
 * Pairs one EGL context with one drawable made in it and keeps the two in step. The context is
 * created and made current first, because the drawable's GL objects are made in it, and teardown
 * runs the other way round. The valid flag is set only once both exist, and it decides whether
 * making current binds the pair or releases the thread.
 */
#include "COpenGLDC.h"

#include <stdexcept>

COpenGLDC::COpenGLDC() = default;

COpenGLDC::~COpenGLDC()
{
    DestroyDC();
}

int COpenGLDC::CreateGLDC(int width, int height, bool bMappedColour)
{
    DestroyDC();
    m_strError.clear();
    try
    {
        m_pContext = std::make_unique<COffscreenContext>();
        m_pContext->MakeCurrent();
        m_pDrawable = std::make_unique<CGLDrawable>(width, height, bMappedColour);
        m_pDrawable->MakeCurrent();
    }
    catch (const std::exception& error)
    {
        m_strError = error.what();
        // A drawable that could not be built leaves its context already current; this releases and
        // destroys it.
        DestroyDC();
        return 0;
    }
    m_nWidth = width;
    m_nHeight = height;
    m_bValid = true;
    return 1;
}

void COpenGLDC::MakeCurrent()
{
    if (m_bValid)
    {
        m_pContext->MakeCurrent();
        m_pDrawable->MakeCurrent();
    }
    else
    {
        COffscreenContext::ReleaseCurrent();
    }
}

void COpenGLDC::DestroyDC()
{
    if (m_pContext)
    {
        if (m_pContext->IsCurrent())
        {
            m_pDrawable.reset();
            COffscreenContext::ReleaseCurrent();
        }
        else if (m_pDrawable)
        {
            // The drawable's GL objects are deleted in the context that owns them.
            StContextSwitch inOwnContext(*m_pContext);
            m_pDrawable.reset();
        }
        m_pContext.reset();
    }
    m_pDrawable.reset();
    m_bValid = false;
}

bool COpenGLDC::CheckOpenGLWindow()
{
    // Declared before dc and so destroyed after it: the caller's context comes back once dc's own
    // is gone.
    StContextSwitch keepCurrent;
    COpenGLDC dc;
    if (!dc.CreateGLDC(100, 100))
        return true;
    dc.MakeCurrent();
    bool bTooShallow = false;
    for (GLenum channel : {GL_ACCUM_RED_BITS, GL_ACCUM_GREEN_BITS, GL_ACCUM_BLUE_BITS, GL_ACCUM_ALPHA_BITS})
    {
        GLint bits = 0;
        LvGetIntegerv(channel, &bits);
        if (bits <= 15)
            bTooShallow = true;
    }
    dc.DestroyDC();
    return bTooShallow;
}
