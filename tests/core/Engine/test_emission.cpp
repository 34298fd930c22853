// Birth of particles: counts per step, placement on the shapes, single particles, the pool.
#include "CEPoint.h"
#include "support_sim.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Particles born in each of n steps of one frame.
std::vector<int> BirthsPerStep(CEmitter& e, int n)
{
    // Births are taken as the change in the live count, so a death in the same step cancels a
    // birth. Callers need lives that outlast the counted steps. Frames restart at 0 on every call,
    // while the emitter keeps its particles and remainders from earlier calls.
    std::vector<int> births;
    int before = SimFixture::LiveCount(e);
    for (int f = 0; f < n; ++f)
    {
        e.GotoFrame(f, 1, 1.0f);
        e.Update(1, 0);
        const int now = SimFixture::LiveCount(e);
        births.push_back(now - before);
        before = now;
    }
    return births;
}

CEmParticleType* FirstType(CEmitterType* tmpl)
{
    return tmpl->GetParticleType(0);
}
} // namespace

TEST(Emission, CarriedRemainderAndDroppedRemainderGiveTheirCounts)
{
    struct Case
    {
        int bResetAddTime;
        std::vector<int> expected;
    };
    // A rate of 25 a second is 0.83 particles per step. Carried on, the sum runs 0.83, 1.67, 2.5,
    // 3.33, 4.17, 5, 5.83, 6.67, and each whole number passed is one birth, so steps one and seven
    // give none. When the remainder is dropped after a birth, the sum restarts from 0 and every
    // second step emits.
    const Case cases[] = {
        {0, {0, 1, 1, 1, 1, 1, 0, 1}},
        {1, {0, 1, 0, 1, 0, 1, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SimFixture fx;
        CEmitterType* tmpl = fx.NewTemplate();
        tmpl->m_bResetAddTime = c.bResetAddTime;
        SimSetConstant(FirstType(tmpl)->m_arrNumber, 25);
        CEmitter* e = fx.NewEmitter(tmpl);
        EXPECT_EQ(BirthsPerStep(*e, 8), c.expected) << "reset add time " << c.bResetAddTime;
    }
}

TEST(Emission, StillEmitterPlacesParticlesOnItsPosition)
{
    SimFixture fx;
    CEmitterType* tmpl = fx.NewTemplate();
    // Without velocity the particles stay where they were born, so positions read after three
    // steps can be compared exactly.
    SimSetConstant(FirstType(tmpl)->m_arrVelocity, 0);
    CEmitter* e = fx.NewEmitter(tmpl, 321, 123);
    e->GotoFrame(0, 1, 1.0f);
    e->Update(3, 0);
    // An empty pool would let the loop below pass without checking anything.
    ASSERT_GT(e->m_arrParticles.GetSize(), 0);
    for (int i = 0; i < e->m_arrParticles.GetSize(); ++i)
    {
        EXPECT_EQ(SimFixture::ParticleAt(*e, i)->m_fX, 321.0f);
        EXPECT_EQ(SimFixture::ParticleAt(*e, i)->m_fY, 123.0f);
    }
}

TEST(Emission, SingleParticleTypeEmitsOncePerRecordUntilKilled)
{
    SimFixture fx;
    CEmitterType* tmpl = fx.NewTemplate();
    CEmParticleType* type = FirstType(tmpl);
    type->m_bSingle = 1;
    // This life is only one and a half frames. If it were used, the particle would die during the
    // five steps and the count would show a negative entry instead of zeros.
    SimSetConstant(type->m_arrLife, 0.05f); // a single particle's life comes from the Active keys
    CEmitter* e = fx.NewEmitter(tmpl);
    EXPECT_EQ(BirthsPerStep(*e, 5), (std::vector<int>{1, 0, 0, 0, 0}));
    // Killing the particles makes the single particle due again, so the next step emits one more
    // and then stops as before.
    e->KillAllParticles();
    EXPECT_EQ(BirthsPerStep(*e, 2), (std::vector<int>{1, 0}));
}

TEST(Emission, SingleParticleStaysDueAfterItsRecordWasRemoved)
{
    SimFixture fx;
    CEmitterType* tmpl = fx.NewTemplate();
    FirstType(tmpl)->m_bSingle = 1;
    CEmitter* e = fx.NewEmitter(tmpl);
    BirthsPerStep(*e, 1);
    // A life of 0 marks the record as dead, so RemoveDeadParticles takes it out of the pool.
    // KillAllParticles then runs with no record left for the single particle and must still make
    // it due again.
    SimFixture::ParticleAt(*e, 0)->m_fLifeLeft = 0;
    e->RemoveDeadParticles();
    e->KillAllParticles();
    EXPECT_EQ(BirthsPerStep(*e, 1), std::vector<int>{1});
}

TEST(Emission, FixedPointsOnShapesAreVisitedInTurn)
{
    struct Case
    {
        int nShape;
        std::vector<float> expected; // m_fEmitParam of successive particles
    };
    // Four points on an ellipse lie 360 / 4 = 90 degrees apart, and the fifth particle starts over
    // at 0. Three points on a line are spaced 0.98 / 2 = 0.49 apart, so the last one sits at 0.98
    // rather than 1, and the fourth particle returns to 0.
    const Case cases[] = {
        {kShapeEllipse, {0, 90, 180, 270, 0}},
        {kShapeLine, {0.0f, 0.49f, 0.98f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SimFixture fx;
        CEmitterType* tmpl = fx.NewTemplate();
        // A thousand a second is about 33 births in one step, enough to go once round the points
        // and start again.
        SimSetConstant(FirstType(tmpl)->m_arrNumber, 1000);
        CEmitter* e = fx.NewEmitter(tmpl);
        e->m_nShape = c.nShape;
        e->m_nPointsX = c.nShape == kShapeEllipse ? 4 : 3;
        e->m_arrPoints.Add(new CEPoint(-50, 0));
        e->m_arrPoints.Add(new CEPoint(50, 0));
        e->GotoFrame(0, 1, 1.0f);
        e->Update(1, 0);
        ASSERT_GE(e->m_arrParticles.GetSize(), static_cast<int>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(SimFixture::ParticleAt(*e, static_cast<int>(i))->m_fEmitParam, c.expected[i], 1e-4)
                << "shape " << c.nShape << " particle " << i;
    }
}

TEST(Emission, LineFixedPointsLieAlongTheLine)
{
    SimFixture fx;
    CEmitterType* tmpl = fx.NewTemplate();
    SimSetConstant(FirstType(tmpl)->m_arrNumber, 1000);
    // With no velocity, the position after the step is still the place of birth.
    SimSetConstant(FirstType(tmpl)->m_arrVelocity, 0);
    CEmitter* e = fx.NewEmitter(tmpl, 0, 0);
    e->m_nShape = kShapeLine;
    e->m_nPointsX = 3;
    e->m_arrPoints.Add(new CEPoint(0, 0));
    e->m_arrPoints.Add(new CEPoint(100, 0));
    e->GotoFrame(0, 1, 1.0f);
    e->Update(1, 0);
    // The line is 100 long, so the parameters 0, 0.49 and 0.98 become these x positions.
    const float expected[] = {0, 49, 98};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(SimFixture::ParticleAt(*e, i)->m_fX, expected[i], 1e-3);
}

TEST(Emission, AreaMaskAppliesOnlyToProjectEmitters)
{
    for (int inProject : {1, 0})
    {
        SimFixture fx;
        CEmitterType* tmpl = fx.NewTemplate();
        // About 1,000 births in the one step, so a live count of zero can only come from the mask
        // and not from a low rate.
        SimSetConstant(FirstType(tmpl)->m_arrNumber, 30000);
        CEmitter* e = fx.NewEmitter(tmpl);
        e->m_bInProject = inProject;
        e->m_nShape = kShapeArea;
        e->m_bMask = 1;
        e->m_bMaskLoad = 0;
        // The mask is supplied directly rather than loaded, so its count and size are set by hand
        // and the buffer has to hold width times height, 16 bytes.
        e->m_nMaskCount = 1;
        e->m_nMaskWidth = e->m_nMaskHeight = 4;
        e->m_pMaskData = new uint8_t[16](); // fully transparent: masks everything
        e->GotoFrame(0, 1, 1.0f);
        e->Update(1, 0);
        // A masked particle still takes up a record but is not alive. The pool therefore grows in
        // both cases, and only the live count tells them apart.
        EXPECT_GT(e->m_arrParticles.GetSize(), 0);
        EXPECT_EQ(SimFixture::LiveCount(*e) > 0, inProject == 0) << "in project " << inProject;
    }
}

TEST(Emission, PoolReusesDeadRecordsOrKeepsBirthOrder)
{
    for (int ownOrder : {0, 1})
    {
        SimFixture fx;
        CEmitterType* tmpl = fx.NewTemplate();
        tmpl->m_bOwnDrawOrder = ownOrder;
        // One birth per step and a life of three steps mean that about three particles are alive
        // at once. Reusing dead records keeps the pool at four or fewer, while keeping birth order
        // adds a record for each of the 30 births.
        SimSetConstant(FirstType(tmpl)->m_arrNumber, 30);
        SimSetConstant(FirstType(tmpl)->m_arrLife, 0.1f); // three frames
        CEmitter* e = fx.NewEmitter(tmpl);
        BirthsPerStep(*e, 30);
        if (ownOrder)
            EXPECT_GE(e->m_arrParticles.GetSize(), 29) << "a birth-ordered pool grows until the next kill";
        else
            EXPECT_LE(e->m_arrParticles.GetSize(), 4) << "dead records are reused";
        // Killing must also rewind the pool cursor, which would otherwise point past the records
        // in use.
        e->KillAllParticles();
        EXPECT_EQ(e->m_nPoolCursor, 0);
        EXPECT_EQ(SimFixture::LiveCount(*e), 0);
    }
}

TEST(Emission, RemoveDeadParticlesKeepsLiveOrder)
{
    SimFixture fx;
    CEmitterType* tmpl = fx.NewTemplate();
    CEmitter* e = fx.NewEmitter(tmpl);
    // Dead records stand at the front, side by side in the middle and at the end, the places where
    // removing while walking the array tends to skip or misplace an entry. The survivors are
    // numbered 1 to 3 so that their order can be checked.
    const float lives[] = {0, 1, 0, 0, 2, 3, 0};
    for (float life : lives)
    {
        auto* p = new CParticle;
        p->m_fLifeLeft = life;
        e->m_arrParticles.Add(p);
    }
    e->RemoveDeadParticles();
    ASSERT_EQ(e->m_arrParticles.GetSize(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SimFixture::ParticleAt(*e, i)->m_fLifeLeft, static_cast<float>(i + 1));
}

TEST(Emission, ParticleLimitStopsGrowthAndWarnsOnce)
{
    SimFixture fx;
    LvSimulationLimits limits;
    limits.m_nMaxParticles = 50;
    Lv_SetSimulationLimits(limits);
    CEmitterType* tmpl = fx.NewTemplate();
    // This asks for over 33 million births per step, so the limit has to end the emission itself,
    // not just trim the pool afterwards.
    SimSetConstant(FirstType(tmpl)->m_arrNumber, 1e9f);
    CEmitter* e = fx.NewEmitter(tmpl);
    BirthsPerStep(*e, 3);
    EXPECT_EQ(e->m_arrParticles.GetSize(), 50);
    // The limit is met again in later steps, but only the first time may write to the log.
    ASSERT_EQ(fx.m_host.m_arrLog.size(), 1u);
    EXPECT_EQ(fx.m_host.m_arrLog[0].level, LvLogLevel::kWarning);
}

// A filling pool grows by half its size, so it is copied a few times rather than once per
// hundred records, and it never takes much more than the particle limit allows.
TEST(Emission, FillingPoolGrowsGeometricallyUpToTheLimit)
{
    struct SCase
    {
        int nLimit, nPerStep, nSteps;
    };
    // The second case asks for more than its limit in the very first step, so the pool must stop
    // at the limit in the middle of growing.
    const SCase cases[] = {{500000, 50, 400}, {1000, 1000000, 3}, {1050, 30, 100}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nLimit) + " limit, " + std::to_string(c.nPerStep) + " per step");
        SimFixture fx;
        LvSimulationLimits limits;
        limits.m_nMaxParticles = c.nLimit;
        Lv_SetSimulationLimits(limits);
        CEmitterType* tmpl = fx.NewTemplate();
        SimSetConstant(FirstType(tmpl)->m_arrNumber, float(c.nPerStep));
        SimSetConstant(FirstType(tmpl)->m_arrLife, 1000.0f);
        CEmitter* e = fx.NewEmitter(tmpl);
        int nGrowths = 0;
        int nCapacity = e->m_arrParticles.GetMaxSize();
        for (int f = 0; f < c.nSteps; ++f)
        {
            e->GotoFrame(f, 1, 1.0f);
            e->Update(1, 0);
            // Capacity is compared once per step, so several growths within one step count as one.
            if (e->m_arrParticles.GetMaxSize() != nCapacity)
                ++nGrowths;
            nCapacity = e->m_arrParticles.GetMaxSize();
        }
        const int nSize = e->m_arrParticles.GetSize();
        ASSERT_GT(nSize, 0);
        EXPECT_LE(nGrowths, 20) << nSize << " records";
        // A step is at least the hundred records the pool starts growing by.
        EXPECT_LE(nCapacity, std::max(nSize + 100, nSize * 3 / 2 + 1));
        // The limit applies to reserved capacity too, with one smallest growth of 100 as slack: a
        // limit of 1,000 allows at most 1,100.
        EXPECT_LE(nCapacity, c.nLimit + 100);
    }
}

TEST(Emission, NonFiniteValuesEmitNothingAndStayFinite)
{
    const float values[] = {std::nanf(""), INFINITY, -INFINITY};
    for (float v : values)
    {
        SimFixture fx;
        CEmitterType* tmpl = fx.NewTemplate();
        CEmitter* e = fx.NewEmitter(tmpl);
        e->m_nShape = kShapeArea;
        SimSetConstant(e->m_arrWidth, v);
        SimSetConstant(FirstType(tmpl)->m_arrSizeXVar, v);
        SimSetConstant(FirstType(tmpl)->m_arrLifeVar, v);
        BirthsPerStep(*e, 3); // must neither hang nor trap
        // The pool size is checked rather than the live count, so not even a dead record may be
        // left behind.
        EXPECT_EQ(e->m_arrParticles.GetSize(), 0) << v;
    }
}

TEST(Emission, TwoTypesShareOneRateVariation)
{
    SimFixture fx;
    CEmitterType* tmpl = fx.NewTemplate(2);
    SimSetConstant(tmpl->GetParticleType(0)->m_arrNumberVar, 10);
    SimSetConstant(tmpl->GetParticleType(1)->m_arrNumberVar, 0);
    CEmitter* e = fx.NewEmitter(tmpl);
    e->GotoFrame(0, 1, 1.0f);
    // AddParticles is called directly so that exactly one emission pass has run when the counter
    // is read. Two types times ten steps give 20, of which 19 remain.
    e->AddParticles(1.0f / 30);
    // Drawn once, with the first type's variation, then held for ten steps per type.
    EXPECT_EQ(e->m_nRateRedraw, 19);
    // A variation of 10 spreads five to either side. The second type's variation of 0 takes no
    // part in the draw.
    EXPECT_GE(e->m_fRateVariation, -5.0f);
    EXPECT_LE(e->m_fRateVariation, 5.0f);
}
