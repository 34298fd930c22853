// The handles that deflectors and blockers share on the stage, and their hit test.
#include "CKeyedPolygon.h"

#include "CEPoint.h"
#include "CHostServices.h"
#include "LvGL.h"
#include "LvGeometry.h"
#include "LvHandleDrawing.h"
#include "LvMotionPath.h"

namespace
{
// Points and the origin are small targets, so that a short edge keeps both ends reachable.
constexpr int kPointRadius = 4;
} // namespace

// Points are stored unrotated and relative to the polygon's origin. The drawing and the hit test
// both come through here, so a handle is picked where it is drawn.
void CKeyedPolygon::StagePoint(int i, float& x, float& y) const
{
    const auto* point = static_cast<CEPoint*>(m_arrPoints[i]);
    Lv_RotatePoint(point->m_fX, point->m_fY, m_fAngle, x, y);
    x += m_fX;
    y += m_fY;
}

void CKeyedPolygon::DrawPointHandles(bool shadow, bool highlight, LvRGB colour, LvRGB pickedColour) const
{
    Lv_DrawLoop(LV_OCTAGON_R3, 8, m_fX, m_fY);
    for (int i = 0; i < m_arrPoints.GetSize(); ++i)
    {
        float x = 0;
        float y = 0;
        StagePoint(i, x, y);
        const bool picked = highlight && i == m_nSelPoint;
        if (picked)
        {
            // Only the picked point's outer ring gets the picked colour and the double width. Both
            // are put back before the inner ring, so the next point starts from the plain state
            // too.
            Lv_HandleColor(shadow, pickedColour);
            Lv_HandleLineWidth(2.0f);
        }
        Lv_DrawLoop(LV_OCTAGON_R5, 8, x, y);
        if (picked)
        {
            Lv_HandleLineWidth(1.0f);
            Lv_HandleColor(shadow, colour);
        }
        Lv_DrawLoop(LV_OCTAGON_R2, 8, x, y);
    }
}

int CKeyedPolygon::Select(CLvPoint pt)
{
    // Cleared before any test, so a click that misses leaves nothing selected.
    m_nSelPoint = -1;
    m_nSelKey = -1;
    // Points are tried first, lowest index first: a point lying over the origin or a path key wins
    // the click and leaves m_nSelKey at -1.
    for (int i = 0; i < m_arrPoints.GetSize(); ++i)
    {
        float x = 0;
        float y = 0;
        StagePoint(i, x, y);
        if (Lv_HandleHit(x, y, pt, kPointRadius))
        {
            m_nSelPoint = i;
            return kHitPoint;
        }
    }
    const bool option = IsPressed(kLvOptionKey);
    if (Lv_HandleHit(m_fX, m_fY, pt, kPointRadius))
        return option ? kHitOption : kHitPosition;
    return Lv_PathSelect(m_arrPath, pt, kPointRadius, option, m_nSelKey);
}
