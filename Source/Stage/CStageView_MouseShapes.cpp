// Shape changes of the selected emitter, point editing of emitters, deflectors and blockers,
// and key switches, each one undo step of a before and an after record.
#include "CStageMouse.h"

#include "CDataKey.h"
#include "CEPoint.h"
#include "CKey.h"
#include "CLvGlobal.h"
#include "CStageModel.h"
#include "LvMotionPath.h"
#include "LvStageObjects.h"

#include <algorithm>
#include <type_traits>

namespace
{

// Replaces every key of keys by one key at frame 0 with value.
void SingleKey(CEmitter& e, CLvObArray& keys, int code, float value)
{
    // The array is cleared directly but refilled through code, so the two must belong together, as
    // m_arrWidth and kEmWidth do. A mismatched pair would leave one array empty and add a key to
    // another.
    CEmitter::ClearArray(&keys);
    e.AddDataKey(0, code, value);
}

// Each key is duplicated, so the two arrays own separate objects. The target is emptied first, so
// from and to must be different arrays.
void CopyKeys(CLvObArray& from, CLvObArray& to)
{
    CEmitter::ClearArray(&to);
    for (int i = 0; i < from.GetSize(); ++i)
        to.Add(new CDataKey(static_cast<CDataKey*>(from[i])));
}

// Both tables are indexed by the object's kind, so their order must follow EKind from emitter to
// force.
constexpr int kBefore[4] = {kUndoEmitterBefore, kUndoDeflectorBefore, kUndoBlockerBefore, kUndoForceBefore};
constexpr int kAfter[4] = {kUndoEmitterAfter, kUndoDeflectorAfter, kUndoBlockerAfter, kUndoForceAfter};

} // namespace

// Changes the shape without an undo record of its own; the caller answers for that. Only the
// change to a point drops the line's points.
void CStageMouse::SetShape(int shape)
{
    if (CEmitter* e = SelectedEmitter())
    {
        e->m_nShape = shape;
        if (shape == kShapePoint)
            CEmitter::ClearArray(&e->m_arrPoints);
    }
}

// Frame shared by the shape commands: before record, change, tree rebuild, after record. The index
// is read once so that both records name the same emitter, and m_bTreeChanged stays set until the
// second is written.
void CStageMouse::ShapeStep(const char* name, void (CStageMouse::*change)(CEmitter&))
{
    CEmitter* e = SelectedEmitter();
    if (e == nullptr)
        return;
    const int index = m_model.m_nCurEmitter;
    e->m_bTreeChanged = 1;
    RecordObject(kKindEmitter, index, kUndoEmitterBefore, 1, name);
    (this->*change)(*e);
    m_host.RebuildTree();
    RecordObject(kKindEmitter, index, kUndoEmitterAfter, 1, name);
    e->m_bTreeChanged = 0;
    m_host.RedrawStage();
}

// Leaving an ellipse collapses each size track to one key at frame 0 with the present size, so the
// size survives but its animation does not. Leaving a line drops its points.
void CStageMouse::DoMakePoint(CEmitter& e)
{
    if (e.m_nShape == kShapeLine)
        CEmitter::ClearArray(&e.m_arrPoints);
    else if (e.m_nShape == kShapeEllipse)
    {
        SingleKey(e, e.m_arrWidth, kEmWidth, e.m_fWidth);
        SingleKey(e, e.m_arrHeight, kEmHeight, e.m_fHeight);
    }
    e.m_nShape = kShapePoint;
    // DoMakeArea tests this count, so after a change to a point it leaves m_nPointsY alone.
    e.m_nPointsX = 0;
    e.m_nRowCursor = 0;
}

void CStageMouse::DoMakeLine(CEmitter& e)
{
    const int frame = Frame();
    if (e.m_nShape == kShapeEllipse)
    {
        SingleKey(e, e.m_arrWidth, kEmWidth, e.m_fWidth);
        SingleKey(e, e.m_arrHeight, kEmHeight, e.m_fHeight);
    }
    e.m_nShape = kShapeLine;
    CEmitter::ClearArray(&e.m_arrPoints);
    for (const float x : {-40.0f, 40.0f})
    {
        auto* point = new CEPoint(x, 0);
        point->AddKey(0, x, 0);
        point->AddKey(frame, x, 0);
        e.m_arrPoints.Add(point);
    }
    // With no point selected, LinePointMove and LinePointDelete do nothing, while LinePointAdd
    // falls back to the first point.
    e.m_nSelPoint = -1;
}

// A circle is keyed through its width alone; the height is set as a value but gets no keys here.
// At frame 20 this writes 50 at frames 0 and 20.
void CStageMouse::DoMakeCircle(CEmitter& e)
{
    const int frame = Frame();
    if (e.m_nShape == kShapeLine)
        CEmitter::ClearArray(&e.m_arrPoints);
    e.m_nShape = kShapeEllipse;
    e.m_fWidth = e.m_fHeight = 50;
    e.m_bCircle = 1;
    e.AddDataKey(0, kEmWidth, 50);
    e.AddDataKey(frame, kEmWidth, 50);
}

void CStageMouse::DoMakeEllipse(CEmitter& e)
{
    const int frame = Frame();
    if (e.m_nShape == kShapeLine)
        CEmitter::ClearArray(&e.m_arrPoints);
    e.m_nShape = kShapeEllipse;
    e.m_fWidth = 60;
    e.m_fHeight = 40;
    e.m_bCircle = 0;
    // Unlike the circle, both axes get keys: at frame 20, width 60 and height 40 are written at
    // frames 0 and 20.
    for (const int f : {0, frame})
    {
        e.AddDataKey(f, kEmWidth, 60);
        e.AddDataKey(f, kEmHeight, 40);
    }
}

void CStageMouse::DoMakeArea(CEmitter& e)
{
    e.m_fWidth = 160;
    e.m_fHeight = 120;
    e.m_bCircle = 0;
    // Old size keys are cleared only when coming from an ellipse. The new ones at frame 0 are
    // added afterwards, so the clearing cannot remove them.
    if (e.m_nShape == kShapeLine)
        CEmitter::ClearArray(&e.m_arrPoints);
    else if (e.m_nShape == kShapeEllipse)
    {
        CEmitter::ClearArray(&e.m_arrWidth);
        CEmitter::ClearArray(&e.m_arrHeight);
    }
    e.AddDataKey(0, kEmWidth, 160);
    e.AddDataKey(0, kEmHeight, 120);
    e.m_nShape = kShapeArea;
    if (e.m_nPointsX != 0)
        e.m_nPointsY = 1;
}

void CStageMouse::MakePoint()
{
    ShapeStep(LvUndoNames::kMakePoint, &CStageMouse::DoMakePoint);
}

void CStageMouse::MakeLine()
{
    ShapeStep(LvUndoNames::kMakeLine, &CStageMouse::DoMakeLine);
}

void CStageMouse::MakeEllipse(unsigned char circle)
{
    // Both variants carry the same step name; a nonzero circle only picks which change runs.
    ShapeStep(LvUndoNames::kMakeEllipse, circle ? &CStageMouse::DoMakeCircle : &CStageMouse::DoMakeEllipse);
}

// Follows the order of ShapeStep but is written out, because the keys at the current frame are
// added between the tree rebuild and the after record.
void CStageMouse::MakeArea()
{
    CEmitter* e = SelectedEmitter();
    if (e == nullptr)
        return;
    const int index = m_model.m_nCurEmitter;
    e->m_bTreeChanged = 1;
    RecordObject(kKindEmitter, index, kUndoEmitterBefore, 1, LvUndoNames::kMakeArea);
    DoMakeArea(*e);
    m_host.RebuildTree();
    e->AddDataKey(Frame(), kEmWidth, 160);
    e->AddDataKey(Frame(), kEmHeight, 120);
    RecordObject(kKindEmitter, index, kUndoEmitterAfter, 1, LvUndoNames::kMakeArea);
    e->m_bTreeChanged = 0;
    m_host.RedrawStage();
}

void CStageMouse::ToggleCircular(int code)
{
    CEmitter* e = SelectedEmitter();
    if (e == nullptr || e->m_nShape != kShapeEllipse)
        return;
    const int index = m_model.m_nCurEmitter;
    // The step is named after the shape being switched to, so this must be read before m_bCircle
    // changes.
    const char* name = e->m_bCircle ? LvUndoNames::kMakeEllipse : LvUndoNames::kMakeCircle;
    e->m_bTreeChanged = 1;
    RecordObject(kKindEmitter, index, kUndoEmitterBefore, 1, name);
    // code tells which axis leads; anything other than kHitWidthOption counts as the height.
    const bool fromX = code == kHitWidthOption;
    // The leading axis keeps its keys, and the other takes its present value as a single key. With
    // width 60, height 40 and the width leading, the height becomes 60 with one key at frame 0.
    if (!e->m_bCircle)
    {
        e->m_bCircle = 1;
        if (fromX)
        {
            e->m_fHeight = e->m_fWidth;
            SingleKey(*e, e->m_arrHeight, kEmHeight, e->m_fHeight);
        }
        else
        {
            e->m_fWidth = e->m_fHeight;
            SingleKey(*e, e->m_arrWidth, kEmWidth, e->m_fWidth);
        }
    }
    else
    {
        // Going back to an ellipse, the other axis receives copies of the leading axis's keys, so
        // both start with the same animation and can then be edited apart.
        e->m_bCircle = 0;
        if (fromX)
            CopyKeys(e->m_arrWidth, e->m_arrHeight);
        else
            CopyKeys(e->m_arrHeight, e->m_arrWidth);
    }
    m_bSizeDragX = m_bSizeDragY = 0;
    m_host.RebuildTree();
    RecordObject(kKindEmitter, index, kUndoEmitterAfter, 1, name);
    e->m_bTreeChanged = 0;
    m_host.RedrawStage();
}

// ---------------------------------------------------------------------------------------
// Points.

void CStageMouse::LinePointAdd()
{
    // Adds a copy of the selected point and leaves it in add mode. Only the before record is
    // written here; CancelAddedPoint removes it if the point is given up.
    const EKind kind = SelectionKind();
    if (kind == kKindNone || kind == kKindForce)
    {
        m_host.RedrawStage();
        return;
    }
    const int frame = Frame();
    const int index = SelectedIndex(kind);
    CLvObject* object = Lv_StageObjectAt(Layer(), kind, index);
    if (kind == kKindEmitter)
    {
        auto* e = static_cast<CEmitter*>(object);
        e->m_bTreeChanged = 1;
        RecordObject(kind, index, kUndoEmitterBefore, 1, LvUndoNames::kAddPoint);
        e->m_bTreeChanged = 0;
        // A point emitter has to become a line first, with a base point at its own position. This
        // follows the before record, so undo returns the point shape.
        if (e->m_nShape == kShapePoint)
        {
            e->m_nShape = kShapeLine;
            CEmitter::ClearArray(&e->m_arrPoints);
            auto* point = new CEPoint(0, 0);
            point->AddKey(0, 0, 0);
            e->m_arrPoints.Add(point);
            e->m_nSelPoint = 0;
        }
    }
    else
        RecordObject(kind, index, kBefore[kind], 1, LvUndoNames::kAddPoint);
    CLvObArray* points = Lv_PointsOf(kind, object);
    int* sel = Lv_SelPointOf(kind, object);
    // Together with the empty-list case below, this makes the index valid before it is used: -1 on
    // an empty list becomes 0, one point is added, and the cap leaves 0.
    if (*sel < 0)
        *sel = 0;
    if (points->GetSize() == 0)
    {
        auto* point = new CEPoint(0, 0);
        point->AddKey(0, 0, 0);
        points->Add(point);
    }
    *sel = std::min(*sel, points->GetSize() - 1);
    auto* copy = new CEPoint(static_cast<CEPoint*>((*points)[*sel]));
    copy->AddKey(0, copy->m_fX, copy->m_fY);
    copy->AddKey(frame, copy->m_fX, copy->m_fY);
    // The copy goes right behind its source and becomes the selected point: with index 1 of three
    // selected, it lands at index 2 and the old third point moves to 3. CancelAddedPoint relies on
    // this selection.
    points->InsertAt(*sel + 1, copy);
    ++*sel;
    m_bAddPoint = 1;
    m_bKeyAtFrameZero = 1;
    m_host.RebuildTree();
    m_host.RedrawStage();
}

void CStageMouse::LinePointMove()
{
    const EKind kind = SelectionKind();
    if (kind == kKindNone || kind == kKindForce)
        return;
    const int index = SelectedIndex(kind);
    CLvObject* object = Lv_StageObjectAt(Layer(), kind, index);
    CLvObArray* points = Lv_PointsOf(kind, object);
    const int sel = *Lv_SelPointOf(kind, object);
    if (sel < 0 || sel >= points->GetSize())
        return;
    // The mode starts only after the selected index has been checked. No key has been made yet, so
    // m_bNewKey starts cleared.
    m_bMovePoint = 1;
    m_bNewKey = 0;
    RecordObject(kind, index, kBefore[kind], 1, LvUndoNames::kMovePoint);
    const auto* point = static_cast<CEPoint*>((*points)[sel]);
    // These fields hold the point's x and y here, for CancelPointMove to put back.
    m_fDragStartW = point->m_fX;
    m_fDragStartH = point->m_fY;
}

void CStageMouse::LinePointDelete()
{
    const EKind kind = SelectionKind();
    if (kind == kKindNone || kind == kKindForce)
        return;
    const int frame = Frame();
    const int index = SelectedIndex(kind);
    CLvObject* object = Lv_StageObjectAt(Layer(), kind, index);
    CLvObArray* points = Lv_PointsOf(kind, object);
    int* sel = Lv_SelPointOf(kind, object);
    // The count needed before a deletion, so one fewer may remain: an emitter can go down to one
    // point, a deflector to two and a blocker to three.
    const int least = kind == kKindEmitter ? 2 : kind == kKindDeflector ? 3 : 4;
    if (points->GetSize() < least || *sel < 0 || *sel >= points->GetSize())
        return;
    auto* e = kind == kKindEmitter ? static_cast<CEmitter*>(object) : nullptr;
    if (e != nullptr)
        e->m_bTreeChanged = 1;
    RecordObject(kind, index, kBefore[kind], 1, LvUndoNames::kDeletePoint);
    delete (*points)[*sel];
    points->RemoveAt(*sel);
    *sel = std::min(*sel, points->GetSize() - 1);
    if (e != nullptr)
    {
        if (points->GetSize() == 1)
        {
            // The last point becomes the emitter's own position, so nothing moves on the stage.
            const auto* last = static_cast<CEPoint*>((*points)[0]);
            const float dx = last->m_fX, dy = last->m_fY;
            // Every path key is shifted, not just the one at the current frame. With the last
            // point at (40, 0), a key at (100, 50) becomes (140, 50).
            for (int i = 0; i < e->m_arrKeys.GetSize(); ++i)
            {
                Lv_PathKey(e->m_arrKeys, i)->m_fX += dx;
                Lv_PathKey(e->m_arrKeys, i)->m_fY += dy;
            }
            e->m_nShape = kShapePoint;
            CEmitter::ClearArray(&e->m_arrPoints);
            e->m_nSelPoint = -1;
            // Runs after the keys are shifted, so the emitter's present position follows them.
            e->GotoFrame(frame, 1, 1.0f);
        }
        m_host.RebuildTree();
        RecordObject(kind, index, kUndoEmitterAfter, 1, LvUndoNames::kDeletePoint);
        e->m_bTreeChanged = 0;
    }
    else
    {
        RecordObject(kind, index, kAfter[kind], 1, LvUndoNames::kDeletePoint);
        // The blocker's image depends on its outline, so it is brought up to date once the point
        // is gone.
        if (kind == kKindBlocker)
            static_cast<CBlocker*>(object)->UpdateImage();
        m_host.RebuildTree();
    }
    m_host.RedrawStage();
}

// ---------------------------------------------------------------------------------------
// Keys.

void CStageMouse::ToggleKeyLinear()
{
    CLayer* layer = Layer();
    if (layer == nullptr)
        return;
    const int frame = Frame();
    // While the offset path is shown, the command applies to the layer's own key and uses layer
    // records instead of object records.
    if (m_view.bShowOffsetPath)
    {
        CKey* key = layer->GetKey(frame);
        if (key == nullptr)
            return;
        m_undo.SaveLayerForUndo(layer, kUndoLayerBefore, m_model.m_nCurLayer,
                                LvUndoNames::kLayerOffsetChange);
        // Linear and joined are kept opposite: a key turned curved is also joined, and one turned
        // linear is unjoined. The controls are refitted before the after record so that it
        // includes them.
        if (key->m_bLinear)
        {
            key->m_bLinear = 0;
            key->m_bJoined = 1;
            layer->MakeControlsNonlinear();
        }
        else
        {
            key->m_bLinear = 1;
            key->m_bJoined = 0;
            layer->UpdateLinearControls();
        }
        m_undo.SaveLayerForUndo(layer, kUndoLayerAfter, m_model.m_nCurLayer, LvUndoNames::kLayerOffsetChange);
        m_host.SetModified();
        m_host.RedrawStage();
        return;
    }
    const EKind kind = SelectionKind();
    const int index = SelectedIndex(kind);
    // Stays false when the object has no key at this frame, so the document is not marked as
    // modified for nothing.
    bool switched = false;
    Lv_VisitStageObject(kind, Lv_StageObjectAt(layer, kind, index), [&](auto& o) {
        CKey* key = o.GetKey(frame);
        if (key == nullptr)
            return;
        m_pKeyUnderEdit = key;
        // The tangent rules work on the key at the current frame: the key's own, for the edit.
        m_app.m_nCurrentFrame = key->m_nFrame;
        RecordObject(kind, index, kBefore[kind], 1, LvUndoNames::kPositionKeyChange);
        if (key->m_bLinear)
        {
            key->m_bLinear = 0;
            key->m_bJoined = 1;
            o.MakeControlsNonlinear();
        }
        else
        {
            key->m_bLinear = 1;
            key->m_bJoined = 0;
            o.UpdateLinearControls();
        }
        RecordObject(kind, index, kAfter[kind], 1, LvUndoNames::kPositionKeyChange);
        // The real frame must be back before the object is sent to it and its shape refreshed.
        m_app.m_nCurrentFrame = frame;
        Lv_GotoFrameOf(o, frame);
        Lv_ShapeChanged(o);
        switched = true;
    });
    m_app.m_nCurrentFrame = frame;
    if (switched)
    {
        m_host.SetModified();
        m_host.RedrawStage();
    }
}

void CStageMouse::ToggleKeyConnected()
{
    CLayer* layer = Layer();
    if (layer == nullptr)
        return;
    const int frame = Frame();
    if (m_view.bShowOffsetPath)
    {
        if (CKey* key = layer->GetKey(frame))
            key->m_bJoined = 0;
        m_host.SetModified();
        return;
    }
    const EKind kind = SelectionKind();
    const int index = SelectedIndex(kind);
    Lv_VisitStageObject(kind, Lv_StageObjectAt(layer, kind, index), [&](auto& o) {
        CKey* key = o.GetKey(frame);
        if (key == nullptr)
            return;
        RecordObject(kind, index, kBefore[kind], 1, LvUndoNames::kPositionKeyChange);
        m_pKeyUnderEdit = key;
        m_app.m_nCurrentFrame = key->m_nFrame;
        key->m_bJoined = key->m_bJoined ? 0 : 1;
        // Joining refits the controls, while breaking leaves them where they are.
        if (key->m_bJoined)
            o.MakeControlsNonlinear();
        RecordObject(kind, index, kAfter[kind], 1, LvUndoNames::kPositionKeyChange);
    });
    // The visitor leaves the current frame at the key's own, so it is put back here.
    m_app.m_nCurrentFrame = frame;
    m_host.SetModified();
}

// Switches the joined state in either direction. Without a key at the current frame it returns
// before any record is written.
void CStageMouse::LayerOffsetBreak()
{
    CLayer* layer = Layer();
    if (layer == nullptr)
        return;
    const int frame = Frame();
    CKey* key = layer->GetKey(frame);
    if (key == nullptr)
        return;
    m_undo.SaveLayerForUndo(layer, kUndoLayerBefore, m_model.m_nCurLayer, LvUndoNames::kLayerOffsetBreak);
    key->m_bJoined = key->m_bJoined ? 0 : 1;
    // The layer is refreshed between the two records, so the after record is taken from its
    // updated state.
    layer->GotoFrameOffset(frame);
    m_undo.SaveLayerForUndo(layer, kUndoLayerAfter, m_model.m_nCurLayer, LvUndoNames::kLayerOffsetBreak);
    m_host.RedrawStage();
    m_host.InvalidateGraph();
}
