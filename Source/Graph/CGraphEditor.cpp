/*
 * Turns mouse presses, drags and commands on the graph into changes of the keys of the property
 * being edited. MouseDown hit-tests and records what was pressed in flags; MouseDrag acts on those
 * flags, and MouseUp closes the undo step and clears them. The key array, property code and
 * current frame live in application-wide state and are looked up again at each call, so a
 * remembered key is checked before use. A change to keys is followed by tangent updates where the
 * mode has curves, then by stepping the scene object. In a dialog, undo recording and stage
 * redraws are left out.
 */
#include "CGraphEditor.h"

#include "CBlocker.h"
#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CDeflector.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CGraphLayout.h"
#include "CKey.h"
#include "CLayer.h"
#include "CPointKey.h"
#include "CUndoBuffer.h"
#include "LvCurves.h"
#include "LvEditBuffers.h"
#include "LvGlobalRef.h"
#include "LvGraphProperties.h"
#include "LvKeyArrays.h"
#include "LvSettings.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace
{
int Trunc(float v)
{
    return static_cast<int>(v);
}

bool IsOneOf(int code, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Gives null for a missing array, an index out of range or a key of another type. Callers rely on
// this to ask for i - 1 and i + 1 without checking the ends.
template <class TKey>
TKey* As(CLvObArray* keys, int i)
{
    return keys != nullptr && i >= 0 && i < keys->GetSize() ? dynamic_cast<TKey*>(keys->GetAt(i)) : nullptr;
}

// The frame of a key over frames of any kind; false for an over-life key or none.
bool FrameOf(CLvObArray* keys, int i, int& frame)
{
    if (auto* k = As<CDataKey>(keys, i))
        frame = k->m_nFrame;
    else if (auto* p = As<CKey>(keys, i))
        frame = p->m_nFrame;
    else if (auto* q = As<CPointKey>(keys, i))
        frame = q->m_nFrame;
    else
        return false;
    return true;
}

// Does nothing for an over-life key, which has a time and no frame.
void SetFrame(CLvObArray* keys, int i, int frame)
{
    if (auto* k = As<CDataKey>(keys, i))
        k->m_nFrame = frame;
    else if (auto* p = As<CKey>(keys, i))
        p->m_nFrame = frame;
    else if (auto* q = As<CPointKey>(keys, i))
        q->m_nFrame = frame;
}

// Returns 0 when there is no framed key at i, which looks the same as a key on frame 0.
int FrameAt(CLvObArray* keys, int i)
{
    int f = 0;
    FrameOf(keys, i, f);
    return f;
}

// f kept after the previous key and before the next one (frames are whole and distinct).
int LimitFrame(CLvObArray* keys, int i, int f)
{
    // Between keys on frames 10 and 30, a request for 35 gives 29 and one for 5 gives 11.
    if (i + 1 < keys->GetSize())
        f = std::min(f, FrameAt(keys, i + 1) - 1);
    if (i > 0)
        f = std::max(f, FrameAt(keys, i - 1) + 1);
    return f;
}

// Keeps a gap of 0.01 on both sides: between times 0.3 and 0.6, a request for 0.9 gives 0.59 and
// one for 0.1 gives 0.31. A missing neighbour sets no limit.
float LimitPos(CLvObArray* keys, int i, float p)
{
    if (auto* next = As<CDataOverLifeKey>(keys, i + 1))
        p = std::min(p, next->m_fTime - 0.01f);
    if (auto* prev = As<CDataOverLifeKey>(keys, i - 1))
        p = std::max(p, prev->m_fTime + 0.01f);
    return p;
}

float Invert(float v)
{
    return v == 0.0f ? 1.0f : 0.0f;
}

// The on/off pattern from frame on flips: keys at or after it, from the last backwards.
void FlipFrom(CLvObArray* keys, int frame)
{
    // Stopping at the first earlier key is correct only because the array is sorted by frame.
    for (int i = keys->GetSize() - 1; i >= 0; --i)
    {
        auto* k = As<CDataKey>(keys, i);
        if (k == nullptr || k->m_nFrame < frame)
            break;
        k->m_fValue = Invert(k->m_fValue);
    }
}

} // namespace

CGraphEditor::CGraphEditor(CGraphLayout& layout, IGraphHost& host, bool bInDialog)
    : m_bInDialog(bInDialog), m_layout(layout), m_host(host)
{
}

CLvObArray* CGraphEditor::Keys() const
{
    return Lv_GlobalExists() ? m_appEdit.m_pGraphKeys : nullptr;
}

int CGraphEditor::Code() const
{
    return Lv_GlobalExists() ? m_appEdit.m_nGraphProperty : -1;
}

// Without a key array the mode is none whatever the property code says, so the mode tests in the
// other methods also cover the case of nothing to edit.
int CGraphEditor::Mode() const
{
    return Keys() != nullptr ? Lv_GraphModeOf(Code()) : kGraphModeNone;
}

float CGraphEditor::SF() const
{
    return Lv_GraphScale(Code());
}

float CGraphEditor::PTScale() const
{
    return Lv_GetPTScale(Code());
}

// The lowest value the graph may scroll to: signed properties reach as far below zero as above,
// others stop at 0.
int CGraphEditor::Floor() const
{
    const SLvGraphColumns* g = Lv_GetGraphColumns(Code());
    return g != nullptr && g->bSigned ? -m_layout.m_nMaxValue : 0;
}

// The inverse of the drawing in KeyPoints, so slider properties must use the slider conversion
// here as well.
float CGraphEditor::PointerValue(int y) const
{
    return Mode() == kGraphModeSlider ? m_layout.YToSliderValue(y, PTScale()) : m_layout.YToValue(y, SF());
}

// Finds the frame whose key is drawn nearest to x, by trying the frames around a first guess and
// measuring each with KeyFrameToX. On a tie the earlier frame wins. Far to the left no candidate
// is tried and the guess itself, possibly negative, comes back, so callers clamp the result.
int CGraphEditor::PointerFrame(int x) const
{
    const int guess = m_layout.XToFrame(x) - 1;
    int best = guess;
    int bestDistance = INT_MAX;
    for (int f = std::max(0, guess - 1); f <= guess + 2; ++f)
    {
        const int d = std::abs(m_layout.KeyFrameToX(f) - x);
        if (d < bestDistance)
        {
            best = f;
            bestDistance = d;
        }
    }
    return best;
}

// Works out where a key and its handles lie on screen; HitTest depends on these points. Handles
// are stored as offsets from their key, so the key's own frame or time and value are added before
// converting. Returns false for a key of no known type.
bool CGraphEditor::KeyPoints(CLvObArray* keys, int i, SKeyPoints& p) const
{
    const CGraphLayout& L = m_layout;
    const int mode = Mode();
    const float sf = SF();
    const float pt = PTScale();
    auto valueY = [&](float v) {
        // ValueToY takes whole scaled units: with a scale of 100, 0.256 becomes 25.
        return mode == kGraphModeSlider ? L.SliderValueToY(v, 0, pt) : L.ValueToY(Trunc(sf * v));
    };
    // Keys without a height of their own sit on one row, a value step above the bottom of the
    // visible range.
    const int rowY = L.ValueToY(L.m_nFirstValue + L.m_nValueStep);
    p = SKeyPoints();
    if (auto* k = As<CDataKey>(keys, i))
    {
        p.x = L.KeyFrameToX(k->m_nFrame);
        if (mode == kGraphModeValue || mode == kGraphModeSlider)
        {
            p.y = valueY(k->m_fValue);
            p.bHandles = k->m_bLinear == 0;
            p.inX = L.KeyFrameToX(Trunc(0.5f + k->m_fInX) + k->m_nFrame);
            p.inY = valueY(k->m_fValue + k->m_fInY);
            p.outX = L.KeyFrameToX(Trunc(0.5f + k->m_fOutX) + k->m_nFrame);
            p.outY = valueY(k->m_fValue + k->m_fOutY);
        }
        else
        {
            p.y = rowY;
            p.bRow = true;
        }
        return true;
    }
    if (auto* k = As<CDataOverLifeKey>(keys, i))
    {
        p.x = L.PosToX(k->m_fTime);
        p.y = L.ValueToY(Trunc(sf * k->m_fValue));
        p.bHandles = k->m_bLinear == 0;
        p.inX = L.PosToX(k->m_fTime + k->m_fInX);
        p.inY = L.ValueToY(Trunc(sf * (k->m_fValue + k->m_fInY)));
        p.outX = L.PosToX(k->m_fTime + k->m_fOutX);
        p.outY = L.ValueToY(Trunc(sf * (k->m_fValue + k->m_fOutY)));
        return true;
    }
    int frame = 0;
    if (!FrameOf(keys, i, frame))
        return false;
    p.x = L.KeyFrameToX(frame);
    p.y = rowY;
    p.bRow = true;
    return true;
}

// Returns the first matching key, with handle 0 for the key, 1 for its in handle and 2 for its out
// handle. A hit lies less than 4 pixels away: an offset of (3, 2) gives 13 and counts, (4, 0)
// gives 16 and doesn't. Row keys can be hit at any height above the frame ruler, within 3 pixels
// sideways. The key is tested before its handles, so a handle lying on its key can't be picked.
int CGraphEditor::HitTest(CLvObArray* keys, int x, int y, int& handle) const
{
    handle = 0;
    auto near = [](int dx, int dy) { return dx * dx + dy * dy < 16; };
    const int count = keys != nullptr ? keys->GetSize() : 0;
    for (int i = 0; i < count; ++i)
    {
        SKeyPoints p;
        if (!KeyPoints(keys, i, p))
            continue;
        if (p.bRow ? (y <= m_layout.m_nOriginY && std::abs(x - p.x) <= 3) : near(x - p.x, y - p.y))
            return i;
        if (!p.bHandles)
            continue;
        if (near(x - p.inX, y - p.inY))
        {
            handle = 1;
            return i;
        }
        if (near(x - p.outX, y - p.outY))
        {
            handle = 2;
            return i;
        }
    }
    return -1;
}

// The index is stored without regard to later changes of the array, so it is checked against the
// present size each time.
int CGraphEditor::SelectedIndex() const
{
    CLvObArray* keys = Keys();
    if (keys == nullptr || m_nSelKey < 0 || m_nSelKey >= keys->GetSize())
        return -1;
    return m_nSelKey;
}

// Compares pointers without reading the grabbed key, so a key that has been removed since is found
// out without being touched.
CLvObject* CGraphEditor::SelectedKeyObject() const
{
    CLvObArray* keys = Keys();
    // The grabbed key counts only while it is still where the press found it.
    if (m_pGrabKey == nullptr || keys == nullptr || keys != m_pGrabArray || m_nGrabIndex < 0 ||
        m_nGrabIndex >= keys->GetSize() || keys->GetAt(m_nGrabIndex) != m_pGrabKey)
        return nullptr;
    return m_pGrabKey;
}

// Remembers array, index and key together for SelectedKeyObject to check. Row modes have no
// handles to drag and go by m_nSelKey alone.
void CGraphEditor::Grab(CLvObArray* keys, int index)
{
    const int mode = Mode();
    if (mode != kGraphModeValue && mode != kGraphModeSlider && mode != kGraphModeLife)
        return;
    m_pGrabArray = keys;
    m_nGrabIndex = index;
    m_pGrabKey = keys->GetAt(index);
}

// Ends the press but keeps the selected index and the grabbed key, which later commands still use.
void CGraphEditor::ClearPress()
{
    m_bMouseDown = m_bFrameDrag = m_bValueAxisDrag = m_bMoveAll = false;
    m_bUndoOpen = m_bKeyAdded = m_bInHandle = m_bOutHandle = false;
}

// Selects index 0 again, a key that OnDeletePoint refuses to remove.
void CGraphEditor::ForgetSelection()
{
    ClearPress();
    m_pGrabArray = nullptr;
    m_pGrabKey = nullptr;
    m_nGrabIndex = -1;
    m_nSelKey = 0;
}

// Saves the owner's state before or after a change. A layer row is saved as its layer; otherwise
// the first object present is taken. Each before needs its matching after under the same step,
// which is why callers pass the target along. Nothing is saved in a dialog or when the host has no
// undo.
void CGraphEditor::Record(const SGraphTarget& t, bool after, const char* name)
{
    IGraphUndo* undo = m_bInDialog ? nullptr : m_host.GetUndo();
    if (undo == nullptr)
        return;
    const SGraphOwner& o = t.owner;
    if (o.bLayerRow && o.pLayer != nullptr)
        undo->SaveLayerForUndo(o.pLayer, after ? kUndoLayerAfter : kUndoLayerBefore, t.nLayerIndex, name);
    else if (o.pEmitter != nullptr)
        undo->SaveEmitterForUndo(o.pEmitter, after ? kUndoEmitterAfter : kUndoEmitterBefore, t.nObjectIndex,
                                 1, name);
    else if (o.pDeflector != nullptr)
        undo->SaveDeflectorForUndo(o.pDeflector, after ? kUndoDeflectorAfter : kUndoDeflectorBefore,
                                   t.nObjectIndex, 1, name);
    else if (o.pBlocker != nullptr)
        undo->SaveBlockerForUndo(o.pBlocker, after ? kUndoBlockerAfter : kUndoBlockerBefore, t.nObjectIndex,
                                 1, name);
    else if (o.pForce != nullptr)
        undo->SaveForceForUndo(o.pForce, after ? kUndoForceAfter : kUndoForceBefore, t.nObjectIndex, 1, name);
}

// Brings the edited object to the current frame again so that it takes up the changed keys. A
// layer row steps its layer first, and an object that the owner also names is stepped after it.
void CGraphEditor::StepScene(const SGraphTarget& t, bool fromDrag)
{
    const SGraphOwner& o = t.owner;
    const int frame = m_appSettings.m_nCurrentFrame;
    if (o.pLayer != nullptr && o.bLayerRow)
    {
        if (o.bOffsetRow)
            o.pLayer->GotoFrameOffset(frame);
        else
            o.pLayer->GotoFrameAngle(frame);
    }
    if (o.pEmitter != nullptr)
        o.pEmitter->GotoFrame(frame, fromDrag && m_bInDialog ? 0 : 1, 1.0f);
    else if (o.pDeflector != nullptr)
        o.pDeflector->GotoFrame(frame);
    else if (o.pBlocker != nullptr)
    {
        if (o.pBlocker->GotoFrame(frame) != 0)
            o.pBlocker->UpdateImage();
    }
    else if (o.pForce != nullptr)
        o.pForce->GotoFrame(frame);
}

void CGraphEditor::RecomputePath(const SGraphTarget& t, int frame)
{
    const SGraphOwner& o = t.owner;
    if (o.bLayerRow)
        return;
    // The path's tangents are computed around the current frame's key.
    const int saved = m_appSettings.m_nCurrentFrame;
    // UpdateLinearControls reads the frame from the global setting, so it is swapped for the call
    // and put back below.
    m_appSettings.m_nCurrentFrame = frame;
    if (o.pEmitter != nullptr)
        o.pEmitter->UpdateLinearControls();
    else if (o.pDeflector != nullptr)
        o.pDeflector->UpdateLinearControls();
    else if (o.pBlocker != nullptr)
        o.pBlocker->UpdateLinearControls();
    else if (o.pForce != nullptr)
        o.pForce->UpdateLinearControls();
    m_appSettings.m_nCurrentFrame = saved;
}

// ---- Mouse ----

void CGraphEditor::MouseDown(int x, int y, SGraphKeys keys)
{
    // Starts from a clean press but leaves m_nSelKey, so a click that hits no key keeps the
    // earlier selection. Keys and handles are tried first, then the plot, the frame ruler and the
    // value axis; elsewhere the press is dropped.
    ClearPress();
    m_bMouseDown = true;
    m_pGrabKey = nullptr;
    m_pGrabArray = nullptr;
    m_nGrabIndex = -1;
    m_nLastX = x;
    m_nLastY = y;
    m_lastKeys = keys;
    CLvObArray* arr = Keys();
    if (arr == nullptr && m_bInDialog)
    {
        m_bMouseDown = false;
        return;
    }
    // Without a stage the press is abandoned here (the host throws).
    (void)m_host.GetTarget();
    const int mode = Mode();
    int handle = 0;
    const int hit = HitTest(arr, x, y, handle);
    if (hit >= 0 && handle == 0)
    {
        m_nSelKey = hit;
        Grab(arr, hit);
        if (keys.bOption)
            OnCurved();
    }
    else if (hit >= 0)
    {
        (handle == 1 ? m_bInHandle : m_bOutHandle) = true;
        Grab(arr, hit);
        if (keys.bOption)
            OnConnected();
    }
    else
    {
        // Path and point keys can't be made by a click in the plot, so there such a press adds
        // nothing.
        const bool bPlot = x > 30 && y <= m_layout.m_nOriginY && mode != kGraphModePath &&
                           mode != kGraphModePoints && arr != nullptr;
        const int labelLeft = m_bInDialog ? 30 : std::min(m_nFrameLabelX, 30);
        if (bPlot)
        {
            // The new key becomes the selected one, so moving on with the button held drags it
            // within the same undo step.
            const int index = CreateDataPoint(true, x, y, 0.0f);
            if (index < 0)
            {
                // Nothing added (an over-life press outside the curve's span).
                ClearPress();
                return;
            }
            m_bKeyAdded = true;
            Lv_UpdateLinearControls(arr, arr->GetAt(index));
            CheckLockAspect();
            if (!m_bInDialog && !m_host.IsPlaying())
                m_host.RedrawStage();
        }
        else if (x > labelLeft && y > m_layout.m_nOriginY && mode != kGraphModeLife)
        {
            // PointerFrame can be negative left of frame 0.
            const int f = std::max(0, PointerFrame(x));
            if (keys.bCommand)
                MovePlayRange(f);
            else
            {
                m_appSettings.m_nCurrentFrame = f;
                if (!m_bInDialog)
                {
                    m_host.SetFrameNumber(f);
                    if (arr != nullptr)
                        m_host.RedrawStage();
                }
            }
            m_bFrameDrag = true;
            return;
        }
        else if (x <= 29 && mode == kGraphModeValue)
        {
            m_bValueAxisDrag = true;
            return;
        }
        else
        {
            m_bMouseDown = false;
            return;
        }
    }
    // Reached for a key, a handle or a newly added key; the ruler and axis presses have returned
    // above. With Command held, the drag moves the other keys along.
    m_bMoveAll = keys.bCommand;
    m_host.ShowCursor(keys.bCommand ? EGraphCursor::kMoveAll : EGraphCursor::kDrag);
}

// Selects without starting a drag. A handle under the pointer also gives true, although the
// selection then stays as it was.
bool CGraphEditor::SelectKeyAt(int x, int y)
{
    if (m_bMouseDown)
        return false;
    CLvObArray* arr = Keys();
    int handle = 0;
    const int hit = arr != nullptr ? HitTest(arr, x, y, handle) : -1;
    if (hit < 0)
        return false;
    if (handle == 0)
    {
        m_nSelKey = hit;
        Grab(arr, hit);
    }
    return true;
}

// Moves the end of the range on whose side of the middle f lies. For a range of 10 to 50, frame 20
// moves the start, while 30 and above moves the end.
void CGraphEditor::MovePlayRange(int f)
{
    const int middle = (m_appSettings.m_nPlayStart + m_appSettings.m_nPlayEnd) / 2;
    if (f < middle)
    {
        m_appSettings.m_nPlayStart = f;
        m_host.SetProjectStartFrame(f);
    }
    else
    {
        m_appSettings.m_nPlayEnd = f;
        m_host.SetProjectEndFrame(f);
    }
}

// Limits scrolling to one step per kScrollTicks. A true answer also restarts the wait, so callers
// test it last, once they know that they want to scroll.
bool CGraphEditor::ScrollDue()
{
    const double now = m_host.NowTicks();
    if (now - m_fLastScroll < kScrollTicks)
        return false;
    m_fLastScroll = now;
    return true;
}

void CGraphEditor::ScrollFrames(bool left)
{
    const CGraphLayout::EBarUpdate update =
        m_layout.OnHScroll(left ? CGraphLayout::kPartUp : CGraphLayout::kPartDown, 0);
    if (update != CGraphLayout::EBarUpdate::kNone)
        m_host.UpdateHScroll();
}

void CGraphEditor::ScrollValues(bool up)
{
    m_layout.OnVScroll(up ? CGraphLayout::kPartUp : CGraphLayout::kPartDown, 0);
    m_host.UpdateVScroll();
}

// True while the pointer rests where a drag would scroll, so the drag should be repeated without a
// mouse move. The conditions must match those in DragFrameRuler, DragValueAxis and DragKey;
// handles and over-life keys don't scroll.
bool CGraphEditor::WantsRepeat() const
{
    if (!m_bMouseDown)
        return false;
    const CGraphLayout& L = m_layout;
    const int mode = Mode();
    if (m_bFrameDrag)
        return m_nLastX > L.m_nWidth || (L.m_nFirstFrame > 0 && PointerFrame(m_nLastX) < L.m_nFirstFrame);
    const bool bVertical = (m_bValueAxisDrag || (mode == kGraphModeValue && !m_bInHandle && !m_bOutHandle)) &&
                           ((m_nLastY > L.ValueToY(L.m_nFirstValue) && L.m_nFirstValue > Floor()) ||
                            (m_nLastY < 0 && L.m_nTopValue < L.m_nMaxValue));
    if (m_bValueAxisDrag)
        return bVertical;
    if (m_bInHandle || m_bOutHandle || mode == kGraphModeLife)
        return false;
    return bVertical || m_nLastX > L.m_nWidth || (L.m_nFirstFrame > 0 && m_nLastX < L.kLeftMargin);
}

// A pointer held still sends no moves, so the last position and modifier keys are replayed.
void CGraphEditor::RepeatDrag()
{
    if (!m_bMouseDown)
        return;
    MouseDrag(m_nLastX, m_nLastY, m_lastKeys);
}

// Sets the current frame, or with Command an end of the play range, and scrolls when the pointer
// leaves the visible frames. After a scroll the current frame is placed at the edge that was
// passed.
void CGraphEditor::DragFrameRuler(int x, SGraphKeys keys)
{
    const int f = std::max(0, PointerFrame(x));
    if (keys.bCommand)
        MovePlayRange(f);
    else
        m_appSettings.m_nCurrentFrame = f;
    const int tested = keys.bCommand ? m_appSettings.m_nCurrentFrame : f;
    if (tested < m_layout.m_nFirstFrame)
    {
        if (ScrollDue())
        {
            ScrollFrames(true);
            m_appSettings.m_nCurrentFrame = m_layout.m_nFirstFrame;
        }
    }
    else if (x > m_layout.m_nWidth && ScrollDue())
    {
        ScrollFrames(false);
        m_appSettings.m_nCurrentFrame = PointerFrame(m_layout.m_nWidth);
    }
    m_appSettings.m_nCurrentFrame = std::max(0, m_appSettings.m_nCurrentFrame);
    if (!keys.bCommand && !m_bInDialog)
        m_host.SetFrameNumber(m_appSettings.m_nCurrentFrame);
}

// y grows downwards: below the bottom value the graph scrolls down until Floor, above the top it
// scrolls up until m_nMaxValue.
void CGraphEditor::DragValueAxis(int y)
{
    const CGraphLayout& L = m_layout;
    if (y > L.ValueToY(L.m_nFirstValue) && L.m_nFirstValue > Floor())
    {
        if (ScrollDue())
            ScrollValues(false);
    }
    else if (y < 0 && L.m_nTopValue < L.m_nMaxValue && ScrollDue())
        ScrollValues(true);
}

void CGraphEditor::MouseDrag(int x, int y, SGraphKeys keys)
{
    if (!m_bMouseDown)
        return;
    CLvObArray* arr = Keys();
    // The frame ruler can be dragged with no property chosen; everything else needs keys.
    if (arr == nullptr && !m_bFrameDrag)
        return;
    m_nLastX = x;
    m_nLastY = y;
    m_lastKeys = keys;
    // Fetched before any key changes, because the host throws when there is no stage.
    const SGraphTarget target = m_host.GetTarget();
    if (m_bFrameDrag)
    {
        DragFrameRuler(x, keys);
        return;
    }
    if (m_bValueAxisDrag)
    {
        DragValueAxis(y);
        return;
    }
    const bool bHandle = m_bInHandle || m_bOutHandle;
    // A handle drag needs the very key that was grabbed, while a key drag goes by index, which
    // also covers the row modes.
    if (bHandle ? SelectedKeyObject() == nullptr : SelectedIndex() < 0)
        return;
    // The before state is saved at the first real drag, once per press. A plain click therefore
    // leaves no undo step, and a press that added a key has already opened its own.
    if (!m_bInDialog && !m_bUndoOpen)
    {
        m_bUndoOpen = true;
        Record(target, false, bHandle ? LvUndoNames::kMoveControlPoint : LvUndoNames::kMoveDataKey);
    }
    if (bHandle)
        DragHandle(arr, x, y);
    else
        DragKey(arr, x, y);
    StepScene(target, true);
    if (!m_bInDialog)
        m_host.RedrawStage();
    m_host.SetDocModified();
}

// Stores the pointer's distance from the key as the handle's offset, in frames or in life time
// according to the key's type.
void CGraphEditor::DragHandle(CLvObArray* keys, int x, int y)
{
    CLvObject* key = SelectedKeyObject();
    const float v = PointerValue(y);
    float dx = 0, dy = 0;
    // g is the grabbed handle and o the opposite one. On a joined key the opposite handle is
    // mirrored: dragging one to (5, 0.2) puts the other at (-5, -0.2).
    auto apply = [&](float& inX, float& inY, float& outX, float& outY, int joined) {
        float& gx = m_bInHandle ? inX : outX;
        float& gy = m_bInHandle ? inY : outY;
        float& ox = m_bInHandle ? outX : inX;
        float& oy = m_bInHandle ? outY : inY;
        gx = dx;
        gy = dy;
        if (joined != 0)
        {
            ox = -dx;
            oy = -dy;
        }
    };
    if (auto* k = dynamic_cast<CDataKey*>(key))
    {
        dx = static_cast<float>(PointerFrame(x) - k->m_nFrame);
        dy = v - k->m_fValue;
        apply(k->m_fInX, k->m_fInY, k->m_fOutX, k->m_fOutY, k->m_bJoined);
    }
    else if (auto* l = dynamic_cast<CDataOverLifeKey*>(key))
    {
        dx = m_layout.XToPos(x) - l->m_fTime;
        dy = v - l->m_fValue;
        apply(l->m_fInX, l->m_fInY, l->m_fOutX, l->m_fOutY, l->m_bJoined);
    }
    Lv_UpdateLinearControls(keys, key);
    CheckLockAspect();
}

// Moves the selected key to the pointer and, when m_bMoveAll is set, shifts the others by the same
// differences. Each key stays between its neighbours, so the array never needs sorting again here.
void CGraphEditor::DragKey(CLvObArray* keys, int x, int y)
{
    const int mode = Mode();
    const int i = SelectedIndex();
    const int n = keys->GetSize();
    const CGraphLayout& L = m_layout;
    float dv = 0;
    int df = 0;
    float dp = 0;
    if (mode == kGraphModeLife)
    {
        auto* k = As<CDataOverLifeKey>(keys, i);
        if (k == nullptr)
            return;
        const float v = std::clamp(L.YToValue(y, SF()), 0.0f, 2.0f);
        dv = v - k->m_fValue;
        // The first and last keys hold the ends of the life span, so they change in value but not
        // in time.
        if (i > 0 && i < n - 1)
        {
            const float p = LimitPos(keys, i, L.XToPos(x));
            dp = L.XToPos(x) - k->m_fTime;
            k->m_fTime = p;
        }
        k->m_fValue = v;
        if (m_bMoveAll)
            for (int j = 0; j < n; ++j)
            {
                auto* o = As<CDataOverLifeKey>(keys, j);
                if (j == i || o == nullptr)
                    continue;
                o->m_fValue = std::clamp(o->m_fValue + dv, 0.0f, 2.0f);
                if (j > 0 && j < n - 1)
                    o->m_fTime = LimitPos(keys, j, std::clamp(o->m_fTime + dp, 0.0f, 1.0f));
            }
    }
    else
    {
        int frame = 0;
        if (!FrameOf(keys, i, frame))
            return;
        const int f = PointerFrame(x);
        // Dragging the first key gives no frame shift for the others. For the rest, the shift is
        // the pointer's full distance, before the key itself is held back by its neighbours.
        df = i == 0 ? 0 : f - frame;
        if (mode == kGraphModeOnOff && i == 0)
        {
            // The first on/off key moves between frame 0 and the second key.
            int moved = std::max(0, f);
            if (n > 1)
                moved = std::min(moved, FrameAt(keys, 1) - 1);
            SetFrame(keys, 0, moved);
        }
        else if (i > 0)
            SetFrame(keys, i, LimitFrame(keys, i, f));
        if (mode == kGraphModeValue || mode == kGraphModeSlider)
        {
            auto* k = As<CDataKey>(keys, i);
            const float v = PointerValue(y);
            dv = v - k->m_fValue;
            k->m_fValue = Lv_GraphClamp(Code(), v);
        }
        if (m_bMoveAll)
            for (int j = 0; j < n; ++j)
            {
                if (j == i)
                    continue;
                if (mode == kGraphModeValue || mode == kGraphModeSlider)
                    if (auto* o = As<CDataKey>(keys, j))
                        o->m_fValue = Lv_GraphClamp(Code(), o->m_fValue + dv);
                const bool bFirstMoves = mode == kGraphModeOnOff;
                // Apart from the on/off mode the first key keeps its frame, also when all keys
                // move.
                if (j == 0 && !bFirstMoves)
                    continue;
                int g = std::max(0, FrameAt(keys, j) + df);
                if (mode == kGraphModeOnOff && j == 0)
                    g = n > 1 ? std::min(g, FrameAt(keys, 1) - 1) : g;
                else if (!(mode == kGraphModePoints && j == 1))
                    g = LimitFrame(keys, j, g);
                SetFrame(keys, j, std::max(0, g));
            }
    }
    // Tangents follow from the new positions, so they are updated after the last key has moved,
    // and the locked aspect after them.
    if (mode == kGraphModeValue || mode == kGraphModeSlider || mode == kGraphModeLife)
    {
        Lv_UpdateLinearControls(keys, keys->GetAt(i));
        CheckLockAspect();
    }
    if (mode == kGraphModeLife)
        return;
    // Tests the frame the key really reached, not the pointer, so a key stopped by its neighbour
    // doesn't scroll the graph to the left.
    if (FrameAt(keys, i) < L.m_nFirstFrame)
    {
        if (ScrollDue())
            ScrollFrames(true);
    }
    else if (x > L.m_nWidth && ScrollDue())
        ScrollFrames(false);
    // Lets a key held above or below the plot scroll the value range too.
    if (mode == kGraphModeValue)
        DragValueAxis(y);
}

void CGraphEditor::MouseUp(int x, int y)
{
    (void)x, (void)y;
    // m_bUndoOpen is set only when a before state was due, so a click that changed nothing records
    // no after state.
    if (!m_bInDialog && m_bUndoOpen)
    {
        // Must be worked out before ClearPress wipes the flags. An added key that was dragged on
        // is still one step named as an addition.
        const char* name = m_bInHandle || m_bOutHandle ? LvUndoNames::kMoveControlPoint
                           : m_bKeyAdded               ? LvUndoNames::kAddDataKey
                                                       : LvUndoNames::kMoveDataKey;
        // The owner is asked again: the press may have been the last thing before a reselection.
        Record(m_host.GetTarget(), true, name);
    }
    // The grab survives this, so the key just released remains available to commands.
    ClearPress();
    m_host.ShowCursor(EGraphCursor::kArrow);
}

// ---- Adding and deleting ----

int CGraphEditor::CreateDataPoint(bool fromMouse, int x, int y, float value)
{
    // Adds a key at the pointer, or with fromMouse false a given value at the current frame, and
    // returns its index. It returns -1 when no key can be made, and does so before undo is
    // recorded or a key is touched. A press leaves its undo step open for MouseUp.
    CLvObArray* keys = Keys();
    const int mode = Mode();
    if (keys == nullptr || mode == kGraphModeNone)
        return -1;
    const int code = Code();
    const CGraphLayout& L = m_layout;
    int frame = m_appSettings.m_nCurrentFrame;
    float pos = 0;
    if (!fromMouse)
        value = value / (mode == kGraphModeSlider ? 1.0f : SF());
    else if (mode == kGraphModeValue)
    {
        frame = PointerFrame(x);
        value = L.YToValue(y, SF());
        // The upper limit depends on the property code. With m_nMaxValue at 500 the second group
        // allows 500 and the remaining codes 5.0.
        const float top = IsOneOf(code, {14, 121, 222}) ? 360.0f
                          : IsOneOf(code, {13, 16, 17, 18, 31, 41, 52, 61, 62, 63, 65, 66, 120, 221})
                              ? static_cast<float>(L.m_nMaxValue)
                              : static_cast<float>(L.m_nMaxValue) / 100.0f;
        value = std::min(value, top);
    }
    else if (mode == kGraphModeSlider)
    {
        frame = PointerFrame(x);
        value = L.YToSliderValue(y, PTScale());
    }
    else if (mode == kGraphModeOnOff)
        frame = PointerFrame(x);
    else if (mode == kGraphModeLife)
    {
        // Over life the curve spans the plot from x 30 to width - 10; a key outside it would
        // land beyond life 1 or before 0.
        if (x < CGraphLayout::kLeftMargin || x > L.m_nWidth - 10)
            return -1;
        pos = L.XToPos(x);
        value = std::clamp(L.YToValue(y, SF()), 0.0f, 2.0f);
    }
    frame = std::max(0, frame);

    // Where the key goes, before anything changes.
    int insertAt = keys->GetSize();
    int existing = -1;
    if (mode == kGraphModeLife)
    {
        for (int i = 0; i < keys->GetSize(); ++i)
            if (auto* k = As<CDataOverLifeKey>(keys, i); k != nullptr && k->m_fTime > pos)
            {
                insertAt = i;
                break;
            }
        // The last key holds life 1: a new key goes before it.
        if (insertAt == keys->GetSize() && insertAt > 0)
            insertAt = keys->GetSize() - 1;
        // Inner keys stay 0.01 inside their neighbours; with no room between them none is added.
        auto* prev = As<CDataOverLifeKey>(keys, insertAt - 1);
        auto* next = As<CDataOverLifeKey>(keys, insertAt);
        const float lo = prev != nullptr ? prev->m_fTime + 0.01f : 0.0f;
        const float hi = next != nullptr ? next->m_fTime - 0.01f : 1.0f;
        // With neighbours at 0.50 and 0.53 the new key must lie in 0.51 to 0.52; with 0.50 and
        // 0.51 the bounds cross and no key is added.
        if (lo > hi)
            return -1;
        pos = std::clamp(pos, lo, hi);
    }
    else
    {
        // Finds either a key already on this frame, whose value is then replaced, or the first
        // later key, before which the new one goes. This keeps frames sorted and distinct.
        for (int i = 0; i < keys->GetSize(); ++i)
        {
            auto* k = As<CDataKey>(keys, i);
            if (k == nullptr)
                return -1;
            if (k->m_nFrame == frame)
            {
                existing = i;
                break;
            }
            if (k->m_nFrame > frame)
            {
                insertAt = i;
                break;
            }
        }
    }

    const SGraphTarget target = m_host.GetTarget();
    if (!m_bInDialog)
    {
        // A typed value makes its whole step here; only a press leaves the step for the release.
        if (fromMouse)
            m_bUndoOpen = true;
        Record(target, false, LvUndoNames::kAddDataKey);
    }
    if (fromMouse && mode == kGraphModeOnOff)
    {
        // A new on/off key takes the opposite of the key before it, and the later keys flip so
        // that the pattern still alternates. Adding one between 1 and 0, 1 gives 1, 0, 1, 0.
        value = PreviousValue(keys, frame) != 0.0f ? 0.0f : 1.0f;
        FlipFrom(keys, frame);
    }

    int index = -1;
    const bool bCurved = m_appSettings.m_bDataKeysCurved != 0;
    if (mode == kGraphModeLife)
    {
        auto* k = new CDataOverLifeKey(value);
        k->m_fTime = pos;
        if (bCurved)
        {
            // m_bLinear at 0 is what makes KeyPoints show the handles; they start a tenth of the
            // life span to each side.
            k->m_fInX = -0.1f;
            k->m_fOutX = 0.1f;
            k->m_bLinear = 0;
        }
        keys->InsertAt(insertAt, k);
        index = insertAt;
    }
    else if (existing >= 0)
    {
        As<CDataKey>(keys, existing)->m_fValue = value;
        index = existing;
    }
    else
    {
        auto* k = new CDataKey(value);
        k->m_nFrame = frame;
        if (bCurved)
        {
            // Here handle offsets are in frames, so they start ten frames to each side.
            k->m_fInX = -10.0f;
            k->m_fOutX = 10.0f;
            k->m_bLinear = 0;
        }
        keys->InsertAt(insertAt, k);
        index = insertAt;
    }
    // Selected and grabbed at once, so that a drag continuing the press finds the new key.
    m_nSelKey = index;
    Grab(keys, index);
    if (!fromMouse)
    {
        // A typed value ends its step here, so the step's after state has the key's tangents
        // and the locked size channel that follows it.
        Lv_UpdateLinearControls(keys, keys->GetAt(index));
        CheckLockAspect();
    }
    if (!m_bInDialog)
    {
        // The scene is stepped before the after state is saved for a typed value, so that state
        // includes what the step changed in the object.
        StepScene(target, false);
        if (!fromMouse)
            Record(target, true, LvUndoNames::kAddDataKey);
        m_host.RedrawStage();
        m_host.SetDocModified();
    }
    return index;
}

// The value of the last key strictly before frame. With none it is 0, so a press before the first
// on/off key makes an "on" key.
float CGraphEditor::PreviousValue(CLvObArray* keys, int frame)
{
    for (int i = keys->GetSize() - 1; i >= 0; --i)
        if (auto* k = As<CDataKey>(keys, i); k != nullptr && k->m_nFrame < frame)
            return k->m_fValue;
    return 0.0f;
}

// Removes the selected key, repairs the curve around the gap and records both undo states at once,
// since no mouse release will follow. In a dialog it asks first, unless the setting turns that
// off.
void CGraphEditor::OnDeletePoint()
{
    CLvObArray* keys = Keys();
    const int mode = Mode();
    const int i = SelectedIndex();
    // The first key, and the last over-life key, hold the curve's ends.
    if (keys == nullptr || i <= 0 || (mode == kGraphModeLife && i == keys->GetSize() - 1))
        return;
    if (m_bInDialog && m_appSettings.m_bNoDeleteConfirm == 0 && !m_host.AskYesNo("Delete this point?"))
        return;
    const SGraphTarget target = m_host.GetTarget();
    Record(target, false, LvUndoNames::kDeleteDataKey);
    int previousFrame = 0;
    // Read before the removal; i is above 0 here, so a previous key exists. RecomputePath needs
    // its frame later.
    FrameOf(keys, i - 1, previousFrame);
    CLvObject* doomed = keys->GetAt(i);
    // Flips the key being removed along with the later ones, so the rest still alternates: taking
    // the second key out of 1, 0, 1, 0 leaves 1, 0, 1.
    if (mode == kGraphModeOnOff)
        FlipFrom(keys, FrameAt(keys, i));
    // Taking the key out of the array and freeing it are separate steps here, so both are needed.
    keys->RemoveAt(i);
    delete doomed;
    CheckLockAspect();
    // The keys on both sides of the gap have new neighbours, so the tangents are worked out again
    // for the whole array.
    if (mode == kGraphModeValue || mode == kGraphModeSlider || mode == kGraphModeLife)
        Lv_UpdateAllLinearControls(*keys);
    StepScene(target, false);
    if (mode == kGraphModePath)
        RecomputePath(target, previousFrame);
    // The grab may still point to the deleted key, and the old index would now mean the key after
    // it.
    ForgetSelection();
    if (!m_bInDialog)
    {
        Record(target, true, LvUndoNames::kDeleteDataKey);
        m_host.RedrawStage();
    }
    m_host.RedrawGraph();
    m_host.SetDocModified();
}
