// The snapshot undo buffer over a scene without windows: the step rules, the depth bound,
// abandon, both walks, and long random runs that must come back byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CDeflector.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CStageModel.h"
#include "CUndoBuffer.h"

namespace
{
struct FakeHost : IUndoHost
{
    void RebuildTree() override { ++m_nRebuilds; }
    void DoSelect() override { ++m_nSelects; }
    void CheckCurrentOnlyStatus() override { ++m_nLayerChecks; }
    void SetModified() override { ++m_nModified; }
    void UpdateToolbarButtons() override { ++m_nToolbar; }
    void RedrawStage() override { ++m_nRedraws; }
    int m_nRebuilds = 0, m_nSelects = 0, m_nLayerChecks = 0, m_nModified = 0, m_nToolbar = 0, m_nRedraws = 0;
};

class UndoBufferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int l = 0; l < 2; ++l)
        {
            auto* layer = new CLayer;
            layer->m_pApp = &m_app;
            m_stage.m_layers.Add(layer);
            for (int i = 0; i < 3; ++i)
            {
                auto* e = new CEmitter;
                e->m_pLayer = layer;
                e->AddKey(0, 10.0f * i, 5.0f * l);
                layer->m_arrEmitters.Add(e);
                auto* d = new CDeflector(10.0f * i, 20);
                d->m_pLayer = layer;
                layer->m_arrDeflectors.Add(d);
            }
            auto* f = new CForce(3, 4);
            f->m_pLayer = layer;
            layer->m_arrForces.Add(f);
        }
        m_stage.SetCurLayer(0);
        // The scene as a project read leaves it: every object evaluated at the current frame.
        for (int l = 0; l < 2; ++l)
        {
            for (int i = 0; i < 3; ++i)
            {
                Emitter(l, i)->GotoFrame(0, 1, 1.0f);
                Deflector(l, i)->GotoFrame(0);
            }
            static_cast<CForce*>(Layer(l)->m_arrForces[0])->GotoFrame(0);
        }
    }
    void TearDown() override { m_app.ClearUndoArrays(); }

    CLayer* Layer(int l) { return static_cast<CLayer*>(m_stage.m_layers[l]); }
    CEmitter* Emitter(int l, int i) { return static_cast<CEmitter*>(Layer(l)->m_arrEmitters[i]); }
    CDeflector* Deflector(int l, int i) { return static_cast<CDeflector*>(Layer(l)->m_arrDeflectors[i]); }

    // The stored scene. The layers' remembered selections are left out: a walk selects what
    // it puts back, as the user expects, so they follow the walk rather than the scene.
    std::vector<uint8_t> SceneBytes()
    {
        CLvArchive ar;
        ar.CreateMemory(1);
        for (int l = 0; l < m_stage.m_layers.GetSize(); ++l)
        {
            CLayer* layer = Layer(l);
            const int sel[4] = {layer->m_nSelEmitter, layer->m_nSelDeflector, layer->m_nSelBlocker,
                                layer->m_nSelForce};
            layer->m_nSelEmitter = layer->m_nSelDeflector = layer->m_nSelBlocker = layer->m_nSelForce = -1;
            ar << static_cast<const CLvObject*>(layer);
            layer->m_nSelEmitter = sel[0];
            layer->m_nSelDeflector = sel[1];
            layer->m_nSelBlocker = sel[2];
            layer->m_nSelForce = sel[3];
        }
        return ar.GetMemoryData();
    }

    // Byte equality of the stored scene; a failure names the first byte that differs.
    static std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        if (i == a.size() && i == b.size())
            return "same";
        return "differs at byte " + std::to_string(i) + " of " + std::to_string(a.size()) + "/" +
               std::to_string(b.size());
    }

    // The buffer's invariants: parallel arrays of one length, one copy per record of each
    // kind, each kind's position counting its done records.
    void CheckInvariants()
    {
        const int n = m_app.m_arrUndoAction.GetSize();
        ASSERT_EQ(m_app.m_arrUndoObject.GetSize(), n);
        ASSERT_EQ(m_app.m_arrUndoLayer.GetSize(), n);
        ASSERT_EQ(m_app.m_arrUndoStepStart.GetSize(), n);
        ASSERT_EQ(m_app.m_arrUndoNames.GetSize(), n);
        ASSERT_GE(m_app.m_nUndoPos, -1);
        ASSERT_LT(m_app.m_nUndoPos, n);
        int count[5] = {}, done[5] = {};
        for (int r = 0; r < n; ++r)
        {
            const int k = static_cast<int>(Lv_UndoKindOf(static_cast<int>(m_app.m_arrUndoAction[r])));
            ++count[k];
            if (r <= m_app.m_nUndoPos)
                ++done[k];
        }
        const CLvObArray* copies[5] = {&m_app.m_arrUndoEmitters, &m_app.m_arrUndoDeflectors,
                                       &m_app.m_arrUndoBlockers, &m_app.m_arrUndoForces,
                                       &m_app.m_arrUndoLayers};
        const int pos[5] = {m_app.m_nUndoEmitterPos, m_app.m_nUndoDeflectorPos, m_app.m_nUndoBlockerPos,
                            m_app.m_nUndoForcePos, m_app.m_nUndoLayerPos};
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_EQ(copies[k]->GetSize(), count[k]) << "kind " << k;
            EXPECT_EQ(pos[k], done[k] - 1) << "kind " << k;
        }
    }

    // A nudge of emitter i of the current layer as one before/after step.
    void NudgeEmitter(int i, float dx, int stepStart = 1)
    {
        CEmitter* e = Emitter(m_stage.m_nCurLayer, i);
        m_buf.SaveEmitterForUndo(e, kUndoEmitterBefore, i, stepStart, LvUndoNames::kNudgeEmitter);
        static_cast<CKey*>(e->m_arrKeys[0])->m_fX += dx;
        m_buf.SaveEmitterForUndo(e, kUndoEmitterAfter, i, stepStart, LvUndoNames::kNudgeEmitter);
    }

    // A template of the project's list given to an emitter, named to tell it apart.
    void GiveTemplate(CEmitter* e, const char* name)
    {
        auto* t = new CEmitterType;
        t->m_strName = name;
        m_app.m_arrProjEmitterTypes.Add(t);
        e->m_pEmitterType = t;
    }
    // The project's templates by name, in the order the project stores them.
    std::string TemplateNames()
    {
        std::string names;
        for (int i = 0; i < m_app.m_arrProjEmitterTypes.GetSize(); ++i)
            names += std::string(i > 0 ? " " : "") +
                     static_cast<const char*>(
                         static_cast<CEmitterType*>(m_app.m_arrProjEmitterTypes[i])->m_strName);
        return names;
    }

    void DeleteEmitterRecorded(int i, int stepStart = 1)
    {
        m_buf.SaveEmitterForUndo(Emitter(m_stage.m_nCurLayer, i), kUndoEmitterDeleted, i, stepStart,
                                 LvUndoNames::kDeleteEmitter);
        m_stage.SetCurEmitter(i);
        m_buf.DeleteEmitter(1, 1);
    }

    CLvGlobal m_app;
    CStageModel m_stage;
    FakeHost m_host;
    CUndoBuffer m_buf{m_app, m_stage, m_host};
};

TEST_F(UndoBufferTest, ABeforeAfterStepMovesThePositionByTwoAndComesBackWhole)
{
    const auto start = SceneBytes();
    NudgeEmitter(1, 7);
    const auto end = SceneBytes();
    EXPECT_EQ(m_app.m_nUndoPos, 1);
    EXPECT_STREQ(m_buf.UndoText(), "Undo Nudge Emitter");
    m_buf.Undo();
    CheckInvariants();
    EXPECT_EQ(m_app.m_nUndoPos, -1);
    EXPECT_EQ(FirstDifference(SceneBytes(), start), "same");
    EXPECT_STREQ(m_buf.RedoText(), "Redo Nudge Emitter");
    m_buf.Redo();
    CheckInvariants();
    EXPECT_EQ(m_app.m_nUndoPos, 1);
    EXPECT_EQ(FirstDifference(SceneBytes(), end), "same");
    EXPECT_GT(m_host.m_nModified, 0);
    EXPECT_GT(m_host.m_nRedraws, 0);
}

TEST_F(UndoBufferTest, ThreeEmittersNudgedTogetherComeBackWithOneUndo)
{
    const auto start = SceneBytes();
    for (int i = 0; i < 3; ++i)
        NudgeEmitter(i, 1, i == 0 ? 1 : 0);
    EXPECT_EQ(m_buf.CountSteps(), 1);
    m_buf.Undo();
    EXPECT_EQ(m_app.m_nUndoPos, -1);
    EXPECT_EQ(FirstDifference(SceneBytes(), start), "same");
    m_buf.Redo();
    EXPECT_EQ(m_app.m_nUndoPos, 5);
    CheckInvariants();
}

TEST_F(UndoBufferTest, TheDepthDropsTheOldestWholeStepWithItsCopies)
{
    m_app.m_nUndoDepth = 5;
    for (int s = 0; s < 5; ++s)
        NudgeEmitter(s % 3, 1);
    EXPECT_EQ(m_buf.CountSteps(), 5);
    EXPECT_EQ(m_app.m_arrUndoEmitters.GetSize(), 10);
    NudgeEmitter(0, 1);
    CheckInvariants();
    EXPECT_EQ(m_buf.CountSteps(), 5);
    EXPECT_EQ(m_app.m_arrUndoEmitters.GetSize(), 10);
    EXPECT_EQ(m_app.m_nUndoEmitterPos, 9);
    EXPECT_EQ(m_app.m_arrUndoAction[0], static_cast<uint32_t>(kUndoEmitterBefore));

    // A depth lowered in the preferences trims at the next record.
    m_app.m_nUndoDepth = 2;
    DeleteEmitterRecorded(0);
    CheckInvariants();
    EXPECT_EQ(m_buf.CountSteps(), 2);
}

TEST_F(UndoBufferTest, RecordingAfterUndoDropsTheRedoRecords)
{
    NudgeEmitter(0, 1);
    NudgeEmitter(1, 1);
    NudgeEmitter(2, 1);
    m_buf.Undo();
    m_buf.Undo();
    EXPECT_TRUE(m_buf.CanRedo());
    m_stage.SetCurLayer(0);
    m_buf.SaveDeflectorForUndo(Deflector(0, 0), kUndoDeflectorDeleted, 0, 1, LvUndoNames::kDeleteDeflector);
    CheckInvariants();
    EXPECT_FALSE(m_buf.CanRedo());
    EXPECT_EQ(m_app.m_arrUndoEmitters.GetSize(), 2);
    EXPECT_EQ(m_buf.RecordCount(), 3);
}

TEST_F(UndoBufferTest, AMoveBetweenLayersGoesBackAndForth)
{
    const auto start = SceneBytes();
    // Emitter 2 of layer 0 moves to the end of layer 1.
    CEmitter* moving = Emitter(0, 2);
    m_stage.SetCurLayer(1);
    m_buf.SaveEmitterForUndo(moving, kUndoEmitterMoved, 3, 1, LvUndoNames::kMoveEmitterInHierarchy);
    m_stage.SetCurLayer(0);
    m_buf.SaveEmitterForUndo(moving, kUndoEmitterMoved, 2, 1, LvUndoNames::kMoveEmitterInHierarchy);
    Layer(0)->m_arrEmitters.RemoveAt(2);
    moving->m_pLayer = Layer(1);
    Layer(1)->m_arrEmitters.Add(moving);
    const auto end = SceneBytes();
    EXPECT_EQ(m_buf.CountSteps(), 1);

    m_buf.Undo();
    CheckInvariants();
    EXPECT_EQ(m_app.m_nUndoPos, -1);
    EXPECT_EQ(Layer(0)->m_arrEmitters.GetSize(), 3);
    EXPECT_EQ(Layer(1)->m_arrEmitters.GetSize(), 3);
    EXPECT_EQ(FirstDifference(SceneBytes(), start), "same");
    m_buf.Redo();
    CheckInvariants();
    EXPECT_EQ(FirstDifference(SceneBytes(), end), "same");
}

// A command may go on changing what it recorded (a locked size channel follows the typed one,
// tangents are recomputed): Redo puts back the objects as the command left them. An object
// that went away after its record keeps the copy the record was made with.
TEST_F(UndoBufferTest, RedoPutsBackWhatTheCommandLeftAfterItsRecords)
{
    CEmitter* e = Emitter(0, 1);
    m_buf.SaveEmitterForUndo(e, kUndoEmitterBefore, 1, 1, LvUndoNames::kAddDataKey);
    static_cast<CKey*>(e->m_arrKeys[0])->m_fX += 5;
    m_buf.SaveEmitterForUndo(e, kUndoEmitterAfter, 1, 1, LvUndoNames::kAddDataKey);
    static_cast<CKey*>(e->m_arrKeys[0])->m_fY += 9;
    auto end = SceneBytes();
    m_buf.Undo();
    m_buf.Redo();
    CheckInvariants();
    EXPECT_EQ(FirstDifference(SceneBytes(), end), "same") << "a change after the after record";

    auto* d = new CDeflector(40, 50);
    d->m_pLayer = Layer(0);
    Layer(0)->m_arrDeflectors.Add(d);
    m_buf.SaveDeflectorForUndo(d, kUndoDeflectorAdded, 3, 1, LvUndoNames::kAddDeflector);
    d->AddKey(0, 60, 70);
    d->GotoFrame(0);
    end = SceneBytes();
    m_buf.Undo();
    m_buf.Redo();
    CheckInvariants();
    EXPECT_EQ(FirstDifference(SceneBytes(), end), "same") << "an added object changed after its record";

    // Replaced in its slot, as Replace Emitter does: the old emitter's template leaves the
    // middle of the project's list and the new one's is appended; the new emitter changes
    // after its after record. Undo puts the old template back in its place, not at the end.
    m_stage.SetCurLayer(0);
    GiveTemplate(Emitter(0, 0), "A");
    GiveTemplate(Emitter(0, 1), "B");
    GiveTemplate(Emitter(0, 2), "C");
    auto start = SceneBytes();
    // Undo gives back the scene as it was at start, Redo as it was at end, each with its templates.
    const auto undoneAndRedone = [&](const char* pszWhat, const char* pszUndoneNames,
                                     const char* pszRedoneNames, const char* pszRedoneWhy) {
        m_buf.Undo();
        EXPECT_EQ(TemplateNames(), pszUndoneNames) << "undone " << pszWhat;
        EXPECT_EQ(FirstDifference(SceneBytes(), start), "same") << "undone " << pszWhat;
        m_buf.Redo();
        CheckInvariants();
        EXPECT_EQ(TemplateNames(), pszRedoneNames) << "redone " << pszWhat;
        EXPECT_EQ(FirstDifference(SceneBytes(), end), "same") << pszRedoneWhy;
    };
    m_buf.SaveEmitterForUndo(Emitter(0, 0), kUndoEmitterBefore, 0, 1, LvUndoNames::kReplaceEmitter);
    m_stage.SetCurEmitter(0);
    m_buf.DeleteEmitter(0, 0);
    auto* replacement = new CEmitter;
    replacement->m_pLayer = Layer(0);
    replacement->AddKey(0, 77, 88);
    GiveTemplate(replacement, "N");
    Layer(0)->m_arrEmitters.InsertAt(0, replacement);
    m_buf.SaveEmitterForUndo(replacement, kUndoEmitterAfter, 0, 1, LvUndoNames::kReplaceEmitter);
    static_cast<CKey*>(replacement->m_arrKeys[0])->m_fY -= 4;
    end = SceneBytes();
    ASSERT_EQ(TemplateNames(), "B C N");
    undoneAndRedone("replacement", "A B C", "B C N",
                    "an object replaced in its slot, changed after its record");

    // Moved to the end of another layer, then changed there: the undo puts its copy back in
    // layer 0 and takes the moved one from layer 1, and the templates keep their places.
    start = SceneBytes();
    CEmitter* moving = Emitter(0, 2);
    m_stage.SetCurLayer(1);
    m_buf.SaveEmitterForUndo(moving, kUndoEmitterMoved, 3, 1, LvUndoNames::kMoveEmitterInHierarchy);
    m_stage.SetCurLayer(0);
    m_buf.SaveEmitterForUndo(moving, kUndoEmitterMoved, 2, 1, LvUndoNames::kMoveEmitterInHierarchy);
    Layer(0)->m_arrEmitters.RemoveAt(2);
    moving->m_pLayer = Layer(1);
    Layer(1)->m_arrEmitters.Add(moving);
    static_cast<CKey*>(moving->m_arrKeys[0])->m_fX += 11;
    end = SceneBytes();
    undoneAndRedone("move", "B C N", "B C N", "an object moved to another layer, changed there");

    // Recorded, then taken out of the scene behind the buffer's back: its record keeps the copy.
    CEmitter* gone = Emitter(1, 2);
    m_stage.SetCurLayer(1);
    m_buf.SaveEmitterForUndo(gone, kUndoEmitterBefore, 2, 1, LvUndoNames::kNudgeEmitter);
    m_buf.SaveEmitterForUndo(gone, kUndoEmitterAfter, 2, 1, LvUndoNames::kNudgeEmitter);
    auto* copy = m_app.m_arrUndoEmitters[m_app.m_arrUndoEmitters.GetSize() - 1];
    Layer(1)->m_arrEmitters.RemoveAt(2);
    m_buf.EndCommand();
    EXPECT_EQ(m_app.m_arrUndoEmitters[m_app.m_arrUndoEmitters.GetSize() - 1], copy);
    CheckInvariants();
    delete gone;
}

// A super emitter may launch its own template: the project holds it once, and so must the
// project after the emitter's deletion is undone.
TEST_F(UndoBufferTest, ASuperEmitterLaunchingItsOwnTemplateComesBackWithItOnce)
{
    CEmitter* super = Emitter(0, 1);
    GiveTemplate(Emitter(0, 0), "A");
    GiveTemplate(super, "S");
    GiveTemplate(Emitter(0, 2), "C");
    super->m_bSuperEmitter = 1;
    super->m_arrEmitterTypes.Add(super->m_pEmitterType);
    const auto start = SceneBytes();
    DeleteEmitterRecorded(1);
    ASSERT_EQ(TemplateNames(), "A C");
    m_buf.Undo();
    EXPECT_EQ(TemplateNames(), "A S C");
    EXPECT_EQ(FirstDifference(SceneBytes(), start), "same");
    CEmitter* back = Emitter(0, 1);
    ASSERT_EQ(back->m_arrEmitterTypes.GetSize(), 1);
    EXPECT_EQ(back->m_arrEmitterTypes[0], back->m_pEmitterType) << "one template named twice";
    m_buf.Redo();
    EXPECT_EQ(TemplateNames(), "A C");
    CheckInvariants();
}

TEST_F(UndoBufferTest, TheSuperEmitterTripleIsOneStep)
{
    const auto start = SceneBytes();
    CEmitter* super = Emitter(0, 0);
    m_buf.SaveEmitterForUndo(super, kUndoSuperBefore, 0, 1, LvUndoNames::kAddToSuperEmitter);
    m_buf.SaveEmitterForUndo(Emitter(0, 1), kUndoMovedIntoSuper, 1, 1, LvUndoNames::kAddToSuperEmitter);
    m_stage.SetCurEmitter(1);
    m_buf.DeleteEmitter(0, 0);
    super->m_fAngle = 33;
    m_buf.SaveEmitterForUndo(super, kUndoSuperAfter, 0, 1, LvUndoNames::kAddToSuperEmitter);
    const auto end = SceneBytes();
    EXPECT_EQ(m_buf.CountSteps(), 1);
    m_buf.Undo();
    CheckInvariants();
    EXPECT_EQ(m_app.m_nUndoPos, -1);
    EXPECT_EQ(FirstDifference(SceneBytes(), start), "same");
    m_buf.Redo();
    CheckInvariants();
    EXPECT_EQ(FirstDifference(SceneBytes(), end), "same");
}

TEST_F(UndoBufferTest, AbandonRestoresRecordsNamesCopiesAndPosition)
{
    NudgeEmitter(0, 1);
    const int pos = m_app.m_nUndoPos;
    // A mixed step: a Move of emitters and deflectors together, then cancelled.
    m_buf.SaveEmitterForUndo(Emitter(0, 1), kUndoEmitterBefore, 1, 1, LvUndoNames::kMoveEmitter);
    m_buf.SaveDeflectorForUndo(Deflector(0, 1), kUndoDeflectorBefore, 1, 0, LvUndoNames::kMoveEmitter);
    m_buf.SaveDeflectorForUndo(Deflector(0, 2), kUndoDeflectorBefore, 2, 0, LvUndoNames::kMoveEmitter);
    m_buf.RemoveEmitterForUndo(); // the newest record is a deflector's: nothing happens
    EXPECT_EQ(m_buf.RecordCount(), 5);
    m_buf.RemoveDeflectorForUndo();
    CheckInvariants();
    EXPECT_EQ(m_buf.RecordCount(), 2);
    EXPECT_EQ(m_app.m_nUndoPos, pos);
    EXPECT_EQ(m_app.m_arrUndoEmitters.GetSize(), 2);
    EXPECT_EQ(m_app.m_arrUndoDeflectors.GetSize(), 0);
    EXPECT_STREQ(m_app.m_arrUndoNames[1], "Nudge Emitter");
    m_app.ClearUndoArrays();
    m_buf.RemoveForceForUndo(); // empty: nothing
    CheckInvariants();
}

// A properties dialog's change: the before copy is held until OK. Given up, the history stays
// as it was, its redo steps too; kept, the change is one step and the redo steps go.
TEST_F(UndoBufferTest, AHeldChangeGivenUpKeepsTheRedoStepsAndKeptIsOneStep)
{
    const auto start = SceneBytes();
    NudgeEmitter(0, 3);
    const auto nudged = SceneBytes();
    m_buf.Undo();
    m_buf.HoldEmitterBefore(Emitter(0, 1), 1, LvUndoNames::kEmitterPropertiesChange);
    m_buf.DropHeld();
    CheckInvariants();
    ASSERT_TRUE(m_buf.CanRedo()) << "a change given up";
    m_buf.Redo();
    EXPECT_EQ(FirstDifference(SceneBytes(), nudged), "same");
    m_buf.Undo();

    CEmitter* e = Emitter(0, 1);
    m_buf.HoldEmitterBefore(e, 1, LvUndoNames::kEmitterPropertiesChange);
    static_cast<CKey*>(e->m_arrKeys[0])->m_fY += 6;
    const auto changed = SceneBytes();
    m_buf.CommitHeld();
    m_buf.SaveEmitterForUndo(e, kUndoEmitterAfter, 1, 1, LvUndoNames::kEmitterPropertiesChange);
    CheckInvariants();
    EXPECT_FALSE(m_buf.CanRedo()) << "a change kept";
    EXPECT_EQ(m_buf.CountSteps(), 1);
    m_buf.Undo();
    EXPECT_EQ(FirstDifference(SceneBytes(), start), "same");
    m_buf.Redo();
    EXPECT_EQ(FirstDifference(SceneBytes(), changed), "same");
}

TEST_F(UndoBufferTest, AnEmitterAfterRecordRightAfterADeflectorRecordStoresNothing)
{
    m_buf.SaveDeflectorForUndo(Deflector(0, 0), kUndoDeflectorBefore, 0, 1, LvUndoNames::kMoveDeflector);
    m_buf.SaveEmitterForUndo(Emitter(0, 0), kUndoEmitterAfter, 0, 1, LvUndoNames::kMoveEmitter);
    EXPECT_EQ(m_buf.RecordCount(), 1);
    EXPECT_EQ(m_app.m_arrUndoEmitters.GetSize(), 0);
    CheckInvariants();
}

TEST_F(UndoBufferTest, ARecordNamingAMissingLayerOrObjectEmptiesTheBuffer)
{
    NudgeEmitter(2, 1);
    delete static_cast<CLayer*>(m_stage.m_layers[1]);
    m_stage.m_layers.RemoveAt(1);
    m_app.m_arrUndoLayer[0] = 1; // the records now name the layer that went
    m_app.m_arrUndoLayer[1] = 1;
    m_buf.Undo();
    EXPECT_EQ(m_buf.RecordCount(), 0);
    CheckInvariants();
    NudgeEmitter(1, 1);
    m_app.m_arrUndoObject[0] = 99;
    m_buf.Undo();
    EXPECT_EQ(m_buf.RecordCount(), 0);
    EXPECT_EQ(Layer(0)->m_arrEmitters.GetSize(), 3);
}

TEST_F(UndoBufferTest, LayerKeysComeBackAsOneStep)
{
    const auto start = SceneBytes();
    m_buf.SaveLayerForUndo(Layer(0), kUndoLayerBefore, 0, LvUndoNames::kNudgeLayerOffset);
    Layer(0)->AddKey2(0, 5, 5);
    m_buf.SaveLayerForUndo(Layer(0), kUndoLayerAfter, 0, LvUndoNames::kNudgeLayerOffset);
    const auto end = SceneBytes();
    EXPECT_EQ(m_buf.CountSteps(), 1);
    m_buf.Undo();
    EXPECT_EQ(FirstDifference(SceneBytes(), start), "same");
    m_buf.Redo();
    EXPECT_EQ(FirstDifference(SceneBytes(), end), "same");
    CheckInvariants();
}

TEST_F(UndoBufferTest, StepsRecordedBeforeALayerMoveUndoOnTheLayerWhereItWent)
{
    // The scene with layer 1 moved under layer 0, and nothing else changed.
    ASSERT_TRUE(m_stage.MoveLayer(1, 0));
    const auto moved = SceneBytes();
    ASSERT_TRUE(m_stage.MoveLayer(0, 1));
    // A layer-key step and an emitter step on layer 1, then the move.
    m_stage.SetCurLayer(1);
    m_buf.SaveLayerForUndo(Layer(1), kUndoLayerBefore, 1, LvUndoNames::kNudgeLayerOffset);
    Layer(1)->AddKey2(0, 5, 5);
    m_buf.SaveLayerForUndo(Layer(1), kUndoLayerAfter, 1, LvUndoNames::kNudgeLayerOffset);
    NudgeEmitter(2, 7.0f);
    ASSERT_TRUE(m_stage.MoveLayer(1, 0));
    CUndoBuffer::FollowLayerMove(m_app, 1, 0);
    m_stage.SetCurLayer(0);
    const auto edited = SceneBytes();
    ASSERT_EQ(m_buf.CountSteps(), 2);
    m_buf.Undo();
    m_buf.Undo();
    EXPECT_EQ(FirstDifference(SceneBytes(), moved), "same");
    m_buf.Redo();
    m_buf.Redo();
    EXPECT_EQ(FirstDifference(SceneBytes(), edited), "same");
    CheckInvariants();
}

TEST_F(UndoBufferTest, RandomEditsUndoneAndRedoneComeBackByteIdentical)
{
    for (unsigned seed = 1; seed <= 6; ++seed)
    {
        m_app.ClearUndoArrays();
        m_app.m_nUndoDepth = 200;
        std::mt19937 rng(seed);
        const auto start = SceneBytes();
        for (int op = 0; op < 60; ++op)
        {
            m_stage.SetCurLayer(static_cast<int>(rng() % 2));
            CLayer* layer = Layer(m_stage.m_nCurLayer);
            const int n = layer->m_arrEmitters.GetSize();
            switch (rng() % 5)
            {
            case 0:
                if (n > 0)
                    NudgeEmitter(static_cast<int>(rng() % n), 1.0f + static_cast<float>(rng() % 5));
                break;
            case 1:
                if (n > 1)
                    DeleteEmitterRecorded(static_cast<int>(rng() % n));
                break;
            case 2: {
                auto* e = new CEmitter;
                e->AddKey(0, static_cast<float>(rng() % 300), 1);
                const int at = static_cast<int>(rng() % (n + 1));
                m_buf.AddEmitter(e, at, 1);
                delete e;
                m_buf.SaveEmitterForUndo(Emitter(m_stage.m_nCurLayer, at), kUndoEmitterAdded, at, 1,
                                         LvUndoNames::kAddEmitter);
                break;
            }
            case 3:
                if (m_buf.CanUndo())
                    m_buf.Undo();
                break;
            default:
                if (m_buf.CanRedo())
                    m_buf.Redo();
                break;
            }
            CheckInvariants();
        }
        while (m_buf.CanRedo())
            m_buf.Redo();
        const auto end = SceneBytes();
        while (m_buf.CanUndo())
            m_buf.Undo();
        ASSERT_EQ(FirstDifference(SceneBytes(), start), "same") << "seed " << seed;
        while (m_buf.CanRedo())
            m_buf.Redo();
        ASSERT_EQ(FirstDifference(SceneBytes(), end), "same") << "seed " << seed;
    }
}
} // namespace
