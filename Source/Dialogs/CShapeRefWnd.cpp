/*
 * Draws a particle type's shape in an OpenGL pane and turns mouse positions into a point measured
 * from the shape's centre. The texture and the mouse tracker are made on the first draw, so the
 * particle type should be set before that. A click updates the pane's own copy of the point, the
 * dialog's text, the picture and the type; pointer movement only changes the text. The destructor
 * stops the tracker and then frees the texture.
 */
#include "CShapeRefWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <GL/gl.h>

#include "CEmParticleType.h"
#include "CMouseTracker.h"
#include "CMultiTexture.h"
#include "CRefPointDlg.h"
#include "CTexture.h"
#include "LWindow.h"
#include "UThemes.h"

QPointF Lv_RefPointFromPane(QPoint pt, QSize pane, float zoom)
{
    // A zoom of zero or less, or a NaN, counts as 1, so the division is defined. In a pane 301 x
    // 200 at zoom 2, the point (200, 50) becomes (24.75, -25).
    const float z = zoom > 0.0f ? zoom : 1.0f;
    const float x = (static_cast<float>(pt.x()) - static_cast<float>(pane.width()) / 2.0f) / z;
    const float y = (static_cast<float>(pt.y()) - static_cast<float>(pane.height()) / 2.0f) / z;
    return {x, y};
}

std::string Lv_RefPointText(float x, float y)
{
    char text[64];
    // Both values are cut, not rounded: 3.7 and -3.7 show as 3 and -3. The casts to int also turn
    // -0.5 into 0 without a minus sign.
    std::snprintf(text, sizeof text, "%d , %d", static_cast<int>(std::trunc(x)),
                  static_cast<int>(std::trunc(y)));
    return text;
}

CShapeRefWnd::CShapeRefWnd(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : GLView(spec, super, superCommander)
{
}

CShapeRefWnd::~CShapeRefWnd()
{
    // The tracker does not exist if the pane was never drawn.
    if (m_pTracker)
        m_pTracker->StopIdling();
    FreeTexture();
}

void CShapeRefWnd::FinishCreateSelf()
{
    GLView::FinishCreateSelf();
    if (auto cursor = LvGetCursorResource(136))
        GetWidget()->setCursor(*cursor);
}

void CShapeRefWnd::SetParticleType(CEmParticleType* type)
{
    m_pPType = type;
    // With a null type the last point is kept.
    if (type != nullptr)
        m_ptPoint = QPointF(type->m_fRefX, type->m_fRefY);
}

CTexture* CShapeRefWnd::ShapeFrame() const
{
    return m_pPType != nullptr && m_pPType->m_pShape != nullptr ? m_pPType->m_pShape->GetFrame(0) : nullptr;
}

void CShapeRefWnd::SetZoom(float zoom)
{
    // Clamping would let a NaN through, since its comparisons are all false. An infinite zoom is
    // ignored as well instead of becoming a limit.
    if (!std::isfinite(zoom))
        return;
    m_fRefZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
}

void CShapeRefWnd::FreeTexture()
{
    if (m_nTexture == 0)
        return;
    // Texture names belong to a context, so the pane's own must be current before the delete.
    // Resetting the name to 0 makes a second call do nothing.
    MakeGLContextCurrent();
    GLuint name = m_nTexture;
    glDeleteTextures(1, &name);
    m_nTexture = 0;
}

void CShapeRefWnd::BuildTexture()
{
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    GLuint name = 0;
    glGenTextures(1, &name);
    m_nTexture = name;
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter expects mipmaps. Only level 0 is uploaded here, so a filter
    // without mipmaps has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const CTexture* frame = ShapeFrame();
    if (frame == nullptr || frame->m_pPixels == nullptr || frame->m_nWidth <= 0 || frame->m_nHeight <= 0)
        return;
    // A frame whose buffer is smaller than its size says is drawn empty rather than read
    // past its end.
    const size_t texel = frame->m_bColor ? 4 : 1;
    const size_t needed =
        static_cast<size_t>(frame->m_nWidth) * static_cast<size_t>(frame->m_nHeight) * texel;
    // Rows must be packed without padding, as the upload assumes. A colour frame of 64 x 32 needs
    // rows of 256 bytes and 8192 bytes in all.
    if (frame->m_nRowBytes != static_cast<int>(static_cast<size_t>(frame->m_nWidth) * texel) ||
        needed > frame->GetImageBytes())
        return;
    // Alpha rows can have a length that is no multiple of 4, such as 5 bytes; the default
    // alignment would step 8 bytes for each. The default of 4 is put back after the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (frame->m_bColor)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame->m_nWidth, frame->m_nHeight, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, frame->m_pPixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, frame->m_nWidth, frame->m_nHeight, 0, GL_ALPHA,
                     GL_UNSIGNED_BYTE, frame->m_pPixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void CShapeRefWnd::DrawGL()
{
    // This setup waits for the first draw because the texture calls need a current context.
    if (m_bFirstDraw)
    {
        BuildTexture();
        m_pTracker = std::make_unique<CWinMouseTrackerAtt>();
        if (LWindow* window = GetWindow())
            m_pTracker->RegisterWindow(window);
        m_pTracker->StartIdling();
        m_bFirstDraw = false;
    }
    const QSize size = GetFrameSize();
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(static_cast<float>(size.width() / 2), static_cast<float>(size.height() / 2), 0.0f);
    glScalef(m_fRefZoom, m_fRefZoom, m_fRefZoom);
    const CTexture* frame = ShapeFrame();
    if (frame != nullptr && m_nTexture != 0)
    {
        const float w = static_cast<float>(frame->m_nWidth) / 2.0f;
        const float h = static_cast<float>(frame->m_nHeight) / 2.0f;
        glBindTexture(GL_TEXTURE_2D, m_nTexture);
        // The picture's colour is multiplied by its alpha and the background is dropped, so
        // transparent parts come out black. An alpha-only texture takes its colour from the white
        // set below and appears in greys.
        glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(-w, -h);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(-w, h);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(w, h);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(w, -h);
        glEnd();
    }
    // Blending and texturing are switched off so that the point is plain red. It uses the shape's
    // matrix and so takes shape pixels directly, while its size of 2 is in screen pixels and does
    // not grow with the zoom.
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glPointSize(2.0f);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_POINTS);
    glVertex2f(static_cast<float>(m_ptPoint.x()), static_cast<float>(m_ptPoint.y()));
    glEnd();
    glPointSize(1.0f);
    glLoadIdentity();
    glFlush();
}

void CShapeRefWnd::MouseDown(QPoint pt)
{
    // The new point is stored before DrawNow so that the redraw already shows it.
    m_ptPoint = Lv_RefPointFromPane(pt, GetFrameSize(), m_fRefZoom);
    if (m_pDialog != nullptr)
        m_pDialog->ShowPoint(static_cast<float>(m_ptPoint.x()), static_cast<float>(m_ptPoint.y()));
    DrawNow();
    if (m_pPType != nullptr)
    {
        m_pPType->m_fRefX = static_cast<float>(m_ptPoint.x());
        m_pPType->m_fRefY = static_cast<float>(m_ptPoint.y());
    }
}

void CShapeRefWnd::MouseWithin(QPoint portPt, const EventRecord&)
{
    // This position arrives in port coordinates and must be made local first, unlike the one
    // MouseDown gets. The stored point is left alone.
    const QPointF p = Lv_RefPointFromPane(PortToLocalPoint(portPt), GetFrameSize(), m_fRefZoom);
    if (m_pDialog != nullptr)
        m_pDialog->ShowMousePoint(static_cast<float>(p.x()), static_cast<float>(p.y()));
}
