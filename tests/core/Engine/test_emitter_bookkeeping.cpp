/*
 * Exercises what an emitter keeps track of between frames: its random numbers, the time since
 * particles were last added, the singles of each type and the particles that travel with it. Each
 * test builds an emitter in memory, calls a method and checks the state left behind. Frame rate,
 * current frame and the half-frame flag are not passed in but set in m_app before the call.
 */
#include "CAddTime.h"
#include "CDataKey.h"
#include "CEPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CParticle.h"
#include "CSingle.h"
#include "support_global.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class EmitterBookkeepingTest : public ::testing::Test
{
protected:
    StTestGlobal m_global;
};

void SetActive(CEmitter& e, std::initializer_list<std::pair<int, float>> keys)
{
    CEmitter::ClearArray(&e.m_arrActive);
    for (const auto& [frame, value] : keys)
    {
        auto* k = new CDataKey(value);
        k->m_nFrame = frame;
        e.m_arrActive.Add(k);
    }
}

CParticle* AddParticle(CEmitter& e, CEmParticleType* type, float x, float y)
{
    auto* p = new CParticle;
    p->m_pType = type;
    p->m_fX = x;
    p->m_fY = y;
    p->m_fLifeLeft = 1;
    e.m_arrParticles.Add(p);
    return p;
}
} // namespace

TEST_F(EmitterBookkeepingTest, GetRand_FollowsTheSeededSequenceAndStepsExceptForZero)
{
    CEmitter e;
    e.SeedRand(0, 0, 0);
    EXPECT_EQ(e.m_nRandA, 3u);
    EXPECT_EQ(e.m_nRandB, 1u);
    EXPECT_EQ(e.m_nRandC, 0u);
    // Seeds of 0 start the state at 3, 1, 0, which fixes the first draws as 3, 3, 9.
    EXPECT_EQ(e.GetRand(0xFFFFFFFFu), 3u);
    EXPECT_EQ(e.GetRand(0xFFFFFFFFu), 3u);
    EXPECT_EQ(e.GetRand(0xFFFFFFFFu), 9u);

    const uint32_t a = e.m_nRandA;
    EXPECT_EQ(e.GetRand(0), 0u);
    EXPECT_EQ(e.m_nRandA, a);
    // Limits 0 and 1 both give 0, but only 1 moves the generator on. Turning one into the other
    // would shift the draws that follow.
    EXPECT_EQ(e.GetRand(1), 0u);
    EXPECT_NE(e.m_nRandA, a);
    EXPECT_LT(e.GetRand(7), 7u);
}

TEST_F(EmitterBookkeepingTest, Timers_StopAtZeroAndIgnoreIndicesOutOfRange)
{
    CEmitter e;
    e.m_arrAddTimes.Add(new CAddTime);
    e.m_fe.m_arrAddTimes.Add(new CAddTime);
    e.UpdateTimeSinceLastAdd(0, 0.5f);
    e.UpdateTimeSinceLastAdd(0, -2.0f);
    // The sum 0.5 - 2.0 is held at 0 and not carried as a debt of -1.5, so the next 0.25 counts in
    // full.
    EXPECT_EQ(e.GetTimeSinceLastAdd(0), 0.0f);
    e.UpdateTimeSinceLastAdd(0, 0.25f);
    e.UpdateTimeSinceLastAdd(3, 1.0f);
    EXPECT_EQ(e.GetTimeSinceLastAdd(0), 0.25f);
    EXPECT_EQ(e.GetTimeSinceLastAdd(-1), 0.0f);
    e.ResetTimeSinceLastAdd(0);
    EXPECT_EQ(e.GetTimeSinceLastAdd(0), 0.0f);

    e.UpdateFETimeSinceLastAdd(0, 1.5f);
    EXPECT_EQ(e.GetFETimeSinceLastAdd(0), 1.5f);
    EXPECT_EQ(e.GetTimeSinceLastAdd(0), 0.0f);
    e.ResetFETimeSinceLastAdd(0);
    EXPECT_EQ(e.GetFETimeSinceLastAdd(0), 0.0f);
    EXPECT_EQ(e.GetFETimeSinceLastAdd(1), 0.0f);
}

TEST_F(EmitterBookkeepingTest, Singles_AreCountedAndFlaggedPerType)
{
    CEmParticleType a, b;
    CEmitter e;
    for (CEmParticleType* t : {&a, &b, &a})
    {
        auto* s = new CSingle;
        s->m_pType = t;
        e.m_arrSingles.Add(s);
    }
    EXPECT_EQ(e.SinglesOfThisType(&a), 2);
    EXPECT_EQ(e.SingleAdded(&a), 0);
    e.SetSingleFlag(&a, 1);
    EXPECT_EQ(e.SingleAdded(&a), 1);
    EXPECT_EQ(e.SingleAdded(&b), 0);
    EXPECT_EQ(static_cast<CSingle*>(e.m_arrSingles[2])->m_bAdded, 1);
    CEmParticleType none;
    EXPECT_EQ(e.SingleAdded(&none), 0);
    EXPECT_EQ(e.SinglesOfThisType(&none), 0);
}

TEST_F(EmitterBookkeepingTest, CalcSingleLife_LastsTheActiveSpanOrTheDefault)
{
    m_app.m_nFps = 25;
    struct Case
    {
        std::initializer_list<std::pair<int, float>> active;
        int frame;
        float expected;
    };
    // At 25 frames a second the active span from 0 to 50 lasts 50 / 25 = 2 seconds, counted whole
    // although frame 10 is already inside it. The default of 400 applies when the emitter is
    // inactive at the current frame or no later key switches it off.
    const Case CASES[] = {
        {{{0, 1}, {50, 0}}, 10, 2.0f},
        {{{0, 0}, {50, 1}}, 10, 400.0f},
        {{{0, 1}}, 10, 400.0f},
        {{{0, 1}, {50, 0}}, 60, 400.0f},
    };
    for (const Case& c : CASES)
    {
        CEmitter e;
        SetActive(e, c.active);
        m_app.m_nCurrentFrame = c.frame;
        EXPECT_FLOAT_EQ(e.CalcSingleLife(), c.expected) << "frame " << c.frame;
    }
}

TEST_F(EmitterBookkeepingTest, PositionAttachedParticles_CarriesAttachedAndSingleParticles)
{
    CEmParticleType attached;
    attached.m_bAttached = 1;
    attached.m_fAttachAmount = 0.5f;
    CEmParticleType aligned;
    aligned.m_bKeepAligned = 1;
    aligned.m_nAlignOffset = 10;

    CEmitter e(10, 0);
    CParticle* pa = AddParticle(e, &attached, 100, 100);
    pa->m_bAttached = 1;
    CParticle* ps = AddParticle(e, &aligned, 50, 50);
    ps->m_bSingle = 1;
    CParticle* loose = AddParticle(e, &aligned, 0, 0);
    CParticle* detached = AddParticle(e, &aligned, 0, 0);
    detached->m_bSingle = 1;
    detached->m_bDetached = 1;
    CParticle* dead = AddParticle(e, &aligned, 0, 0);
    dead->m_bSingle = 1;
    dead->m_fLifeLeft = 0;

    e.PositionAttachedParticles(0, 10, 0); // the emitter moved by (10, -10)
    // The attached particle follows by its type's share, here half: 100 + 0.5 * 10 = 105 and 100 -
    // 0.5 * 10 = 95. The single takes the whole step and turns to the direction of travel, -45
    // degrees, plus its offset of 10.
    EXPECT_FLOAT_EQ(pa->m_fX, 105);
    EXPECT_FLOAT_EQ(pa->m_fY, 95);
    EXPECT_FLOAT_EQ(pa->m_fPrevX, 100);
    EXPECT_FLOAT_EQ(ps->m_fX, 60);
    EXPECT_FLOAT_EQ(ps->m_fY, 40);
    EXPECT_NEAR(ps->m_fAngle, -45.0f + 10.0f, 0.01f);
    for (CParticle* p : {loose, detached, dead})
        EXPECT_EQ(p->m_fX, 0);

    // The emitter already stands at (10, 0), so nothing moves; the last argument cuts the
    // particles loose.
    e.PositionAttachedParticles(10, 0, 1);
    EXPECT_EQ(pa->m_bDetached, 1);
    EXPECT_EQ(ps->m_bDetached, 1);
}

TEST_F(EmitterBookkeepingTest, PositionAttachedParticles_AddsTheMovementOfTheShapePoint)
{
    CEmParticleType type;
    CEmitter line;
    line.m_nShape = kShapeLine;
    for (float dx : {2.0f, 6.0f})
    {
        auto* point = new CEPoint(0, 0);
        point->m_fDX = dx;
        line.m_arrPoints.Add(point);
    }
    CParticle* p = AddParticle(line, &type, 0, 0);
    p->m_bSingle = 1;
    p->m_nSegment = 0;
    p->m_fEmitParam = 0.25f;
    line.PositionAttachedParticles(0, 0, 0);
    // The point a quarter of the way along the segment moves by 2 + 0.25 * (6 - 2) = 3.
    EXPECT_FLOAT_EQ(p->m_fX, 3.0f);

    CEmitter ellipse;
    ellipse.m_nShape = kShapeEllipse;
    ellipse.m_fWidthStep = 4;
    ellipse.m_fHeightStep = 8;
    CParticle* q = AddParticle(ellipse, &type, 0, 0);
    q->m_bSingle = 1;
    q->m_fEmitParam = 90;
    ellipse.PositionAttachedParticles(0, 0, 0);
    EXPECT_NEAR(q->m_fX, 0, 1e-5);
    // Here the parameter is an angle in degrees: at 90 the width step of 4 drops out and the
    // height step of 8 counts in full.
    EXPECT_FLOAT_EQ(q->m_fY, 8);

    m_app.m_bHalfFrame = 1;
    ellipse.PositionAttachedParticles(0, 0, 0);
    // A half frame adds no shape movement; otherwise this second call would give 16.
    EXPECT_FLOAT_EQ(q->m_fY, 8);
    m_app.m_bHalfFrame = 0;
}
