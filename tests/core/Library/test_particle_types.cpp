/*
 * Checks how CEmParticleType holds, edits, copies, stores and loads its animated curves, and
 * briefly how CParticleType loads. Curves are addressed by codes 100 to 128: those below 122 hold
 * keys placed by frame, the rest hold keys placed over a particle's life. The first half works on
 * objects in memory. The second half writes archive bytes by hand in a chosen layout and loads
 * them, giving stored items values that reveal their position, so a misread field shows up as a
 * wrong number. Loading and storing depend on flags in the shared m_app, which select the shape
 * list and the reader, so tests set them before the call and reset them afterwards.
 */
#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CEmParticleType.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CParticleType.h"
#include "CTextureGroup.h"
#include "support_global.h"
#include "support_templates.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{
using C = CEmParticleType;

// Fixture that fills the three shape lists in m_app. A stored folder and index pair can then be
// resolved against the library, browse or project list, and the resulting pointer compared with a
// known shape.
class ParticleTypeTest : public ::testing::Test
{
protected:
    ParticleTypeTest()
    {
        // Library shapes: folder 0 empty, folder 1 with two shapes; project: three shapes.
        m_app.m_arrTextureGroups.Add(new CTextureGroup);
        // The empty folder 0 comes first on purpose: the first library shape is then at folder 1,
        // index 0, so a fallback to the first shape cannot be mistaken for a fallback to pair 0,
        // 0.
        m_app.m_arrTextureGroups.Add(MakeFolder({1, 2}, 0));
        m_app.m_arrBrowseTextureGroups.Add(MakeFolder({1, 1, 1}, 50));
        for (int i = 0; i < 3; ++i)
            m_app.m_arrProjShapes.Add(MakeShape(1, 4, 4, true, 100 + i));
    }
    CMultiTexture* LibShape(int folder, int index)
    {
        return CTextureGroup::ShapeAt(m_app.m_arrTextureGroups, folder, index);
    }
    CMultiTexture* BrowseShape(int index)
    {
        return CTextureGroup::ShapeAt(m_app.m_arrBrowseTextureGroups, 0, index);
    }
    CMultiTexture* ProjShape(int index) { return static_cast<CMultiTexture*>(m_app.m_arrProjShapes[index]); }

    // As a member it is constructed before the constructor body adds shapes to m_app. GoogleTest
    // builds a new fixture object for each test, so it is also renewed for each test.
    StTestGlobal m_global;
};

// The cast is unchecked, so the array must belong to a code below 122; curves from 122 on hold
// CDataOverLifeKey objects and need LifeKey instead.
CDataKey* FrameKey(CLvObArray* keys, int i)
{
    return static_cast<CDataKey*>((*keys)[i]);
}
CDataOverLifeKey* LifeKey(CLvObArray* keys, int i)
{
    return static_cast<CDataOverLifeKey*>((*keys)[i]);
}

// Replaces the keys of a frame curve with one key per listed frame, each valued at a tenth of its
// frame: frame 5 gets 0.5. The value therefore still tells which key it was after an edit has
// moved its frame. The code must be 100 to 121, because the keys made here are frame keys.
// Clearing first removes the key that the constructor put there.
void SetFrames(CEmParticleType& pt, int code, std::vector<int> frames)
{
    CLvObArray* keys = pt.GetArrayFromIndex(code);
    CEmParticleType::ClearArray(keys);
    for (int f : frames)
    {
        auto* k = new CDataKey(static_cast<float>(f) / 10.0f);
        k->m_nFrame = f;
        keys->Add(k);
    }
}

// Reads back just the frame numbers, in array order, so an edit can be compared with a plain list.
// Like SetFrames it needs a code from 100 to 121.
std::vector<int> Frames(CEmParticleType& pt, int code)
{
    std::vector<int> out;
    CLvObArray* keys = pt.GetArrayFromIndex(code);
    for (int i = 0; i < keys->GetSize(); ++i)
        out.push_back(FrameKey(keys, i)->m_nFrame);
    return out;
}

// Loads one object and hands ownership to the caller. pCause receives 0 on success, or the reason
// for a refusal, such as 7 for an unsupported layout. pSentinelOk may be left out when the bytes
// carry no trailing sentinel or the test does not care about it.
std::unique_ptr<CEmParticleType> LoadParticleType(const Bytes& bytes, int* pCause,
                                                  bool* pSentinelOk = nullptr)
{
    return std::unique_ptr<CEmParticleType>(static_cast<CEmParticleType*>(
        LoadOne(bytes, LV_RUNTIME_CLASS(CEmParticleType), pCause, pSentinelOk)));
}

// Writes the object through its CLvObject base pointer, followed by a sentinel. If a later load
// leaves the archive anywhere but right before the sentinel, the mismatch is noticed. The list
// flags in m_app must already be set, since the shape is stored as a position in the list they
// select.
Bytes StoreParticleType(const CEmParticleType& pt)
{
    return StoreWith([&](CLvArchive& ar) {
        ar << static_cast<const CLvObject*>(&pt);
        ar << kSentinel;
    });
}
} // namespace

TEST_F(ParticleTypeTest, PropertyTableIsAddressedByCode)
{
    CEmParticleType pt;
    // The table must stay in code order without gaps: entry i has code 100 + i, so the 29 entries
    // end at 128. Each entry's member pointer has to name the same array that GetArrayFromIndex
    // returns for its code. Curves over life start at 122 and have no current value, hence the
    // null float pointer.
    for (int i = 0; i < 29; ++i)
    {
        const auto& p = CEmParticleType::PROPERTIES[i];
        EXPECT_EQ(p.nCode, 100 + i);
        EXPECT_EQ(pt.GetArrayFromIndex(p.nCode), &(pt.*p.pKeys)) << p.pszName;
        EXPECT_EQ(p.bOverLife, p.nCode >= 122) << p.pszName;
        EXPECT_EQ(pt.GetFloatFromIndex(p.nCode) == nullptr, p.nCode >= 122) << p.pszName;
    }
    EXPECT_EQ(pt.GetFloatFromIndex(101), &pt.m_fNumber);
    EXPECT_EQ(pt.GetArrayFromIndex(119), &pt.m_arrBgBlend);
    // 99 and 129 sit just outside the two ends of the table, where an off-by-one in the range
    // check would show.
    for (int code : {99, 129, 0, 200})
    {
        EXPECT_EQ(pt.GetArrayFromIndex(code), nullptr) << code;
        EXPECT_EQ(pt.GetFloatFromIndex(code), nullptr) << code;
    }
}

TEST_F(ParticleTypeTest, DefaultTypeHasFirstKeysAndNothingAnimates)
{
    CEmParticleType pt;
    for (const auto& p : CEmParticleType::PROPERTIES)
    {
        CLvObArray* keys = pt.GetArrayFromIndex(p.nCode);
        if (p.bOverLife)
        {
            // A curve over life starts with two keys, at the start and end of the life. The loop
            // compares the end value with the table; the start value is checked below for the
            // weight curve alone, which begins at 2.
            ASSERT_EQ(keys->GetSize(), 2) << p.pszName;
            EXPECT_EQ(LifeKey(keys, 0)->m_fTime, 0.0f);
            EXPECT_EQ(LifeKey(keys, 1)->m_fTime, 1.0f);
            EXPECT_EQ(LifeKey(keys, 1)->m_fValue, p.fFirstKey);
        }
        else
        {
            ASSERT_EQ(keys->GetSize(), 1) << p.pszName;
            EXPECT_EQ(FrameKey(keys, 0)->m_nFrame, 0);
            EXPECT_EQ(FrameKey(keys, 0)->m_fValue, *pt.GetFloatFromIndex(p.nCode)) << p.pszName;
        }
    }
    EXPECT_EQ(LifeKey(&pt.m_arrOLWeight, 0)->m_fValue, 2.0f);
    EXPECT_EQ(pt.m_arrColorPoints.GetSize(), 0);
    EXPECT_EQ(pt.m_arrAlphaPoints.GetSize(), 0);
    EXPECT_EQ(pt.m_pShape, nullptr);
    // A curve with a single key is constant and does not count as animated, so a new object, with
    // one key in each frame curve, reports -1 rather than 0.
    EXPECT_EQ(pt.GetLastAnimFrame(), -1);
}

TEST_F(ParticleTypeTest, GotoFrameFillsCurrentValuesUnscaled)
{
    CEmParticleType pt;
    // SetFrames gives the key at frame 10 the value 1.0, which GotoFrame(10) must put into
    // m_fNumber. The velocity curve has one key at frame 0, so its 33 holds at frame 10 too.
    SetFrames(pt, 101, {0, 10});
    SetFrames(pt, 104, {0});
    FrameKey(pt.GetArrayFromIndex(104), 0)->m_fValue = 33;
    pt.GotoFrame(10);
    EXPECT_FLOAT_EQ(pt.m_fNumber, 1.0f);
    EXPECT_FLOAT_EQ(pt.m_fVelocity, 33.0f);
}

TEST_F(ParticleTypeTest, LastAnimFrameLooksAtTheCurvesThatMatter)
{
    struct Case
    {
        int code;
        int colorFromLayer;
        int useEmitterEmission;
        int expected;
    };
    // The last frame of curve 119 counts only when m_bColorFromLayer is set, and those of 120 and
    // 121 only when m_bUseEmitterEmission is off. Otherwise a curve with keys up to frame 40 is
    // ignored and the answer is -1. Curves 100 and 118 count in the setting tried here.
    const Case cases[] = {
        {100, 0, 1, 40}, {118, 0, 1, 40}, {119, 0, 1, -1}, {119, 1, 1, 40},
        {121, 1, 1, -1}, {121, 0, 0, 40}, {120, 0, 0, 40},
    };
    for (const Case& c : cases)
    {
        CEmParticleType pt;
        pt.m_bColorFromLayer = c.colorFromLayer;
        pt.m_bUseEmitterEmission = c.useEmitterEmission;
        SetFrames(pt, c.code, {0, 12, 40});
        // Without the rule that one key means constant, this curve would turn each expected -1
        // into 25.
        SetFrames(pt, 105, {25}); // one key: constant
        EXPECT_EQ(pt.GetLastAnimFrame(), c.expected) << c.code;
    }
}

TEST_F(ParticleTypeTest, AdjustFirstFrameHoldsTheFirstValue)
{
    CEmParticleType pt;
    SetFrames(pt, 102, {0, 30});
    SetFrames(pt, 103, {5});
    // Shifting by 10 moves the keys at 0 and 30 to 10 and 40, and a copy of the first key stays at
    // 0, so the value is held until the old start. A curve with one key is constant already, so
    // the key at 5 neither moves nor gains a copy.
    pt.AdjustFirstFrame(10);
    EXPECT_EQ(Frames(pt, 102), (std::vector<int>{0, 10, 40}));
    EXPECT_EQ(FrameKey(&pt.m_arrSizeX, 1)->m_fValue, FrameKey(&pt.m_arrSizeX, 0)->m_fValue);
    // The held key must be a separate object, because each array deletes its own keys.
    EXPECT_NE(pt.m_arrSizeX[1], pt.m_arrSizeX[0]);
    EXPECT_EQ(Frames(pt, 103), (std::vector<int>{5}));
    EXPECT_EQ(pt.m_arrOLSizeX.GetSize(), 2); // life curves are not in frames
}

// A key frame of INT_MIN or INT_MAX from a file: the shifts clamp instead of overflowing (the
// fuzz target's input that showed it had a key at INT_MIN).
TEST_F(ParticleTypeTest, AdjustFramesAtTheEndsOfInt_ClampWithoutOverflow)
{
    CEmParticleType pt;
    SetFrames(pt, 108, {INT_MIN, 20});
    // INT_MIN minus 9 cannot be represented; clamped, it still lies before zero, so that key
    // becomes the one at frame 0, and 20 becomes 11.
    pt.AdjustToFrame0(9);
    EXPECT_EQ(Frames(pt, 108), (std::vector<int>{0, 11}));
    SetFrames(pt, 108, {5});
    // Subtracting INT_MIN is the same as adding 2 to the power of 31, so the key at 5 would pass
    // the upper end and stops at INT_MAX.
    pt.AdjustToFrame0(INT_MIN);
    EXPECT_EQ(Frames(pt, 108), (std::vector<int>{INT_MAX}));
    SetFrames(pt, 102, {0, INT_MAX - 1});
    // INT_MAX - 1 plus 4 stops at INT_MAX, while the first key is held at 0 and its shifted twin
    // lands on 4.
    pt.AdjustFirstFrame(4);
    EXPECT_EQ(Frames(pt, 102), (std::vector<int>{0, 4, INT_MAX}));
    SetFrames(pt, 102, {INT_MIN, 0});
    // With a negative shift the first key is at INT_MIN and cannot move further down, so the held
    // key and the shifted key share that frame. The list still has three entries, as in the
    // ordinary case.
    pt.AdjustFirstFrame(-4);
    EXPECT_EQ(Frames(pt, 102), (std::vector<int>{INT_MIN, INT_MIN, -4}));
}

TEST_F(ParticleTypeTest, AdjustToFrame0KeepsTheLastKeyThatLandsOnZero)
{
    CEmParticleType pt;
    SetFrames(pt, 108, {0, 5, 12, 30});
    // Moving frame 10 to 0 shifts the keys to -10, -5, 2 and 20. Of those at or before zero only
    // the last is kept, since it is the nearest one to the new start; it is placed at 0 and keeps
    // its value of 0.5.
    pt.AdjustToFrame0(10);
    EXPECT_EQ(Frames(pt, 108), (std::vector<int>{0, 2, 20}));
    EXPECT_FLOAT_EQ(FrameKey(&pt.m_arrBounce, 0)->m_fValue, 0.5f); // the old key at 5
    // Here all keys land before zero (-7, -6 and -3). The curve must not end up empty, so the last
    // one survives at frame 0 with its value of 0.7.
    SetFrames(pt, 108, {3, 4, 7});
    pt.AdjustToFrame0(10);
    EXPECT_EQ(Frames(pt, 108), (std::vector<int>{0}));
    EXPECT_FLOAT_EQ(FrameKey(&pt.m_arrBounce, 0)->m_fValue, 0.7f);
}

TEST_F(ParticleTypeTest, CopySizeDataCopiesKeysInEitherDirection)
{
    CEmParticleType pt;
    SetFrames(pt, 102, {0, 7});
    // The first argument gives the direction, 1 for X to Y and 0 for Y to X. The second selects
    // the size curves 102 and 103, the third the curves 111 and 112. The target's keys are
    // replaced by new objects, not shared ones.
    pt.CopySizeData(1, 1, 0, 0);
    EXPECT_EQ(Frames(pt, 103), (std::vector<int>{0, 7}));
    EXPECT_NE(pt.m_arrSizeY[0], pt.m_arrSizeX[0]);
    SetFrames(pt, 112, {3});
    pt.CopySizeData(0, 0, 1, 0);
    EXPECT_EQ(Frames(pt, 111), (std::vector<int>{3}));
    EXPECT_EQ(Frames(pt, 102), (std::vector<int>{0, 7}));
}

TEST_F(ParticleTypeTest, CopyIsDeepAndTheShapeCopyOptional)
{
    CEmParticleType src;
    src.m_fRefX = 3;
    src.m_nPerKeyColor = 4;
    // These two fields are given values that differ from what the copy should have: a copy starts
    // enabled and with key colour index 0, whatever the source holds. The other fields set here
    // are carried over.
    src.m_bEnabled = 0;
    src.m_nKeyColorIndex = 2;
    src.m_bKeyColors = 1;
    src.m_strName = "embers";
    src.m_arrColorPoints.Add(new CColorPoint(1, 2, 3));
    src.m_arrAlphaPoints.Add(new CAlphaPoint(9));
    SetFrames(src, 113, {0, 8});
    src.m_pShape = ProjShape(1);

    // With 0 as the second argument the copy points at the source's own shape; with 1, further
    // down, it gets a new shape with equal content. Curves and colour points are duplicated in
    // this mode as well.
    CEmParticleType shared(&src, 0);
    EXPECT_EQ(shared.m_pShape, ProjShape(1));
    EXPECT_EQ(shared.m_fRefX, 3);
    EXPECT_EQ(shared.m_nPerKeyColor, 4);
    EXPECT_EQ(shared.m_bKeyColors, 1);
    EXPECT_EQ(shared.m_bEnabled, 1);
    EXPECT_EQ(shared.m_nKeyColorIndex, 0);
    EXPECT_STREQ(shared.m_strName, "embers");
    ASSERT_EQ(shared.m_arrColorPoints.GetSize(), 1);
    EXPECT_NE(shared.m_arrColorPoints[0], src.m_arrColorPoints[0]);
    EXPECT_EQ(static_cast<CColorPoint*>(shared.m_arrColorPoints[0])->m_byBlue, 3);
    EXPECT_EQ(Frames(shared, 113), (std::vector<int>{0, 8}));
    EXPECT_NE(shared.m_arrVelocityVar[0], src.m_arrVelocityVar[0]);

    // Declared outside the inner block so that the pointer outlives the copied particle type. The
    // shape can then be examined after that object's destructor has run.
    CMultiTexture* own = nullptr;
    {
        CEmParticleType copied(&src, 1);
        own = copied.m_pShape;
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, ProjShape(1));
        EXPECT_TRUE(own->IsEqual(*ProjShape(1)));
    }
    // The copy never owned its shape: it is still there to be adopted or dropped.
    EXPECT_EQ(own->GetFrameCount(), 1);
    // The particle type does not delete its shape, so the test has to release the duplicate
    // itself. ProjShape(1) is not touched, as it belongs to the project list.
    delete own;
}

// --- archive -------------------------------------------------------------------------------

namespace
{
// A particle type laid out by hand, item by item, in any stored layout. Float item k holds
// k + 0.25, int item k holds k (unless overridden), key arrays two keys each.
struct Fixture
{
    // Plain layouts 19 to 30 can be read; 30 is the fullest one that ParticleTypeBytes writes.
    // Combined files stop at 21.
    int layout = 30;
    bool combined = false;
    // By default the pair names the second shape of library folder 1, which matches LoadFixture,
    // as that sets the library flag. It differs from the fallback shape, so a pair that was read
    // wrongly is noticed.
    int32_t folder = 1;
    int32_t index = 1;
    std::map<int, int32_t> ints; // item number -> value
    std::set<int> emptyArrays;   // codes stored without keys
};

// A quarter is exact in binary floating point, so tests can compare with plain equality. The
// fraction also sets a float item apart from an integer item of the same number.
float ItemFloat(int k)
{
    return static_cast<float>(k) + 0.25f;
}

// Writes a curve of two keys, or none if its code is in emptyArrays. Frame keys lie at 0 and 10,
// life keys at 0 and 1, with values code and code + 0.5: curve 104 holds 104 and 104.5. The stored
// tangents are 0 in plain files and 99 in combined ones, so a tangent strictly between those must
// have been computed by the loader.
void WriteKeys(CLvArchive& a, CFixtureWriter& w, const Fixture& fx, int code)
{
    std::vector<CFixtureWriter::Body> keys;
    const bool life = code >= 122;
    for (int i = 0; i < 2 && !fx.emptyArrays.count(code); ++i)
    {
        // The bodies are stored now and run later, after i has moved on, so i, code and life are
        // captured by value. The fixture is captured by reference and must live until the array is
        // written.
        keys.push_back([=, &fx](CLvArchive& b) {
            if (life)
                b << static_cast<float>(i);
            else
                b << static_cast<int32_t>(10 * i);
            b << static_cast<float>(code) + 0.5f * static_cast<float>(i);
            // The two kinds of file differ in the size of a key's tail: combined keys store four
            // doubles and one integer, plain keys four floats and two integers. Reading one as the
            // other would shift everything after it.
            if (fx.combined)
            {
                for (int t = 0; t < 4; ++t)
                    b << 99.0;
                b << int32_t(0);
            }
            else
            {
                for (int t = 0; t < 4; ++t)
                    b << 0.0f;
                b << int32_t(1) << int32_t(1);
            }
        });
    }
    w.Array(a, keys, life ? "CDataOverLifeKey" : "CDataKey", 2);
}

// Writes the items in the exact order in which the reader takes them; the item number is the
// position in that order. The name is item 28, the shape pair 36 and 37, the point arrays 38 and
// 39, and the first 23 curves 40 to 62. Blocks added by later layouts follow at the end, so an
// older layout is simply a shorter file. Moving a write changes the format being tested.
Bytes ParticleTypeBytes(const Fixture& fx)
{
    CFixtureWriter w;
    auto I = [&](CLvArchive& a, int k) {
        auto it = fx.ints.find(k);
        a << (it != fx.ints.end() ? it->second : static_cast<int32_t>(k));
    };
    auto F = [](CLvArchive& a, int k) { a << ItemFloat(k); };
    return StoreWith([&](CLvArchive& ar) {
        w.Object(ar, "CEmParticleType", fx.layout, [&](CLvArchive& a) {
            const int L = fx.layout;
            for (int k = 1; k <= 16; ++k)
                F(a, k);
            // The comma operator evaluates from left to right, so the stored order is guaranteed.
            // Item 21 is a float between integers.
            I(a, 17), I(a, 18), I(a, 19), I(a, 20), F(a, 21);
            for (int k = 22; k <= 27; ++k)
                I(a, k);
            a << CLvString("pt");
            for (int k = 29; k <= 35; ++k)
                I(a, k);
            a << fx.folder << fx.index;
            w.Array(a, {[](CLvArchive& b) { b << uint8_t(10) << uint8_t(20) << uint8_t(30) << 0.5f; }},
                    "CColorPoint", 1);
            w.Array(a, {[](CLvArchive& b) { b << uint8_t(200) << 0.25f; }}, "CAlphaPoint", 1);
            // The order is that of the file, not of the codes: 118 comes last, after the curves
            // over life. Codes 103, 112 and 123 are absent because they are stored from layout 21
            // on.
            for (int code : {100, 101, 102, 104, 105, 106, 107, 108, 109, 110, 111, 113,
                             114, 115, 116, 117, 122, 124, 125, 126, 127, 128, 118})
                WriteKeys(a, w, fx, code);
            if (L >= 20)
                F(a, 63), F(a, 64);
            // Combined files share the items up to here and then end. Their layout 21 holds one
            // extra word instead of the size Y block of the plain layout 21, and the reader must
            // skip it.
            if (fx.combined)
            {
                if (L == 21)
                    a << int32_t(-7);
                return;
            }
            if (L >= 21)
            {
                F(a, 65), F(a, 66), I(a, 67);
                for (int code : {103, 112, 123})
                    WriteKeys(a, w, fx, code);
            }
            if (L >= 22)
                I(a, 71), I(a, 72);
            if (L >= 23)
                I(a, 73), I(a, 74);
            if (L >= 24)
            {
                I(a, 75);
                WriteKeys(a, w, fx, 120);
                WriteKeys(a, w, fx, 121);
            }
            if (L >= 25)
                I(a, 78);
            if (L >= 26)
                WriteKeys(a, w, fx, 119);
            if (L >= 27)
                I(a, 80);
            if (L >= 28)
                I(a, 81);
            if (L >= 29)
                I(a, 82), I(a, 83);
            if (L >= 30)
                I(a, 84);
        });
        ar << kSentinel;
    });
}

// Stored keys of code: two keys, values code and code + 0.5.
void ExpectStoredKeys(CEmParticleType& pt, int code)
{
    CLvObArray* keys = pt.GetArrayFromIndex(code);
    // A failed ASSERT leaves just this helper, which protects the indexing below from a missing
    // key; the calling test carries on.
    ASSERT_EQ(keys->GetSize(), 2) << code;
    const float v0 = code >= 122 ? LifeKey(keys, 0)->m_fValue : FrameKey(keys, 0)->m_fValue;
    const float v1 = code >= 122 ? LifeKey(keys, 1)->m_fValue : FrameKey(keys, 1)->m_fValue;
    EXPECT_EQ(v0, static_cast<float>(code)) << code;
    EXPECT_EQ(v1, static_cast<float>(code) + 0.5f) << code;
}

// Checks that one curve has the same values as another but its own key objects. Both codes must be
// of the same kind, since the cast for both arrays is chosen from the first code.
void ExpectCopyOf(CEmParticleType& pt, int code, int copyOf)
{
    CLvObArray* keys = pt.GetArrayFromIndex(code);
    CLvObArray* from = pt.GetArrayFromIndex(copyOf);
    ASSERT_EQ(keys->GetSize(), from->GetSize()) << code;
    for (int i = 0; i < keys->GetSize(); ++i)
    {
        EXPECT_NE((*keys)[i], (*from)[i]);
        const float a = code >= 122 ? LifeKey(keys, i)->m_fValue : FrameKey(keys, i)->m_fValue;
        const float b = code >= 122 ? LifeKey(from, i)->m_fValue : FrameKey(from, i)->m_fValue;
        EXPECT_EQ(a, b) << code;
    }
}

void ExpectSizeYFollowsSizeX(CEmParticleType& pt)
{
    ExpectCopyOf(pt, 103, 102);
    ExpectCopyOf(pt, 112, 111);
    ExpectCopyOf(pt, 123, 122);
}

void ExpectOneKey(CEmParticleType& pt, int code, float value)
{
    CLvObArray* keys = pt.GetArrayFromIndex(code);
    ASSERT_EQ(keys->GetSize(), 1) << code;
    EXPECT_EQ(FrameKey(keys, 0)->m_fValue, value) << code;
}

// Layouts before 24 had no emission curves and those before 26 no background-blend curve.
void ExpectCurvesOlderLayoutsLacked(CEmParticleType& pt)
{
    // A file without these curves must behave as before, so loading supplies constant ones:
    // emission angle 0 with a range of 360, and a background blend of 1.
    ExpectOneKey(pt, 120, 0.0f);
    ExpectOneKey(pt, 121, 360.0f);
    ExpectOneKey(pt, 119, 1.0f);
}

// What every layout carries: items 1 to 62.
void ExpectFirstItems(CEmParticleType& pt)
{
    // The pointers are listed in stored order, so entry k - 1 is item k. The variations follow the
    // eight base values.
    const float* floats[] = {&pt.m_fSizeX,     &pt.m_fVelocity,      &pt.m_fLife,      &pt.m_fNumber,
                             &pt.m_fWeight,    &pt.m_fMotionRand,    &pt.m_fBounce,    &pt.m_fSpin,
                             &pt.m_fSizeXVar,  &pt.m_fVelocityVar,   &pt.m_fLifeVar,   &pt.m_fNumberVar,
                             &pt.m_fWeightVar, &pt.m_fMotionRandVar, &pt.m_fBounceVar, &pt.m_fSpinVar};
    for (int k = 1; k <= 16; ++k)
        EXPECT_EQ(*floats[k - 1], ItemFloat(k)) << "item " << k;
    EXPECT_EQ(pt.m_fAttachAmount, ItemFloat(21));
    // Items 21 and 28 are missing because they are the float checked above and the name. Flags
    // keep the stored number, such as 17, and are not reduced to 1, which is what lets each one be
    // identified.
    const std::pair<int, int> ints[] = {
        {17, pt.m_bIntense},          {18, pt.m_bSingle},       {19, pt.m_bDarkPass},
        {20, pt.m_bAttached},         {22, pt.m_bFlipX},        {23, pt.m_bFlipY},
        {24, pt.m_bRandomStartFrame}, {25, pt.m_nColorRepeats}, {26, pt.m_nAlphaRepeats},
        {27, pt.m_bLinkAlpha},        {29, pt.m_bAngleAlign},   {30, pt.m_bAngleRandom},
        {31, pt.m_bKeepAligned},      {32, pt.m_nAngle},        {33, pt.m_nAlignOffset},
        {34, pt.m_nFrameHold},        {35, pt.m_bRandomColor}};
    for (auto [item, value] : ints)
        EXPECT_EQ(value, item) << "item " << item;
    EXPECT_STREQ(pt.m_strName, "pt");
    ASSERT_EQ(pt.m_arrColorPoints.GetSize(), 1);
    EXPECT_EQ(static_cast<CColorPoint*>(pt.m_arrColorPoints[0])->m_byGreen, 20);
    ASSERT_EQ(pt.m_arrAlphaPoints.GetSize(), 1);
    EXPECT_EQ(static_cast<CAlphaPoint*>(pt.m_arrAlphaPoints[0])->m_byAlpha, 200);
    for (int code : {100, 101, 102, 104, 105, 106, 107, 108, 109, 110, 111, 113,
                     114, 115, 116, 117, 122, 124, 125, 126, 127, 128, 118})
        ExpectStoredKeys(pt, code);
}

// Loads a fixture with the library list selected and the reader that matches its kind, then resets
// both flags so the next load starts clean. The cause starts at -1, so a loader that never sets it
// fails the check. As the function returns a value it cannot use ASSERT, and callers must test the
// pointer themselves.
std::unique_ptr<CEmParticleType> LoadFixture(const Fixture& fx)
{
    m_app.m_bLibraryIO = 1;
    m_app.m_bCombinedRead = fx.combined ? 1 : 0;
    int cause = -1;
    bool sentinelOk = false;
    auto pt = LoadParticleType(ParticleTypeBytes(fx), &cause, &sentinelOk);
    m_app.m_bLibraryIO = 0;
    m_app.m_bCombinedRead = 0;
    EXPECT_EQ(cause, 0);
    EXPECT_TRUE(sentinelOk) << "the reader took more or less than the layout holds";
    return pt;
}
} // namespace

TEST_F(ParticleTypeTest, Layout19GetsLockedSizesAndTheEmissionAndBlendCurvesItLacked)
{
    Fixture fx;
    fx.layout = 19;
    auto pt = LoadFixture(fx);
    ASSERT_TRUE(pt);
    ExpectFirstItems(*pt);
    EXPECT_EQ(pt->m_pShape, LibShape(1, 1));
    EXPECT_EQ(pt->m_fRefX, 0.0f);
    // Only the curves are copied from X to Y. The current value m_fSizeX loads as 1.25, yet
    // m_fSizeY stays at 8 because this layout has no item for it.
    EXPECT_EQ(pt->m_fSizeY, 8.0f);
    ExpectSizeYFollowsSizeX(*pt);
    EXPECT_EQ(pt->m_bSizeLocked, 1);
    EXPECT_EQ(pt->m_bUseEmitterEmission, 1);
    ExpectCurvesOlderLayoutsLacked(*pt);
    EXPECT_EQ(pt->m_nAngleRange, 360);
    // Tangents are recomputed from the keys: the first key's out-tangent aims at the second.
    EXPECT_GT(FrameKey(&pt->m_arrLife, 0)->m_fOutX, 0.0f);
}

TEST_F(ParticleTypeTest, Layout21ReadsItsOwnSizeYCurves)
{
    Fixture fx;
    fx.layout = 21;
    auto pt = LoadFixture(fx);
    ASSERT_TRUE(pt);
    ExpectFirstItems(*pt);
    EXPECT_EQ(pt->m_fRefX, ItemFloat(63));
    EXPECT_EQ(pt->m_fRefY, ItemFloat(64));
    EXPECT_EQ(pt->m_fSizeY, ItemFloat(65));
    EXPECT_EQ(pt->m_fSizeYVar, ItemFloat(66));
    EXPECT_EQ(pt->m_bSizeLocked, 67);
    for (int code : {103, 112, 123})
        ExpectStoredKeys(*pt, code);
    // The angle range is item 71 and first appears in layout 22, so here it must come out as the
    // full 360.
    EXPECT_EQ(pt->m_nAngleRange, 360);
    ExpectCurvesOlderLayoutsLacked(*pt);
}

TEST_F(ParticleTypeTest, Layouts24And25KeepTheirEmissionCurvesEvenEmpty)
{
    for (int layout : {24, 25})
    {
        Fixture fx;
        fx.layout = layout;
        // Curve 120 is stored, but without keys. The default curve depends on whether the layout
        // has the item, not on whether the array is empty, so nothing may be added here.
        fx.emptyArrays = {120};
        auto pt = LoadFixture(fx);
        ASSERT_TRUE(pt);
        ExpectFirstItems(*pt);
        EXPECT_EQ(pt->m_nAngleRange, 71);
        EXPECT_EQ(pt->m_nAngleBase, 72);
        EXPECT_EQ(pt->m_bColorFromLayer, 73);
        EXPECT_EQ(pt->m_bUpdateColor, 74);
        EXPECT_EQ(pt->m_bUseEmitterEmission, 75);
        EXPECT_EQ(pt->m_arrEmitAngle.GetSize(), 0);
        ExpectStoredKeys(*pt, 121);
        // Curve 119 arrives with layout 26, so both of these layouts still receive the default
        // one.
        ExpectOneKey(*pt, 119, 1.0f);
        // Item 78 exists from layout 25 on; in layout 24 the flag stays 0.
        EXPECT_EQ(pt->m_bExpanded, layout == 25 ? 78 : 0);
    }
}

TEST_F(ParticleTypeTest, Layout30ReadsEveryItemAndAddsNoCurve)
{
    Fixture fx;
    fx.layout = 30;
    fx.emptyArrays = {119};
    auto pt = LoadFixture(fx);
    ASSERT_TRUE(pt);
    ExpectFirstItems(*pt);
    EXPECT_EQ(pt->m_arrBgBlend.GetSize(), 0);
    EXPECT_EQ(pt->m_bRandomStopOnly, 80);
    EXPECT_EQ(pt->m_bUpdateAlpha, 81);
    EXPECT_EQ(pt->m_bKeyColors, 82);
    EXPECT_EQ(pt->m_nPerKeyColor, 83);
    EXPECT_EQ(pt->m_bAlphaFromLayer, 84);
}

TEST_F(ParticleTypeTest, CombinedLayout21SkipsItsExtraWordAndLocksSizes)
{
    Fixture fx;
    fx.layout = 21;
    fx.combined = true;
    auto pt = LoadFixture(fx);
    ASSERT_TRUE(pt);
    ExpectFirstItems(*pt);
    EXPECT_EQ(pt->m_fRefY, ItemFloat(64));
    // The plain layout 21 reads this flag as item 67. The combined one does not store it, so the
    // sizes are locked and the Y curves are copied from X, as for layout 19.
    EXPECT_EQ(pt->m_bSizeLocked, 1);
    ExpectSizeYFollowsSizeX(*pt);
    // Unlike the older plain layouts, a combined file gets no default blend or emission curves;
    // the three arrays stay empty.
    EXPECT_EQ(pt->m_arrBgBlend.GetSize(), 0);
    EXPECT_EQ(pt->m_arrEmitAngle.GetSize(), 0);
    EXPECT_EQ(pt->m_arrEmitRange.GetSize(), 0);
    EXPECT_EQ(pt->m_bUseEmitterEmission, 1);
    EXPECT_EQ(pt->m_bColorFromLayer, 0);
    // The combined keys' own tangents are not used; linear ones are computed.
    EXPECT_GT(FrameKey(&pt->m_arrLife, 0)->m_fOutX, 0.0f);
    EXPECT_LT(FrameKey(&pt->m_arrLife, 0)->m_fOutX, 99.0f);
}

TEST_F(ParticleTypeTest, LoadingClampsOptionsUsedAsBoundsAndDropsStrayKeepAligned)
{
    Fixture fx;
    // Keys are item numbers: 71 angle range, 83 keys per colour, 34 frame hold, 25 and 26 repeats,
    // 29 angle align. Each bounded value is raised to its lower limit, so a range of 0 becomes 1
    // and a hold of -5 becomes -1. Item 31 is still stored as 31, but with item 29 at 0
    // keep-aligned has no meaning and is cleared.
    fx.ints = {{71, 0}, {83, 0}, {34, -5}, {25, -3}, {26, -1}, {29, 0}};
    auto pt = LoadFixture(fx);
    ASSERT_TRUE(pt);
    EXPECT_EQ(pt->m_nAngleRange, 1);
    EXPECT_EQ(pt->m_nPerKeyColor, 1);
    EXPECT_EQ(pt->m_nFrameHold, -1);
    EXPECT_EQ(pt->m_nColorRepeats, 0);
    EXPECT_EQ(pt->m_nAlphaRepeats, 0);
    EXPECT_EQ(pt->m_bKeepAligned, 0);
    fx.ints = {{71, 1000}};
    pt = LoadFixture(fx);
    ASSERT_TRUE(pt);
    EXPECT_EQ(pt->m_nAngleRange, 360);
}

TEST_F(ParticleTypeTest, LayoutsOutsideTheReadersRangeAreRefused)
{
    struct Case
    {
        int layout;
        bool combined;
    };
    // 18 and 31 are the neighbours of the plain range 19 to 30; 18 and 22 those of the combined
    // range 19 to 21. The one float in the body is just filler, since the refusal must come from
    // the layout number.
    for (Case c : {Case{18, false}, Case{31, false}, Case{22, true}, Case{18, true}})
    {
        m_app.m_bCombinedRead = c.combined ? 1 : 0;
        CFixtureWriter w;
        const Bytes bytes = StoreWith([&](CLvArchive& ar) {
            w.Object(ar, "CEmParticleType", c.layout, [](CLvArchive& a) { a << 1.0f; });
        });
        int cause = 0;
        auto pt = LoadParticleType(bytes, &cause);
        EXPECT_EQ(cause, 7) << c.layout << (c.combined ? " combined" : "");
        m_app.m_bCombinedRead = 0;
    }
}

TEST_F(ParticleTypeTest, ShapePairsOutsideTheListFallBackToItsFirstShape)
{
    struct Case
    {
        const char* what;
        unsigned char library, browse;
        int32_t folder, index;
        int expectFolder, expectIndex; // in the list the flags select; -1: project
    };
    // Valid indexes end at 1 in library folder 1 and at 2 in the browse and project lists, so 2
    // and 3 are the first ones past the end in the library and browse cases. A bad pair falls back
    // as a whole: folder 7, index 0 gives folder 1, index 0. Project pairs use the index alone, so
    // folder 5 does no harm.
    const Case cases[] = {
        {"library pair", 1, 0, 1, 0, 1, 0},
        {"library folder past the end", 1, 0, 7, 0, 1, 0},
        {"library shape past the end", 1, 0, 1, 2, 1, 0},
        {"library negative", 1, 0, -1, -1, 1, 0},
        {"browse pair", 0, 1, 0, 2, 0, 2},
        {"browse past the end", 0, 1, 0, 3, 0, 0},
        {"project ignores the folder", 0, 0, 5, 2, -1, 2},
        {"project past the end", 0, 0, 0, 9, -1, 0},
    };
    for (const Case& c : cases)
    {
        Fixture fx;
        fx.folder = c.folder;
        fx.index = c.index;
        m_app.m_bLibraryIO = c.library;
        m_app.m_bBrowseIO = c.browse;
        int cause = -1;
        auto pt = LoadParticleType(ParticleTypeBytes(fx), &cause);
        // Reset before the ASSERT below, which would leave the test early and keep the flags set.
        m_app.m_bLibraryIO = m_app.m_bBrowseIO = 0;
        ASSERT_EQ(cause, 0) << c.what;
        CMultiTexture* expected = c.expectFolder < 0 ? ProjShape(c.expectIndex)
                                  : c.browse         ? BrowseShape(c.expectIndex)
                                                     : LibShape(c.expectFolder, c.expectIndex);
        EXPECT_EQ(pt->m_pShape, expected) << c.what;
    }
}

TEST_F(ParticleTypeTest, RoundTripKeepsEveryStoredFieldAndResolvesTheShape)
{
    struct Case
    {
        const char* what;
        unsigned char library, browse;
        CMultiTexture* shape;
    };
    const Case cases[] = {
        {"project", 0, 0, ProjShape(2)},
        {"library", 1, 0, LibShape(1, 1)},
        {"browse", 0, 1, BrowseShape(1)},
    };
    for (const Case& c : cases)
    {
        CEmParticleType src;
        // The counter gives the fields different values, so two fields swapped between storing and
        // loading do not cancel out.
        int n = 1;
        for (const auto& p : CEmParticleType::PROPERTIES)
        {
            if (p.pValue)
                src.*p.pValue = static_cast<float>(n++) * 1.5f;
            // Ending each curve at its own code, for example 0 and 108, makes a curve that was
            // loaded into the wrong array visible.
            if (!p.bOverLife)
                SetFrames(src, p.nCode, {0, p.nCode});
        }
        // One key instead of the two from the constructor shows that loading replaces the default
        // keys rather than adding to them.
        CEmParticleType::ClearArray(&src.m_arrOLSpin);
        src.m_arrOLSpin.Add(new CDataOverLifeKey(1.5f, 0.5f));
        for (int C::*field :
             {&C::m_nColorRepeats, &C::m_nAlphaRepeats,   &C::m_bAngleRandom,    &C::m_bAngleAlign,
              &C::m_bKeepAligned,  &C::m_nAngle,          &C::m_nAlignOffset,    &C::m_bAttached,
              &C::m_nFrameHold,    &C::m_bFlipX,          &C::m_bFlipY,          &C::m_bRandomStartFrame,
              &C::m_bRandomColor,  &C::m_nAngleRange,     &C::m_nAngleBase,      &C::m_bColorFromLayer,
              &C::m_bUpdateColor,  &C::m_bRandomStopOnly, &C::m_bAlphaFromLayer, &C::m_bUpdateAlpha,
              &C::m_bKeyColors,    &C::m_nPerKeyColor,    &C::m_bExpanded,       &C::m_bIntense,
              &C::m_bSingle,       &C::m_bDarkPass})
            src.*field = n++;
        // Storing does not clamp but loading does, so this value must come back as 360. For that
        // reason the field is left out of the comparison loop below and checked separately.
        src.m_nAngleRange = 400;
        src.m_bLinkAlpha = 0;
        src.m_bUseEmitterEmission = 0;
        src.m_bSizeLocked = 0;
        src.m_fAttachAmount = 0.5f;
        src.m_fRefX = -2;
        src.m_fRefY = 7;
        src.m_strName = "glow";
        src.m_arrColorPoints.Add(new CColorPoint(1, 2, 3));
        src.m_arrAlphaPoints.Add(new CAlphaPoint(4));
        src.m_pShape = c.shape;

        // The flags must be the same for storing and loading: the shape is written as a position
        // in the selected list and looked up in that list again.
        m_app.m_bLibraryIO = c.library;
        m_app.m_bBrowseIO = c.browse;
        int cause = -1;
        bool sentinelOk = false;
        const Bytes bytes = StoreParticleType(src);
        auto back = LoadParticleType(bytes, &cause, &sentinelOk);
        m_app.m_bLibraryIO = m_app.m_bBrowseIO = 0;
        ASSERT_EQ(cause, 0) << c.what;
        EXPECT_TRUE(sentinelOk) << c.what;
        EXPECT_EQ(back->m_pShape, c.shape) << c.what;

        // Not stored: the current values of 118-121, which the next GotoFrame computes.
        for (const auto& p : CEmParticleType::PROPERTIES)
        {
            if (p.pValue && p.nCode < 118)
            {
                EXPECT_EQ(back.get()->*p.pValue, src.*p.pValue) << p.pszName;
            }
            CLvObArray* a = back->GetArrayFromIndex(p.nCode);
            CLvObArray* b = src.GetArrayFromIndex(p.nCode);
            ASSERT_EQ(a->GetSize(), b->GetSize()) << p.pszName;
            for (int i = 0; i < a->GetSize(); ++i)
            {
                if (p.bOverLife)
                    EXPECT_EQ(LifeKey(a, i)->m_fTime, LifeKey(b, i)->m_fTime) << p.pszName;
                else
                    EXPECT_EQ(FrameKey(a, i)->m_nFrame, FrameKey(b, i)->m_nFrame) << p.pszName;
            }
        }
        for (int C::*field : {&C::m_nColorRepeats, &C::m_nAlphaRepeats,   &C::m_bAngleRandom,
                              &C::m_bAngleAlign,   &C::m_bKeepAligned,    &C::m_nAngle,
                              &C::m_nAlignOffset,  &C::m_bAttached,       &C::m_nFrameHold,
                              &C::m_bFlipX,        &C::m_bFlipY,          &C::m_bRandomStartFrame,
                              &C::m_bRandomColor,  &C::m_nAngleBase,      &C::m_bColorFromLayer,
                              &C::m_bUpdateColor,  &C::m_bRandomStopOnly, &C::m_bAlphaFromLayer,
                              &C::m_bUpdateAlpha,  &C::m_bKeyColors,      &C::m_nPerKeyColor,
                              &C::m_bExpanded,     &C::m_bIntense,        &C::m_bSingle,
                              &C::m_bDarkPass,     &C::m_bLinkAlpha,      &C::m_bUseEmitterEmission,
                              &C::m_bSizeLocked})
            EXPECT_EQ(back.get()->*field, src.*field);
        EXPECT_EQ(back->m_nAngleRange, 360); // stored above 360, read back within range
        EXPECT_EQ(back->m_fAttachAmount, 0.5f);
        EXPECT_EQ(back->m_fRefX, -2.0f);
        EXPECT_EQ(back->m_fRefY, 7.0f);
        EXPECT_STREQ(back->m_strName, "glow");
        EXPECT_EQ(back->m_arrColorPoints.GetSize(), 1);
        EXPECT_EQ(back->m_arrAlphaPoints.GetSize(), 1);
    }
}

TEST_F(ParticleTypeTest, ProjectShapeIsStoredAsFolderZeroAndItsPosition)
{
    CEmParticleType pt;
    pt.m_pShape = ProjShape(2);
    const Bytes bytes = StoreParticleType(pt);
    // Class header (2 + 2 + 2 + 15), items 1-16 (64), 17-27 (44), the name (1 + 17),
    // items 29-35 (28), then the pair.
    const size_t at = 21 + 64 + 44 + 18 + 28;
    // The offset adds up to 175. It includes the 17 characters of the default name, so a longer or
    // shorter default moves the pair.
    ASSERT_GT(bytes.size(), at + 8);
    int32_t pair[2];
    // 175 is not a multiple of four, so the bytes are copied out rather than read through an
    // int32_t pointer.
    std::memcpy(pair, bytes.data() + at, 8);
    EXPECT_EQ(pair[0], 0);
    EXPECT_EQ(pair[1], 2);

    // A shape in no list is stored as the first one.
    CMultiTexture stray;
    // The shape may live on the stack because a particle type does not delete the shape it points
    // at.
    pt.m_pShape = &stray;
    m_app.m_bLibraryIO = 1;
    const Bytes strayBytes = StoreParticleType(pt);
    m_app.m_bLibraryIO = 0;
    std::memcpy(pair, strayBytes.data() + at, 8);
    EXPECT_EQ(pair[0], 0);
    EXPECT_EQ(pair[1], 0);
}

// Keys adopted by two owners would be deleted twice.
TEST_F(ParticleTypeTest, KeySharedByTwoCurvesIsRefused)
{
    // One key object is placed in all 23 curves of a layout 19 file. Loading must fail with cause
    // 5 and return no object, rather than let two arrays own the same key.
    CDataKey key(1.0f);
    CFixtureWriter w;
    const Bytes bytes = StoreWith([&](CLvArchive& ar) {
        w.Object(ar, "CEmParticleType", 19, [&](CLvArchive& a) {
            // Integer zeros can stand in for the float items as well, since both take four bytes
            // and a float zero has all bits clear. The later loop, items 29 to 37, also covers the
            // shape pair.
            for (int k = 1; k <= 27; ++k)
                a << int32_t(0);
            a << CLvString("pt");
            for (int k = 29; k <= 37; ++k)
                a << int32_t(0);
            // The two empty counts are the colour and alpha point arrays, which come before the
            // curves.
            a.WriteCount(0);
            a.WriteCount(0);
            for (int i = 0; i < 23; ++i)
            {
                a.WriteCount(1);
                a << static_cast<const CLvObject*>(&key);
            }
        });
    });
    int cause = 0;
    auto pt = LoadParticleType(bytes, &cause);
    EXPECT_EQ(cause, 5);
    EXPECT_FALSE(pt);
}

TEST_F(ParticleTypeTest, LegacyParticleTypeReadsLayout3Only)
{
    // 2 and 4 are the neighbours of the one readable layout, and both must be refused with cause 7
    // despite a body that fits layout 3.
    for (int layout : {2, 3, 4})
    {
        CFixtureWriter w;
        const Bytes bytes = StoreWith([&](CLvArchive& ar) {
            w.Object(ar, "CParticleType", layout, [&](CLvArchive& a) {
                a << int32_t(5) << int32_t(6) << int32_t(7) << CLvString("old") << int32_t(1) << int32_t(1);
                w.Array(a, {[](CLvArchive& b) { b << uint8_t(1) << 0.0f; }}, "CAlphaPoint", 1);
                a.WriteCount(0);
            });
            ar << kSentinel;
        });
        int cause = -1;
        bool sentinelOk = false;
        std::unique_ptr<CLvObject> pOb(LoadOne(bytes, LV_RUNTIME_CLASS(CParticleType), &cause, &sentinelOk));
        if (layout != 3)
        {
            EXPECT_EQ(cause, 7) << layout;
            // The checks below read the loaded object, so a refused layout must stop here.
            continue;
        }
        ASSERT_EQ(cause, 0);
        EXPECT_TRUE(sentinelOk);
        auto* pt = static_cast<CParticleType*>(pOb.get());
        EXPECT_EQ(pt->m_nValue3, 7);
        EXPECT_STREQ(pt->m_strName, "old");
        // The test sets no list flag, yet the stored pair 1, 1 is expected to resolve in the
        // library list.
        EXPECT_EQ(pt->m_pShape, LibShape(1, 1));
        EXPECT_EQ(pt->m_arrItems1.GetSize(), 1);
        EXPECT_EQ(pt->m_arrItems2.GetSize(), 0);
    }
}
