// The contextual click: it ends a pointer-following mode (finishing a polygon, cancelling a
// point move, an added point or a Move) or selects the object under the pointer and names
// the menu for it. Position recording: arming, starting, ending.
#include "CStageMouse.h"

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

void AbandonStep(CUndoBuffer& undo, int kind)
{
    switch (kind)
    {
    case CStageMouse::kKindEmitter:
        undo.RemoveEmitterForUndo();
        break;
    case CStageMouse::kKindDeflector:
        undo.RemoveDeflectorForUndo();
        break;
    case CStageMouse::kKindBlocker:
        undo.RemoveBlockerForUndo();
        break;
    case CStageMouse::kKindForce:
        undo.RemoveForceForUndo();
        break;
    default:
        break;
    }
}

} // namespace

// The modes are tested before the playback and layer checks, so a contextual click ends a running
// mode in either case. A return of 0 means that the click was used up by ending a mode; the other
// returns name a menu.
short CStageMouse::DecideWhichMenu(QPoint pt)
{
    m_nMenuClickH = pt.x();
    m_nMenuClickV = pt.y();
    CLayer* layer = Layer();
    const QPoint stage = ClickToStage(pt);
    const QPoint p = StageToLayer(stage, true);
    if (m_bPolygonMode)
    {
        FinishPolygon(false);
        m_host.RedrawStage();
        m_host.UpdateToolbarButtons();
        return 0;
    }
    if (m_bMovePoint)
    {
        CancelPointMove();
        return 0;
    }
    if (m_bAddPoint)
    {
        CancelAddedPoint();
        return 0;
    }
    if (m_bMoveMode)
    {
        CancelMove();
        return 0;
    }
    // From here on layer is known to be non-null, which the hit tests below rely on.
    if (m_bTracking || m_app.m_bPlaying || layer == nullptr)
        return kMenuStage;
    if (m_view.bShowOffsetPath)
    {
        // The layer's offset is added to the point before the hit test, with its fraction cut
        // toward zero: p.x of 100 with an offset of 12.7 gives 112.
        const QPoint back(p.x() + static_cast<int>(layer->m_fOffsetX),
                          p.y() + static_cast<int>(layer->m_fOffsetY));
        // The offset menu needs both a hit and a key at the current frame; a hit without a key
        // still gives the stage menu.
        if (layer->Select(CLvPoint{back.x(), back.y()}) != kHitNone && layer->GetKey(Frame()) != nullptr)
            return kMenuLayerOffset;
        return kMenuStage;
    }
    const CLvPoint hitPt{p.x(), p.y()};
    // Only an editable layer lets the click change the selection. On any other layer the tests
    // further down still run against what was selected before.
    if (layer->m_bEditable)
    {
        bool hit = false;
        // Kinds are searched from emitter to force and each list from index 0. The first hit sets
        // hit, which stops both loops, so of two overlapping objects the earlier one in this order
        // wins.
        for (int kind = kKindEmitter; kind <= kKindForce && !hit; ++kind)
        {
            CLvObArray& list = Lv_StageObjects(*layer, kind);
            for (int i = 0; i < list.GetSize() && !hit; ++i)
            {
                int code = 0;
                Lv_VisitStageObject(kind, list[i], [&](auto& o) { code = o.Select(hitPt); });
                if (code == kHitNone)
                    continue;
                hit = true;
                SelectOnly(m_model.m_nCurLayer, static_cast<EKind>(kind), i, false);
                m_host.SelectLayer(m_model.m_nCurLayer, -1);
                m_host.RedrawStage();
            }
        }
    }
    // The selection is hit-tested afresh, because it may be older than this click. A selected
    // emitter that is missed does not settle the menu; the other kinds are still asked.
    if (CEmitter* e = SelectedEmitter(); e != nullptr && e->Select(hitPt) != kHitNone)
        return kMenuEmitter;
    // The first of these kinds that has a selected object decides, hit or miss, since the body
    // returns. With a deflector selected and missed, the answer is kMenuStage and blockers and
    // forces are not looked at.
    for (int kind = kKindDeflector; kind <= kKindForce; ++kind)
    {
        CLvObject* object = Lv_StageObjectAt(layer, kind, SelectedIndex(static_cast<EKind>(kind)));
        if (object == nullptr)
            continue;
        int code = 0;
        Lv_VisitStageObject(kind, object, [&](auto& o) { code = o.Select(hitPt); });
        return code != kHitNone ? kMenuObject : kMenuStage;
    }
    return kMenuStage;
}

// Counterpart of LinePointMove: m_fDragStartW and m_fDragStartH hold the point's x and y from
// before the move, and the before record written there is dropped here.
void CStageMouse::CancelPointMove()
{
    m_bMovePoint = 0;
    const EKind kind = SelectionKind();
    const int frame = Frame();
    if (kind != kKindNone && kind != kKindForce)
    {
        AbandonStep(m_undo, kind);
        CLvObject* object = Lv_StageObjectAt(Layer(), kind, SelectedIndex(static_cast<EKind>(kind)));
        CLvObArray* points = Lv_PointsOf(kind, object);
        const int sel = *Lv_SelPointOf(kind, object);
        if (sel >= 0 && sel < points->GetSize())
        {
            auto* point = static_cast<CEPoint*>((*points)[sel]);
            point->m_fX = m_fDragStartW;
            point->m_fY = m_fDragStartH;
            // A key that the move itself created is deleted; otherwise the starting position is
            // written at the current frame.
            if (m_bNewKey)
                point->DeleteKey(frame);
            else
                point->AddKey(frame, m_fDragStartW, m_fDragStartH);
            Lv_VisitStageObject(kind, object, [](auto& o) { Lv_ShapeChanged(o); });
        }
    }
    m_host.RedrawStage();
    // Left set, this flag could make a later cancel delete a key that had existed before its move.
    m_bNewKey = 0;
    m_host.UpdateToolbarButtons();
}

// Takes back LinePointAdd, which leaves the new point selected, so the selected index is the one
// to remove.
void CStageMouse::CancelAddedPoint()
{
    m_bAddPoint = 0;
    m_bKeyAtFrameZero = 0;
    const EKind kind = SelectionKind();
    if (kind != kKindNone && kind != kKindForce)
    {
        CLvObject* object = Lv_StageObjectAt(Layer(), kind, SelectedIndex(static_cast<EKind>(kind)));
        CLvObArray* points = Lv_PointsOf(kind, object);
        int* sel = Lv_SelPointOf(kind, object);
        if (*sel >= 0 && *sel < points->GetSize())
        {
            // The array holds plain pointers, so the point is deleted before its slot goes. The
            // index is then capped: removing index 2 of three points selects index 1, and an
            // emptied list gives -1.
            delete (*points)[*sel];
            points->RemoveAt(*sel);
            *sel = std::min(*sel, points->GetSize() - 1);
        }
        AbandonStep(m_undo, kind);
        Lv_VisitStageObject(kind, object, [](auto& o) { Lv_ShapeChanged(o); });
        // A point emitter was given a base point and a copy by LinePointAdd. With the copy gone
        // one point is left, so the shape returns to point and SetShape clears the list.
        if (kind == kKindEmitter && points->GetSize() < 2)
            SetShape(kShapePoint);
        m_host.RebuildTree();
    }
    m_host.RedrawStage();
    m_host.UpdateToolbarButtons();
}

void CStageMouse::CancelMove()
{
    m_bMoveMode = 0;
    CLayer* layer = Layer();
    const EKind kind = SelectionKind();
    const int frame = Frame();
    if (layer != nullptr && kind != kKindNone)
    {
        const int primary = SelectedIndex(static_cast<EKind>(kind));
        CLvObArray& list = Lv_StageObjects(*layer, kind);
        // Only the primary object's starting position is stored. Its shift is worked out first and
        // then taken off the other selected objects: a primary key at (130, 90) that started at
        // (100, 80) gives 30 and 10, so another key at (250, 40) returns to (220, 30).
        float dx = 0, dy = 0;
        // The key the Move wrote at the current frame goes back: deleted when the Move made it,
        // else returned to where it was.
        const auto restore = [&](auto& o, bool isPrimary) {
            CLvObArray& path = Lv_PathOf(o);
            const int k = Lv_PathIndexAt(path, frame);
            if (k >= 0)
            {
                if (m_bNewKey)
                {
                    delete path[k];
                    path.RemoveAt(k);
                    // A path reduced to a single key keeps that key at frame 0, whatever frame it
                    // had.
                    if (path.GetSize() == 1)
                        Lv_PathKey(path, 0)->m_nFrame = 0;
                    m_host.InvalidateGraph();
                }
                else
                {
                    CKey* key = Lv_PathKey(path, k);
                    if (isPrimary)
                    {
                        dx = key->m_fX - m_fDragStartW;
                        dy = key->m_fY - m_fDragStartH;
                    }
                    key->m_fX -= dx;
                    key->m_fY -= dy;
                }
            }
            if (path.GetSize() > 0)
            {
                // UpdateLinearControls works at the application's current frame, so that is moved
                // briefly to the preceding key and then put back. With k at 2 the key at index 1
                // is used; with k at 0, or no key found, index 0.
                const int before = k > 0 ? k - 1 : 0;
                m_app.m_nCurrentFrame = Lv_PathKey(path, std::min(before, path.GetSize() - 1))->m_nFrame;
                o.UpdateLinearControls();
                m_app.m_nCurrentFrame = frame;
            }
            Lv_GotoFrameOf(o, frame);
            Lv_ShapeChanged(o);
        };
        if (CLvObject* object = Lv_StageObjectAt(layer, kind, primary))
            Lv_VisitStageObject(kind, object, [&](auto& o) { restore(o, true); });
        AbandonStep(m_undo, kind);
        for (int i = 0; i < list.GetSize(); ++i)
        {
            // The primary has been restored already; a second pass would take the shift off it
            // twice.
            if (i == primary)
                continue;
            Lv_VisitStageObject(kind, list[i], [&](auto& o) {
                if (o.m_bSelected)
                    restore(o, false);
            });
        }
    }
    m_bNewKey = 0;
    m_host.RedrawStage();
    m_host.UpdateToolbarButtons();
}

// ---------------------------------------------------------------------------------------
// Position recording.

void CStageMouse::OnRecordPosition()
{
    CLayer* layer = Layer();
    CEmitter* e =
        static_cast<CEmitter*>(Lv_StageObjectAt(layer, kKindEmitter, layer ? layer->m_nSelEmitter : -1));
    // Choosing the command again on the armed emitter disarms it and gives the curved-keys setting
    // back.
    if (e != nullptr && e == m_pRecordMarked)
    {
        m_pRecordMarked = nullptr;
        m_view.bRecordArmed = 0;
        m_app.m_bPathKeysCurved = m_bSavedKeysCurved;
        return;
    }
    // Recording keys one emitter; without a valid selected one there is nothing to arm.
    if (e == nullptr || m_view.bRecording)
        return;
    // Any answer other than 101 leaves the arming state untouched.
    if (m_host.AskUser("L-Click in stage window starts recording.\n\nL-Click again to stop recording.") !=
        101)
        return;
    // When arming moves from one emitter to another, the setting is restored before it is saved
    // again. Otherwise the 0 forced by the first arming would be saved and the user's value lost.
    if (m_view.bRecordArmed)
        m_app.m_bPathKeysCurved = m_bSavedKeysCurved;
    m_pRecordMarked = e;
    m_view.bRecordArmed = 1;
    m_bSavedKeysCurved = m_app.m_bPathKeysCurved;
    m_app.m_bPathKeysCurved = 0;
}

void CStageMouse::StartRecording(QPoint layerPt)
{
    CLayer* layer = Layer();
    CEmitter* e = SelectedEmitter();
    if (e == nullptr && layer != nullptr &&
        Lv_StageObjectAt(layer, kKindEmitter, layer->m_nSelEmitter) != nullptr)
    {
        // The undo records and EndEmitterRecord go by the model's current emitter, so the layer's
        // selected one is made current first.
        m_model.SetCurEmitter(layer->m_nSelEmitter);
        e = SelectedEmitter();
    }
    if (e == nullptr)
    {
        // The armed emitter is gone: disarm rather than record nothing.
        m_view.bRecordArmed = 0;
        m_pRecordMarked = nullptr;
        m_app.m_bPathKeysCurved = m_bSavedKeysCurved;
        return;
    }
    const int frame = Frame();
    m_view.bRecording = 1;
    m_view.nRecordX = layerPt.x();
    m_view.nRecordY = layerPt.y();
    m_bSavedLoop = m_app.m_bLoop;
    m_app.m_bLoop = 0;
    // Recorded before any key is deleted, so that undo can bring back the whole earlier path.
    RecordObject(kKindEmitter, m_model.m_nCurEmitter, kUndoEmitterBefore, 1, LvUndoNames::kRecordPosition);
    // Keys from the current frame onward give way to the recording; earlier ones stay. With keys
    // at 0, 10, 20 and 30 and a start at frame 15, those at 0 and 10 remain. Walking backwards
    // keeps RemoveAt from shifting entries not yet visited.
    for (int i = e->m_arrKeys.GetSize() - 1; i >= 0; --i)
        if (Lv_PathKey(e->m_arrKeys, i)->m_nFrame >= frame)
        {
            delete e->m_arrKeys[i];
            e->m_arrKeys.RemoveAt(i);
        }
    e->m_nSelKey = -1;
    e->AddKey(frame, static_cast<float>(layerPt.x()), static_cast<float>(layerPt.y()));
    m_nRecordStartFrame = frame;
    // Comes last, so that the first key and the start frame are in place before playback advances.
    m_host.TogglePlayback();
}

void CStageMouse::EndEmitterRecord()
{
    m_view.bRecordArmed = 0;
    m_view.bRecording = 0;
    m_app.m_bLoop = m_bSavedLoop;
    // The call is a toggle, so it is made only while playing; otherwise it would start playback
    // again.
    if (m_app.m_bPlaying)
        m_host.TogglePlayback();
    if (CEmitter* e = SelectedEmitter())
    {
        // Smoothing runs before the after record, so that redo returns the smoothed path.
        m_host.RunSmoothing(*e, m_nRecordStartFrame);
        RecordObject(kKindEmitter, m_model.m_nCurEmitter, kUndoEmitterAfter, 1, LvUndoNames::kRecordPosition);
    }
    m_pRecordMarked = nullptr;
    m_app.m_bPathKeysCurved = m_bSavedKeysCurved;
    m_host.SetModified();
    m_host.RedrawStage();
    m_host.DoSelect();
}
