/*
 * Clears an OpenGL pane to the preview background colour and keeps particle textures built in its
 * context for the current library. DrawGL builds them when m_bTexturesBuilt is false; releasing
 * them or changing the library clears that flag again. While animating, a timer of 1/30 second
 * drives the redraws through SpendTime.
 */
#include "CPreviewView.h"

#include "CLvGlobal.h"

#include <QOpenGLWidget>

#include <GL/gl.h>

CPreviewView::CPreviewView(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : GLView(spec, super, superCommander)
{
}

CPreviewView::~CPreviewView()
{
    StopAnimating();
    ReleaseLibraryTextures();
}

void CPreviewView::StartAnimating()
{
    if (!IsRepeating())
        StartRepeating(1.0 / 30.0);
}

void CPreviewView::StopAnimating()
{
    StopRepeating();
}

void CPreviewView::SpendTime(const EventRecord&)
{
    Refresh();
}

void CPreviewView::ReleaseLibraryTextures()
{
    if (!m_bTexturesBuilt || !CLvGlobal::Exists() || GetGLWidget()->context() == nullptr)
        return;
    // This runs outside DrawGL, so the pane's own context must be current before its textures are
    // destroyed.
    MakeGLContextCurrent();
    m_app.DestroyParticleTextures(0, 0);
    m_bTexturesBuilt = false;
}

void CPreviewView::LibraryChanged()
{
    m_bTexturesBuilt = false;
    Refresh();
}

void CPreviewView::DrawGL()
{
    if (!m_bTexturesBuilt && CLvGlobal::Exists())
    {
        m_app.BuildParticleTextures(0);
        m_bTexturesBuilt = true;
    }
    const float r = m_app.m_nPreviewBgRed / 255.0f;
    const float g = m_app.m_nPreviewBgGreen / 255.0f;
    const float b = m_app.m_nPreviewBgBlue / 255.0f;
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
    ++m_nFrameCount;
}
