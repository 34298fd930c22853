// The deflector on the stage: its polyline, and its bounce band among its handles.
#include "CDeflector.h"

#include "CEPoint.h"
#include "CHostServices.h"
#include "CLayer.h"
#include "LvGL.h"
#include "LvGeometry.h"
#include "LvHandleDrawing.h"
#include "LvMotionPath.h"

#include <cmath>

namespace
{
constexpr LvRGB kDeflectorLine = {180, 180, 180};
constexpr LvRGB kDeflectorHandle = {155, 20, 20};
constexpr LvRGB kDeflectorHandleSelected = {255, 100, 100};
constexpr LvRGB kDeflectorPointSelected = {255, 160, 160};
constexpr float kQuarterTurn = 1.5708f;
} // namespace

void CDeflector::DrawGL(int ox, int oy)
{
    const float offX = m_pLayer != nullptr ? m_pLayer->m_fOffsetX : 0.0f;
    const float offY = m_pLayer != nullptr ? m_pLayer->m_fOffsetY : 0.0f;
    glMatrixMode(GL_MODELVIEW);
    // The calls compose so that a vertex is first turned by the layer's negated angle and then
    // shifted by (ox, oy). The layer's offset is added to the vertices themselves, so it turns
    // with them. Without a layer, offset and angle are 0.
    glLoadIdentity();
    glTranslatef(static_cast<float>(ox), static_cast<float>(oy), 0);
    glRotatef(m_pLayer != nullptr ? -m_pLayer->m_fAngle : 0.0f, 0, 0, 1);
    glColor3ub(kDeflectorLine.r, kDeflectorLine.g, kDeflectorLine.b);
    glBegin(GL_LINES);
    // GL_LINES takes vertices in pairs, so inner points are sent twice: 4 points give 3 segments
    // and 6 vertices. Fewer than two points draw nothing.
    for (int i = 1; i < m_arrPoints.GetSize(); ++i)
    {
        for (const int k : {i - 1, i})
        {
            const auto* point = static_cast<CEPoint*>(m_arrPoints[k]);
            float x = 0;
            float y = 0;
            Lv_RotatePoint(point->m_fX, point->m_fY, m_fAngle, x, y);
            glVertex2i(Lv_HandleCoord(m_fX + x + offX), Lv_HandleCoord(m_fY + y + offY));
        }
    }
    glEnd();
}

void CDeflector::ShowGL(int currentLayer, int ox, int oy, float zoom)
{
    const bool highlight = currentLayer && m_bSelected;
    const LvRGB colour = highlight ? kDeflectorHandleSelected : kDeflectorHandle;
    Lv_ShowHandles(m_pLayer, ox, oy, zoom, colour, [&](bool shadow) {
        DrawPointHandles(shadow, highlight, colour, kDeflectorPointSelected);
        for (int i = 1; i < m_arrPoints.GetSize(); ++i)
        {
            float ax = 0, ay = 0, bx = 0, by = 0;
            StagePoint(i, ax, ay);
            StagePoint(i - 1, bx, by);
            // The band in which objects with different random values bounce.
            const float angle = std::atan2(ay - by, ax - bx);
            // Offsets at right angles to the segment, one to each side. From (0, 0) to (100, 0)
            // with thickness 5 the angle is 0, up is about (0, 5) and down about (0, -5), so the
            // band is 10 across.
            const float upX = std::cos(angle + kQuarterTurn) * m_fThickness;
            const float upY = std::sin(angle + kQuarterTurn) * m_fThickness;
            const float downX = std::cos(angle - kQuarterTurn) * m_fThickness;
            const float downY = std::sin(angle - kQuarterTurn) * m_fThickness;
            Lv_HandleBegin(LvHandleShape::kLineLoop);
            // The corners go along one side and back along the other; any other order would make
            // the loop cross itself.
            Lv_HandleVertex(bx + upX, by + upY);
            Lv_HandleVertex(ax + upX, ay + upY);
            Lv_HandleVertex(ax + downX, ay + downY);
            Lv_HandleVertex(bx + downX, by + downY);
            Lv_HandleEnd();
        }
        Lv_DrawMotionPath(m_arrPath);
    });
}
