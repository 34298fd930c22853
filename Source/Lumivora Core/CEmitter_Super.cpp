// Super emitters: the launch of free emitters, each a full emitter that flies on its own and
// emits the particles of its template. Every draw that shapes a free emitter comes from the
// emitters' and templates' own generators (except the few the global sources make, as for
// particles), so a reseeded super emitter launches the same free emitters again.
#include "CDataKey.h"
#include "CEPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CEmitter_Sim.h"
#include "CHostServices.h"
#include "CParticle.h"
#include "LvCurves.h"
#include "LvGeometry.h"
#include "LvRandom.h"
#include "LvSimulation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace
{
// This is 1 / 2^31, which turns a 31-bit draw into a fraction from 0 to 1.
constexpr float kCRandScale = 4.656613e-10f;
constexpr float kDegToRadF = 0.0174532928f;

// A bound for GetRand from a computed value: NaN, negative and zero bounds give 0 (no draw),
// and no bound reaches the all-ones value that means "the whole word".
uint32_t RandBound(double n)
{
    if (!(n >= 1.0))
        return 0;
    if (n >= 4294967294.0)
        return 4294967294u;
    return static_cast<uint32_t>(n);
}

float Draw(CEmitter& g, double bound)
{
    return static_cast<float>(g.GetRand(RandBound(bound)));
}

// A variation draw from an emitter's own generator.
float VariationDraw(CEmitter& g, float base, float w)
{
    const float scaled = w * 100.0f;
    return base + Draw(g, static_cast<double>(Lv_TruncToInt(scaled)) + 1.0) / 100.0f - 0.5f * w;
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

// Steps a cursor round its range: with modulus 3 it runs 0, 1, 2, 0. A modulus of 0 gives 0
// instead of a division by zero.
int Advance(int cursor, int modulus)
{
    return modulus > 0 ? (cursor + 1) % modulus : 0;
}

// What one launch needs: free emitter number k, from 0, of the count launched for this template in
// a step of dt. It holds references, so it must not outlive the launch.
struct LaunchContext
{
    CEmitter& parent;
    CEmitterType& tmpl;
    CEmitter& fe;
    float dt;
    int count;
    int k;
};

// Shape offset of a free emitter on its parent's shape; (sx, sy) receives a line's segment.
void ShapeOffset(LaunchContext& c, float x, float y, float& ox, float& oy, float& sx, float& sy)
{
    CEmitter& p = c.parent;
    CEmitter& fe = c.fe;
    const float w = p.m_fWidth;
    const float h = p.m_fHeight;
    switch (p.m_nShape)
    {
    case kShapeEllipse:
    {
        int a;
        if (p.m_nPointsX > 0)
        {
            // Fixed points are spread evenly round the ellipse: 4 points give 0, 90, 180 and 270
            // degrees. The product is formed in 64 bits so that a large cursor cannot overflow.
            a = static_cast<int>(static_cast<int64_t>(p.m_nPointCursor) * 360 / p.m_nPointsX);
            p.m_nPointCursor = Advance(p.m_nPointCursor, p.m_nPointsX);
        }
        else
        {
            a = Lv_random(360);
        }
        // Draws how far to shrink the axis, in tenths and with the sign of step; a negative step
        // therefore enlarges the ellipse.
        auto reduction = [&fe](float step) {
            const double bound = static_cast<double>(std::llabs(static_cast<int64_t>(Lv_TruncToInt(step * 10.0f))));
            const float d = Draw(fe, bound) / 10.0f;
            return step < 0 ? -d : d;
        };
        const float dw = reduction(p.m_fWidthStep);
        float dh = reduction(p.m_fHeightStep);
        // The height draw has been made by now even for a circle, so the free emitter's later
        // draws do not depend on this switch.
        if (p.m_bCircle)
            dh = dw;
        float x1, y1;
        // Start and end angle are the same, so the arc shrinks to one point and its second end
        // goes unused.
        Lv_EllipseArc(w + 0.5f - dw, h + 0.5f - dh, static_cast<float>(a), static_cast<float>(a), ox, oy, x1, y1);
        fe.m_fe.m_fEmitParam = static_cast<float>(a);
        break;
    }
    case kShapeArea:
    {
        if (p.m_nPointsX > 0)
        {
            // Grid columns reach from edge to edge: a width of 100 with 5 columns gives -50, -25,
            // 0, 25 and 50. A single column sits in the middle, which also avoids dividing by 0.
            // The row moves on when the columns wrap.
            ox = p.m_nPointsX == 1 ? 0 : -w / 2 + w * static_cast<float>(p.m_nPointCursor) / static_cast<float>(p.m_nPointsX - 1);
            oy = p.m_nPointsY == 1 ? 0 : -h / 2 + h * static_cast<float>(p.m_nRowCursor) / static_cast<float>(p.m_nPointsY - 1);
            if (++p.m_nPointCursor >= p.m_nPointsX)
            {
                p.m_nPointCursor = 0;
                p.m_nRowCursor = Advance(p.m_nRowCursor, p.m_nPointsY);
            }
        }
        else
        {
            // A random place is one of four strips plus an offset within it: for a width of 100
            // the strips are 25 wide and x runs from -50 to 49. The minimum of 1 keeps the
            // remainder from dividing by 0. The four draws share one global sequence, so their
            // order matters.
            const int cw = w / 4 < 1 ? 1 : Lv_TruncToInt(w / 4);
            const int ch = h / 4 < 1 ? 1 : Lv_TruncToInt(h / 4);
            const int rx = Lv_crand() % cw;
            const int qx = Lv_crand() % 4;
            ox = -w / 2 + static_cast<float>(rx) + static_cast<float>(cw) * static_cast<float>(qx);
            const int ry = Lv_crand() % ch;
            const int qy = Lv_crand() % 4;
            oy = -h / 2 + static_cast<float>(ry) + static_cast<float>(ch) * static_cast<float>(qy);
        }
        // A masked place ends the free emitter before it flies, and TakeFreeEmitter can then hand
        // it out again. InitFreeEmitter sets the life before calling this function; the other way
        // round, the 0 would be overwritten.
        if (p.m_bMask && p.m_bInProject && p.MaskedAtPoint(x + ox, y + oy))
            fe.m_fe.m_fLifeLeft = 0;
        break;
    }
    case kShapeLine:
    {
        const int last = p.m_arrPoints.GetSize() - 1;
        float length = 0;
        for (int j = 1; j <= last; ++j)
            length += SegmentLength(PointAt(p, j - 1), PointAt(p, j));
        float d = 0;
        if (p.m_nPointsX == 0)
            d = static_cast<float>(Lv_crand()) * length * kCRandScale;
        else if (p.m_nPointsX > 1)
        {
            // Fixed points cover 98 percent of the line: a length of 100 with 5 points gives 0,
            // 24.5, 49, 73.5 and 98. With exactly one point d stays 0, the start of the line.
            d = static_cast<float>(p.m_nPointCursor) * 0.98f * length / static_cast<float>(p.m_nPointsX - 1);
            p.m_nPointCursor = Advance(p.m_nPointCursor, p.m_nPointsX);
        }
        if (last < 1)
            break;
        // Walks back from the last segment until remaining is the distance at which segment j
        // starts. With segments of 10 and 20 and d = 15, remaining drops from 30 to 10 at j = 2,
        // and f becomes (15 - 10) / 20 = 0.25.
        float remaining = length;
        int j = last;
        for (; j >= 1; --j)
        {
            const float len = SegmentLength(PointAt(p, j - 1), PointAt(p, j));
            if (remaining > d)
                remaining -= len;
            if (d >= remaining)
                break;
        }
        // Rounding in the subtractions can leave remaining just above d after the first segment;
        // without this, j - 1 would index point -1.
        if (j < 1)
            j = 1;
        const CEPoint* a = PointAt(p, j - 1);
        const CEPoint* b = PointAt(p, j);
        const float len = SegmentLength(a, b);
        const float f = len > 0 ? (d - remaining) / len : 0.0f;
        fe.m_nFESegment = j - 1;
        sx = b->m_fX - a->m_fX;
        sy = b->m_fY - a->m_fY;
        ox = a->m_fX + sx * f;
        oy = a->m_fY + sy * f;
        fe.m_fe.m_fEmitParam = f;
        break;
    }
    default:
        break;
    }
}

// Returns the launch direction in radians. For lines and ellipses an emission angle of 90 means
// straight off the shape: square to the segment, or from the parent's centre through the free
// emitter. The ellipse case reads the free emitter's position, so that must be set before the
// call.
float LaunchDirection(LaunchContext& c, float sx, float sy)
{
    CEmitter& p = c.parent;
    CEmitter& fe = c.fe;
    const float ea = p.m_fEmitAngle;
    const float er = p.m_fEmitRange;
    if (p.m_nShape == kShapeLine || p.m_nShape == kShapeEllipse)
    {
        float dir;
        if (p.m_nShape == kShapeLine)
            dir = std::atan2(sy, sx) + 1.5708f - p.m_fAngle * kDegToRadF + (ea - 90) * kDegToRadF;
        else
            dir = std::atan2(fe.m_fY - p.m_fY, fe.m_fX - p.m_fX) + (ea - 90) * kDegToRadF;
        if (er > 1)
            dir += (Draw(fe, Lv_TruncToInt(er)) - er / 2) * kDegToRadF;
        bool flip = false;
        // With both directions on, several launches in one step alternate, odd k being turned
        // round, while a lone launch is decided by a random bit.
        if (p.m_bEmitIn && p.m_bEmitOut)
            flip = c.count == 1 ? (Lv_crand() & 1) != 0 : (c.k & 1) != 0;
        else if (p.m_bEmitIn)
            flip = true;
        if (flip)
            dir -= 3.14159f;
        return dir;
    }
    const float centre = ea + p.m_fAngle;
    const int lo = Lv_TruncToInt(centre - er / 2);
    const int hi = Lv_TruncToInt(centre + er / 2);
    int64_t n = Lv_TruncToInt(er);
    if (hi < lo)
        n += 360;
    // Draws in tenths of a degree from the template's generator, not the free emitter's. For a
    // centre of 90 and a range of 20, lo is 80 and the bound 200, so the angle lies between 80 and
    // about 100. A range below 1 uses lo without a draw.
    const float a = n == 0 ? static_cast<float>(lo)
                           : static_cast<float>(lo) + static_cast<float>(c.tmpl.GetRand(RandBound(static_cast<double>(n) * 10))) / 10.0f;
    // The sign turns the angle against the y axis: 90 degrees becomes -1.57, whose sine gives a
    // negative y velocity.
    return a * -6.28f / 360.0f;
}

// Sets every launch value of a new or reused free emitter. Most draws come from its own generator
// one after another, so adding, removing or reordering one changes all later values for the same
// seed.
void InitFreeEmitter(LaunchContext& c)
{
    CEmitter& p = c.parent;
    CEmitter& fe = c.fe;
    auto& r = fe.m_fe;
    const auto& fd = c.tmpl.m_free;

    fe.m_bSkipDeflect = 0;
    fe.m_pEmitterType = &c.tmpl;
    fe.m_bBrowse = p.m_bBrowse;
    ++p.m_nFreeEmitterCount;

    // Spread along the parent's movement, as for particles but from the free emitter's own
    // generator.
    const float dx = p.m_fX - p.m_fPrevX;
    const float dy = p.m_fY - p.m_fPrevY;
    // The value 200 stands for a vertical or absent movement and avoids dividing by 0. The draw
    // runs along the longer axis: for dx = 3 and dy = -8 a draw of 6 becomes -6 and places the
    // emitter 2.25 left of the parent and 6 below it in y, on the path it has just covered.
    const float slope = dx == 0 ? 200.0f : dy / dx;
    float x, y;
    if (std::fabs(slope) > 1)
    {
        float rr = Draw(fe, Lv_TruncToInt(std::fabs(dy) + 1));
        if (dy < 0)
            rr = -rr;
        x = p.m_fX - rr / slope;
        y = p.m_fY - rr;
    }
    else
    {
        float rr = Draw(fe, Lv_TruncToInt(std::fabs(dx) + 1));
        if (dx < 0)
            rr = -rr;
        x = p.m_fX - rr;
        y = p.m_fY - rr * slope;
    }

    r.m_fLife = r.m_fLifeLeft = VariationDraw(fe, fd.m_fLife, fd.m_fLifeVar) * p.m_fLife;
    r.m_fZoom = r.m_fBaseZoom = std::max(0.0f, VariationDraw(fe, fd.m_fZoom, fd.m_fZoomVar)) * p.m_fZoom;

    // The defaults give a line without a segment a direction of 0 in LaunchDirection.
    float ox = 0, oy = 0, sx = 1, sy = 0;
    ShapeOffset(c, x, y, ox, oy, sx, sy);
    x += ox;
    y += oy;
    if (p.m_nShape != kShapePoint)
    {
        const int bound = std::abs(Lv_TruncToInt(p.m_fAngleStep * 100.0f) % 360);
        float s = Draw(fe, bound) / 100.0f;
        if (p.m_fAngleStep < 0)
            s = -s;
        float rx, ry;
        // The offset is turned about the parent's position, so the shape follows the parent's
        // angle.
        Lv_RotatePoint(x - p.m_fX, y - p.m_fY, p.m_fAngle - s, rx, ry);
        x = p.m_fX + rx;
        y = p.m_fY + ry;
    }
    fe.m_fX = x;
    fe.m_fY = y;

    fe.UpdatePropsOverLife();

    const float speed = std::max(0.0f, VariationDraw(fe, fd.m_fVelocity, fd.m_fVelocityVar)) * p.m_fVelocity * r.m_fZoom;
    const float dir = LaunchDirection(c, sx, sy);
    // The base values leave out the m_fOL factors, which are multiplied in separately; the same
    // pattern holds for size, spin, bounce, weight and the others below.
    r.m_fBaseVelY = r.m_fVelY = std::sin(dir) * speed;
    r.m_fBaseVelX = r.m_fVelX = std::cos(dir) * speed;
    r.m_fVelX *= r.m_fOLVelocity;
    r.m_fVelY *= r.m_fOLVelocity;

    const float offset = VariationDraw(fe, 0, fd.m_fSizeXVar);
    r.m_fBaseSizeX = std::max(0.0f, offset + fd.m_fEmSizeX) * p.m_fSizeX;
    // With the size locked, the height reuses the width's offset, so both vary together and no
    // second draw is made.
    const float sizeY = c.tmpl.m_bSizeLocked ? offset + fd.m_fEmSizeY : std::max(0.0f, VariationDraw(fe, fd.m_fEmSizeY, fd.m_fSizeYVar));
    r.m_fBaseSizeY = sizeY * p.m_fSizeY;
    r.m_fSizeX = r.m_fPrevSizeX = r.m_fBaseSizeX * r.m_fOLSizeX;
    r.m_fSizeY = r.m_fPrevSizeY = r.m_fBaseSizeY * r.m_fOLSizeY;

    // Spreads the launches of one step over its duration: with dt 0.04 and four launches they are
    // moved ahead by 0, 0.01, 0.02 and 0.03 seconds of flight.
    const float u = static_cast<float>(c.k) * c.dt / static_cast<float>(c.count);
    fe.m_fX += u * r.m_fVelX;
    fe.m_fY += u * r.m_fVelY;
    // The previous position is placed one full step back along the velocity, since a new or reused
    // emitter has no valid one of its own.
    fe.m_fPrevX = fe.m_fX - c.dt * r.m_fVelX;
    fe.m_fPrevY = fe.m_fY - c.dt * r.m_fVelY;
    fe.m_fAngle = 0;

    const float v = fd.m_fSpinVar;
    float spinVar = 0;
    if (v != 0)
    {
        const double bound = static_cast<double>(Lv_TruncToInt(v)) + 1.0;
        // The difference of two draws lies symmetrically around 0. They stand in separate
        // statements because C++ does not fix which operand of a subtraction is evaluated first,
        // and the result depends on it.
        const float first = Draw(fe, bound);
        spinVar = first - Draw(fe, bound);
    }
    r.m_fBaseSpin = (spinVar + fd.m_fSpin) * p.m_fSpin;
    r.m_fSpin = r.m_fBaseSpin * r.m_fOLSpin;

    r.m_fBaseBounce = std::max(0.0f, VariationDraw(fe, fd.m_fBounce, fd.m_fBounceVar)) * p.m_fBounce;
    r.m_fBounce = r.m_fBaseBounce * r.m_fOLBounce;
    r.m_fBaseMotionRand = std::max(0.0f, VariationDraw(fe, fd.m_fMotionRand, fd.m_fMotionRandVar)) * p.m_fMotionRand * p.m_fZoom * r.m_fZoom;
    r.m_fMotionRand = r.m_fBaseMotionRand * r.m_fOLMotionRand;
    r.m_fBaseWeight = VariationDraw(fe, fd.m_fWeight, fd.m_fWeightVar) * p.m_fWeight * r.m_fZoom;
    r.m_fWeight = r.m_fBaseWeight * r.m_fOLWeight;

    r.m_fBaseNumber = fd.m_fEmNumber;
    r.m_fNumber = r.m_fBaseNumber * r.m_fOLNumber;

    fe.m_nTintR = p.m_nTintR;
    fe.m_nTintG = p.m_nTintG;
    fe.m_nTintB = p.m_nTintB;
    fe.RebuildSingleArray();
    fe.RebuildAddTimeArray();
}

// A dead free emitter of the template to reuse, or a new one; null when none can be had.
CEmitter* TakeFreeEmitter(CEmitter& parent, CEmitterType* tmpl)
{
    for (int i = 0; i < parent.m_arrFreeEmitters.GetSize(); ++i)
    {
        auto* fe = static_cast<CEmitter*>(parent.m_arrFreeEmitters[i]);
        // Written as a negation so that a NaN life counts as dead too.
        if (fe->m_bFreeEmitter && !(fe->m_fe.m_fLifeLeft > 0) && fe->m_pEmitterType == tmpl)
        {
            for (int j = 0; j < fe->m_arrParticles.GetSize(); ++j)
            {
                auto* particle = static_cast<CParticle*>(fe->m_arrParticles[j]);
                // Single particles left from the last flight are ended before the emitter starts
                // again; its other particles keep their remaining life.
                if (particle->m_bSingle)
                    particle->m_fLifeLeft = 0;
            }
            return fe;
        }
    }
    const int limit = Lv_GetSimulationLimits().m_nMaxParticles;
    // The limit counts all free emitters of the parent, living or dead and of every template.
    if (parent.m_arrFreeEmitters.GetSize() >= limit)
    {
        Lv_WarnLimit(parent, "free emitters", limit);
        return nullptr;
    }
    auto* fe = new (std::nothrow) CEmitter;
    if (fe == nullptr)
        return nullptr;
    fe->m_bFreeEmitter = 1;
    fe->m_bInProject = parent.m_bInProject;
    fe->m_pLayer = parent.m_pLayer;
    fe->m_fe.m_pParent = &parent;
    try
    {
        parent.m_arrFreeEmitters.Add(fe);
    }
    catch (const std::bad_alloc&)
    {
        // The array did not take the emitter, so nothing else would delete it.
        delete fe;
        return nullptr;
    }
    // Only a new emitter is seeded, from the parent's generator; a reused one carries on with its
    // own sequence.
    fe->SeedRand(parent.GetRand(0xFFFFFFFFu), 0, 0);
    return fe;
}
} // namespace

// Replaces fifteen key arrays with a single neutral key each: 1 for values that act as factors, 0
// for the angle.
void CEmitter::InitSuperEmitter()
{
    static const int RESET[] = {kEmLife,   kEmNumber,     kEmSizeX,  kEmSizeY,      kEmVelocity,
                                kEmWeight, kEmSpin,       kEmMotionRand, kEmBounce, kEmZoom,
                                kEmVisibility, kEmTint,   kEmBgBlend, kEmActive,    kEmAngle};
    for (const int id : RESET)
    {
        CLvObArray* keys = GetArrayFromIndex(id);
        ClearArray(keys);
        keys->Add(new CDataKey(id == kEmAngle ? 0.0f : 1.0f));
    }
    const int64_t now = Lv_GetHostServices().Time();
    // The second remainder keeps the seed from 0 to 15020 even for a negative time: -1 gives -1 +
    // 15021 = 15020.
    m_nSeed = static_cast<uint32_t>(((now % 15021) + 15021) % 15021);
    SeedRand(m_nSeed, 0, 0);
    GetRand(0xFFFFFFFFu);
    RebuildFEAddTimeArray();
}

void CEmitter::CopyArraysToEmitterType(CEmitterType* type)
{
    // Relies on the ids from kEmLife to kEmEmitRange being consecutive and on the type using the
    // same order, shifted by 208.
    for (int id = kEmLife; id <= kEmEmitRange; ++id)
        Lv_CopyDataArray(GetArrayFromIndex(id), type->GetArrayFromIndex(208 + id));
}

void CEmitter::AddFreeEmitters(float dt)
{
    if (m_fActive == 0)
        return;
    const int nTypes = m_arrEmitterTypes.GetSize();
    const int maxCount = Lv_GetSimulationLimits().m_nMaxParticles;
    for (int i = 0; i < nTypes; ++i)
    {
        auto* tmpl = static_cast<CEmitterType*>(m_arrEmitterTypes[i]);
        if (tmpl == nullptr)
            continue;
        const auto& fd = tmpl->m_free;
        UpdateFETimeSinceLastAdd(i, dt);
        // Counter and variation are shared by the templates, and the counter drops once per
        // template. With 3 templates a variation lasts for 30 further passes, which is ten steps.
        if (m_nFERateRedraw > 0)
        {
            --m_nFERateRedraw;
        }
        else
        {
            const float scaled = fd.m_fNumberVar * 100.0f;
            m_fFERateVariation = ::Draw(*this, Lv_TruncToInt(scaled)) / 100.0f - 0.5f * fd.m_fNumberVar;
            m_nFERateRedraw = 10 * nTypes;
        }
        const float rate = std::max(0.0f, fd.m_fNumber + m_fFERateVariation) * m_fNumber;
        // Time must not pile up while the rate is 0, or a burst would follow once it rises again.
        if (rate == 0)
            ResetFETimeSinceLastAdd(i);
        const int count = std::min(Lv_TruncToInt(GetFETimeSinceLastAdd(i) * rate), maxCount);
        // Takes off only the time the launches used up and carries the rest over: 0.05 seconds at
        // a rate of 50 gives 2 launches, uses 0.04 and keeps 0.01. A count above 0 implies a rate
        // above 0, so the division holds.
        if (count > 0)
            UpdateFETimeSinceLastAdd(i, -(static_cast<float>(count) / rate));
        for (int k = 0; k < count; ++k)
        {
            CEmitter* fe = TakeFreeEmitter(*this, tmpl);
            // At the limit or without memory the whole step ends here, for the remaining templates
            // as well.
            if (fe == nullptr)
                return;
            fe->m_fRandom = static_cast<float>(GetRand(200)) / 100.0f - 1.0f;
            LaunchContext c{*this, *tmpl, *fe, dt, count, k};
            InitFreeEmitter(c);
        }
    }
}
