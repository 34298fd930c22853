/*
 * Checks how an emitter keeps its keyed properties and how it ties itself to a template. A
 * property is reached by a number that leads to its key array, its current value and its bit in a
 * copy mask. Most tests replace a key list, call one editing method and compare the resulting
 * frames and values as a whole. Emitters also read the selected folder and template from the
 * shared application state when they are constructed, so that state has to be set up before an
 * emitter is created.
 */
#include "CDataKey.h"
#include "CEPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CKey.h"
#include "CSingle.h"
#include "support_global.h"
#include "support_library.h"
#include "support_sim.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using KeyList = std::vector<std::pair<int, float>>;

// Works only on arrays of frame-based keys, because the cast is unchecked. Over-life arrays hold a
// different key class and are checked by size instead.
KeyList Keys(const CLvObArray& keys)
{
    KeyList out;
    for (int i = 0; i < keys.GetSize(); ++i)
    {
        const auto* k = static_cast<const CDataKey*>(keys[i]);
        out.emplace_back(k->m_nFrame, k->m_fValue);
    }
    return out;
}

void SetKeys(CLvObArray& keys, const KeyList& list)
{
    // A new emitter already has a key at frame 0 in each property, so the array is emptied first.
    // Keys are then appended in the order given, not sorted, and callers must list the frames in
    // ascending order.
    CEmitter::ClearArray(&keys);
    for (const auto& [frame, value] : list)
    {
        auto* k = new CDataKey(value);
        k->m_nFrame = frame;
        keys.Add(k);
    }
}

class EmitterTest : public ::testing::Test
{
protected:
    // The test framework builds a new fixture for each test, so folders and selections made in one
    // test do not reach the next.
    StTestGlobal m_global;
};
} // namespace

TEST_F(EmitterTest, NewEmitter_HoldsOneKeyAtFrame0WithTheInitialValueOfEachProperty)
{
    const std::pair<int, float> INITIAL[] = {
        {kEmLife, 1.0f},     {kEmNumber, 1.0f},    {kEmSizeX, 1.0f},       {kEmSizeY, 1.0f},
        {kEmVelocity, 1.0f}, {kEmWeight, 1.0f},    {kEmSpin, 1.0f},        {kEmMotionRand, 1.0f},
        {kEmBounce, 1.0f},   {kEmZoom, 1.0f},      {kEmVisibility, 0.5f},  {kEmBgBlend, 1.0f},
        {kEmTint, 0.0f},     {kEmEmitAngle, 0.0f}, {kEmEmitRange, 360.0f}, {kEmActive, 1.0f},
        {kEmAngle, 0.0f},    {kEmWidth, 10.0f},    {kEmHeight, 10.0f},
    };
    CEmitter e(3, 4);
    for (const auto& [id, value] : INITIAL)
    {
        SCOPED_TRACE(id);
        // The key list and the current value are checked separately: the value has to be right
        // before any GotoFrame has evaluated the keys.
        EXPECT_EQ(Keys(*e.GetArrayFromIndex(id)), (KeyList{{0, value}}));
        EXPECT_EQ(*e.GetFloatFromIndex(id), value);
    }
    EXPECT_EQ(e.m_fX, 3);
    EXPECT_EQ(e.m_fPrevY, 4);
    EXPECT_EQ(e.m_nTintR, 128);
    EXPECT_EQ(e.m_nMaskHold, 2);
    EXPECT_EQ(e.m_nReserved2, 1000);
    // The seed is random, so only its range can be checked. The range also keeps the next formula
    // within 32 unsigned bits: the largest seed, 15020, gives 3 * 30041 * 30041 = 2,707,385,043.
    EXPECT_LT(e.m_nSeed, 15021u);
    EXPECT_EQ(e.m_nRandA, 3u * (2 * e.m_nSeed + 1) * (2 * e.m_nSeed + 1));
}

TEST_F(EmitterTest, PropertyMaps_CoverIds0To18AndTheFreeEmitterOverLifeIds)
{
    CEmitter e;
    unsigned all = 0;
    for (int id = 0; id < kEmPropertyCount; ++id)
    {
        const unsigned bit = CEmitter::GetMaskFromIndex(id);
        // This test for a single bit also lets zero through. An id without a bit is caught by the
        // comparison of the collected bits with kEmCopyAll below.
        EXPECT_EQ(bit & (bit - 1), 0u) << id;
        EXPECT_EQ(all & bit, 0u) << "bit shared by " << id;
        all |= bit;
    }
    // The comparison leaves 0x8000 out of account, so kEmCopyAll may contain that bit without a
    // property id for it.
    EXPECT_EQ(all | 0x8000u, kEmCopyAll);
    // The values lie just outside the two valid ranges, 0 to 18 and 233 to 241, with one in
    // between. Unknown ids must give null or an empty mask, not a neighbouring property.
    for (int id : {-1, 19, 100, 232, 242})
    {
        EXPECT_EQ(e.GetArrayFromIndex(id), nullptr) << id;
        EXPECT_EQ(e.GetFloatFromIndex(id), nullptr) << id;
        EXPECT_EQ(CEmitter::GetMaskFromIndex(id), 0u) << id;
    }
    // Addresses are compared, not values, because the caller writes through the returned pointer
    // into the free emitter's state.
    EXPECT_EQ(e.GetFloatFromIndex(233), &e.m_fe.m_fOLNumber);
    EXPECT_EQ(e.GetFloatFromIndex(238), &e.m_fe.m_fOLSpin);
    EXPECT_EQ(e.GetFloatFromIndex(239), &e.m_fe.m_fOLMotionRand);
    EXPECT_EQ(e.GetFloatFromIndex(241), &e.m_fe.m_fOLZoom);
}

TEST_F(EmitterTest, AddDataKey_UpdatesInsertsInOrderOrAppends)
{
    CEmitter e;
    SetKeys(e.m_arrZoom, {{0, 1}, {10, 2}});
    // The result is 1 when a key was created and 0 when an existing key only took the new value.
    // An unknown id also gives 0, so 0 alone does not prove that a value was stored.
    EXPECT_EQ(e.AddDataKey(10, kEmZoom, 5), 0);
    EXPECT_EQ(e.AddDataKey(4, kEmZoom, 3), 1);
    EXPECT_EQ(e.AddDataKey(20, kEmZoom, 7), 1);
    EXPECT_EQ(Keys(e.m_arrZoom), (KeyList{{0, 1}, {4, 3}, {10, 5}, {20, 7}}));
    EXPECT_EQ(e.AddDataKey(4, 99, 1), 0);
    EXPECT_EQ(CEmitter::GetDataKey(&e.m_arrZoom, 4)->m_fValue, 3);
    // The lookup wants an exact frame and does not fall back to the key before it.
    EXPECT_EQ(CEmitter::GetDataKey(&e.m_arrZoom, 5), nullptr);
}

TEST_F(EmitterTest, AddDataKey_OnSizeXFollowsIntoSizeYOnlyWhileTheTemplateLocksAspect)
{
    CEmitterType type;
    CEmitter e;
    e.m_pEmitterType = &type;
    SetKeys(e.m_arrSizeY, {{0, 1}, {5, 9}});

    type.m_bSizeLocked = 1;
    // Frame 8 is new to both arrays. Frame 5 is new to Size X only, so the call returns 1 although
    // Size Y just changes from 9 to 3. The repeat finds the key in both and returns 0. The result
    // speaks for Size X alone.
    EXPECT_EQ(e.AddDataKey(8, kEmSizeX, 2), 1);
    EXPECT_EQ(e.AddDataKey(5, kEmSizeX, 3), 1);
    EXPECT_EQ(e.AddDataKey(5, kEmSizeX, 4), 0);
    // Frame 5 existed only in Size Y: it takes the value but gets no second key.
    EXPECT_EQ(Keys(e.m_arrSizeY), (KeyList{{0, 1}, {5, 4}, {8, 2}}));

    type.m_bSizeLocked = 0;
    e.AddDataKey(12, kEmSizeX, 6);
    EXPECT_EQ(Keys(e.m_arrSizeY), (KeyList{{0, 1}, {5, 4}, {8, 2}}));
}

TEST_F(EmitterTest, UpdateActivateFrame_TakesTheOnKeyOfTheEnclosingPair)
{
    struct Case
    {
        KeyList active;
        int frame;
        int expected;
    };
    // Between two keys the one that switches on wins, whichever side it is on: frame 20 takes 10
    // from the left, frame 5 takes 10 from the right. After the last key that key is taken even if
    // it switches off, so frame 70 gives 50. A lone key is used for every frame.
    const Case CASES[] = {
        {{{0, 0}, {10, 1}, {50, 0}}, 20, 10},
        {{{0, 0}, {10, 1}, {50, 0}}, 5, 10},
        {{{0, 0}, {10, 1}, {50, 0}}, 70, 50},
        {{{0, 1}, {10, 0}}, 3, 0},
        {{{7, 1}}, 100, 7},
    };
    for (const Case& c : CASES)
    {
        CEmitter e;
        SetKeys(e.m_arrActive, c.active);
        e.UpdateActivateFrame(c.frame);
        EXPECT_EQ(e.m_nActivateFrame, c.expected) << "frame " << c.frame;
    }
}

TEST_F(EmitterTest, AdjustFirstFrame_HoldsTheFirstValueUntilTheShiftedKeys)
{
    CEmitter e;
    SetKeys(e.m_arrNumber, {{0, 1}, {10, 2}});
    // The first key stays at frame 0 and a copy of it is put at 25, while the key from frame 10
    // moves to 35. The value is thus held at 1 until the shifted curve begins. A property with a
    // single key is constant and needs no copy.
    e.AdjustFirstFrame(25);
    EXPECT_EQ(Keys(e.m_arrNumber), (KeyList{{0, 1}, {25, 1}, {35, 2}}));
    EXPECT_EQ(Keys(e.m_arrLife), (KeyList{{0, 1}}));
    // A shift of 0 must not add another copy of the first key.
    e.AdjustFirstFrame(0);
    EXPECT_EQ(Keys(e.m_arrNumber).size(), 3u);
}

TEST_F(EmitterTest, AdjustFirstFrame_ShiftsParticleTypesAndFreeEmitterKeysOfSuperEmitterTemplates)
{
    CEmitterType own;
    own.m_arrParticleTypes.Add(new CEmParticleType);
    CEmitterType freeType;
    SetKeys(*freeType.GetArrayFromIndex(201), {{0, 1}, {10, 2}});
    SimSetLifeKeys(*freeType.GetArrayFromIndex(233), {{0, 1}, {0.5f, 2}}); // life-keyed: left alone
    CEmitter e;
    e.m_pEmitterType = &own;
    e.m_arrEmitterTypes.Add(&freeType);
    CLvObArray* ptKeys = own.GetParticleType(0)->GetArrayFromIndex(101);
    SetKeys(*ptKeys, {{0, 1}, {10, 2}});

    // One call on the emitter reaches the particle types of its own template and the templates it
    // spawns. Those templates are changed in place, so whoever shares them sees the shift too.
    e.AdjustFirstFrame(5);
    EXPECT_EQ(Keys(*ptKeys), (KeyList{{0, 1}, {5, 1}, {15, 2}}));
    EXPECT_EQ(Keys(*freeType.GetArrayFromIndex(201)), (KeyList{{0, 1}, {5, 1}, {15, 2}}));
    EXPECT_EQ(freeType.GetArrayFromIndex(233)->GetSize(), 2);
    // The list points at a template on the stack, so it is emptied before the emitter is
    // destroyed.
    e.m_arrEmitterTypes.RemoveAll();
}

TEST_F(EmitterTest, AdjustToFrame0_MovesTheFirstActiveKeyToFrame0AndKeepsTheLastOfCollapsedKeys)
{
    CEmitter e;
    // The first active key is at 30, so everything moves back by 30 frames. Zoom keys 0, 10 and 30
    // all land on frame 0, where the last one, with value 3, remains, and 40 becomes 10.
    SetKeys(e.m_arrActive, {{30, 1}, {40, 0}});
    SetKeys(e.m_arrZoom, {{0, 1}, {10, 2}, {30, 3}, {40, 4}});
    for (int frame : {0, 35})
    {
        auto* k = new CKey;
        k->m_nFrame = frame;
        e.m_arrKeys.Add(k);
    }
    e.AdjustToFrame0();
    EXPECT_EQ(Keys(e.m_arrZoom), (KeyList{{0, 3}, {10, 4}}));
    EXPECT_EQ(Keys(e.m_arrActive), (KeyList{{0, 1}, {10, 0}}));
    // The position keys are shifted as well: 0 stays at 0 and 35 becomes 5, so both survive.
    ASSERT_EQ(e.m_arrKeys.GetSize(), 2);
    EXPECT_EQ(static_cast<CKey*>(e.m_arrKeys[1])->m_nFrame, 5);
}

TEST_F(EmitterTest, SetDataKeysEqual_CopiesOnlyTheMaskedProperties)
{
    CEmitter src;
    CEmitter dst;
    SetKeys(src.m_arrSizeX, {{0, 4}, {9, 5}});
    SetKeys(src.m_arrLife, {{0, 8}});
    // The bit 0x4 selects Size X alone, so Life keeps its initial key.
    dst.SetDataKeysEqual(&src, 0x4);
    EXPECT_EQ(Keys(dst.m_arrSizeX), (KeyList{{0, 4}, {9, 5}}));
    // The keys must be new objects. Shared pointers would let an edit in one emitter change the
    // other and would leave two owners for the same key.
    EXPECT_NE(dst.m_arrSizeX[0], src.m_arrSizeX[0]);
    EXPECT_EQ(Keys(dst.m_arrLife), (KeyList{{0, 1}}));

    // A list that does not start at frame 0 is taken over as it is, and the destination's own key
    // at frame 0 disappears.
    SetKeys(src.m_arrBgBlend, {{2, 0.5f}});
    dst.SetDataKeysEqual(&src, kEmCopyAll);
    EXPECT_EQ(Keys(dst.m_arrLife), (KeyList{{0, 8}}));
    EXPECT_EQ(Keys(dst.m_arrBgBlend), (KeyList{{2, 0.5f}}));
}

TEST_F(EmitterTest, SetPropsEqual_CopiesSettingsButNotTheValuesGotoFrameRecomputes)
{
    CEmitter src(50, 60);
    src.m_fVelocity = 7;
    src.m_fActive = 0;
    src.m_fAngle = 33;
    src.m_fBounce = 4;
    src.m_nShape = kShapeArea;
    src.m_nPointsY = 4;
    src.m_strName = "Src";
    src.m_arrMaskFiles.Add(CLvString("a.png"));
    src.m_arrMaskOrder.Add(3);
    src.m_bSuperEmitter = 1;
    // A marker that the seed formula cannot produce, since three times a square is never 5. If it
    // turns up in the copy, the field was copied along with the settings.
    src.m_nRandA = 5;

    CEmitter dst;
    // An older entry in the destination shows whether the list is replaced or merely added to.
    dst.m_arrMaskFiles.Add(CLvString("old.png"));
    dst.SetPropsEqual(&src);
    EXPECT_EQ(dst.m_fVelocity, 7);
    EXPECT_EQ(dst.m_nShape, kShapeArea);
    EXPECT_EQ(dst.m_nPointsY, 4);
    EXPECT_EQ(dst.m_nSeed, src.m_nSeed);
    EXPECT_EQ(dst.m_strName, "Src");
    ASSERT_EQ(dst.m_arrMaskFiles.GetSize(), 1);
    EXPECT_EQ(dst.m_arrMaskFiles[0], "a.png");
    EXPECT_EQ(dst.m_arrMaskOrder.GetSize(), 1);
    EXPECT_EQ(dst.m_bSuperEmitter, 1);
    // Activity, angle and bounce keep their initial values despite the changes in the source, and
    // the position stays at 0 instead of 50.
    EXPECT_EQ(dst.m_fActive, 1.0f);
    EXPECT_EQ(dst.m_fAngle, 0.0f);
    EXPECT_EQ(dst.m_fBounce, 1.0f);
    EXPECT_EQ(dst.m_fX, 0.0f);
    EXPECT_NE(dst.m_nRandA, 5u);
}

TEST_F(EmitterTest, AdjustPreviewShape_GivesLinesTwoPointsAndLoneEllipsesACircle)
{
    CEmitter line;
    line.m_nShape = kShapeLine;
    // A line needs two points, and this one has a single point. The result is a fresh pair centred
    // on 0, not the old point with a partner added.
    line.m_arrPoints.Add(new CEPoint(1, 1));
    line.AdjustPreviewShape(0.5f);
    ASSERT_EQ(line.m_arrPoints.GetSize(), 2);
    EXPECT_EQ(static_cast<CEPoint*>(line.m_arrPoints[0])->m_fX, -20);
    EXPECT_EQ(static_cast<CEPoint*>(line.m_arrPoints[1])->m_fX, 20);

    CEmitter ellipse;
    ellipse.m_nShape = kShapeEllipse;
    ellipse.AdjustPreviewShape(2);
    EXPECT_EQ(ellipse.m_bCircle, 1);
    EXPECT_EQ(ellipse.m_fWidth, 60);

    CEmitter keyed;
    keyed.m_nShape = kShapeEllipse;
    // The second key makes the width change over time. Such an ellipse keeps its own animation and
    // is not turned into a preview circle.
    keyed.AddDataKey(10, kEmWidth, 3);
    keyed.AdjustPreviewShape(2);
    EXPECT_EQ(keyed.m_bCircle, 0);
}

TEST_F(EmitterTest, CopySizeData_CopiesBetweenTheEmitterTemplateOrParticleTypeChannels)
{
    CEmitterType type;
    type.m_arrParticleTypes.Add(new CEmParticleType);
    CEmitter e;
    e.m_pEmitterType = &type;
    SetKeys(e.m_arrSizeX, {{0, 2}, {4, 3}});
    // The first argument gives the direction: 1 copies Size X to Size Y, 0 copies back. With -1
    // for both indices the emitter's own channels are used. The target list is replaced whole, so
    // its key at frame 0 goes too.
    e.CopySizeData(1, -1, -1);
    EXPECT_EQ(Keys(e.m_arrSizeY), (KeyList{{0, 2}, {4, 3}}));
    SetKeys(e.m_arrSizeY, {{1, 9}});
    e.CopySizeData(0, -1, -1);
    EXPECT_EQ(Keys(e.m_arrSizeX), (KeyList{{1, 9}}));

    CEmParticleType* pt = type.GetParticleType(0);
    SetKeys(*pt->GetArrayFromIndex(102), {{3, 7}});
    e.CopySizeData(1, 0, -1);
    EXPECT_EQ(Keys(*pt->GetArrayFromIndex(103)), (KeyList{{3, 7}}));
    e.CopySizeData(1, 5, 3); // no such template or particle type: nothing happens
}

TEST_F(EmitterTest, Construction_BindsTheSelectedLibraryTemplateAndBuildsItsRecords)
{
    AddTestFolder(m_app.m_arrEmitterGroups, "Empty", 0);
    CEmitterGroup* small = AddTestFolder(m_app.m_arrEmitterGroups, "Small", 1);
    CEmitterGroup* big = AddTestFolder(m_app.m_arrEmitterGroups, "Big", 3, 2);
    // The flag on one of the two particle types should yield exactly one single-particle record
    // further down.
    big->GetEmitterType(2)->GetParticleType(1)->m_bSingle = 1;

    struct Case
    {
        int group, index;
        CEmitterType* expected;
        int groupAfter;
    };
    // An index of n needs a folder with at least n + 1 templates, so index 2 moves the selection
    // from Small to Big. Index -1 takes the first template found and leaves the selected folder at
    // 0, although that folder is empty. A folder number out of range falls back to the first
    // folder with enough templates.
    const Case CASES[] = {
        {0, -1, small->GetEmitterType(0), 0},
        {2, 2, big->GetEmitterType(2), 2},
        {1, 2, big->GetEmitterType(2), 2}, // too few in the selected folder: the first that has enough
        {1, 5, nullptr, 1},                // none has enough: no template
        {7, 0, small->GetEmitterType(0), 1},
    };
    for (const Case& c : CASES)
    {
        m_app.m_nSelGroup = c.group;
        m_app.m_nSelEmitter = c.index;
        CEmitter e;
        EXPECT_EQ(e.m_pEmitterType, c.expected) << c.group << "/" << c.index;
        EXPECT_EQ(m_app.m_nSelGroup, c.groupAfter);
    }

    m_app.m_nSelGroup = 2;
    m_app.m_nSelEmitter = 2;
    CEmitter e;
    // Each particle type gets its own add time, while only types flagged as single get a record in
    // m_arrSingles.
    EXPECT_EQ(e.m_arrAddTimes.GetSize(), 2);
    ASSERT_EQ(e.m_arrSingles.GetSize(), 1);
    EXPECT_EQ(static_cast<CSingle*>(e.m_arrSingles[0])->m_pType, big->GetEmitterType(2)->GetParticleType(1));

    // The selection is still valid here, so the missing template comes only from the library
    // counting as not loaded.
    m_app.m_bLibraryLoaded = 0;
    CEmitter unbound;
    EXPECT_EQ(unbound.m_pEmitterType, nullptr);
    EXPECT_EQ(unbound.m_arrAddTimes.GetSize(), 0);
}

TEST_F(EmitterTest, Rebuilds_LeaveASuperEmittersOwnRecordsAndCountItsTemplates)
{
    CEmitterType a, b;
    CEmitter e;
    e.m_bSuperEmitter = 1;
    e.m_arrEmitterTypes.Add(&a);
    e.m_arrEmitterTypes.Add(&b);
    e.m_pEmitterType = &a;
    // The particle type gives RebuildAddTimeArray something to count, so the empty result shows
    // that a super emitter was skipped. Its free-emitter part gets one add time per template
    // instead, two here.
    a.m_arrParticleTypes.Add(new CEmParticleType);
    e.RebuildAddTimeArray();
    e.RebuildFEAddTimeArray();
    EXPECT_EQ(e.m_arrAddTimes.GetSize(), 0);
    EXPECT_EQ(e.m_fe.m_arrAddTimes.GetSize(), 2);
    // Both templates live on the stack and must leave the list before the emitter is destroyed.
    e.m_arrEmitterTypes.RemoveAll();
}
