// Super emitters launching free emitters.
#include "CLayerSimulator.h"
#include "LvRandom.h"
#include "support_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Free emitters launched in each of n steps.
std::vector<int> LaunchesPerStep(CEmitter& super, int n)
{
    std::vector<int> launches;
    for (int f = 0; f < n; ++f)
    {
        // Launches are counted from m_nFreeEmitterCount and not from the array size, because a
        // launch that reuses a dead free emitter does not lengthen the array.
        const int before = super.m_nFreeEmitterCount;
        super.GotoFrame(f, 1, 1.0f);
        super.Update(1, 0);
        launches.push_back(super.m_nFreeEmitterCount - before);
    }
    return launches;
}
} // namespace

TEST(SuperEmitter, TenAFreeEmittersASecondAt30FpsLaunchEveryThirdStep)
{
    SimFixture fx;
    CEmitterType* tmpl = fx.NewTemplate();
    CEmitter* super = fx.NewSuperEmitter({tmpl});
    SimSetConstant(tmpl->m_free.m_arrNumber, 10.0f / 30); // shown times 30: 10 a second
    SimSetConstant(tmpl->m_free.m_arrLife, 10);
    // At 30 steps a second each step adds a third of a launch, so the first is due on the third
    // step and nothing is launched on frame 0.
    EXPECT_EQ(LaunchesPerStep(*super, 9), (std::vector<int>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(super->m_arrFreeEmitters.GetSize(), 3);
    auto* fe = static_cast<CEmitter*>(super->m_arrFreeEmitters[0]);
    EXPECT_EQ(fe->m_bFreeEmitter, 1);
    EXPECT_EQ(fe->m_fe.m_pParent, super);
    EXPECT_EQ(fe->m_pEmitterType, tmpl);
    EXPECT_GE(fe->m_fRandom, -1.0f);
    EXPECT_LE(fe->m_fRandom, 0.99f);
}

TEST(SuperEmitter, RateVariationOfZeroLeavesTheGeneratorAlone)
{
    for (float variation : {0.0f, 0.5f})
    {
        SimFixture fx;
        CEmitterType* tmpl = fx.NewTemplate();
        CEmitter* super = fx.NewSuperEmitter({tmpl});
        SimSetConstant(tmpl->m_free.m_arrNumberVar, variation);
        super->GotoFrame(0, 1, 1.0f);
        // Copies the three parts of the generator's state, so that even a single draw shows up as
        // a difference.
        const CTripleRand before{super->m_nRandA, super->m_nRandB, super->m_nRandC};
        super->AddFreeEmitters(0.001f); // too short to launch anything
        ASSERT_EQ(super->m_arrFreeEmitters.GetSize(), 0);
        const bool moved = before.m_nRandA != super->m_nRandA || before.m_nRandB != super->m_nRandB ||
                           before.m_nRandC != super->m_nRandC;
        EXPECT_EQ(moved, variation != 0) << variation;
        // The countdown to the next redraw is set to 10 in both cases, though only a variation
        // other than 0 takes a random number.
        EXPECT_EQ(super->m_nFERateRedraw, 10);
    }
}

TEST(SuperEmitter, DeadFreeEmittersAreReusedAndKeepTheArrayLength)
{
    SimFixture fx;
    CEmitterType* tmpl = fx.NewTemplate();
    CEmitter* super = fx.NewSuperEmitter({tmpl});
    SimSetConstant(tmpl->m_free.m_arrNumber, 10.0f / 30);
    SimSetConstant(tmpl->m_free.m_arrLife, 0.01f); // 0.04 s: dead before the next launch
    const std::vector<int> launches = LaunchesPerStep(*super, 30);
    // Thirty steps at one launch every third step make ten launches, all of them in the same slot,
    // since each free emitter is dead before the next is due.
    EXPECT_EQ(std::count(launches.begin(), launches.end(), 1), 10);
    EXPECT_EQ(super->m_arrFreeEmitters.GetSize(), 1);
}

TEST(SuperEmitter, FreeEmittersBornOnMaskedPixelsAreDeadAndReused)
{
    SimFixture fx;
    CEmitterType* tmpl = fx.NewTemplate();
    CEmitter* super = fx.NewSuperEmitter({tmpl});
    super->m_nShape = kShapeArea;
    super->m_bMask = 1;
    super->m_bMaskLoad = 0;
    super->m_nMaskCount = 1;
    super->m_nMaskWidth = super->m_nMaskHeight = 2;
    // The parentheses set the four bytes to 0, the value that masks a pixel.
    super->m_pMaskData = new uint8_t[4](); // masks everything
    // This rate means 30 a second, one launch in each step.
    SimSetConstant(tmpl->m_free.m_arrNumber, 1.0f);
    SimSetConstant(tmpl->m_free.m_arrLife, 10);
    LaunchesPerStep(*super, 10);
    // Each free emitter is born dead, so the next launch finds its slot free and ten steps still
    // leave an array of one.
    EXPECT_EQ(super->m_arrFreeEmitters.GetSize(), 1);
    EXPECT_FALSE(static_cast<CEmitter*>(super->m_arrFreeEmitters[0])->m_fe.m_fLifeLeft > 0);
}

TEST(SuperEmitter, InitialisationTakesItsSeedFromTheHostClock)
{
    SimFixture fx;
    CEmitterType* tmpl = fx.NewTemplate();
    CEmitter* super = fx.NewSuperEmitter({tmpl});
    SimSetKeys(super->m_arrLife, {{0, 3}, {10, 4}});
    SimSetConstant(super->m_arrAngle, 45);
    SimSetConstant(super->m_arrEmitRange, 90);
    // The seed is the clock modulo 15021: the seven whole multiples drop out and 1234 remains.
    fx.m_host.SetTime(15021 * 7 + 1234);
    super->InitSuperEmitter();
    EXPECT_EQ(super->m_nSeed, 1234u);
    CTripleRand expected;
    expected.SeedRand(1234, 0, 0);
    // Initialisation takes one number after seeding, so the expected generator has to do the same
    // before the states can match.
    expected.GetRand(0xFFFFFFFFu);
    EXPECT_EQ(super->m_nRandA, expected.m_nRandA);
    EXPECT_EQ(super->m_nRandC, expected.m_nRandC);
    // The two life keys are replaced by a single key of 1, and the angle of 45 goes back to 0.
    ASSERT_EQ(super->m_arrLife.GetSize(), 1);
    EXPECT_EQ(static_cast<CDataKey*>(super->m_arrLife[0])->m_fValue, 1.0f);
    EXPECT_EQ(static_cast<CDataKey*>(super->m_arrAngle[0])->m_fValue, 0.0f);
    EXPECT_EQ(static_cast<CDataKey*>(super->m_arrEmitRange[0])->m_fValue, 90.0f)
        << "emission range keeps its keys";
}

TEST(SuperEmitter, ReseededReSimulationLaunchesTheSameFreeEmitters)
{
    SimFixture fx;
    CEmitterType* tmpl = fx.NewTemplate();
    // Motion randomness, the ellipse and the variations below all use random numbers, so a part
    // that was not reseeded would change the hash.
    SimSetConstant(tmpl->GetParticleType(0)->m_arrMotionRand, 5);
    CEmitter* super = fx.NewSuperEmitter({tmpl});
    super->m_nShape = kShapeEllipse;
    SimSetConstant(tmpl->m_free.m_arrNumber, 0.5f);
    SimSetConstant(tmpl->m_free.m_arrLifeVar, 0.5f);
    SimSetConstant(tmpl->m_free.m_arrVelocityVar, 0.5f);
    SimSetConstant(tmpl->m_free.m_arrMotionRand, 1.0f);
    CLayerSimulator sim({super});
    sim.SimulateTo(40, 1);
    const uint64_t first = SimFixture::Hash({super});
    // Two empty runs would also have equal hashes, so there must be live particles for the
    // comparison to mean anything.
    ASSERT_GT(SimFixture::LiveCount(*super), 0);
    sim.SimulateTo(40, 1);
    EXPECT_EQ(SimFixture::Hash({super}), first);
}

TEST(SuperEmitter, NewSeedsComeFromTheirOwnGeneratorAndDoNotRepeatAfterAReseed)
{
    // A re-simulation between two placements reseeds the global generator; the two new super
    // emitters must still differ, and drawing their seeds must not shift the global sequence.
    std::vector<uint32_t> seeds;
    for (int i = 0; i < 8; ++i)
    {
        // The same global seed before each draw would make all eight seeds equal if they came from
        // the global generator.
        Lv_srand(77);
        seeds.push_back(Lv_NewSuperEmitterSeed(13711));
        EXPECT_LT(seeds.back(), 13711u);
    }
    // unique only finds equal neighbours, so the seeds must be sorted first.
    std::sort(seeds.begin(), seeds.end());
    EXPECT_EQ(std::unique(seeds.begin(), seeds.end()), seeds.end());

    Lv_srand(5);
    const int first = Lv_random(1000);
    Lv_srand(5);
    Lv_NewSuperEmitterSeed(13711);
    // The first global number after seeding with 5 is the same with and without a seed drawn in
    // between.
    EXPECT_EQ(Lv_random(1000), first);
    // A range of 0 has no valid value below it and gives 0.
    EXPECT_EQ(Lv_NewSuperEmitterSeed(0), 0u);
}
