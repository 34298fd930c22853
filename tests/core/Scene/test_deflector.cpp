/*
 * Checks how a CDeflector bounces a moving body off the line through its points, how it follows
 * its keys from frame to frame, and how it is copied and stored. A test lays points about an
 * origin, gives Deflect the old position and a body holding the new one, then reads back the
 * number of bounces and the changed body. CheckDeflect answers the narrower question of whether
 * and where a move meets the line. Draws come from the shared Lv_random generator, so tests that
 * expect a certain draw seed it first. Stage y grows downward, so an upward bounce has a negative
 * y velocity.
 */
#include "CDataKey.h"
#include "CDeflector.h"
#include "CEPoint.h"
#include "CKey.h"
#include "CPointKey.h"
#include "LvMotionPath.h"
#include "LvRandom.h"
#include "support_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
class DeflectorTest : public SceneTest
{
protected:
    // A horizontal line from (-50, 0) to (50, 0) about the origin (100, 100).
    void MakeLine(CDeflector& d, std::initializer_list<std::pair<float, float>> points = {{-50, 0}, {50, 0}})
    {
        d.m_fX = 100;
        d.m_fY = 100;
        // Points are relative to the origin, so (-50, 0) stands at stage (50, 100). They get no
        // keys here; the test of moving points builds its own.
        for (const auto& [x, y] : points)
            d.m_arrPoints.Add(new CEPoint(x, y));
    }

    // A body falling straight down from (100, 90) to (100, 110) at (0, 100).
    static SDeflectBody Falling(float x = 100, float random = 0)
    {
        SDeflectBody body;
        body.fX = x;
        body.fY = 110;
        body.fVelX = 0;
        body.fVelY = 100;
        // The random value is scaled by the deflector's thickness to shift the bounce line, so 0
        // keeps the line where it is drawn.
        body.fRandom = random;
        return body;
    }
};
} // namespace

TEST_F(DeflectorTest, BounceReversesTheNormalPartOfTheVelocity)
{
    // Two factors of 0.5 leave 50 of the normal speed of 100, not the 25 their product would give.
    struct
    {
        std::string strWhat;
        float fDeflectorBounce, fBodyBounce;
        float fVX, fVY;
    } cases[] = {
        // The small x part comes from the short constant for a full turn.
        {"both factors 1", 1, 1, -0.19f, -100},
        {"both factors 0.5 halve the normal part", 0.5f, 0.5f, -0.19f, -50},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strWhat);
        CDeflector d;
        MakeLine(d);
        d.m_fBounce = c.fDeflectorBounce;
        SDeflectBody body = Falling();
        body.fBounce = c.fBodyBounce;
        EXPECT_EQ(d.Deflect(body, 100, 90), 1);
        EXPECT_NEAR(body.fBaseVelX, c.fVX, 0.01f);
        EXPECT_NEAR(body.fBaseVelY, c.fVY, 0.01f);
        EXPECT_EQ(body.bSkipDeflect, 1);
        // Put on the hit point, then moved on for a twentieth of a second.
        EXPECT_NEAR(body.fX, 100 + 0.05f * c.fVX, 0.01f);
        // With both factors 1 the body ends at 100 - 5 = 95, with both 0.5 at 100 - 2.5 = 97.5.
        EXPECT_NEAR(body.fY, 100 + 0.05f * c.fVY, 0.01f);
        // The current velocity is the simulation step's to derive.
        EXPECT_EQ(body.fVelY, 100);
    }
}

TEST_F(DeflectorTest, ThicknessMovesTheBounceLineByTheBodysRandomValue)
{
    // The bounce line lies at 100 + thickness * random: 30 * -1 puts it at y 70, which a move from
    // 60 to 80 crosses and one from 90 to 110 does not.
    struct
    {
        std::string strWhat;
        float fThickness, fRandom;
        float fOldY, fNewY;
        int nBounces;
        float fHitY;
    } cases[] = {
        {"thickness 0 bounces on the drawn line", 0, -1, 90, 110, 1, 100},
        {"random -1 bounces 30 above (against the normal)", 30, -1, 60, 80, 1, 70},
        {"random -1 passes the drawn line", 30, -1, 90, 110, 0, 0},
        {"random 0.99 bounces 29.7 below", 30, 0.99f, 120, 140, 1, 129.7f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strWhat);
        CDeflector d;
        MakeLine(d);
        d.m_fThickness = c.fThickness;
        SDeflectBody body = Falling(100, c.fRandom);
        body.fY = c.fNewY;
        float hx = 0, hy = 0;
        // The new position comes first and the old one after the random value; the hit point is
        // returned through hx and hy.
        EXPECT_EQ(d.CheckDeflect(body.fX, body.fY, c.fRandom, 100, c.fOldY, -1, hx, hy), c.nBounces);
        EXPECT_EQ(d.Deflect(body, 100, c.fOldY), c.nBounces);
        // A miss has no hit point to compare.
        if (c.nBounces == 0)
            continue;
        EXPECT_NEAR(hy, c.fHitY, 0.01f);
        // The 5 pixels are a twentieth of a second at the full speed of 100, so this counts on the
        // default bounce factors taking nothing away.
        EXPECT_NEAR(body.fY, c.fHitY - 5, 0.01f);
    }
}

TEST_F(DeflectorTest, CrossingsAtTheEndsCountAsHits)
{
    // The segment runs from x 50 to 150 at y 100. Both its ends and the end of the move are
    // inclusive, and a move lying along the line is a hit although it has no single crossing
    // point.
    struct
    {
        std::string strWhat;
        float fOldX, fOldY, fX, fY;
        int nHit;
    } cases[] = {
        {"at the segment's end point", 150, 90, 150, 110, 1},
        {"just past the end point", 150.5f, 90, 150.5f, 110, 0},
        {"the move ends on the line", 100, 90, 100, 100, 1},
        {"the move stops short", 100, 90, 100, 99.5f, 0},
        {"a move parallel to the line", 80, 95, 100, 95, 0},
        {"a move on the line itself", 80, 100, 100, 100, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strWhat);
        CDeflector d;
        MakeLine(d);
        float hx = 0, hy = 0;
        EXPECT_EQ(d.CheckDeflect(c.fX, c.fY, 0, c.fOldX, c.fOldY, -1, hx, hy), c.nHit);
    }
}

TEST_F(DeflectorTest, SwitchesAndProbability)
{
    struct
    {
        std::string strWhat;
        float fActive, fProbability;
        unsigned nSeed;
        int nBounces;
    } cases[] = {
        {"active 0", 0, 1, 1, 0},
        {"probability 0", 1, 0, 1, 0},
        {"probability 1 always bounces", 1, 1, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strWhat);
        CDeflector d;
        MakeLine(d);
        d.m_fActive = c.fActive;
        d.m_fProbability = c.fProbability;
        SDeflectBody body = Falling();
        EXPECT_EQ(d.Deflect(body, 100, 90), c.nBounces);
        // The flag is 0 or 1 and these moves bounce at most once, so one expected number serves
        // for both.
        EXPECT_EQ(body.bSkipDeflect, c.nBounces);
    }

    // Probability 0.5: the bounce happens exactly when the draw is below 50.
    for (unsigned seed = 1; seed < 40; ++seed)
    {
        Lv_srand(seed);
        const int draw = Lv_random(100);
        // Seeding again makes Deflect repeat the draw just read. This holds only while that draw
        // is the first one Deflect takes after seeding.
        Lv_srand(seed);
        CDeflector d;
        MakeLine(d);
        d.m_fProbability = 0.5f;
        SDeflectBody body = Falling();
        // Probability 0.5 sets the limit at 50 of 100: a draw of 49 bounces, a draw of 50 passes.
        EXPECT_EQ(d.Deflect(body, 100, 90), draw < 50 ? 1 : 0) << "draw " << draw;
    }
}

TEST_F(DeflectorTest, AFailedDrawLetsTheBodyThroughEveryLaterSegment)
{
    // Two parallel segments 10 apart; the move crosses both.
    CDeflector d;
    // The long segments lie at y 100 and 110, joined at x 150, away from the body's path at x 100.
    MakeLine(d, {{-50, 0}, {50, 0}, {50, 10}, {-50, 10}});
    d.m_fProbability = 0.5f;
    unsigned failing = 0;
    // Looks for a seed whose first draw fails at probability 0.5; 0 stands for none found, which
    // the assertion below rules out.
    for (unsigned seed = 1; seed < 100 && failing == 0; ++seed)
    {
        Lv_srand(seed);
        if (Lv_random(100) >= 50)
            failing = seed;
    }
    ASSERT_NE(failing, 0u);
    Lv_srand(failing);
    SDeflectBody body = Falling();
    body.fY = 120;
    // If each segment drew anew, the second could still bounce the body after the first had let it
    // through.
    EXPECT_EQ(d.Deflect(body, 100, 90), 0);
    EXPECT_EQ(body.fY, 120);
}

TEST_F(DeflectorTest, BounceStopsShortOfASecondSegment)
{
    // A V: the body bounces off the floor and would cross the wall 1 pixel above it.
    CDeflector d;
    // The floor is at y 100 and the wall at y 99. The move starts at 99.5, between them, so on its
    // way down it meets the floor alone.
    MakeLine(d, {{-50, 0}, {50, 0}, {50, -1}, {-50, -1}});
    SDeflectBody body = Falling();
    body.fY = 101;
    ASSERT_GE(d.Deflect(body, 100, 99.5f), 1);
    // Nine tenths of the way from the hit point to the second segment, not the whole 5 pixels.
    EXPECT_GT(body.fY, 99.0f);
    // Nine tenths of the 1 pixel gap gives about 99.1; the full 5 pixels would give 95, beyond the
    // wall.
    EXPECT_LE(body.fY, 100.0f);
}

// A segment needs two points, so a single one gives nothing to hit, even right in the body's path.
TEST_F(DeflectorTest, FewerThanTwoPointsDeflectNothing)
{
    CDeflector d;
    MakeLine(d, {{0, 0}});
    SDeflectBody body = Falling();
    EXPECT_EQ(d.Deflect(body, 100, 90), 0);
}

TEST_F(DeflectorTest, GotoFrameMovesPointsAndRecordsTheirDisplacement)
{
    CDeflector d;
    d.AddKey(0, 0, 0);
    d.AddKey(10, 100, 0);
    auto* point = new CEPoint(0, 0);
    point->AddKey(0, 0, 0);
    point->AddKey(10, 0, 50);
    d.m_arrPoints.Add(point);

    // Settles the origin at x 0, since the next call measures the origin's movement from where
    // this one left it.
    d.GotoFrame(0);
    d.GotoFrame(5);
    EXPECT_NEAR(d.m_fX, 50, 0.01f);
    EXPECT_NEAR(point->m_fY, 25, 0.01f);
    // The origin moved 50 since the last call; the point 5 over its last frame.
    EXPECT_NEAR(point->m_fDX, 50, 0.01f);
    // The point's own part is its position at frame 5 less that at frame 4: 25 - 20 = 5.
    EXPECT_NEAR(point->m_fDY, 5, 0.01f);

    // At frame 0 there is no earlier frame: only the origin's movement counts.
    d.GotoFrame(0);
    // The origin went back from 50 to 0. The displacement follows the order of the calls, not the
    // order of frames.
    EXPECT_NEAR(point->m_fDX, -50, 0.01f);
    EXPECT_EQ(point->m_fDY, 0);
}

TEST_F(DeflectorTest, GotoFrameActiveStepsAndAngleIsLinear)
{
    CDeflector d;
    auto key = [](int frame, float value) {
        auto* k = new CDataKey(value);
        k->m_nFrame = frame;
        return k;
    };
    // A deflector can hold an Active and an angle key without any being added, as CopyAndArchive
    // shows; left in place, they would mix with the keys below.
    d.DeleteDataKeys();
    d.m_arrActive.Add(key(10, 0.5f));
    d.m_arrActive.Add(key(20, 1.0f));
    d.m_arrAngle.Add(key(0, 0));
    d.m_arrAngle.Add(key(20, 90));
    d.GotoFrame(15);
    // Active holds the value of the last key reached, here the one at frame 10, while the angle is
    // interpolated: 15 / 20 * 90 = 67.5.
    EXPECT_EQ(d.m_fActive, 0.5f);
    EXPECT_NEAR(d.m_fAngle, 67.5f, 1e-4f);
    d.GotoFrame(5); // before the first Active key: off, the angle stays
    EXPECT_EQ(d.m_fActive, 0);
    // Had the angle been updated too, it would be 5 / 20 * 90 = 22.5.
    EXPECT_NEAR(d.m_fAngle, 67.5f, 1e-4f);
    d.GotoFrame(25);
    EXPECT_EQ(d.m_fAngle, 90);
}

TEST_F(DeflectorTest, TheBounceLineTurnsWithTheAngle)
{
    // Turned by 90 degrees the horizontal line stands upright.
    CDeflector d;
    MakeLine(d);
    d.m_fAngle = 90;
    float hx = 0, hy = 0;
    // The turned line stands at x 100 from y 50 to 150, so a level move at y 120 crosses it and
    // one at 160 misses by 10.
    EXPECT_EQ(d.CheckDeflect(110, 120, 0, 90, 120, -1, hx, hy), 1);
    EXPECT_NEAR(hx, 100, 0.01f);
    EXPECT_EQ(d.CheckDeflect(110, 160, 0, 90, 160, -1, hx, hy), 0); // below its lower end
}

TEST_F(DeflectorTest, CopyAndArchive)
{
    CDeflector src(10, 20);
    src.m_strName = "Floor";
    src.m_fBounce = 0.6f;
    src.m_fProbability = 0.3f;
    src.m_fThickness = 12;
    src.m_bVisible = 1;
    src.m_bSelected = 1;
    src.AddKey(0, 10, 20);
    auto* point = new CEPoint(5, 6);
    point->AddKey(0, 5, 6);
    // Set only to show that the copy does not take it over: a displacement belongs to the last
    // frame change, and the copy starts at 0.
    point->m_fDX = 3;
    src.m_arrPoints.Add(point);

    CDeflector copy(&src);
    EXPECT_EQ(copy.m_bSelected, 0);
    EXPECT_EQ(copy.m_pLayer, nullptr);
    EXPECT_EQ(copy.m_fThickness, 12);
    ASSERT_EQ(copy.m_arrPoints.GetSize(), 1);
    // The copy has point objects of its own, so moving one deflector's points leaves the other's
    // alone.
    EXPECT_NE(copy.m_arrPoints[0], src.m_arrPoints[0]);
    EXPECT_EQ(static_cast<CEPoint*>(copy.m_arrPoints[0])->m_fDX, 0);

    SceneBytes bytes = StoreSceneObject(&src);
    std::unique_ptr<CLvObject> loaded(LoadSceneObject(bytes));
    auto* d = dynamic_cast<CDeflector*>(loaded.get());
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->m_strName, "Floor");
    // Compared exactly, since a stored float must come back unchanged.
    EXPECT_EQ(d->m_fBounce, 0.6f);
    EXPECT_EQ(d->m_fProbability, 0.3f);
    EXPECT_EQ(d->m_fThickness, 12);
    EXPECT_EQ(d->m_bVisible, 1);
    ASSERT_EQ(d->m_arrPath.GetSize(), 1);
    ASSERT_EQ(d->m_arrPoints.GetSize(), 1);
    EXPECT_EQ(static_cast<CEPoint*>(d->m_arrPoints[0])->m_arrKeys.GetSize(), 1);
    // No Active or angle key was added above; these are the ones the deflector was built with.
    EXPECT_EQ(d->m_arrActive.GetSize(), 1);
    EXPECT_EQ(d->m_arrAngle.GetSize(), 1);

    for (uint16_t schema : {3, 5})
    {
        // Each round starts from the good bytes and changes only the schema number, so the refusal
        // can come from nothing else.
        SceneBytes old = bytes;
        ASSERT_TRUE(SetStoredSchema(old, "CDeflector", schema));
        int cause = 0;
        // A refused layout gives null and reports its cause through the second argument.
        EXPECT_EQ(LoadSceneObject(old, &cause), nullptr);
        EXPECT_EQ(cause, CLvArchiveException::kBadSchema);
    }
}
