// The scene edits the panes forward, over a scene without windows: what each layer edit and
// selection leaves in the model, that a refused edit leaves everything as it was, and that the
// undo history still puts objects back into the right layer afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CBlocker.h"
#include "CDeflector.h"
#include "CEditOperations.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CSceneEdits.h"
#include "CStageModel.h"
#include "CUndoBuffer.h"

namespace
{
// Builds a small three-layer scene for each test, then drives it through CSceneEdits and compares
// the result with short strings. Order, Emitters, Current and State turn the model into text, so
// one comparison covers a whole list or selection. Edits, editing operations and undo buffer all
// work on the same stage, which lets a test record a step through one and see what another does to
// it. Table tests rebuild the scene by calling TearDown and then SetUp by hand, so those two must
// stay repeatable within one test.
class SceneEdits : public testing::Test
{
protected:
    // Layers A (two emitters, a deflector), B (an emitter, a force), C (empty), A current.
    void SetUp() override
    {
        CLvGlobal::Create();
        for (const char* name : {"A", "B", "C"})
        {
            auto* layer = new CLayer;
            layer->m_pApp = &m_app;
            layer->m_strName = name;
            m_stage.m_layers.Add(layer);
        }
        AddEmitter(Layer(0), "A0");
        AddEmitter(Layer(0), "A1");
        auto* d = new CDeflector(0, 0);
        d->m_pLayer = &Layer(0);
        Layer(0).m_arrDeflectors.Add(d);
        AddEmitter(Layer(1), "B0");
        auto* f = new CForce(3, 4);
        f->m_pLayer = &Layer(1);
        Layer(1).m_arrForces.Add(f);
        m_stage.SetCurLayer(0);
    }
    void TearDown() override
    {
        // The history is emptied while the layers still stand, and the global goes last, mirroring
        // its creation as the first step of SetUp.
        m_app.ClearUndoArrays();
        m_stage.DeleteLayers();
        CLvGlobal::Destroy();
    }

    static void AddEmitter(CLayer& layer, const char* name)
    {
        auto* e = new CEmitter;
        e->m_pLayer = &layer;
        e->m_strName = name;
        // The size is read before the Add below, so the first emitter of a layer gets 0 and the
        // second 10: no two emitters of a layer share a key.
        e->AddKey(0, 10.0f * layer.m_arrEmitters.GetSize(), 5.0f);
        e->GotoFrame(0, 1, 1.0f);
        layer.m_arrEmitters.Add(e);
    }
    // The index is a position, not an identity: after a move or a delete, Layer(0) may be another
    // layer than A. It isn't checked here, so callers must pass one that exists.
    CLayer& Layer(int i) { return *static_cast<CLayer*>(m_stage.m_layers[i]); }
    std::string Order()
    {
        std::string s;
        for (int i = 0; i < m_stage.m_layers.GetSize(); ++i)
            s += std::string(i > 0 ? "," : "") + static_cast<const char*>(Layer(i).m_strName);
        return s;
    }
    // The emitters of each layer by name, e.g. "A0 A1|B0|".
    std::string Emitters()
    {
        // Each layer closes with a bar, even an empty one, so the bars count the layers. The scene
        // from SetUp reads "A0 A1|B0||".
        std::string s;
        for (int l = 0; l < m_stage.m_layers.GetSize(); ++l)
        {
            for (int i = 0; i < Layer(l).m_arrEmitters.GetSize(); ++i)
                s += std::string(i > 0 ? " " : "") +
                     static_cast<const char*>(static_cast<CEmitter*>(Layer(l).m_arrEmitters[i])->m_strName);
            s += "|";
        }
        return s;
    }
    // The current layer and object of each kind, e.g. "1:e0 d-1 b-1 f-1".
    std::string Current()
    {
        return std::to_string(m_stage.m_nCurLayer) + ":e" + std::to_string(m_stage.m_nCurEmitter) + " d" +
               std::to_string(m_stage.m_nCurDeflector) + " b" + std::to_string(m_stage.m_nCurBlocker) + " f" +
               std::to_string(m_stage.m_nCurForce);
    }
    // Everything a door may touch: order and names, the selection, what each layer remembers,
    // the selected flags, object counts, the undo history.
    std::string State()
    {
        // Each object contributes one letter, upper case when selected, so a lost or added object
        // shows as well as a changed flag. The four remembered indices run together: emitter 1 and
        // nothing else reads "1-1-1-1".
        std::string s = Order() + " | " + Current() + " |";
        for (int l = 0; l < m_stage.m_layers.GetSize(); ++l)
        {
            CLayer& layer = Layer(l);
            s += " [" + std::to_string(layer.m_nSelEmitter) + std::to_string(layer.m_nSelDeflector) +
                 std::to_string(layer.m_nSelBlocker) + std::to_string(layer.m_nSelForce) + " ";
            for (int i = 0; i < layer.m_arrEmitters.GetSize(); ++i)
                s += static_cast<CEmitter*>(layer.m_arrEmitters[i])->m_bSelected ? 'E' : 'e';
            for (int i = 0; i < layer.m_arrDeflectors.GetSize(); ++i)
                s += static_cast<CDeflector*>(layer.m_arrDeflectors[i])->m_bSelected ? 'D' : 'd';
            for (int i = 0; i < layer.m_arrForces.GetSize(); ++i)
                s += static_cast<CForce*>(layer.m_arrForces[i])->m_bSelected ? 'F' : 'f';
            s += "]";
        }
        // The record count alone would miss an undo, which moves the position but keeps the
        // records for redo.
        return s + " undo " + std::to_string(m_app.m_arrUndoAction.GetSize()) + "@" +
               std::to_string(m_app.m_nUndoPos);
    }
    // One undo step on layer A: its second emitter deleted.
    void DeleteSecondEmitterOfA()
    {
        // The delete below takes no index and works on the current emitter, so the selection has
        // to come first. A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(m_edits.SelectObject(0, CSceneEdits::kEmitter, 1, false));
        m_ops.EditEmitterDelete();
        ASSERT_EQ(Layer(0).m_arrEmitters.GetSize(), 1);
        ASSERT_TRUE(m_undo.CanUndo());
    }

    // Members are built in the order they are declared, and each later one is handed earlier ones:
    // the undo buffer takes the stage and host, the operations take the buffer too. Keep this
    // order when adding a member.
    CStageModel m_stage;
    IUndoHost m_host;
    CUndoBuffer m_undo{m_app, m_stage, m_host};
    CEditOperations m_ops{m_app, m_stage, m_undo, m_host};
    CSceneEdits m_edits{m_stage, &m_app, &m_undo};
};
} // namespace

TEST_F(SceneEdits, AddedAndDuplicatedLayersGoOnTopAndBecomeCurrent)
{
    // Written straight into the layer, not through a selection. Selecting A later brings emitter 1
    // back, and the copy must carry the same memory, hence e1 at the end.
    Layer(0).m_nSelEmitter = 1;
    Layer(0).m_nSelDeflector = -1;
    m_stage.m_nCurForce = 0; // left over from another layer: must not survive a layer change

    ASSERT_TRUE(m_edits.AddLayer());
    // With three layers present the new one is called "Layer 3", which is also its zero-based
    // index.
    EXPECT_EQ(Order(), "A,B,C,Layer 3");
    EXPECT_EQ(Current(), "3:e-1 d-1 b-1 f-1");
    EXPECT_EQ(Layer(3).m_pApp, &m_app);

    ASSERT_TRUE(m_edits.SelectLayer(0));
    ASSERT_TRUE(m_edits.DuplicateLayer());
    EXPECT_EQ(Order(), "A,B,C,Layer 3,Copy of A");
    EXPECT_EQ(Current(), "4:e1 d-1 b-1 f-1") << "the copy's remembered emitter";
    EXPECT_EQ(Layer(4).m_arrEmitters.GetSize(), 2);
    EXPECT_EQ(Layer(4).m_arrDeflectors.GetSize(), 1);
    // Copied objects must point at the copy. A pointer still naming A would tie them to a layer
    // that can be deleted on its own.
    EXPECT_EQ(static_cast<CEmitter*>(Layer(4).m_arrEmitters[0])->m_pLayer, &Layer(4));
}

TEST_F(SceneEdits, DeletingALayerMakesTheOneBelowCurrentAndEmptiesTheHistory)
{
    // Puts a step into the history first; without it the CanUndo check after the delete would pass
    // on a buffer that was empty all along.
    DeleteSecondEmitterOfA();
    Layer(0).m_nSelEmitter = -1;
    Layer(0).m_nSelDeflector = 0;
    ASSERT_TRUE(m_edits.SelectLayer(1));
    ASSERT_TRUE(m_edits.DeleteLayer());
    EXPECT_EQ(Order(), "A,C");
    EXPECT_EQ(Current(), "0:e-1 d0 b-1 f-1") << "A with what it remembers";
    EXPECT_FALSE(m_undo.CanUndo()) << "its records would replay into the wrong layer";

    // The bottom layer has none below it: it stays at 0.
    ASSERT_TRUE(m_edits.DeleteLayer());
    EXPECT_EQ(Order(), "C");
    EXPECT_EQ(m_stage.m_nCurLayer, 0);
}

TEST_F(SceneEdits, AMovedLayerIsCurrentAndItsHistoryMovesWithIt)
{
    DeleteSecondEmitterOfA();
    // The target is the index the layer ends up at: A is taken out, B and C slide down to 0 and 1,
    // and A lands at 2.
    ASSERT_TRUE(m_edits.MoveLayer(0, 2));
    EXPECT_EQ(Order(), "B,C,A");
    EXPECT_EQ(m_stage.m_nCurLayer, 2);

    // The step was recorded when A was layer 0. Unless its records were renumbered to 2, the
    // emitter would come back into B, which now lies at 0.
    m_undo.Undo();
    EXPECT_EQ(Layer(2).m_arrEmitters.GetSize(), 2) << "the emitter comes back into A where it now lies";
    EXPECT_EQ(Layer(0).m_arrEmitters.GetSize(), 1) << "B untouched";
    m_undo.Redo();
    EXPECT_EQ(Layer(2).m_arrEmitters.GetSize(), 1);
}

TEST_F(SceneEdits, AddingDuplicatingRenamingAndSelectingKeepTheHistory)
{
    DeleteSecondEmitterOfA();
    // New layers and copies go on top, so A, B and C keep their indices and the recorded step
    // still names the right layer.
    ASSERT_TRUE(m_edits.AddLayer());
    ASSERT_TRUE(m_edits.SelectLayer(1));
    ASSERT_TRUE(m_edits.DuplicateLayer());
    ASSERT_TRUE(m_edits.RenameLayer(0, "Sky"));
    ASSERT_TRUE(m_edits.SelectObject(1, CSceneEdits::kForce, 0, false));
    EXPECT_EQ(Order(), "Sky,B,C,Layer 3,Copy of B");

    // B is current at this point, yet the emitter must return to layer 0: the record decides the
    // layer, not the selection. It also shows that none of the edits above became a step of its
    // own.
    m_undo.Undo();
    EXPECT_EQ(Layer(0).m_arrEmitters.GetSize(), 2);
    EXPECT_EQ(Layer(1).m_arrEmitters.GetSize(), 1);
    EXPECT_EQ(Layer(4).m_arrEmitters.GetSize(), 1);
}

TEST_F(SceneEdits, AMovedObjectIsCurrentAtItsNewPlaceAndOneUndoStep)
{
    struct SCase
    {
        const char* what;
        std::function<bool()> move;
        const char* emitters;
        const char* current;
        int forcesInB;
    };
    // The last argument of MoveEmitter is a gap in the target list, counted before the emitter is
    // taken out. Moving A0 to gap 2 of its own layer therefore leaves it at index 1, because its
    // removal shifts the gap down by one. Into another layer nothing shifts, so gap 0 of B gives
    // index 0.
    const SCase cases[] = {
        {"an emitter down its own layer", [&] { return m_edits.MoveEmitter(0, 0, 0, 2); }, "A1 A0|B0||",
         "0:e1 d-1 b-1 f-1", 1},
        {"an emitter up its own layer", [&] { return m_edits.MoveEmitter(0, 1, 0, 0); }, "A1 A0|B0||",
         "0:e0 d-1 b-1 f-1", 1},
        {"an emitter under another layer's first", [&] { return m_edits.MoveEmitter(0, 1, 1, 0); },
         "A0|A1 B0||", "1:e0 d-1 b-1 f-1", 1},
        {"an emitter into an empty layer", [&] { return m_edits.MoveEmitter(1, 0, 2, 0); }, "A0 A1||B0|",
         "2:e0 d-1 b-1 f-1", 1},
        {"a force", [&] { return m_edits.MoveObjectToLayer(CSceneEdits::kForce, 1, 0, 2); }, "A0 A1|B0||",
         "2:e-1 d-1 b-1 f0", 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once, so each case tears down first. The last case's
        // scene is left for the framework's own TearDown.
        TearDown();
        SetUp();
        const std::string before = Emitters();
        ASSERT_TRUE(c.move());
        EXPECT_EQ(Emitters(), c.emitters);
        EXPECT_EQ(Current(), c.current);
        // Emitters() doesn't show forces, so the force case is told apart by this count.
        EXPECT_EQ(Layer(1).m_arrForces.GetSize(), c.forcesInB);
        CLayer& now = Layer(m_stage.m_nCurLayer);
        // The current index is -1 for a kind with nothing selected, as in the force case, and must
        // not be used to index the list.
        if (m_stage.m_nCurEmitter >= 0)
        {
            EXPECT_EQ(static_cast<CEmitter*>(now.m_arrEmitters[m_stage.m_nCurEmitter])->m_pLayer, &now);
        }
        if (m_stage.m_nCurForce >= 0)
        {
            EXPECT_EQ(static_cast<CForce*>(now.m_arrForces[m_stage.m_nCurForce])->m_pLayer, &now);
        }
        // Steps are counted, not records: a move may need several records, but one Undo has to
        // take back all of it.
        EXPECT_EQ(m_undo.CountSteps(), 1);

        m_undo.Undo();
        EXPECT_EQ(Emitters(), before);
        EXPECT_EQ(Layer(1).m_arrForces.GetSize(), 1);
        m_undo.Redo();
        EXPECT_EQ(Emitters(), c.emitters);
        EXPECT_EQ(Layer(1).m_arrForces.GetSize(), c.forcesInB);
    }
}

TEST_F(SceneEdits, ALongNameIsCutOnACharacterBoundary)
{
    // 127 bytes, then a two-byte character that would end at byte 129.
    const std::string name = std::string(127, 'a') + "\xc3\xa9" + "tail";
    // The whole character goes: a cut after byte 128 would keep \xc3 without its second byte,
    // which is not valid UTF-8.
    ASSERT_TRUE(m_edits.RenameLayer(2, name));
    EXPECT_EQ(std::string(static_cast<const char*>(Layer(2).m_strName)), std::string(127, 'a'));
    // A short name with a two-byte character must pass unchanged, and nothing of the long name may
    // remain.
    ASSERT_TRUE(m_edits.RenameLayer(2, "Über"));
    EXPECT_EQ(std::string(static_cast<const char*>(Layer(2).m_strName)), "Über");
}

TEST_F(SceneEdits, SelectingAnObjectSetsTheCurrentTheLayersMemoryAndTheFlags)
{
    struct SCase
    {
        const char* what;
        std::function<bool()> select;
        const char* current;
        const char* flags; // layer A's emitters and deflector
    };
    // These cases run in order on one scene, each starting from the selection the previous one
    // left. "EEd" in the second case holds only because the first selected emitter 1. Joining
    // works within one kind: the deflector in the third case clears both emitters although it asks
    // to join.
    const SCase cases[] = {
        {"an emitter alone", [&] { return m_edits.SelectObject(0, CSceneEdits::kEmitter, 1, false); },
         "0:e1 d-1 b-1 f-1", "eEd"},
        {"another emitter joins", [&] { return m_edits.SelectObject(0, CSceneEdits::kEmitter, 0, true); },
         "0:e0 d-1 b-1 f-1", "EEd"},
        {"a deflector deselects the emitters",
         [&] { return m_edits.SelectObject(0, CSceneEdits::kDeflector, 0, true); }, "0:e-1 d0 b-1 f-1",
         "eeD"},
        {"none", [&] { return m_edits.SelectObject(0, CSceneEdits::kEmitter, -1, false); },
         "0:e-1 d-1 b-1 f-1", "eed"},
        {"a hierarchy row, others kept",
         [&] {
             // The last argument means the opposite of SelectObject's: here true clears the other
             // objects and false keeps them. Emitter 1 thus stays flagged when the deflector
             // follows, but only the deflector is current.
             return m_edits.SelectObjects(0, 1, -1, -1, -1, false) &&
                    m_edits.SelectObjects(0, -1, 0, -1, -1, false);
         },
         "0:e-1 d0 b-1 f-1", "eED"},
        {"a hierarchy row, exclusive", [&] { return m_edits.SelectObjects(0, 0, -1, -1, -1, true); },
         "0:e0 d-1 b-1 f-1", "Eed"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.select());
        EXPECT_EQ(Current(), c.current);
        EXPECT_EQ(Layer(0).m_nSelEmitter, m_stage.m_nCurEmitter);
        EXPECT_EQ(Layer(0).m_nSelDeflector, m_stage.m_nCurDeflector);
        std::string flags;
        // Selections never change the lists, so A has its two emitters and one deflector in every
        // case.
        for (int i = 0; i < 2; ++i)
            flags += static_cast<CEmitter*>(Layer(0).m_arrEmitters[i])->m_bSelected ? 'E' : 'e';
        flags += static_cast<CDeflector*>(Layer(0).m_arrDeflectors[0])->m_bSelected ? 'D' : 'd';
        EXPECT_EQ(flags, c.flags);
    }

    // Another layer brings back what it remembers, its flags untouched.
    ASSERT_TRUE(m_edits.SelectObject(1, CSceneEdits::kForce, 0, false));
    ASSERT_TRUE(m_edits.SelectLayer(0));
    EXPECT_EQ(Current(), "0:e0 d-1 b-1 f-1");
}

TEST_F(SceneEdits, ARefusedEditLeavesTheModelAndTheHistoryAsTheyWere)
{
    struct SCase
    {
        const char* what;
        std::function<void()> setup;
        std::function<bool()> edit;
    };
    const auto onlyA = [&] {
        // Goes from the top down so that a removal doesn't shift the layers still to come: C, then
        // B, and A stays. RemoveAt only drops the pointer, so the layer is deleted before it. The
        // edits are bypassed here, which leaves the history in place for the comparison.
        for (int l = m_stage.m_layers.GetSize() - 1; l > 0; --l)
        {
            delete m_stage.m_layers[l];
            m_stage.m_layers.RemoveAt(l);
        }
    };
    // Each edit meets a scene where A and B hold one emitter each, since A1 is already deleted.
    // Many indices sit just past a limit: layer 3 of three, or gap 2 in B, whose one emitter
    // allows gaps 0 and 1. The row with a stale index names a valid emitter and a missing
    // deflector, and must not be applied by half.
    const SCase cases[] = {
        {"delete the last layer", onlyA, [&] { return m_edits.DeleteLayer(); }},
        {"delete without a current layer", [&] { m_stage.SetCurLayer(5); },
         [&] { return m_edits.DeleteLayer(); }},
        {"duplicate without a current layer", [&] { m_stage.SetCurLayer(-1); },
         [&] { return m_edits.DuplicateLayer(); }},
        {"move onto itself", [] {}, [&] { return m_edits.MoveLayer(1, 1); }},
        {"move from past the top", [] {}, [&] { return m_edits.MoveLayer(3, 0); }},
        {"move below the bottom", [] {}, [&] { return m_edits.MoveLayer(1, -1); }},
        {"rename no layer", [] {}, [&] { return m_edits.RenameLayer(3, "X"); }},
        {"select no layer", [] {}, [&] { return m_edits.SelectLayer(-1); }},
        {"select in no layer", [] {},
         [&] { return m_edits.SelectObject(7, CSceneEdits::kEmitter, 0, false); }},
        {"select no kind", [] {}, [&] { return m_edits.SelectObject(0, 4, 0, false); }},
        {"select past the list", [] {},
         [&] { return m_edits.SelectObject(1, CSceneEdits::kEmitter, 1, false); }},
        {"select below none", [] {},
         [&] { return m_edits.SelectObject(0, CSceneEdits::kDeflector, -2, false); }},
        {"select a blocker of a layer without", [] {},
         [&] { return m_edits.SelectObject(0, CSceneEdits::kBlocker, 0, false); }},
        {"a row with one stale index", [] {}, [&] { return m_edits.SelectObjects(0, 0, 1, -1, -1, true); }},
        {"an emitter onto its own place", [] {}, [&] { return m_edits.MoveEmitter(0, 0, 0, 0); }},
        {"an emitter right under itself", [] {}, [&] { return m_edits.MoveEmitter(0, 0, 0, 1); }},
        {"an emitter past its list", [] {}, [&] { return m_edits.MoveEmitter(1, 1, 0, 0); }},
        {"an emitter past the target's end", [] {}, [&] { return m_edits.MoveEmitter(0, 0, 1, 2); }},
        {"an emitter into no layer", [] {}, [&] { return m_edits.MoveEmitter(0, 0, 3, 0); }},
        {"an object into its own layer", [] {},
         [&] { return m_edits.MoveObjectToLayer(CSceneEdits::kForce, 1, 0, 1); }},
        {"an emitter as an object", [] {},
         [&] { return m_edits.MoveObjectToLayer(CSceneEdits::kEmitter, 0, 0, 1); }},
        {"into an emitter that is no super emitter", [&] { m_stage.SetCurEmitter(0); },
         [&] { return m_edits.AddToSuperEmitter(1, 0); }},
        {"into a super emitter without a current emitter",
         [&] { static_cast<CEmitter*>(Layer(1).m_arrEmitters[0])->m_bSuperEmitter = 1; },
         [&] { return m_edits.AddToSuperEmitter(1, 0); }},
        {"an object past its list", [] {},
         [&] { return m_edits.MoveObjectToLayer(CSceneEdits::kDeflector, 0, 1, 1); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Gives the history something to lose. The deflector selected next leaves no current
        // emitter, which the case of a super emitter without one relies on.
        DeleteSecondEmitterOfA();
        ASSERT_TRUE(m_edits.SelectObject(0, CSceneEdits::kDeflector, 0, false));
        c.setup();
        // Taken after the case's setup, so only the edit itself is measured. State walks the
        // layers by position and never through the current index, so it also works when a setup
        // has made that 5 or -1.
        const std::string before = State();
        // EXPECT rather than ASSERT, so the state is still compared when an edit wrongly reports
        // success.
        EXPECT_FALSE(c.edit());
        EXPECT_EQ(State(), before);
    }
}
