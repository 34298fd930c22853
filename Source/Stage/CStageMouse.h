// Editing the project with the mouse on the stage: clicks, drags, hover, the contextual menu's
// choice, shape and point edits and position recording. It works on the stage model and on
// the stage view's own switches (bound by reference), and reaches the windows around it only
// through IStageMouseHost, so every rule runs without a window.
//
// Sources: CStageView_MouseDown.cpp (clicks, release, placing), CStageView_MouseDrag.cpp
// (drags, hover, cursors), CStageView_MouseShapes.cpp (shapes, points, keys),
// CStageView_MouseMenu.cpp (contextual choice, recording); the view's side is in
// CStageView_Mouse.cpp.
#pragma once

#include "CUndoBuffer.h"

#include <QPoint>

#include <cstdint>
#include <string>

class CBlocker;
class CDeflector;
class CEmitter;
class CForce;
class CKey;
class CLayer;
class CLvGlobal;
class CLvObArray;
class CLvObject;
class CStageModel;

// What the mouse code needs of the windows beyond the undo buffer's needs.
class IStageMouseHost : public IUndoHost
{
public:
    virtual void UpdateCursor() {}
    virtual void DoPropertiesDialog() {}
    virtual void TogglePlayback() {}
    // The frame fields show frame and the project moves there.
    virtual void ShowFrame(int frame) { (void)frame; }
    // Zoom or scroll changed: the pane's projection, a redraw and the zoom caption.
    virtual void ViewChanged() {}
    virtual void SetPositionCaption(const std::string& text) { (void)text; }
    // The add-deflector, add-blocker or add-force toolbar button shows released.
    virtual void ReleaseAddButton(int kind) { (void)kind; }
    // How far apart (pane pixels, across and down) the two presses of a double click may be.
    virtual int DoubleClickDistance() const { return 5; }
    // A question with Yes and No; 101 for Yes.
    virtual int AskUser(const std::string& text)
    {
        (void)text;
        return 101;
    }
    // The smoothing dialog on a recorded path, run to its end.
    virtual void RunSmoothing(CEmitter& emitter, int startFrame) { (void)emitter, (void)startFrame; }
    virtual void RefreshPane() {}
    // Whether the project has changes to save, and that mark put back as it was.
    virtual bool IsModified() const { return false; }
    virtual void RestoreModified(bool modified) { (void)modified; }
};

// The stage view's members the mouse code reads and writes; the view owns them.
struct SStageViewState
{
    unsigned char& bSelectTool;
    unsigned char& bZoomDrag;
    unsigned char& bScrollDrag;
    unsigned char& bBandSelect;
    unsigned char& bShowOffsetPath;
    unsigned char& bShowAnglePath;
    unsigned char& bRecordArmed;
    unsigned char& bRecording;
    unsigned char& bOutputting;
    int& nRecordX;
    int& nRecordY;
    int& nBandX1;
    int& nBandY1;
    int& nBandX2;
    int& nBandY2;
    float& fStageZoom;
    float& fZoomAtDrag;
    float& fScrollX;
    float& fScrollY;
    float& fScrollXAtDrag;
    float& fScrollYAtDrag;
    std::int32_t& nCenterX;
    std::int32_t& nCenterY;
    std::int32_t& nViewWidth;
    std::int32_t& nViewHeight;
    bool& bDoubleClick;
};

class CStageMouse
{
public:
    enum EKind : int
    {
        kKindNone = -1,
        kKindEmitter = 0,
        kKindDeflector = 1,
        kKindBlocker = 2,
        kKindForce = 3
    };
    // Contextual menus.
    static constexpr short kMenuStage = 142;
    static constexpr short kMenuEmitter = 149;
    static constexpr short kMenuObject = 155;
    static constexpr short kMenuLayerOffset = 170;
    // Modifier key codes the stage asks about.
    static constexpr unsigned short kKeyCommand = 55;
    static constexpr unsigned short kKeyShift = 56;
    static constexpr unsigned short kKeyOption = 58;

    CStageMouse(CLvGlobal& app, CStageModel& model, IStageMouseHost& host, const SStageViewState& view);
    CStageMouse(const CStageMouse&) = delete;
    CStageMouse& operator=(const CStageMouse&) = delete;

    // Clicks (pane-local points).
    void MouseDown(QPoint pt);
    void MouseDrag(QPoint pt);
    void MouseUp(QPoint pt);
    // Hover with the button up, pane-local.
    void MouseWithin(QPoint pt);
    // Whether a library emitter dropped on the stage now would be placed: a layer to take it,
    // and no playing, recording, polygon, path or zoom and scroll mode under way.
    bool CanDropEmitter() const;
    // The library's selected emitter dropped at a pane-local point: placed there, as a click
    // with the select tool off places it.
    void DropEmitter(QPoint pt);
    // The cursor resource the editing state asks for (130-139, 408, 409).
    int CursorResource(bool buttonDown) const;
    // The contextual menu for a click at a pane-local point, after ending any pointer-following
    // mode (0: none).
    short DecideWhichMenu(QPoint pt);

    // Shape, point and key edits on the selection, each one undo step.
    void MakePoint();
    void MakeLine();
    void MakeEllipse(unsigned char circle);
    void MakeArea();
    void ToggleCircular(int code);
    void LinePointAdd();
    void LinePointMove();
    void LinePointDelete();
    void ToggleKeyLinear();
    void ToggleKeyConnected();
    void LayerOffsetBreak();

    // Position recording.
    void OnRecordPosition();
    void EndEmitterRecord();
    // Whether recording is armed and waiting for its first click: playback must not start then.
    bool IsRecordWaiting() const { return m_view.bRecordArmed && !m_view.bRecording; }
    bool IsRecordMarked(const CEmitter* emitter) const
    {
        return emitter != nullptr && emitter == m_pRecordMarked;
    }

    // The Move tool: the selection follows the pointer until the next click; the before records
    // were taken by whoever started it.
    void BeginMove();

    // Forgets every drag in progress (undo, redo, a project replaced).
    void ClearDragState();
    // Whether a key, tangent or size drag is in progress.
    bool IsDragging() const
    {
        return m_bPathKeyDrag || m_bTangentInDrag || m_bTangentOutDrag || m_bSizeDragX || m_bSizeDragY;
    }
    // The path key the handles edit (not owned; null for none).
    void SetKeyUnderEdit(CKey* key) { m_pKeyUnderEdit = key; }

    // Coordinates and the drags' arithmetic.
    static void RotatePointI(int& x, int& y, float angle);
    static float DragZoom(float zoomAtDrag, int dx, bool keepFullSize);
    static int ScrubFrame(int savedFrame, int dx);
    // Pane-local to stage coordinates about a centre: the stage's unit square a pane point
    // lies in, so that a point left of or above the centre is not taken a unit towards it.
    static QPoint PaneToStage(QPoint pt, float zoom, float centerX, float centerY, float scrollX,
                              float scrollY);
    // The position caption for a stage point: sign, |x|, y after moving the origin to the
    // stage's top-left corner.
    static std::string PositionCaption(int stageX, int stageY, int stageWidth, int stageHeight);

    // The kind of the stage's current selection (emitter before deflector, blocker, force).
    EKind SelectionKind() const;
    // The stage's selected index of kind (-1 none).
    int SelectedIndex(EKind kind) const;
    CEmitter* SelectedEmitter() const;
    CDeflector* SelectedDeflector() const;
    CBlocker* SelectedBlocker() const;
    CForce* SelectedForce() const;
    CUndoBuffer& Undo() { return m_undo; }

    // Editing state.
    unsigned char m_bTracking = 0;
    unsigned char m_bAddEmitterPending = 0;
    unsigned char m_bPolygonMode = 0;
    unsigned char m_bMovePoint = 0;
    unsigned char m_bAddPoint = 0;
    unsigned char m_bKeyAtFrameZero = 0;
    // The project's modified mark before the polygon being drawn was placed.
    bool m_bModifiedBeforePolygon = false;
    unsigned char m_bSizeDragX = 0;
    unsigned char m_bSizeDragY = 0;
    unsigned char m_bMoveMode = 0;
    unsigned char m_bTangentInDrag = 0;
    unsigned char m_bTangentOutDrag = 0;
    unsigned char m_bPathKeyDrag = 0;
    unsigned char m_bScrub = 0;
    unsigned char m_bMoveUndoTaken = 0;
    unsigned char m_bNewKey = 0;
    unsigned char m_bTangentDragged = 0;
    int m_nDownX = 0, m_nDownY = 0;
    int m_nBandKind = 0;
    int m_nGrabDX = 0, m_nGrabDY = 0;
    float m_fDragStartW = 0, m_fDragStartH = 0;
    int m_nMenuClickH = 0, m_nMenuClickV = 0;
    int m_nSavedCurrFrame = 0;
    int m_nRecordStartFrame = 0;
    unsigned char m_bSavedLoop = 0;
    unsigned char m_bSavedKeysCurved = 0;

private:
    friend struct SMouseAccess;

    CLayer* Layer() const;
    int Frame() const;
    QPoint ClickToStage(QPoint pt) const;
    QPoint DragToStage(QPoint pt) const;
    QPoint StageToLayer(QPoint stage, bool rotate) const;
    // Selects object index of kind in layer alone (or added with Command), the stage's indices
    // and the layer's remembered ones following.
    void SelectOnly(int layerIndex, EKind kind, int index, bool add);
    void CopySelectionToLayer();
    void RecordObject(EKind kind, int index, int action, int stepStart, const char* name);
    void RecordSelected(EKind kind, bool after, const char* name);
    bool SelectingClick(QPoint layerPt, QPoint rawPt, bool shift);
    void HitObject(int layerIndex, EKind kind, int index, int code, QPoint layerPt);
    void FinishPolygon(bool byDoubleClick);
    void ResetAfterAbandon(bool deflector);
    void AddPolygonPoint(QPoint layerPt);
    void PlaceObject();
    void StartPolygon(CLvObArray& points, int& selPoint);
    void PlaceEmitter(CLayer& layer, int x, int y);
    void PointFollows(QPoint layerPt);
    void MoveSelection(QPoint layerPt);
    void SizeDrag(QPoint layerPt);
    void EndAddModeIfOnce(int kind);
    void CancelPointMove();
    void CancelAddedPoint();
    void CancelMove();
    void RepairSelection();
    void SetShape(int shape);
    void StartRecording(QPoint layerPt);
    void ShapeStep(const char* name, void (CStageMouse::*change)(CEmitter&));
    void DoMakePoint(CEmitter& e);
    void DoMakeLine(CEmitter& e);
    void DoMakeCircle(CEmitter& e);
    void DoMakeEllipse(CEmitter& e);
    void DoMakeArea(CEmitter& e);

    CLvGlobal& m_app;
    CStageModel& m_model;
    IStageMouseHost& m_host;
    SStageViewState m_view;
    CUndoBuffer m_undo;
    CKey* m_pKeyUnderEdit = nullptr;
    const CEmitter* m_pRecordMarked = nullptr; // compared only, never dereferenced
};
