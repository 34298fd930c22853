#include "CLayerSimulator.h"

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "LvRandom.h"
#include "LvSettings.h"

#include <algorithm>
#include <atomic>

namespace
{
std::atomic<std::uint64_t> gFramesStepped{0};

// The particle types' key-colour cursors are shared run-time state of a template; a
// re-simulation that does not pass the emitter's first Active key (a coarse step over it)
// would otherwise inherit them from whatever ran before.
void ResetKeyColors(CEmitterType* tmpl)
{
    if (tmpl == nullptr)
        return;
    for (int i = 0; i < tmpl->m_arrParticleTypes.GetSize(); ++i)
    {
        auto* type = static_cast<CEmParticleType*>(tmpl->m_arrParticleTypes[i]);
        type->m_nKeyColorIndex = 0;
        type->m_nKeyColorCount = 0;
    }
}
} // namespace

CLayerSimulator::CLayerSimulator(std::vector<CEmitter*> emitters, SceneHooks hooks)
    : m_arrEmitters(std::move(emitters)), m_hooks(std::move(hooks))
{
}

std::uint64_t CLayerSimulator::FramesStepped()
{
    return gFramesStepped.load(std::memory_order_relaxed);
}

int CLayerSimulator::ResimulationStep(int quality, bool outputRunning)
{
    if (outputRunning)
        return 1;
    return 17 - std::clamp(quality, 0, 16);
}

std::vector<CLayerSimulator::Sample> CLayerSimulator::Schedule(int target, int step)
{
    std::vector<Sample> samples;
    if (target < 0)
        return samples;
    if (step < 1)
        step = 1;
    int f = 0;
    while (true)
    {
        samples.emplace_back(f, step);
        if (f + step > target)
            step = target - f;
        if (step == 0)
            step = 1;
        f += step;
        if (f > target)
            break;
    }
    return samples;
}

void CLayerSimulator::ResetEmitter(CEmitter& e, int target)
{
    Lv_srand(e.m_nSeed);
    Lv_csrand(0);
    e.KillAllParticles();
    // The records go too: which dead record a birth reuses depends on the pool's size and
    // order, so a pool left over from an earlier run would hand out the same particles in a
    // different draw order.
    e.RemoveDeadParticles();
    e.m_nPoolCursor = 0;
    e.m_nRateRedraw = 0;
    e.m_nPointCursor = 0;
    e.m_nRowCursor = 0;
    e.m_nFERateRedraw = 0;
    e.m_nFreeEmitterCount = 0;
    e.m_nMaskHoldCount = 0;
    ResetKeyColors(e.m_pEmitterType);
    // The times since the last birth are cleared twice. Before frame 0, where a pre-run
    // already emits: left from the frame the last simulation reached, they would time its
    // births differently from the first simulation after a load, which finds them cleared.
    // After it, as renders always have: what the pre-run left over is dropped.
    e.RebuildAddTimeArray();
    if (e.m_bSuperEmitter)
        e.RebuildFEAddTimeArray();
    e.UpdateActivateFrame(target);
    e.GotoFrame(0, 1, 1.0f);
    e.m_fPrevX = e.m_fX;
    e.m_fPrevY = e.m_fY;
    e.RebuildAddTimeArray();
    if (e.m_bSuperEmitter)
        e.RebuildFEAddTimeArray();
}

int CLayerSimulator::SimulateTo(int target, int step)
{
    const int savedFields = m_appSettings.m_nFields;
    m_appSettings.m_nFields = 0;

    for (CEmitter* e : m_arrEmitters)
    {
        // Free emitters reused after a jump would draw other numbers than new ones do, so a
        // re-simulation starts without any.
        if (e->m_bSuperEmitter)
        {
            for (int i = 0; i < e->m_arrFreeEmitters.GetSize(); ++i)
                delete static_cast<CEmitter*>(e->m_arrFreeEmitters[i]);
            e->m_arrFreeEmitters.RemoveAll();
        }
    }
    if (m_hooks.fnLayerToFrame)
        m_hooks.fnLayerToFrame(target);

    for (CEmitter* e : m_arrEmitters)
    {
        if (e->m_bSuperEmitter)
        {
            e->SeedRand(e->m_nSeed, e->m_nSeed, e->m_nSeed);
            for (int i = 0; i < e->m_arrEmitterTypes.GetSize(); ++i)
            {
                auto* tmpl = static_cast<CEmitterType*>(e->m_arrEmitterTypes[i]);
                tmpl->SeedRand(e->GetRand(0xFFFFFFFFu), 0, 0);
                ResetKeyColors(tmpl);
            }
        }
        // Activation follows the samples, as it follows the frames of playback: an emitter
        // switched off and on again pre-runs at each switch-on it passes, so a jump lands
        // where playing would.
        ResetEmitter(*e, 0);
    }

    int reached = target;
    for (const Sample& s : Schedule(target, step))
    {
        m_appSettings.m_nCurrentFrame = s.first;
        for (CEmitter* e : m_arrEmitters)
        {
            e->UpdateActivateFrame(s.first);
            e->GotoFrame(s.first, 1, 1.0f);
            e->Update(s.second, 0);
        }
        gFramesStepped.fetch_add(static_cast<std::uint64_t>(s.second), std::memory_order_relaxed);
        if (m_hooks.fnObjectsToFrame)
            m_hooks.fnObjectsToFrame(s.first);
        if (m_hooks.fnContinue && s.first < target && !m_hooks.fnContinue(s.first))
        {
            reached = s.first;
            break;
        }
    }

    m_appSettings.m_nCurrentFrame = reached;
    m_appSettings.m_nFields = savedFields;
    return reached;
}

void CLayerSimulator::PlayFrame(int frame, int noHalfStep)
{
    m_appSettings.m_nCurrentFrame = frame;
    for (CEmitter* e : m_arrEmitters)
    {
        e->UpdateActivateFrame(frame);
        e->GotoFrame(frame, 1, 1.0f);
        e->Update(1, noHalfStep);
    }
    gFramesStepped.fetch_add(1, std::memory_order_relaxed);
    if (m_hooks.fnObjectsToFrame)
        m_hooks.fnObjectsToFrame(frame);
}
