// The emitter on the stage: its motion path, its handles and their hit test.
#include "CEPoint.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CHostServices.h"
#include "LvGL.h"
#include "LvGeometry.h"
#include "LvHandleDrawing.h"
#include "LvMotionPath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr LvRGB kEmitterHandle = {100, 100, 100};
constexpr LvRGB kEmitterHandleSelected = {200, 200, 200};
constexpr LvRGB kEmitterPointSelected = {255, 255, 255};
// The emitter's handles are generous targets: it is the object most often dragged.
constexpr int kEmitterRadius = 8;
// Affects drawing only; Select accepts a press anywhere within kEmitterRadius of the handle.
constexpr float kHandlePointSize = 4.0f;
// The emission arc.
constexpr float kArcRadius = 9.0f;
// The widest angle, in degrees, that one straight segment of the arc may cover.
constexpr float kArcMaxStep = 30.0f;
constexpr float kEllipseStep = 15.0f;

// Turns an offset in the emitter's own frame about the origin, then moves it to (ox, oy); adding
// the position first would swing the emitter's position round as well. Select and ShowGL both
// place handles through this, so what is drawn and what is hit stay together.
void Turned(float x, float y, float angle, float ox, float oy, float& rx, float& ry)
{
    Lv_RotatePoint(x, y, angle, rx, ry);
    rx += ox;
    ry += oy;
}
} // namespace

int CEmitter::AddKey(int frame, float x, float y)
{
    return Lv_PathAddKey(m_arrKeys, frame, x, y);
}

CKey* CEmitter::GetKey(int frame)
{
    return Lv_PathGetKey(m_arrKeys, m_nSelKey, frame);
}

void CEmitter::UpdateLinearControls()
{
    Lv_PathUpdateLinearControls(m_arrKeys);
}

void CEmitter::MakeControlsNonlinear()
{
    Lv_PathMakeControlsNonlinear(m_arrKeys);
}

void CEmitter::UpdateCenter()
{
    Lv_RecenterPoints(m_arrPoints, m_arrKeys, m_fX, m_fY);
}

// Tests the centre, then the shape's handles, then the motion path, and the first hit wins. The
// return value tells what was hit, while m_nSelPoint or m_nSelKey holds which one. A hidden or
// free emitter leaves before the reset below, so its earlier selection stays.
int CEmitter::Select(CLvPoint pt)
{
    if (!m_bVisible || m_bFreeEmitter)
        return kHitNone;
    // Cleared before any test, so a hit on the centre or a size handle leaves no earlier key or
    // point selected.
    m_nSelKey = -1;
    m_nSelPoint = -1;
    const bool option = IsPressed(kLvOptionKey);
    // The centre goes first: an ellipse of zero width has its width handle on this very spot, and
    // the press then moves the emitter instead of resizing it.
    if (Lv_HandleHit(m_fX, m_fY, pt, kEmitterRadius))
        return option ? kHitOption : kHitPosition;
    float hx = 0;
    float hy = 0;
    switch (m_nShape)
    {
    case kShapeEllipse:
        // For an ellipse the handle sits the full m_fWidth from the centre, so the value acts as a
        // half axis. The area below uses half of it instead.
        Turned(m_fWidth, 0, m_fAngle, m_fX, m_fY, hx, hy);
        if (Lv_HandleHit(hx, hy, pt, kEmitterRadius))
            return option ? kHitWidthOption : kHitWidth;
        if (!m_bCircle)
        {
            Turned(0, m_fHeight, m_fAngle, m_fX, m_fY, hx, hy);
            if (Lv_HandleHit(hx, hy, pt, kEmitterRadius))
                return option ? kHitHeightOption : kHitHeight;
        }
        break;
    case kShapeArea:
        // The area has one handle, at a corner: width 40 and height 20 put it at (20, 10) before
        // turning. The option key makes no difference here.
        Turned(m_fWidth * 0.5f, m_fHeight * 0.5f, m_fAngle, m_fX, m_fY, hx, hy);
        if (Lv_HandleHit(hx, hy, pt, kEmitterRadius))
            return kHitWidth;
        break;
    case kShapeLine:
        // Where points overlap, the lowest index is taken.
        for (int i = 0; i < m_arrPoints.GetSize(); ++i)
        {
            const auto* point = static_cast<CEPoint*>(m_arrPoints[i]);
            Turned(point->m_fX, point->m_fY, m_fAngle, m_fX, m_fY, hx, hy);
            if (Lv_HandleHit(hx, hy, pt, kEmitterRadius))
            {
                m_nSelPoint = i;
                return kHitPoint;
            }
        }
        break;
    default:
        break;
    }
    return Lv_PathSelect(m_arrKeys, pt, kEmitterRadius, option, m_nSelKey);
}

void CEmitter::ShowGL(int selected, int ox, int oy, float zoom)
{
    if (!m_bVisible || (m_bFreeEmitter && m_fe.m_fLifeLeft <= 0))
        return;
    // Free emitters are drawn through this same method, before the parent's own handles, and so
    // pass the visibility and life checks above on their own account.
    if (m_bSuperEmitter)
    {
        for (int i = 0; i < m_arrFreeEmitters.GetSize(); ++i)
        {
            auto* free = static_cast<CEmitter*>(m_arrFreeEmitters[i]);
            if (free->m_pEmitterType != nullptr && free->m_pEmitterType->m_free.m_bShown)
                free->ShowGL(selected, ox, oy, zoom);
        }
    }
    // A free emitter is highlighted by its parent's selection, not its own.
    const CEmitter* owner = m_bFreeEmitter && m_fe.m_pParent != nullptr ? m_fe.m_pParent : this;
    const bool highlight = selected && owner->m_bSelected;
    const LvRGB colour = highlight ? kEmitterHandleSelected : kEmitterHandle;
    Lv_ShowHandles(m_pLayer, ox, oy, zoom, colour, [&](bool shadow) {
        Lv_DrawLoop(LV_OCTAGON_R3, 8, m_fX, m_fY);
        // A free emitter shows just the small octagon, with no shape, arc or path.
        if (m_bFreeEmitter)
            return;
        if (m_nShape != kShapeLine)
            Lv_DrawLoop(LV_OCTAGON_R6, 8, m_fX, m_fY);
        float x = 0;
        float y = 0;
        switch (m_nShape)
        {
        case kShapeEllipse:
            Lv_HandleBegin(LvHandleShape::kLineLoop);
            // Runs from 0 to 345 degrees, giving 24 vertices. Each pass uses only the start of its
            // arc, since the line loop joins the last vertex to the first.
            for (float a = 0; a < 360.0f; a += kEllipseStep)
            {
                float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                Lv_EllipseArc(m_fWidth, m_fHeight, a, a + kEllipseStep, x0, y0, x1, y1);
                Turned(x0, y0, m_fAngle, m_fX, m_fY, x, y);
                Lv_HandleVertex(x, y);
            }
            Lv_HandleEnd();
            Turned(m_fWidth, 0, m_fAngle, m_fX, m_fY, x, y);
            Lv_DrawHandlePoint(x, y, kHandlePointSize);
            if (!m_bCircle)
            {
                Turned(0, m_fHeight, m_fAngle, m_fX, m_fY, x, y);
                Lv_DrawHandlePoint(x, y, kHandlePointSize);
            }
            break;
        case kShapeArea: {
            const float w = m_fWidth * 0.5f;
            const float h = m_fHeight * 0.5f;
            // Listed in order round the rectangle so that the outline does not cross itself. The
            // first corner is the one that carries the handle.
            const float corners[4][2] = {{w, h}, {-w, h}, {-w, -h}, {w, -h}};
            Lv_HandleBegin(LvHandleShape::kLineLoop);
            for (const auto& c : corners)
            {
                Turned(c[0], c[1], m_fAngle, m_fX, m_fY, x, y);
                Lv_HandleVertex(x, y);
            }
            Lv_HandleEnd();
            Turned(w, h, m_fAngle, m_fX, m_fY, x, y);
            Lv_DrawHandlePoint(x, y, kHandlePointSize);
            break;
        }
        case kShapeLine:
            for (int i = 0; i < m_arrPoints.GetSize(); ++i)
            {
                const auto* point = static_cast<CEPoint*>(m_arrPoints[i]);
                Turned(point->m_fX, point->m_fY, m_fAngle, m_fX, m_fY, x, y);
                const bool picked = highlight && i == m_nSelPoint;
                if (picked)
                {
                    Lv_HandleLineWidth(2.0f);
                    Lv_HandleColor(shadow, kEmitterPointSelected);
                }
                Lv_DrawLoop(LV_OCTAGON_R6, 8, x, y);
                Lv_DrawLoop(LV_OCTAGON_R3, 8, x, y);
                if (picked)
                {
                    // Put back at once, or the later points and the connecting line would take the
                    // picked look.
                    Lv_HandleLineWidth(1.0f);
                    Lv_HandleColor(shadow, colour);
                }
            }
            Lv_HandleBegin(LvHandleShape::kLineStrip);
            for (int i = 0; i < m_arrPoints.GetSize(); ++i)
            {
                const auto* point = static_cast<CEPoint*>(m_arrPoints[i]);
                Turned(point->m_fX, point->m_fY, m_fAngle, m_fX, m_fY, x, y);
                Lv_HandleVertex(x, y);
            }
            Lv_HandleEnd();
            break;
        default:
            break;
        }
        if (m_nShape == kShapePoint || m_nShape == kShapeArea)
        {
            // The emission arc; y is taken downward, as on the stage.
            const float centre = m_fEmitAngle + (m_nShape == kShapeArea ? m_fAngle : 0.0f);
            const float start = centre - m_fEmitRange * 0.5f;
            // Keeps the end at least one degree past the start, so a range of 0 still draws a
            // short arc and the step stays positive.
            const float end = std::max(centre + m_fEmitRange * 0.5f, start + 1.0f);
            // A range of 100 gives 100 / 30, rounded up to 4 segments of 25 degrees each.
            const int steps = std::clamp(static_cast<int>(std::ceil((end - start) / kArcMaxStep)), 1, 64);
            const float step = (end - start) / static_cast<float>(steps);
            auto arcPoint = [&](float degrees, float& px, float& py) {
                const double a = degrees * kLvDegToRad;
                px = m_fX + static_cast<float>(std::cos(a)) * kArcRadius;
                py = m_fY - static_cast<float>(std::sin(a)) * kArcRadius;
            };
            Lv_HandleBegin(LvHandleShape::kLineStrip);
            // Inclusive, because a strip of n segments needs n + 1 vertices.
            for (int i = 0; i <= steps; ++i)
            {
                arcPoint(start + step * static_cast<float>(i), x, y);
                Lv_HandleVertex(x, y);
            }
            Lv_HandleEnd();
            // A full circle has no edges to mark; other ranges get a line from the centre to each
            // end of the arc. The cast drops the fraction, so 360.5 also counts as full.
            if (static_cast<int>(m_fEmitRange) != 360)
            {
                Lv_HandleBegin(LvHandleShape::kLines);
                for (const float a : {start, end})
                {
                    arcPoint(a, x, y);
                    Lv_HandleVertex(m_fX, m_fY);
                    Lv_HandleVertex(x, y);
                }
                Lv_HandleEnd();
            }
        }
        Lv_DrawMotionPath(m_arrKeys);
    });
}
