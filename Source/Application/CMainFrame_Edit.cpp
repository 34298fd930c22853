// Edit operations on the stage's selection, the undo buffer and project scaling: the main
// window's side of them. The work itself is done without windows (CEditOperations,
// CUndoBuffer, Lv_ScaleProject); this file lends them the main window's panes.
#include "CMainFrame.h"

#include "CEditOperations.h"
#include "CGlowmoteDoc.h"
#include "CGraphView.h"
#include "CHierarchyTree.h"
#include "CLayerTable.h"
#include "CLvGlobal.h"
#include "CScaleProjectDlg.h"
#include "CStageMouse.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "CUndoBuffer.h"
#include "LException.h"
#include "UEventLoop.h"
#include "LvProjectScaling.h"

namespace
{
// Passes the main window's edit, undo and redo calls on to the objects held in SEditing, and gives
// those objects a way back to the panes through an IUndoHost. Editing() builds the host, the undo
// buffer and the operations together on first use, over the stage's model, so a stage must exist
// by then. Undo and Redo note which record is about to be walked, let the buffer walk it, then
// have the panes read the scene again. Scaling uses the same host, after asking the user for a
// factor.
class CMainFrameEditHost final : public IUndoHost
{
public:
    explicit CMainFrameEditHost(CMainFrame& frame) : m_frame(frame) {}

    void RebuildTree() override { Hierarchy().RebuildTree(); }
    void DoSelect() override { Hierarchy().DoSelect(); }
    void SelectLayer(int layer, int code) override { Hierarchy().SelectLayer(layer, code); }
    void CheckCurrentOnlyStatus() override
    {
        // A missing layer table, graph or document just makes the call do nothing, while a missing
        // tree or stage throws from Hierarchy() or Stage().
        if (CLayerTable* layers = m_frame.GetLayers())
            layers->CheckCurrentOnlyStatus();
    }
    void SetModified() override
    {
        if (m_app.m_pDoc != nullptr)
            m_app.m_pDoc->SetModifiedFlag(1);
    }
    void RedrawStage() override { Stage().RedrawWindow(); }
    void InvalidateGraph() override
    {
        if (CGraphView* graph = m_frame.GetGraph())
            graph->Invalidate();
    }
    int GetGraphKeyIndex() const override
    {
        CGraphView* graph = m_frame.GetGraph();
        // With no graph pane the index is -1, so callers need no separate test for the pane.
        return graph != nullptr ? graph->GetSelectedKey() : -1;
    }
    void SetGraphKeyIndex(int index) override
    {
        if (CGraphView* graph = m_frame.GetGraph())
            graph->SetSelectedKey(index);
    }
    void MakeGLContextCurrent() override { Stage().SetGLActive(); }
    // The drags belong to the stage's mouse editing; the edit operations only start a move
    // that the mouse then carries on.
    void ClearDragState() override { Stage().GetMouse().ClearDragState(); }
    bool IsStageDragging() const override { return Stage().GetMouse().IsDragging(); }
    bool IsSelectToolOn() const override { return Stage().m_bSelectTool != 0; }
    bool IsOffsetRowSelected() const override { return Stage().m_bOffsetRowSelected != 0; }
    void SetSelectedPathKey(CKey* key) override { Stage().GetMouse().SetKeyUnderEdit(key); }
    // Sets the mouse up as if the drag had started at the anchor, so the movement that follows is
    // measured from there and not from wherever the last drag began.
    void StartPointMove(float anchorX, float anchorY) override
    {
        CStageMouse& mouse = Stage().GetMouse();
        mouse.m_fDragStartW = anchorX;
        mouse.m_fDragStartH = anchorY;
        mouse.m_bMovePoint = 1;
        ForgetMoveKey();
    }
    // The anchor is ignored here: BeginMove takes no start point, unlike the fields StartPointMove
    // fills.
    void StartObjectMove(float, float) override { Stage().GetMouse().BeginMove(); }
    void ForgetMoveKey() override
    {
        CStageMouse& mouse = Stage().GetMouse();
        // Outside move mode the new-key flag keeps its value; only a move in progress has it
        // cleared.
        if (mouse.m_bMoveMode)
            mouse.m_bNewKey = 0;
    }
    void ShowFrame(int frame) override { Stage().SetCurrentFrame(frame); }

private:
    // Fetches the pane anew on each call and throws when there is none, so the overrides above can
    // use the reference without a test of their own.
    CTreeTable& Hierarchy() const
    {
        CTreeTable* tree = m_frame.GetHierarchy();
        if (tree == nullptr)
            throw LException(err_NilPointer, "hierarchy pane");
        return *tree;
    }
    CStageView& Stage() const
    {
        CStageView* stage = m_frame.GetStage();
        if (stage == nullptr)
            throw LException(err_NilPointer, "stage pane");
        return *stage;
    }

    CMainFrame& m_frame;
};

// Gives the model to SEditing's constructor. It throws without a stage, so the editing objects are
// never built over a null model.
CStageModel& StageModel(CMainFrame& frame)
{
    CStageView* stage = frame.GetStage();
    if (stage == nullptr)
        throw LException(err_NilPointer, "stage pane");
    return stage->GetModel();
}
} // namespace

struct CMainFrame::SEditing
{
    // The model is fetched from the stage once, here, whereas the host asks the frame for its
    // panes at each call.
    explicit SEditing(CMainFrame& frame)
        : host(frame), undo(m_app, StageModel(frame), host), ops(m_app, StageModel(frame), undo, host)
    {
    }
    // The order of these three matters: members are built as declared, and undo is given host,
    // while ops is given both undo and host. Moving one up would hand out a reference to an object
    // not yet built.
    CMainFrameEditHost host;
    CUndoBuffer undo;
    CEditOperations ops;
};

CMainFrame::SEditing& CMainFrame::Editing()
{
    // If the constructor throws for want of a stage, m_pEditing stays empty and the next call
    // tries again.
    if (!m_pEditing)
        m_pEditing = std::make_shared<SEditing>(*this);
    return *m_pEditing;
}

CUndoBuffer& CMainFrame::GetUndoBuffer()
{
    return Editing().undo;
}

void CMainFrame::WatchActionEnds(bool bWatch)
{
    if (!bWatch)
    {
        // An empty function replaces the hook under the same key. The hook holds this window's
        // pointer, so it has to be taken off before the window goes.
        UEventLoop::SetActionEndHook(this, {});
        return;
    }
    UEventLoop::SetActionEndHook(this, [this] {
        // Both tests come before Editing(): an action that left no open record has no command to
        // end, and without a stage the first Editing() would throw inside the event loop's hook.
        if (!m_app.m_arrOpenRecords.empty() && m_pStage != nullptr)
            Editing().undo.EndCommand();
    });
}

void CMainFrame::EditEmitterDelete()
{
    Editing().ops.EditEmitterDelete();
}

void CMainFrame::EditEmitterDeleteKey()
{
    Editing().ops.EditEmitterDeleteKey();
}

void CMainFrame::OnNudge(CommandT command)
{
    // Both steps start at 0, so a command that Lv_NudgeStep leaves alone nudges by nothing.
    int dx = 0, dy = 0;
    Lv_NudgeStep(command, dx, dy);
    Editing().ops.Nudge(dx, dy);
}

void CMainFrame::OnMove()
{
    Editing().ops.OnMove();
}

void CMainFrame::EditEmitterNext()
{
    Editing().ops.EditEmitterNext();
}

void CMainFrame::EditEmitterPrevious()
{
    Editing().ops.EditEmitterPrevious();
}

void CMainFrame::EditEmitterNextKey()
{
    Editing().ops.EditEmitterNextKey();
}

void CMainFrame::EditEmitterPrevKey()
{
    Editing().ops.EditEmitterPrevKey();
}

void CMainFrame::LockAspect(CEmitter* emitter, int toY, int particleType, int emitterType)
{
    Editing().ops.LockAspect(emitter, toY, particleType, emitterType);
}

// Adding and deleting objects goes straight to the undo buffer, not through CEditOperations as the
// commands above do.
void CMainFrame::AddEmitter(CEmitter* src, int index, int rebuild)
{
    Editing().undo.AddEmitter(src, index, rebuild);
}

void CMainFrame::AddDeflector(CDeflector* src, int index, int rebuild)
{
    Editing().undo.AddDeflector(src, index, rebuild);
}

void CMainFrame::AddBlocker(CBlocker* src, int index, int rebuild)
{
    Editing().undo.AddBlocker(src, index, rebuild);
}

void CMainFrame::AddForce(CForce* src, int index, int rebuild)
{
    Editing().undo.AddForce(src, index, rebuild);
}

// The unnamed last argument is ignored, as in the three deletes below; only the emitter's delete
// also passes on a graph refresh.
void CMainFrame::DeleteEmitter(int reselect, int refreshGraph, int)
{
    Editing().undo.DeleteEmitter(reselect, refreshGraph);
}

void CMainFrame::DeleteDeflector(int reselect, int)
{
    Editing().undo.DeleteDeflector(reselect);
}

void CMainFrame::DeleteBlocker(int reselect, int)
{
    Editing().undo.DeleteBlocker(reselect);
}

void CMainFrame::DeleteForce(int reselect, int)
{
    Editing().undo.DeleteForce(reselect);
}

void CMainFrame::SaveEmitterForUndo(CEmitter* emitter, int action, int index, int stepStart,
                                    const CLvString& name)
{
    Editing().undo.SaveEmitterForUndo(emitter, action, index, stepStart, name);
}

void CMainFrame::SaveDeflectorForUndo(CDeflector* deflector, int action, int index, int stepStart,
                                      const CLvString& name)
{
    Editing().undo.SaveDeflectorForUndo(deflector, action, index, stepStart, name);
}

void CMainFrame::SaveBlockerForUndo(CBlocker* blocker, int action, int index, int stepStart,
                                    const CLvString& name)
{
    Editing().undo.SaveBlockerForUndo(blocker, action, index, stepStart, name);
}

void CMainFrame::SaveForceForUndo(CForce* force, int action, int index, int stepStart, const CLvString& name)
{
    Editing().undo.SaveForceForUndo(force, action, index, stepStart, name);
}

// A layer's record takes no stepStart, unlike the four object saves above.
void CMainFrame::SaveLayerForUndo(CLayer* layer, int action, int index, const CLvString& name)
{
    Editing().undo.SaveLayerForUndo(layer, action, index, name);
}

void CMainFrame::PrepareForUndo()
{
    Editing().undo.PrepareForUndo();
}

void CMainFrame::RemoveEmitterForUndo()
{
    Editing().undo.RemoveEmitterForUndo();
}

void CMainFrame::RemoveDeflectorForUndo()
{
    Editing().undo.RemoveDeflectorForUndo();
}

void CMainFrame::RemoveBlockerForUndo()
{
    Editing().undo.RemoveBlockerForUndo();
}

void CMainFrame::RemoveForceForUndo()
{
    Editing().undo.RemoveForceForUndo();
}

namespace
{
// The hierarchy's selected layer Offset or Angle row, when the step about to be walked (record
// step) keys that row's layer: kind -1 otherwise.
struct SKeyedLayerRow
{
    // Otherwise the row's LvTreeKind value, which ShowRestoredScene passes back to SelectLayer as
    // its code.
    int kind = -1;
    int layer = -1;
};

SKeyedLayerRow KeyedLayerRow(CTreeTable* tree, const CLvGlobal& app, int step)
{
    SKeyedLayerRow kept;
    STableItem item;
    // The order of the tests counts: the range is checked before the record arrays are indexed,
    // and GetItem fills the item before its kind and layer are read. With three records, steps 0
    // to 2 pass, while -1 or 3 returns the empty answer.
    if (tree == nullptr || step < 0 || step >= app.m_arrUndoAction.GetSize() ||
        Lv_UndoKindOf(static_cast<int>(app.m_arrUndoAction[step])) != LvUndoKind::Layer ||
        !tree->Tree().GetItem(tree->GetSelectedRow(), item) ||
        (item.kind != LvTreeKind::kOffset && item.kind != LvTreeKind::kAngle) ||
        static_cast<int>(app.m_arrUndoObject[step]) != item.layer)
        return kept;
    kept.kind = item.kind;
    kept.layer = item.layer;
    return kept;
}
} // namespace

void CMainFrame::Undo()
{
    // The graph's selected key may be one the step takes away.
    if (CGraphView* graph = GetGraph())
        graph->ForgetSelection();
    // The graph's selected key has been dropped by now, even when there turns out to be nothing to
    // undo.
    if (Editing().undo.CanUndo())
    {
        // Read before the step, because afterwards the tree is rebuilt and its selected row can no
        // longer be relied on.
        const SKeyedLayerRow row = KeyedLayerRow(GetHierarchy(), m_app, m_app.m_nUndoPos);
        Editing().undo.Undo();
        ShowRestoredScene(row.kind, row.layer);
    }
}

void CMainFrame::Redo()
{
    if (CGraphView* graph = GetGraph())
        graph->ForgetSelection();
    if (Editing().undo.CanRedo())
    {
        // Redo walks the record after the current position, Undo the one at it: at position 4,
        // Undo looks at record 4 and Redo at record 5.
        const SKeyedLayerRow row = KeyedLayerRow(GetHierarchy(), m_app, m_app.m_nUndoPos + 1);
        Editing().undo.Redo();
        ShowRestoredScene(row.kind, row.layer);
    }
}

// A step puts back whole objects (names, super emitters' launched templates, the current
// layer): the panels read them afresh rather than trust what each record says changed.
void CMainFrame::ShowRestoredScene(int keptRowKind, int keptRowLayer)
{
    if (CTreeTable* tree = GetHierarchy())
    {
        // The rebuild comes first so that DoSelect works on the new rows, and the kept layer row
        // is selected last so that it has the final say over DoSelect's choice.
        tree->RebuildTree();
        tree->DoSelect();
        // A step of a layer's Offset or Angle keys leaves that row selected, so the graph
        // goes on showing the keys the user works on.
        if (keptRowKind != -1)
            tree->Tree().SelectLayer(keptRowLayer, keptRowKind);
        tree->UpdateNameButton();
    }
    if (CLayerTable* layers = GetLayers())
    {
        // The status is checked before the refresh, so the table is redrawn with what the check
        // settled.
        layers->CheckCurrentOnlyStatus();
        layers->Refresh();
    }
}

void CMainFrame::ScaleProject()
{
    // This return also keeps Editing() below from throwing when it has not been built and there is
    // no stage.
    if (m_pStage == nullptr)
        return;
    CStageModel& model = m_pStage->GetModel();
    double factor = 1.0;
    // True when there is a step in either direction, so the dialog is told of the history even
    // after everything has been undone and only Redo remains.
    const bool history = Editing().undo.CanUndo() || Editing().undo.CanRedo();
    // Nothing has been changed up to here, so declining the dialog leaves the project as it was.
    if (!CScaleProjectDlg::Ask(this, model.m_nStageWidth, model.m_nStageHeight, factor, history))
        return;
    Lv_ScaleProject(model, m_app, Editing().host, factor);
    // The stage works out its own sizes again after the model is scaled, and before the redraw
    // that uses them.
    m_pStage->RecalcStageSizes();
    m_pStage->RedrawWindow();
}
