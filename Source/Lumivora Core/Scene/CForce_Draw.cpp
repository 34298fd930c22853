// The force on the stage: its rectangle and arrow, its handles and their hit test.
#include "CForce.h"

#include "CHostServices.h"
#include "LvGL.h"
#include "LvGeometry.h"
#include "LvHandleDrawing.h"
#include "LvMotionPath.h"

namespace
{
constexpr LvRGB kForceLine = {220, 220, 220};
constexpr LvRGB kForceHandle = {150, 0, 150};
constexpr LvRGB kForceHandleSelected = {220, 0, 220};
// The force's handles are all easy targets: its centre, corner and in-tangent ends.
constexpr int kForceHitRadius = 7;
constexpr float kCornerPointSize = 4.0f;
// The arrow: a triangle whose tip points where the force pushes.
const float FORCE_ARROW[3][2] = {{10, 0}, {0, 10}, {0, -10}};
} // namespace

// Emits outlines only; colour and matrix must be set by the caller, which lets DrawGL and ShowGL
// share it.
void CForce::DrawShape() const
{
    const float w = m_fWidth * 0.5f;
    const float h = m_fHeight * 0.5f;
    // Corners are relative to the centre and listed in order round the rectangle, so that the line
    // loop closes without crossing. They are turned first and moved to the centre afterwards.
    const float corners[4][2] = {{w, h}, {-w, h}, {-w, -h}, {w, -h}};
    Lv_HandleBegin(LvHandleShape::kLineLoop);
    for (const auto& c : corners)
    {
        float x = 0;
        float y = 0;
        Lv_RotatePoint(c[0], c[1], m_fAngle, x, y);
        Lv_HandleVertex(m_fX + x, m_fY + y);
    }
    Lv_HandleEnd();
    Lv_HandleBegin(LvHandleShape::kLineLoop);
    for (const auto& v : FORCE_ARROW)
    {
        float x = 0;
        float y = 0;
        // The arrow turns by the same sum of angle and direction that ComputeVelocity uses, so the
        // two must change together.
        Lv_RotatePoint(v[0], v[1], m_fAngle + m_fDirection, x, y);
        Lv_HandleVertex(m_fX + x, m_fY + y);
    }
    Lv_HandleEnd();
}

void CForce::DrawGL(int ox, int oy)
{
    // Line smoothing works through alpha, so it needs blending. Both are switched off again at the
    // end to keep them from leaking into later drawing.
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor3ub(kForceLine.r, kForceLine.g, kForceLine.b);
    Lv_LoadLayerMatrix(m_pLayer, ox, oy);
    DrawShape();
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
}

void CForce::ShowGL(int currentLayer, int ox, int oy, float zoom)
{
    const LvRGB colour = currentLayer && m_bSelected ? kForceHandleSelected : kForceHandle;
    Lv_ShowHandles(m_pLayer, ox, oy, zoom, colour, [this](bool) {
        Lv_DrawLoop(LV_SQUARE_R3, 4, m_fX, m_fY);
        DrawShape();
        float cx = 0;
        float cy = 0;
        // Marks the corner (w, h) of the turned rectangle. Select tests this same point, so the
        // two calculations must stay alike.
        Lv_RotatePoint(m_fWidth * 0.5f, m_fHeight * 0.5f, m_fAngle, cx, cy);
        Lv_DrawHandlePoint(m_fX + cx, m_fY + cy, kCornerPointSize);
        Lv_DrawMotionPath(m_arrPath);
    });
}

int CForce::Select(CLvPoint pt)
{
    // Cleared first, so a hit on the centre or corner, or a miss, leaves no path key selected from
    // an earlier click.
    m_nSelKey = -1;
    const bool option = IsPressed(kLvOptionKey);
    // The centre is tested before the corner and wins where they overlap: a 4 by 4 force has its
    // corner only 2 pixels away on each axis, within the hit radius of 7.
    if (Lv_HandleHit(m_fX, m_fY, pt, kForceHitRadius))
        return option ? kHitOption : kHitPosition;
    float cx = 0;
    float cy = 0;
    Lv_RotatePoint(m_fWidth * 0.5f, m_fHeight * 0.5f, m_fAngle, cx, cy);
    if (Lv_HandleHit(m_fX + cx, m_fY + cy, pt, kForceHitRadius))
        return kHitWidth;
    return Lv_PathSelect(m_arrPath, pt, kForceHitRadius, option, m_nSelKey);
}
