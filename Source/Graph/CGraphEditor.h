// The graph editor's editing without a widget: presses, drags and releases on the shown key
// array, the hit tests, the whole-curve commands of the graph menu, the reference curves and
// the arithmetic of typed values and frames. Everything outside the keys goes through two
// small interfaces: IGraphUndo records the steps, IGraphHost reaches the stage, the frame
// fields, the questions and the dialogs. The view only turns its events into these calls.
#pragma once

#include <cstdint>
#include <string>

#include "CGraphTitles.h"

class CGraphLayout;
class CLvObArray;
class CLvObject;
class CLvString;

// The owner of the shown keys for the undo records: SGraphOwner plus where the owner sits.
struct SGraphTarget
{
    SGraphOwner owner;
    int nLayerIndex = -1;
    // Index of the selected emitter, deflector, blocker or force in its layer list.
    int nObjectIndex = -1;
};

// The main window's undo records (none in the emitter properties dialog).
class IGraphUndo
{
public:
    virtual ~IGraphUndo() = default;
    virtual void SaveEmitterForUndo(CEmitter* emitter, int action, int index, int stepStart,
                                    const CLvString& name) = 0;
    virtual void SaveDeflectorForUndo(CDeflector* deflector, int action, int index, int stepStart,
                                      const CLvString& name) = 0;
    virtual void SaveBlockerForUndo(CBlocker* blocker, int action, int index, int stepStart,
                                    const CLvString& name) = 0;
    virtual void SaveForceForUndo(CForce* force, int action, int index, int stepStart,
                                  const CLvString& name) = 0;
    virtual void SaveLayerForUndo(CLayer* layer, int action, int index, const CLvString& name) = 0;
};

// The percentage and the choice of the scale-keys dialog.
struct SScaleChoice
{
    int nPercent = 100;
    bool bScaleValues = true;
    bool bTimeOnly = false;
};

enum class EGraphCursor
{
    kArrow,
    kDrag,
    kMoveAll
};

// Everything the editing needs of the windows. The defaults do nothing and answer No or
// Cancel, so a test overrides only what it watches.
class IGraphHost
{
public:
    virtual ~IGraphHost() = default;
    // The stage's current layer and its selection; throws LException "nilP" without a stage.
    virtual SGraphTarget GetTarget() = 0;
    // Null: no undo records (the emitter properties dialog).
    virtual IGraphUndo* GetUndo() { return nullptr; }
    virtual bool IsPlaying() const { return false; }
    virtual void RedrawStage() {}
    virtual void SetFrameNumber(int frame) { (void)frame; }
    virtual void SetProjectStartFrame(int frame) { (void)frame; }
    virtual void SetProjectEndFrame(int frame) { (void)frame; }
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text)
    {
        (void)text;
        return false;
    }
    // The scale-keys dialog; false for Cancel.
    virtual bool AskScale(SScaleChoice& choice)
    {
        (void)choice;
        return false;
    }
    // The number dialog for a value or (frameMode) a 1-based frame; false for Cancel.
    virtual bool AskNumber(int& value, bool frameMode)
    {
        (void)value, (void)frameMode;
        return false;
    }
    // The position dialog in stage pixels; false for Cancel.
    virtual bool AskPosition(int& x, int& y)
    {
        (void)x, (void)y;
        return false;
    }
    virtual void RunZoomDialog() {}
    virtual void SetDocModified() {}
    virtual void RedrawGraph() {}
    // The scroll positions of the layout changed: the bars follow.
    virtual void UpdateHScroll() {}
    virtual void UpdateVScroll() {}
    virtual void ShowCursor(EGraphCursor cursor) { (void)cursor; }
    // Ticks of 1/60 s; auto-scrolling steps at most every kScrollTicks.
    virtual double NowTicks() const { return 0.0; }
};

// The modifier keys held at a press or drag.
struct SGraphKeys
{
    bool bCommand = false;
    bool bOption = false;
};

// Where a key and its handles are drawn, in view pixels.
struct SKeyPoints
{
    int x = 0, y = 0;
    int inX = 0, inY = 0, outX = 0, outY = 0;
    bool bHandles = false;
    // Modes 1, 3 and 5: the key stands on a row and is hit by x alone.
    bool bRow = false;
};

class CGraphEditor
{
public:
    // Minimum interval between two auto-scroll steps of a drag.
    static constexpr double kScrollTicks = 2.0;
    // What a status answer says of a menu item.
    struct SStatus
    {
        bool bEnabled = false;
        bool bUsesMark = false;
        bool bMarked = false;
    };
    static constexpr int kGraphMenu = 146;
    static constexpr int kReferenceMenu = 147;
    static constexpr int kMaxEnteredFrame = 65000;

    CGraphEditor(CGraphLayout& layout, IGraphHost& host, bool bInDialog);

    // Mouse, in view pixels.
    void MouseDown(int x, int y, SGraphKeys keys);
    void MouseDrag(int x, int y, SGraphKeys keys);
    void MouseUp(int x, int y);
    // A drag repeated at the last point while the button is held still: keeps auto-scrolling
    // past an edge.
    void RepeatDrag();
    bool IsTracking() const { return m_bMouseDown; }
    // A right click: the key under the point becomes the selected key as a press on it makes
    // it, with nothing dragged or added, so that the graph's menu acts on that key. A handle
    // belongs to the selected key already; elsewhere nothing changes. True when a key was hit.
    bool SelectKeyAt(int x, int y);
    // Whether holding still at the last point would scroll.
    bool WantsRepeat() const;

    // Adds a key at the pointer (fromMouse) or at the current frame with value in display
    // units, or gives the key at that frame the value. Returns the key's index, -1 for none.
    int CreateDataPoint(bool fromMouse, int x, int y, float value);
    void OnDeletePoint();

    // The menus: the command number (menu x 65536 + number) run; false for another menu's.
    bool ObeyCommand(long command);
    // The status of an item's command code; false for a code not of these menus.
    bool FindCommandStatus(std::int32_t code, SStatus& status);

    void OnReset();
    void OnScale();
    void OnMirror();
    void OnFlip();
    void OnCurved();
    void OnConnected();
    void OnZoom();
    void OnMakeReference(int which);
    void OnShowReference(int which);
    void CreateRefArray(int which, int mode, int overLife);
    void CheckLockAspect();

    // Typed entry: a frame (frameOnly), else a value in modes 0 and 2 or a position in mode 1.
    void OnNumeric(bool frameOnly);
    // The pieces of the typed entries, for the dialogs and tests.
    void EnterFrame(int typed);
    void EnterValue(int typed);
    int ValueForEntry() const;
    void EnterPosition(const SGraphTarget& target, int x, int y);

    // The frame whose drawn x is nearest to x (keys at 0 stand at the axis start, others one
    // frame right of their number).
    int PointerFrame(int x) const;
    bool KeyPoints(CLvObArray* keys, int index, SKeyPoints& points) const;
    // The key (or with handle set, which handle: 1 in, 2 out) under a press; -1 none.
    int HitTest(CLvObArray* keys, int x, int y, int& handle) const;

    // The selected key: its index (checked against the shown array; -1 none) and the key the
    // last press grabbed (null when stale or none).
    int SelectedIndex() const;
    CLvObject* SelectedKeyObject() const;
    // Forgets the selection and any press: after an undo, a redo or a new selection.
    void ForgetSelection();
    CLvObArray* Keys() const;
    int Code() const;
    int Mode() const;
    CGraphLayout& Layout() { return m_layout; }
    static bool IsCurved(CLvObject* key);
    static bool IsConnected(CLvObject* key);

    int m_nSelKey = 0;
    int m_nScalePercent = 100;
    bool m_bScaleValues = true;
    int m_nRefModeA = 0;
    int m_nRefModeB = 0;
    int m_nRefModeOLA = 4;
    int m_nRefModeOLB = 4;
    bool m_bShowRefA = false;
    bool m_bShowRefB = false;
    int m_nFrameLabelX = 0;
    bool m_bInDialog = false;

    // One press's state.
    bool m_bMouseDown = false;
    bool m_bFrameDrag = false;
    bool m_bValueAxisDrag = false;
    bool m_bMoveAll = false;
    bool m_bUndoOpen = false;
    bool m_bKeyAdded = false;
    bool m_bInHandle = false;
    bool m_bOutHandle = false;

private:
    float SF() const;
    float PTScale() const;
    float PointerValue(int y) const;
    int Floor() const;
    void ClearPress();
    void Grab(CLvObArray* keys, int index);
    void Record(const SGraphTarget& t, bool after, const char* name);
    void StepScene(const SGraphTarget& t, bool fromDrag);
    bool ScrollDue();
    void ScrollFrames(bool left);
    void ScrollValues(bool up);
    void DragFrameRuler(int x, SGraphKeys keys);
    void DragValueAxis(int y);
    void DragHandle(CLvObArray* keys, int x, int y);
    void DragKey(CLvObArray* keys, int x, int y);
    void MovePlayRange(int frame);
    void RecomputePath(const SGraphTarget& t, int frame);
    static float PreviousValue(CLvObArray* keys, int frame);
    void ScaleKeys(CLvObArray* keys, int mode, float factor, bool bValues);

    CGraphLayout& m_layout;
    IGraphHost& m_host;
    // The key the press grabbed, and the array it was in.
    CLvObArray* m_pGrabArray = nullptr;
    CLvObject* m_pGrabKey = nullptr;
    int m_nGrabIndex = -1;
    int m_nLastX = 0;
    int m_nLastY = 0;
    SGraphKeys m_lastKeys;
    double m_fLastScroll = -1e9;
};
