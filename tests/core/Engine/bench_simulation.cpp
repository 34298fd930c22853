// Simulation throughput: particle steps per second of one emitter with 10,000 live particles
// on curved over-life keys, and the time a jump to frame 300 takes at the best and the
// coarsest re-simulation quality.
#include "CLayerSimulator.h"
#include "LvCurves.h"
#include "support_sim.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kLive = 10000;

// Over-life curves with a curved middle key, so that every evaluation walks a Bezier segment.
void CurveOverLife(CLvObArray& keys, float a, float b, float c)
{
    SimSetLifeKeys(keys, {{0, a}, {0.4f, b}, {1, c}});
    Lv_MakeControlsNonlinear(&keys, keys[1]);
}

void BM_ParticleSteps(benchmark::State& state)
{
    SimFixture fx;
    CEmitterType* tmpl = fx.NewTemplate();
    CEmParticleType* type = tmpl->GetParticleType(0);
    SimSetConstant(type->m_arrLife, 1e6f); // nobody dies while we measure
    SimSetConstant(type->m_arrNumber, kLive * 30.0f);
    SimSetConstant(type->m_arrWeight, 0.2f);
    SimSetConstant(type->m_arrSpin, 30);
    SimSetConstant(type->m_arrMotionRand, 5);
    CurveOverLife(type->m_arrOLSizeX, 0.2f, 1.6f, 0.5f);
    CurveOverLife(type->m_arrOLSizeY, 0.2f, 1.6f, 0.5f);
    CurveOverLife(type->m_arrOLVelocity, 1.0f, 0.6f, 1.2f);
    CurveOverLife(type->m_arrOLWeight, 2.0f, 1.5f, 2.0f);
    CurveOverLife(type->m_arrOLSpin, 2.0f, 1.0f, 0.0f);
    CurveOverLife(type->m_arrOLMotionRand, 1.0f, 0.5f, 1.0f);
    CurveOverLife(type->m_arrOLBounce, 1.0f, 1.0f, 1.0f);
    type->m_arrColorPoints.Add(new CColorPoint(255, 0, 0));
    static_cast<CColorPoint*>(type->m_arrColorPoints[1])->m_fPos = 1;
    CEmitter* e = fx.NewEmitter(tmpl);
    e->GotoFrame(0, 1, 1.0f);
    e->Update(1, 0);
    e->m_bNoEmission = 1;
    if (SimFixture::LiveCount(*e) < kLive)
    {
        state.SkipWithError("the emitter did not fill its pool");
        return;
    }
    for (auto _ : state)
        e->Update(1, 0);
    state.SetItemsProcessed(state.iterations() * SimFixture::LiveCount(*e));
    state.counters["live"] = SimFixture::LiveCount(*e);
}
BENCHMARK(BM_ParticleSteps)->Unit(benchmark::kMicrosecond);

// A layer of a moving point emitter, an area, an ellipse and a super emitter.
void BM_JumpToFrame300(benchmark::State& state)
{
    const int quality = static_cast<int>(state.range(0));
    SimFixture fx;
    CEmitterType* a = fx.NewTemplate(2);
    for (int i = 0; i < 2; ++i)
    {
        CEmParticleType* t = a->GetParticleType(i);
        SimSetConstant(t->m_arrNumber, 300);
        SimSetConstant(t->m_arrLife, 3);
        SimSetConstant(t->m_arrLifeVar, 1);
        SimSetConstant(t->m_arrMotionRand, 5);
        CurveOverLife(t->m_arrOLSizeX, 0.2f, 1.6f, 0.5f);
    }
    CEmitter* point = fx.NewEmitter(a, 100, 100);
    CEmitterType* b = fx.NewTemplate();
    SimSetConstant(b->GetParticleType(0)->m_arrNumber, 2000);
    SimSetConstant(b->GetParticleType(0)->m_arrLife, 2);
    CEmitter* area = fx.NewEmitter(b, 300, 300);
    area->m_nShape = kShapeArea;
    SimSetConstant(area->m_arrWidth, 100);
    SimSetConstant(area->m_arrHeight, 100);
    CEmitterType* c = fx.NewTemplate();
    SimSetConstant(c->GetParticleType(0)->m_arrNumber, 200);
    CEmitter* ellipse = fx.NewEmitter(c, 250, 250);
    ellipse->m_nShape = kShapeEllipse;
    CEmitterType* freeTemplate = fx.NewTemplate();
    SimSetConstant(freeTemplate->GetParticleType(0)->m_arrNumber, 100);
    CEmitter* super = fx.NewSuperEmitter({freeTemplate}, 400, 100);
    SimSetConstant(freeTemplate->m_free.m_arrNumber, 0.1f);
    CLayerSimulator sim({point, area, ellipse, super});
    const int step = CLayerSimulator::ResimulationStep(quality, false);
    for (auto _ : state)
        sim.SimulateTo(300, step);
    state.counters["live"] = SimFixture::LiveCount(*point) + SimFixture::LiveCount(*area) + SimFixture::LiveCount(*ellipse) +
                             SimFixture::LiveCount(*super);
}
BENCHMARK(BM_JumpToFrame300)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
