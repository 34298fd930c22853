// The particle record: its random value, gradient stepping, random colours, over-life values.
#include "LvRandom.h"
#include "support_sim.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A particle of a type with the given colour stops (position, red) and alpha stops
// (position, alpha), at birth.
struct GradientFixture
{
    // Both lists need at least one stop, because the index of the last stop is size - 1. Stops are
    // added in the order given, and only red varies, so the tests read just m_nR and m_fRateR.
    GradientFixture(const std::vector<std::pair<float, int>>& colors,
                    const std::vector<std::pair<float, int>>& alphas, float life, int cycles)
    {
        for (const auto& [pos, red] : colors)
        {
            auto* c = new CColorPoint(static_cast<unsigned char>(red), 0, 0);
            c->m_fPos = pos;
            type.m_arrColorPoints.Add(c);
        }
        for (const auto& [pos, alpha] : alphas)
        {
            auto* a = new CAlphaPoint(static_cast<unsigned char>(alpha));
            a->m_fPos = pos;
            type.m_arrAlphaPoints.Add(a);
        }
        // The particle points at the type inside the same object, so a copy of the fixture would
        // still refer to the original's type.
        p.m_pType = &type;
        p.m_fLife = p.m_fLifeLeft = life;
        p.m_nColorLast = static_cast<unsigned char>(colors.size() - 1);
        p.m_nAlphaLast = static_cast<unsigned char>(alphas.size() - 1);
        // These count the extra passes: 0 runs the gradient once over the life, 1 runs it twice.
        p.m_nColorCycles = p.m_nColorCyclesLeft = cycles;
        p.m_nAlphaCycles = p.m_nAlphaCyclesLeft = cycles;
    }

    CEmParticleType type;
    CParticle p;
};

// The first seed whose first Lv_random(200) is value.
unsigned SeedGiving(int value)
{
    // Tries seeds in turn until the first draw matches. The generator has then already moved past
    // that draw, so the caller must seed again with the result.
    for (unsigned seed = 0; seed < 65536; ++seed)
    {
        Lv_srand(seed);
        if (Lv_random(200) == value)
            return seed;
    }
    // Seed 0 has been tried and failed by now, so this result draws some other number and the
    // caller's check on m_fRandom shows it.
    return 0;
}
} // namespace

TEST(Particle, RandomValueSpansMinusOneTo0_99)
{
    StTestGlobal global;
    // The value is (drawn - 100) / 100, so 0 gives -1, 100 gives 0 and 199 gives 0.99.
    const std::pair<int, float> cases[] = {{0, -1.0f}, {199, 0.99f}, {100, 0.0f}};
    for (const auto& [drawn, expected] : cases)
    {
        // Seeding has to come right before the particle is made, because its constructor takes the
        // draw.
        Lv_srand(SeedGiving(drawn));
        CParticle p;
        EXPECT_FLOAT_EQ(p.m_fRandom, expected) << "drawn " << drawn;
        EXPECT_EQ(p.m_nSlot, -1);
    }
}

TEST(Particle, TwoStopGradientRunsOverTheLife)
{
    StTestGlobal global;
    GradientFixture g({{0, 0}, {1, 200}}, {{0, 255}}, 2.0f, 0);
    g.p.UpdateColorRates();
    // m_fColorTime is the life left at which the next stop is reached. The only other stop is at
    // the end of life, so it is 0, and red climbs 200 in 2 seconds, 100 a second.
    EXPECT_FLOAT_EQ(g.p.m_fColorTime, 0);
    EXPECT_FLOAT_EQ(g.p.m_fRateR, 100);
    EXPECT_EQ(g.p.m_nR, 0);
    EXPECT_EQ(g.p.m_nColorIndex, 1);
}

TEST(Particle, ExtraCycleRunsTheGradientTwiceAndJumpsBack)
{
    StTestGlobal global;
    GradientFixture g({{0, 0}, {1, 200}}, {{0, 255}}, 2.0f, 1);
    g.p.UpdateColorRates();
    // One extra cycle splits the 2 seconds into two passes of 1 second. The first ends with 1
    // second left, and red has to climb 200 in that second.
    EXPECT_FLOAT_EQ(g.p.m_fColorTime, 1.0f);
    EXPECT_FLOAT_EQ(g.p.m_fRateR, 200);
    g.p.m_nR = 200; // where the first pass ends
    g.p.m_fLifeLeft = 1.0f;
    g.p.UpdateColorRates();
    EXPECT_EQ(g.p.m_nR, 0) << "the second pass starts from stop 0";
    EXPECT_EQ(g.p.m_nColorCyclesLeft, 0);
    EXPECT_FLOAT_EQ(g.p.m_fColorTime, 0.0f);
    EXPECT_FLOAT_EQ(g.p.m_fRateR, 200);
}

TEST(Particle, SingleStopKeepsItsColourThroughWraps)
{
    StTestGlobal global;
    GradientFixture g({{0, 77}}, {{0, 255}}, 2.0f, 3);
    g.p.m_nR = 77;
    // Three extra cycles make four passes, so five updates also cover a call after the last pass.
    for (int i = 0; i < 5; ++i)
    {
        g.p.UpdateColorRates();
        EXPECT_EQ(g.p.m_nR, 77);
        EXPECT_EQ(g.p.m_fRateR, 0);
    }
}

TEST(Particle, DegenerateSpansNeverGiveNonFiniteRates)
{
    StTestGlobal global;
    struct Case
    {
        const char* name;
        std::vector<std::pair<float, int>> stops;
        float life;
        int expectedRed; // colour after the first update
    };
    // Where several stops share position 0 the last of them gives the first colour, hence 250 and
    // 30. A life of zero goes straight to the last stop, 20.
    const Case cases[] = {
        {"hard step in the middle", {{0, 0}, {0.5f, 100}, {0.5f, 250}, {1, 0}}, 2.0f, 0},
        {"hard step at the start", {{0, 10}, {0, 250}, {1, 0}}, 2.0f, 250},
        {"every stop at 0", {{0, 10}, {0, 20}, {0, 30}}, 2.0f, 30},
        {"life of zero", {{0, 10}, {1, 20}}, 0.0f, 20},
    };
    for (const Case& c : cases)
    {
        GradientFixture g(c.stops, c.stops, c.life, 0);
        for (int step = 0; step < 6; ++step)
        {
            g.p.UpdateColorRates();
            g.p.UpdateAlphaRates();
            EXPECT_TRUE(std::isfinite(g.p.m_fRateR) && std::isfinite(g.p.m_fRateA)) << c.name;
            EXPECT_TRUE(std::isfinite(g.p.m_fColorTime) && std::isfinite(g.p.m_fAlphaTime)) << c.name;
            if (step == 0)
            {
                EXPECT_EQ(g.p.m_nR, c.expectedRed) << c.name;
            }
            // Moves the particle to the moment of its next stop, as if time had passed, so that
            // six rounds go through all the spans and beyond the end.
            g.p.m_fLifeLeft = g.p.m_fColorTime;
        }
    }
}

TEST(Particle, HardStepInTheMiddleJumpsToTheStopAfterIt)
{
    StTestGlobal global;
    GradientFixture g({{0, 0}, {0.5f, 100}, {0.5f, 250}, {1, 0}}, {{0, 255}}, 2.0f, 0);
    g.p.UpdateColorRates();
    // The first span is half of a 2 second life, so red goes from 0 to 100 in 1 second. At the
    // shared position 0.5 the colour then skips 100 and takes 250, from where it falls to 0 in the
    // last second.
    EXPECT_FLOAT_EQ(g.p.m_fRateR, 100);
    g.p.m_fLifeLeft = g.p.m_fColorTime;
    g.p.UpdateColorRates();
    EXPECT_EQ(g.p.m_nR, 250);
    EXPECT_FLOAT_EQ(g.p.m_fRateR, -250);
    EXPECT_FLOAT_EQ(g.p.m_fColorTime, 0);
}

TEST(Particle, AlphaRunsOnFromItsValueAtEachStop)
{
    StTestGlobal global;
    GradientFixture g({{0, 0}}, {{0, 0}, {0.5f, 200}, {1, 100}}, 1.0f, 0);
    g.p.m_nA = 0;
    g.p.UpdateAlphaRates();
    EXPECT_FLOAT_EQ(g.p.m_fRateA, 400);
    g.p.m_nA = 190; // a little short of the stop
    g.p.UpdateAlphaRates();
    // Unlike the colour, alpha is not set to the stop's value. The rate still comes from the stops
    // alone, (100 - 200) / 0.5 = -200; measured from 190 it would be -180.
    EXPECT_EQ(g.p.m_nA, 190);
    EXPECT_FLOAT_EQ(g.p.m_fRateA, -200);
}

TEST(Particle, RandomColourPicksStopsOrPointsBetween)
{
    StTestGlobal global;
    {
        // Three colour stops against two alpha stops: linked picks 0, 1 and 2 give alpha 1, 2 and
        // again 2.
        GradientFixture g({{0, 10}, {0.5f, 20}, {1, 30}}, {{0, 1}, {1, 2}}, 1, 0);
        g.type.m_bRandomStopOnly = 1;
        g.type.m_bLinkAlpha = 1;
        for (int i = 0; i < 50; ++i)
        {
            g.p.PickRandomColor();
            EXPECT_TRUE(g.p.m_nR == 10 || g.p.m_nR == 20 || g.p.m_nR == 30);
            // A pick beyond the last alpha stop takes the last one.
            EXPECT_EQ(g.p.m_nA, g.p.m_nR == 10 ? 1 : 2);
        }
    }
    {
        GradientFixture g({{0, 0}, {1, 200}}, {{0, 33}, {1, 50}}, 1, 0);
        g.type.m_bRandomStopOnly = 0;
        g.type.m_bLinkAlpha = 0;
        for (int i = 0; i < 50; ++i)
        {
            g.p.PickRandomColor();
            EXPECT_LE(g.p.m_nR, 200);
            // Without the link, alpha starts at its own first stop whatever colour is picked.
            EXPECT_EQ(g.p.m_nA, 33);
        }
    }
}

TEST(Particle, OverLifeValuesFollowTheCurves)
{
    StTestGlobal global;
    CEmParticleType type;
    SimSetLifeKeys(type.m_arrOLWeight, {{0, 1.0f}, {1, 1.0f}});
    SimSetLifeKeys(type.m_arrOLSpin, {{0, 0.0f}, {1, 0.0f}});
    SimSetLifeKeys(type.m_arrOLSizeX, {{0, 0.0f}, {1, 2.0f}});
    CParticle p;
    p.m_pType = &type;
    p.m_fLife = 2;
    // Life 2 with 1 left is position 0.5, where the size curve from 0 to 2 gives 1.
    p.m_fLifeLeft = 1; // half way
    p.UpdatePropsOverLife();
    EXPECT_FLOAT_EQ(p.m_fOLWeight, 0.0f) << "a weight curve at 1.0 stops gravity";
    EXPECT_FLOAT_EQ(p.m_fOLSpin, -1.0f) << "a spin curve at 0 reverses the spin";
    EXPECT_NEAR(p.m_fOLSizeX, 1.0f, 0.05f);
    // No keys were set for velocity, and the factor is then 1.
    EXPECT_FLOAT_EQ(p.m_fOLVelocity, 1.0f);

    // Age divided by life would be 0 / 0 here; the position counts as 0, where the size curve
    // starts at 0.
    p.m_fLife = p.m_fLifeLeft = 0;
    p.UpdatePropsOverLife();
    EXPECT_TRUE(std::isfinite(p.m_fOLSizeX)) << "a particle of no life counts as newborn";
    EXPECT_FLOAT_EQ(p.m_fOLSizeX, 0.0f);
}
