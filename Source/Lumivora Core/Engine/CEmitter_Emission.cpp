// Birth of particles and the pool's housekeeping.
#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CDataKey.h"
#include "CEPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CEmitter_Sim.h"
#include "CHostServices.h"
#include "CMultiTexture.h"
#include "CParticle.h"
#include "CParticleScene.h"
#include "CSingle.h"
#include "LvGeometry.h"
#include "LvRandom.h"
#include "LvSimulation.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

namespace
{
// The pool's smallest growth, in records: the step it is given when the emitter is made.
constexpr int kPoolGrowStep = 100;
// rand() / 2^31 scaled: the placement along a line and the motion randomness use it.
constexpr float kCRandScale = 4.656613e-10f;
constexpr float kDegToRadF = 0.0174532928f;

CParticle* ParticleAt(const CEmitter& e, int i)
{
    return static_cast<CParticle*>(e.m_arrParticles[i]);
}

CEPoint* PointAt(const CEmitter& e, int i)
{
    return static_cast<CEPoint*>(e.m_arrPoints[i]);
}

float SegmentLength(const CEPoint* a, const CEPoint* b)
{
    const float dx = b->m_fX - a->m_fX;
    const float dy = b->m_fY - a->m_fY;
    return std::sqrt(dx * dx + dy * dy);
}

// The polyline is open, so the last point is not joined to the first; fewer than two points give
// 0.
float LineLength(const CEmitter& e)
{
    float length = 0;
    for (int j = 1; j < e.m_arrPoints.GetSize(); ++j)
        length += SegmentLength(PointAt(e, j - 1), PointAt(e, j));
    return length;
}

// How much the emitter's shape multiplies a type's rate.
float ShapeFactor(const CEmitter& e)
{
    switch (e.m_nShape)
    {
    case kShapeLine:
        return e.m_nPointsX > 0 ? static_cast<float>(e.m_nPointsX) : LineLength(e) * 0.03f;
    case kShapeEllipse: {
        if (e.m_nPointsX > 0)
            return static_cast<float>(e.m_nPointsX);
        const float w = e.m_fWidth;
        const float h = e.m_fHeight;
        // Approximates the circumference from the root mean square of the two radii: with both at
        // 100 it is about 628, for a factor of about 18.8.
        return std::sqrt((w * w + h * h) / 2.0f) * 6.28319f * 0.03f;
    }
    case kShapeArea:
        if (e.m_nPointsX > 0)
            return static_cast<float>(e.m_nPointsX) * static_cast<float>(e.m_nPointsY);
        // Without a point grid the rate follows the surface: 400 by 300 gives 36.
        return static_cast<float>(static_cast<double>(e.m_fWidth * e.m_fHeight) * 0.0003);
    default:
        return 1.0f;
    }
}

// Steps a cursor cyclically: 4 of 5 goes back to 0. A modulus of 0 gives 0 instead of dividing by
// zero.
int Advance(int cursor, int modulus)
{
    return modulus > 0 ? (cursor + 1) % modulus : 0;
}

// The pool slot for one new particle, or null when none can be had.
class CRecordTaker
{
public:
    CRecordTaker(CEmitter& e, bool ownDrawOrder) : m_e(e), m_bOwnOrder(ownDrawOrder) {}

    // A first failure without the cap means memory ran out, so dead records are freed and the take
    // is tried once more. At the cap a retry is pointless, because Append is reached there only
    // after a search found no dead record.
    CParticle* Take()
    {
        CParticle* p = TakeOnce();
        if (p == nullptr && !m_bCapped)
        {
            // The count refers to slots as they were before the removal compacts the pool, so it
            // is dropped first.
            m_nKnownLive = 0;
            m_e.RemoveDeadParticles();
            p = TakeOnce();
        }
        return p;
    }

    bool Capped() const { return m_bCapped; }

private:
    CParticle* Append()
    {
        const int limit = Lv_GetSimulationLimits().m_nMaxParticles;
        if (m_e.m_arrParticles.GetSize() >= limit)
        {
            m_bCapped = true;
            Lv_WarnLimit(m_e, "particles", limit);
            return nullptr;
        }
        auto* p = new (std::nothrow) CParticle;
        if (p == nullptr)
            return nullptr;
        try
        {
            // With 50 records the growth step is 100, with 1,000 it is 500, and with 90,000 under
            // a limit of 100,000 it is 10,000.
            CLvPtrArray& pool = m_e.m_arrParticles;
            const int n = pool.GetSize();
            // A pool filling by a fixed step copied itself once per step: a pool of a
            // hundred thousand records was copied a thousand times while it filled. Half
            // again per growth keeps the copies to a few, and the step never reaches past
            // the limit, which the pool cannot outgrow.
            if (n == pool.GetMaxSize())
                pool.SetSize(n, std::clamp(n / 2, kPoolGrowStep, std::max(kPoolGrowStep, limit - n)));
            pool.Add(p);
        }
        catch (const std::bad_alloc&)
        {
            // The pool does not hold the record yet, so it has to be deleted here. The null result
            // then sends Take to its retry.
            delete p;
            return nullptr;
        }
        return p;
    }

    CParticle* Reuse(int i)
    {
        CParticle* p = ParticleAt(m_e, i);
        // No constructor runs for a reused record, so this call is made explicitly. InitParticle
        // fills in the birth state afterwards, as it does for a new record.
        p->DrawRandom();
        return p;
    }

    // A dead record found cyclically from the cursor, which stays on it; else a new one.
    CParticle* FindDeadOrAppend()
    {
        const int n = m_e.m_arrParticles.GetSize();
        // RemoveDeadParticles can shrink the pool below the cursor. An empty pool gives -1 here,
        // which the next test lifts to 0.
        if (m_e.m_nPoolCursor > n - 1)
            m_e.m_nPoolCursor = n - 1;
        if (m_e.m_nPoolCursor < 0)
            m_e.m_nPoolCursor = 0;
        // Records below m_nKnownLive were all live at a search that found nothing, and nothing
        // dies during an emission but records born dead, which are appended behind them: the
        // search skips them, so a growing pool costs no full scan per birth.
        auto scan = [this](int from, int to) {
            for (int i = std::max(from, m_nKnownLive); i < to; ++i)
            {
                // Written as a negation so that a life that is not a number counts as dead,
                // matching the test in RemoveDeadParticles.
                if (!(ParticleAt(m_e, i)->m_fLifeLeft > 0))
                    return i;
            }
            return -1;
        };
        // With the cursor at 7 in a pool of 10, slots 7 to 9 are searched first, then 0 to 6.
        int i = scan(m_e.m_nPoolCursor, n);
        if (i < 0)
            i = scan(0, m_e.m_nPoolCursor);
        if (i >= 0)
        {
            m_e.m_nPoolCursor = i;
            return Reuse(i);
        }
        // Both scans failed, so all n records are live and later searches can start behind them.
        m_nKnownLive = n;
        return Append();
    }

    CParticle* TakeOnce()
    {
        // Without an own draw order, a dead record may be taken from anywhere in the pool, so slot
        // order says nothing about age.
        if (!m_bOwnOrder)
            return FindDeadOrAppend();
        const int n = m_e.m_arrParticles.GetSize();
        CParticle* p = nullptr;
        if (m_e.m_nPoolCursor < 0 || m_e.m_nPoolCursor >= n - 1)
        {
            // The birth-ordered pool grows until the next kill; at the limit it falls back on
            // reusing dead records wherever they are.
            if (n >= Lv_GetSimulationLimits().m_nMaxParticles)
                return FindDeadOrAppend();
            p = Append();
        }
        else
        {
            p = Reuse(m_e.m_nPoolCursor);
        }
        // The cursor moves only after a success, so a retry after a failed append does not skip a
        // place.
        if (p != nullptr)
            ++m_e.m_nPoolCursor;
        return p;
    }

    CEmitter& m_e;
    bool m_bOwnOrder;
    // Stays set for the taker's lifetime, which is one AddParticles call across all of its types.
    bool m_bCapped = false;
    int m_nKnownLive = 0;
};

// Everything of one particle's birth that depends on the step's state.
struct BirthContext
{
    CEmitter& e;
    CEmParticleType& type;
    const LvEmissionFactors& fx;
    // May be null; BirthBackground then leaves the particle's own colour and alpha as the drawn
    // ones.
    CParticleScene* scene;
    float dt;
    // The number of births of this type in this step, with k counting them from 0. It is a divisor
    // in InitParticle, so a context must not be made with a count of 0.
    int count;
    int k;
};

// Step 2: start spread along the emitter's movement over the last step.
void SpreadAlongMovement(const CEmitter& e, float& x, float& y)
{
    const float dx = e.m_fX - e.m_fPrevX;
    const float dy = e.m_fY - e.m_fPrevY;
    // A purely vertical move has no finite slope; 200 stands in for it and selects the steep
    // branch, where the sideways error is at most 1/200 of the drawn distance.
    const float slope = dx == 0 ? 200.0f : dy / dx;
    // The draw is made along the longer axis and the other coordinate follows from the slope. A
    // move of (10, 40) has slope 4, so a draw of 20 steps back by 5 in x and 20 in y.
    if (std::fabs(slope) > 1)
    {
        float r = static_cast<float>(Lv_RandomBelow(Lv_TruncToInt(std::fabs(dy) + 1)));
        if (dy < 0)
            r = -r;
        x = e.m_fX - r / slope;
        y = e.m_fY - r;
    }
    else
    {
        float r = static_cast<float>(Lv_RandomBelow(Lv_TruncToInt(std::fabs(dx) + 1)));
        if (dx < 0)
            r = -r;
        x = e.m_fX - r;
        y = e.m_fY - r * slope;
    }
}

// A radius reduction of the ellipse: a tenth-pixel draw up to the step's size.
float RadiusReduction(float step, const std::function<float(double)>& draw)
{
    // The value is widened before taking the magnitude, so the lowest int does not overflow. A
    // step of 2.5 gives a bound of 25 and reductions from 0 to 2.4.
    const int64_t bound = std::llabs(static_cast<int64_t>(Lv_TruncToInt(step * 10.0f)));
    if (bound == 0 || !draw)
        return 0;
    const float d = draw(static_cast<double>(bound)) / 10.0f;
    // The caller subtracts the result, so a growing ellipse is filled inwards and a shrinking one
    // outwards.
    return step < 0 ? -d : d;
}
} // namespace

// Gives the birth place relative to the emitter, before the emitter's rotation, which InitParticle
// applies afterwards. With fixed points it also advances the emitter's cursors, so each call
// consumes a point. A point emitter keeps the default offset. The reduction draw is passed in by
// the caller and may be empty.
LvShapeOffset Lv_ShapeOffset(CEmitter& e, const std::function<float(double)>& drawReduction)
{
    LvShapeOffset o;
    const float w = e.m_fWidth;
    const float h = e.m_fHeight;
    switch (e.m_nShape)
    {
    case kShapeEllipse: {
        int a;
        if (e.m_nPointsX > 0)
        {
            // The product is computed in 64 bits to avoid overflow, and the division drops
            // fractions: point 3 of 8 lies at 135 degrees, point 1 of 7 at 51.
            a = static_cast<int>(static_cast<int64_t>(e.m_nPointCursor) * 360 / e.m_nPointsX);
            e.m_nPointCursor = Advance(e.m_nPointCursor, e.m_nPointsX);
        }
        else
        {
            a = Lv_random(360);
        }
        const float dw = RadiusReduction(e.m_fWidthStep, drawReduction);
        // The height draw is made for a circle too and then replaced, so being a circle does not
        // shift the random sequence.
        float dh = RadiusReduction(e.m_fHeightStep, drawReduction);
        if (e.m_bCircle)
            dh = dw;
        float x1, y1;
        // Start and end angle are the same, so the arc shrinks to one point; its end, x1 and y1,
        // is not used.
        Lv_EllipseArc(w + 0.5f - dw, h + 0.5f - dh, static_cast<float>(a), static_cast<float>(a), o.ox, o.oy,
                      x1, y1);
        o.param = static_cast<float>(a);
        break;
    }
    case kShapeArea:
        if (e.m_nPointsX > 0)
        {
            // Five points across a width of 100 lie at -50, -25, 0, 25 and 50. A single point sits
            // in the centre, which also avoids dividing by zero.
            o.ox = e.m_nPointsX == 1 ? 0
                                     : -w / 2 + w * static_cast<float>(e.m_nPointCursor) /
                                                    static_cast<float>(e.m_nPointsX - 1);
            o.oy = e.m_nPointsY == 1 ? 0
                                     : -h / 2 + h * static_cast<float>(e.m_nRowCursor) /
                                                    static_cast<float>(e.m_nPointsY - 1);
            // Columns advance first; a full row moves the row cursor on, which wraps after the
            // last row.
            if (++e.m_nPointCursor >= e.m_nPointsX)
            {
                e.m_nPointCursor = 0;
                e.m_nRowCursor = Advance(e.m_nRowCursor, e.m_nPointsY);
            }
        }
        else
        {
            // One of 16 cells, then a place inside it; the four draws in this order.
            const int cw = w / 4 < 1 ? 1 : Lv_TruncToInt(w / 4);
            // A cell is at least 1 unit in size, so the modulo operations below cannot divide by
            // zero.
            const int ch = h / 4 < 1 ? 1 : Lv_TruncToInt(h / 4);
            const int rx = Lv_crand() % cw;
            const int qx = Lv_crand() % 4;
            // With a width of 200 a cell is 50 wide; a place of 30 in cell 2 gives -100 + 30 + 100
            // = 30.
            o.ox = -w / 2 + static_cast<float>(rx) + static_cast<float>(cw) * static_cast<float>(qx);
            const int ry = Lv_crand() % ch;
            const int qy = Lv_crand() % 4;
            o.oy = -h / 2 + static_cast<float>(ry) + static_cast<float>(ch) * static_cast<float>(qy);
        }
        break;
    case kShapeLine: {
        // A distance along the polyline, then the segment it falls on, walked from the last.
        const int last = e.m_arrPoints.GetSize() - 1;
        const float length = LineLength(e);
        float d = 0;
        if (e.m_nPointsX == 0)
            d = static_cast<float>(Lv_crand()) * length * kCRandScale;
        else if (e.m_nPointsX > 1)
        {
            // Points are spread over 98 percent of the length, so the last one stays short of the
            // end: 5 points on 200 units end at 196. A single point keeps d at 0, the start of the
            // line.
            d = static_cast<float>(e.m_nPointCursor) * 0.98f * length / static_cast<float>(e.m_nPointsX - 1);
            e.m_nPointCursor = Advance(e.m_nPointCursor, e.m_nPointsX);
        }
        // With fewer than two points there is no segment to place on, and the offset stays at its
        // default.
        if (last < 1)
            break;
        // Segment lengths are taken off from the end until remaining is the distance at which
        // segment j starts. For lengths 60 and 40 with d = 70, remaining drops from 100 to 60, and
        // the place is (70 - 60) / 40 = 0.25 along the second segment.
        float remaining = length;
        int j = last;
        for (; j >= 1; --j)
        {
            const float len = SegmentLength(PointAt(e, j - 1), PointAt(e, j));
            if (remaining > d)
                remaining -= len;
            if (d >= remaining)
                break;
        }
        // Rounding can leave remaining just above a d of 0 after the last subtraction; the first
        // segment is used then.
        if (j < 1)
            j = 1;
        const CEPoint* a = PointAt(e, j - 1);
        const CEPoint* b = PointAt(e, j);
        const float len = SegmentLength(a, b);
        const float f = len > 0 ? (d - remaining) / len : 0.0f;
        // The segment index and the fraction in param are what InitParticle stores on the
        // particle; sx and sy give Lv_BirthDirection the segment's direction.
        o.segment = j - 1;
        o.sx = b->m_fX - a->m_fX;
        o.sy = b->m_fY - a->m_fY;
        o.ox = a->m_fX + o.sx * f;
        o.oy = a->m_fY + o.sy * f;
        o.param = f;
        break;
    }
    default:
        break;
    }
    return o;
}

// Returns the flight direction in radians. Lines and ellipses emit relative to their outline, so
// an emission angle of 90 adds nothing there; points and areas use the emission angle itself plus
// the emitter's angle. The random draws come from the caller, separately for the two cases.
float Lv_BirthDirection(const CEmitter& e, const LvBirthDirection& d,
                        const std::function<float(double)>& drawSpread,
                        const std::function<float(double)>& drawRange)
{
    const float ea = d.fEmitAngle;
    const float er = d.fEmitRange;
    if (e.m_nShape == kShapeLine || e.m_nShape == kShapeEllipse)
    {
        // A line's segment vector is not rotated yet, so the emitter's angle is subtracted here.
        // The ellipse measures from the emitter to the already rotated birth place, which has that
        // angle in it.
        float dir;
        if (e.m_nShape == kShapeLine)
            dir = std::atan2(d.sy, d.sx) + 1.5708f - e.m_fAngle * kDegToRadF + (ea - 90) * kDegToRadF;
        else
            dir = std::atan2(d.y - e.m_fY, d.x - e.m_fX) + (ea - 90) * kDegToRadF;
        // Centres the spread: a range of 30 draws 0 to 29 and shifts it to -15 to 14 degrees. A
        // range of 1 or less makes no draw.
        if (er > 1)
            dir += (drawSpread(Lv_TruncToInt(er)) - er / 2) * kDegToRadF;
        bool flip = false;
        // Emitting both ways alternates by birth index. A lone birth per step would have index 0
        // each time and go one way, so it gets a random side instead.
        if (e.m_bEmitIn && e.m_bEmitOut)
            flip = d.count == 1 ? (Lv_crand() & 1) != 0 : (d.k & 1) != 0;
        else if (e.m_bEmitIn)
            flip = true;
        if (flip)
            dir -= 3.14159f;
        return dir;
    }
    const float centre = ea + e.m_fAngle;
    const int lo = Lv_TruncToInt(centre - er / 2);
    const int hi = Lv_TruncToInt(centre + er / 2);
    int64_t n = Lv_TruncToInt(er);
    // A negative range puts hi below lo. With a centre of 0 and a range of -90, lo is 45 and n
    // becomes 270, so the directions run from 45 up to 315 degrees.
    if (hi < lo)
        n += 360;
    // The factor is 6.28, not 2 pi: directions of existing projects depend on it.
    const float a = n == 0 ? static_cast<float>(lo)
                           : static_cast<float>(lo) + drawRange(static_cast<double>(n) * 10) / 10.0f;
    // The draw above works in tenths of a degree. The sign is reversed here: 90 degrees becomes
    // -1.57, which gives a negative y velocity.
    return a * -6.28f / 360.0f;
}

namespace
{
// Step 8: the direction of flight in radians.
float Direction(BirthContext& c, const CParticle& p, const LvShapeOffset& off)
{
    float ea = c.fx.fEmitAngle;
    float er = c.fx.fEmitRange;
    if (!c.type.m_bUseEmitterEmission)
    {
        // The type's own angle is added to the emitter's, while its range replaces the emitter's
        // range.
        ea += c.type.m_fEmitAngle;
        er = c.type.m_fEmitRange;
    }
    auto draw = [](double bound) { return static_cast<float>(Lv_RandomBelow(bound)); };
    // Reads the particle's position, so it must be set before this, and not yet moved by the
    // birth's share of the step.
    const LvBirthDirection d{ea, er, off.sx, off.sy, p.m_fX, p.m_fY, c.k, c.count};
    return Lv_BirthDirection(c.e, d, draw, draw);
}

// Step 12: the start angle.
float StartAngle(const CEmitter& e, const CEmParticleType& type, const CParticle& p)
{
    // Alignment wins over a random angle, which wins over the fixed one. Alignment reads the
    // velocity, so that has to be set first. A random range of 60 around base 10 gives -20 to 39
    // degrees.
    float angle;
    if (type.m_bAngleAlign)
        angle = std::atan2(p.m_fVelY, p.m_fVelX) * 57.295f + static_cast<float>(type.m_nAlignOffset);
    else if (type.m_bAngleRandom)
        angle = static_cast<float>(Lv_RandomBelow(type.m_nAngleRange) + type.m_nAngleBase -
                                   type.m_nAngleRange / 2);
    else
        angle = static_cast<float>(type.m_nAngle);
    // An attached particle takes over a share of the emitter's angle, set by m_fAttachAmount; an
    // unattached single takes all of it.
    if (p.m_bAttached)
        angle -= e.m_fAngle * type.m_fAttachAmount;
    else if (p.m_bSingle)
        angle -= e.m_fAngle;
    return angle;
}

void SetColorFromStop(CParticle& p, const CEmParticleType& type, int i)
{
    // An index past the stops, possible when the list has become shorter, falls back to the first
    // stop. With no stops at all the particle's colour is left as it is.
    const int n = type.m_arrColorPoints.GetSize();
    if (i < 0 || i >= n)
        i = 0;
    if (n == 0)
        return;
    const auto* stop = static_cast<const CColorPoint*>(type.m_arrColorPoints[i]);
    p.m_nR = stop->m_byRed;
    p.m_nG = stop->m_byGreen;
    p.m_nB = stop->m_byBlue;
}

// The index is kept in one byte, so it is limited to 255; an empty list gives 0 rather than -1.
unsigned char LastIndex(int stops)
{
    return static_cast<unsigned char>(std::clamp(stops - 1, 0, 255));
}

// Step 17: colour and alpha, and their first rates.
void BirthColor(CEmParticleType& type, CParticle& p)
{
    if (type.m_bRandomColor)
    {
        p.PickRandomColor();
    }
    else
    {
        int stop = 0;
        if (type.m_bKeyColors)
        {
            // Successive births share a stop until m_nPerKeyColor of them have used it: with 3,
            // births 0 to 2 take stop 0 and births 3 to 5 stop 1. The counters live in the type,
            // so they run on across steps.
            stop = type.m_nKeyColorIndex;
            if (++type.m_nKeyColorCount >= type.m_nPerKeyColor)
            {
                const int n = type.m_arrColorPoints.GetSize();
                type.m_nKeyColorIndex = n > 0 ? (type.m_nKeyColorIndex + 1) % n : 0;
                type.m_nKeyColorCount = 0;
            }
        }
        SetColorFromStop(p, type, stop);
    }
    p.m_nColorIndex = 0;
    p.m_nColorLast = LastIndex(type.m_arrColorPoints.GetSize());
    p.m_fRateR = p.m_fRateG = p.m_fRateB = 0;
    p.m_fColorTime = 0;
    p.m_nColorCycles = p.m_nColorCyclesLeft = type.m_nColorRepeats;
    if (!type.m_bRandomColor)
    {
        // Key colours keep the zero rates set above, so the stop chosen at birth is not blended
        // towards the next one.
        if (!type.m_bKeyColors)
            p.UpdateColorRates();
        if (type.m_arrAlphaPoints.GetSize() > 0)
            p.m_nA = static_cast<const CAlphaPoint*>(type.m_arrAlphaPoints[0])->m_byAlpha;
    }
    p.m_nAlphaIndex = 0;
    p.m_fRateA = 0;
    p.m_nAlphaLast = LastIndex(type.m_arrAlphaPoints.GetSize());
    p.m_nAlphaCycles = p.m_nAlphaCyclesLeft = type.m_nAlphaRepeats;
    p.UpdateAlphaRates();
}

// Step 18: background samples and the drawn colour.
void BirthBackground(BirthContext& c, CParticle& p)
{
    const CEmParticleType& type = c.type;
    const float b = type.m_fBgBlend * c.e.m_fBgBlend;
    // One key on each side means that neither blend curve is animated, so b holds for the
    // particle's whole life.
    const bool constantBlend = c.e.m_arrBgBlend.GetSize() == 1 && type.m_arrBgBlend.GetSize() == 1;
    // Ends a particle born over a fully transparent pixel, but only where it could not become
    // visible later: its alpha comes from the layer, is not sampled again, and the constant blend
    // takes it completely.
    auto killOnClearFootage = [&](unsigned char alpha) {
        if (alpha == 0 && type.m_bAlphaFromLayer && !type.m_bUpdateAlpha && constantBlend && b == 1.0f)
            p.m_fLifeLeft = 0;
    };
    p.m_nDrawR = p.m_nR;
    p.m_nDrawG = p.m_nG;
    p.m_nDrawB = p.m_nB;
    p.m_nDrawA = p.m_nA;
    if (c.scene == nullptr)
        return;
    if (type.m_bColorFromLayer)
    {
        unsigned char alpha = 0;
        const uint32_t color = c.scene->GetColorAtPoint(p.m_fX, p.m_fY, &alpha);
        // The packed colour holds red in the lowest byte, then green, then blue.
        p.m_nBgR = static_cast<unsigned char>(color & 0xFF);
        p.m_nBgG = static_cast<unsigned char>((color >> 8) & 0xFF);
        p.m_nBgB = static_cast<unsigned char>((color >> 16) & 0xFF);
        // Without alpha from the layer, the particle's own alpha is put on both sides of the blend
        // below, so the sampled alpha has no influence.
        p.m_nBgA = type.m_bAlphaFromLayer ? alpha : p.m_nA;
        killOnClearFootage(alpha);
        p.m_nDrawR = Lv_BlendChannel(p.m_nR, p.m_nBgR, b);
        p.m_nDrawG = Lv_BlendChannel(p.m_nG, p.m_nBgG, b);
        p.m_nDrawB = Lv_BlendChannel(p.m_nB, p.m_nBgB, b);
        p.m_nDrawA = Lv_BlendChannel(p.m_nA, p.m_nBgA, b);
    }
    else if (type.m_bAlphaFromLayer)
    {
        unsigned char alpha = 0;
        c.scene->GetColorAtPoint(p.m_fX, p.m_fY, &alpha);
        p.m_nBgA = alpha;
        killOnClearFootage(alpha);
        p.m_nDrawA = Lv_BlendChannel(p.m_nA, p.m_nBgA, b);
    }
}

// Fills a new or reused record; the order of the steps matters. Direction needs the position, the
// start angle needs the velocity, and the background blend needs the colour. Moving a random draw
// also changes which values all later draws receive. A particle may be born dead here and is still
// filled in completely.
void InitParticle(BirthContext& c, CParticle& p)
{
    CEmitter& e = c.e;
    CEmParticleType& type = c.type;
    const LvEmissionFactors& fx = c.fx;

    p.m_bDetached = 0;
    p.m_nSlot = -1;
    p.m_bSingle = type.m_bSingle;
    p.m_bAttached = type.m_bAttached;
    if (p.m_bAttached)
        p.m_fAttachAngle = e.m_fAngle;
    p.m_nFrame = type.m_bRandomStartFrame && type.m_pShape != nullptr
                     ? Lv_RandomBelow(type.m_pShape->GetFrameCount())
                     : 0;
    p.m_nFrameHold = type.m_nFrameHold;

    float x = e.m_fX;
    float y = e.m_fY;
    // Singles start at the emitter's current place instead of along its last movement.
    if (!p.m_bSingle)
        SpreadAlongMovement(e, x, y);

    // A single lives for the active key interval; the type's life and the emitter's life factors
    // do not apply to it.
    const float life = p.m_bSingle ? e.CalcSingleLife()
                                   : Lv_VariationDraw(type.m_fLife, type.m_fLifeVar) * e.m_fLife * fx.fLife;
    p.m_fLife = p.m_fLifeLeft = life;

    // Attached particles keep to the outline: no spread between last step's and this one's.
    const LvShapeOffset off = Lv_ShapeOffset(
        e, p.m_bAttached ? std::function<float(double)>()
                         : [](double bound) { return static_cast<float>(Lv_RandomBelow(bound)); });
    if (e.m_nShape == kShapeEllipse || e.m_nShape == kShapeLine)
        p.m_fEmitParam = off.param;
    if (off.segment >= 0)
        p.m_nSegment = off.segment;
    const float ox = off.ox, oy = off.oy;
    x += ox;
    y += oy;
    // The mask is tested before the rotation below. A masked particle is born with no life left
    // and keeps its slot until it is reused or removed.
    if (e.m_nShape == kShapeArea && e.m_bMask && e.m_bInProject && e.MaskedAtPoint(x, y))
        p.m_fLifeLeft = 0;
    if (e.m_nShape != kShapePoint)
    {
        const int bound = std::abs(Lv_TruncToInt(e.m_fAngleStep * 100.0f) % 360);
        float s = bound == 0 ? 0.0f : static_cast<float>(Lv_RandomBelow(bound)) / 100.0f;
        if (e.m_fAngleStep < 0)
            s = -s;
        float rx, ry;
        Lv_RotatePoint(x - e.m_fX, y - e.m_fY, e.m_fAngle - s, rx, ry);
        x = e.m_fX + rx;
        y = e.m_fY + ry;
        // Without a point count a single sits exactly on the emitter; with one, singles are
        // distributed over the points.
        if (p.m_bSingle && e.m_nPointsX == 0)
        {
            x = e.m_fX;
            y = e.m_fY;
        }
    }
    p.m_fX = x;
    p.m_fY = y;

    // Type and life are in place before this call, because the over-life factors in the m_fOL
    // fields are needed from here on. The m_fBase values below are stored without those factors.
    p.m_pType = &type;
    p.UpdatePropsOverLife();

    const float speed = std::max(0.0f, Lv_VariationDraw(type.m_fVelocity, type.m_fVelocityVar)) *
                        e.m_fVelocity * e.m_fZoom * fx.fSpeed;
    const float dir = Direction(c, p, off);
    p.m_fBaseVelX = std::cos(dir) * speed;
    p.m_fBaseVelY = std::sin(dir) * speed;
    p.m_fVelX = p.m_fBaseVelX * p.m_fOLVelocity;
    p.m_fVelY = p.m_fBaseVelY * p.m_fOLVelocity;

    p.m_fSizeVar = Lv_VariationDraw(0, type.m_fSizeXVar);
    float size = std::max(0.0f, type.m_fSizeX + p.m_fSizeVar) * e.m_fSizeX * e.m_fZoom * fx.fSizeX;
    p.m_fBaseSizeX = size;
    p.m_fSizeX = p.m_fPrevSizeX = size * p.m_fOLSizeX;
    // Drawn even when the sizes are locked, where the next line uses the width's deviation
    // instead, so the lock does not shift the random sequence.
    p.m_fSizeYVar = Lv_VariationDraw(0, type.m_fSizeYVar);
    size = type.m_bSizeLocked ? type.m_fSizeY + p.m_fSizeVar : std::max(0.0f, type.m_fSizeY + p.m_fSizeYVar);
    size *= e.m_fSizeY * e.m_fZoom * fx.fSizeY;
    p.m_fBaseSizeY = size;
    p.m_fSizeY = p.m_fPrevSizeY = size * p.m_fOLSizeY;

    // Spreads the births of one step over its duration: 4 births in 0.04 seconds get a head start
    // of 0, 0.01, 0.02 and 0.03 seconds.
    const float u = static_cast<float>(c.k) * c.dt / static_cast<float>(c.count);
    p.m_fX += u * p.m_fVelX;
    p.m_fY += u * p.m_fVelY;
    // The previous place lies one whole step back along the velocity, so motion blur has a path to
    // draw even for a newborn.
    p.m_fPrevX = p.m_fX - c.dt * p.m_fVelX;
    p.m_fPrevY = p.m_fY - c.dt * p.m_fVelY;

    p.m_fAngle = p.m_fPrevAngle = StartAngle(e, type, p);

    // The difference of two equal draws favours values near 0: a variation of 10 gives -10 to 10,
    // with the extremes rare. Without variation no draw is made.
    const int spinBound = Lv_TruncToInt(type.m_fSpinVar) + 1;
    p.m_fSpinVar = type.m_fSpinVar == 0
                       ? 0.0f
                       : static_cast<float>(Lv_RandomBelow(spinBound) - Lv_RandomBelow(spinBound));
    const float spin = (type.m_fSpin + p.m_fSpinVar) * e.m_fSpin * fx.fSpin;
    p.m_fBaseSpin = spin;
    p.m_fSpin = spin * p.m_fOLSpin;
    // Sets the previous angle back by one step's spin, as was done for the position.
    p.m_fPrevAngle -= p.m_fSpin * c.dt;

    const float bounce =
        std::max(0.0f, Lv_VariationDraw(type.m_fBounce, type.m_fBounceVar)) * e.m_fBounce * fx.fBounce;
    p.m_fBaseBounce = bounce;
    p.m_fBounce = bounce * p.m_fOLBounce;

    const float motion = std::max(0.0f, Lv_VariationDraw(type.m_fMotionRand, type.m_fMotionRandVar)) *
                         e.m_fMotionRand * e.m_fZoom * fx.fMotionRand;
    p.m_fBaseMotionRand = motion;
    p.m_fMotionRand = motion * p.m_fOLMotionRand;

    // Weight is not held at 0 as bounce and motion randomness are, so a negative weight is
    // possible.
    const float weight =
        Lv_VariationDraw(type.m_fWeight, type.m_fWeightVar) * e.m_fWeight * e.m_fZoom * fx.fWeight;
    p.m_fBaseWeight = weight;
    p.m_fWeight = weight * p.m_fOLWeight;

    BirthColor(type, p);
    BirthBackground(c, p);
}
} // namespace

// For an ordinary emitter only the emission angle and range are filled in. A free emitter takes
// both from its template instead and combines the template's factors with its own and its parent's
// sizes.
LvEmissionFactors Lv_EmissionFactors(const CEmitter& e)
{
    LvEmissionFactors f;
    f.fEmitAngle = e.m_fEmitAngle;
    f.fEmitRange = e.m_fEmitRange;
    if (!e.m_bFreeEmitter || e.m_pEmitterType == nullptr)
        return f;
    const auto& fd = e.m_pEmitterType->m_free;
    const CEmitter* parent = e.m_fe.m_pParent;
    const float parentSizeX = parent != nullptr ? parent->m_fSizeX : 1.0f;
    const bool parentLocked =
        parent != nullptr && parent->m_pEmitterType != nullptr && parent->m_pEmitterType->m_bSizeLocked;
    // A locked parent passes its width on for both axes, and the free emitter's own lock is
    // handled the same way below.
    const float parentSizeY = parent != nullptr ? (parentLocked ? parent->m_fSizeX : parent->m_fSizeY) : 1.0f;
    // Zoom scales speed, size, motion randomness and weight, but not life, spin or bounce.
    const float zoom = fd.m_fEmZoom * e.m_fe.m_fZoom;
    f.fLife = fd.m_fEmLife;
    f.fSpeed = fd.m_fEmVelocity * zoom;
    f.fSizeX = e.m_fe.m_fSizeX * parentSizeX * zoom;
    f.fSizeY = (e.m_pEmitterType->m_bSizeLocked ? e.m_fe.m_fSizeX : e.m_fe.m_fSizeY) * parentSizeY * zoom;
    f.fSpin = fd.m_fEmSpin;
    f.fBounce = fd.m_fEmBounce;
    f.fMotionRand = fd.m_fEmMotionRand * zoom;
    f.fWeight = fd.m_fEmWeight * zoom;
    f.fEmitAngle = fd.m_fEmEmitAngle;
    f.fEmitRange = fd.m_fEmEmitRange;
    return f;
}

unsigned char Lv_BlendChannel(float c, float bg, float b)
{
    // Truncates rather than rounds: 200 over 100 with b = 0.25 gives 175. A b of 0 keeps c and a b
    // of 1 gives bg.
    return static_cast<unsigned char>(Lv_TruncToInt(c * (1 - b) + bg * b));
}

void Lv_WarnLimit(CEmitter& e, const char* what, int limit)
{
    // One flag covers every kind of limit, so an emitter reports only the first one it reaches.
    if (e.m_bLimitWarned)
        return;
    e.m_bLimitWarned = 1;
    std::string text = "Emitter \"";
    text += static_cast<const char*>(e.m_strName);
    text += "\" reached the limit of ";
    text += std::to_string(limit);
    text += ' ';
    text += what;
    text += "; the rest is left out.";
    Lv_GetHostServices().Log(LvLogLevel::kWarning, text);
}

// Runs one step of births. Each type's timer collects time, time multiplied by rate gives the
// births owed, and the time they cost is taken off again, so fractions carry over to later steps.
// A super emitter makes no particles of its own here.
void CEmitter::AddParticles(float dt)
{
    if (m_fActive == 0 || (m_bFreeEmitter && !(m_fe.m_fLifeLeft > 0)) || m_bSuperEmitter ||
        m_pEmitterType == nullptr)
        return;
    CEmitterType& tmpl = *m_pEmitterType;
    const int nTypes = tmpl.m_arrParticleTypes.GetSize();
    const LvEmissionFactors fx = Lv_EmissionFactors(*this);
    CParticleScene* scene = Lv_GetParticleScene(m_pLayer);
    CRecordTaker taker(*this, tmpl.m_bOwnDrawOrder != 0);
    const int maxCount = Lv_GetSimulationLimits().m_nMaxParticles;

    for (int i = 0; i < nTypes; ++i)
    {
        auto* type = static_cast<CEmParticleType*>(tmpl.m_arrParticleTypes[i]);
        if (type == nullptr)
            continue;
        UpdateTimeSinceLastAdd(i, dt);
        // The counter runs per type visited, and the drawn variation is shared by all types. With
        // 3 types a new value comes on the 31st visit after the last draw, which moves the draw on
        // to the next type.
        if (m_nRateRedraw > 0)
        {
            --m_nRateRedraw;
        }
        else
        {
            m_fRateVariation = Lv_VariationDraw(0, type->m_fNumberVar);
            m_nRateRedraw = 10 * nTypes;
        }
        float rate = std::max(0.0f, type->m_fNumber + m_fRateVariation) * m_fNumber;
        if (m_bFreeEmitter)
            rate *= m_fe.m_fNumber;
        // Time spent at a zero rate is discarded; otherwise it would come out as a burst once the
        // rate rises.
        if (rate == 0)
            ResetTimeSinceLastAdd(i);
        rate *= ShapeFactor(*this);
        // A rate made of non-finite values owes nothing (rather than the most the limit allows).
        const float owed = GetTimeSinceLastAdd(i) * rate;
        // At a rate of 25 and 0.1 seconds on the timer, 2.5 is owed: 2 are born, 0.08 is paid and
        // 0.02 stays. The cap bounds the work of a single step.
        int count = std::isfinite(owed) ? std::min(Lv_TruncToInt(owed), maxCount) : 0;
        // A positive count implies a rate other than 0, so the division below is sound.
        if (count > 0)
        {
            if (tmpl.m_bResetAddTime)
                ResetTimeSinceLastAdd(i);
            else
                UpdateTimeSinceLastAdd(i, -(static_cast<float>(count) / rate));
        }
        // Tested after the timer has been paid, so a disabled type builds up no backlog for the
        // moment it is enabled.
        if (!type->m_bEnabled)
            continue;
        if (type->m_bSingle)
        {
            if (SingleAdded(type))
                continue;
            // Singles ignore the rate: one is born per record and emission point, so 3 records on
            // a 4 by 2 grid give 24. The product is held in 64 bits until it is clamped.
            int64_t singles = SinglesOfThisType(type);
            if (m_nPointsX > 0)
            {
                singles *= m_nPointsX;
                if (m_nShape == kShapeArea)
                    singles *= m_nPointsY;
            }
            count = static_cast<int>(std::clamp<int64_t>(singles, 0, maxCount));
            SetSingleFlag(type, 1);
        }
        for (int k = 0; k < count; ++k)
        {
            CParticle* p = taker.Take();
            // No record can be had for any type now, so the remaining types are skipped as well.
            if (p == nullptr)
                return;
            BirthContext c{*this, *type, fx, scene, dt, count, k};
            InitParticle(c, *p);
        }
    }
}

// Deletes dead records and closes the gaps in place, keeping the survivors in order. Pointers to
// dead particles and stored slot numbers do not survive this call. The pool cursor is left alone
// and is brought back into range at the next take.
void CEmitter::RemoveDeadParticles()
{
    const int n = m_arrParticles.GetSize();
    int kept = 0;
    for (int i = 0; i < n; ++i)
    {
        CParticle* p = ParticleAt(*this, i);
        if (p->m_fLifeLeft > 0)
            m_arrParticles.ElementAt(kept++) = p;
        else
            delete p;
    }
    m_arrParticles.SetSize(kept);
}

// Only marks the particles dead; their records stay in the pool for reuse until
// RemoveDeadParticles deletes them.
void CEmitter::KillAllParticles()
{
    for (int i = 0; i < m_arrParticles.GetSize(); ++i)
        ParticleAt(*this, i)->m_fLifeLeft = 0;
    // Every record, not only those of particles still in the pool: a single particle whose
    // record RemoveDeadParticles already deleted must still come back after the kill.
    for (int i = 0; i < m_arrSingles.GetSize(); ++i)
        static_cast<CSingle*>(m_arrSingles[i])->m_bAdded = 0;
    // Back to the first slot, so births fill the pool from the front again.
    m_nPoolCursor = 0;
    m_bPreRunDone = 0;
    // Derived from the seed, so the first redraw of the rate variation falls on the same visit
    // after every kill with that seed.
    m_nRateRedraw = static_cast<int>(m_nSeed % 10);
}

// Each particle holds its own copy of the last stop's index, which goes stale when stops are added
// to or removed from its type. This refreshes the copies.
void CEmitter::CheckColorPoints()
{
    for (int i = 0; i < m_arrParticles.GetSize(); ++i)
    {
        CParticle* p = ParticleAt(*this, i);
        if (p->m_pType != nullptr)
            p->m_nColorLast = LastIndex(p->m_pType->m_arrColorPoints.GetSize());
    }
}

void CEmitter::CheckAlphaPoints()
{
    for (int i = 0; i < m_arrParticles.GetSize(); ++i)
    {
        CParticle* p = ParticleAt(*this, i);
        if (p->m_pType != nullptr)
            p->m_nAlphaLast = LastIndex(p->m_pType->m_arrAlphaPoints.GetSize());
    }
}

namespace
{
// A single key is a constant, not an animation, so it gives -1, which never wins the maximum in
// the callers. Taking the last entry relies on the keys being in frame order.
int LastKeyFrameIfAnimated(CLvObArray* keys)
{
    if (keys == nullptr || keys->GetSize() < 2)
        return -1;
    return static_cast<const CDataKey*>((*keys)[keys->GetSize() - 1])->m_nFrame;
}

int LastAnimFrameOfTypes(CEmitterType* tmpl)
{
    int last = -1;
    if (tmpl == nullptr)
        return last;
    for (int i = 0; i < tmpl->m_arrParticleTypes.GetSize(); ++i)
        last = std::max(last, static_cast<CEmParticleType*>(tmpl->m_arrParticleTypes[i])->GetLastAnimFrame());
    return last;
}
} // namespace

// Returns the highest last key frame among the types and the emitter's own properties, or -1 when
// nothing is animated. A super emitter looks through all its emitter types, another emitter only
// through its one template.
int CEmitter::GetLastAnimFrame()
{
    int last = -1;
    if (m_bSuperEmitter)
    {
        for (int t = 0; t < m_arrEmitterTypes.GetSize(); ++t)
        {
            auto* tmpl = static_cast<CEmitterType*>(m_arrEmitterTypes[t]);
            last = std::max(last, LastAnimFrameOfTypes(tmpl));
            for (int id = 200; id <= 232; ++id)
                last = std::max(last, LastKeyFrameIfAnimated(tmpl->GetArrayFromIndex(id)));
        }
    }
    else
    {
        last = LastAnimFrameOfTypes(m_pEmitterType);
    }
    for (int id = 0; id < kEmPropertyCount; ++id)
    {
        // Width and height do nothing on a point or a line, nor height on a circle.
        const bool noSize = m_nShape == kShapePoint || m_nShape == kShapeLine;
        if ((id == kEmWidth || id == kEmHeight) && noSize)
            continue;
        if (id == kEmHeight && m_bCircle)
            continue;
        last = std::max(last, LastKeyFrameIfAnimated(GetArrayFromIndex(id)));
    }
    return last;
}
