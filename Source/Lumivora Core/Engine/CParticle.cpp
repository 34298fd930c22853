#include "CParticle.h"

#include <cmath>

#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CEmParticleType.h"
#include "LvCurves.h"
#include "LvRandom.h"
#include "LvSimulation.h"

namespace
{
CColorPoint* ColorStop(const CEmParticleType* type, int i)
{
    return static_cast<CColorPoint*>(type->m_arrColorPoints[i]);
}

CAlphaPoint* AlphaStop(const CEmParticleType* type, int i)
{
    return static_cast<CAlphaPoint*>(type->m_arrAlphaPoints[i]);
}

// One gradient's view of a particle: its stop bookkeeping and the stop positions, so that
// colour and alpha share the stepping.
struct GradientCursor
{
    int& nCyclesLeft;
    int nCycles;
    unsigned char& nIndex;
    unsigned char nLast;
    float& fTime;
    int nStops;
};

// The next span to run: returns the stop index a the span starts at (b = a + 1) with the
// span's duration, or -1 when the gradient has no span left in this pass. Spans of zero
// duration (stops on one position, a last stop at 0, a life of 0) are passed over: the
// particle arrives at their end at once instead of dividing by zero. onArrive(i) is called
// for every stop the particle moves onto.
template <class TPos, class TArrive>
int NextSpan(GradientCursor& g, float life, TPos pos, TArrive onArrive, float* duration)
{
    const int last = g.nLast < g.nStops ? g.nLast : g.nStops - 1;
    const float seg = life / static_cast<float>(g.nCycles + 1);
    const float done = static_cast<float>(g.nCycles - g.nCyclesLeft);
    const float lastPos = pos(last);
    while (true)
    {
        const int i = g.nIndex;
        if (i >= last)
            return -1;
        const float frac = lastPos > 0 ? pos(i + 1) / lastPos : 1.0f;
        g.fTime = life - done * seg - seg * frac;
        const float t = lastPos > 0 ? (pos(i + 1) - pos(i)) * seg / lastPos : 0.0f;
        ++g.nIndex;
        if (t > 0 && std::isfinite(t))
        {
            onArrive(i);
            *duration = t;
            return i;
        }
        onArrive(i + 1);
    }
}

// Step 1 of both rate updates: at the last stop, wrap to stop 0 while cycles are left.
// Returns false when nothing more happens.
template <class TWrap>
bool WrapIfDone(GradientCursor& g, TWrap wrap)
{
    const int last = g.nLast < g.nStops ? g.nLast : g.nStops - 1;
    if (last < 0)
        return false;
    if (last > g.nIndex)
        return true;
    if (g.nCyclesLeft < 1)
        return false;
    --g.nCyclesLeft;
    g.nIndex = 0;
    wrap();
    return last != 0;
}
} // namespace

CParticle::CParticle()
{
    DrawRandom();
}

void CParticle::DrawRandom()
{
    m_fRandom = static_cast<float>(Lv_random(200)) / 100.0f - 1.0f;
}

float CParticle::GetAge() const
{
    if (!(m_fLife > 0) || !std::isfinite(m_fLife))
        return 0;
    return (m_fLife - m_fLifeLeft) / m_fLife;
}

void CParticle::UpdateColorRates()
{
    const CEmParticleType* type = m_pType;
    if (type == nullptr)
        return;
    GradientCursor g{m_nColorCyclesLeft, m_nColorCycles, m_nColorIndex,
                     m_nColorLast,       m_fColorTime,   type->m_arrColorPoints.GetSize()};
    auto setColor = [this, type](int i) {
        const CColorPoint* stop = ColorStop(type, i);
        m_nR = stop->m_byRed;
        m_nG = stop->m_byGreen;
        m_nB = stop->m_byBlue;
    };
    if (!WrapIfDone(g, [&] { setColor(0); }))
        return;
    float t = 0;
    const int a = NextSpan(
        g, m_fLife, [type](int i) { return ColorStop(type, i)->m_fPos; }, setColor, &t);
    if (a < 0)
    {
        m_fRateR = m_fRateG = m_fRateB = 0;
        return;
    }
    const CColorPoint* sa = ColorStop(type, a);
    const CColorPoint* sb = ColorStop(type, a + 1);
    m_fRateR = static_cast<float>(static_cast<int>(sb->m_byRed) - static_cast<int>(sa->m_byRed)) / t;
    m_fRateG = static_cast<float>(static_cast<int>(sb->m_byGreen) - static_cast<int>(sa->m_byGreen)) / t;
    m_fRateB = static_cast<float>(static_cast<int>(sb->m_byBlue) - static_cast<int>(sa->m_byBlue)) / t;
}

void CParticle::UpdateAlphaRates()
{
    const CEmParticleType* type = m_pType;
    if (type == nullptr)
        return;
    GradientCursor g{m_nAlphaCyclesLeft, m_nAlphaCycles, m_nAlphaIndex,
                     m_nAlphaLast,       m_fAlphaTime,   type->m_arrAlphaPoints.GetSize()};
    if (!WrapIfDone(g, [&] { m_nA = AlphaStop(type, 0)->m_byAlpha; }))
        return;
    // Arriving at a stop leaves the alpha running on from its current value, except where a
    // span of no duration is jumped over: its end value is where the alpha would have been.
    float t = 0;
    const int a = NextSpan(
        g, m_fLife, [type](int i) { return AlphaStop(type, i)->m_fPos; },
        [this, type, &g](int i) {
            if (i > 0 && i == g.nIndex)
                m_nA = AlphaStop(type, i)->m_byAlpha;
        },
        &t);
    if (a < 0)
    {
        m_fRateA = 0;
        return;
    }
    m_fRateA = static_cast<float>(static_cast<int>(AlphaStop(type, a + 1)->m_byAlpha) -
                                  static_cast<int>(AlphaStop(type, a)->m_byAlpha)) /
               t;
}

void CParticle::PickRandomColor()
{
    const CEmParticleType* type = m_pType;
    if (type == nullptr)
        return;
    const int n = type->m_arrColorPoints.GetSize();
    const int na = type->m_arrAlphaPoints.GetSize();
    if (n < 1)
        return;
    auto setColor = [this](const CColorPoint* c) {
        m_nR = c->m_byRed;
        m_nG = c->m_byGreen;
        m_nB = c->m_byBlue;
    };
    auto firstAlpha = [this, type, na] {
        if (na > 0)
            m_nA = AlphaStop(type, 0)->m_byAlpha;
    };
    if (n == 1)
    {
        setColor(ColorStop(type, 0));
        firstAlpha();
        return;
    }
    if (type->m_bRandomStopOnly)
    {
        const int k = Lv_RandomBelow(n);
        setColor(ColorStop(type, k));
        if (type->m_bLinkAlpha && na > 0)
            m_nA = AlphaStop(type, k < na ? k : na - 1)->m_byAlpha;
        else
            firstAlpha();
        return;
    }

    setColor(ColorStop(type, n - 1));
    const float t =
        static_cast<float>(Lv_RandomBelow(Lv_TruncToInt(ColorStop(type, n - 1)->m_fPos * 1000.0f))) / 1000.0f;
    // A channel between stops a and b at position t; a span of no length takes b's value.
    auto lerp = [t](int ca, int cb, float pa, float pb) {
        if (!(pb > pa))
            return cb;
        return Lv_TruncToInt(static_cast<float>(ca) + static_cast<float>(cb - ca) / (pb - pa) * (t - pa));
    };
    for (int i = 1; i < n; ++i)
    {
        const CColorPoint* b = ColorStop(type, i);
        if (b->m_fPos >= t)
        {
            const CColorPoint* a = ColorStop(type, i - 1);
            m_nR = static_cast<unsigned char>(lerp(a->m_byRed, b->m_byRed, a->m_fPos, b->m_fPos));
            m_nG = static_cast<unsigned char>(lerp(a->m_byGreen, b->m_byGreen, a->m_fPos, b->m_fPos));
            m_nB = static_cast<unsigned char>(lerp(a->m_byBlue, b->m_byBlue, a->m_fPos, b->m_fPos));
            break;
        }
    }
    if (!type->m_bLinkAlpha)
    {
        firstAlpha();
        return;
    }
    for (int i = 1; i < na; ++i)
    {
        const CAlphaPoint* b = AlphaStop(type, i);
        if (b->m_fPos >= t)
        {
            const CAlphaPoint* a = AlphaStop(type, i - 1);
            m_nA = static_cast<unsigned char>(lerp(a->m_byAlpha, b->m_byAlpha, a->m_fPos, b->m_fPos));
            break;
        }
    }
}

void CParticle::UpdatePropsOverLife()
{
    CEmParticleType* type = m_pType;
    if (type == nullptr)
        return;
    const float age = GetAge();
    LvFlatCurve* curves = type->m_olCurves;
    m_fOLSizeX = curves[0].ValueOL(type->m_arrOLSizeX, age);
    m_fOLSizeY = curves[1].ValueOL(type->m_arrOLSizeY, age);
    m_fOLVelocity = curves[2].ValueOL(type->m_arrOLVelocity, age);
    m_fOLWeight = curves[3].ValueOL(type->m_arrOLWeight, age) - 1.0f;
    m_fOLSpin = curves[4].ValueOL(type->m_arrOLSpin, age) - 1.0f;
    m_fOLMotionRand = curves[5].ValueOL(type->m_arrOLMotionRand, age);
    m_fOLBounce = curves[6].ValueOL(type->m_arrOLBounce, age);
}
