// Simulation throughput: particle steps per second of one emitter with 10,000 live particles
// on curved over-life keys, and the time a jump to frame 300 takes at the best and the
// coarsest re-simulation quality.
#include "CDataOverLifeKey.h"
#include "CLayerSimulator.h"
#include "LvKeyArrays.h"
#include "LvCurves.h"
#include "support_sim.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// BM_ParticleSteps fills its pool to this size and BM_BareSevenCurves walks arrays of the same
// length, so their items per second can be compared directly.
constexpr int kLive = 10000;

// Over-life curves with a curved middle key, so that every evaluation walks a Bezier segment.
void CurveOverLife(CLvObArray& keys, float a, float b, float c)
{
    // The middle key at 0.4 borders both segments, so bending that one key is enough to curve the
    // stretch from 0 to 0.4 as well as the one from 0.4 to 1.
    SimSetLifeKeys(keys, {{0, a}, {0.4f, b}, {1, c}});
    Lv_MakeControlsNonlinear(&keys, keys[1]);
}

void BM_ParticleSteps(benchmark::State& state)
{
    SimFixture fx;
    CEmitterType* tmpl = fx.NewTemplate();
    CEmParticleType* type = tmpl->GetParticleType(0);
    SimSetConstant(type->m_arrLife, 1e6f); // nobody dies while we measure
    // The rate is per second and a step is a thirtieth of a second, so 300,000 a second gives the
    // full 10,000 births in a single step.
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
    // The type already holds one colour point, so the added one sits at index 1. Placing it at the
    // end of life gives two points to blend between.
    static_cast<CColorPoint*>(type->m_arrColorPoints[1])->m_fPos = 1;
    CEmitter* e = fx.NewEmitter(tmpl);
    // GotoFrame evaluates the keys for frame 0 and has to come before the Update that emits from
    // those values. Emission is switched off only after that one filling step, so the timed loop
    // moves existing particles and creates none.
    e->GotoFrame(0, 1, 1.0f);
    e->Update(1, 0);
    e->m_bNoEmission = 1;
    // A partly filled pool would still produce a plausible figure, but for a smaller load, so the
    // run is reported as an error instead.
    if (SimFixture::LiveCount(*e) < kLive)
    {
        state.SkipWithError("the emitter did not fill its pool");
        return;
    }
    for (auto _ : state)
        e->Update(1, 0);
    // The live count is read after the loop, yet holds for every iteration, because nothing is
    // born or dies while the loop runs.
    state.SetItemsProcessed(state.iterations() * SimFixture::LiveCount(*e));
    state.counters["live"] = SimFixture::LiveCount(*e);
}
BENCHMARK(BM_ParticleSteps)->Unit(benchmark::kMicrosecond);

// The floor for a particle step: the same seven three-key curves, read off plain arrays of
// segments for 10,000 particles whose ages move on each step, and nothing else.
void BM_BareSevenCurves(benchmark::State& state)
{
    // The rows repeat the values given to the seven over-life curves in BM_ParticleSteps, in the
    // same order from Size X to Bounce. A change there has to be made here too, or the two
    // benchmarks no longer evaluate the same curves.
    const float CURVES[7][3] = {{0.2f, 1.6f, 0.5f}, {0.2f, 1.6f, 0.5f}, {1.0f, 0.6f, 1.2f},
                                {2.0f, 1.5f, 2.0f}, {2.0f, 1.0f, 0.0f}, {1.0f, 0.5f, 1.0f},
                                {1.0f, 1.0f, 1.0f}};
    // These are the key positions that CurveOverLife uses. The segment choice in the timed loop
    // relies on the middle one matching.
    const float POS[3] = {0, 0.4f, 1};
    LvBezierSegment segs[7][2];
    for (int c = 0; c < 7; ++c)
    {
        CLvObArray keys;
        CurveOverLife(keys, CURVES[c][0], CURVES[c][1], CURVES[c][2]);
        for (int s = 0; s < 2; ++s)
        {
            const auto* b = static_cast<const CDataOverLifeKey*>(keys[s]);
            const auto* a = static_cast<const CDataOverLifeKey*>(keys[s + 1]);
            // A key stores its handles as offsets from itself, while the segment wants absolute
            // control points: start, start plus its out handle, end plus its in handle, end. The
            // first group holds the times and the second the values.
            segs[c][s] = {{b->m_fTime, b->m_fTime + b->m_fOutX, a->m_fTime + a->m_fInX, a->m_fTime},
                          {b->m_fValue, b->m_fValue + b->m_fOutY, a->m_fValue + a->m_fInY, a->m_fValue}};
        }
        Lv_DeleteObjects(keys);
    }
    std::vector<float> ages(kLive);
    std::vector<float> values(size_t(kLive) * 7);
    // Ages are spread evenly from 0 to 0.9999, so about 4,000 of them start in the first segment
    // and 6,000 in the second.
    for (int i = 0; i < kLive; ++i)
        ages[size_t(i)] = float(i) / kLive;
    for (auto _ : state)
    {
        for (int i = 0; i < kLive; ++i)
        {
            float& age = ages[size_t(i)];
            // An age that has reached 0.999 wraps to 0, which keeps the input within the curve
            // however many iterations run.
            age = age >= 0.999f ? 0.0f : age + 0.001f;
            for (int c = 0; c < 7; ++c)
            {
                const int s = age < POS[1] ? 0 : 1;
                float v = Lv_SolveSegment(segs[c][s], age);
                v = v > 2.0f ? 2.0f : v;
                values[size_t(i) * 7 + size_t(c)] = v < 0.0f ? 0.0f : v;
            }
        }
        // Handing over the pointer makes the stored values count as used, so the compiler cannot
        // drop the loop that computes them.
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kLive);
}
BENCHMARK(BM_BareSevenCurves)->Unit(benchmark::kMicrosecond);

// A layer of a moving point emitter, an area, an ellipse and a super emitter.
void BM_JumpToFrame300(benchmark::State& state)
{
    const int quality = static_cast<int>(state.range(0));
    SimFixture fx;
    CEmitterType* a = fx.NewTemplate(2);
    for (int i = 0; i < 2; ++i)
    {
        CEmParticleType* t = a->GetParticleType(i);
        // At 300 births a second and a life of about 3 seconds, each type settles near 900 live
        // particles. Frame 300 is ten seconds in, well past the point where the pool stops
        // filling.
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
    // The step is worked out once, before the loop, so only the jump itself is timed.
    const int step = CLayerSimulator::ResimulationStep(quality, false);
    for (auto _ : state)
        sim.SimulateTo(300, step);
    state.counters["live"] = SimFixture::LiveCount(*point) + SimFixture::LiveCount(*area) +
                             SimFixture::LiveCount(*ellipse) + SimFixture::LiveCount(*super);
}
// Each Arg reaches the function as state.range(0) and is reported as a row of its own.
BENCHMARK(BM_JumpToFrame300)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
