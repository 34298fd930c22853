// The keyboard and menu edits of the stage's selection over a scene without windows: what each
// deletes, moves or steps to, the undo steps they leave, and what they refuse to touch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CBlocker.h"
#include "CDataKey.h"
#include "CDeflector.h"
#include "CEPoint.h"
#include "CEditOperations.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CScriptedHostServices.h"
#include "CStageModel.h"
#include "CUndoBuffer.h"
#include "LvGeometry.h"

namespace
{
// Puts the first character in the highest byte, so "left" becomes 0x6C656674. It reads four
// characters whatever the length, so shorter names must be padded, as "up  " is. Shifting unsigned
// values keeps the top byte from being shifted into a sign bit.
std::int32_t Cmd(const char* s)
{
    return static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(s[0]) << 24) | (static_cast<std::uint32_t>(s[1]) << 16) |
        (static_cast<std::uint32_t>(s[2]) << 8) | static_cast<std::uint32_t>(s[3]));
}

// Stands in for the windows: calls made by the edits are counted or remembered, and the questions
// the edits ask are answered from fields a test can set beforehand.
struct StageHost : IUndoHost
{
    void RebuildTree() override { ++nRebuilds; }
    // Only the row code is kept; the layer index is dropped.
    void SelectLayer(int, int code) override { lastRow = code; }
    void SetModified() override { ++nModified; }
    void RedrawStage() override { ++nRedraws; }
    void InvalidateGraph() override { ++nGraphDraws; }
    // One field serves as both answer and record, so a test can set the graph's key, run an edit
    // and read where it moved.
    int GetGraphKeyIndex() const override { return graphKey; }
    void SetGraphKeyIndex(int index) override { graphKey = index; }
    bool IsStageDragging() const override { return dragging; }
    bool IsSelectToolOn() const override { return selectTool; }
    bool IsOffsetRowSelected() const override { return offsetRow; }
    // The key belongs to its path; this is only a pointer to compare with.
    void SetSelectedPathKey(CKey* key) override { pathKey = key; }
    void StartPointMove(float x, float y) override
    {
        pointMove = true;
        anchorX = x;
        anchorY = y;
    }
    void StartObjectMove(float x, float y) override
    {
        objectMove = true;
        anchorX = x;
        anchorY = y;
    }
    void ShowFrame(int frame) override { shownFrame = frame; }

    // The start values -2 and -1 mean that no call has come yet, which keeps them apart from a
    // real index or frame 0.
    int nRebuilds = 0, nModified = 0, nRedraws = 0, nGraphDraws = 0, lastRow = -2, graphKey = -1,
        shownFrame = -1;
    bool dragging = false, selectTool = true, offsetRow = false, pointMove = false, objectMove = false;
    float anchorX = 0, anchorY = 0;
    CKey* pathKey = nullptr;
};

// Builds a small scene anew for each test, with the undo buffer and the edit operations working on
// it through the recording host. Tests set a selection, run one operation, then compare the scene,
// the undo records held in m_app and what the host was told.
class EditOperations : public testing::Test
{
protected:
    void SetUp() override
    {
        // The global state comes first, because the layer is given the address of m_app.
        CLvGlobal::Create();
        m_pLayer = new CLayer;
        m_pLayer->m_pApp = &m_app;
        m_stage.m_layers.Add(m_pLayer);
        // Four emitters with keys at 0 and 10, two deflectors, two forces.
        for (int i = 0; i < 4; ++i)
        {
            auto* e = new CEmitter;
            e->m_pLayer = m_pLayer;
            // Emitter i stands at x = 10i on frame 0 and at 10i + 50 on frame 10, so the x of a
            // surviving emitter tells which one it was.
            e->AddKey(0, 10.0f * i, 5.0f);
            e->AddKey(10, 10.0f * i + 50, 25.0f);
            m_pLayer->m_arrEmitters.Add(e);
            // Brings m_fX and m_fY to the position on frame 0; without it they would not yet
            // follow the keys just added.
            e->GotoFrame(0, 1, 1.0f);
        }
        for (int i = 0; i < 2; ++i)
        {
            // The deflectors stand at x 0 and 30, the forces at 3 and 4.
            auto* d = new CDeflector(30.0f * i, 40);
            d->m_pLayer = m_pLayer;
            m_pLayer->m_arrDeflectors.Add(d);
            auto* f = new CForce(3.0f + i, 4);
            f->m_pLayer = m_pLayer;
            m_pLayer->m_arrForces.Add(f);
        }
    }
    void TearDown() override
    {
        // The undo records live in m_app and the layers use it, so both are emptied before the
        // global state goes.
        m_app.ClearUndoArrays();
        m_stage.DeleteLayers();
        CLvGlobal::Destroy();
    }

    // Looks the object up by index on each call. After a delete or an undo a pointer taken earlier
    // may no longer be the object at that index, so tests ask again.
    CEmitter* Emitter(int i) { return static_cast<CEmitter*>(m_pLayer->m_arrEmitters[i]); }
    CDeflector* Deflector(int i) { return static_cast<CDeflector*>(m_pLayer->m_arrDeflectors[i]); }
    static CKey* Key(CLvObArray& path, int i) { return static_cast<CKey*>(path[i]); }
    // Lists the frames in path order, so one comparison checks the number of keys, their frames
    // and their sorting.
    static std::vector<int> Frames(CLvObArray& path)
    {
        std::vector<int> frames;
        for (int i = 0; i < path.GetSize(); ++i)
            frames.push_back(Key(path, i)->m_nFrame);
        return frames;
    }

    void SelectEmitters(std::vector<int> indexes)
    {
        // All marks are cleared first, so a selection left by an earlier step cannot join the new
        // one.
        for (int i = 0; i < m_pLayer->m_arrEmitters.GetSize(); ++i)
            Emitter(i)->m_bSelected = 0;
        for (int i : indexes)
            Emitter(i)->m_bSelected = 1;
        // The first index given becomes the current emitter, and an empty list leaves none: {0, 2,
        // 3} marks three emitters and makes 0 current.
        m_stage.SetCurEmitter(indexes.empty() ? -1 : indexes[0]);
    }

    // The stored layer, without its remembered selection (a walk selects what it puts back).
    std::vector<uint8_t> SceneBytes()
    {
        const int sel[4] = {m_pLayer->m_nSelEmitter, m_pLayer->m_nSelDeflector, m_pLayer->m_nSelBlocker,
                            m_pLayer->m_nSelForce};
        // Storing with all four indexes at -1 makes two scenes with different selections compare
        // equal. The real values are put back afterwards, since the test goes on using the layer.
        m_pLayer->m_nSelEmitter = m_pLayer->m_nSelDeflector = m_pLayer->m_nSelBlocker =
            m_pLayer->m_nSelForce = -1;
        CLvArchive ar;
        ar.CreateMemory(1);
        ar << static_cast<const CLvObject*>(m_pLayer);
        m_pLayer->m_nSelEmitter = sel[0];
        m_pLayer->m_nSelDeflector = sel[1];
        m_pLayer->m_nSelBlocker = sel[2];
        m_pLayer->m_nSelForce = sel[3];
        // Equal bytes mean equal stored content. State that is not stored, such as the host's
        // counters, has to be checked separately.
        return ar.GetMemoryData();
    }

    // Takes the same way as a command does: the code is turned into a step, and the step is
    // applied to the selection.
    void Nudge(const char* code)
    {
        int dx = 0, dy = 0;
        Lv_NudgeStep(Cmd(code), dx, dy);
        m_ops.Nudge(dx, dy);
    }

    // Gives one name for each record and not for each step, so an edit saved before and after
    // shows its name twice.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int r = 0; r < m_app.m_arrUndoNames.GetSize(); ++r)
            names.emplace_back(static_cast<const char*>(m_app.m_arrUndoNames[r]));
        return names;
    }

    CStageModel m_stage;
    CLayer* m_pLayer = nullptr;
    StageHost m_host;
    // Members are built in the order declared, and m_undo keeps references to the stage and the
    // host while m_ops is handed m_undo. Moving either one up would pass on objects that are not
    // built yet.
    CUndoBuffer m_undo{m_app, m_stage, m_host};
    CEditOperations m_ops{m_app, m_stage, m_undo, m_host};
};
} // namespace

TEST_F(EditOperations, DeleteKeyRemovesOnlyAKeyAtTheCurrentFrameOfAPathOfSeveral)
{
    struct SCase
    {
        const char* what;
        std::vector<int> keys;
        int frame;
        int selKey;
        std::vector<int> after; // empty: nothing happens at all
    };
    // In the fifth row the key at frame 3 goes and the one left, from frame 10, is renumbered to
    // 0. In the last row a picked key lets the edit start although frame 5 has no key, so records
    // are made but the path stays as it was.
    const SCase cases[] = {
        {"frame 0, a key there", {0, 10}, 0, -1, {}},
        {"no key at the frame", {0, 10}, 5, -1, {}},
        {"a single key", {7}, 7, -1, {}},
        {"the middle key of three", {0, 10, 20}, 10, -1, {0, 20}},
        {"two keys: the one left moves to frame 0", {3, 10}, 3, -1, {0}},
        {"the picked key of another frame: records, no key removed", {0, 10}, 5, 1, {0, 10}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CEmitter* e = Emitter(0);
        // Empties the path the previous case left. Each key is deleted before its slot is removed,
        // because the slot holds the only pointer to it.
        while (e->m_arrKeys.GetSize() > 0)
        {
            delete e->m_arrKeys[0];
            e->m_arrKeys.RemoveAt(0);
        }
        for (int f : c.keys)
            e->AddKey(f, static_cast<float>(f), 1.0f);
        e->m_nSelKey = c.selKey;
        m_app.m_nCurrentFrame = c.frame;
        SelectEmitters({0});
        // Records of the previous case would otherwise be counted in this one.
        m_app.ClearUndoArrays();
        const int redraws = m_host.nRedraws;
        // Taken after the set-up and just before the edit, so it is the exact state that one undo
        // has to bring back.
        const auto before = SceneBytes();
        m_ops.EditEmitterDeleteKey();
        // A refused edit leaves no trace: the same keys, no record and no redraw.
        if (c.after.empty())
        {
            EXPECT_EQ(Frames(e->m_arrKeys), c.keys);
            EXPECT_EQ(m_undo.RecordCount(), 0);
            EXPECT_EQ(m_host.nRedraws, redraws);
            continue;
        }
        EXPECT_EQ(Frames(e->m_arrKeys), c.after);
        // The two names are the record before the edit and the one after it.
        EXPECT_EQ(Names(), (std::vector<std::string>{"Delete Position Key", "Delete Position Key"}));
        EXPECT_EQ(m_host.nRedraws, redraws + 1);
        m_undo.Undo();
        EXPECT_EQ(SceneBytes(), before);
    }
}

TEST_F(EditOperations, DeleteKeyWithNothingSelectedOnlyMarksAndRedraws)
{
    // Each emitter has a key at frame 10, so the missing selection is the only reason that nothing
    // is deleted.
    m_app.m_nCurrentFrame = 10;
    m_ops.EditEmitterDeleteKey();
    EXPECT_EQ(m_undo.RecordCount(), 0);
    EXPECT_EQ(m_host.nModified, 1);
    EXPECT_EQ(m_host.nRedraws, 1);
}

TEST_F(EditOperations, DeleteKeyOfTheLayerOffset)
{
    // The path ends up as {0, 20} after the delete although only 10 and 20 are added here, since
    // the layer has an offset key at frame 0 of its own.
    m_pLayer->AddKey(10, 4, 4);
    m_pLayer->AddKey(20, 8, 8);
    const auto before = SceneBytes();
    m_host.offsetRow = true;
    SelectEmitters({0}); // the offset row wins over the selection
    m_app.m_nCurrentFrame = 10;
    m_ops.EditEmitterDeleteKey();
    EXPECT_EQ(Frames(m_pLayer->m_arrOffsetKeys), (std::vector<int>{0, 20}));
    // The selected emitter also has a key at frame 10; that it is still there shows which path the
    // edit chose.
    EXPECT_EQ(Frames(Emitter(0)->m_arrKeys), (std::vector<int>{0, 10}));
    EXPECT_STREQ(m_undo.UndoText(), "Undo Delete Layer Offset Key");
    m_undo.Undo();
    EXPECT_EQ(SceneBytes(), before);
}

TEST_F(EditOperations, ThreeSelectedEmittersGoInOneStepAndComeBackByteForByte)
{
    const auto before = SceneBytes();
    SelectEmitters({0, 2, 3});
    m_ops.EditEmitterDelete();
    const auto after = SceneBytes();
    // A fatal check, because the lines below read the emitter left at index 0.
    ASSERT_EQ(m_pLayer->m_arrEmitters.GetSize(), 1);
    EXPECT_EQ(Emitter(0)->m_fX, 10.0f); // the unselected one
    EXPECT_EQ(m_stage.m_nCurEmitter, 0);
    // One record for each deleted emitter. Only the first is marked as the start of a step, which
    // makes the three count as one step and come back with a single undo.
    ASSERT_EQ(m_undo.RecordCount(), 3);
    EXPECT_EQ(m_app.m_arrUndoStepStart[0], 1u);
    EXPECT_EQ(m_app.m_arrUndoStepStart[1], 0u);
    EXPECT_EQ(m_undo.CountSteps(), 1);
    EXPECT_STREQ(m_undo.UndoText(), "Undo Delete Emitter");
    m_undo.Undo();
    EXPECT_EQ(SceneBytes(), before);
    m_undo.Redo();
    // Redo is compared with the bytes taken after the first delete, so it must repeat the edit
    // exactly and not merely remove three emitters.
    EXPECT_EQ(SceneBytes(), after);
}

TEST_F(EditOperations, NothingIsDeletedWhileTheStageDrags)
{
    SelectEmitters({1});
    // The drag is tested before anything is recorded or reported: the emitter stays, and neither
    // counter of the host moves.
    m_host.dragging = true;
    m_ops.EditEmitterDelete();
    EXPECT_EQ(m_pLayer->m_arrEmitters.GetSize(), 4);
    EXPECT_EQ(m_undo.RecordCount(), 0);
    EXPECT_EQ(m_host.nModified + m_host.nRedraws, 0);
}

TEST_F(EditOperations, ALineReducedToOnePointBecomesAPointEmitterWhereThatPointWas)
{
    CEmitter* e = Emitter(1);
    e->m_nShape = kShapeLine;
    // Points are offsets from the emitter, which stands at (10, 5). With the picked point (-10, 0)
    // gone, (10, 2) is left, and the emitter moves onto it: 10 + 10 = 20 and 5 + 2 = 7.
    e->m_arrPoints.Add(new CEPoint(-10, 0));
    e->m_arrPoints.Add(new CEPoint(10, 2));
    e->m_nSelPoint = 0;
    e->GotoFrame(0, 1, 1.0f);
    const auto before = SceneBytes();
    SelectEmitters({1});
    m_ops.EditEmitterDelete();
    EXPECT_EQ(e->m_nShape, kShapePoint);
    EXPECT_EQ(e->m_nSelPoint, -1);
    EXPECT_FLOAT_EQ(Key(e->m_arrKeys, 0)->m_fX, 20.0f);
    EXPECT_FLOAT_EQ(Key(e->m_arrKeys, 0)->m_fY, 7.0f);
    // The current position must follow the shifted key at once, without the test calling GotoFrame
    // again.
    EXPECT_FLOAT_EQ(e->m_fX, 20.0f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Delete Point", "Delete Point"}));
    m_undo.Undo();
    EXPECT_EQ(SceneBytes(), before);
}

TEST_F(EditOperations, ADeflectorLosesAPointOnlyWhileMoreThanTwoRemain)
{
    // The order matters: the pass with two points deletes the whole deflector and undoes it, so
    // that the pass with three starts from two deflectors again.
    for (int points : {2, 3})
    {
        SCOPED_TRACE(points);
        CDeflector* d = Deflector(0);
        // Tops the points up to the wanted number, because the second pass finds those of the
        // first still there.
        while (d->m_arrPoints.GetSize() < points)
            d->m_arrPoints.Add(new CEPoint(static_cast<float>(d->m_arrPoints.GetSize()) * 5, 0));
        d->m_nSelPoint = 1;
        d->m_bSelected = 1;
        // The current emitter is cleared so that the delete applies to the deflector.
        m_stage.SetCurEmitter(-1);
        m_stage.m_nCurDeflector = 0;
        m_ops.EditEmitterDelete();
        if (points == 2)
        {
            EXPECT_EQ(m_pLayer->m_arrDeflectors.GetSize(), 1);
            EXPECT_STREQ(m_undo.UndoText(), "Undo Delete Deflector");
            m_undo.Undo();
        }
        else
        {
            EXPECT_EQ(m_pLayer->m_arrDeflectors.GetSize(), 2);
            EXPECT_EQ(Deflector(0)->m_arrPoints.GetSize(), 2);
            EXPECT_STREQ(m_undo.UndoText(), "Undo Delete Point");
        }
    }
}

TEST_F(EditOperations, NudgesMoveTheKeyAtTheFrameOrWithCommandTheWholePath)
{
    CScriptedHostServices services;
    // The nudge learns from the host services whether Command is held, so scripted services let
    // each case decide it without a keyboard.
    StHostServices installed(services);
    struct SCase
    {
        bool command;
        int frame;
        std::vector<int> keyFrames;
        std::vector<float> keyX; // of emitter 0, whose keys start at 0 and 50; -1: where it stood, plus one
    };
    // Without Command at frame 10 the key there goes from 50 to 51. At frame 5, which has no key,
    // a new one is added at the nudged place and its neighbours stay. With Command both keys move
    // by one, to 1 and 51, and no key is added.
    const SCase cases[] = {
        {false, 10, {0, 10}, {0, 51}},
        {false, 5, {0, 5, 10}, {0, -1, 50}},
        {true, 5, {0, 10}, {1, 51}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " frame " << c.frame);
        services.SetPressed(kCommandKeyCode, c.command);
        m_app.m_nCurrentFrame = c.frame;
        // All emitters are brought to the case's frame first, since m_fX is the position the nudge
        // starts from.
        for (int i = 0; i < 4; ++i)
            Emitter(i)->GotoFrame(c.frame, 1, 1.0f);
        SelectEmitters({0, 1, 3});
        const auto before = SceneBytes();
        // At frame 5 the emitter stands between its keys. Reading that place here keeps the test
        // free of a fixed interpolated value; the -1 in the table refers to it.
        const float stood = Emitter(0)->m_fX;
        Nudge("nudR");
        CEmitter* e = Emitter(0);
        EXPECT_FLOAT_EQ(e->m_fX, stood + 1);
        EXPECT_EQ(Frames(e->m_arrKeys), c.keyFrames);
        for (size_t k = 0; k < c.keyX.size(); ++k)
            EXPECT_NEAR(Key(e->m_arrKeys, static_cast<int>(k))->m_fX, c.keyX[k] < 0 ? stood + 1 : c.keyX[k],
                        1e-3)
                << "key " << k;
        EXPECT_EQ(Frames(Emitter(2)->m_arrKeys), (std::vector<int>{0, 10})) << "not selected";
        EXPECT_EQ(m_undo.CountSteps(), 1);
        // Three emitters, each with a record before and one after, make six records in a single
        // step.
        EXPECT_EQ(m_undo.RecordCount(), 6);
        // Moving a whole path picks no single key, so the picked key is checked only without
        // Command.
        if (!c.command)
        {
            EXPECT_EQ(m_host.pathKey, Emitter(3)->GetKey(c.frame)) << "the last one moved";
        }
        m_undo.Undo();
        EXPECT_EQ(SceneBytes(), before);
        // Undo leaves the records in place for a redo, so they are cleared before the next case
        // counts its own.
        m_app.ClearUndoArrays();
    }
}

TEST_F(EditOperations, NudgeStepsFollowTheCommands)
{
    struct SCase
    {
        const char* code;
        int dx, dy;
    };
    const SCase cases[] = {{"left", -1, 0}, {"nudL", -1, 0}, {"righ", 1, 0}, {"nudR", 1, 0}, {"up  ", 0, -1},
                           {"nudU", 0, -1}, {"down", 0, 1},  {"nudD", 0, 1}, {"movE", 0, 0}};
    for (const SCase& c : cases)
    {
        // Starting from 9 shows that both values are written even for a code that is no nudge:
        // "movE" must give 0 and 0, not leave the 9s. Up is negative because y grows downwards.
        int dx = 9, dy = 9;
        Lv_NudgeStep(Cmd(c.code), dx, dy);
        EXPECT_EQ(dx, c.dx) << c.code;
        EXPECT_EQ(dy, c.dy) << c.code;
    }
}

TEST_F(EditOperations, APointNudgedRightOnATurnedEmitterMovesRightOnTheStage)
{
    CEmitter* e = Emitter(0);
    e->m_nShape = kShapeLine;
    e->m_arrPoints.Add(new CEPoint(-10, 0));
    e->m_arrPoints.Add(new CEPoint(10, 0));
    e->m_nSelPoint = 1;
    // The point is stored in the emitter's unturned coordinates. At 90 degrees, adding the step to
    // its x directly would move it vertically on the stage, so the nudge has to turn the step back
    // first.
    e->m_fAngle = 90;
    SelectEmitters({0});
    // Turns the stored point as the stage would, so the two readings around the nudge differ by
    // the step seen there: (1, 0).
    auto onStage = [e](float& x, float& y) {
        auto* p = static_cast<CEPoint*>(e->m_arrPoints[1]);
        Lv_RotatePoint(p->m_fX, p->m_fY, e->m_fAngle, x, y);
    };
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    onStage(x0, y0);
    Nudge("righ");
    onStage(x1, y1);
    EXPECT_NEAR(x1 - x0, 1.0f, 1e-4);
    EXPECT_NEAR(y1 - y0, 0.0f, 1e-4);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Nudge Point", "Nudge Point"}));
}

TEST_F(EditOperations, MoveTakesOnlyBeforeRecordsAndNeedsTheSelectTool)
{
    SelectEmitters({1, 2});
    // With the select tool off the move is refused before a record is made or the host is told to
    // start.
    m_host.selectTool = false;
    m_ops.OnMove();
    EXPECT_EQ(m_undo.RecordCount(), 0);
    EXPECT_FALSE(m_host.objectMove);

    m_host.selectTool = true;
    m_ops.OnMove();
    // One record for each of the two emitters: starting a move saves only the state before it, as
    // the new positions are not known yet.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Move Emitter", "Move Emitter"}));
    EXPECT_EQ(m_app.m_arrUndoAction[1], static_cast<uint32_t>(kUndoEmitterBefore));
    EXPECT_TRUE(m_host.objectMove);
    // The anchor is the place of the current emitter, the first of the selection.
    EXPECT_FLOAT_EQ(m_host.anchorX, Emitter(1)->m_fX);

    m_app.ClearUndoArrays();
    CDeflector* d = Deflector(1);
    d->m_arrPoints.Add(new CEPoint(4, 6));
    d->m_nSelPoint = 0;
    m_stage.SetCurEmitter(-1);
    m_stage.m_nCurDeflector = 1;
    m_ops.OnMove();
    // With a point picked the move is for that point alone, so there is one record and the host
    // gets a point move. The anchor is the point's own (4, 6), without the deflector's position of
    // (30, 40) added.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Move Point"}));
    EXPECT_TRUE(m_host.pointMove);
    EXPECT_FLOAT_EQ(m_host.anchorX, 4.0f);
    EXPECT_FLOAT_EQ(m_host.anchorY, 6.0f);
}

TEST_F(EditOperations, NextAndPreviousKeyOfTheGraphedRow)
{
    CEmitter* e = Emitter(0);
    // Gives the path keys at 0, 10 and 20, so the index of a key is its frame divided by 10; the
    // check of graphKey below relies on this.
    e->AddKey(20, 1, 1);
    // The graph refers to the emitter's own array and does not copy it.
    m_app.m_pGraphKeys = &e->m_arrKeys;
    m_app.m_nGraphProperty = 1;
    struct SCase
    {
        int from;
        bool next;
        int to; // -1: nothing changes
    };
    // The search starts from the current frame, which need not hold a key: 15 goes back to 10 or
    // on to 20. At either end of the path there is no wrap, so frame and graph key stay.
    const SCase cases[] = {{15, false, 10}, {15, true, 20}, {0, false, -1}, {20, true, -1}, {5, true, 10}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << (c.next ? " next" : " previous"));
        m_app.m_nCurrentFrame = c.from;
        m_host.graphKey = -1;
        m_host.shownFrame = -1;
        c.next ? m_ops.EditEmitterNextKey() : m_ops.EditEmitterPrevKey();
        EXPECT_EQ(m_app.m_nCurrentFrame, c.to < 0 ? c.from : c.to);
        EXPECT_EQ(m_host.shownFrame, c.to);
        EXPECT_EQ(m_host.graphKey, c.to < 0 ? -1 : c.to / 10);
    }

    // Over a particle's life only the graph's key moves.
    m_app.m_nGraphProperty = 122;
    m_app.m_nCurrentFrame = 7;
    // Index 2 is the last key, so the next step stays on it and the previous one goes to 1. The
    // current frame remains 7 throughout.
    m_host.graphKey = 2;
    m_ops.EditEmitterNextKey();
    EXPECT_EQ(m_host.graphKey, 2);
    m_ops.EditEmitterPrevKey();
    EXPECT_EQ(m_host.graphKey, 1);
    EXPECT_EQ(m_app.m_nCurrentFrame, 7);

    // With no path in the graph the step returns without drawing it.
    const int draws = m_host.nGraphDraws;
    m_app.m_pGraphKeys = nullptr;
    m_ops.EditEmitterNextKey();
    EXPECT_EQ(m_host.nGraphDraws, draws);
}

TEST_F(EditOperations, TabStepsThroughObjectsOrPoints)
{
    // Starting at the last emitter tests the wrap in both directions: next goes from 3 to 0, and
    // previous from 0 back to 3.
    SelectEmitters({3});
    m_ops.EditEmitterNext();
    EXPECT_EQ(m_stage.m_nCurEmitter, 0);
    EXPECT_EQ(m_pLayer->m_nSelEmitter, 0);
    EXPECT_EQ(Emitter(0)->m_bSelected, 1);
    // The mark moves along with the current index, so the emitter left behind is no longer
    // selected.
    EXPECT_EQ(Emitter(3)->m_bSelected, 0);
    m_ops.EditEmitterPrevious();
    EXPECT_EQ(m_stage.m_nCurEmitter, 3);

    CDeflector* d = Deflector(0);
    for (int i = 0; i < 3; ++i)
        d->m_arrPoints.Add(new CEPoint(static_cast<float>(i), 0));
    // A picked point makes the step go through the deflector's points instead of through the
    // objects. Going back from point 0 wraps to the last one.
    d->m_nSelPoint = 0;
    m_stage.SetCurEmitter(-1);
    m_stage.m_nCurDeflector = 0;
    m_ops.EditEmitterPrevious();
    EXPECT_EQ(d->m_nSelPoint, d->m_arrPoints.GetSize() - 1);
    EXPECT_EQ(m_host.lastRow, 56);

    // A single force stays selected; the stage is redrawn all the same.
    delete m_pLayer->m_arrForces[1];
    m_pLayer->m_arrForces.RemoveAt(1);
    // The deflector is cleared first so that the step applies to the force.
    m_stage.m_nCurDeflector = -1;
    m_stage.m_nCurForce = 0;
    const int redraws = m_host.nRedraws;
    m_ops.EditEmitterNext();
    EXPECT_EQ(m_stage.m_nCurForce, 0);
    EXPECT_EQ(m_host.nRedraws, redraws + 1);
}

TEST_F(EditOperations, LockAspectCopiesXIntoYOnceAndComesBackWithUndo)
{
    CEmitter* e = Emitter(2);
    auto* type = new CEmitterType;
    type->m_bSizeLocked = 0;
    m_app.m_arrProjEmitterTypes.Add(type);
    e->m_pEmitterType = type;
    // Different sizes make the copy visible: locking must turn the 70 of Y into the 30 of X.
    e->AddDataKey(0, kEmSizeX, 30.0f);
    e->AddDataKey(0, kEmSizeY, 70.0f);
    ASSERT_EQ(e->m_arrSizeY.GetSize(), 1);
    m_stage.SetCurEmitter(2);

    m_ops.LockAspect(e, 1, -1, -1);
    EXPECT_EQ(type->m_bSizeLocked, 1);
    EXPECT_FLOAT_EQ(static_cast<CDataKey*>(e->m_arrSizeY[0])->m_fValue, 30.0f);
    // The live emitter's flag is clear, while the copy in the first record carries it. That copy
    // is what tells the undo to rebuild the tree's rows, as checked below.
    EXPECT_EQ(e->m_bTreeChanged, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Lock Aspect", "Lock Aspect"}));
    EXPECT_EQ(m_app.m_arrUndoEmitters.GetSize(), 2);
    EXPECT_EQ(static_cast<CEmitter*>(m_app.m_arrUndoEmitters[0])->m_bTreeChanged, 1);

    const int rebuilds = m_host.nRebuilds;
    m_undo.Undo();
    // Undo may put another object at the index, so the emitter is looked up again instead of using
    // e.
    CEmitter* restored = Emitter(2);
    ASSERT_NE(restored->m_pEmitterType, nullptr);
    EXPECT_EQ(restored->m_pEmitterType->m_bSizeLocked, 0);
    EXPECT_GT(m_host.nRebuilds, rebuilds) << "the rows showing the lock are rebuilt";
    m_undo.Redo();
    EXPECT_EQ(Emitter(2)->m_pEmitterType->m_bSizeLocked, 1);

    // Unlocking copies nothing.
    static_cast<CDataKey*>(Emitter(2)->m_arrSizeY[0])->m_fValue = 12.0f;
    // Y was just changed to 12, so a copy from Y into X on unlocking would show as X no longer
    // being 30.
    m_ops.LockAspect(Emitter(2), 0, -1, -1);
    EXPECT_EQ(Emitter(2)->m_pEmitterType->m_bSizeLocked, 0);
    EXPECT_FLOAT_EQ(static_cast<CDataKey*>(Emitter(2)->m_arrSizeX[0])->m_fValue, 30.0f);
}

TEST_F(EditOperations, DeletePrimitivesChooseTheNextSelectionByTheirRules)
{
    auto* blocker = new CBlocker(60, 60);
    blocker->m_pLayer = m_pLayer;
    m_pLayer->m_arrBlockers.Add(blocker);
    struct SCase
    {
        const char* what;
        std::function<void()> act;
        int emitter, deflector, blocker, force; // the stage's selection after
        // Tells whether the graph was drawn at all, not how often.
        bool graphDrawn;
    };
    // The cases share one scene and must run in this order. The first two use up both forces. The
    // third leaves one deflector, which the fourth needs for its selection and the fifth removes.
    const SCase cases[] = {
        {"a force leaving one force selects it",
         [this] {
             m_stage.m_nCurForce = 0;
             m_undo.DeleteForce(1);
         },
         -1, -1, -1, 0, false},
        {"a force without reselection keeps its index and leaves the graph",
         [this] {
             m_stage.m_nCurForce = 0;
             m_undo.DeleteForce(0);
         },
         -1, -1, -1, 0, false},
        {"a deflector without reselection redraws the graph",
         [this] {
             m_stage.m_nCurDeflector = 1;
             m_undo.DeleteDeflector(0);
         },
         -1, 1, -1, -1, true},
        {"an emitter leaving one selects the first deflector",
         [this] {
             for (int i = 0; i < 3; ++i)
             {
                 // Each delete acts on the current emitter and may change the selection, so it is
                 // set again each time. Three deletes take the four emitters down to one, the
                 // count at which the selection passes to another kind of object.
                 m_stage.SetCurEmitter(0);
                 m_undo.DeleteEmitter(1, 1);
             }
         },
         -1, 0, -1, -1, false},
        {"with no deflector left, the first blocker",
         [this] {
             m_undo.DeleteDeflector(1);
             // Brings the emitters back to two, so this delete leaves one just as in the case
             // before, and only the missing deflector makes the difference.
             m_pLayer->m_arrEmitters.Add(new CEmitter);
             m_stage.SetCurEmitter(0);
             m_undo.DeleteEmitter(1, 1);
         },
         -1, -1, 0, -1, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int draws = m_host.nGraphDraws;
        c.act();
        EXPECT_EQ(m_stage.m_nCurEmitter, c.emitter);
        EXPECT_EQ(m_stage.m_nCurDeflector, c.deflector);
        EXPECT_EQ(m_stage.m_nCurBlocker, c.blocker);
        EXPECT_EQ(m_stage.m_nCurForce, c.force);
        EXPECT_EQ(m_host.nGraphDraws > draws, c.graphDrawn);
        EXPECT_EQ(m_pLayer->m_nSelDeflector, m_stage.m_nCurDeflector) << "the layer remembers it";
    }
}

TEST_F(EditOperations, AddBlockerRebuildsTheImageOnlyForABlockerBeforeOrAfterRecord)
{
    auto* blocker = new CBlocker(60, 60);
    blocker->m_pLayer = m_pLayer;
    // Three points give the blocker an area from which an image can be built.
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, std::pair{20.0f, 0.0f}, std::pair{0.0f, 20.0f}})
        blocker->m_arrPoints.Add(new CEPoint(x, y));
    m_pLayer->m_arrBlockers.Add(blocker);
    for (int action : {kUndoBlockerBefore, kUndoBlockerAfter, kUndoBlockerAdded, kUndoBlockerDeleted})
    {
        SCOPED_TRACE(action);
        // Empties the records so that the one saved next is at index 0 in every pass.
        m_app.ClearUndoArrays();
        m_undo.SaveBlockerForUndo(blocker, action, 0, 1, LvUndoNames::kAddBlocker);
        // Adds a copy at index 1 and leaves the original in place, which is why the same blocker
        // can serve all four passes. The action of the saved record decides whether the copy gets
        // its image.
        m_undo.AddBlocker(blocker, 1, 0);
        auto* added = static_cast<CBlocker*>(m_pLayer->m_arrBlockers[1]);
        EXPECT_EQ(added->Bitmap() != nullptr, action == kUndoBlockerBefore || action == kUndoBlockerAfter);
        // Frees the copy and its slot, so the next pass finds its own copy at index 1 again.
        delete added;
        m_pLayer->m_arrBlockers.RemoveAt(1);
    }
}
