// Re-simulation of a layer: the sample schedule, and the same particles however a frame is
// reached.
#include "CEPoint.h"
#include "CKey.h"
#include "CLayerSimulator.h"
#include "support_sim.h"

#include <gtest/gtest.h>

TEST(LayerSimulator, ScheduleSamplesAndLandsOnTheTarget)
{
    using S = CLayerSimulator::Sample;
    struct Case
    {
        int target;
        int step;
        std::vector<S> expected;
    };
    const Case cases[] = {
        {0, 1, {{0, 1}}},
        {5, 2, {{0, 2}, {2, 2}, {4, 2}, {5, 1}}},
        {20, 16, {{0, 16}, {16, 16}, {20, 4}}},
        {3, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {-1, 1, {}},
        {4, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLayerSimulator::Schedule(c.target, c.step), c.expected) << c.target << "/" << c.step;
}

TEST(LayerSimulator, QualityGivesTheStep)
{
    const std::tuple<int, bool, int> cases[] = {
        {16, false, 1}, {0, false, 17}, {1, false, 16}, {5, true, 1}, {99, false, 1}, {-4, false, 17},
    };
    for (const auto& [quality, output, step] : cases)
        EXPECT_EQ(CLayerSimulator::ResimulationStep(quality, output), step) << quality;
}

TEST(LayerSimulator, NegativeTargetResetsButSimulatesNothing)
{
    SimFixture fx;
    CEmitter* e = fx.NewEmitter(fx.NewTemplate());
    auto* p = new CParticle;
    p->m_fLifeLeft = 5;
    e->m_arrParticles.Add(p);
    m_app.m_nCurrentFrame = -1;
    CLayerSimulator sim({e});
    sim.SimulateTo(-1, 1);
    EXPECT_EQ(SimFixture::LiveCount(*e), 0);
    EXPECT_EQ(m_app.m_nCurrentFrame, -1);
}

namespace
{
// A layer that exercises every random source: a moving point emitter with variations and
// motion randomness, an area and a line that draw from the rand() stand-in, an ellipse that
// switches on late with a pre-run, and a super emitter whose free emitters die and are reused.
class BusyLayer
{
public:
    BusyLayer()
    {
        CEmitterType* a = m_fx.NewTemplate(2);
        for (int i = 0; i < 2; ++i)
        {
            CEmParticleType* t = a->GetParticleType(i);
            SimSetConstant(t->m_arrNumber, 40.0f + 10 * i);
            SimSetConstant(t->m_arrLifeVar, 1.5f);
            SimSetConstant(t->m_arrVelocityVar, 20);
            SimSetConstant(t->m_arrSizeXVar, 3);
            SimSetConstant(t->m_arrSpinVar, 40);
            SimSetConstant(t->m_arrMotionRand, 10);
            SimSetConstant(t->m_arrNumberVar, 5);
            SimSetLifeKeys(t->m_arrOLSizeX, {{0, 0.5f}, {0.5f, 1.8f}, {1, 0.2f}});
        }
        a->GetParticleType(1)->m_bRandomColor = 1;
        a->GetParticleType(1)->m_arrColorPoints.Add(new CColorPoint(10, 20, 30));
        CEmitter* point = m_fx.NewEmitter(a, 100, 100);
        point->m_arrKeys.Add(Key(0, 100, 100));
        point->m_arrKeys.Add(Key(200, 500, 300));

        CEmitterType* b = m_fx.NewTemplate();
        SimSetConstant(b->GetParticleType(0)->m_arrNumber, 2000);
        CEmitter* area = m_fx.NewEmitter(b, 300, 300);
        area->m_nShape = kShapeArea;
        area->m_nPreRun = 5; // active from frame 0: the pre-run belongs to the reset
        SimSetConstant(area->m_arrWidth, 80);
        SimSetConstant(area->m_arrHeight, 40);

        CEmitterType* c = m_fx.NewTemplate();
        SimSetConstant(c->GetParticleType(0)->m_arrNumber, 20);
        CEmitter* line = m_fx.NewEmitter(c, 200, 50);
        line->m_nShape = kShapeLine;
        line->m_arrPoints.Add(new CEPoint(-50, 0));
        line->m_arrPoints.Add(new CEPoint(10, 30));
        line->m_arrPoints.Add(new CEPoint(50, 0));
        // Switched off and on again: for frame 100 the pre-run belongs to frame 80, whatever
        // activation frame an earlier run left behind.
        line->m_nPreRun = 8;
        SimSetKeys(line->m_arrActive, {{0, 1}, {60, 0}, {80, 1}});

        CEmitterType* d = m_fx.NewTemplate();
        CEmitter* ellipse = m_fx.NewEmitter(d, 250, 250);
        ellipse->m_nShape = kShapeEllipse;
        ellipse->m_nPreRun = 12;
        SimSetKeys(ellipse->m_arrActive, {{0, 0}, {40, 1}, {150, 0}, {170, 1}});
        SimSetKeys(ellipse->m_arrWidth, {{0, 10}, {100, 60}});

        CEmitterType* freeTemplate = m_fx.NewTemplate();
        SimSetConstant(freeTemplate->GetParticleType(0)->m_arrNumber, 60);
        SimSetConstant(freeTemplate->GetParticleType(0)->m_arrLife, 0.5f);
        CEmitter* super = m_fx.NewSuperEmitter({freeTemplate}, 400, 100);
        super->m_nSeed = 4242;
        SimSetConstant(freeTemplate->m_free.m_arrNumber, 0.2f);
        SimSetConstant(freeTemplate->m_free.m_arrLife, 0.25f);
        SimSetConstant(freeTemplate->m_free.m_arrLifeVar, 0.5f);
        SimSetConstant(freeTemplate->m_free.m_arrSpinVar, 30);
        SimSetConstant(freeTemplate->m_free.m_arrMotionRand, 0.5f);

        m_emitters = {point, area, line, ellipse, super};
        m_sim.SetEmitters(m_emitters);
    }

    uint64_t Hash() const { return SimFixture::Hash(m_emitters); }
    int Live() const
    {
        int n = 0;
        for (CEmitter* e : m_emitters)
            n += SimFixture::LiveCount(*e);
        return n;
    }

    CLayerSimulator m_sim;

private:
    static CKey* Key(int frame, float x, float y)
    {
        auto* k = new CKey;
        k->m_nFrame = frame;
        k->m_fX = x;
        k->m_fY = y;
        return k;
    }

    SimFixture m_fx;
    std::vector<CEmitter*> m_emitters;
};
} // namespace

TEST(LayerSimulator, SameParticlesAtFrame100HoweverItIsReached)
{
    BusyLayer layer;
    const int step = CLayerSimulator::ResimulationStep(16, false);

    layer.m_sim.SimulateTo(100, step);
    const uint64_t fromStart = layer.Hash();
    ASSERT_GT(layer.Live(), 100);

    layer.m_sim.SimulateTo(300, step);
    ASSERT_NE(layer.Hash(), fromStart);
    layer.m_sim.SimulateTo(100, step);
    EXPECT_EQ(layer.Hash(), fromStart) << "after a jump from frame 300";

    layer.m_sim.SimulateTo(0, step);
    for (int f = 1; f <= 100; ++f)
        layer.m_sim.PlayFrame(f);
    EXPECT_EQ(layer.Hash(), fromStart) << "after playing 0..100";

    layer.m_sim.SimulateTo(100, step);
    EXPECT_EQ(layer.Hash(), fromStart) << "after playback";
}

TEST(LayerSimulator, CoarseJumpsRepeatWhateverRanBefore)
{
    BusyLayer layer;
    const int step = CLayerSimulator::ResimulationStep(1, false);
    layer.m_sim.SimulateTo(100, step);
    const uint64_t first = layer.Hash();
    layer.m_sim.SimulateTo(37, 1);
    layer.m_sim.SimulateTo(100, step);
    EXPECT_EQ(layer.Hash(), first);
}

TEST(LayerSimulator, AStoppedResimulationLeavesTheFrameItReached)
{
    BusyLayer layer;
    // What a run leaves depends on the run before it (the engine's shared generator), so
    // the jump and the stopped run both follow a run to 45.
    layer.m_sim.SimulateTo(46, 1);
    const uint64_t atFortySix = layer.Hash();
    layer.m_sim.SimulateTo(45, 1);
    layer.m_sim.SimulateTo(45, 1);
    const uint64_t atFortyFive = layer.Hash();
    ASSERT_NE(atFortyFive, atFortySix);

    CLayerSimulator::SceneHooks hooks;
    std::vector<int> seen;
    hooks.fnContinue = [&seen](int frame) {
        seen.push_back(frame);
        return frame < 45;
    };
    layer.m_sim.SetSceneHooks(hooks);
    EXPECT_EQ(layer.m_sim.SimulateTo(500, 1), 45);
    EXPECT_EQ(m_app.m_nCurrentFrame, 45);
    EXPECT_EQ(layer.Hash(), atFortyFive) << "one-frame steps stopped at 45 stand where a jump to 45 does";
    ASSERT_EQ(seen.size(), 46u);
    EXPECT_EQ(seen.front(), 0);

    // Never asked at the target itself: there is nothing left to stop.
    seen.clear();
    hooks.fnContinue = [&seen](int frame) {
        seen.push_back(frame);
        return true;
    };
    layer.m_sim.SetSceneHooks(hooks);
    EXPECT_EQ(layer.m_sim.SimulateTo(20, 4), 20);
    EXPECT_EQ(seen, (std::vector<int>{0, 4, 8, 12, 16}));
}

TEST(LayerSimulator, ARunLandsWhereTheFirstRunLandsWhateverRanBefore)
{
    // The first run on a layer is the first after a load; any later run to the same frame
    // must find the same particles, whichever frame the run before it reached. Frame 0 is
    // the pre-run of the area alone.
    for (int target : {0, 45})
    {
        SCOPED_TRACE(target);
        BusyLayer layer;
        layer.m_sim.SimulateTo(target, 1);
        const uint64_t first = layer.Hash();
        ASSERT_GT(layer.Live(), 0);
        for (int before : {46, 300, 7, target})
        {
            layer.m_sim.SimulateTo(before, 1);
            layer.m_sim.SimulateTo(target, 1);
            EXPECT_EQ(layer.Hash(), first) << "after a run to frame " << before;
        }
    }
}
