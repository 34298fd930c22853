// The blocker on the stage: its bitmap over the layer's particles, its handles and their hit
// test.
#include "CBlocker.h"

#include "CEPoint.h"
#include "CHostServices.h"
#include "CLayer.h"
#include "LvGL.h"
#include "LvGeometry.h"
#include "LvHandleDrawing.h"
#include "LvMotionPath.h"
#include "LvPixelDrawing.h"

namespace
{
constexpr LvRGB kBlockerHandle = {20, 20, 155};
constexpr LvRGB kBlockerHandleSelected = {100, 100, 255};
constexpr LvRGB kBlockerPointSelected = {160, 160, 255};
// Vertices and the origin are small targets, so that a short edge keeps both ends reachable.
constexpr int kBlockerRadius = 4;
// OpenGL guarantees at least six user clip planes, so the numbers 0 to 3 are valid on any
// implementation.
constexpr int kClipPlanes = 4;
}

// Draws the bitmap at its bounds plus the stage offset and displacement. With alphaOnly set, the
// picture comes out black through its own alpha, as a silhouette. Here yLimit comes before xLimit,
// while Lv_DrawPixelsClipped takes xLimit first.
void CBlocker::DrawGL(int ox, int oy, float zoom, int yLimit, int xLimit, int alphaOnly)
{
    if (!m_pBitmap || m_nImageWidth <= 0 || m_nImageHeight <= 0)
        return;
    int ddx = 0;
    int ddy = 0;
    StageDisplacement(ddx, ddy);
    const int rx = m_rcBounds.left + ox + ddx;
    // Adding the image height puts ry at the picture's lower edge: a top of 40 and a height of 100
    // give 140 before the offsets.
    const int ry = m_rcBounds.top + oy + m_nImageHeight + ddy;

    // The stage's clip planes cut the layer's objects, not the picture of what lies behind
    // them; whichever were on are on again afterwards.
    GLboolean clipWasOn[kClipPlanes] = {};
    for (int i = 0; i < kClipPlanes; ++i)
    {
        clipWasOn[i] = glIsEnabled(GL_CLIP_PLANE0 + i);
        glDisable(GL_CLIP_PLANE0 + i);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    if (alphaOnly)
    {
        // A scale of 0 blackens the colours in the pixel transfer and leaves alpha alone. The
        // scales are global GL state, so they go back to 1 below; otherwise later pixel drawing
        // would be black too.
        glPixelTransferf(GL_RED_SCALE, 0);
        glPixelTransferf(GL_GREEN_SCALE, 0);
        glPixelTransferf(GL_BLUE_SCALE, 0);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Lv_DrawPixelsClipped(m_pBitmap.get(), m_nImageWidth, m_nImageHeight, rx, ry, xLimit, yLimit, zoom);
    glDisable(GL_BLEND);
    if (alphaOnly)
    {
        glPixelTransferf(GL_RED_SCALE, 1.0f);
        glPixelTransferf(GL_GREEN_SCALE, 1.0f);
        glPixelTransferf(GL_BLUE_SCALE, 1.0f);
    }
    for (int i = 0; i < kClipPlanes; ++i)
    {
        if (clipWasOn[i])
            glEnable(GL_CLIP_PLANE0 + i);
    }
}

void CBlocker::ShowGL(int currentLayer, int ox, int oy, float zoom)
{
    const bool highlight = currentLayer && m_bSelected;
    const LvRGB colour = highlight ? kBlockerHandleSelected : kBlockerHandle;
    const int count = m_arrPoints.GetSize();
    // Points are stored unrotated and relative to the origin, so the angle is applied first and
    // the position added after. Select repeats these steps; a change here must be made there too,
    // or the handles and their hit test drift apart.
    auto corner = [this](int i, float& x, float& y) {
        const auto* point = static_cast<CEPoint*>(m_arrPoints[i]);
        Lv_RotatePoint(point->m_fX, point->m_fY, m_fAngle, x, y);
        x += m_fX;
        y += m_fY;
    };
    Lv_ShowHandles(m_pLayer, ox, oy, zoom, colour, [&](bool shadow) {
        Lv_DrawLoop(LV_OCTAGON_R3, 8, m_fX, m_fY);
        for (int i = 0; i < count; ++i)
        {
            float x = 0;
            float y = 0;
            corner(i, x, y);
            const bool picked = highlight && i == m_nSelPoint;
            if (picked)
            {
                Lv_HandleColor(shadow, kBlockerPointSelected);
                glLineWidth(2.0f);
            }
            Lv_DrawLoop(LV_OCTAGON_R5, 8, x, y);
            if (picked)
            {
                // Width and colour are GL state and would otherwise carry over to the inner
                // octagon and the points that follow.
                glLineWidth(1.0f);
                Lv_HandleColor(shadow, colour);
            }
            Lv_DrawLoop(LV_OCTAGON_R2, 8, x, y);
        }
        glBegin(GL_LINES);
        // Each edge on its own; the closing edge once the outline can enclose something.
        const int edges = count > 2 ? count : count - 1;
        // Without points, edges is -1 and nothing runs, so no remainder by 0 is taken. With four
        // points the last edge, i = 3, joins corner 3 to corner (3 + 1) % 4 = 0.
        for (int i = 0; i < edges; ++i)
        {
            float ax = 0, ay = 0, bx = 0, by = 0;
            corner(i, ax, ay);
            corner((i + 1) % count, bx, by);
            glVertex2f(ax, ay);
            glVertex2f(bx, by);
        }
        glEnd();
        Lv_DrawMotionPath(m_arrPath);
    });
}

// Tests the points, then the origin, then the motion path; the first hit wins, so a point lying
// over the origin is the one picked. Both selections are cleared first. pt must be in the
// coordinates of m_fX and m_fY, as no stage offset or zoom is taken off here.
int CBlocker::Select(CLvPoint pt)
{
    m_nSelPoint = -1;
    m_nSelKey = -1;
    for (int i = 0; i < m_arrPoints.GetSize(); ++i)
    {
        const auto* point = static_cast<CEPoint*>(m_arrPoints[i]);
        float x = 0;
        float y = 0;
        Lv_RotatePoint(point->m_fX, point->m_fY, m_fAngle, x, y);
        if (Lv_HandleHit(m_fX + x, m_fY + y, pt, kBlockerRadius))
        {
            m_nSelPoint = i;
            return kHitPoint;
        }
    }
    const bool option = IsPressed(kLvOptionKey);
    if (Lv_HandleHit(m_fX, m_fY, pt, kBlockerRadius))
        return option ? kHitOption : kHitPosition;
    return Lv_PathSelect(m_arrPath, pt, kBlockerRadius, option, m_nSelKey);
}
