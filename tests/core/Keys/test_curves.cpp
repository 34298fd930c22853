/*
 * Checks how key arrays are turned into values and how their tangents are set. The tests build
 * arrays of frame keys or over-life keys, usually aim the tangents, then read values back through
 * the Lv_ functions and compare them with hand-worked results. The order matters: a value read
 * between two keys depends on the tangents, so aiming comes after all keys are added and before
 * the first read. Reads also depend on the half-frame flag in m_app, which two tests change. The
 * later tests compare two routes to the same result, bit for bit.
 */
#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CKey.h"
#include "LvCurves.h"
#include "LvKeyArrays.h"
#include "support_global.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace
{
// Owns its keys, as the key arrays of the data model do.
struct KeyArray
{
    // Holds raw pointers to keys made with new; the destructor below deletes them, so a key on the
    // stack must not be added here.
    CLvObArray arr;
    ~KeyArray() { Lv_DeleteObjects(arr); }

    // The returned pointer lets a test adjust the key, but the array still owns it. Keys are
    // appended in call order and not sorted by frame, which lets tests build out-of-order arrays.
    CDataKey* Data(int frame, float value)
    {
        auto* key = new CDataKey(value);
        key->m_nFrame = frame;
        arr.Add(key);
        return key;
    }
    // Takes the time first, to match Data, while the key's constructor takes the value first;
    // swapping the two would still compile, as both are floats.
    CDataOverLifeKey* Life(float time, float value)
    {
        auto* key = new CDataOverLifeKey(value, time);
        arr.Add(key);
        return key;
    }
    // The cast is unchecked, so T must be the type the key was added as: CDataKey for Data,
    // CDataOverLifeKey for Life.
    template <class T>
    T* At(int i) const
    {
        return static_cast<T*>(arr[i]);
    }
    // Aims the keys one by one in index order. Aiming a key can also rewrite the facing tangents
    // of its linear neighbours, so this is run once the array is complete.
    void AimAll()
    {
        for (int i = 0; i < arr.GetSize(); ++i)
            Lv_UpdateLinearControls(&arr, arr[i]);
    }
};

class CurvesTest : public ::testing::Test
{
protected:
    // GoogleTest makes a new fixture object for each test, so this member is constructed again
    // before every test body and destroyed after it.
    StTestGlobal m_global;
};
} // namespace

// Frame 5 lies midway between values 10 and 20, hence 15. Reads between keys come from an
// approximate search and get a tolerance, while at or past the last key the key's own value is
// expected exactly.
TEST_F(CurvesTest, LinearKeysInterpolateAlongTheLine)
{
    KeyArray keys;
    keys.Data(0, 10);
    keys.Data(10, 20);
    keys.AimAll();
    EXPECT_NEAR(Lv_GetValue(&keys.arr, 5, 0), 15, 0.5);
    EXPECT_NEAR(Lv_GetValue(&keys.arr, 0, 0), 10, 0.5);
    EXPECT_EQ(Lv_GetValue(&keys.arr, 10, 0), 20) << "at the last key";
    EXPECT_EQ(Lv_GetValue(&keys.arr, 500, 0), 20) << "past the last key";

    // With one key there is no segment, so frames on either side of it give its value.
    KeyArray single;
    single.Data(0, 7);
    EXPECT_EQ(Lv_GetValue(&single.arr, -3, 0), 7);
    EXPECT_EQ(Lv_GetValue(&single.arr, 90, 0), 7);
}

TEST_F(CurvesTest, HalfFrameFlagReadsTheCurveHalfAFrameLater)
{
    KeyArray keys;
    keys.Data(0, 0);
    keys.Data(10, 100);
    keys.AimAll();
    // Linear tangents (a third of the way, as 0.333) make the curve's frame almost linear in
    // its parameter: the first point is within a few thousandths.
    EXPECT_NEAR(Lv_GetValue(&keys.arr, 4, 0), 40, 0.01);
    // The same frame 4 is now read as 4.5, and on a line rising 10 per frame that moves the answer
    // from 40 to 45.
    m_app.m_bHalfFrame = 1;
    EXPECT_NEAR(Lv_GetValue(&keys.arr, 4, 0), 45, 0.01);
}

TEST_F(CurvesTest, ArraysThatAreNotValueKeysGiveZero)
{
    CLvObArray empty;
    EXPECT_EQ(Lv_GetValue(&empty, 3, 0), 0);
    EXPECT_EQ(Lv_GetValueOL(&empty, 0.5f), 0);
    EXPECT_EQ(Lv_GetValue(nullptr, 3, 0), 0);

    // Both keys hold 1, so a zero can only mean that the array was refused for its key type, not
    // that a key's value happened to be zero.
    KeyArray life;
    life.Life(0, 1);
    life.Life(1, 1);
    EXPECT_EQ(Lv_GetValue(&life.arr, 0, 0), 0) << "over-life keys are not frame keys";

    KeyArray data;
    data.Data(0, 1);
    data.Data(10, 1);
    EXPECT_EQ(Lv_GetValueOL(&data.arr, 0.5f), 0) << "frame keys are not over-life keys";

    // A plain array rather than KeyArray, because the key added to it lives on the stack and must
    // not be deleted.
    CLvObArray paths;
    CKey path;
    paths.Add(&path);
    EXPECT_EQ(Lv_GetValue(&paths, 0, 0), 0);
}

TEST_F(CurvesTest, PropertyLimits)
{
    struct Case
    {
        int id;
        float value;
        float expected;
    };
    // Rows are property id, value put in and value expected. Id 14 is held to 0..360, so 400 gives
    // 360 and -10 gives 0; id 18 only shows a floor of 0; id 13 passes both -5 and 1000 through
    // unchanged.
    const Case cases[] = {
        {0, -5, 0},        {0, 12, 12},    {18, -1, 0},   {100, -0.5f, 0}, {241, -2, 0},    {13, -5, -5},
        {16, -5, -5},      {31, -5, -5},   {41, -5, -5},  {52, -5, -5},    {64, -5, -5},    {65, -5, -5},
        {66, -5, -5},      {14, 400, 360}, {14, -10, 0},  {121, 361, 360}, {121, 200, 200}, {105, -999, -999},
        {105, 1e6f, 1e6f}, {106, -3, -3},  {120, -3, -3}, {203, -3, -3},   {204, -3, -3},   {13, 1000, 1000},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Lv_ClampProperty(c.value, c.id), c.expected) << "id " << c.id << " value " << c.value;

        // Reads the same value through a one-key array, which shows that Lv_GetValue applies the
        // limit for the id itself and callers need not clamp again.
        KeyArray keys;
        keys.Data(0, c.value);
        EXPECT_EQ(Lv_GetValue(&keys.arr, 0, c.id), c.expected) << "id " << c.id;
    }
    // Not-a-number must come out as it went in, both for an id with only a lower limit shown and
    // for one with two limits.
    EXPECT_TRUE(std::isnan(Lv_ClampProperty(NAN, 0)));
    EXPECT_TRUE(std::isnan(Lv_ClampProperty(NAN, 14)));
}

TEST_F(CurvesTest, OverLifeValuesStayWithinZeroToTwoAndEndAtTheLastKey)
{
    // The middle and last keys lie outside 0..2 on purpose: 5 must read as 2 and -3 as 0. The
    // curve between them runs far past both limits, so the loop checks that the result is clamped
    // everywhere and not just at the keys.
    KeyArray keys;
    keys.Life(0, 0);
    keys.Life(0.5f, 5);
    keys.Life(1, -3);
    keys.AimAll();
    for (float p = 0; p < 1; p += 0.01f)
    {
        const float v = Lv_GetValueOL(&keys.arr, p);
        EXPECT_GE(v, 0) << p;
        EXPECT_LE(v, 2) << p;
    }
    EXPECT_EQ(Lv_GetValueOL(&keys.arr, 0.5f), 2);
    EXPECT_EQ(Lv_GetValueOL(&keys.arr, 1), 0) << "at the last key's time";
    EXPECT_EQ(Lv_GetValueOL(&keys.arr, 1.5f), 0);

    // A ramp from 0 to 1 stays inside the limits, so a quarter of the way along must give about
    // 0.25, untouched by clamping.
    KeyArray ramp;
    ramp.Life(0, 0);
    ramp.Life(1, 1);
    ramp.AimAll();
    EXPECT_NEAR(Lv_GetValueOL(&ramp.arr, 0.25f), 0.25f, 1e-3);
}

TEST_F(CurvesTest, SearchOnLongCurvedSegmentsEndsInsideTheSegment)
{
    // Keys 1,000 frames apart with a long out-handle: the curve's frame is far from linear in
    // its parameter, and the steps of the search cannot land within half a frame everywhere.
    LvBezierSegment seg = {{0, 600, 990, 1000}, {10, 10, 50, 50}};
    // Records the largest step count over all frames; the check after the loop makes sure this
    // segment really does exceed the no-gain count, or the test would prove nothing about the
    // bound.
    int slowest = 0;
    for (int t = 0; t < 1000; ++t)
    {
        int steps = 0;
        const float v = Lv_SolveSegment(seg, float(t), &steps);
        ASSERT_LE(steps, kLvSearchMaxSteps) << t;
        // All four control values lie in 10..50 and a Bezier curve stays within the range of its
        // control values, so any answer outside means the search left the segment.
        ASSERT_GE(v, 10) << t;
        ASSERT_LE(v, 50) << t;
        slowest = std::max(slowest, steps);
    }
    EXPECT_GT(slowest, kLvSearchNoGainSteps) << "some frames need the search's own bound";

    // The same segment made from keys. Tangents are offsets from their key: 0 + 600 and 1000 - 10
    // give the control frames 600 and 990 used above. AimAll is left out because it would replace
    // these handles with linear ones.
    KeyArray keys;
    CDataKey* first = keys.Data(0, 10);
    CDataKey* last = keys.Data(1000, 50);
    first->m_fOutX = 600;
    last->m_fInX = -10;
    for (int frame = 0; frame < 1000; frame += 7)
    {
        const float v = Lv_GetValue(&keys.arr, frame, 0);
        ASSERT_GE(v, 10) << frame;
        ASSERT_LE(v, 50) << frame;
    }
}

TEST_F(CurvesTest, SearchKeepsEveryAnswerTheUnboundedWalkFinds)
{
    // On an ordinary curved segment the bound never cuts the walk short: each answer lies
    // within half a frame of the target.
    LvBezierSegment seg = {{0, 20, 40, 60}, {0, 80, -20, 60}};
    // Evenly spaced control frames 0, 20, 40, 60 would make the frame exactly linear in the
    // parameter. With 35 and 45 the halfway parameter falls on frame 37.5 instead of 30, so the
    // search has a real curve to follow.
    seg.x[1] = 35;
    seg.x[2] = 45;
    for (float t = 0; t < 60; t += 0.25f)
    {
        int steps = 0;
        Lv_SolveSegment(seg, t, &steps);
        // Staying below the no-gain count shows that the walk ended by reaching its target and not
        // by running into the bound.
        EXPECT_LT(steps, kLvSearchNoGainSteps) << t;
    }
}

TEST_F(CurvesTest, DamagedKeysNeitherHangNorGiveNaN)
{
    // Two keys share frame 10, which leaves a segment of zero length between them. Frames run from
    // before the first key to past the last, and the reads use id 105, which PropertyLimits shows
    // passing -999 and 1e6 unchanged, so no clamp can hide a wild value.
    KeyArray twins;
    twins.Data(0, 10);
    twins.Data(10, 20);
    twins.Data(10, 30);
    twins.Data(20, 40);
    twins.AimAll();
    for (int frame = -5; frame < 25; ++frame)
    {
        const float v = Lv_GetValue(&twins.arr, frame, 105);
        EXPECT_FALSE(std::isnan(v)) << frame;
        EXPECT_GE(v, 0) << frame;
        EXPECT_LE(v, 40) << frame;
    }

    // Both keys after the frame and on one frame: no segment to walk.
    KeyArray late;
    late.Data(5, 10);
    late.Data(5, 20);
    late.AimAll();
    // Frame 2 comes before both keys, and the first one added supplies the answer.
    EXPECT_EQ(Lv_GetValue(&late.arr, 2, 105), 10);

    // The over-life form of the same case: position 0.2 comes before both keys at 0.5, so the
    // first key's value 1 is expected.
    KeyArray lifeTwins;
    lifeTwins.Life(0.5f, 1);
    lifeTwins.Life(0.5f, 2);
    lifeTwins.AimAll();
    EXPECT_EQ(Lv_GetValueOL(&lifeTwins.arr, 0.2f), 1);

    // A tangent that is not a number: the walk ends at its bound.
    KeyArray broken;
    broken.Data(0, 10);
    // The array is not aimed afterwards, since that would overwrite the NaN tangent with a
    // computed one.
    broken.Data(10, 20)->m_fInX = NAN;
    int steps = 0;
    // The segment those two keys describe, written out: zero out tangent on the first key, NaN in
    // tangent on the second. The search is expected to fall back to the value at the start, 10,
    // rather than pass NaN on.
    LvBezierSegment seg = {{0, 0, NAN, 10}, {10, 10, 20, 20}};
    const float v = Lv_SolveSegment(seg, 5, &steps);
    EXPECT_LE(steps, kLvSearchMaxSteps);
    EXPECT_EQ(v, 10);
    EXPECT_EQ(Lv_GetValue(&broken.arr, 5, 0), 10);
}

TEST_F(CurvesTest, LinearControlsPointAThirdOfTheWayToTheNeighbours)
{
    // With no neighbour to aim at, a lone frame key gets flat handles of 10 frames on each side.
    KeyArray single;
    CDataKey* only = single.Data(4, 9);
    Lv_UpdateLinearControls(&single.arr, only);
    EXPECT_EQ(only->m_fInX, -10);
    EXPECT_EQ(only->m_fInY, 0);
    EXPECT_EQ(only->m_fOutX, 10);
    EXPECT_EQ(only->m_fOutY, 0);

    KeyArray keys;
    CDataKey* prev = keys.Data(0, 0);
    CDataKey* mid = keys.Data(30, 60);
    CDataKey* next = keys.Data(60, 0);
    // Marks the last key as curved and gives it a recognisable tangent, so that a write to it
    // while the middle key is aimed would show.
    next->m_bLinear = 0;
    next->m_fInX = -1;
    // Aiming the middle key also sets the out tangent of the linear key before it. The offsets are
    // 0.333 of the distance: 30 frames and 60 units give -9.99 and -19.98 on the in side, and the
    // opposite signs on the previous key.
    Lv_UpdateLinearControls(&keys.arr, mid);
    EXPECT_FLOAT_EQ(mid->m_fInX, 30 * -0.333f);
    EXPECT_FLOAT_EQ(mid->m_fInY, 60 * -0.333f);
    EXPECT_FLOAT_EQ(prev->m_fOutX, 30 * 0.333f);
    EXPECT_FLOAT_EQ(prev->m_fOutY, 60 * 0.333f);
    EXPECT_FLOAT_EQ(mid->m_fOutX, -30 * -0.333f);
    EXPECT_FLOAT_EQ(mid->m_fOutY, 60 * -0.333f);
    EXPECT_EQ(next->m_fInX, -1) << "a curved neighbour keeps its tangent";

    // This key is in no array, so it has no neighbours; its tangents must keep their initial zero.
    CDataKey stranger(1.0f);
    Lv_UpdateLinearControls(&keys.arr, &stranger);
    EXPECT_EQ(stranger.m_fInX, 0) << "a key of another array is left alone";
}

TEST_F(CurvesTest, OverLifeLinearControlsMirrorAtTheEnds)
{
    KeyArray keys;
    CDataOverLifeKey* first = keys.Life(0, 0);
    CDataOverLifeKey* last = keys.Life(1, 1.5f);
    // Only the first key is aimed, yet the last one's tangents change too. At each end the side
    // without a neighbour mirrors the other: the first key's out tangent (0.333, 0.4995) gives an
    // in tangent of (-0.333, -0.4995).
    Lv_UpdateLinearControls(&keys.arr, first);
    EXPECT_FLOAT_EQ(first->m_fOutX, 0.333f);
    EXPECT_FLOAT_EQ(first->m_fOutY, 1.5f * 0.333f);
    EXPECT_FLOAT_EQ(first->m_fInX, -first->m_fOutX);
    EXPECT_FLOAT_EQ(first->m_fInY, -first->m_fOutY);
    EXPECT_FLOAT_EQ(last->m_fInX, -0.333f);
    EXPECT_FLOAT_EQ(last->m_fOutX, -last->m_fInX);
    EXPECT_FLOAT_EQ(last->m_fOutY, -last->m_fInY);

    KeyArray single;
    CDataOverLifeKey* only = single.Life(0.5f, 1);
    // A lone over-life key differs from a lone frame key: its out tangent is kept and the in
    // tangent becomes its negative, instead of both being reset to fixed lengths.
    only->m_fOutX = 0.2f;
    only->m_fOutY = 0.4f;
    Lv_UpdateLinearControls(&single.arr, only);
    EXPECT_FLOAT_EQ(only->m_fInX, -0.2f);
    EXPECT_FLOAT_EQ(only->m_fInY, -0.4f);
    EXPECT_FLOAT_EQ(only->m_fOutX, 0.2f);
}

TEST_F(CurvesTest, NonlinearControlsFollowTheNeighbours)
{
    struct Case
    {
        float prevFrame, prevValue, nextFrame, nextValue;
        float outX, outY;
    };
    // The direction runs from the previous key to the next and is scaled to length 10. For (30,
    // 40) the distance is 50, giving (6, 8). For (2, 100) scaling gives about (0.2, 9.998), and
    // only the frame part is raised to 5.
    const Case cases[] = {
        {0, 0, 20, 0, 10, 0},      // flat: full length forward
        {0, 0, 30, 40, 6, 8},      // 3-4-5 direction scaled to 10
        {0, 0, 2, 100, 5, 9.998f}, // steep: at least 5 frames forward
        {10, 5, 10, 5, 10, 0},     // neighbours on one point (damaged): flat, not NaN
    };
    for (const Case& c : cases)
    {
        KeyArray keys;
        keys.Data(int(c.prevFrame), c.prevValue);
        // The middle key's own value 3 has no part in the expected tangents, which follow from its
        // neighbours alone.
        CDataKey* mid = keys.Data(int(c.prevFrame) + 1, 3);
        keys.Data(int(c.nextFrame), c.nextValue);
        Lv_MakeControlsNonlinear(&keys.arr, mid);
        EXPECT_NEAR(mid->m_fOutX, c.outX, 1e-3) << c.nextFrame << "," << c.nextValue;
        EXPECT_NEAR(mid->m_fOutY, c.outY, 1e-3) << c.nextFrame << "," << c.nextValue;
        EXPECT_FLOAT_EQ(mid->m_fInX, -mid->m_fOutX);
        EXPECT_FLOAT_EQ(mid->m_fInY, -mid->m_fOutY);
    }

    // An end key lacks one neighbour, so no direction can be formed and it gets flat handles of 10
    // frames, even though the values rise from 5 to 50.
    KeyArray ends;
    CDataKey* first = ends.Data(0, 5);
    CDataKey* last = ends.Data(10, 50);
    Lv_MakeControlsNonlinear(&ends.arr, first);
    Lv_MakeControlsNonlinear(&ends.arr, last);
    for (const CDataKey* k : {first, last})
    {
        EXPECT_EQ(k->m_fInX, -10);
        EXPECT_EQ(k->m_fOutX, 10);
        EXPECT_EQ(k->m_fOutY, 0);
    }

    // Over-life keys follow the same pattern with a length of 0.1 in place of 10. The middle key's
    // neighbours both hold 0, so its tangent is flat.
    KeyArray life;
    life.Life(0, 0);
    CDataOverLifeKey* lifeMid = life.Life(0.5f, 1);
    CDataOverLifeKey* lifeLast = life.Life(1, 0);
    Lv_MakeControlsNonlinear(&life.arr, lifeMid);
    Lv_MakeControlsNonlinear(&life.arr, lifeLast);
    EXPECT_FLOAT_EQ(lifeMid->m_fOutX, 0.1f);
    EXPECT_FLOAT_EQ(lifeMid->m_fOutY, 0);
    EXPECT_FLOAT_EQ(lifeLast->m_fInX, -0.1f);
    EXPECT_FLOAT_EQ(lifeLast->m_fOutX, 0.1f);
}

TEST_F(CurvesTest, CopyingKeyArraysMakesIndependentCopies)
{
    KeyArray src;
    src.Data(0, 1);
    src.Data(5, 2)->m_fOutY = 3;
    // The destination starts with a key of its own, so a result of exactly two keys shows that
    // copying replaces the contents instead of appending.
    KeyArray dst;
    dst.Data(9, 9);
    EXPECT_EQ(Lv_CopyDataArray(&src.arr, &dst.arr), 2);
    ASSERT_EQ(dst.arr.GetSize(), 2);
    // The pointers must differ because both arrays delete their keys; sharing one would delete it
    // twice.
    EXPECT_NE(dst.arr[1], src.arr[1]);
    EXPECT_EQ(dst.At<CDataKey>(1)->m_nFrame, 5);
    EXPECT_EQ(dst.At<CDataKey>(1)->m_fOutY, 3);
    // Clearing the destination before reading the source would lose every key here, as both are
    // the same array.
    EXPECT_EQ(Lv_CopyDataArray(&src.arr, &src.arr), 2) << "copying onto itself keeps the keys";
    EXPECT_EQ(src.At<CDataKey>(1)->m_fValue, 2);

    KeyArray lifeSrc;
    lifeSrc.Life(0.25f, 1.5f);
    KeyArray lifeDst;
    EXPECT_EQ(Lv_CopyDataOLArray(&lifeSrc.arr, &lifeDst.arr), 1);
    ASSERT_EQ(lifeDst.arr.GetSize(), 1);
    EXPECT_EQ(lifeDst.At<CDataOverLifeKey>(0)->m_fTime, 0.25f);
}

// Uses no fixture, as the factor is looked up from the id alone. Comparison is exact, so the
// literals must round to the same float as the returned factor; the last ids expect a factor of 1,
// which leaves a value as it is.
TEST(ParticleTypeScale, FactorsByProperty)
{
    const std::pair<int, float> cases[] = {
        {100, 0.2f}, {101, 3.0f},         {104, 2.0f}, {113, 2.0f},        {105, 0.1f},
        {114, 0.1f}, {106, 20},           {115, 20},   {108, 0.06666667f}, {109, 0.5f},
        {110, 4.0f}, {117, 0.033333335f}, {102, 1.0f}, {0, 1.0f},          {128, 1.0f},
    };
    for (const auto& [id, factor] : cases)
        EXPECT_EQ(Lv_GetPTScale(id), factor) << id;
}

// The graph draws every visible frame from one walk over the keys; each value must be the one
// a frame-by-frame read gives, to the bit, before the first key, between keys, on them and
// after the last, with the half-frame flag either way, with curved keys and with keys out of
// order or on one frame as a damaged file may hold them.
TEST_F(CurvesTest, OneWalkOverTheFramesEqualsEveryFramesValue)
{
    // The field curvedEvery picks the keys to curve, counting from key 0: 2 curves keys 0, 2 and
    // 4, and 1 curves them all. The field code is the property id whose limits apply to the reads.
    const struct
    {
        const char* name;
        std::vector<std::pair<int, float>> keys;
        int curvedEvery;
        int code;
    } cases[] = {
        {"curved", {{5, 1.0f}, {12, 2.5f}, {40, 0.2f}, {41, 3.0f}, {90, 1.1f}}, 2, 0},
        {"signed", {{0, -30.0f}, {25, 40.0f}, {60, -5.0f}}, 1, 13},
        {"angle", {{0, 100.0f}, {30, 500.0f}}, 1, 14},
        {"one key", {{7, 0.4f}}, 1, 0},
        {"out of order", {{0, 1.0f}, {50, 2.0f}, {20, 0.5f}, {80, 1.5f}}, 3, 0},
        {"one frame twice", {{10, 1.0f}, {10, 2.0f}, {30, 0.0f}}, 1, 0},
    };
    for (const auto& c : cases)
    {
        KeyArray keys;
        for (auto [frame, value] : c.keys)
            keys.Data(frame, value);
        // All keys are aimed as linear first and the chosen ones curved afterwards, so linear keys
        // next to curved ones keep sensible tangents.
        keys.AimAll();
        for (int i = 0; i < keys.arr.GetSize(); i += c.curvedEvery)
        {
            keys.At<CDataKey>(i)->m_bLinear = 0;
            Lv_MakeControlsNonlinear(&keys.arr, keys.arr[i]);
        }
        for (unsigned char half : {0, 1})
        {
            m_app.m_bHalfFrame = half;
            // Together with the 140 values this covers frames -15 to 124, which reaches past both
            // ends of every case; the latest key is at frame 90.
            const int first = -15;
            std::vector<float> values(140);
            Lv_GetValues(&keys.arr, first, static_cast<int>(values.size()), c.code, values.data());
            // Comparing bit patterns is stricter than comparing floats: 0 and -0 count as
            // different, and a NaN matches an identical NaN.
            for (int k = 0; k < static_cast<int>(values.size()); ++k)
                ASSERT_EQ(std::bit_cast<uint32_t>(values[static_cast<size_t>(k)]),
                          std::bit_cast<uint32_t>(Lv_GetValue(&keys.arr, first + k, c.code)))
                    << c.name << " half " << int(half) << " frame " << first + k;
        }
        m_app.m_bHalfFrame = 0;
    }
    // Filled with 9 beforehand, so the zeros prove that a null array still has every requested
    // value written.
    std::vector<float> none(3, 9.0f);
    Lv_GetValues(nullptr, 0, 3, 0, none.data());
    EXPECT_EQ(none, std::vector<float>(3, 0.0f));
}

// A load aims every key's tangents in one call; the tangents must be, bit for bit, the ones
// aiming each key in turn leaves, whatever the keys hold: curved keys between linear ones,
// shared positions and values that are not numbers (a damaged file).
TEST_F(CurvesTest, AimingAllKeysAtOnceMatchesAimingEachInTurn)
{
    struct SKeySpec
    {
        float fPos; // frame for frame keys, life position for over-life keys
        float fValue;
        int bLinear;
    };
    struct Case
    {
        const char* pszName;
        bool bOverLife;
        std::vector<SKeySpec> keys;
    };
    const float nan = std::nanf("");
    const std::vector<Case> cases = {
        {"one frame key", false, {{3, 2, 1}}},
        {"frame keys", false, {{0, 1, 1}, {7, -3, 1}, {9, 0.25f, 0}, {30, 8, 1}, {31, 8, 1}}},
        {"frame keys sharing a frame", false, {{5, 1, 1}, {5, 2, 1}, {6, nan, 1}}},
        {"one over-life key", true, {{0.5f, 1, 1}}},
        {"over-life keys", true, {{0, 0, 1}, {0.3f, 2, 0}, {0.31f, -1, 1}, {1, 1.5f, 1}}},
        {"over-life keys not numbers", true, {{0, nan, 1}, {nan, 1, 1}, {1, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        KeyArray one;
        KeyArray each;
        // Two arrays with identical contents: one is aimed by the single call, the other key by
        // key.
        for (KeyArray* keys : {&one, &each})
        {
            for (const SKeySpec& k : c.keys)
            {
                if (c.bOverLife)
                {
                    CDataOverLifeKey* life = keys->Life(k.fPos, k.fValue);
                    life->m_bLinear = k.bLinear;
                    // A starting tangent of 0.125 instead of zero exposes a key that one route
                    // writes and the other leaves alone.
                    life->m_fInX = life->m_fOutX = 0.125f;
                }
                else
                {
                    CDataKey* data = keys->Data(static_cast<int>(k.fPos), k.fValue);
                    data->m_bLinear = k.bLinear;
                    data->m_fInX = data->m_fOutX = 0.125f;
                }
            }
        }
        Lv_UpdateAllLinearControls(one.arr);
        each.AimAll();
        // The bits, so that a tangent that is not a number must match too.
        const auto tangents = [&](const KeyArray& keys, int i) {
            const auto bits = [](float a, float b, float c, float d) {
                return std::vector<uint32_t>{std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b),
                                             std::bit_cast<uint32_t>(c), std::bit_cast<uint32_t>(d)};
            };
            if (c.bOverLife)
            {
                const auto* k = keys.At<CDataOverLifeKey>(i);
                return bits(k->m_fInX, k->m_fInY, k->m_fOutX, k->m_fOutY);
            }
            const auto* k = keys.At<CDataKey>(i);
            return bits(k->m_fInX, k->m_fInY, k->m_fOutX, k->m_fOutY);
        };
        for (int i = 0; i < one.arr.GetSize(); ++i)
            EXPECT_EQ(tangents(one, i), tangents(each, i)) << "key " << i;
    }
}
