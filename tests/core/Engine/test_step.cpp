// Frame stepping: field rendering, the Active track, shape frames, the pre-run and its limit.
#include "CMultiTexture.h"
#include "CTexture.h"
#include "support_sim.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Drives single emitters frame by frame and compares the particles with values worked out by hand.
// Each step calls GotoFrame first and Update second: GotoFrame applies the tracks for that frame,
// including the kills of the Active track and the pre-run, and Update moves particles and emits
// new ones. Frame rate and field mode are read from the shared m_app, so a test must set them
// before the step they are meant for. Emission is switched off where a test follows one particle.
CEmParticleType* FirstType(CEmitterType* tmpl)
{
    return tmpl->GetParticleType(0);
}
} // namespace

TEST(Step, FieldsMoveHalfAStepButEmitAWholeOne)
{
    struct Case
    {
        int nFields;
        int noHalfStep;
        float expectedMove; // seconds of motion in one Update(1, ...)
    };
    // At 25 frames a second a step is 0.04 s. Field rendering halves the motion to 0.02 s unless
    // noHalfStep asks for the whole step.
    const Case cases[] = {{1, 0, 0.02f}, {1, 1, 0.04f}, {0, 0, 0.04f}};
    for (const Case& c : cases)
    {
        SimFixture fx;
        m_app.m_nFps = 25;
        CEmitterType* tmpl = fx.NewTemplate();
        SimSetConstant(FirstType(tmpl)->m_arrNumber, 25);
        SimSetConstant(FirstType(tmpl)->m_arrEmitRange, 0); // straight right: angle 0
        CEmitter* e = fx.NewEmitter(tmpl, 0, 0);
        e->GotoFrame(0, 1, 1.0f);
        e->Update(10, 0); // births without fields first
        m_app.m_nFields = c.nFields;
        CParticle* p = SimFixture::ParticleAt(*e, 0);
        const float x = p->m_fX;
        const float vx = p->m_fVelX;
        const float t0 = e->GetTimeSinceLastAdd(0);
        e->GotoFrame(1, 1, 1.0f);
        e->Update(1, c.noHalfStep);
        EXPECT_NEAR(p->m_fX - x, vx * c.expectedMove, 1e-3) << c.nFields << "/" << c.noHalfStep;
        // The emission always takes the whole 0.04 s: exactly one new particle a frame at 25/s.
        EXPECT_NEAR(t0 + 0.04f - 1.0f / 25 * 1, e->GetTimeSinceLastAdd(0), 1e-4);
    }
}

TEST(Step, ActiveTrackKillsOnlyBetweenAnOffKeyAndTheNext)
{
    struct Case
    {
        std::vector<std::pair<int, float>> keys;
        std::vector<int> killFrames;
    };
    // An off key at frame 10 kills from frame 11 up to the frame before the next key, while one at
    // frame 0 already kills on frame 0. An off key with no key after it kills nothing.
    const Case cases[] = {
        {{{0, 1}, {10, 0}, {20, 1}}, {11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {{{0, 0}, {5, 1}}, {0, 1, 2, 3, 4}},
        {{{0, 0}}, {}},
    };
    for (const Case& c : cases)
    {
        SimFixture fx;
        CEmitterType* tmpl = fx.NewTemplate();
        CEmitter* e = fx.NewEmitter(tmpl);
        SimSetKeys(e->m_arrActive, c.keys);
        std::vector<int> kills;
        for (int f = 0; f < 25; ++f)
        {
            // A live particle that only a kill removes.
            auto* p = new CParticle;
            p->m_fLifeLeft = 100;
            e->m_arrParticles.Add(p);
            e->GotoFrame(f, 1, 1.0f);
            if (SimFixture::LiveCount(*e) == 0)
                kills.push_back(f);
            // Clears out what is left so that the next frame is judged by its own new particle
            // alone.
            e->Purge();
        }
        EXPECT_EQ(kills, c.killFrames);
    }
}

TEST(Step, ShapeFramesAreHeldForHoldPlusOneSteps)
{
    SimFixture fx;
    CMultiTexture shape;
    for (int i = 0; i < 3; ++i)
        shape.m_arrFrames.Add(new CTexture);
    CEmitterType* tmpl = fx.NewTemplate();
    CEmParticleType* type = FirstType(tmpl);
    type->m_pShape = &shape;
    type->m_nFrameHold = 2;
    SimSetConstant(type->m_arrLife, 10);
    SimSetConstant(type->m_arrNumber, 30);
    CEmitter* e = fx.NewEmitter(tmpl);
    e->GotoFrame(0, 1, 1.0f);
    e->Update(1, 0);
    ASSERT_GT(e->m_arrParticles.GetSize(), 0);
    CParticle* p = SimFixture::ParticleAt(*e, 0);
    e->m_bNoEmission = 1;
    std::vector<int> frames;
    for (int i = 0; i < 10; ++i)
    {
        e->Update(1, 0);
        frames.push_back(p->m_nFrame);
    }
    // A hold of 2 shows each frame for three steps, and after frame 2 the shape starts again at 0.
    // Frame 0 appears only twice at the start because the list begins after the update that gave
    // birth to the particle.
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 0, 0}));
    // shape is destroyed before fx, which was declared earlier, so the type must not keep its
    // address.
    type->m_pShape = nullptr;
}

TEST(Step, PreRunShowsItsFramesAtTheActivationFrameWithinTheLimit)
{
    struct Case
    {
        int nPreRun;
        int nLimit;
        int expectedBirths;
        size_t expectedWarnings;
    };
    // At one birth a frame and a life of 100, the live count equals the frames pre-run: 30 in
    // full, or 12 with one logged warning when the limit cuts it short.
    const Case cases[] = {{30, 10000, 30, 0}, {30, 12, 12, 1}, {0, 10000, 0, 0}};
    for (const Case& c : cases)
    {
        SimFixture fx;
        LvSimulationLimits limits;
        limits.m_nMaxPreRun = c.nLimit;
        Lv_SetSimulationLimits(limits);
        CEmitterType* tmpl = fx.NewTemplate();
        SimSetConstant(FirstType(tmpl)->m_arrNumber, 30); // one a frame
        SimSetConstant(FirstType(tmpl)->m_arrLife, 100);
        CEmitter* e = fx.NewEmitter(tmpl);
        e->m_nPreRun = c.nPreRun;
        SimSetKeys(e->m_arrActive, {{0, 0}, {50, 1}});
        // The activation frame has to be worked out before stepping starts, as GotoFrame needs it
        // to know where the pre-run belongs.
        e->UpdateActivateFrame(0);
        for (int f = 0; f < 50; ++f)
        {
            e->GotoFrame(f, 1, 1.0f);
            e->Update(1, 0);
        }
        ASSERT_EQ(SimFixture::LiveCount(*e), 0);
        e->GotoFrame(50, 1, 1.0f);
        // No Update has run for frame 50, so these particles come from the pre-run inside
        // GotoFrame alone.
        EXPECT_EQ(SimFixture::LiveCount(*e), c.expectedBirths) << c.nPreRun << "/" << c.nLimit;
        EXPECT_EQ(fx.m_host.m_arrLog.size(), c.expectedWarnings);
        // The activation frame is cleared once reached.
        EXPECT_EQ(e->m_nActivateFrame, -1);
    }
}

TEST(Step, KeepAlignedRefusesRandomTurnsOver90Degrees)
{
    SimFixture fx;
    CEmitterType* tmpl = fx.NewTemplate();
    CEmParticleType* type = FirstType(tmpl);
    type->m_bAngleAlign = 1;
    type->m_bKeepAligned = 1;
    SimSetConstant(type->m_arrMotionRand, 1e6f); // every random change is a wild turn
    SimSetConstant(type->m_arrEmitRange, 0);
    SimSetConstant(type->m_arrLife, 10);
    SimSetConstant(type->m_arrNumber, 30);
    CEmitter* e = fx.NewEmitter(tmpl, 0, 0);
    e->GotoFrame(0, 1, 1.0f);
    e->Update(1, 0);
    ASSERT_GT(e->m_arrParticles.GetSize(), 0);
    e->m_bNoEmission = 1;
    CParticle* p = SimFixture::ParticleAt(*e, 0);
    for (int i = 0; i < 20; ++i)
    {
        e->Update(1, 0);
        // The factor turns radians into degrees, the unit of m_fPrevAngle.
        const float heading = std::atan2(p->m_fBaseVelY, p->m_fBaseVelX) * 57.295f;
        // However large the random change, the direction of travel may not end up more than 90
        // degrees from the previous angle; the small extra allows for float rounding.
        EXPECT_LE(std::fabs(heading - p->m_fPrevAngle), 90.0f + 1e-3f);
    }
}
