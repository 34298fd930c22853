// The blocker on the stage: its bitmap over the layer's particles, and its outline among its
// handles.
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
constexpr int kClipPlanes = 4;
} // namespace

void CBlocker::DrawGL(int ox, int oy, float zoom, int yLimit, int xLimit, int alphaOnly)
{
    if (!m_pBitmap || m_nImageWidth <= 0 || m_nImageHeight <= 0)
        return;
    int ddx = 0;
    int ddy = 0;
    StageDisplacement(ddx, ddy);
    const int rx = m_rcBounds.left + ox + ddx;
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
    Lv_ShowHandles(m_pLayer, ox, oy, zoom, colour, [&](bool shadow) {
        DrawPointHandles(shadow, highlight, colour, kBlockerPointSelected);
        Lv_HandleBegin(LvHandleShape::kLines);
        // Each edge on its own; the closing edge once the outline can enclose something.
        const int edges = count > 2 ? count : count - 1;
        for (int i = 0; i < edges; ++i)
        {
            float ax = 0, ay = 0, bx = 0, by = 0;
            StagePoint(i, ax, ay);
            StagePoint((i + 1) % count, bx, by);
            Lv_HandleVertex(ax, ay);
            Lv_HandleVertex(bx, by);
        }
        Lv_HandleEnd();
        Lv_DrawMotionPath(m_arrPath);
    });
}
