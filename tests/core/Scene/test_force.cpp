/*
 * Checks a force from construction through its push on a point, evaluation at a frame, key
 * editing, copying, retiming and archiving. Keys live in one path array and seven property arrays;
 * GotoFrame turns them into the plain members, and ComputeVelocity works from those members. The
 * push test therefore writes the members directly and needs no keys, while the frame tests fill
 * the arrays first and then call GotoFrame. A new force already holds one key per array at frame
 * 0, which the expected counts and indices include unless SetKeys has emptied a property.
 */
#include "CDataKey.h"
#include "CForce.h"
#include "CKey.h"
#include "LvMotionPath.h"
#include "support_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
class ForceTest : public SceneTest
{
};

// The cast is unchecked, so this may be used only on property arrays, whose elements are CDataKey.
// Path arrays hold CKey and go through Lv_PathKey instead.
CDataKey* DataKey(CLvObArray& keys, int i)
{
    return static_cast<CDataKey*>(keys[i]);
}

// Leaves the property with exactly the listed keys. The code must lie between kForceActive and
// kForceAngle, because GetArrayFromIndex returns null for others and the result is used without a
// check.
void SetKeys(CForce& force, int code, std::initializer_list<std::pair<int, float>> keys)
{
    CLvObArray* arr = force.GetArrayFromIndex(code);
    for (int i = 0; i < arr->GetSize(); ++i)
        delete (*arr)[i];
    // The loop above freed the keys but left their pointers in the array. They must go before
    // AddDataKey looks through it for a matching frame; this also removes the constructor's key at
    // frame 0, which would otherwise stay beside a list that starts later.
    arr->RemoveAll();
    for (const auto& [frame, value] : keys)
        force.AddDataKey(frame, code, value);
}
} // namespace

TEST_F(ForceTest, NewForceHasOneKeyPerPropertyAndThePathAtTheOrigin)
{
    CForce force(40, 50);
    EXPECT_EQ(force.m_fX, 40);
    EXPECT_STREQ(force.m_strName, "Force");
    // The constructor's position goes into m_fX, while the first path key stays at 0.
    ASSERT_EQ(force.m_arrPath.GetSize(), 1);
    EXPECT_EQ(Lv_PathKey(force.m_arrPath, 0)->m_fX, 0);
    // Listed in code order from Active to Angle, so that code - kForceActive is the index. The
    // same number is expected twice: in the first key and in the current value, before GotoFrame
    // has run.
    const float firstKeys[] = {1, 50, 50, 50, 1, 0, 0};
    for (int code = kForceActive; code <= kForceAngle; ++code)
    {
        CLvObArray* keys = force.GetArrayFromIndex(code);
        ASSERT_NE(keys, nullptr) << code;
        ASSERT_EQ(keys->GetSize(), 1) << code;
        EXPECT_EQ(DataKey(*keys, 0)->m_fValue, firstKeys[code - kForceActive]) << code;
        EXPECT_EQ(*force.GetFloatFromIndex(code), firstKeys[code - kForceActive]) << code;
    }
    // 59 and 67 are the direct neighbours of the valid range, so an off-by-one in the bounds check
    // shows up here.
    for (int code : {59, 67, 0, -1})
    {
        EXPECT_EQ(force.GetArrayFromIndex(code), nullptr);
        EXPECT_EQ(force.GetFloatFromIndex(code), nullptr);
        EXPECT_EQ(force.AddDataKey(5, code, 1.0f), 0);
    }
}

TEST_F(ForceTest, PushInsideTheRectangle)
{
    // With the centre at (100, 100) and both sides 50, the rectangle reaches 25 each way: 125 is
    // still on the edge and 126 is outside. Strength 1 gives a speed of 8, so -0.5 gives -4. Stage
    // y grows downwards, which is why an upward push is -8.
    struct
    {
        std::string strWhat;
        float fAngle, fDirection, fStrength, fActive;
        float fX, fY;
        int nResult;
        float fVX, fVY;
    } cases[] = {
        {"angle 0 pushes along +x", 0, 0, 1, 1, 100, 100, 1, 8, 0},
        {"a point on the edge is pushed", 0, 0, 1, 1, 125, 125, 1, 8, 0},
        {"one pixel outside is not", 0, 0, 1, 1, 126, 100, 0, 0, 0},
        {"below the rectangle", 0, 0, 1, 1, 100, 126, 0, 0, 0},
        {"direction 90 pushes up the stage", 0, 90, 1, 1, 100, 100, 1, 0, -8},
        {"negative strength pushes against the arrow", 0, 0, -0.5f, 1, 100, 100, 1, -4, 0},
        {"active 0 pushes nothing", 0, 0, 1, 0, 100, 100, 0, 0, 0},
        {"angle 90 turns the push with the rectangle", 90, 0, 1, 1, 100, 100, 1, 0, -8},
        // With Angle 90 the 100-wide rectangle runs along y.
        {"angle 90: 45 below lies inside", 90, 0, 1, 1, 100, 145, 1, 0, -8},
        {"angle 90: 45 right lies outside", 90, 0, 1, 1, 145, 100, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strWhat);
        CForce force(100, 100);
        force.m_fWidth = 50;
        force.m_fHeight = 50;
        // A square cannot show whether the rectangle itself turned. At 100 x 20 the half sides are
        // 50 and 10, so at 90 degrees a point 45 below is inside (45 < 50) and one 45 to the right
        // is outside (45 > 10); without the turn both answers would swap.
        if (c.fAngle != 0)
        {
            force.m_fWidth = 100;
            force.m_fHeight = 20;
        }
        force.m_fAngle = c.fAngle;
        force.m_fDirection = c.fDirection;
        force.m_fStrength = c.fStrength;
        force.m_fActive = c.fActive;
        // Starting from -1 shows that the outputs are written even when the result is 0: a miss
        // must leave 0, not the old values.
        float vx = -1, vy = -1;
        EXPECT_EQ(force.ComputeVelocity(c.fX, c.fY, vx, vy), c.nResult);
        // The sine and cosine of a right angle need not come out exactly as 1 and 0 in floating
        // point, hence the tolerance.
        EXPECT_NEAR(vx, c.fVX, 1e-3f);
        EXPECT_NEAR(vy, c.fVY, 1e-3f);
    }
}

TEST_F(ForceTest, GotoFrameStepsActiveAndHoldsTheRestBeforeTheFirstActiveKey)
{
    CForce force;
    // Frame 15 lies between these keys and takes the earlier value, 0.5; a blend would give 0.75.
    // Frame 5 lies before both.
    SetKeys(force, kForceActive, {{10, 0.5f}, {20, 1.0f}});
    SetKeys(force, kForceWidth, {{0, 10}, {30, 70}});
    SetKeys(force, kForceStrength, {{0, -2}});
    force.GotoFrame(15);
    EXPECT_EQ(force.m_fActive, 0.5f); // no interpolation between Active keys
    const float widthAt15 = force.m_fWidth;
    EXPECT_GT(widthAt15, 10);
    EXPECT_LT(widthAt15, 70);
    EXPECT_EQ(force.m_fStrength, -2); // may be negative

    force.GotoFrame(5); // before the first Active key: off, the others as at frame 15
    EXPECT_EQ(force.m_fActive, 0);
    // Width has a key at frame 0 and could be evaluated at frame 5, where it would be smaller than
    // at 15. Equality proves that it was left alone.
    EXPECT_EQ(force.m_fWidth, widthAt15);
    force.GotoFrame(20);
    EXPECT_EQ(force.m_fActive, 1.0f);
    force.GotoFrame(40);
    EXPECT_EQ(force.m_fWidth, 70);
}

TEST_F(ForceTest, GotoFrameWidthFollowsTheCurveButNotBelowZero)
{
    CForce force;
    // The middle key sits exactly on the limit, so any dip of the curve around it is below 0.
    SetKeys(force, kForceWidth, {{0, 50}, {10, 0}, {20, 50}});
    // Curved keys overshoot below 0 between the first two; the value stops at 0.
    for (int i = 0; i < 3; ++i)
    {
        auto* key = DataKey(force.m_arrWidth, i);
        key->m_bLinear = 0;
        key->m_fInX = -5;
        // The two handles of the middle key point to opposite vertical sides, so the curve crosses
        // 0 at a slope instead of just touching it.
        key->m_fInY = i == 1 ? 40 : 0;
        key->m_fOutX = 5;
        key->m_fOutY = i == 1 ? -40 : 0;
    }
    for (int frame = 0; frame <= 20; ++frame)
    {
        force.GotoFrame(frame);
        EXPECT_GE(force.m_fWidth, 0) << frame;
    }
}

TEST_F(ForceTest, GotoFrameMovesAlongThePath)
{
    CForce force;
    // Joins the constructor's path key at frame 0, so the path runs from x 0 to x 100 and holds
    // 100 after frame 10.
    force.AddKey(10, 100, 0);
    force.GotoFrame(10);
    EXPECT_EQ(force.m_fX, 100);
    force.GotoFrame(50);
    EXPECT_EQ(force.m_fX, 100);
    force.GotoFrame(0);
    EXPECT_EQ(force.m_fX, 0);
}

TEST_F(ForceTest, AddDataKeySetsOrInsertsInFrameOrder)
{
    CForce force;
    // The result is 1 for an inserted key and 0 when a key on that frame was overwritten. Frame 20
    // goes in before frame 10 to show that the array is sorted by frame and not by call order.
    EXPECT_EQ(force.AddDataKey(20, kForceWidth, 80), 1);
    EXPECT_EQ(force.AddDataKey(10, kForceWidth, 60), 1);
    EXPECT_EQ(force.AddDataKey(10, kForceWidth, 65), 0);
    ASSERT_EQ(force.m_arrWidth.GetSize(), 3);
    const int frames[] = {0, 10, 20};
    const float values[] = {50, 65, 80};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(DataKey(force.m_arrWidth, i)->m_nFrame, frames[i]);
        EXPECT_EQ(DataKey(force.m_arrWidth, i)->m_fValue, values[i]);
    }
    EXPECT_EQ(CForce::GetDataKey(&force.m_arrWidth, 10), DataKey(force.m_arrWidth, 1));
    // The lookup needs the exact frame; it does not fall back to the key before it.
    EXPECT_EQ(CForce::GetDataKey(&force.m_arrWidth, 11), nullptr);
}

TEST_F(ForceTest, CopyOwnsItsOwnKeys)
{
    CForce src(10, 20);
    src.m_strName = "Wind";
    src.m_bVisible = 1;
    src.AddDataKey(5, kForceStrength, 3);
    src.AddKey(7, 30, 40);
    auto copy = std::make_unique<CForce>(&src);
    EXPECT_STREQ(copy->m_strName, "Wind");
    EXPECT_EQ(copy->m_bVisible, 1);
    EXPECT_EQ(copy->m_fX, 10);
    ASSERT_EQ(copy->m_arrStrength.GetSize(), 2);
    // Index 1 is the added key, after the constructor's. Shared pointers would be deleted twice,
    // once by each force.
    EXPECT_NE(copy->m_arrStrength[1], src.m_arrStrength[1]);
    ASSERT_EQ(copy->m_arrPath.GetSize(), 2);
    EXPECT_NE(copy->m_arrPath[1], src.m_arrPath[1]);
    DataKey(src.m_arrStrength, 1)->m_fValue = 9;
    EXPECT_EQ(DataKey(copy->m_arrStrength, 1)->m_fValue, 3);
}

TEST_F(ForceTest, AdjustToFrame0ShiftsByTheFirstActiveKey)
{
    CForce force;
    // The shift is -30, so path keys at 0, 10, 30 and 40 would land on -30, -20, 0 and 10. The two
    // negative ones are dropped, and x 30 on the new first key identifies it as the old frame 30.
    SetKeys(force, kForceActive, {{30, 1}});
    for (int frame : {10, 30, 40})
        force.AddKey(frame, static_cast<float>(frame), 0);
    force.AdjustToFrame0();
    ASSERT_EQ(force.m_arrPath.GetSize(), 2);
    EXPECT_EQ(Lv_PathKey(force.m_arrPath, 0)->m_nFrame, 0);
    EXPECT_EQ(Lv_PathKey(force.m_arrPath, 0)->m_fX, 30);
    EXPECT_EQ(Lv_PathKey(force.m_arrPath, 1)->m_nFrame, 10);
    EXPECT_EQ(DataKey(force.m_arrActive, 0)->m_nFrame, 0);

    force.AdjustFirstFrame(12);
    EXPECT_EQ(force.m_arrActive.GetSize(), 1); // one key: nothing to delay
}

TEST_F(ForceTest, AdjustFirstFrameHoldsTheFirstValueUntilTheOldTimingStarts)
{
    CForce force;
    SetKeys(force, kForceStrength, {{0, 1}, {10, 3}});
    force.AdjustFirstFrame(0);
    EXPECT_EQ(force.m_arrStrength.GetSize(), 2);
    // Keys at 0 and 10 move to 20 and 30, and a key with the first value, 1, remains at frame 0 to
    // hold it until then.
    force.AdjustFirstFrame(20);
    ASSERT_EQ(force.m_arrStrength.GetSize(), 3);
    const int frames[] = {0, 20, 30};
    const float values[] = {1, 1, 3};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(DataKey(force.m_arrStrength, i)->m_nFrame, frames[i]);
        EXPECT_EQ(DataKey(force.m_arrStrength, i)->m_fValue, values[i]);
    }
    EXPECT_EQ(force.m_arrWidth.GetSize(), 1);
}

TEST_F(ForceTest, ArchiveRoundTripAndTheFirstLayoutsHalfStrength)
{
    CForce src;
    src.m_strName = "Gust";
    src.m_bVisible = 1;
    src.AddKey(10, 5, 6);
    SetKeys(src, kForceStrength, {{0, 4.0f}, {10, 1.0f}});
    src.AddDataKey(3, kForceDirection, -45);

    // Schema 1 strengths are halved on loading: 4 becomes 2 and 1 becomes 0.5. Schema 2 loads them
    // as stored.
    struct
    {
        uint16_t nSchema;
        float fStrength0, fStrength1;
    } cases[] = {{2, 4.0f, 1.0f}, {1, 2.0f, 0.5f}};
    for (const auto& c : cases)
    {
        SceneBytes bytes = StoreSceneObject(&src);
        // Both cases store the same force and differ only in the schema number set here, so the
        // halving comes from the loader.
        ASSERT_TRUE(SetStoredSchema(bytes, "CForce", c.nSchema));
        std::unique_ptr<CLvObject> loaded(LoadSceneObject(bytes));
        auto* force = dynamic_cast<CForce*>(loaded.get());
        ASSERT_NE(force, nullptr) << c.nSchema;
        EXPECT_STREQ(force->m_strName, "Gust");
        EXPECT_EQ(force->m_bVisible, 1);
        ASSERT_EQ(force->m_arrPath.GetSize(), 2);
        EXPECT_EQ(Lv_PathKey(force->m_arrPath, 1)->m_fY, 6);
        ASSERT_EQ(force->m_arrStrength.GetSize(), 2);
        EXPECT_EQ(DataKey(force->m_arrStrength, 0)->m_fValue, c.fStrength0);
        EXPECT_EQ(DataKey(force->m_arrStrength, 1)->m_fValue, c.fStrength1);
        ASSERT_EQ(force->m_arrDirection.GetSize(), 2);
        // Direction reads the same under both schemas: the halving applies to Strength alone.
        EXPECT_EQ(DataKey(force->m_arrDirection, 1)->m_fValue, -45);
        for (int code = kForceActive; code <= kForceAngle; ++code)
            EXPECT_EQ(force->GetArrayFromIndex(code)->GetSize(), src.GetArrayFromIndex(code)->GetSize());
    }
}

TEST_F(ForceTest, ArchiveRefusesUnknownLayouts)
{
    CForce src;
    // 0 and 3 enclose the two accepted schemas, 1 and 2.
    for (uint16_t schema : {0, 3})
    {
        SceneBytes bytes = StoreSceneObject(&src);
        ASSERT_TRUE(SetStoredSchema(bytes, "CForce", schema));
        int cause = 0;
        EXPECT_EQ(LoadSceneObject(bytes, &cause), nullptr);
        EXPECT_EQ(cause, CLvArchiveException::kBadSchema) << schema;
    }
}

TEST_F(ForceTest, ArchiveRefusesAPropertyArrayOfTheWrongClass)
{
    CForce src;
    // A path key where a Width key belongs.
    delete src.m_arrWidth[0];
    // ElementAt gives access to the slot itself, so the array keeps its size and only the class of
    // its key is wrong. Storing accepts this; loading is what refuses it.
    src.m_arrWidth.ElementAt(0) = new CKey;
    SceneBytes bytes = StoreSceneObject(&src);
    int cause = 0;
    EXPECT_EQ(LoadSceneObject(bytes, &cause), nullptr);
    EXPECT_EQ(cause, CLvArchiveException::kBadClass);
    // The force deletes its Width keys as the keys they must be.
    delete src.m_arrWidth[0];
    src.m_arrWidth.ElementAt(0) = new CDataKey;
}

TEST_F(ForceTest, GotoFrameSurvivesPropertiesWithoutKeys)
{
    CForce force;
    force.DeleteDataKeys();
    // 33 differs from the constructor's 50, so a reset to the default would be noticed as well as
    // a reset to 0.
    force.m_fWidth = 33;
    force.GotoFrame(5);
    EXPECT_EQ(force.m_fWidth, 33);
}
