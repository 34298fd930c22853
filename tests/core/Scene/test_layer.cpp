/*
 * Exercises a layer's motion path, angle keys, selection, snapshots, copying and archive record.
 * Most path tests start from the four keys of MakeSegments, set m_app.m_nCurrentFrame where the
 * result depends on it, call GotoFrameOffset and compare the offset members it fills in. Archive
 * tests turn a layer into bytes, load those bytes back and compare either members or a second
 * store. Expected values are mostly kept in case tables whose frames run in order on a single
 * layer, so one row can depend on the state left by the row before it.
 */
#include "CDataKey.h"
#include "CDeflector.h"
#include "CForce.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLayerData.h"
#include "LvMotionPath.h"
#include "support_scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class LayerTest : public SceneTest
{
};

// The list hands out its elements under a base type, and the static_cast neither verifies the type
// nor the index. Callers assert the list's size first.
CDataKey* AngleKey(CLayer& layer, int i)
{
    return static_cast<CDataKey*>(layer.m_arrAngleKeys[i]);
}

// Offset keys (0: 0, 0), (10: 100, 0), a segment start (20: 500, 500), (30: 600, 500).
void MakeSegments(CLayer& layer)
{
    // Counts on the key at frame 0 that a new layer already has, so these three calls leave four
    // keys at indices 0 to 3.
    layer.AddKey(10, 100, 0);
    layer.AddKey(20, 500, 500);
    layer.AddKey(30, 600, 500);
    // AddKey leaves a new key unjoined, so the flag that starts a segment is set by hand. Without
    // it frames 10 to 20 would be one straight run from (100, 0) to (500, 500).
    layer.GetKey(20)->m_bJoined = 1;
}
} // namespace

// A fresh layer can be evaluated at once: the single key at frame 0 gives offset (0, 0) at frame 0
// and is held at 7 and 500. That key is itself a segment start, since m_bJoined is 1, and the -1
// values stand for nothing selected and no colour chosen.
TEST_F(LayerTest, NewLayerHasOneOffsetAndOneAngleKey)
{
    CLayer layer;
    ASSERT_EQ(layer.m_arrOffsetKeys.GetSize(), 1);
    const CKey* key = Lv_PathKey(layer.m_arrOffsetKeys, 0);
    EXPECT_EQ(key->m_nFrame, 0);
    EXPECT_EQ(key->m_fX, 0);
    EXPECT_EQ(key->m_bJoined, 1);
    EXPECT_EQ(key->m_bLinear, 1);
    ASSERT_EQ(layer.m_arrAngleKeys.GetSize(), 1);
    EXPECT_EQ(AngleKey(layer, 0)->m_fValue, 0);
    EXPECT_EQ(layer.m_nSelEmitter, -1);
    EXPECT_EQ(layer.m_bBgHold, 1);
    EXPECT_EQ(layer.GetColorIndex(), -1);
    for (int frame : {0, 7, 500})
    {
        layer.GotoFrameOffset(frame);
        EXPECT_EQ(layer.m_fOffsetX, 0);
        EXPECT_EQ(layer.m_fOffsetY, 0);
    }
}

TEST_F(LayerTest, OffsetMovesInStraightLinesAndHoldsAfterTheLastKey)
{
    CLayer layer;
    // AddKey reports 1 when it creates a key and 0 when the frame already has one, so the second
    // identical call must not add a duplicate.
    EXPECT_EQ(layer.AddKey(10, 100, 0), 1);
    EXPECT_EQ(layer.AddKey(10, 100, 0), 0);
    EXPECT_EQ(layer.GetKey(10)->m_bJoined, 0);
    // The tangents serve the stage's editing only.
    layer.GetKey(10)->m_fInY = 500;
    struct
    {
        int nFrame;
        float fX;
    } cases[] = {{5, 50}, {10, 100}, {20, 100}};
    for (const auto& c : cases)
    {
        layer.GotoFrameOffset(c.nFrame);
        EXPECT_EQ(layer.m_fOffsetX, c.fX) << c.nFrame;
        EXPECT_EQ(layer.m_fOffsetY, 0) << c.nFrame;
    }
}

// A segment start's own coordinates do not enter the offset, just the motion from there on. The
// first segment ends at 100 after 10 frames, an average of 10 a frame, so frame 20 gives 100 + 10
// = 110. Frame 25 adds half of the 100 between keys 20 and 30, giving 160, and frame 30 gives 210,
// which is then held. The y of 500 never shows up because neither segment moves vertically.
TEST_F(LayerTest, LaterSegmentsCarryOnFromTheEarlierOnes)
{
    CLayer layer;
    MakeSegments(layer);
    struct
    {
        int nFrame;
        float fX, fY;
    } cases[] = {
        {5, 50, 0},   {11, 100, 0}, {19, 100, 0},
        {20, 110, 0}, // (100, 0) plus one frame of its average motion
        {25, 160, 0}, {30, 210, 0}, {40, 210, 0},
    };
    for (const bool evaluateAtCurrent : {true, false})
    {
        for (const auto& c : cases)
        {
            // The segment comes from the frame given, whatever the current frame is.
            m_app.m_nCurrentFrame = evaluateAtCurrent ? c.nFrame : 0;
            layer.GotoFrameOffset(c.nFrame);
            EXPECT_NEAR(layer.m_fOffsetX, c.fX, 1e-3f) << c.nFrame;
            EXPECT_NEAR(layer.m_fOffsetY, c.fY, 1e-3f) << c.nFrame;
        }
    }
}

// The previous offset depends on how the frame was reached, so the steps must run in this order on
// one layer. Going from 20 to 21 reuses the 110 shown at 20, while repeating 21 yields the 120
// just shown. Going from 21 to 25 skips frames, so the offset at 24 is worked out: 110 + 4 * 10 =
// 150.
TEST_F(LayerTest, PreviousOffsetAfterAJumpIsThatOfTheFrameBefore)
{
    CLayer layer;
    MakeSegments(layer);
    struct
    {
        int nFrame;
        float fPrevX;
    } steps[] = {
        {0, 0},    {20, 100}, // a jump: the offset at 19, not a streak from the other segment
        {21, 110},            // one frame on: the offset shown before
        {21, 120},            // the same frame again: the offset just shown
        {25, 150}, {0, 0},
    };
    for (const auto& s : steps)
    {
        m_app.m_nCurrentFrame = s.nFrame;
        layer.GotoFrameOffset(s.nFrame);
        EXPECT_NEAR(layer.m_fPrevOffsetX, s.fPrevX, 1e-3f) << s.nFrame;
        EXPECT_NEAR(layer.m_fPrevOffsetY, 0, 1e-3f) << s.nFrame;
    }
}

// With half frames on, frame 4 is evaluated at 4.5 and gives 45, and frame 24 at 24.5 gives 110 +
// 45 = 155. Frame 19 stays at the 100 held by the first segment instead of blending into the next
// one, and the segment start at 20 gives its plain 110, where 20.5 would give 115.
TEST_F(LayerTest, HalfFramesStopShortOfAJump)
{
    CLayer layer;
    MakeSegments(layer);
    m_app.m_bHalfFrame = 1;
    struct
    {
        int nFrame;
        float fX;
    } cases[] = {{4, 45}, {19, 100}, {20, 110}, {24, 155}};
    for (const auto& c : cases)
    {
        layer.GotoFrameOffset(c.nFrame);
        EXPECT_NEAR(layer.m_fOffsetX, c.fX, 1e-3f) << c.nFrame;
    }
}

// AddKey2 takes a displacement, not a position, and adds it to where the path is at that frame. At
// frame 5 the line is at (50, 0), so (10, 10) makes a key at (60, 10). Frames 10 and 0 already
// have keys, so those are moved and the result is 0.
TEST_F(LayerTest, AddKey2MovesThePathAtAFrame)
{
    struct
    {
        std::string strWhat;
        int nFrame;
        int nCreated;
        float fX, fY;
    } cases[] = {
        {"between keys: on the line, then moved", 5, 1, 60, 10},
        {"on a key: the key moves", 10, 0, 110, 10},
        {"after the last key: from its position", 15, 1, 110, 10},
        {"at frame 0", 0, 0, 10, 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strWhat);
        CLayer layer;
        layer.AddKey(10, 100, 0);
        EXPECT_EQ(layer.AddKey2(c.nFrame, 10, 10), c.nCreated);
        const CKey* key = layer.GetKey(c.nFrame);
        ASSERT_NE(key, nullptr);
        EXPECT_NEAR(key->m_fX, c.fX, 1e-4f);
        EXPECT_NEAR(key->m_fY, c.fY, 1e-4f);
        EXPECT_EQ(key->m_bLinear, 1);
        // A key made by AddKey2 must not begin a segment; the key at frame 0 is the one that keeps
        // its flag.
        EXPECT_EQ(key->m_bJoined, c.nFrame == 0 ? 1 : 0);
        // Keys have to stay in strictly rising frame order, with no two on the same frame,
        // wherever the new one was inserted.
        for (int i = 1; i < layer.m_arrOffsetKeys.GetSize(); ++i)
            EXPECT_LT(Lv_PathKey(layer.m_arrOffsetKeys, i - 1)->m_nFrame,
                      Lv_PathKey(layer.m_arrOffsetKeys, i)->m_nFrame);
    }
}

TEST_F(LayerTest, SegmentStartsBreakTheTangentChain)
{
    CLayer layer;
    MakeSegments(layer);
    CKey* end = layer.GetKey(10);
    CKey* start = layer.GetKey(20);
    m_app.m_nCurrentFrame = 20;
    // Works on the key at the current frame, which is why the frame is set before each call. The
    // tangent is 0.33 of the distance to the neighbour: 0.33 * (600 - 500) = 33, and an exact
    // third, 33.333, would miss the tolerance. The start has no usable key before it, so its
    // incoming tangent mirrors the outgoing one.
    layer.UpdateLinearControls();
    // The segment start takes nothing from the key before and gives it nothing.
    EXPECT_EQ(end->m_fOutX, 0);
    EXPECT_NEAR(start->m_fOutX, 33, 1e-3f);
    EXPECT_NEAR(start->m_fInX, -33, 1e-3f);
    EXPECT_NEAR(start->m_fInY, 0, 1e-3f);

    m_app.m_nCurrentFrame = 10;
    layer.UpdateLinearControls();
    // Here the key at 10 is the last of its segment, so it takes -33 from the key at frame 0 and
    // mirrors it as 33 on the outgoing side, ignoring the key at 20.
    EXPECT_NEAR(end->m_fInX, -33, 1e-3f);
    EXPECT_NEAR(end->m_fOutX, 33, 1e-3f);
    EXPECT_NEAR(start->m_fInX, -33, 1e-3f); // unchanged

    int index = -1;
    EXPECT_EQ(layer.GetKeyBeforeCurrent(1, index), Lv_PathKey(layer.m_arrOffsetKeys, 0));
    EXPECT_EQ(index, 0);
    m_app.m_nCurrentFrame = 25;
    EXPECT_EQ(layer.GetKeyBeforeCurrent(1, index), start);
    EXPECT_EQ(index, 2);
    // With 0 as the first argument the answer at frame 25 is the key at index 0, neither the
    // segment start at 20 nor the nearer key at 10.
    EXPECT_EQ(layer.GetKeyBeforeCurrent(0, index), Lv_PathKey(layer.m_arrOffsetKeys, 0));
    EXPECT_EQ(index, 0);

    // A single key is left alone by the curved rule.
    CLayer single;
    Lv_PathKey(single.m_arrOffsetKeys, 0)->m_fOutX = 3;
    m_app.m_nCurrentFrame = 0;
    single.MakeControlsNonlinear();
    EXPECT_EQ(Lv_PathKey(single.m_arrOffsetKeys, 0)->m_fOutX, 3);
}

TEST_F(LayerTest, AngleKeysAndThePreviousAngle)
{
    CLayer layer;
    EXPECT_EQ(layer.AddAngleKey(10, -90), 1);
    // A second angle on the same frame replaces the value, so the -100 expected below comes from
    // this call and not from the -90 before it. The next call then has to insert frame 5 between 0
    // and 10.
    EXPECT_EQ(layer.AddAngleKey(10, -100), 0);
    EXPECT_EQ(layer.AddAngleKey(5, 0), 1);
    ASSERT_EQ(layer.m_arrAngleKeys.GetSize(), 3);
    EXPECT_EQ(AngleKey(layer, 1)->m_nFrame, 5);
    layer.GotoFrameAngle(20);
    EXPECT_EQ(layer.m_fAngle, -100);     // may be negative
    EXPECT_EQ(layer.m_fPrevAngle, -100); // a jump: the angle at frame 19
    layer.GotoFrameAngle(0);
    EXPECT_EQ(layer.m_fAngle, 0);
    EXPECT_EQ(layer.m_nAngleFrame, 0);
}

// The handle sits at the path position, not at the accumulated offset. At frame 25 that is halfway
// from (500, 500) to (600, 500), so a click at (160, 0), which is the offset there, misses. A
// distance of 8 hits and 9 does not; 6 on both axes is about 8.5 in a straight line and still
// hits, so the reach is measured per axis.
TEST_F(LayerTest, SelectHitsTheOffsetHandleWithinEightPixels)
{
    CLayer layer;
    MakeSegments(layer);
    m_app.m_nCurrentFrame = 25;
    layer.GotoFrameOffset(25); // on the second segment, at (550, 500) of the path
    struct
    {
        CLvPoint pt;
        bool bOption;
        int nExpected;
    } cases[] = {
        {{550, 508}, false, kHitPosition},
        {{550, 509}, false, kHitNone},
        {{544, 494}, true, kHitOption},
        {{160, 0}, false, kHitNone},
    };
    for (const auto& c : cases)
    {
        m_host.SetPressed(kLvOptionKey, c.bOption);
        EXPECT_EQ(layer.Select(c.pt), c.nExpected) << c.pt.x << "," << c.pt.y;
    }
}

TEST_F(LayerTest, SelectingObjectsExclusivelyOrAdding)
{
    CLayer layer;
    for (int i = 0; i < 3; ++i)
    {
        layer.m_arrDeflectors.Add(new CDeflector);
        layer.m_arrForces.Add(new CForce);
    }
    // Writes the selection as one character per deflector. The cast fits deflector lists alone, so
    // the forces are checked one by one further down.
    auto flags = [](CLvObArray& list) {
        std::string s;
        for (int i = 0; i < list.GetSize(); ++i)
            s += static_cast<CDeflector*>(list[i])->m_bSelected ? '1' : '0';
        return s;
    };
    // A second argument of 1 clears the other selections and 0 keeps them. Index -1 matches no
    // object, so together with 1 it clears the whole list.
    layer.SelectDeflector(0, 1);
    EXPECT_EQ(flags(layer.m_arrDeflectors), "100");
    layer.SelectDeflector(2, 0);
    EXPECT_EQ(flags(layer.m_arrDeflectors), "101");
    layer.SelectDeflector(-1, 1);
    EXPECT_EQ(flags(layer.m_arrDeflectors), "000");
    layer.SelectForce(1, 1);
    EXPECT_EQ(static_cast<CForce*>(layer.m_arrForces[1])->m_bSelected, 1);
    EXPECT_EQ(static_cast<CForce*>(layer.m_arrForces[0])->m_bSelected, 0);
}

TEST_F(LayerTest, SnapshotPutsBackExactlyTheKeysItTook)
{
    CLayer layer;
    MakeSegments(layer);
    layer.GetKey(10)->m_fOutX = 7;
    layer.AddAngleKey(15, 45);
    auto snap = std::make_unique<CLayerData>();
    layer.TransferToLayerData(snap.get());
    // The bytes cover the keys' tangents as well as their positions, so comparing them later
    // detects a change that a check of single members could miss.
    const SceneBytes before = StoreSceneObject(&layer);

    layer.AddKey(40, 1, 1);
    layer.GetKey(10)->m_fX = -3;
    layer.AddAngleKey(15, 0);
    // The second round proves that the first restore handed out copies and did not empty the
    // snapshot or give its keys away.
    for (int round = 0; round < 2; ++round)
    {
        layer.UpdateLayerData(snap.get());
        EXPECT_EQ(StoreSceneObject(&layer), before) << round;
    }
    // The snapshot is a copy: changing the layer leaves it alone, and it outlives the edits.
    ASSERT_EQ(snap->m_arrOffsetKeys.GetSize(), 4);
    EXPECT_NE(snap->m_arrOffsetKeys[1], layer.m_arrOffsetKeys[1]);
    snap.reset();
    // Read after the snapshot is gone, so the layer's keys must not point into it.
    EXPECT_EQ(layer.GetKey(10)->m_fOutX, 7);
}

// A copy takes keys, objects, file names, colour and the selected deflector, but some members
// start afresh: the selected force becomes -1, m_nSpare1 becomes 0 and the stencil is marked
// dirty. Objects point back to their layer, so the copied ones must name the copy; otherwise they
// would refer to the source even after its destruction.
TEST_F(LayerTest, CopyIsNamedAfterItsSourceAndOwnsItsObjects)
{
    CLayer src;
    src.m_strName = "Sky";
    MakeSegments(src);
    src.m_arrForces.Add(new CForce(5, 5));
    src.m_arrDeflectors.Add(new CDeflector(6, 6));
    src.m_bStencil = 1;
    src.m_nSpare1 = 9;
    src.SetColorIndex(3);
    src.m_nSelForce = 0;
    src.m_nSelDeflector = 0;
    src.m_arrBgFiles.Add("a.png");

    CLayer copy(&src);
    EXPECT_STREQ(copy.m_strName, "Copy of Sky");
    ASSERT_EQ(copy.m_arrForces.GetSize(), 1);
    EXPECT_NE(copy.m_arrForces[0], src.m_arrForces[0]);
    EXPECT_EQ(static_cast<CForce*>(copy.m_arrForces[0])->m_pLayer, &copy);
    EXPECT_EQ(static_cast<CDeflector*>(copy.m_arrDeflectors[0])->m_pLayer, &copy);
    EXPECT_EQ(copy.m_arrOffsetKeys.GetSize(), 4);
    EXPECT_NE(copy.m_arrOffsetKeys[0], src.m_arrOffsetKeys[0]);
    EXPECT_EQ(copy.GetKey(20)->m_bJoined, 1);
    EXPECT_EQ(copy.m_bStencil, 1);
    EXPECT_EQ(copy.m_bStencilDirty, 1);
    EXPECT_EQ(copy.m_nSpare1, 0);
    EXPECT_EQ(copy.GetColorIndex(), 3);
    EXPECT_EQ(copy.m_nSelDeflector, 0);
    EXPECT_EQ(copy.m_nSelForce, -1);
    ASSERT_EQ(copy.m_arrBgFiles.GetSize(), 1);
    EXPECT_STREQ(copy.m_arrBgFiles[0], "a.png");
}

TEST_F(LayerTest, ArchiveRoundTrip)
{
    CLayer src;
    src.m_strName = "Ground";
    MakeSegments(src);
    src.AddAngleKey(12, 30);
    src.m_arrForces.Add(new CForce(1, 2));
    src.m_arrDeflectors.Add(new CDeflector(3, 4));
    src.m_nSelForce = 0;
    src.m_nSelDeflector = 0;
    src.m_bKeyOn[1] = 1;
    src.m_nKeyG[1] = 200;
    src.m_nKeyTol[2] = 7;
    src.m_nBgHoldFrames = 4;
    src.SetColorIndex(5);

    const SceneBytes bytes = StoreSceneObject(&src);
    std::unique_ptr<CLvObject> loaded(LoadSceneObject(bytes));
    auto* layer = dynamic_cast<CLayer*>(loaded.get());
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->m_strName, "Ground");
    EXPECT_EQ(layer->m_arrOffsetKeys.GetSize(), 4);
    EXPECT_EQ(layer->m_arrAngleKeys.GetSize(), 2);
    EXPECT_EQ(layer->m_nSelForce, 0);
    EXPECT_EQ(layer->m_nSelDeflector, 0);
    EXPECT_EQ(layer->m_bKeyOn[1], 1);
    EXPECT_EQ(layer->m_nKeyG[1], 200);
    EXPECT_EQ(layer->m_nKeyTol[2], 7);
    EXPECT_EQ(layer->m_nBgHoldFrames, 4);
    EXPECT_EQ(layer->GetColorIndex(), 5);
    ASSERT_EQ(layer->m_arrForces.GetSize(), 1);
    EXPECT_EQ(static_cast<CForce*>(layer->m_arrForces[0])->m_pLayer, layer);
    // Storing the loaded layer again compares what the single checks above leave out, such as the
    // tangents and the order of the records.
    EXPECT_EQ(StoreSceneObject(layer), bytes);
}

// A stored index past the end becomes the last element, 5 of 3 giving 2, while a negative index or
// an empty list gives -1. The deflector and emitter lists are empty in these cases, so those
// selections come back as -1 whatever was stored.
TEST_F(LayerTest, StoredSelectionsAreClampedToTheirLists)
{
    struct
    {
        int nStored;
        int nForces;
        int nExpected;
    } cases[] = {{5, 3, 2}, {5, 0, -1}, {-7, 2, -1}, {1, 2, 1}};
    for (const auto& c : cases)
    {
        CLayer src;
        for (int i = 0; i < c.nForces; ++i)
            src.m_arrForces.Add(new CForce);
        src.m_nSelForce = c.nStored;
        src.m_nSelDeflector = c.nStored;
        src.m_nSelEmitter = c.nStored;
        std::unique_ptr<CLvObject> loaded(LoadSceneObject(StoreSceneObject(&src)));
        auto* layer = dynamic_cast<CLayer*>(loaded.get());
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->m_nSelForce, c.nExpected) << c.nStored << " of " << c.nForces;
        EXPECT_EQ(layer->m_nSelDeflector, -1);
        EXPECT_EQ(layer->m_nSelEmitter, -1);
    }
}

TEST_F(LayerTest, OldLayoutsTakeTheDefaults)
{
    CLayer src;
    src.m_strName = "Old";
    const SceneBytes full = StoreSceneObject(&src);
    // A layout-7 record: name, three empty lists, the footage folder, two switches, three key
    // colours, an empty file list and the selected emitter.
    SceneBytes old(full.begin(), full.begin() + static_cast<long>(full.size()));
    // The body is written by hand in the exact order the layout-7 reader expects. Nothing in the
    // bytes names a field, so a changed order or width would shift whatever follows.
    CLvArchive ar;
    ar.CreateMemory(1);
    CLvString name("Old");
    ar << name;
    ar.WriteCount(0);
    ar.WriteCount(0);
    ar.WriteCount(0);
    ar << CLvString("");
    ar << int32_t(1) << int32_t(0);
    for (int i = 0; i < 3; ++i)
        ar << int32_t(0) << uint8_t(1) << uint8_t(2) << uint8_t(3) << uint8_t(4);
    ar.WriteCount(0);
    ar << int32_t(4);
    const auto& body = ar.GetMemoryData();

    // Keep the class header of the stored layer and put the old body after it.
    const std::string className = "CLayer";
    const auto at = std::search(full.begin(), full.end(), className.begin(), className.end());
    ASSERT_NE(at, full.end());
    // The class name ends the header, so cutting right after it keeps the header and drops the
    // newer body. The schema number inside that header still has to be set to 7.
    old.assign(full.begin(), at + static_cast<long>(className.size()));
    old.insert(old.end(), body.begin(), body.end());
    ASSERT_TRUE(SetStoredSchema(old, "CLayer", 7));

    std::unique_ptr<CLvObject> loaded(LoadSceneObject(old));
    auto* layer = dynamic_cast<CLayer*>(loaded.get());
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->m_strName, "Old");
    ASSERT_EQ(layer->m_arrOffsetKeys.GetSize(), 1);
    EXPECT_EQ(Lv_PathKey(layer->m_arrOffsetKeys, 0)->m_bJoined, 1);
    ASSERT_EQ(layer->m_arrAngleKeys.GetSize(), 1);
    EXPECT_EQ(layer->m_bKeying, 1);
    EXPECT_EQ(layer->m_nKeyTol[2], 4);
    // The stored index 4 meets an empty emitter list, so it falls to -1 by the same clamping that
    // applies to current layouts.
    EXPECT_EQ(layer->m_nSelEmitter, -1); // 4 named no emitter
    EXPECT_EQ(layer->m_bBgHold, 1);
    EXPECT_EQ(layer->m_bShowObjects, 1);
    EXPECT_EQ(layer->m_bEditable, 1);
    EXPECT_EQ(layer->m_bShowBg, 0);
    EXPECT_EQ(layer->m_arrForces.GetSize(), 0);

    // These lie one below and one above the accepted range. Loading must return null and report
    // the cause, not try to read the body.
    for (uint16_t schema : {6, 21})
    {
        SceneBytes bad = full;
        ASSERT_TRUE(SetStoredSchema(bad, "CLayer", schema));
        int cause = 0;
        EXPECT_EQ(LoadSceneObject(bad, &cause), nullptr);
        EXPECT_EQ(cause, CLvArchiveException::kBadSchema);
    }
}
