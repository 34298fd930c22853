/*
 * Covers the motion path functions, which work on an array of CKey objects, and the mouse
 * selection of the scene objects that carry such a path. The first tests add keys, compute their
 * tangents and read positions off the resulting curve. The tangent functions take the key to
 * change from m_app.m_nCurrentFrame, so a test must set that frame before calling them. The later
 * tests click at fixed stage points on a force, a deflector and an emitter, and compare the
 * returned hit code and the picked index.
 */
#include "CDataKey.h"
#include "CDeflector.h"
#include "CEPoint.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CKey.h"
#include "CPointKey.h"
#include "LvKeyArrays.h"
#include "LvMotionPath.h"
#include "support_scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
class MotionPathTest : public SceneTest
{
protected:
    // The keys are created with new and the array holds plain pointers, so they are freed here
    // even after a failed assertion has ended the test early.
    ~MotionPathTest() override { Lv_DeleteObjects(m_path); }
    CLvObArray m_path;
};

// Tangents are offsets from the key, not stage positions. The tolerance absorbs the rounding of
// factors such as 0.33.
void ExpectTangents(const CKey* key, float inX, float inY, float outX, float outY)
{
    EXPECT_NEAR(key->m_fInX, inX, 1e-4f);
    EXPECT_NEAR(key->m_fInY, inY, 1e-4f);
    EXPECT_NEAR(key->m_fOutX, outX, 1e-4f);
    EXPECT_NEAR(key->m_fOutY, outY, 1e-4f);
}
} // namespace

// The return value 0 means that no key was added. The pointer taken before the call stays valid,
// since the same object is changed in place.
TEST_F(MotionPathTest, AddKeyMovesAnExistingKeyAndKeepsItsTangents)
{
    PushKey(m_path, 0, 0, 0);
    CKey* key = PushKey(m_path, 10, 50, 0);
    key->m_fInX = -7;
    key->m_fOutY = 3;
    EXPECT_EQ(Lv_PathAddKey(m_path, 10, 60, 5), 0);
    ASSERT_EQ(m_path.GetSize(), 2);
    EXPECT_EQ(key->m_fX, 60);
    EXPECT_EQ(key->m_fY, 5);
    ExpectTangents(key, -7, 0, 0, 3);
}

TEST_F(MotionPathTest, AddKeyInsertsInFrameOrderWithTheFlagsOfThePreference)
{
    struct
    {
        bool bCurved;
        int nLinear, nJoined;
    } cases[] = {{false, 1, 0}, {true, 0, 1}};
    for (const auto& c : cases)
    {
        Lv_DeleteObjects(m_path);
        m_app.m_bPathKeysCurved = c.bCurved;
        // Frame 5 is the key added last, so by then it has a neighbour on both sides to take its
        // tangents from.
        m_app.m_nCurrentFrame = 5;
        // The frames are added as 10, 0, 5 so that the order checked below can't come from simply
        // appending.
        EXPECT_EQ(Lv_PathAddKey(m_path, 10, 100, 0), 1);
        EXPECT_EQ(Lv_PathAddKey(m_path, 0, 0, 0), 1);
        EXPECT_EQ(Lv_PathAddKey(m_path, 5, 50, 30), 1);
        ASSERT_EQ(m_path.GetSize(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Lv_PathKey(m_path, i)->m_nFrame, i * 5);
        const CKey* middle = Lv_PathKey(m_path, 1);
        EXPECT_EQ(middle->m_bLinear, c.nLinear);
        EXPECT_EQ(middle->m_bJoined, c.nJoined);
        // Either way the new key at the current frame got tangents that point along the path.
        EXPECT_GT(middle->m_fOutX, 0);
        EXPECT_LT(middle->m_fInX, 0);
    }
}

// The middle key gets 0.33 * (0 - 30) = -9.9 towards the first and 0.33 * 30 = 9.9 towards the
// last. The neighbours' tangents that face it are updated too, so both curve segments stay
// straight.
TEST_F(MotionPathTest, LinearTangentsReachA033OfTheWayToEachNeighbour)
{
    CKey* first = PushKey(m_path, 0, 0, 0);
    CKey* middle = PushKey(m_path, 10, 30, 0);
    CKey* last = PushKey(m_path, 20, 60, 30);
    m_app.m_nCurrentFrame = 10;
    Lv_PathUpdateLinearControls(m_path);
    ExpectTangents(middle, -9.9f, 0, 9.9f, 9.9f);
    EXPECT_NEAR(first->m_fOutX, 9.9f, 1e-4f);
    EXPECT_NEAR(first->m_fOutY, 0, 1e-4f);
    EXPECT_NEAR(last->m_fInX, -9.9f, 1e-4f);
    EXPECT_NEAR(last->m_fInY, -9.9f, 1e-4f);
}

// The last key has no next neighbour, so its out-tangent is the in-tangent (-9.9, 0) with its
// signs turned round.
TEST_F(MotionPathTest, LinearTangentsLeaveCurvedNeighboursAndMirrorAtTheEnds)
{
    CKey* first = PushKey(m_path, 0, 0, 0, true);
    first->m_fOutX = 5;
    CKey* last = PushKey(m_path, 10, 30, 0);
    m_app.m_nCurrentFrame = 10;
    Lv_PathUpdateLinearControls(m_path);
    EXPECT_EQ(first->m_fOutX, 5); // curved keys keep what the user dragged
    ExpectTangents(last, -9.9f, 0, 9.9f, 0);
}

TEST_F(MotionPathTest, LinearTangentsOfAShortPathOrOffTheKeys)
{
    Lv_PathUpdateLinearControls(m_path); // empty: nothing to do
    // One key has no direction to follow and gets level tangents of 30 to either side, although it
    // isn't at the current frame.
    CKey* only = PushKey(m_path, 0, 5, 5);
    m_app.m_nCurrentFrame = 7;
    Lv_PathUpdateLinearControls(m_path);
    ExpectTangents(only, -30, 0, 30, 0);

    CKey* last = PushKey(m_path, 10, 50, 5);
    // Only the out-tangent is set, so an in-tangent of (-4, 2) can come from nothing but mirroring
    // it.
    last->m_fOutX = 4;
    last->m_fOutY = -2;
    Lv_PathUpdateLinearControls(m_path); // no key at frame 7: the last key is mirrored
    ExpectTangents(last, -4, 2, 4, -2);
    ExpectTangents(only, -30, 0, 30, 0);
}

// The chord runs from the previous key to the next. Here (30, 40) has length 50 and is scaled to
// 30, giving (18, 24), and the in-tangent is its opposite. Without a usable chord the tangents are
// level, 30 to either side.
TEST_F(MotionPathTest, CurvedTangentsRunAlongTheChordOfTheNeighbours)
{
    struct
    {
        std::string strWhat;
        float fNextX, fNextY;
        int nCurrent;
        float fInX, fInY, fOutX, fOutY;
    } cases[] = {
        {"chord (30, 40)", 30, 40, 10, -18, -24, 18, 24},
        {"neighbours on one spot", 0, 0, 10, -30, 0, 30, 0},
        {"last key", 30, 40, 20, -30, 0, 30, 0},
        {"no key at the current frame: the last key", 30, 40, 15, -30, 0, 30, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strWhat);
        Lv_DeleteObjects(m_path);
        PushKey(m_path, 0, 0, 0);
        PushKey(m_path, 10, 10, 0);
        PushKey(m_path, 20, c.fNextX, c.fNextY);
        m_app.m_nCurrentFrame = c.nCurrent;
        Lv_PathMakeControlsNonlinear(m_path);
        // Index 1 is the key at frame 10. In the other cases the last key, index 2, is the one
        // that changes.
        const int changed = c.nCurrent == 10 ? 1 : 2;
        ExpectTangents(Lv_PathKey(m_path, changed), c.fInX, c.fInY, c.fOutX, c.fOutY);
    }
}

// An empty path returns false and leaves x untouched. Past the last key, frame 25 gives the same
// position as frame 10.
TEST_F(MotionPathTest, PositionFollowsTheBezierAndHoldsPastTheEnds)
{
    float x = -1, y = -1;
    EXPECT_FALSE(Lv_PathPosition(m_path, 3, x, y));
    EXPECT_EQ(x, -1);

    PushKey(m_path, 0, 0, 0);
    CKey* end = PushKey(m_path, 10, 90, 30);
    m_app.m_nCurrentFrame = 10;
    // Sets the facing tangents of both keys to a third of the way or nearly so, which puts frame 5
    // at the middle of the line, (45, 15).
    Lv_PathUpdateLinearControls(m_path);
    struct
    {
        int nFrame;
        float fX, fY;
    } cases[] = {{0, 0, 0}, {5, 45, 15}, {10, 90, 30}, {25, 90, 30}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Lv_PathPosition(m_path, c.nFrame, x, y));
        EXPECT_NEAR(x, c.fX, 0.01f) << c.nFrame;
        EXPECT_NEAR(y, c.fY, 0.01f) << c.nFrame;
    }
    // A curved out-tangent bends the path away from the straight line.
    Lv_PathKey(m_path, 0)->m_fOutY = 60;
    // With the out-tangent at 60 the height at t = 0.5 is (3 * 60 + 3 * 20.1 + 30) / 8, about
    // 33.8, well above the 15 of the straight line.
    Lv_PathPosition(m_path, 5, x, y);
    EXPECT_GT(y, 15 + 10);
    (void)end;
}

// A distance equal to the radius still hits: 3 pixels away with radius 3 is a hit, 4 is not.
TEST_F(MotionPathTest, HandleHitsAreMeasuredOnWholePixels)
{
    struct
    {
        float fX, fY;
        CLvPoint pt;
        int nRadius;
        bool bHit;
    } cases[] = {
        {0, 0, {8, 0}, 8, true},     {0, 0, {9, 0}, 8, false},
        {0, 0, {6, 6}, 8, true},     // 8.49 counts as 8
        {0.9f, 0, {9, 0}, 8, false}, // the handle counts as 0, so 9 away
        {-0.9f, 0, {8, 0}, 8, true}, // truncated toward zero, not down
        {10, 10, {13, 10}, 3, true}, {10, 10, {14, 10}, 3, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lv_HandleHit(c.fX, c.fY, c.pt, c.nRadius), c.bHit)
            << c.fX << "," << c.fY << " to " << c.pt.x << "," << c.pt.y;
}

namespace
{
// One class's hit test, set up with a handle of every kind.
struct SHitCase
{
    std::string strWhat;
    CLvPoint pt;
    bool bOption;
    int nExpected;
};

struct SSelectable
{
    // The classes are tested through a function object, so one table and one loop serve them both.
    // The lambdas hold references, so the scene objects must outlive the table.
    std::string strClass;
    std::function<int(CLvPoint)> select;
    std::vector<SHitCase> cases;
};
} // namespace

TEST_F(MotionPathTest, SelectRadiiAndCodesOfEachClass)
{
    m_app.m_nCurrentFrame = 0;
    // A force at (100, 100), 50 x 50, with a curved path key at frame 5 on (200, 200).
    CForce force(100, 100);
    CKey* fk = PushKey(force.m_arrPath, 5, 200, 200, true);
    // The handles lie at the key plus its tangent, (170, 200) and (230, 200). A click at x = 163
    // is therefore 7 from the in-tangent and 162 is 8 from it.
    fk->m_fInX = -30;
    fk->m_fOutX = 30;
    // A deflector at (100, 100) with vertices 20 to either side, and the same path key.
    CDeflector deflector(100, 100);
    // Vertices are stored relative to the deflector, so these two lie at (80, 100) and (120, 100)
    // on the stage.
    deflector.m_arrPoints.Add(new CEPoint(-20, 0));
    deflector.m_arrPoints.Add(new CEPoint(20, 0));
    CKey* dk = PushKey(deflector.m_arrPath, 5, 200, 200, true);
    dk->m_fInX = -30;
    dk->m_fOutX = 30;

    // The radii differ by class and by handle: the force's in-tangent is hit up to 7 pixels away
    // and the deflector's up to 4, while the out-tangents and path keys of both stop at 3. Option
    // changes the code for some handles only. A force's corner and a deflector's vertex return the
    // same code with it.
    const SSelectable classes[] = {
        {"CForce",
         [&](CLvPoint pt) { return force.Select(pt); },
         {
             {"centre at 7", {107, 100}, false, kHitPosition},
             {"centre at 8", {108, 100}, false, kHitNone},
             {"centre with Option", {100, 93}, true, kHitOption},
             {"corner at 7", {125, 132}, false, kHitWidth},
             {"corner with Option", {125, 125}, true, kHitWidth},
             {"in-tangent at 7", {163, 200}, false, kHitInTangent},
             {"in-tangent at 8", {162, 200}, false, kHitNone},
             {"in-tangent with Option", {170, 200}, true, kHitInTangentOption},
             {"out-tangent at 3", {233, 200}, false, kHitOutTangent},
             {"out-tangent at 4", {234, 200}, false, kHitNone},
             {"out-tangent with Option", {230, 200}, true, kHitOutTangentOption},
             {"path key at 3", {200, 203}, false, kHitPathKey},
             {"path key at 4", {200, 204}, false, kHitNone},
             {"path key with Option", {200, 200}, true, kHitOption},
         }},
        {"CDeflector",
         [&](CLvPoint pt) { return deflector.Select(pt); },
         {
             {"vertex at 4", {124, 100}, false, kHitPoint},
             {"vertex at 5", {125, 100}, false, kHitNone},
             {"vertex with Option", {80, 100}, true, kHitPoint},
             {"origin at 4", {100, 104}, false, kHitPosition},
             {"origin at 5", {100, 105}, false, kHitNone},
             {"origin with Option", {100, 100}, true, kHitOption},
             {"in-tangent at 4", {166, 200}, false, kHitInTangent},
             {"in-tangent at 5", {165, 200}, false, kHitNone},
             {"out-tangent at 3", {230, 203}, false, kHitOutTangent},
             {"path key at 3", {197, 200}, false, kHitPathKey},
             {"path key with Option", {200, 200}, true, kHitOption},
         }},
    };
    for (const auto& cls : classes)
    {
        for (const auto& c : cls.cases)
        {
            SCOPED_TRACE(cls.strClass + ": " + c.strWhat);
            // Set for every case, pressed or not, so that Option doesn't stay down from the case
            // before.
            m_host.SetPressed(kLvOptionKey, c.bOption);
            EXPECT_EQ(cls.select(c.pt), c.nExpected);
        }
    }
}

TEST_F(MotionPathTest, SelectPicksPathKeysExceptTangentsOfTheKeyBeingEdited)
{
    CForce force(100, 100);
    // This key is expected at index 1 below, so the path of a new force already holds one key at
    // index 0.
    CKey* key = PushKey(force.m_arrPath, 5, 200, 200, true);
    key->m_fInX = -30;
    PushKey(force.m_arrPath, 8, 300, 300);
    PushKey(force.m_arrPath, 12, 400, 300);
    struct
    {
        int nCurrent;
        CLvPoint pt;
        int nSelKey;
    } cases[] = {
        {0, {170, 200}, 1},  // a tangent of a key at another frame picks it
        {5, {170, 200}, -1}, // at the current frame the key is already the one edited
        {5, {400, 300}, 3},  // the key itself is always picked
        {5, {0, 400}, -1},
    };
    for (const auto& c : cases)
    {
        m_app.m_nCurrentFrame = c.nCurrent;
        force.Select(c.pt);
        EXPECT_EQ(force.m_nSelKey, c.nSelKey) << c.pt.x << "," << c.pt.y;
    }
    // GetKey answers with the picked key whatever the frame, and by frame otherwise.
    force.Select({400, 300});
    EXPECT_EQ(force.GetKey(0), Lv_PathKey(force.m_arrPath, 3));
    force.Select({0, 400});
    EXPECT_EQ(force.GetKey(8), Lv_PathKey(force.m_arrPath, 2));
    EXPECT_EQ(force.GetKey(9), nullptr);
}

// The points lie at (100, 110) and (140, 110) on the stage, so the centre moves by (20, 10) to
// (120, 110). Path keys move along with it, while the points and their own keys move the opposite
// way: 40 becomes 20 and 30 becomes 20.
TEST_F(MotionPathTest, RecenteringKeepsThePointsWhereTheyAreOnTheStage)
{
    CDeflector deflector(100, 100);
    deflector.AddKey(0, 100, 100);
    for (float x : {0.0f, 40.0f})
    {
        auto* point = new CEPoint(x, 10);
        point->AddKey(0, x, 10);
        point->AddKey(5, x, 30);
        deflector.m_arrPoints.Add(point);
    }
    deflector.UpdateCenter();
    EXPECT_EQ(deflector.m_fX, 120);
    EXPECT_EQ(deflector.m_fY, 110);
    EXPECT_EQ(Lv_PathKey(deflector.m_arrPath, 0)->m_fX, 120);
    const auto* second = static_cast<CEPoint*>(deflector.m_arrPoints[1]);
    EXPECT_EQ(second->m_fX, 20);
    EXPECT_EQ(static_cast<CPointKey*>(second->m_arrKeys[1])->m_fY, 20);

    // Without points there is no centre to compute, and the position stays.
    CDeflector empty(5, 5);
    empty.UpdateCenter();
    EXPECT_EQ(empty.m_fX, 5);
}

// With width 30 and height 20, the ellipse handles lie a full width and height from the centre, at
// (130, 100) and (100, 120), but the area corner lies at half of each, (115, 110).
TEST_F(MotionPathTest, EmitterSelectByShape)
{
    m_app.m_nCurrentFrame = 0;
    struct
    {
        std::string strWhat;
        int nShape;
        int bCircle;
        CLvPoint pt;
        bool bOption;
        int nExpected;
        int nSelPoint;
    } cases[] = {
        {"position at 8", kShapePoint, 0, {108, 100}, false, kHitPosition, -1},
        {"position at 9", kShapePoint, 0, {109, 100}, false, kHitNone, -1},
        {"position with Option", kShapePoint, 0, {100, 100}, true, kHitOption, -1},
        {"ellipse width handle", kShapeEllipse, 0, {130, 108}, false, kHitWidth, -1},
        {"ellipse width with Option", kShapeEllipse, 0, {130, 100}, true, kHitWidthOption, -1},
        {"ellipse height handle", kShapeEllipse, 0, {100, 128}, false, kHitHeight, -1},
        {"ellipse height with Option", kShapeEllipse, 0, {100, 120}, true, kHitHeightOption, -1},
        {"a circle has no height handle", kShapeEllipse, 1, {100, 120}, false, kHitNone, -1},
        {"area corner", kShapeArea, 0, {115, 110}, false, kHitWidth, -1},
        {"line point", kShapeLine, 0, {80, 100}, false, kHitPoint, 0},
        {"second line point", kShapeLine, 0, {121, 104}, false, kHitPoint, 1},
        {"path key in-tangent at 8", kShapePoint, 0, {162, 200}, false, kHitInTangent, -1},
        {"path key at 3", kShapePoint, 0, {200, 203}, false, kHitPathKey, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strWhat);
        // A new emitter for each case keeps a point picked earlier from showing up in m_nSelPoint.
        CEmitter emitter(100, 100);
        emitter.m_nShape = c.nShape;
        emitter.m_bCircle = c.bCircle;
        emitter.m_fWidth = 30;
        emitter.m_fHeight = 20;
        // The line points are present whatever the shape, so an index of -1 in the other cases
        // shows that the shape decides whether they can be picked.
        emitter.m_arrPoints.Add(new CEPoint(-20, 0));
        emitter.m_arrPoints.Add(new CEPoint(20, 0));
        CKey* key = PushKey(emitter.m_arrKeys, 5, 200, 200, true);
        key->m_fInX = -30;
        m_host.SetPressed(kLvOptionKey, c.bOption);
        EXPECT_EQ(emitter.Select(c.pt), c.nExpected);
        EXPECT_EQ(emitter.m_nSelPoint, c.nSelPoint);
    }

    // Both clicks land exactly on the emitter's position, so the distance can't be the reason for
    // kHitNone.
    CEmitter hidden(100, 100);
    hidden.m_bVisible = 0;
    EXPECT_EQ(hidden.Select({100, 100}), kHitNone);
    CEmitter free(100, 100);
    free.m_bFreeEmitter = 1;
    EXPECT_EQ(free.Select({100, 100}), kHitNone);
}
