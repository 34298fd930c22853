#include "GLPane.h"

#include "CDeflector.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CLayer.h"
#include "CParticle.h"
#include "CViewer.h"
#include "LvSettings.h"
#include "LvTextureNames.h"
#include "UModifiers.h"
#include "UTickClock.h"
#include "GLPaneWidget.h"

#include <QEvent>
#include <QOpenGLContext>

#include <GL/gl.h>

#include <cmath>

namespace
{
CViewerState& State()
{
    return gViewer->m_state;
}
} // namespace

GLPane::GLPane(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : GLView(spec, super, superCommander)
{
    // Frames drawn over the last one (no-erase trails) keep building on the picture in the
    // pane's draw targets, which outlives every swap of its window.
}

GLPane::~GLPane()
{
    StopRepeating();
}

void GLPane::FinishCreateSelf()
{
    // The simple blur draws 4 sub-frames a quarter frame apart.
    m_appSettings.m_fBlurStep = 0.25f;
    m_appSettings.m_fBlurAlpha = 1.0f;
    m_appSettings.m_fBlurLength = 1.0f;
    GLView::FinishCreateSelf();
    const QSize size = GetFrameSize();
    ReshapeGL(size.width(), size.height());
}

void GLPane::ShowSelf()
{
    GLView::ShowSelf();
    StartRepeating(1.0 / 30.0);
}

bool GLPane::HandleWidgetEvent(QEvent* event)
{
    // A window shows the panes inside it without showing each one, so the pane would wait
    // for a Show of its own that never comes: it starts playing when its widget first
    // becomes visible, however that happens.
    if (event->type() == QEvent::Show && !IsRepeating())
        ShowSelf();
    return GLView::HandleWidgetEvent(event);
}

void GLPane::SpendTime(const EventRecord&)
{
    Refresh();
}

bool GLPane::HandleKeyPress(const SKeyEvent& key)
{
    // The keys belong to the application; the pane only passes them on.
    return LCommander::HandleKeyPress(key);
}

void GLPane::ResizeFrameBy(int dw, int dh, bool bRefresh)
{
    GLView::ResizeFrameBy(dw, dh, bRefresh);
    const QSize size = GetFrameSize();
    ReshapeGL(size.width(), size.height());
    m_bTexturesDirty = true;
}

void GLPane::ApplyZoom()
{
    m_fZoom = gViewer != nullptr ? State().m_fZoom : 1.0f;
    GLView::DoReshapeGL();
}

void GLPane::DoReshapeGL()
{
    const QSize size = GetFrameSize();
    ReshapeGL(size.width(), size.height());
}

void GLPane::ReshapeGL(int width, int height)
{
    ApplyZoom();
    if (gViewer == nullptr)
        return;
    CViewerState& s = State();
    s.m_nWidth = width;
    s.m_nHeight = height;
    // Rows read back without padding need a width that is a multiple of 4.
    s.m_nCaptureWidth = width - (width % 4);
    if (CEmitter* e = s.m_pEmitter)
    {
        gViewer->KillParticles();
        e->m_fX = e->m_fPrevX = static_cast<float>(static_cast<int>((width / 2) / s.m_fZoom));
        e->m_fY = e->m_fPrevY = static_cast<float>(static_cast<int>((height / 2) / s.m_fZoom));
    }
}

void GLPane::DrawGL()
{
    const std::uint32_t now = UTickClock::TickCount();
    if (now - m_nLastDrawTick < 2)
        return;
    m_nLastDrawTick = now;
    if (gViewer == nullptr)
        return;
    DrawFrame();
}

void GLPane::DrawFrame()
{
    CViewerState& s = State();
    const QSize size = GetFrameSize();
    if (size.width() != s.m_nWidth || size.height() != s.m_nHeight || m_fZoom != s.m_fZoom)
        ReshapeGL(size.width(), size.height());

    // Qt makes a new context when the pane moves to another window (full screen); the
    // texture names of the old one mean nothing there.
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context != m_pTextureContext)
    {
        m_appTextures.m_arrLibTexColor.RemoveAll();
        m_appTextures.m_arrLibTexLum.RemoveAll();
        m_pTextureContext = context;
        m_bTexturesDirty = true;
    }
    if (m_bTexturesDirty)
    {
        m_appTextures.BuildParticleTextures(0);
        m_bTexturesDirty = false;
    }

    SFrameSettings settings;
    const int grey = m_appSettings.m_nBgRed;
    settings.nBgRed = settings.nBgGreen = settings.nBgBlue = grey;
    settings.bNoErase = s.m_bNoErase != 0;
    settings.eBlur = s.m_bBlur ? LvBlur::kSimple : LvBlur::kOff;
    settings.nBlurFrames = 4;
    settings.fBlurLength = 1.0f;

    CEmitter* e = m_bAnimate ? s.m_pEmitter : nullptr;
    if (e != nullptr && s.bPaused && s.m_bNoErase)
    {
        // Paused over trails: the frame stays as it is; only the deflector is drawn again.
        if (CDeflector* d = s.m_pDeflector)
        {
            d->GotoFrame(m_appSettings.m_nCurrentFrame);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            d->DrawGL(0, 0);
        }
    }
    else
    {
        // The layer keeps its emitter only while it is stepped and drawn.
        CLvObArray& emitters = s.m_pLayer->m_arrEmitters;
        const bool hide = e == nullptr && emitters.GetSize() > 0;
        CLvObArray held;
        if (hide)
        {
            for (int i = 0; i < emitters.GetSize(); ++i)
                held.Add(emitters[i]);
            emitters.RemoveAll();
        }
        m_composer.DrawPicture(settings, LvPass::kColor, m_appSettings.m_nCurrentFrame,
                               e != nullptr && !s.bPaused);
        if (hide)
        {
            for (int i = 0; i < held.GetSize(); ++i)
                emitters.Add(held[i]);
            held.RemoveAll();
        }
    }
    // The frame is shown as it is: no pixel of it may let the window behind show through.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (e == nullptr)
        return;

    ++m_appSettings.m_nCurrentFrame;
    if (e->m_arrParticles.GetSize() > kMaxPooledParticles)
    {
        e->KillAllParticles();
        for (int i = 0; i < e->m_arrParticles.GetSize(); ++i)
            delete static_cast<CParticle*>(e->m_arrParticles[i]);
        e->m_arrParticles.RemoveAll();
    }
    const int last = e->GetLastAnimFrame();
    if (last >= 0 && last + 30 * s.m_nRepeat < m_appSettings.m_nCurrentFrame)
    {
        gViewer->KillParticles();
        m_appSettings.m_nCurrentFrame = 0;
        e->RebuildAddTimeArray();
        e->UpdateActivateFrame(0);
        e->GotoFrame(0, 0, 1.0f);
    }
}

int GLPane::GetLayerCount()
{
    return gViewer != nullptr && State().m_pLayer != nullptr ? 1 : 0;
}

CLayer* GLPane::GetLayer(int)
{
    return State().m_pLayer;
}

void GLPane::StepLayer(CLayer&, int frame, int)
{
    CEmitter* e = State().m_pEmitter;
    if (e == nullptr)
        return;
    e->UpdateActivateFrame(frame);
    e->GotoFrame(frame, 0, 1.0f);
    e->Update(1, 0);
}

void GLPane::ShowFootage(CLayer& layer, int subFrame)
{
    if (!layer.m_bShowBg || subFrame != 0)
        return;
    CViewerState& s = State();
    const int w = static_cast<int>(s.m_nWidth / s.m_fZoom);
    const int h = static_cast<int>(s.m_nHeight / s.m_fZoom);
    const int iw = kPictureSide, ih = kPictureSide;
    // Centred; y0 is the picture's bottom edge in the y-down scene.
    const int x0 = (-iw) / 2 + w / 2;
    const int y0 = ih / 2 + h / 2;
    // The raster position must stay inside the view, so the parts outside are skipped.
    const int sx = x0 <= 0 ? -x0 : 0;
    const int sy = y0 >= h ? y0 - h : 0;
    m_nPictureX0 = x0;
    m_nPictureY0 = y0;
    m_nSkipX = sx;
    m_nSkipY = sy;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    if (sx > 0 || sy > 0)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, iw);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, sx);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, sy);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(x0 + sx, y0 - sy);
    if (!s.m_bNoErase)
    {
        glPixelZoom(s.m_fZoom, s.m_fZoom);
        glDrawPixels(iw - sx, ih - sy, GL_RGB, GL_UNSIGNED_BYTE, s.pBits.data());
        glPixelZoom(1.0f, 1.0f);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Where the picture lies, for the particles that take their colour from it.
    if (x0 != 0)
        layer.m_nBgCenterX = -x0;
    if (y0 != 0)
        layer.m_nBgCenterY = y0 - h;
}

void GLPane::ClickSelf(const SMouseDownEvent& event)
{
    m_nClickModifiers = event.macEvent.modifiers;
    // The viewer has this one pane: every click acts, the first one too.
    SwitchTarget(this);
    GLView::ClickSelf(event);
}

void GLPane::MouseDown(QPoint pt)
{
    m_bDragging = true;
    CViewerState& s = State();
    CEmitter* e = s.m_pEmitter;
    if (e == nullptr)
        return;
    m_appSettings.m_nCurrentFrame = 0;
    s.m_nCaptureFrame = 0;
    // Shift moves the emitter and keeps what it has emitted.
    if ((m_nClickModifiers & kShiftKey) == 0)
        gViewer->KillParticles();
    e->m_fX = e->m_fPrevX = pt.x() / s.m_fZoom;
    e->m_fY = e->m_fPrevY = pt.y() / s.m_fZoom;
}

void GLPane::MouseDrag(QPoint pt)
{
    CViewerState& s = State();
    CEmitter* e = s.m_pEmitter;
    if (!m_bDragging || e == nullptr)
        return;
    const float oldX = e->m_fX, oldY = e->m_fY;
    // The previous position stays: the next step moves the emitter from there.
    e->m_fX = pt.x() / s.m_fZoom;
    e->m_fY = pt.y() / s.m_fZoom;
    const float dx = e->m_fX - oldX, dy = e->m_fY - oldY;
    for (int i = 0; i < e->m_arrParticles.GetSize(); ++i)
    {
        auto* p = static_cast<CParticle*>(e->m_arrParticles[i]);
        if (p == nullptr || p->m_fLifeLeft <= 0 || !p->m_bAttached || p->m_bDetached)
            continue;
        const CEmParticleType* type = p->m_pType;
        const float k = type != nullptr ? type->m_fAttachAmount : 1.0f;
        if (k < 1.0f)
        {
            p->m_fX += dx * k;
            p->m_fY += dy * k;
            continue;
        }
        if (type != nullptr && type->m_bAngleAlign)
            p->m_fAngle = std::atan2(dy, dx) * 57.295f + static_cast<float>(type->m_nAlignOffset);
        p->m_fX += dx;
        p->m_fY += dy;
    }
    DrawNow();
}

void GLPane::MouseUp(QPoint)
{
    m_bDragging = false;
}

void GLPane::GrabImage()
{
    CViewerState& s = State();
    s.m_pFrame.clear();
    if (s.m_nCaptureWidth <= 0 || s.m_nHeight <= 0)
        return;
    GLPaneWidget* w = GetGLWidget();
    if (w->context() == nullptr || !w->context()->isValid())
        return;
    w->makeCurrent();
    // The window's buffer is not kept from one swap to the next; the targets hold the picture.
    if (GLPaneTargets* targets = GetDrawTargets())
        targets->Show();
    s.m_pFrame.assign(static_cast<std::size_t>(s.m_nCaptureWidth) * static_cast<std::size_t>(s.m_nHeight) * 3,
                      0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s.m_nCaptureWidth, s.m_nHeight, GL_RGB, GL_UNSIGNED_BYTE, s.m_pFrame.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    w->doneCurrent();
}
