// Clicks on the stage: what a click means in each editing state, the hit walk over the layers,
// the release that closes the click's undo step, and placing new objects.
#include "CStageMouse.h"

#include "CDataKey.h"
#include "CEPoint.h"
#include "CEmParticleType.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CKey.h"
#include "CLvGlobal.h"
#include "CSceneEdits.h"
#include "CStageModel.h"
#include "LvStageObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>

namespace
{

// The tables are filled at compile time from the LvKind traits and indexed by kind. RecordSelected
// compares against the before entry to find out whether a step is open.
constexpr auto kBeforeAction = Lv_KindTable([](auto k) { return decltype(k)::kBefore; });
constexpr auto kAfterAction = Lv_KindTable([](auto k) { return decltype(k)::kAfter; });
constexpr auto kMoveName = Lv_KindTable([](auto k) { return decltype(k)::kMove; });

// Hierarchy property rows a hit selects.
constexpr int kRowEmitterWidth = 17;
constexpr int kRowEmitterHeight = 18;

bool IsOptionHit(int code)
{
    return code == kHitInTangentOption || code == kHitOutTangentOption;
}

} // namespace

CStageMouse::CStageMouse(CLvGlobal& app, CStageModel& model, IStageMouseHost& host,
                         const SStageViewState& view)
    : m_app(app), m_model(model), m_host(host), m_view(view), m_undo(app, model, host)
{
}

CLayer* CStageMouse::Layer() const
{
    // Asked of the model each time, as a click can make another layer current. It can be null, and
    // the callers that dereference it directly rely on a test made earlier.
    return m_model.GetCurrentLayer();
}

int CStageMouse::Frame() const
{
    return m_app.m_nCurrentFrame;
}

CEmitter* CStageMouse::SelectedEmitter() const
{
    // The cast is right because the kind passed in fixes the object's type. SelectionKind relies
    // on a null here to mean that nothing of this kind is selected.
    return static_cast<CEmitter*>(Lv_StageObjectAt(Layer(), kKindEmitter, m_model.m_nCurEmitter));
}
CDeflector* CStageMouse::SelectedDeflector() const
{
    return static_cast<CDeflector*>(Lv_StageObjectAt(Layer(), kKindDeflector, m_model.m_nCurDeflector));
}
CBlocker* CStageMouse::SelectedBlocker() const
{
    return static_cast<CBlocker*>(Lv_StageObjectAt(Layer(), kKindBlocker, m_model.m_nCurBlocker));
}
CForce* CStageMouse::SelectedForce() const
{
    return static_cast<CForce*>(Lv_StageObjectAt(Layer(), kKindForce, m_model.m_nCurForce));
}

int CStageMouse::SelectedIndex(EKind kind) const
{
    // Stays -1 when the visitor runs for no kind; MouseUp asks with kKindNone when nothing is
    // selected.
    int index = -1;
    Lv_VisitKind(kind, [&](auto k) { index = decltype(k)::Current(m_model); });
    return index;
}

CStageMouse::EKind CStageMouse::SelectionKind() const
{
    // The order decides when more than one kind has a current object: emitter before deflector,
    // blocker and force.
    if (SelectedEmitter() != nullptr)
        return kKindEmitter;
    if (SelectedDeflector() != nullptr)
        return kKindDeflector;
    if (SelectedBlocker() != nullptr)
        return kKindBlocker;
    if (SelectedForce() != nullptr)
        return kKindForce;
    return kKindNone;
}

void CStageMouse::CopySelectionToLayer()
{
    // Stores the current index of each kind in the layer, -1 included, so the layer's remembered
    // selection matches the model's.
    if (CLayer* layer = Layer())
        Lv_ForEachKind([&](auto k) { decltype(k)::Remembered(*layer) = decltype(k)::Current(m_model); });
}

void CStageMouse::SelectOnly(int layerIndex, EKind kind, int index, bool add)
{
    // The kind is handed to CSceneEdits as a plain number, so the two enumerations must agree
    // value for value; a mismatch stops the build instead of selecting the wrong kind.
    static_assert(CSceneEdits::kEmitter == kKindEmitter && CSceneEdits::kDeflector == kKindDeflector &&
                  CSceneEdits::kBlocker == kKindBlocker && CSceneEdits::kForce == kKindForce);
    CSceneEdits(m_model, &m_app).SelectObject(layerIndex, kind, index, add);
}

void CStageMouse::RecordObject(EKind kind, int index, int action, int stepStart, const char* name)
{
    CLvObject* object = Lv_StageObjectAt(Layer(), kind, index);
    if (object == nullptr)
        return;
    const CLvString n(name);
    // The visitor supplies the concrete type, and that type picks the Save of its own LvKind. A
    // stepStart of 1 opens a new undo step, 0 adds the record to the step already open.
    Lv_VisitStageObject(kind, object, [&](auto& o) {
        LvKind<std::decay_t<decltype(o)>>::Save(m_undo, &o, action, index, stepStart, n);
    });
}

// Every selected object of kind in the layer's order, the first beginning the step. An after
// record goes in only where the step's before records are the newest: a click that moved
// nothing must leave no half step behind, whatever the kind.
void CStageMouse::RecordSelected(EKind kind, bool after, const char* name)
{
    CLayer* layer = Layer();
    if (layer == nullptr || kind == kKindNone)
        return;
    if (after)
    {
        // The newest record must not lie beyond the undo position. With five records last is 4: a
        // position of 4 goes on, while a position of 3 stops here because record 4 is past it. The
        // record must also be this kind's before action.
        const int last = m_app.m_arrUndoAction.GetSize() - 1;
        if (last < 0 || last >= m_app.m_nUndoPos + 1 ||
            static_cast<int>(m_app.m_arrUndoAction[last]) != kBeforeAction[kind])
            return;
    }
    CLvObArray& list = Lv_StageObjects(*layer, kind);
    // With objects 0, 2 and 3 selected the records get 1, 0 and 0, so one undo takes all three
    // back together.
    int stepStart = 1;
    for (int i = 0; i < list.GetSize(); ++i)
    {
        bool selected = false;
        Lv_VisitStageObject(kind, list[i], [&](auto& o) { selected = o.m_bSelected != 0; });
        if (!selected)
            continue;
        RecordObject(kind, i, after ? kAfterAction[kind] : kBeforeAction[kind], stepStart, name);
        stepStart = 0;
    }
}

void CStageMouse::MouseDown(QPoint pt)
{
    // Kept in pane coordinates for now. SelectingClick overwrites the pair with layer coordinates
    // when the click is going to place an object.
    m_nDownX = pt.x();
    m_nDownY = pt.y();
    // The editing states are tried in a fixed order and the first that applies takes the click:
    // zoom, scroll, layer paths, recording, playback, polygon, point modes, move mode, and last
    // selecting or placing. Moving a test changes which state wins when two are on.
    if (m_view.bZoomDrag)
    {
        m_bTracking = 1;
        return;
    }
    if (m_view.bScrollDrag)
    {
        m_bTracking = 1;
        m_host.UpdateCursor();
        m_host.UpdateToolbarButtons();
        return;
    }
    const bool shift = Lv_GetHostServices().IsPressed(kKeyShift);
    const QPoint raw = pt;
    CLayer* layer = Layer();
    const int frame = Frame();
    const QPoint stage = ClickToStage(pt);
    // The readout says the point the click took, whether or not the pointer was seen arriving.
    m_host.SetPositionCaption(
        PositionCaption(stage.x(), stage.y(), m_model.m_nStageWidth, m_model.m_nStageHeight));
    const auto finish = [this] {
        m_host.UpdateCursor();
        m_host.UpdateToolbarButtons();
    };
    if (layer == nullptr)
        return finish();

    if (m_view.bShowOffsetPath || m_view.bShowAnglePath)
    {
        if (m_view.bShowOffsetPath)
        {
            // Saved before the key is added, so the record holds the old path. MouseUp writes the
            // matching after record under the same name.
            m_undo.SaveLayerForUndo(layer, kUndoLayerBefore, m_model.m_nCurLayer,
                                    LvUndoNames::kLayerOffsetChange);
            int x = stage.x(), y = stage.y();
            // Turning by the negative angle takes the stage point back into the layer's unturned
            // axes, in which the offset keys are kept.
            RotatePointI(x, y, -layer->m_fAngle);
            if (layer->AddKey(frame, static_cast<float>(x), static_cast<float>(y)))
            {
                if (CKey* key = layer->GetKey(frame))
                    key->m_bJoined = frame == 0 ? 1 : 0;
                m_host.InvalidateGraph();
            }
        }
        else
        {
            m_undo.SaveLayerForUndo(layer, kUndoLayerBefore, m_model.m_nCurLayer,
                                    LvUndoNames::kLayerAngleChange);
            // atan2 gives radians; the factor turns them into degrees and flips the sign. A click
            // at stage (0, 100) gives about 1.5708 and so -90; one at (100, 0) gives 0.
            const double angle = std::atan2(static_cast<double>(stage.y()), static_cast<double>(stage.x())) *
                                 -360.0 / 6.2831853;
            layer->AddAngleKey(frame, static_cast<float>(angle));
            m_host.InvalidateGraph();
        }
        // The layer's offset and angle are worked out again for this frame, so the redraw below
        // shows the new key.
        layer->GotoFrameOffset(frame);
        layer->GotoFrameAngle(frame);
        m_host.SetModified();
        // Without this mark the release would not write the after record, and the step would stay
        // half open.
        m_bTracking = 1;
        m_host.RedrawStage();
        return finish();
    }

    const QPoint layerPt = StageToLayer(stage, !m_view.bShowAnglePath);
    // One click starts the recording and the next ends it. The test stands before the playback
    // test, so a click can still end a recording while the project plays.
    if (m_view.bRecordArmed)
    {
        if (m_view.bRecording)
            EndEmitterRecord();
        else
            StartRecording(layerPt);
        return finish();
    }
    if (m_app.m_bPlaying)
        return finish();
    if (m_bPolygonMode)
    {
        if (!m_view.bDoubleClick)
        {
            // The point that follows the pointer is set down at the click, as the next follow
            // would put it (through the layer's angle as well as its offset): a pointer that
            // reached the place faster than the follow must not leave the corner where the
            // pointer was before, nor a turned layer's corner turned away from the click.
            PointFollows(layerPt);
            AddPolygonPoint(layerPt);
        }
        else
            FinishPolygon(true);
        m_host.RedrawStage();
        return finish();
    }
    // The press does nothing in these two modes: the release records the point and leaves the
    // mode.
    if (m_bAddPoint || m_bMovePoint)
        return finish();
    if (m_bMoveMode)
    {
        // The click ends a move that was already following the pointer. Returning here keeps the
        // click from selecting or starting to track, so its release does not record the move
        // again.
        const EKind kind = SelectionKind();
        if (kind != kKindNone)
            RecordSelected(kind, true, kMoveName[kind]);
        m_bMoveMode = 0;
        m_bNewKey = 0;
        return finish();
    }
    SelectingClick(layerPt, raw, shift);
    m_host.RedrawStage();
    finish();
}

void CStageMouse::AddPolygonPoint(QPoint layerPt)
{
    const int frame = Frame();
    EKind kind = SelectionKind();
    if (kind == kKindForce || kind == kKindNone)
        return;
    // The point that followed the pointer has just been set down as a corner, and the point added
    // here becomes the new follower on the same spot.
    CLvObject* object = Lv_StageObjectAt(Layer(), kind, SelectedIndex(kind));
    Lv_VisitStageObject(kind, object, [&](auto& o) {
        // The visitor is compiled for each kind, and forces have no points to add to, so their
        // case has to be left out at compile time.
        if constexpr (!std::is_same_v<std::decay_t<decltype(o)>, CForce>)
        {
            // Points are stored relative to the object's origin: a click at (130, 90) on an object
            // at (100, 50) is kept as (30, 40).
            const float px = static_cast<float>(layerPt.x()) - o.m_fX;
            const float py = static_cast<float>(layerPt.y()) - o.m_fY;
            auto* point = new CEPoint(px, py);
            // While a newly placed polygon is drawn, its points are keyed at frame 0 as well, like
            // the two that StartPolygon makes.
            if (m_bKeyAtFrameZero)
                point->AddKey(0, px, py);
            point->AddKey(frame, px, py);
            o.m_arrPoints.Add(point);
            ++o.m_nSelPoint;
            Lv_ShapeChanged(o);
        }
    });
}

// A double click (or a contextual click) ends the polygon being drawn: the point that
// followed the pointer goes; a deflector or blocker with too few points left is abandoned.
void CStageMouse::FinishPolygon(bool byDoubleClick)
{
    CLayer* layer = Layer();
    const int frame = Frame();
    const EKind kind = SelectionKind();
    // Cleared before the early return, so the mode ends even if the layer or the selection has
    // gone.
    m_bPolygonMode = 0;
    m_bKeyAtFrameZero = 0;
    if (layer == nullptr || kind == kKindNone || kind == kKindForce)
        return;
    const int index = SelectedIndex(kind);
    CLvObject* object = Lv_StageObjectAt(layer, kind, index);
    CLvObArray* points = Lv_PointsOf(kind, object);
    int* selPoint = Lv_SelPointOf(kind, object);
    // The double click's first press set a point down. On the point placed before it (as near
    // as the two presses of one double click may be) it only began the double click, and the
    // user's last point is the one below it; elsewhere it is the polygon's end point.
    if (byDoubleClick && kind != kKindEmitter && points->GetSize() >= 3)
    {
        // The last entry is the follower, so the pressed point is the one before it: with five
        // points, pressed is 3 and placed is 2. The size test above keeps last - 1 from falling
        // below 0.
        const int last = points->GetSize() - 2;
        const auto* pressed = static_cast<const CEPoint*>((*points)[last]);
        const auto* placed = static_cast<const CEPoint*>((*points)[last - 1]);
        const float reach = static_cast<float>(m_host.DoubleClickDistance());
        // Layer distances times the zoom give pane distances, the unit of reach. A gap of 3 at
        // zoom 2 counts as 6, so with a reach of 5 the point stays as the end point. Each axis is
        // tested by itself.
        if (std::abs(pressed->m_fX - placed->m_fX) * m_view.fStageZoom <= reach &&
            std::abs(pressed->m_fY - placed->m_fY) * m_view.fStageZoom <= reach)
        {
            // The array holds plain pointers: the point is deleted while its entry can still be
            // read, then the entry is taken out.
            delete (*points)[last];
            points->RemoveAt(last);
        }
    }
    // Counting the point that followed the pointer: a deflector needs a second point of its
    // own, a blocker a third.
    const int threshold = kind == kKindDeflector ? 3 : kind == kKindBlocker ? 4 : 0;
    // A deflector double clicked on its origin has origin, pressed point and follower. The pressed
    // point was removed above, 2 is less than 3, and the deflector is abandoned. Emitters are
    // never abandoned here.
    if (kind != kKindEmitter && points->GetSize() < threshold)
    {
        m_host.RebuildTree();
        CLvObArray& list = Lv_StageObjects(*layer, kind);
        // Taken out of the layer's list before it is deleted, so the list never holds a dead
        // pointer. The visitor then deletes it as its concrete type. From here on object, points
        // and selPoint must not be used.
        list.RemoveAt(index);
        Lv_VisitStageObject(kind, object, [](auto& o) { delete &o; });
        ResetAfterAbandon(kind == kKindDeflector);
        // Placing and drawing it marked the project; nothing of it is left to save.
        m_host.RestoreModified(m_bModifiedBeforePolygon);
    }
    else
    {
        // Drops the follower, which was never set down; the selected point is then pulled back if
        // it was that last one.
        if (points->GetSize() > 0)
        {
            delete (*points)[points->GetSize() - 1];
            points->RemoveAt(points->GetSize() - 1);
        }
        *selPoint = std::min(*selPoint, points->GetSize() - 1);
        Lv_VisitStageObject(kind, object, [&](auto& o) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(o)>, CForce>)
            {
                // The key is made after UpdateCenter, so it takes whatever origin the object has
                // then.
                o.UpdateCenter();
                o.AddKey(frame, o.m_fX, o.m_fY);
                Lv_ShapeChanged(o);
            }
        });
        if (kind == kKindEmitter)
        {
            auto* e = static_cast<CEmitter*>(object);
            // An emitter left with its origin point alone cannot be a line, so it becomes a point
            // emitter before the record is taken.
            if (points->GetSize() <= 1)
                SetShape(kShapePoint);
            m_host.RebuildTree();
            // The added record waits until the polygon is complete. PlaceEmitter writes none for a
            // line emitter, so this is the step that undo takes back.
            RecordObject(kind, index, kUndoEmitterAdded, 1, LvUndoNames::kAddEmitter);
            e->UpdateCenter();
        }
        else
        {
            m_host.RebuildTree();
            RecordObject(kind, index, kind == kKindDeflector ? kUndoDeflectorAdded : kUndoBlockerAdded, 1,
                         kind == kKindDeflector ? LvUndoNames::kAddDeflector : LvUndoNames::kAddBlocker);
        }
    }
    if (kind != kKindEmitter)
        EndAddModeIfOnce(kind);
    m_host.RebuildTree();
    m_host.UpdateToolbarButtons();
}

void CStageMouse::EndAddModeIfOnce(int kind)
{
    unsigned char& mode = kind == kKindDeflector ? m_app.m_bAddDeflector
                          : kind == kKindBlocker ? m_app.m_bAddBlocker
                                                 : m_app.m_bAddForce;
    // With m_bAddOnce set the flag goes to 0 and the toolbar button is released; otherwise it
    // stays 1, and the next click places another object of the kind.
    mode = m_app.m_bAddOnce ? 0 : 1;
    if (!mode)
        m_host.ReleaseAddButton(kind);
}

void CStageMouse::ResetAfterAbandon(bool deflector)
{
    CLayer* layer = Layer();
    // Called after the abandoned object has left its list, since the sizes read below must not
    // count it. The selection falls to the first object of the same kind, otherwise to emitter 1
    // if the layer has at least two emitters, otherwise to nothing.
    m_model.SetCurEmitter(-1);
    m_model.m_nCurDeflector = m_model.m_nCurBlocker = -1;
    CLvObArray& same = deflector ? layer->m_arrDeflectors : layer->m_arrBlockers;
    if (same.GetSize() > 0)
        (deflector ? m_model.m_nCurDeflector : m_model.m_nCurBlocker) = 0;
    else if (layer->m_arrEmitters.GetSize() > 1)
        m_model.SetCurEmitter(1);
    // The layer's remembered selection follows, so it does not keep the index of the deleted
    // object.
    layer->m_nSelEmitter = m_model.m_nCurEmitter;
    layer->m_nSelDeflector = m_model.m_nCurDeflector;
    layer->m_nSelBlocker = m_model.m_nCurBlocker;
    m_host.SelectLayer(m_model.m_nCurLayer, -1);
}

bool CStageMouse::SelectingClick(QPoint layerPt, QPoint rawPt, bool shift)
{
    CLayer* layer = Layer();
    const int frame = Frame();
    m_bTracking = 1;
    m_model.SetCurEmitter(-1);
    if (!m_view.bSelectTool)
    {
        // Without the select tool the press only notes the place; the object is made in
        // PlaceObject at the release. PlaceObject reads m_nDownX and m_nDownY as layer
        // coordinates, hence the overwrite.
        m_bAddEmitterPending = 1;
        m_nDownX = layerPt.x();
        m_nDownY = layerPt.y();
        return false;
    }
    if (shift)
    {
        // A Shift press starts a scrub through the frames. The down point goes back to pane
        // coordinates, and the starting frame is kept beside it.
        m_bScrub = 1;
        m_nDownX = rawPt.x();
        m_nDownY = rawPt.y();
        m_nSavedCurrFrame = frame;
        return false;
    }
    const bool command = Lv_GetHostServices().IsPressed(kKeyCommand);
    // Without Command the old selection is dropped first, even if the click then hits nothing.
    // With it, the object that is hit joins the selection.
    if (!command)
    {
        m_model.ClearCurObjects();
        layer->SelectEmitter(-1, 1);
        layer->SelectDeflector(-1, 1);
        layer->SelectBlocker(-1, 1);
        layer->SelectForce(-1, 1);
    }
    // The click point was taken into the current layer; another layer is offset and turned
    // its own way, so each layer hit-tests the point in its own coordinates.
    const QPoint stage = ClickToStage(rawPt);
    for (int l = 0; l < m_model.m_layers.GetSize(); ++l)
    {
        auto* candidate = static_cast<CLayer*>(m_model.m_layers[l]);
        // Layers are walked from index 0 and kinds from emitter to force, and the first hit ends
        // the walk, so an emitter wins over a force at the same place in one layer.
        if (candidate == nullptr || !candidate->m_bEditable)
            continue;
        QPoint p = stage;
        if (!m_view.bShowAnglePath)
        {
            int x = p.x(), y = p.y();
            RotatePointI(x, y, -candidate->m_fAngle);
            p = QPoint(x, y);
        }
        // The turn comes first and the offset second. With angle 0, offset (20, -10) and stage
        // (50, 30), the layer point is (30, 40). The cast drops the fraction.
        p = QPoint(static_cast<int>(static_cast<float>(p.x()) - candidate->m_fOffsetX),
                   static_cast<int>(static_cast<float>(p.y()) - candidate->m_fOffsetY));
        const CLvPoint hitPt{p.x(), p.y()};
        for (int kind = kKindEmitter; kind <= kKindForce; ++kind)
        {
            CLvObArray& list = Lv_StageObjects(*candidate, kind);
            for (int i = 0; i < list.GetSize(); ++i)
            {
                int code = 0;
                Lv_VisitStageObject(kind, list[i], [&](auto& o) { code = o.Select(hitPt); });
                if (code != kHitNone)
                {
                    HitObject(l, static_cast<EKind>(kind), i, code, p);
                    if (SelectedEmitter() || SelectedDeflector() || SelectedBlocker())
                        m_host.RedrawStage();
                    return true;
                }
            }
        }
    }
    // Nothing was hit, so a band selection begins with both corners on the click, in the current
    // layer's coordinates. MouseUp reads what the band selected.
    m_view.bBandSelect = 1;
    m_nBandKind = 0;
    m_view.nBandX1 = m_view.nBandX2 = layerPt.x();
    m_view.nBandY1 = m_view.nBandY2 = layerPt.y();
    return false;
}

void CStageMouse::HitObject(int layerIndex, EKind kind, int index, int code, QPoint layerPt)
{
    const bool command = Lv_GetHostServices().IsPressed(kKeyCommand);
    // Must come before the object is looked up: the hit may be in another layer, and Layer() has
    // to return that one for index to mean the right object.
    SelectOnly(layerIndex, kind, index, command);
    const int frame = Frame();
    CLvObject* object = Lv_StageObjectAt(Layer(), kind, index);
    if (kind == kKindEmitter)
        m_pKeyUnderEdit = static_cast<CEmitter*>(object)->GetKey(frame);
    const char* keyChange = LvUndoNames::kPositionKeyChange;
    const auto before = [&] { RecordObject(kind, index, kBeforeAction[kind], 1, keyChange); };
    const auto after = [&] { RecordObject(kind, index, kAfterAction[kind], 1, keyChange); };

    switch (code)
    {
    case kHitInTangent:
    case kHitInTangentOption:
    case kHitOutTangent:
    case kHitOutTangentOption: {
        const bool in = code == kHitInTangent || code == kHitInTangentOption;
        before();
        (in ? m_bTangentInDrag : m_bTangentOutDrag) = 1;
        // Looked up for each kind, since the line above did it for emitters alone. The result may
        // be null, so it is tested before the joined flag is touched.
        Lv_VisitStageObject(kind, object, [&](auto& o) { m_pKeyUnderEdit = o.GetKey(frame); });
        if (IsOptionHit(code) && m_pKeyUnderEdit != nullptr)
        {
            CKey* key = m_pKeyUnderEdit;
            // On a blocker an option click just separates the handles. On the other kinds it
            // toggles, and joining mirrors the clicked handle onto the other: an in handle of
            // (-12, 5) sets the out handle to (12, -5).
            if (kind == kKindBlocker)
                key->m_bJoined = 0;
            else
            {
                key->m_bJoined = key->m_bJoined ? 0 : 1;
                if (key->m_bJoined && in)
                {
                    key->m_fOutX = -key->m_fInX;
                    key->m_fOutY = -key->m_fInY;
                }
                else if (key->m_bJoined)
                {
                    key->m_fInX = -key->m_fOutX;
                    key->m_fInY = -key->m_fOutY;
                }
            }
            // Closes the toggle as a step of its own and opens another for the drag that may
            // follow, so undo takes back the two separately.
            after();
            before();
        }
        break;
    }
    case kHitOption:
        ToggleKeyLinear();
        break;
    case kHitPathKey:
        m_bPathKeyDrag = 1;
        before();
        break;
    case kHitWidth:
    case kHitHeight:
        if (kind == kKindEmitter)
        {
            auto* e = static_cast<CEmitter*>(object);
            const bool x = code == kHitWidth;
            // If this side is already being dragged, a second before record would split the change
            // into two steps.
            if (x ? m_bSizeDragX : m_bSizeDragY)
                break;
            RecordObject(kind, index, kUndoEmitterBefore, 1,
                         e->m_nShape == kShapeArea ? LvUndoNames::kWidthHeightChange
                                                   : LvUndoNames::kRadiusChange);
            (x ? m_bSizeDragX : m_bSizeDragY) = 1;
            // A circle has one radius, so both sides are dragged together whichever handle was
            // taken.
            if (e->m_bCircle && e->m_nShape == kShapeEllipse)
                m_bSizeDragX = m_bSizeDragY = 1;
            m_fDragStartW = e->m_fWidth;
            m_fDragStartH = e->m_fHeight;
            m_host.UpdateCursor();
        }
        else if (kind == kKindForce && code == kHitWidth && !m_bSizeDragX)
        {
            // Forces here are rectangles: both sides follow the corner.
            RecordObject(kind, index, kUndoForceBefore, 1, LvUndoNames::kForceWidthHeightChange);
            m_bSizeDragX = m_bSizeDragY = 1;
            m_host.UpdateCursor();
        }
        break;
    case kHitWidthOption:
    case kHitHeightOption:
        if (kind == kKindEmitter && !(code == kHitWidthOption ? m_bSizeDragX : m_bSizeDragY))
            ToggleCircular(code);
        break;
    default:
        break;
    }

    // The property row the hierarchy shows for the hit; -1 selects the object without a row.
    int row = -1;
    if (kind == kKindEmitter && code == kHitWidth)
        row = kRowEmitterWidth;
    else if (kind == kKindEmitter && code == kHitHeight)
        row = kRowEmitterHeight;
    else if (kind == kKindEmitter && code == kHitPoint)
        row = LvKind<CEmitter>::kPointRow;
    else if ((kind == kKindDeflector || kind == kKindBlocker) && code == kHitPoint)
        row = LvKind<CDeflector>::kPointRow;
    else if (kind == kKindForce && code == kHitWidth)
        row = kForceWidth;
    m_host.SelectLayer(layerIndex, row);

    Lv_VisitStageObject(kind, object, [&](auto& o) {
        // The distance from the object's origin to the pointer: a click at x 130 on an object at x
        // 100 keeps 30. A drag can take it off again, so the object does not jump to the pointer.
        m_nGrabDX = layerPt.x() - static_cast<int>(o.m_fX);
        m_nGrabDY = layerPt.y() - static_cast<int>(o.m_fY);
    });
    if (m_view.bDoubleClick)
    {
        // A double click opens the properties and leaves nothing to drag or record.
        m_bTracking = 0;
        m_bTangentInDrag = m_bTangentOutDrag = m_bPathKeyDrag = m_bSizeDragX = m_bSizeDragY = 0;
        m_pKeyUnderEdit = nullptr;
        m_host.DoPropertiesDialog();
    }
}

// ---------------------------------------------------------------------------------------
// Release.

void CStageMouse::MouseUp(QPoint)
{
    // The release closes what the press opened. Band and layer path work is settled first, then
    // the first active drag or mode takes its after record, and end clears the shared flags on
    // each way out.
    CLayer* layer = Layer();
    const auto end = [this] {
        m_bTracking = m_bMoveMode = m_bTangentInDrag = m_bTangentOutDrag = m_bMoveUndoTaken = 0;
        m_view.bBandSelect = 0;
        m_bSizeDragX = m_bSizeDragY = 0;
        m_bTangentDragged = 0;
        // The key belongs to this click only: an undo may delete it before the next one.
        m_pKeyUnderEdit = nullptr;
        m_host.RefreshPane();
    };
    // Tracking shows that a press on the path took the before record, so no after record is
    // written without one.
    if (layer != nullptr && (m_view.bShowOffsetPath || m_view.bShowAnglePath) && m_bTracking)
        m_undo.SaveLayerForUndo(layer, kUndoLayerAfter, m_model.m_nCurLayer,
                                m_view.bShowOffsetPath ? LvUndoNames::kLayerOffsetChange
                                                       : LvUndoNames::kLayerAngleChange);
    // Kept for the last branch below, where a release that ends a band must not be recorded as a
    // move.
    const bool band = m_view.bBandSelect != 0;
    if (band && layer != nullptr)
    {
        m_model.ClearCurObjects();
        for (int kind = kKindEmitter; kind <= kKindForce; ++kind)
        {
            CLvObArray& list = Lv_StageObjects(*layer, kind);
            int first = -1;
            for (int i = 0; i < list.GetSize() && first < 0; ++i)
                Lv_VisitStageObject(kind, list[i], [&](auto& o) {
                    if (o.m_bSelected)
                        first = i;
                });
            if (first >= 0)
            {
                // One object becomes current: the first selected one of the first kind that has
                // any. With no emitter in the band and deflectors 2 and 4 selected, deflector 2 is
                // current, while both keep their selected flags.
                Lv_VisitKind(kind, [&](auto k) { decltype(k)::SetCurrent(m_model, first); });
                break;
            }
        }
        CopySelectionToLayer();
        // Forces too: the hierarchy would otherwise keep showing a row the band deselected.
        if (SelectionKind() != kKindNone)
            m_host.SelectLayer(m_model.m_nCurLayer, -1);
        m_host.UpdateToolbarButtons();
    }
    if (m_view.bZoomDrag)
    {
        m_view.bZoomDrag = 0;
        return end();
    }
    if (m_view.bScrollDrag || m_bScrub)
    {
        m_view.bScrollDrag = 0;
        m_bScrub = 0;
        return end();
    }
    // Read after the band is settled, because that may have changed the current object.
    const EKind kind = SelectionKind();
    const int selIndex = SelectedIndex(kind);
    if (m_bMovePoint)
    {
        m_bMovePoint = 0;
        if (kind != kKindForce && kind != kKindNone)
            RecordObject(kind, selIndex, kAfterAction[kind], 1, LvUndoNames::kMovePoint);
        return end();
    }
    if (m_bAddPoint)
    {
        m_bAddPoint = 0;
        m_bKeyAtFrameZero = 0;
        if (kind == kKindEmitter)
        {
            CEmitter* e = SelectedEmitter();
            // Held at 1 just while the record is taken, to mark this step as one that changes the
            // hierarchy, and set back at once.
            e->m_bTreeChanged = 1;
            RecordObject(kind, selIndex, kUndoEmitterAfter, 1, LvUndoNames::kAddPoint);
            e->m_bTreeChanged = 0;
        }
        else if (kind == kKindDeflector || kind == kKindBlocker)
            RecordObject(kind, selIndex, kAfterAction[kind], 1, LvUndoNames::kAddPoint);
        return end();
    }
    if (m_bSizeDragX || m_bSizeDragY)
    {
        m_bSizeDragX = m_bSizeDragY = 0;
        m_bKeyAtFrameZero = 0;
        // The name is chosen by shape exactly as HitObject chose it for the before record, so both
        // halves of the step carry the same one.
        if (CEmitter* e = SelectedEmitter())
            RecordObject(kKindEmitter, m_model.m_nCurEmitter, kUndoEmitterAfter, 1,
                         e->m_nShape == kShapeArea ? LvUndoNames::kWidthHeightChange
                                                   : LvUndoNames::kRadiusChange);
        else if (SelectedForce() != nullptr)
            RecordObject(kKindForce, m_model.m_nCurForce, kUndoForceAfter, 1,
                         LvUndoNames::kForceWidthHeightChange);
        m_host.UpdateCursor();
        return end();
    }
    if (m_bPathKeyDrag)
    {
        if (kind != kKindNone)
            RecordObject(kind, selIndex, kAfterAction[kind], 1, LvUndoNames::kMovePositionKey);
        m_bPathKeyDrag = 0;
    }
    else if (m_bAddEmitterPending)
    {
        m_bAddEmitterPending = 0;
        // Placed before the project is marked: StartPolygon reads the modified flag inside this
        // call, and marking first would leave an abandoned polygon with a changed project.
        PlaceObject();
        m_host.SetModified();
        m_host.UpdateToolbarButtons();
    }
    else if (((m_bTracking && !m_bMoveMode) || m_bTangentInDrag || m_bTangentOutDrag) && !band &&
             kind != kKindNone)
    {
        // An ordinary drag or a tangent drag. RecordSelected checks that before records are the
        // newest, so a plain selecting click adds nothing here.
        const bool tangent = m_bTangentInDrag || m_bTangentOutDrag;
        RecordSelected(kind, true, tangent ? LvUndoNames::kPositionKeyChange : kMoveName[kind]);
    }
    end();
}

// ---------------------------------------------------------------------------------------
// Placing.

// A placed polygon starts as its origin's point and a second point that follows the pointer,
// each keyed at frame 0 and at the current frame.
void CStageMouse::StartPolygon(CLvObArray& points, int& selPoint)
{
    m_bModifiedBeforePolygon = m_host.IsModified();
    for (int i = 0; i < 2; ++i)
    {
        auto* point = new CEPoint(0, 0);
        point->AddKey(0, 0, 0);
        point->AddKey(Frame(), 0, 0);
        points.Add(point);
    }
    // Point 1 is the follower; point 0 stays on the origin.
    selPoint = 1;
    m_bPolygonMode = 1;
    m_bKeyAtFrameZero = 1;
}

void CStageMouse::PlaceObject()
{
    CLayer* layer = Layer();
    if (layer == nullptr)
        return;
    const int frame = Frame();
    // The object goes where the button was pressed, not where it was released.
    const float x = static_cast<float>(m_nDownX), y = static_cast<float>(m_nDownY);
    char name[96];
    const auto polygon = [&](auto* object, CLvObArray& list, const char* format, EKind kind) {
        // The list takes the object first, so its index is valid when SelectOnly looks for it.
        // Names use that index from zero: the third blocker is called "Blocker 2".
        list.Add(object);
        const int index = list.GetSize() - 1;
        SelectOnly(m_model.m_nCurLayer, kind, index, false);
        object->m_pLayer = layer;
        object->m_pApp = &m_app;
        std::snprintf(name, sizeof name, format, index);
        object->m_strName = name;
        object->AddKey(0, x, y);
        // The key is added at 0 and then moved, so an object placed at frame 24 has its first path
        // key at 24.
        static_cast<CKey*>(object->m_arrPath[0])->m_nFrame = frame;
        StartPolygon(object->m_arrPoints, object->m_nSelPoint);
        m_host.RebuildTree();
    };
    // If more than one add flag is set, blocker wins over deflector and deflector over force. With
    // none set an emitter is placed.
    if (m_app.m_bAddBlocker)
    {
        auto* b = new CBlocker(x, y);
        b->m_pImageLayer = layer;
        polygon(b, layer->m_arrBlockers, "Blocker %d", kKindBlocker);
        b->UpdateImage();
    }
    else if (m_app.m_bAddDeflector)
        polygon(new CDeflector(x, y), layer->m_arrDeflectors, "Deflector %d", kKindDeflector);
    else if (m_app.m_bAddForce)
    {
        auto* f = new CForce(x, y);
        layer->m_arrForces.Add(f);
        const int index = layer->m_arrForces.GetSize() - 1;
        SelectOnly(m_model.m_nCurLayer, kKindForce, index, false);
        f->m_pLayer = layer;
        f->m_pApp = &m_app;
        std::snprintf(name, sizeof name, "Force %d", index);
        f->m_strName = name;
        f->AddKey(0, x, y);
        static_cast<CKey*>(f->m_arrPath[0])->m_nFrame = frame;
        m_host.RebuildTree();
        // A force has no points to draw, so it is complete at once and its added record is taken
        // here; deflectors and blockers wait for FinishPolygon.
        RecordObject(kKindForce, index, kUndoForceAdded, 1, LvUndoNames::kAddForce);
        EndAddModeIfOnce(kKindForce);
    }
    else
        PlaceEmitter(*layer, m_nDownX, m_nDownY);
}

bool CStageMouse::CanDropEmitter() const
{
    // A drop would change the selection and add an object, so it is refused while a mode, a drag
    // tool, a recording or playback depends on the present state.
    return Layer() != nullptr && !m_app.m_bPlaying && !m_view.bRecordArmed && !m_bPolygonMode &&
           !m_bAddPoint && !m_bMovePoint && !m_bMoveMode && !m_view.bShowOffsetPath &&
           !m_view.bShowAnglePath && !m_view.bZoomDrag && !m_view.bScrollDrag;
}

void CStageMouse::DropEmitter(QPoint pt)
{
    if (!CanDropEmitter())
        return;
    const QPoint layerPt = StageToLayer(ClickToStage(pt), !m_view.bShowAnglePath);
    PlaceEmitter(*Layer(), layerPt.x(), layerPt.y());
    m_host.SetModified();
    m_host.UpdateToolbarButtons();
    m_host.RedrawStage();
}

void CStageMouse::PlaceEmitter(CLayer& layer, int ix, int iy)
{
    // Without a valid library emitter there is nothing to copy: placing does nothing.
    auto* group = m_app.m_nSelGroup >= 0 && m_app.m_nSelGroup < m_app.m_arrEmitterGroups.GetSize()
                      ? static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[m_app.m_nSelGroup])
                      : nullptr;
    CEmitter* source = group != nullptr ? group->GetEmitter(m_app.m_nSelEmitter) : nullptr;
    CEmitterType* sourceType = group != nullptr ? group->GetEmitterType(m_app.m_nSelEmitter) : nullptr;
    // Tested before anything is allocated or added, so a missing source leaves the layer and the
    // project's type list as they were.
    if (source == nullptr || sourceType == nullptr)
        return;
    const int frame = Frame();
    const float x = static_cast<float>(ix), y = static_cast<float>(iy);
    auto* e = new CEmitter(x, y);
    layer.m_arrEmitters.Add(e);
    const int index = layer.m_arrEmitters.GetSize() - 1;
    SelectOnly(m_model.m_nCurLayer, kKindEmitter, index, false);
    e->m_pLayer = &layer;
    e->m_pApp = &m_app;
    e->m_bInProject = 1;
    // Switched on in the library's own type, ahead of the copy made from it below, so the copy is
    // taken with its particle types enabled.
    for (int i = 0; i < sourceType->m_arrParticleTypes.GetSize(); ++i)
        static_cast<CEmParticleType*>(sourceType->m_arrParticleTypes[i])->m_bEnabled = 1;
    e->SetPropsEqual(source);
    e->SetDataKeysEqual(source, kEmCopyAll);
    // Made current before the types are copied and their textures adjusted.
    m_host.MakeGLContextCurrent();
    auto* type = new CEmitterType(sourceType, 0);
    m_app.m_arrProjEmitterTypes.Add(type);
    // The index of the type just appended; adding another type between these two lines would make
    // it point at the wrong one.
    e->m_nTypeIndex = m_app.m_arrProjEmitterTypes.GetSize() - 1;
    m_app.AdjustLocalTextures(type);
    e->m_pEmitterType = type;
    // Emptied so that the list holds nothing but the project copies added below. For a super
    // emitter each copy goes into both the project's list and this one, as the same pointer.
    e->m_arrEmitterTypes.RemoveAll();
    if (source->m_bSuperEmitter)
    {
        // Not the engine's C-library generator: every re-simulation reseeds that, so every
        // placement would draw the same seed.
        e->m_nSeed = Lv_NewSuperEmitterSeed(0xFFFF);
        e->SeedRand(e->m_nSeed, 0, 0);
        for (int i = 0; i < source->m_arrEmitterTypes.GetSize(); ++i)
        {
            auto* free = new CEmitterType(static_cast<CEmitterType*>(source->m_arrEmitterTypes[i]), 0);
            m_app.m_arrProjEmitterTypes.Add(free);
            m_app.AdjustLocalTextures(free);
            e->m_arrEmitterTypes.Add(free);
        }
    }
    // The type's name and the index in the layer: a type called "Rain" placed as the fourth
    // emitter becomes "Rain 3".
    const std::string name =
        std::string(static_cast<const char*>(type->m_strName)) + " " + std::to_string(index);
    e->m_strName = name.c_str();
    // Set again because the source's properties were copied over the emitter after it was
    // constructed at this place.
    e->m_fX = x;
    e->m_fY = y;
    e->AddKey(0, x, y);
    if (e->m_nShape != kShapeLine)
        e->AddKey(frame, x, y);
    else
    {
        // The points that came with the copied properties are cleared first, so that
        // StartPolygon's two are the whole list and its selected point 1 is the follower.
        CEmitter::ClearArray(&e->m_arrPoints);
        StartPolygon(e->m_arrPoints, e->m_nSelPoint);
    }
    e->AdjustFirstFrame(frame);
    // The first active key moves to the frame of placing. The arrays below are rebuilt after it,
    // so they see the moved key.
    if (e->m_arrActive.GetSize() > 0)
        static_cast<CDataKey*>(e->m_arrActive[0])->m_nFrame = frame;
    e->RebuildSingleArray();
    e->RebuildAddTimeArray();
    if (e->m_bSuperEmitter)
        e->RebuildFEAddTimeArray();
    layer.CheckUsesGetColorParticles();
    m_host.RebuildTree();
    // A line emitter is still being drawn at this point, so its record and its return to the
    // select tool are not made here.
    if (e->m_nShape != kShapeLine)
    {
        const char* added = e->m_nShape == kShapePoint ? LvUndoNames::kAddPointEmitter
                            : e->m_nShape == kShapeEllipse
                                ? (e->m_bCircle ? "Add Circle Emitter" : "Add Ellipse Emitter")
                                : LvUndoNames::kAddAreaEmitter;
        RecordObject(kKindEmitter, index, kUndoEmitterAdded, 1, added);
        if (m_app.m_bBackToSelect)
            m_view.bSelectTool = 1;
    }
}
