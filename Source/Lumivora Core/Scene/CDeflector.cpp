/*
 * Moves an open polyline through its keyed frames and bounces moving objects off its segments.
 * GotoFrame places the origin and points for a frame and leaves in each point the distance it has
 * moved, so it has to run before the hit tests of that frame. Deflect then takes one body's move,
 * asks HitSegment about each segment, turns the velocity at a hit and uses CheckDeflect to keep
 * the short step after the bounce from crossing another segment. Serialize stores the bounce
 * settings ahead of the shape shared with the base class.
 */
#include "CDeflector.h"

#include "CEPoint.h"
#include "CLvArchive.h"
#include "LvGeometry.h"
#include "LvKeyLayouts.h"
#include "LvMotionPath.h"
#include "LvRandom.h"

#include <cmath>

LV_IMPLEMENT_SERIAL(CDeflector, CLvObject, CDeflector::kSchema)

namespace
{
// The bounce has always used these short forms of pi / 2 and 2 pi; a more exact one would
// move every re-simulated particle of an existing project.
constexpr float kQuarterTurn = 1.5708f;
constexpr float kFullTurn = 6.2813f;
// A move parallel to a segment has no crossing; this keeps the division finite.
constexpr float kParallelDenominator = 0.0000001f;
// After a bounce the object moves on for a twentieth of a second.
constexpr float kBounceStep = 0.05f;
// A second segment in that short way stops the object at nine tenths of the way to it.
constexpr float kShortOfSecondSegment = 0.9f;

CEPoint* PointAt(const CLvObArray& points, int i)
{
    return static_cast<CEPoint*>(points[i]);
}
} // namespace

CDeflector::CDeflector()
{
    BasicInit();
}

// The position is set after the delegated constructor, so the defaults from BasicInit cannot
// overwrite it.
CDeflector::CDeflector(float x, float y) : CDeflector()
{
    m_fX = x;
    m_fY = y;
}

// BasicInit is not called here, as it would reset the settings just copied. src must not be null.
CDeflector::CDeflector(CDeflector* src)
    : CKeyedPolygon(src), m_fBounce(src->m_fBounce), m_fProbability(src->m_fProbability),
      m_fThickness(src->m_fThickness), m_bVisible(src->m_bVisible)
{
}

void CDeflector::BasicInit()
{
    CKeyedPolygon::BasicInit();
    m_fBounce = 1.0f;
    m_fProbability = 1.0f;
    m_fThickness = 0;
    m_bVisible = 0;
}

CLvObArray* CDeflector::GetArrayFromIndex(int code)
{
    return KeysAt(code - kDeflectorActive);
}

float* CDeflector::GetFloatFromIndex(int code)
{
    return ValueAt(code - kDeflectorActive);
}

// The origin's share of a point's move is measured from where the previous call left it, so it is
// one frame's motion only when frames are visited in order.
void CDeflector::GotoFrame(int frame)
{
    const float oldX = m_fX;
    const float oldY = m_fY;
    Lv_PathPosition(m_arrPath, frame, m_fX, m_fY);
    for (int i = 0; i < m_arrPoints.GetSize(); ++i)
    {
        CEPoint* point = PointAt(m_arrPoints, i);
        float dx = m_fX - oldX;
        float dy = m_fY - oldY;
        if (frame >= 1)
        {
            // Evaluating the previous frame first gives the point's own movement; the second call
            // must come last because it leaves the point at the current frame.
            point->GotoFrame(frame - 1);
            const float px = point->m_fX;
            const float py = point->m_fY;
            point->GotoFrame(frame);
            dx += point->m_fX - px;
            dy += point->m_fY - py;
        }
        else
        {
            point->GotoFrame(frame);
        }
        point->m_fDX = dx;
        point->m_fDY = dy;
    }
    GotoActiveAndAngle(frame);
}

// Segment i joins points i - 1 and i, so i must be at least 1. hit is written only when the result
// is true.
bool CDeflector::HitSegment(int i, float ox, float oy, float dx, float dy, float d, SHit& hit) const
{
    const CEPoint* pa = PointAt(m_arrPoints, i);
    const CEPoint* pb = PointAt(m_arrPoints, i - 1);
    // Where the segment was one frame ago, where it is now, and half-way: a moving segment
    // must not let an object slip through between two samples.
    constexpr float kBack[3] = {1.0f, 0.0f, 0.5f};
    // The first sample that crosses wins, even if another would be met earlier. A point now at x =
    // 10 that moved by 4 is tried at 6, 10 and 8.
    for (const float back : kBack)
    {
        float ax = 0, ay = 0, bx = 0, by = 0;
        Lv_RotatePoint(pa->m_fX - back * pa->m_fDX, pa->m_fY - back * pa->m_fDY, m_fAngle, ax, ay);
        Lv_RotatePoint(pb->m_fX - back * pb->m_fDX, pb->m_fY - back * pb->m_fDY, m_fAngle, bx, by);
        const float theta = std::atan2(ay - by, ax - bx);
        ax += m_fX;
        ay += m_fY;
        bx += m_fX;
        by += m_fY;
        // Both ends shift by d along the normal, so the segment keeps its length and direction.
        const float nu = theta + kQuarterTurn;
        const auto nx = static_cast<float>(std::cos(static_cast<double>(nu)) * d);
        const auto ny = static_cast<float>(std::sin(static_cast<double>(nu)) * d);
        const float px = bx + nx, py = by + ny;
        const float qx = ax + nx, qy = ay + ny;
        float denom = dx * (qy - py) - dy * (qx - px);
        if (denom == 0)
            denom = kParallelDenominator;
        // ua is the fraction of the object's move and ub that of the segment. A move from (0, 0)
        // to (10, 0) against a segment from (4, -5) to (4, 5) gives 0.4 and 0.5, a hit at x = 4.
        const float ua = ((oy - py) * (qx - px) - (qy - py) * (ox - px)) / denom;
        const float ub = (dx * (oy - py) - (ox - px) * dy) / denom;
        if (ua >= 0 && ua <= 1 && ub >= 0 && ub <= 1)
        {
            hit = {ua, theta, nu};
            return true;
        }
    }
    return false;
}

// Reports the first crossed segment in index order, not the nearest. Segment skip is left out
// because the move starts on it. hx and hy stay untouched without a hit.
int CDeflector::CheckDeflect(float x, float y, float random, float ox, float oy, int skip, float& hx,
                             float& hy) const
{
    const float dx = x - ox;
    const float dy = y - oy;
    const float d = random * m_fThickness;
    for (int i = 1; i < m_arrPoints.GetSize(); ++i)
    {
        SHit hit{};
        if (i == skip || !HitSegment(i, ox, oy, dx, dy, d, hit))
            continue;
        hx = ox + dx * hit.ua;
        hy = oy + dy * hit.ua;
        return 1;
    }
    return 0;
}

int CDeflector::Deflect(SDeflectBody& body, float ox, float oy)
{
    if (m_fActive == 0 || m_fProbability == 0)
        return 0;
    // The move is taken once, before any bounce changes the position, so later segments are tested
    // against the original path.
    const float dx = body.fX - ox;
    const float dy = body.fY - oy;
    const float d = body.fRandom * m_fThickness;
    int bounces = 0;
    for (int i = 1; i < m_arrPoints.GetSize(); ++i)
    {
        SHit hit{};
        if (!HitSegment(i, ox, oy, dx, dy, d, hit))
            continue;
        const int r = Lv_random(100);
        // A failed draw lets the object through the whole polyline.
        if (static_cast<float>(r) / 100.0f >= m_fProbability)
            return bounces;
        ++bounces;
        body.bSkipDeflect = 1;
        const float hx = ox + dx * hit.ua;
        const float hy = oy + dy * hit.ua;

        // The tangential part of the velocity stays; the normal part turns round, scaled by
        // the two bounce factors.
        const float phi = std::atan2(body.fVelY, body.fVelX);
        // psi is the mirrored heading. On a level segment a velocity of (3, -4) gives vt = 3 and
        // vn = 4; bounce factors 0.25 and 1 scale vn by 0.5, so about (3, 2) results.
        const float psi = kFullTurn - phi + 2 * hit.theta;
        const float s = std::sqrt(body.fVelX * body.fVelX + body.fVelY * body.fVelY);
        const auto vn = static_cast<float>(std::cos(static_cast<double>(hit.nu - psi)) * s);
        const auto vt = static_cast<float>(std::cos(static_cast<double>(psi - hit.theta)) * s);
        const float vnOut = std::sqrt(m_fBounce * body.fBounce) * vn;
        body.fBaseVelX = static_cast<float>(vt * std::cos(static_cast<double>(hit.theta)) +
                                            vnOut * std::cos(static_cast<double>(hit.nu)));
        body.fBaseVelY = static_cast<float>(vt * std::sin(static_cast<double>(hit.theta)) +
                                            vnOut * std::sin(static_cast<double>(hit.nu)));

        const float stepX = kBounceStep * body.fBaseVelX;
        const float stepY = kBounceStep * body.fBaseVelY;
        body.fX = hx + stepX;
        body.fY = hy + stepY;
        float cx = 0;
        float cy = 0;
        if (CheckDeflect(body.fX, body.fY, body.fRandom, hx, hy, i, cx, cy))
        {
            const float step = std::sqrt(stepX * stepX + stepY * stepY);
            const float toSecond = std::sqrt((cx - hx) * (cx - hx) + (cy - hy) * (cy - hy));
            // This also keeps the division below from meeting a zero step. With a step of 2 and
            // the second segment 1 away, f is 0.0225 and the object moves 0.9.
            if (step > toSecond)
            {
                const float f = toSecond / step * kShortOfSecondSegment * kBounceStep;
                body.fX = hx + f * body.fBaseVelX;
                body.fY = hy + f * body.fBaseVelY;
            }
        }
    }
    return bounces;
}

// The reading order must match the writing order field by field; a schema other than kSchema
// throws before any field is read.
void CDeflector::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strName << m_fBounce << m_fProbability << m_fThickness << static_cast<int32_t>(m_bVisible);
        SerializeShape(ar);
        return;
    }
    const int schema = Lv_KeyLayout(ar, kSchema);
    DeleteDataKeys();
    if (schema != kSchema)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    int32_t visible = 0;
    ar >> m_strName >> m_fBounce >> m_fProbability >> m_fThickness >> visible;
    m_bVisible = visible;
    SerializeShape(ar);
}
