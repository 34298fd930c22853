/*
 * Carries out editing commands on the stage selection: delete, cut, nudge, the start of a drag,
 * stepping through objects or graph keys, and a size lock. The stage commands pack the shared
 * state into an SContext, try emitters, deflectors, blockers and forces in that order, and give
 * the first kind whose current index names an object to a template; LvKind<T> supplies what
 * differs between kinds. Edits in place save a before copy, change the object, then save an after
 * copy. A deletion saves one copy per object instead, and a drag saves its before copies here and
 * leaves the moving to the host.
 */
#include "CEditOperations.h"

#include "CBlocker.h"
#include "CDataKey.h"
#include "CDeflector.h"
#include "CEPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CHostServices.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CStageModel.h"
#include "CUndoBuffer.h"
#include "LvGeometry.h"
#include "LvStageObjects.h"

#include <algorithm>
#include <optional>
#include <type_traits>

namespace
{
// Packs four characters into a command code, first character highest: "left" gives 0x6C656674. The
// array type takes exactly four characters and the terminator, so shorter names are padded with
// spaces, as in "up  ".
constexpr std::int32_t Code(const char (&s)[5])
{
    // Going through unsigned char keeps a character above 127 from being sign-extended over the
    // other bytes, and shifting as unsigned avoids overflow of a signed int.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])));
}

// The over-life rows of the graph: their keys sit on a particle's life, not on frames.
constexpr int kFirstOverLifeProperty = 122;
// Both ends belong to the range; StepGraphKey compares with >= and <=.
constexpr int kLastOverLifeProperty = 128;

// Bounds-checked lookup that turns a missing layer, an index of -1 or an index past the end into
// null. The cast is unchecked, so it relies on LvKind<T>::List holding objects of T.
template <class T>
T* At(CLayer* layer, int index)
{
    if (layer == nullptr)
        return nullptr;
    CLvObArray& list = LvKind<T>::List(*layer);
    return index >= 0 && index < list.GetSize() ? static_cast<T*>(list[index]) : nullptr;
}

// The stage's selected object of the kind, null when its index names none.
template <class T>
T* Selected(CLayer* layer, CStageModel& stage)
{
    return At<T>(layer, LvKind<T>::Current(stage));
}

// The object's selected shape point, null when it has none.
template <class T>
CEPoint* SelectedPoint(T* o)
{
    // Decided at compile time, so a kind without shape points needs no m_arrPoints or m_nSelPoint
    // member. For kinds with points, o is dereferenced and must not be null.
    if constexpr (LvKind<T>::kHasPoints)
    {
        if (o->m_nSelPoint >= 0 && o->m_nSelPoint < o->m_arrPoints.GetSize())
            return static_cast<CEPoint*>(o->m_arrPoints[o->m_nSelPoint]);
    }
    return nullptr;
}

CKey* PathKey(CLvObArray& path, int i)
{
    return static_cast<CKey*>(path[i]);
}

// What the templates need for one command. The layer is looked up once when the command starts and
// may be null: Selected copes with that, but functions that take LvKind<T>::List of it need a real
// layer, which a successful Selected proves.
struct SContext
{
    CLvGlobal& app;
    CStageModel& stage;
    CUndoBuffer& undo;
    IUndoHost& host;
    CLayer* layer;
};

// Every selected object of the kind, recorded as deleted under stepName (one step) and
// deleted; the kind's selection then falls on the first object left.
template <class T>
void DeleteSelectedObjects(SContext& c, const char* stepName = LvKind<T>::kDelete)
{
    CLvObArray& list = LvKind<T>::List(*c.layer);
    // Counting first lets the loop below stop after the last selected object instead of walking
    // the rest of the list.
    int wanted = 0;
    for (int i = 0; i < list.GetSize(); ++i)
        wanted += static_cast<T*>(list[i])->m_bSelected ? 1 : 0;
    int done = 0;
    for (int i = 0; i < list.GetSize() && done < wanted;)
    {
        auto* o = static_cast<T*>(list[i]);
        if (!o->m_bSelected)
        {
            ++i;
            continue;
        }
        // The copy must be taken while the object still exists. The index is the one it has at
        // that moment, after earlier removals: with B and C selected in A B C D, both are recorded
        // at index 1, B with step start 1 and C with 0, so one undo covers both.
        LvKind<T>::Save(c.undo, o, LvKind<T>::kDeleted, i, done == 0 ? 1 : 0, stepName);
        // Delete is given neither object nor index, so the object to delete is made the current
        // one first.
        LvKind<T>::SetCurrent(c.stage, i);
        // The next object has moved into index i.
        LvKind<T>::Delete(c.undo);
        ++done;
    }
    LvKind<T>::SetCurrent(c.stage, list.GetSize() > 0 ? 0 : -1);
}

// The selected shape point of o, as one before/after step.
template <class T>
void DeletePoint(SContext& c, T* o, int index)
{
    // The caller must have checked that o has a valid selected point; index is the place of o in
    // its list, not the point's.
    LvKind<T>::Save(c.undo, o, LvKind<T>::kBefore, index, 1, LvUndoNames::kDeletePoint);
    delete o->m_arrPoints[o->m_nSelPoint];
    o->m_arrPoints.RemoveAt(o->m_nSelPoint);
    // The selection stays at the same index, which is now the following point, and falls back by
    // one if the last was removed: deleting point 3 of 0 to 3 selects 2. An empty list gives -1.
    if (o->m_nSelPoint >= o->m_arrPoints.GetSize())
        o->m_nSelPoint = o->m_arrPoints.GetSize() - 1;
    if constexpr (std::is_same_v<T, CEmitter>)
    {
        if (o->m_arrPoints.GetSize() == 1)
        {
            // A line of one point is a point emitter standing where that point stood.
            auto* last = static_cast<CEPoint*>(o->m_arrPoints[0]);
            o->m_nShape = kShapePoint;
            // The point's offset goes into each path key, so it holds for the whole path and not
            // just the current frame: a point at (10, -5) turns a key at (100, 50) into (110, 45).
            for (int k = 0; k < o->m_arrKeys.GetSize(); ++k)
            {
                PathKey(o->m_arrKeys, k)->m_fX += last->m_fX;
                PathKey(o->m_arrKeys, k)->m_fY += last->m_fY;
            }
            o->m_nSelPoint = -1;
            // Brings the emitter's current state in line with the shifted keys before the after
            // copy is taken.
            o->GotoFrame(c.app.m_nCurrentFrame, 1, 1.0f);
        }
    }
    c.host.RebuildTree();
    LvKind<T>::Save(c.undo, o, LvKind<T>::kAfter, index, 1, LvUndoNames::kDeletePoint);
    LvKind<T>::ShapeChanged(*o);
}

// The path key of o at the current frame, as one before/after step. False when o has no key
// there, a single key, or the frame is 0: nothing happens then.
template <class T>
bool DeletePathKey(SContext& c, T* o, int index)
{
    const int frame = c.app.m_nCurrentFrame;
    CLvObArray& path = LvKind<T>::Path(*o);
    // Checked before the first undo copy, so a refused call leaves no half-recorded step. The path
    // keeps at least one key.
    if (o->GetKey(frame) == nullptr || path.GetSize() <= 1 || frame == 0)
        return false;
    LvKind<T>::Save(c.undo, o, LvKind<T>::kBefore, index, 1, LvUndoNames::kDeletePositionKey);
    int removed = -1;
    for (int k = 0; k < path.GetSize(); ++k)
    {
        if (PathKey(path, k)->m_nFrame == frame)
        {
            delete path[k];
            path.RemoveAt(k);
            removed = k;
            break;
        }
    }
    // A lone key is put on frame 0. With keys at 10 and 30, deleting the one at 10 leaves the
    // other at 0 instead of 30.
    if (path.GetSize() == 1)
        PathKey(path, 0)->m_nFrame = 0;
    if (removed >= 0)
    {
        // The key picked on the stage may have been the one removed; the index and the
        // stage's key pointer are taken again from what is left.
        o->m_nSelKey = -1;
        c.host.SetSelectedPathKey(o->GetKey(frame));
        // The control update is run at the key before the gap, or at the first key if the removed
        // one was first. With keys at 0, 10, 20 and 30, deleting 20 (index 2) gives index 1, frame
        // 10.
        const int around = std::max(removed - 1, 0);
        c.app.m_nCurrentFrame = PathKey(path, around)->m_nFrame;
        o->UpdateLinearControls();
        // The current frame was changed just for the call above, which takes no frame argument;
        // the user's frame must be back before GotoFrame and the redraws.
        c.app.m_nCurrentFrame = frame;
    }
    LvKind<T>::GotoFrame(*o, frame);
    LvKind<T>::ShapeChanged(*o);
    c.host.InvalidateGraph();
    LvKind<T>::Save(c.undo, o, LvKind<T>::kAfter, index, 1, LvUndoNames::kDeletePositionKey);
    return true;
}

// Moves o by (dx, dy): its whole path, or its position keyed at the current frame.
template <class T>
void MoveObject(SContext& c, T* o, int dx, int dy, bool wholePath)
{
    o->m_fX += static_cast<float>(dx);
    o->m_fY += static_cast<float>(dy);
    if (wholePath)
    {
        // Shifting each key by the same amount keeps the path's shape and adds no key.
        CLvObArray& path = LvKind<T>::Path(*o);
        for (int k = 0; k < path.GetSize(); ++k)
        {
            PathKey(path, k)->m_fX += static_cast<float>(dx);
            PathKey(path, k)->m_fY += static_cast<float>(dy);
        }
        return;
    }
    const int frame = c.app.m_nCurrentFrame;
    // The position is stored as a key at this frame, so the other keys keep their positions. The
    // key is then fetched again, because the host has to be told which one is picked.
    o->AddKey(frame, o->m_fX, o->m_fY);
    CKey* key = o->GetKey(frame);
    c.host.SetSelectedPathKey(key);
    if (key != nullptr)
        o->UpdateLinearControls();
}

// Each selected object of the kind with its index; the first of them starts the undo step.
template <class T, class Fn>
void ForEachSelected(SContext& c, Fn&& fn)
{
    CLvObArray& list = LvKind<T>::List(*c.layer);
    // Passed as 1 for the first selected object and 0 for later ones, which is how several objects
    // end up in one undo step.
    int stepStart = 1;
    for (int i = 0; i < list.GetSize(); ++i)
    {
        auto* each = static_cast<T*>(list[i]);
        if (!each->m_bSelected)
            continue;
        fn(each, i, stepStart);
        stepStart = 0;
    }
}

// A selected shape point takes precedence: then just that point of the current object moves, and
// wholePath has no effect. Otherwise each selected object of the kind moves. The current object
// must exist.
template <class T>
void NudgeKind(SContext& c, int dx, int dy, bool wholePath)
{
    const int current = LvKind<T>::Current(c.stage);
    T* o = At<T>(c.layer, current);
    if (CEPoint* point = SelectedPoint(o))
    {
        LvKind<T>::Save(c.undo, o, LvKind<T>::kBefore, current, 1, LvUndoNames::kNudgePoint);
        // The point lives in the object's turned frame; the step is on the stage.
        float rx = 0, ry = 0;
        // Turning the step by the negative of the object's angle cancels the object's own
        // rotation, so an arrow key moves the point along the stage's axes even on a turned
        // object.
        Lv_RotatePoint(static_cast<float>(dx), static_cast<float>(dy), -o->m_fAngle, rx, ry);
        point->m_fX += rx;
        point->m_fY += ry;
        point->AddKey(c.app.m_nCurrentFrame, point->m_fX, point->m_fY);
        LvKind<T>::ShapeChanged(*o);
        LvKind<T>::Save(c.undo, o, LvKind<T>::kAfter, current, 1, LvUndoNames::kNudgePoint);
        return;
    }
    ForEachSelected<T>(c, [&](T* each, int i, int stepStart) {
        LvKind<T>::Save(c.undo, each, LvKind<T>::kBefore, i, stepStart, LvKind<T>::kNudge);
        MoveObject(c, each, dx, dy, wholePath);
        LvKind<T>::Save(c.undo, each, LvKind<T>::kAfter, i, stepStart, LvKind<T>::kNudge);
    });
}

// Saves the before copies and gives the host the starting position, of the point or of the current
// object. The after copies are not taken here, since nothing has moved yet. The current object
// must exist.
template <class T>
void StartMoveOf(SContext& c)
{
    const int current = LvKind<T>::Current(c.stage);
    T* o = At<T>(c.layer, current);
    if (CEPoint* point = SelectedPoint(o))
    {
        LvKind<T>::Save(c.undo, o, LvKind<T>::kBefore, current, 1, LvUndoNames::kMovePoint);
        c.host.StartPointMove(point->m_fX, point->m_fY);
        return;
    }
    ForEachSelected<T>(c, [&](T* each, int i, int stepStart) {
        LvKind<T>::Save(c.undo, each, LvKind<T>::kBefore, i, stepStart, LvKind<T>::kMove);
    });
    c.host.StartObjectMove(o->m_fX, o->m_fY);
}

// With a shape point selected, steps through the points of that object; otherwise through the
// objects of the kind, wrapping at both ends.
template <class T>
void StepSelectionOf(SContext& c, int step)
{
    T* o = Selected<T>(c.layer, c.stage);
    if constexpr (LvKind<T>::kHasPoints)
    {
        if (SelectedPoint(o) != nullptr)
        {
            const int n = o->m_arrPoints.GetSize();
            // Adding n keeps the left side from going negative for a step of -1: with 4 points and
            // point 0 selected, (0 - 1 + 4) % 4 gives 3.
            o->m_nSelPoint = (o->m_nSelPoint + step + n) % n;
            c.host.SelectLayer(c.stage.m_nCurLayer, LvKind<T>::kPointRow);
            return;
        }
    }
    const int n = LvKind<T>::List(*c.layer).GetSize();
    if (n < 2)
        return;
    const int current = (LvKind<T>::Current(c.stage) + step + n) % n;
    LvKind<T>::SetCurrent(c.stage, current);
    // The index is also kept in the layer itself, apart from the stage's current index, so the two
    // must be set together.
    LvKind<T>::Remembered(*c.layer) = current;
    LvKind<T>::Select(*c.layer, current, 1);
    c.host.SelectLayer(c.stage.m_nCurLayer, -1);
}

// The frame of a graphed key: path keys and value keys have one.
std::optional<int> KeyFrame(CLvObject* key)
{
    if (auto* k = dynamic_cast<CKey*>(key))
        return k->m_nFrame;
    if (auto* k = dynamic_cast<CDataKey*>(key))
        return k->m_nFrame;
    // Also the result for a null entry; StepGraphKey skips such entries.
    return std::nullopt;
}
} // namespace

// Turns an arrow or nudge command into a step of one unit. Up is -1 because y grows downwards on
// the stage; a command not listed gives (0, 0).
void Lv_NudgeStep(std::int32_t command, int& dx, int& dy)
{
    dx = dy = 0;
    if (command == Code("left") || command == Code("nudL"))
        dx = -1;
    else if (command == Code("righ") || command == Code("nudR"))
        dx = 1;
    else if (command == Code("up  ") || command == Code("nudU"))
        dy = -1;
    else if (command == Code("down") || command == Code("nudD"))
        dy = 1;
}

CEditOperations::CEditOperations(CLvGlobal& app, CStageModel& stage, CUndoBuffer& undo, IUndoHost& host)
    : m_app(app), m_stage(stage), m_undo(undo), m_host(host)
{
}

// May be null when there is no current layer; callers check it or go through Selected.
CLayer* CEditOperations::Layer() const
{
    return m_stage.GetCurrentLayer();
}

void CEditOperations::Finish()
{
    m_host.SetModified();
    m_host.UpdateToolbarButtons();
    m_host.RedrawStage();
}

void CEditOperations::EditEmitterDelete()
{
    // A drag works on the selected object or point, which must not disappear under it.
    if (m_host.IsStageDragging())
        return;
    SContext c{m_app, m_stage, m_undo, m_host, Layer()};
    if (auto* e = Selected<CEmitter>(c.layer, m_stage))
    {
        // Emitters need no minimum number of points here, because DeletePoint turns a line left
        // with one point into a point emitter.
        if (SelectedPoint(e) != nullptr)
            DeletePoint(c, e, m_stage.m_nCurEmitter);
        else
            DeleteSelectedObjects<CEmitter>(c);
    }
    else if (auto* d = Selected<CDeflector>(c.layer, m_stage))
    {
        // A point goes only while more than kMinPoints are there. At the minimum the shape could
        // not lose another, so the command deletes the selected objects instead.
        if (d->m_arrPoints.GetSize() > LvKind<CDeflector>::kMinPoints && SelectedPoint(d) != nullptr)
            DeletePoint(c, d, m_stage.m_nCurDeflector);
        else
            DeleteSelectedObjects<CDeflector>(c);
    }
    else if (auto* b = Selected<CBlocker>(c.layer, m_stage))
    {
        if (b->m_arrPoints.GetSize() > LvKind<CBlocker>::kMinPoints && SelectedPoint(b) != nullptr)
            DeletePoint(c, b, m_stage.m_nCurBlocker);
        else
            DeleteSelectedObjects<CBlocker>(c);
    }
    else if (Selected<CForce>(c.layer, m_stage) != nullptr)
    {
        DeleteSelectedObjects<CForce>(c);
    }
    Finish();
}

// Removes whole objects even when a shape point is selected, unlike EditEmitterDelete. The result
// tells which kind was cut: 0 emitters, 1 deflectors, 2 blockers, 3 forces, -1 nothing.
int CEditOperations::CutSelectedObjects()
{
    SContext c{m_app, m_stage, m_undo, m_host, Layer()};
    if (Selected<CEmitter>(c.layer, m_stage) != nullptr)
    {
        DeleteSelectedObjects<CEmitter>(c, LvKind<CEmitter>::kCut);
        return 0;
    }
    if (Selected<CDeflector>(c.layer, m_stage) != nullptr)
    {
        DeleteSelectedObjects<CDeflector>(c, LvKind<CDeflector>::kCut);
        return 1;
    }
    if (Selected<CBlocker>(c.layer, m_stage) != nullptr)
    {
        DeleteSelectedObjects<CBlocker>(c, LvKind<CBlocker>::kCut);
        return 2;
    }
    if (Selected<CForce>(c.layer, m_stage) != nullptr)
    {
        DeleteSelectedObjects<CForce>(c, LvKind<CForce>::kCut);
        return 3;
    }
    return -1;
}

void CEditOperations::EditEmitterDeleteKey()
{
    SContext c{m_app, m_stage, m_undo, m_host, Layer()};
    const int frame = m_app.m_nCurrentFrame;
    // A selected offset row comes before any selected object, as in Nudge.
    if (m_host.IsOffsetRowSelected() && c.layer != nullptr)
    {
        CLayer* l = c.layer;
        CKey* key = l->GetKey(frame);
        // The same rules as for object paths: the key must sit exactly on this frame, must not be
        // the last one left, and frame 0 is refused.
        if (key == nullptr || key->m_nFrame != frame || l->m_arrOffsetKeys.GetSize() <= 1 || frame == 0)
            return;
        m_undo.SaveLayerForUndo(l, kUndoLayerBefore, m_stage.m_nCurLayer, LvUndoNames::kDeleteLayerOffsetKey);
        for (int k = 0; k < l->m_arrOffsetKeys.GetSize(); ++k)
        {
            if (PathKey(l->m_arrOffsetKeys, k)->m_nFrame == frame)
            {
                delete l->m_arrOffsetKeys[k];
                l->m_arrOffsetKeys.RemoveAt(k);
                break;
            }
        }
        if (l->m_arrOffsetKeys.GetSize() == 1)
            PathKey(l->m_arrOffsetKeys, 0)->m_nFrame = 0;
        // Recomputes the layer's offset from the remaining keys, before the after copy records it.
        l->GotoFrameOffset(frame);
        m_host.InvalidateGraph();
        m_undo.SaveLayerForUndo(l, kUndoLayerAfter, m_stage.m_nCurLayer, LvUndoNames::kDeleteLayerOffsetKey);
    }
    else if (auto* e = Selected<CEmitter>(c.layer, m_stage))
    {
        // A refused deletion returns before Finish, so the document is not marked as modified.
        if (!DeletePathKey(c, e, m_stage.m_nCurEmitter))
            return;
    }
    else if (auto* d = Selected<CDeflector>(c.layer, m_stage))
    {
        if (!DeletePathKey(c, d, m_stage.m_nCurDeflector))
            return;
    }
    else if (auto* b = Selected<CBlocker>(c.layer, m_stage))
    {
        if (!DeletePathKey(c, b, m_stage.m_nCurBlocker))
            return;
    }
    else if (auto* f = Selected<CForce>(c.layer, m_stage))
    {
        if (!DeletePathKey(c, f, m_stage.m_nCurForce))
            return;
    }
    Finish();
}

void CEditOperations::Nudge(int dx, int dy)
{
    SContext c{m_app, m_stage, m_undo, m_host, Layer()};
    // With the command key held, objects move along with their whole path instead of getting a key
    // at the current frame. Layer offsets and shape points ignore it.
    const bool wholePath = IsPressed(kCommandKeyCode);
    if (c.layer != nullptr && m_host.IsOffsetRowSelected())
    {
        m_undo.SaveLayerForUndo(c.layer, kUndoLayerBefore, m_stage.m_nCurLayer,
                                LvUndoNames::kNudgeLayerOffset);
        // Receives the step itself, not a resulting position, unlike AddKey in MoveObject.
        c.layer->AddKey2(m_app.m_nCurrentFrame, static_cast<float>(dx), static_cast<float>(dy));
        m_undo.SaveLayerForUndo(c.layer, kUndoLayerAfter, m_stage.m_nCurLayer,
                                LvUndoNames::kNudgeLayerOffset);
    }
    else if (Selected<CEmitter>(c.layer, m_stage) != nullptr)
        NudgeKind<CEmitter>(c, dx, dy, wholePath);
    else if (Selected<CDeflector>(c.layer, m_stage) != nullptr)
        NudgeKind<CDeflector>(c, dx, dy, wholePath);
    else if (Selected<CBlocker>(c.layer, m_stage) != nullptr)
        NudgeKind<CBlocker>(c, dx, dy, wholePath);
    else if (Selected<CForce>(c.layer, m_stage) != nullptr)
        NudgeKind<CForce>(c, dx, dy, wholePath);
    // The after copies were taken with the nudge done: the action's end need not take them again.
    m_undo.CloseCommand();
    m_host.RedrawStage();
    m_host.SetModified();
}

void CEditOperations::OnMove()
{
    if (!m_host.IsSelectToolOn())
        return;
    SContext c{m_app, m_stage, m_undo, m_host, Layer()};
    if (Selected<CEmitter>(c.layer, m_stage) != nullptr)
        StartMoveOf<CEmitter>(c);
    else if (Selected<CDeflector>(c.layer, m_stage) != nullptr)
        StartMoveOf<CDeflector>(c);
    else if (Selected<CBlocker>(c.layer, m_stage) != nullptr)
        StartMoveOf<CBlocker>(c);
    else if (Selected<CForce>(c.layer, m_stage) != nullptr)
        StartMoveOf<CForce>(c);
    else
        m_host.ForgetMoveKey();
}

void CEditOperations::StepSelection(int step)
{
    SContext c{m_app, m_stage, m_undo, m_host, Layer()};
    if (Selected<CEmitter>(c.layer, m_stage) != nullptr)
        StepSelectionOf<CEmitter>(c, step);
    else if (Selected<CDeflector>(c.layer, m_stage) != nullptr)
        StepSelectionOf<CDeflector>(c, step);
    else if (Selected<CBlocker>(c.layer, m_stage) != nullptr)
        StepSelectionOf<CBlocker>(c, step);
    else if (Selected<CForce>(c.layer, m_stage) != nullptr)
        StepSelectionOf<CForce>(c, step);
    m_host.RedrawStage();
}

void CEditOperations::StepGraphKey(bool next)
{
    // The list of keys the graph currently shows; null when there is none to step through.
    CLvObArray* keys = m_app.m_pGraphKeys;
    if (keys == nullptr)
        return;
    const int count = keys->GetSize();
    // Over-life keys have no frame to go to, so stepping moves the key index and leaves the
    // current frame alone.
    if (m_app.m_nGraphProperty >= kFirstOverLifeProperty && m_app.m_nGraphProperty <= kLastOverLifeProperty)
    {
        const int index = m_host.GetGraphKeyIndex();
        if (next && index < count - 1)
            m_host.SetGraphKeyIndex(index + 1);
        else if (!next && index > 0)
            m_host.SetGraphKeyIndex(std::min(index, count) - 1);
    }
    else
    {
        const int frame = m_app.m_nCurrentFrame;
        int found = -1;
        // Relies on keys sorted by frame. Forward stops at the first later key; backward runs on
        // and keeps the last earlier one. With keys at 0, 10 and 20 and frame 15, next finds index
        // 2 and previous index 1.
        for (int i = 0; i < count; ++i)
        {
            const std::optional<int> f = KeyFrame((*keys)[i]);
            if (!f)
                continue;
            if (next && *f > frame)
            {
                found = i;
                break;
            }
            if (!next && *f < frame)
                found = i;
        }
        if (found >= 0)
        {
            // Safe to dereference, since found is set just for keys that have a frame.
            const int to = *KeyFrame((*keys)[found]);
            m_app.m_nCurrentFrame = to;
            m_host.ShowFrame(to);
            m_host.SetGraphKeyIndex(found);
        }
    }
    m_host.InvalidateGraph();
}

// Toggles the size lock of an emitter type, or of one of its particle types when particleType is
// not -1. An emitterType of -1 means the emitter's own type. All refusals come before the first
// undo copy.
void CEditOperations::LockAspect(CEmitter* emitter, int toY, int particleType, int emitterType)
{
    // The undo copies need the emitter's index, so it must be in the current layer; an emitter
    // from elsewhere is refused.
    CLayer* layer = Layer();
    int index = -1;
    for (int i = 0; layer != nullptr && i < layer->m_arrEmitters.GetSize(); ++i)
        if (layer->m_arrEmitters[i] == emitter)
            index = i;
    if (emitter == nullptr || index < 0)
        return;
    CEmitterType* target = emitter->m_pEmitterType;
    // Only a super emitter has types to choose from. For others emitterType is forced to -1 below,
    // so CopySizeData works on the same type whose lock is toggled.
    if (emitter->m_bSuperEmitter && emitterType != -1)
    {
        target = emitterType >= 0 && emitterType < emitter->m_arrEmitterTypes.GetSize()
                     ? static_cast<CEmitterType*>(emitter->m_arrEmitterTypes[emitterType])
                     : nullptr;
    }
    else
        emitterType = -1;
    if (target == nullptr)
        return;
    int* locked = &target->m_bSizeLocked;
    if (particleType != -1)
    {
        if (particleType < 0 || particleType >= target->m_arrParticleTypes.GetSize())
            return;
        locked = &static_cast<CEmParticleType*>(target->m_arrParticleTypes[particleType])->m_bSizeLocked;
    }
    // Both copies carry the mark, so undoing the step rebuilds the rows that show the lock.
    emitter->m_bTreeChanged = 1;
    m_undo.SaveEmitterForUndo(emitter, kUndoEmitterBefore, index, 1, LvUndoNames::kLockAspect);
    // Sizes are copied when the lock goes on, not when it comes off, and between the two undo
    // copies, so undoing the lock also brings back the old sizes.
    if (*locked == 0)
        emitter->CopySizeData(toY, particleType, emitterType);
    *locked = *locked == 0 ? 1 : 0;
    m_undo.SaveEmitterForUndo(emitter, kUndoEmitterAfter, index, 1, LvUndoNames::kLockAspect);
    emitter->m_bTreeChanged = 0;
}
