// Drags and hover on the stage: zoom, scroll and scrub; the layer's offset and angle; the band;
// points, keys, tangents and sizes; moving the selection, also under the Move tool; the
// position caption and the cursor.
#include "CStageMouse.h"

#include "CDataKey.h"
#include "CEPoint.h"
#include "CKey.h"
#include "CLvGlobal.h"
#include "CStageModel.h"
#include "LvCurves.h"
#include "LvGeometry.h"
#include "LvMotionPath.h"
#include "LvStageObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace
{

// False just for CForce, which lets PointFollows drop its body when the visited object is a force.
// decay_t is needed because decltype(o) on an auto& parameter is a reference type, which would not
// compare equal to CForce.
template <class T>
constexpr bool kHasPoints = !std::is_same_v<std::decay_t<T>, CForce>;

// The stage's cursors.
constexpr int kCursorPlace = 130;
constexpr int kCursorSelect = 131;
constexpr int kCursorZoom = 132;
constexpr int kCursorPoint = 133;
constexpr int kCursorScrub = 137;
constexpr int kCursorOffset = 138;
constexpr int kCursorAngle = 139;
constexpr int kCursorScrollDown = 408;
constexpr int kCursorScrollUp = 409;

} // namespace

// Turns the point about the origin by an angle in degrees. With y growing downwards, a positive
// angle turns counterclockwise on screen: (10, 0) by 90 becomes (0, -10).
void CStageMouse::RotatePointI(int& x, int& y, float angle)
{
    const float a = angle * 0.0174533f;
    const double c = std::cos(static_cast<double>(a)), s = std::sin(static_cast<double>(a));
    const double rx = x * c + y * s;
    const double ry = y * c - x * s;
    // The step through float matters because the cast to int cuts towards zero. For 90 degrees the
    // sine falls just short of 1, so 10 comes out as 9.999999999998; float rounds that to 10,
    // where a direct cast would give 9.
    x = static_cast<int>(static_cast<float>(rx));
    y = static_cast<int>(static_cast<float>(ry));
}

// Works from the zoom held at the start of the drag, so the rounding below does not build up from
// one mouse move to the next. Equal distances multiply the zoom by equal factors: 160 pixels right
// from 1.0 gives e, cut to 2.71.
float CStageMouse::DragZoom(float zoomAtDrag, int dx, bool keepFullSize)
{
    double zoom = std::exp(dx * 0.00625) * zoomAtDrag;
    // Cuts to hundredths, or to thousandths below 0.1, where a hundredth would be too coarse a
    // step.
    if (zoom >= 0.1)
        zoom = std::trunc(zoom * 100.0) * 0.01;
    else
        zoom = std::trunc(zoom * 1000.0) * 0.001;
    // A long drag to the left would otherwise be cut to 0, and PaneToStage and the scroll drag
    // divide by the zoom.
    if (zoom < 0.001)
        zoom = 0.001;
    if (keepFullSize && zoom < 1.0)
        zoom = 1.0;
    return static_cast<float>(zoom);
}

// Four pixels make one frame. Integer division cuts towards zero, so moves of up to 3 pixels
// either way stay on the saved frame; from frame 10, -9 pixels gives 10 - 2 = 8. The result stops
// at 0 but has no upper limit here.
int CStageMouse::ScrubFrame(int savedFrame, int dx)
{
    return std::max(0, savedFrame + dx / 4);
}

// Centre and scroll are in stage units, since they are applied after the division by zoom: pane x
// 100 at zoom 2, centre 30 and scroll 5 gives 50 - 30 + 5 = 25. floor keeps the grid even across
// the origin, with -0.5 going to -1, where a plain cast would give both -0.5 and 0.5 the value 0.
QPoint CStageMouse::PaneToStage(QPoint pt, float zoom, float centerX, float centerY, float scrollX,
                                float scrollY)
{
    return QPoint(static_cast<int>(std::floor(static_cast<float>(pt.x()) / zoom - centerX + scrollX)),
                  static_cast<int>(std::floor(static_cast<float>(pt.y()) / zoom - centerY + scrollY)));
}

// Moves the origin from the middle of the stage to its top left corner. The sign of x is printed
// apart from its digits, so a non-negative x has a space in its place. On a 640 by 480 stage, (0,
// 0) reads " 320,240" and (-400, 10) reads "-80,250".
std::string CStageMouse::PositionCaption(int stageX, int stageY, int stageWidth, int stageHeight)
{
    const int sx = stageX + stageWidth / 2;
    const int sy = stageY + stageHeight / 2;
    char text[48];
    std::snprintf(text, sizeof text, "%c%d,%d", sx < 0 ? '-' : ' ', std::abs(sx), sy);
    return text;
}

QPoint CStageMouse::ClickToStage(QPoint pt) const
{
    return PaneToStage(pt, m_view.fStageZoom, static_cast<float>(m_view.nCenterX),
                       static_cast<float>(m_view.nCenterY), m_view.fScrollX, m_view.fScrollY);
}

QPoint CStageMouse::DragToStage(QPoint pt) const
{
    // A drag reads the grid a click reads, whatever the parity of the view's size.
    return ClickToStage(pt);
}

// Undoes the layer's turn first and its offset second, because the offset is measured along the
// turned axes. With angle 90 and offset (4, 0), stage point (0, -10) turns back to (10, 0) and
// ends as (6, 0). Without a layer the point comes back unchanged.
QPoint CStageMouse::StageToLayer(QPoint stage, bool rotate) const
{
    CLayer* layer = Layer();
    if (layer == nullptr)
        return stage;
    int x = stage.x(), y = stage.y();
    if (rotate)
        RotatePointI(x, y, -layer->m_fAngle);
    return QPoint(static_cast<int>(static_cast<float>(x) - layer->m_fOffsetX),
                  static_cast<int>(static_cast<float>(y) - layer->m_fOffsetY));
}

// The first match wins, so the order of the tests is the priority: a view drag outranks an edit in
// progress, which outranks the path modes, scrubbing and the plain tools. buttonDown matters just
// for the scroll cursor.
int CStageMouse::CursorResource(bool buttonDown) const
{
    if (m_view.bZoomDrag)
        return kCursorZoom;
    if (m_view.bScrollDrag)
        return buttonDown ? kCursorScrollDown : kCursorScrollUp;
    if (m_bPolygonMode || m_bAddPoint || m_bMovePoint || m_bSizeDragX || m_bSizeDragY || m_bMoveMode)
        return kCursorPoint;
    if (m_view.bShowOffsetPath)
        return kCursorOffset;
    if (m_view.bShowAnglePath)
        return kCursorAngle;
    if (m_bScrub)
        return kCursorScrub;
    return m_view.bSelectTool ? kCursorSelect : kCursorPlace;
}

// Tries the possible drags in a fixed order and handles the first that applies: view, scrub, layer
// offset or angle, band, point, size, path key or tangent, and last the selection. The pointer is
// carried from pane to stage to layer coordinates on the way, so each branch must use the point of
// its own stage.
void CStageMouse::MouseDrag(QPoint pt)
{
    if (m_view.bDoubleClick)
        return;
    const int frame = Frame();
    if (m_view.bZoomDrag || m_view.bScrollDrag)
    {
        // Changing the view under a running output would change the written frames.
        if (m_view.bOutputting)
            return;
        if (m_view.bZoomDrag)
        {
            // Zoom is held at 1.0 or more just when all three blur settings are on.
            const bool keep = m_app.m_bHQBlurFullSize && m_model.m_bHQBlur && m_model.m_bBlur;
            m_view.fStageZoom = DragZoom(m_view.fZoomAtDrag, pt.x() - m_nDownX, keep);
        }
        else
        {
            const int s = Lv_GetHostServices().IsPressed(kKeyShift) ? 5 : 1;
            // Dividing by the zoom keeps the picture under the pointer. At zoom 2, a drag of 50
            // pixels right lowers the scroll by 25 stage units, which cancels the 25 that
            // PaneToStage adds for the pointer. With Shift the view moves five times as far.
            m_view.fScrollX =
                static_cast<float>((m_nDownX - pt.x()) * s) / m_view.fStageZoom + m_view.fScrollXAtDrag;
            m_view.fScrollY =
                static_cast<float>((m_nDownY - pt.y()) * s) / m_view.fStageZoom + m_view.fScrollYAtDrag;
        }
        m_host.ViewChanged();
        return;
    }
    if (m_bScrub)
    {
        const int f = ScrubFrame(m_nSavedCurrFrame, pt.x() - m_nDownX);
        m_host.ShowFrame(f);
        return;
    }
    CLayer* layer = Layer();
    if (layer == nullptr)
        return;
    QPoint stage = DragToStage(pt);
    // Offset, band and object drags need the point along the layer's own axes. An angle drag needs
    // it unturned, because the angle is measured against the stage and would otherwise depend on
    // the angle being changed.
    if (!m_view.bShowAnglePath)
    {
        int x = stage.x(), y = stage.y();
        RotatePointI(x, y, -layer->m_fAngle);
        stage = QPoint(x, y);
    }
    if (m_bTracking && (m_view.bShowOffsetPath || m_view.bShowAnglePath))
    {
        if (m_view.bShowOffsetPath)
        {
            if (layer->AddKey(frame, static_cast<float>(stage.x()), static_cast<float>(stage.y())))
                m_host.InvalidateGraph();
        }
        else
        {
            const QPoint raw = DragToStage(pt);
            // The minus sign makes up for y growing downwards, in line with RotatePointI: a
            // pointer straight above the origin, at (0, -10), has an atan2 of -pi/2 and gives +90
            // degrees.
            layer->AddAngleKey(frame, static_cast<float>(std::atan2(static_cast<double>(raw.y()),
                                                                    static_cast<double>(raw.x())) *
                                                         -360.0 / 6.2831853));
            m_host.InvalidateGraph();
        }
        layer->GotoFrameOffset(frame);
        layer->GotoFrameAngle(frame);
        m_host.RedrawStage();
        m_host.SetModified();
        return;
    }
    // Same result as StageToLayer with its turn already done above. From here on p is compared
    // with, and written to, object positions in the layer.
    const QPoint p(static_cast<int>(static_cast<float>(stage.x()) - layer->m_fOffsetX),
                   static_cast<int>(static_cast<float>(stage.y()) - layer->m_fOffsetY));

    // One corner stays where the band began and the other follows the pointer, so the corners are
    // sorted before the test. Flags are written for objects outside as well as inside, so an
    // object the band has left is deselected again. Edges count as inside.
    if (m_bTracking && m_view.bBandSelect)
    {
        m_view.nBandX2 = p.x();
        m_view.nBandY2 = p.y();
        const int x1 = std::min(m_view.nBandX1, m_view.nBandX2),
                  x2 = std::max(m_view.nBandX1, m_view.nBandX2);
        const int y1 = std::min(m_view.nBandY1, m_view.nBandY2),
                  y2 = std::max(m_view.nBandY1, m_view.nBandY2);
        for (int kind = kKindEmitter; kind <= kKindForce; ++kind)
        {
            // The first kind the band catches keeps it for the rest of the drag.
            if (m_nBandKind != 0 && m_nBandKind != kind + 1)
                continue;
            bool any = false;
            CLvObArray& list = Lv_StageObjects(*layer, kind);
            for (int i = 0; i < list.GetSize(); ++i)
                Lv_VisitStageObject(kind, list[i], [&](auto& o) {
                    const bool inside = o.m_fX >= static_cast<float>(x1) &&
                                        o.m_fX <= static_cast<float>(x2) &&
                                        o.m_fY >= static_cast<float>(y1) && o.m_fY <= static_cast<float>(y2);
                    o.m_bSelected = inside ? 1 : 0;
                    any = any || inside;
                });
            if (any)
                m_nBandKind = kind + 1;
        }
        m_host.RedrawStage();
        return;
    }
    // Playback blocks the edits below, while the view, scrub, layer and band drags above still
    // work.
    if (m_app.m_bPlaying)
        return;

    // Turns a drag with a selected point into a point move. The undo record is taken before the
    // point changes, and just once, since m_bMovePoint then keeps later mouse moves out of this
    // block. The same event goes on into PointFollows below.
    if (m_view.bSelectTool && m_bTracking && !m_bMovePoint && !m_bPolygonMode && !m_bAddPoint)
    {
        const EKind kind = SelectionKind();
        if (kind != kKindNone && kind != kKindForce)
        {
            const int index = SelectedIndex(kind);
            CLvObject* object = Lv_StageObjectAt(layer, kind, index);
            CLvObArray* points = Lv_PointsOf(kind, object);
            const int sel = *Lv_SelPointOf(kind, object);
            if (sel >= 0 && sel < points->GetSize())
            {
                RecordObject(kind, index,
                             kind == kKindEmitter     ? kUndoEmitterBefore
                             : kind == kKindDeflector ? kUndoDeflectorBefore
                                                      : kUndoBlockerBefore,
                             1, LvUndoNames::kMovePoint);
                m_bMovePoint = 1;
                const auto* point = static_cast<CEPoint*>((*points)[sel]);
                m_fDragStartW = point->m_fX;
                m_fDragStartH = point->m_fY;
            }
        }
    }
    if (m_bPolygonMode || m_bMovePoint || m_bAddPoint)
    {
        PointFollows(p);
        return;
    }
    if (m_bSizeDragX || m_bSizeDragY)
    {
        SizeDrag(p);
        return;
    }
    if (!m_view.bSelectTool || (!m_bTracking && !m_bMoveMode))
        return;

    if (m_bTracking && (m_bPathKeyDrag || m_bTangentInDrag || m_bTangentOutDrag))
    {
        const EKind kind = SelectionKind();
        const int index = SelectedIndex(kind);
        CLvObject* object = Lv_StageObjectAt(layer, kind, index);
        Lv_VisitStageObject(kind, object, [&](auto& o) {
            CLvObArray& path = Lv_PathOf(o);
            if (m_bPathKeyDrag)
            {
                // This return, like the one in the tangent branch, leaves just the lambda; the
                // redraw after the visit still runs.
                if (o.m_nSelKey < 0 || o.m_nSelKey >= path.GetSize())
                    return;
                CKey* key = Lv_PathKey(path, o.m_nSelKey);
                key->m_fX = static_cast<float>(p.x());
                key->m_fY = static_cast<float>(p.y());
                // The tangents follow the key at its own frame, wherever the stage stands.
                const int saved = m_app.m_nCurrentFrame;
                m_app.m_nCurrentFrame = key->m_nFrame;
                o.UpdateLinearControls();
                m_app.m_nCurrentFrame = saved;
            }
            else
            {
                // The key under edit must still be one of this path's keys: an undo between
                // clicks may have replaced the object.
                CKey* key = m_pKeyUnderEdit;
                // The search compares addresses alone. No field of key may be read before it is
                // found in the path, as the pointer may be stale.
                bool owned = false;
                for (int i = 0; i < path.GetSize() && !owned; ++i)
                    owned = path[i] == key;
                if (!owned)
                    return;
                const float tx = static_cast<float>(p.x()) - key->m_fX;
                const float ty = static_cast<float>(p.y()) - key->m_fY;
                float& ax = m_bTangentInDrag ? key->m_fInX : key->m_fOutX;
                float& ay = m_bTangentInDrag ? key->m_fInY : key->m_fOutY;
                float& bx = m_bTangentInDrag ? key->m_fOutX : key->m_fInX;
                float& by = m_bTangentInDrag ? key->m_fOutY : key->m_fInY;
                // Tangents are stored relative to their key. The change must be taken before ax
                // and ay are overwritten, because a joined partner moves by its opposite: with in
                // (-10, 0) and out (20, 0), dragging in to (-14, 3) is a change of (-4, 3) and
                // puts out at (24, -3). The partner keeps its own length rather than becoming a
                // mirror image.
                const float dx = tx - ax, dy = ty - ay;
                ax = tx;
                ay = ty;
                if (key->m_bJoined)
                {
                    bx -= dx;
                    by -= dy;
                }
                m_bTangentDragged = 1;
                m_host.SetModified();
            }
            Lv_GotoFrameOf(o, frame);
            Lv_ShapeChanged(o);
        });
        m_host.RedrawStage();
        return;
    }
    MoveSelection(p);
}

// Expects p in layer coordinates, from either a drag or a hover. Points are stored relative to
// their object, so the object's position is taken off first and its angle undone second.
void CStageMouse::PointFollows(QPoint p)
{
    const int frame = Frame();
    EKind kind = SelectionKind();
    if (kind == kKindNone || kind == kKindForce)
        return;
    const int index = SelectedIndex(kind);
    Lv_VisitStageObject(kind, Lv_StageObjectAt(Layer(), kind, index), [&](auto& o) {
        // The test for kKindForce above is made at run time; this one is needed for the code to
        // compile, because the visitor is also built for CForce.
        if constexpr (kHasPoints<decltype(o)>)
        {
            if (o.m_nSelPoint < 0 || o.m_nSelPoint >= o.m_arrPoints.GetSize())
                return;
            auto* point = static_cast<CEPoint*>(o.m_arrPoints[o.m_nSelPoint]);
            float x = 0, y = 0;
            Lv_RotatePoint(static_cast<float>(p.x()) - o.m_fX, static_cast<float>(p.y()) - o.m_fY,
                           -o.m_fAngle, x, y);
            point->m_fX = x;
            point->m_fY = y;
            if (m_bKeyAtFrameZero)
                point->AddKey(0, x, y);
            if (point->AddKey(frame, x, y))
            {
                m_host.InvalidateGraph();
                m_bNewKey = 1;
            }
            Lv_ShapeChanged(o);
        }
    });
    m_host.SetModified();
    m_host.RedrawStage();
}

// Places the primary object under the pointer, then shifts the other selected objects of the same
// kind by the distance it moved. Normally each gets a key at the current frame; with Command held,
// whole paths are shifted and no key is added.
void CStageMouse::MoveSelection(QPoint p)
{
    CLayer* layer = Layer();
    const int frame = Frame();
    const EKind kind = SelectionKind();
    if (layer == nullptr || kind == kKindNone)
    {
        m_host.SetModified();
        m_host.RedrawStage();
        return;
    }
    // The flag gives one undo record for the whole drag instead of one for each mouse move.
    // ClearDragState resets it for the next drag.
    if (!m_bMoveMode && !m_bMoveUndoTaken)
    {
        m_bMoveUndoTaken = 1;
        // Indexed by kind, so the order of these names must follow EKind.
        static constexpr const char* kNames[4] = {LvUndoNames::kMoveEmitter, LvUndoNames::kMoveDeflector,
                                                  LvUndoNames::kMoveBlocker, LvUndoNames::kMoveForce};
        RecordSelected(kind, false, kNames[kind]);
    }
    const int primary = SelectedIndex(kind);
    CLvObArray& list = Lv_StageObjects(*layer, kind);
    const bool wholePath = Lv_GetHostServices().IsPressed(kKeyCommand);
    float dx = 0, dy = 0;
    const auto keyAt = [&](auto& o, float x, float y) {
        // Must be asked before AddKey, after which the frame would have a key either way.
        if (m_bMoveMode && Lv_PathIndexAt(Lv_PathOf(o), frame) < 0)
            m_bNewKey = 1;
        if (o.AddKey(frame, x, y))
            m_host.InvalidateGraph();
        CKey* key = o.GetKey(frame);
        if (key != nullptr)
            o.UpdateLinearControls();
        return key;
    };
    Lv_VisitStageObject(kind, list[primary], [&](auto& o) {
        const float nx = static_cast<float>(p.x() - m_nGrabDX), ny = static_cast<float>(p.y() - m_nGrabDY);
        // The shift is read before the position is overwritten, and the loop below depends on it,
        // so the primary has to be visited first. With a grab distance of 5, an object at 100 and
        // a pointer now at 115, nx is 110 and dx is 10.
        dx = nx - o.m_fX;
        dy = ny - o.m_fY;
        if (!wholePath)
        {
            o.m_fX = nx;
            o.m_fY = ny;
            m_pKeyUnderEdit = keyAt(o, nx, ny);
        }
        else
        {
            CLvObArray& path = Lv_PathOf(o);
            for (int i = 0; i < path.GetSize(); ++i)
            {
                // An equal shift of each key keeps the shape of the path. The tangents are
                // relative to their keys and need no change.
                Lv_PathKey(path, i)->m_fX += dx;
                Lv_PathKey(path, i)->m_fY += dy;
            }
            o.m_fX = nx;
            o.m_fY = ny;
        }
        Lv_ShapeChanged(o);
    });
    for (int i = 0; i < list.GetSize(); ++i)
    {
        // The primary has already moved; without this it would be shifted twice.
        if (i == primary)
            continue;
        Lv_VisitStageObject(kind, list[i], [&](auto& o) {
            if (!o.m_bSelected)
                return;
            o.m_fX += dx;
            o.m_fY += dy;
            if (!wholePath)
                keyAt(o, o.m_fX, o.m_fY);
            else
            {
                CLvObArray& path = Lv_PathOf(o);
                for (int k = 0; k < path.GetSize(); ++k)
                {
                    Lv_PathKey(path, k)->m_fX += dx;
                    Lv_PathKey(path, k)->m_fY += dy;
                }
            }
            Lv_ShapeChanged(o);
        });
    }
    m_host.SetModified();
    m_host.RedrawStage();
}

void CStageMouse::SizeDrag(QPoint p)
{
    const int frame = Frame();
    // Writes one size value as a key, then refreshes the linear controls around it. The list in
    // keys and the code must name the same property, since the key is added through one and looked
    // up through the other.
    const auto key = [&](auto& o, CLvObArray* keys, int code, float value) {
        if (m_bKeyAtFrameZero)
            o.AddDataKey(0, code, value);
        if (o.AddDataKey(frame, code, value))
            m_bNewKey = 1;
        if (CDataKey* k = o.GetDataKey(keys, frame))
            Lv_UpdateLinearControls(keys, k);
    };
    if (CEmitter* e = SelectedEmitter())
    {
        float u = 0, v = 0;
        Lv_RotatePoint(static_cast<float>(p.x()) - e->m_fX, static_cast<float>(p.y()) - e->m_fY, -e->m_fAngle,
                       u, v);
        // Starts from the present size, so a side that the drag does not touch keeps its value.
        float w = e->m_fWidth, h = e->m_fHeight;
        const bool area = e->m_nShape == kShapeArea;
        if (m_bSizeDragX)
        {
            // u and v are the pointer in the emitter's own axes. An area is centred on its
            // position, so its sides are twice the distance: a pointer at (30, -20) gives 60 by
            // 40. Its X drag sets both sides, its Y drag the height alone. Other shapes take the
            // distance undoubled.
            w = u;
            if (area)
            {
                h = v;
                w = std::fabs(2 * w);
                h = std::fabs(2 * h);
            }
        }
        else if (m_bSizeDragY)
        {
            h = v;
            if (area)
                h = std::fabs(2 * h);
        }
        const bool circle = e->m_nShape == kShapeEllipse && e->m_bCircle;
        if (e->m_nShape == kShapeEllipse)
        {
            w = std::fabs(w);
            h = std::fabs(h);
        }
        // A circle has one size, so its height follows its width.
        if (circle)
            h = w;
        e->m_fWidth = w;
        e->m_fHeight = h;
        if (m_bSizeDragX)
            key(*e, &e->m_arrWidth, kEmWidth, w);
        // Circles and areas can change height during an X drag, so height is keyed for them too.
        // For other shapes an X drag keys just the width.
        if (circle || area || !m_bSizeDragX)
            key(*e, &e->m_arrHeight, kEmHeight, h);
    }
    else if (CForce* f = SelectedForce())
    {
        float w = 0, h = 0;
        Lv_RotatePoint(static_cast<float>(p.x()) - f->m_fX, static_cast<float>(p.y()) - f->m_fY, -f->m_fAngle,
                       w, h);
        // A force is centred like an area, so a pointer 15 units from the middle gives a side of
        // 30. The two flags are tested separately below, so each axis being dragged gets its own
        // key.
        f->m_fWidth = std::fabs(2 * w);
        f->m_fHeight = std::fabs(2 * h);
        if (m_bSizeDragX)
            key(*f, &f->m_arrWidth, kForceWidth, f->m_fWidth);
        if (m_bSizeDragY)
            key(*f, &f->m_arrHeight, kForceHeight, f->m_fHeight);
    }
    m_host.InvalidateGraph();
    m_host.SetModified();
    m_host.RedrawStage();
}

// Pulls indices that point past the end back to the last item: with 3 items, index 4 becomes 2,
// and an empty list gives -1. The layer has to come first, because the other lists are read from
// the current layer.
void CStageMouse::RepairSelection()
{
    const int layers = m_model.m_layers.GetSize();
    if (m_model.m_nCurLayer >= layers)
        m_model.SetCurLayer(layers - 1);
    CLayer* layer = Layer();
    if (layer == nullptr)
        return;
    Lv_ForEachKind([&](auto k) {
        const int count = decltype(k)::List(*layer).GetSize();
        if (decltype(k)::Current(m_model) >= count)
            decltype(k)::SetCurrent(m_model, count - 1);
    });
}

// Follows the pointer for the tools that work without a drag, and keeps the caption up to date.
// The caption uses the stage point, so it does not depend on the layer's offset or angle, and it
// is also refreshed during playback.
void CStageMouse::MouseWithin(QPoint pt)
{
    if (m_model.m_bLoading || m_view.bScrollDrag)
        return;
    // Kept for BeginMove, which has no pointer position of its own.
    m_nMenuClickH = pt.x();
    m_nMenuClickV = pt.y();
    const QPoint stage = ClickToStage(pt);
    // Must run before the layer and selection are used below, since the indices may be out of
    // range.
    RepairSelection();
    if (Layer() != nullptr)
    {
        const QPoint p = StageToLayer(stage, !m_view.bShowAnglePath);
        if (m_view.bRecording)
        {
            m_view.nRecordX = p.x();
            m_view.nRecordY = p.y();
        }
        if (!m_app.m_bPlaying)
        {
            if (m_bPolygonMode || m_bMovePoint || m_bAddPoint)
                PointFollows(p);
            else if (m_view.bSelectTool && m_bMoveMode)
                MoveSelection(p);
        }
    }
    m_host.SetPositionCaption(
        PositionCaption(stage.x(), stage.y(), m_model.m_nStageWidth, m_model.m_nStageHeight));
}

void CStageMouse::BeginMove()
{
    const EKind kind = SelectionKind();
    if (kind == kKindNone)
        return;
    const int index = SelectedIndex(kind);
    // Measured from where the pointer last hovered, so the selection does not jump to it.
    const QPoint p = StageToLayer(ClickToStage(QPoint(m_nMenuClickH, m_nMenuClickV)), !m_view.bShowAnglePath);
    Lv_VisitStageObject(kind, Lv_StageObjectAt(Layer(), kind, index), [&](auto& o) {
        m_fDragStartW = o.m_fX;
        m_fDragStartH = o.m_fY;
        // The distance from object to pointer, which MoveSelection takes off again. Both must
        // convert the pointer in the same way, or the object would jump at the first move.
        m_nGrabDX = p.x() - static_cast<int>(o.m_fX);
        m_nGrabDY = p.y() - static_cast<int>(o.m_fY);
    });
    m_bMoveMode = 1;
    // Cleared so that it tells whether this move added a key.
    m_bNewKey = 0;
    m_host.UpdateCursor();
}

// Resets the editing modes and drag flags together, so that none carries over into the next
// action. The zoom and scroll drag flags in m_view are not touched here.
void CStageMouse::ClearDragState()
{
    m_bTracking = m_bAddEmitterPending = m_bMovePoint = m_bAddPoint = m_bSizeDragX = m_bSizeDragY = 0;
    m_bMoveMode = m_bTangentInDrag = m_bTangentOutDrag = m_bPathKeyDrag = m_bScrub = m_bMoveUndoTaken = 0;
    m_bPolygonMode = m_bKeyAtFrameZero = m_bNewKey = m_bTangentDragged = 0;
    m_view.bBandSelect = 0;
    m_pKeyUnderEdit = nullptr;
}
