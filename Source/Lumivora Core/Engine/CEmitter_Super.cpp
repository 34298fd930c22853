// Super emitters: the launch of free emitters, each a full emitter that flies on its own and
// emits the particles of its template. Every draw that shapes a free emitter comes from the
// emitters' and templates' own generators (except the few the global sources make, as for
// particles), so a reseeded super emitter launches the same free emitters again.
#include "CDataKey.h"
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

// A bound for GetRand from a computed value: NaN, negative and zero bounds give 0 (no draw),
// and no bound reaches the all-ones value that means "the whole word".
uint32_t RandBound(double n)
{
    // Phrased as a negated >= because comparisons with NaN are false, which sends NaN here; a
    // fraction such as 0.5 ends here too.
    if (!(n >= 1.0))
        return 0;
    // Must precede the cast, since converting a double outside the range of uint32_t is undefined;
    // infinity is caught here as well.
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
    // The draw is in hundredths and centred on base: w = 2 gives a bound of 201, and a draw of 150
    // yields base + 1.5 - 1, that is base + 0.5.
    const float scaled = w * 100.0f;
    return base + Draw(g, static_cast<double>(Lv_TruncToInt(scaled)) + 1.0) / 100.0f - 0.5f * w;
}

struct LaunchContext
{
    CEmitter& parent;
    CEmitterType& tmpl;
    CEmitter& fe;
    float dt;
    int count;
    int k;
};

// Draws on fe share one generator, so adding, removing or reordering one changes the values that
// follow it and the launches a given seed produces.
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
    // With no horizontal movement, 200 replaces an infinite slope and selects the vertical branch:
    // for dy = 10 the bound is 11, and a draw of 5 moves y back by 5 and x by only 0.025.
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

    const LvShapeOffset off = Lv_ShapeOffset(p, [&fe](double bound) { return Draw(fe, bound); });
    if (p.m_nShape == kShapeEllipse || p.m_nShape == kShapeLine)
        r.m_fEmitParam = off.param;
    if (off.segment >= 0)
        fe.m_nFESegment = off.segment;
    // The mask is tested before the turn below. A masked launch is marked dead, yet the function
    // runs on and still makes its remaining draws.
    if (p.m_nShape == kShapeArea && p.m_bMask && p.m_bInProject && p.MaskedAtPoint(x + off.ox, y + off.oy))
        r.m_fLifeLeft = 0;
    x += off.ox;
    y += off.oy;
    if (p.m_nShape != kShapePoint)
    {
        const int bound = std::abs(Lv_TruncToInt(p.m_fAngleStep * 100.0f) % 360);
        float s = Draw(fe, bound) / 100.0f;
        if (p.m_fAngleStep < 0)
            s = -s;
        float rx, ry;
        Lv_RotatePoint(x - p.m_fX, y - p.m_fY, p.m_fAngle - s, rx, ry);
        x = p.m_fX + rx;
        y = p.m_fY + ry;
    }
    fe.m_fX = x;
    fe.m_fY = y;

    // The m_fOL factors multiplied in below are not set in this function, so this call has to stay
    // ahead of their first use.
    fe.UpdatePropsOverLife();

    // Clamped before scaling so that variation cannot turn the speed negative: velocity 1 with
    // variation 4 and a draw of 0 gives -1, which becomes 0.
    const float speed =
        std::max(0.0f, VariationDraw(fe, fd.m_fVelocity, fd.m_fVelocityVar)) * p.m_fVelocity * r.m_fZoom;
    // The range's random part comes from the free emitter's generator on lines and ellipses,
    // from the template's on points and areas.
    const LvBirthDirection d{p.m_fEmitAngle, p.m_fEmitRange, off.sx, off.sy, fe.m_fX, fe.m_fY, c.k, c.count};
    CEmitterType& tmpl = c.tmpl;
    const float dir = Lv_BirthDirection(
        p, d, [&fe](double bound) { return Draw(fe, bound); },
        [&tmpl](double bound) { return static_cast<float>(tmpl.GetRand(RandBound(bound))); });
    r.m_fBaseVelY = r.m_fVelY = std::sin(dir) * speed;
    r.m_fBaseVelX = r.m_fVelX = std::cos(dir) * speed;
    r.m_fVelX *= r.m_fOLVelocity;
    r.m_fVelY *= r.m_fOLVelocity;

    const float offset = VariationDraw(fe, 0, fd.m_fSizeXVar);
    r.m_fBaseSizeX = std::max(0.0f, offset + fd.m_fEmSizeX) * p.m_fSizeX;
    // With the size locked, Y takes the offset drawn for X and makes no draw of its own, so the
    // lock also shifts the later draws.
    const float sizeY = c.tmpl.m_bSizeLocked
                            ? offset + fd.m_fEmSizeY
                            : std::max(0.0f, VariationDraw(fe, fd.m_fEmSizeY, fd.m_fSizeYVar));
    r.m_fBaseSizeY = sizeY * p.m_fSizeY;
    r.m_fSizeX = r.m_fPrevSizeX = r.m_fBaseSizeX * r.m_fOLSizeX;
    r.m_fSizeY = r.m_fPrevSizeY = r.m_fBaseSizeY * r.m_fOLSizeY;

    // Spreads the launches evenly over the step: with dt = 1 and count = 4 they start 0, 0.25, 0.5
    // and 0.75 of a step along their flight.
    const float u = static_cast<float>(c.k) * c.dt / static_cast<float>(c.count);
    fe.m_fX += u * r.m_fVelX;
    fe.m_fY += u * r.m_fVelY;
    // One whole step back along the velocity, so that a reused emitter does not appear to have
    // jumped here from where it last stood.
    fe.m_fPrevX = fe.m_fX - c.dt * r.m_fVelX;
    fe.m_fPrevY = fe.m_fY - c.dt * r.m_fVelY;
    fe.m_fAngle = 0;

    const float v = fd.m_fSpinVar;
    float spinVar = 0;
    if (v != 0)
    {
        const double bound = static_cast<double>(Lv_TruncToInt(v)) + 1.0;
        // Drawn in its own statement because the operands of a subtraction have no fixed
        // evaluation order. The difference lies around 0: draws of 70 and 20 give 50.
        const float first = Draw(fe, bound);
        spinVar = first - Draw(fe, bound);
    }
    r.m_fBaseSpin = (spinVar + fd.m_fSpin) * p.m_fSpin;
    r.m_fSpin = r.m_fBaseSpin * r.m_fOLSpin;

    r.m_fBaseBounce = std::max(0.0f, VariationDraw(fe, fd.m_fBounce, fd.m_fBounceVar)) * p.m_fBounce;
    r.m_fBounce = r.m_fBaseBounce * r.m_fOLBounce;
    r.m_fBaseMotionRand = std::max(0.0f, VariationDraw(fe, fd.m_fMotionRand, fd.m_fMotionRandVar)) *
                          p.m_fMotionRand * p.m_fZoom * r.m_fZoom;
    r.m_fMotionRand = r.m_fBaseMotionRand * r.m_fOLMotionRand;
    r.m_fBaseWeight = VariationDraw(fe, fd.m_fWeight, fd.m_fWeightVar) * p.m_fWeight * r.m_fZoom;
    r.m_fWeight = r.m_fBaseWeight * r.m_fOLWeight;

    // Takes neither variation nor a factor from the parent, whose own m_fNumber scales the launch
    // rate in AddFreeEmitters instead.
    r.m_fBaseNumber = fd.m_fEmNumber;
    r.m_fNumber = r.m_fBaseNumber * r.m_fOLNumber;

    fe.m_nTintR = p.m_nTintR;
    fe.m_nTintG = p.m_nTintG;
    fe.m_nTintB = p.m_nTintB;
    // Both rebuilds read m_pEmitterType, set at the top, and replace the records left by an
    // earlier flight.
    fe.RebuildSingleArray();
    fe.RebuildAddTimeArray();
}

// A dead free emitter of the template to reuse, or a new one; null when none can be had.
CEmitter* TakeFreeEmitter(CEmitter& parent, CEmitterType* tmpl)
{
    for (int i = 0; i < parent.m_arrFreeEmitters.GetSize(); ++i)
    {
        auto* fe = static_cast<CEmitter*>(parent.m_arrFreeEmitters[i]);
        if (fe->m_bFreeEmitter && !(fe->m_fe.m_fLifeLeft > 0) && fe->m_pEmitterType == tmpl)
        {
            for (int j = 0; j < fe->m_arrParticles.GetSize(); ++j)
            {
                auto* particle = static_cast<CParticle*>(fe->m_arrParticles[j]);
                if (particle->m_bSingle)
                    particle->m_fLifeLeft = 0;
            }
            return fe;
        }
    }
    // The limit counts dead free emitters too, as they stay in the list until reused or deleted.
    const int limit = Lv_GetSimulationLimits().m_nMaxParticles;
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
        // Until Add succeeds nothing else owns the emitter, hence the delete when it throws.
        parent.m_arrFreeEmitters.Add(fe);
    }
    catch (const std::bad_alloc&)
    {
        delete fe;
        return nullptr;
    }
    // Only a new emitter is seeded, at the cost of one parent draw; a reused one continues its own
    // sequence.
    fe->SeedRand(parent.GetRand(0xFFFFFFFFu), 0, 0);
    return fe;
}
} // namespace

uint32_t Lv_NewSuperEmitterSeed(unsigned short bound)
{
    // A 64-bit linear congruential generator (Knuth's MMIX constants), high half as output.
    static uint64_t state = 0x5DEECE66Dull;
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    if (bound == 0)
        return 0;
    return static_cast<uint32_t>((state >> 33) % bound);
}

void CEmitter::InitSuperEmitter()
{
    // Each curve is left with one neutral key: 1 for the values used as factors, 0 for the angle.
    static const int RESET[] = {kEmLife,       kEmNumber, kEmSizeX,      kEmSizeY,  kEmVelocity,
                                kEmWeight,     kEmSpin,   kEmMotionRand, kEmBounce, kEmZoom,
                                kEmVisibility, kEmTint,   kEmBgBlend,    kEmActive, kEmAngle};
    for (const int id : RESET)
    {
        CLvObArray* keys = GetArrayFromIndex(id);
        ClearArray(keys);
        keys->Add(new CDataKey(id == kEmAngle ? 0.0f : 1.0f));
    }
    const int64_t now = Lv_GetHostServices().Time();
    // The second modulo keeps a negative time in range: -1 becomes 15020, and the seed is always 0
    // to 15020.
    m_nSeed = static_cast<uint32_t>(((now % 15021) + 15021) % 15021);
    SeedRand(m_nSeed, 0, 0);
    GetRand(0xFFFFFFFFu);
    RebuildFEAddTimeArray();
}

void CEmitter::CopyArraysToEmitterType(CEmitterType* type)
{
    // Relies on the codes from kEmLife to kEmEmitRange being consecutive and on the template's
    // matching codes lying exactly 208 higher.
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
        // One countdown and one variation serve all templates. Each visit counts one down, so with
        // 2 templates 20 visits, about 10 calls, pass between draws.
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
        // Without this, time gathered while the rate is 0 would burst out as launches once it
        // rises.
        if (rate == 0)
            ResetFETimeSinceLastAdd(i);
        const float owed = GetFETimeSinceLastAdd(i) * rate;
        const int count = std::isfinite(owed) ? std::min(Lv_TruncToInt(owed), maxCount) : 0;
        // Pays only for whole launches and carries the rest over: 3 of time at rate 0.4 owes 1.2,
        // so one launch uses 2.5 and 0.5 remains. A positive count also guarantees a nonzero
        // divisor.
        if (count > 0)
            UpdateFETimeSinceLastAdd(i, -(static_cast<float>(count) / rate));
        for (int k = 0; k < count; ++k)
        {
            CEmitter* fe = TakeFreeEmitter(*this, tmpl);
            // Ends the call for the remaining templates too; the time for this template's count
            // has already been deducted.
            if (fe == nullptr)
                return;
            fe->m_fRandom = static_cast<float>(GetRand(200)) / 100.0f - 1.0f;
            LaunchContext c{*this, *tmpl, *fe, dt, count, k};
            InitFreeEmitter(c);
        }
    }
}
