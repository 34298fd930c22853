// The emitter's own generator and its per-type bookkeeping: emission timers and the records of
// single-particle types.
#include "CAddTime.h"
#include "CDataKey.h"
#include "CEmitter.h"
#include "CSingle.h"
#include "LvSettings.h"

// Keeps the emitter state that emission reads: three words of random generator, one timer per
// particle-type index, and the records of single types. SeedRand and GetRand work on a temporary
// CTripleRand and copy its words back, so successive draws continue one sequence. The timers exist
// twice, in the emitter and in m_fe, and both sets go through the same helpers. Records in
// m_arrSingles are matched to a type by pointer, and several may share one type.
void CEmitter::SeedRand(uint32_t a, uint32_t b, uint32_t c)
{
    CTripleRand r;
    r.SeedRand(a, b, c);
    m_nRandA = r.m_nRandA;
    m_nRandB = r.m_nRandB;
    m_nRandC = r.m_nRandC;
}

uint32_t CEmitter::GetRand(uint32_t n)
{
    CTripleRand r = Generator();
    const uint32_t value = r.GetRand(n);
    m_nRandA = r.m_nRandA;
    m_nRandB = r.m_nRandB;
    m_nRandC = r.m_nRandC;
    return value;
}

namespace
{
CAddTime* TimerAt(const CLvObArray& timers, int i)
{
    // An index outside the array gives null, which turns updates and resets into no-ops and makes
    // the time read as 0.
    return i >= 0 && i < timers.GetSize() ? static_cast<CAddTime*>(timers[i]) : nullptr;
}

void AddTime(const CLvObArray& timers, int i, float dt)
{
    if (CAddTime* t = TimerAt(timers, i))
    {
        t->m_fTimeSinceLastAdd += dt;
        // AddParticles passes a negative dt to pay for births; rounding there must not leave the
        // timer below zero.
        if (t->m_fTimeSinceLastAdd < 0)
            t->m_fTimeSinceLastAdd = 0;
    }
}

void ResetTime(const CLvObArray& timers, int i)
{
    if (CAddTime* t = TimerAt(timers, i))
        t->m_fTimeSinceLastAdd = 0;
}

float TimeOf(const CLvObArray& timers, int i)
{
    const CAddTime* t = TimerAt(timers, i);
    return t ? t->m_fTimeSinceLastAdd : 0.0f;
}
} // namespace

void CEmitter::UpdateTimeSinceLastAdd(int i, float dt)
{
    AddTime(m_arrAddTimes, i, dt);
}

void CEmitter::ResetTimeSinceLastAdd(int i)
{
    ResetTime(m_arrAddTimes, i);
}

float CEmitter::GetTimeSinceLastAdd(int i) const
{
    return TimeOf(m_arrAddTimes, i);
}

void CEmitter::UpdateFETimeSinceLastAdd(int i, float dt)
{
    AddTime(m_fe.m_arrAddTimes, i, dt);
}

void CEmitter::ResetFETimeSinceLastAdd(int i)
{
    ResetTime(m_fe.m_arrAddTimes, i);
}

float CEmitter::GetFETimeSinceLastAdd(int i) const
{
    return TimeOf(m_fe.m_arrAddTimes, i);
}

int CEmitter::SingleAdded(const CEmParticleType* type) const
{
    for (int i = 0; i < m_arrSingles.GetSize(); ++i)
    {
        const CSingle* single = static_cast<const CSingle*>(m_arrSingles[i]);
        if (single->m_pType == type)
            return single->m_bAdded;
    }
    return 0;
}

int CEmitter::SinglesOfThisType(const CEmParticleType* type) const
{
    int count = 0;
    for (int i = 0; i < m_arrSingles.GetSize(); ++i)
    {
        if (static_cast<const CSingle*>(m_arrSingles[i])->m_pType == type)
            ++count;
    }
    return count;
}

// Marks every record of the type, which is why SingleAdded may answer from the first match.
void CEmitter::SetSingleFlag(const CEmParticleType* type, int flag)
{
    for (int i = 0; i < m_arrSingles.GetSize(); ++i)
    {
        CSingle* single = static_cast<CSingle*>(m_arrSingles[i]);
        if (single->m_pType == type)
            single->m_bAdded = flag;
    }
}

float CEmitter::CalcSingleLife() const
{
    // A frame rate of 0 cannot come from the settings dialog; it is kept from dividing.
    const float fps = m_appSettings.m_nFps > 0 ? float(m_appSettings.m_nFps) : 1.0f;
    const int frame = m_appSettings.m_nCurrentFrame;
    for (int i = 1; i < m_arrActive.GetSize(); ++i)
    {
        const CDataKey* first = static_cast<const CDataKey*>(m_arrActive[i - 1]);
        const CDataKey* second = static_cast<const CDataKey*>(m_arrActive[i]);
        if (first->m_nFrame <= frame && frame <= second->m_nFrame)
        {
            // The key that opens the interval decides. Keys at frames 10 and 40 with a positive
            // first value give 30 / 30 = 1 second at 30 fps.
            if (first->m_fValue > 0)
                return float(second->m_nFrame - first->m_nFrame) / fps;
            break;
        }
    }
    // Outside the keys, or in an interval whose first value is not positive, the life is 10000
    // frames.
    return 10000.0f / fps;
}
