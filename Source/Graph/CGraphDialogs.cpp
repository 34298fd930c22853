/*
 * Describes four small dialogs as code-built layouts and runs three of them through one modal
 * loop, RunHandled. Registration ties each layout to its resource ID and must come before a dialog
 * is built, so both RunHandled and the COffsetDlg constructor ask for it. Inside a dialog, paired
 * controls are kept in step by ListenToMessage, which silences its own listening while it writes
 * to the partner. The number and position dialogs hand their result back on OK, whereas the zoom
 * dialog changes the graph while it is open.
 */
#include "CGraphDialogs.h"

#include "CGraphLayout.h"
#include "CGraphView.h"
#include "LControls.h"
#include "LException.h"
#include "ULayoutSpecs.h"
#include "UModalScript.h"
#include "UReanimator.h"
#include "URegistrar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace
{
using U = ULayoutSpecs;

// For an edit field nMax carries the character limit; Arrows uses the same member for its highest
// value.
SPaneSpec Edit(PaneIDT id, QRect frame, std::uint32_t flags, int maxChars)
{
    SPaneSpec e = U::Pane(LvFourCC("etxt"), id, frame);
    e.nFlags = flags;
    e.nMax = maxChars;
    return e;
}

SPaneSpec Arrows(PaneIDT id, QRect frame, int lo, int hi)
{
    SPaneSpec a = U::Pane(LvFourCC("larr"), id, frame);
    a.nMin = lo;
    a.nMax = hi;
    return a;
}

SPaneSpec OffsetLayout()
{
    // This layout is a plain 'dlog', because COffsetDlg works on the dialog through m_pDialog; the
    // other three layouts name their own registered class.
    SPaneSpec d = U::Pane(LvFourCC("dlog"), kPaneIDNone, QRect(0, 0, 300, 170), "Scale Keys");
    d.arrSubPanes.push_back(
        U::Pane(LvFourCC("rdbt"), COffsetDlg::kPaneValues, QRect(20, 16, 240, 22), "Scale values"));
    d.arrSubPanes.push_back(
        U::Pane(LvFourCC("rdbt"), COffsetDlg::kPaneTimes, QRect(20, 42, 240, 22), "Scale times"));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, 80, 80, 22), "Percent:"));
    d.arrSubPanes.push_back(Edit(COffsetDlg::kPanePercent, QRect(104, 76, 70, 26), kEditInteger, 6));
    d.arrSubPanes.push_back(Arrows(COffsetDlg::kPaneArrows, QRect(176, 76, 16, 26), 1, 1000));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(196, 80, 30, 22), "%"));
    U::AddOkCancel(d);
    return d;
}

SPaneSpec ZoomLayout()
{
    SPaneSpec d = U::Pane(CGraphZoomDlg::class_ID, kPaneIDNone, QRect(0, 0, 320, 190), "Graph Zoom");
    d.arrSubPanes.push_back(
        U::Pane(LvFourCC("stxt"), CGraphZoomDlg::kPaneFrameText, QRect(20, 14, 280, 22), "Frame (X) Zoom:"));
    SPaneSpec x = U::Pane(LvFourCC("slid"), CGraphZoomDlg::kPaneFrameSlider, QRect(20, 38, 280, 26));
    // The slider's value is an index into CGraphLayout::FRAME_STEP, not the step itself, so its
    // top is the last index.
    x.nMax = CGraphLayout::kZoomLevels - 1;
    d.arrSubPanes.push_back(std::move(x));
    d.arrSubPanes.push_back(
        U::Pane(LvFourCC("stxt"), CGraphZoomDlg::kPaneValueText, QRect(20, 74, 280, 22), "Value (Y) Zoom:"));
    SPaneSpec y = U::Pane(LvFourCC("slid"), CGraphZoomDlg::kPaneValueSlider, QRect(20, 98, 280, 26));
    y.nMax = CGraphLayout::kZoomLevels - 1;
    d.arrSubPanes.push_back(std::move(y));
    U::AddOkCancel(d);
    return d;
}

SPaneSpec NumericLayout()
{
    SPaneSpec d = U::Pane(CNumericDlg::class_ID, kPaneIDNone, QRect(0, 0, 260, 110), "Enter Number");
    d.arrSubPanes.push_back(
        U::Pane(LvFourCC("stxt"), CNumericDlg::kPaneLabel, QRect(20, 20, 70, 22), "Frame:"));
    d.arrSubPanes.push_back(Edit(CNumericDlg::kPaneEdit, QRect(94, 16, 140, 26), kEditInteger, 8));
    U::AddOkCancel(d);
    return d;
}

SPaneSpec PositionLayout()
{
    SPaneSpec d = U::Pane(CPositionDlg::class_ID, kPaneIDNone, QRect(0, 0, 260, 140), "Position");
    // The arrows get the same limit that ListenToMessage applies to typed numbers, so both ways of
    // entry cover -99999 to 99999.
    const int lim = CPositionDlg::kLimit;
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, 20, 24, 22), "X:"));
    d.arrSubPanes.push_back(Edit(CPositionDlg::kPaneEditX, QRect(48, 16, 90, 26), kEditInteger, 6));
    d.arrSubPanes.push_back(Arrows(CPositionDlg::kPaneArrowsX, QRect(140, 16, 16, 26), -lim, lim));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, 54, 24, 22), "Y:"));
    d.arrSubPanes.push_back(Edit(CPositionDlg::kPaneEditY, QRect(48, 50, 90, 26), kEditInteger, 6));
    d.arrSubPanes.push_back(Arrows(CPositionDlg::kPaneArrowsY, QRect(140, 50, 16, 26), -lim, lim));
    U::AddOkCancel(d);
    return d;
}

// Text that doesn't start with a number, or an empty field, gives 0, and trailing characters are
// ignored: "12x" reads as 12. The clamp keeps the result within int even where long is wider.
int Typed(LEditText* field)
{
    return static_cast<int>(
        std::clamp(std::strtol(field->GetText().c_str(), nullptr, 10), -2000000000L, 2000000000L));
}

// A dialog of the class library's handler: built, initialised and shown with no pane taking
// the keyboard meanwhile, then run until OK (onOK reads it before it goes) or Cancel.
template <class TDlg>
bool RunHandled(LCommander* commander, ResIDT resID, const std::function<void(TDlg&)>& init,
                const std::function<void(TDlg&)>& onOK)
{
    // The handler finds the layout by resID, so the registration has to be done first.
    Lv_RegisterGraphDialogs();
    struct StLock
    {
        // The member initialiser runs before the constructor's body, so it keeps the value from
        // before the lock. A dialog run from within another therefore leaves the outer lock in
        // place when it ends.
        bool bWas = gFocusLocked;
        StLock() { gFocusLocked = true; }
        ~StLock() { gFocusLocked = bWas; }
    } lock;
    LCommander* previous = LCommander::GetTarget();
    bool bOK = false;
    {
        StDialogHandler handler(resID, commander);
        auto* dlg = dynamic_cast<TDlg*>(handler.GetDialog());
        // Null when the layout registered under resID builds some other class than TDlg.
        if (dlg == nullptr)
            throw LException(err_NilPointer, "graph dialog");
        init(*dlg);
        dlg->Select();
        UModalScript::RecordShown(resID, *dlg);
        // Messages other than OK and Cancel just go round the loop again; onOK runs while the
        // dialog and its panes still exist.
        for (;;)
        {
            const MessageT message = handler.DoDialog();
            if (message == msg_Cancel)
                break;
            if (message == msg_OK)
            {
                onOK(*dlg);
                bOK = true;
                break;
            }
        }
    }
    // The handler's scope has closed by now, so the dialog is gone before the keyboard goes back.
    // The earlier target may have been destroyed in the meantime, hence the check.
    if (LCommander::IsAlive(previous))
        LCommander::SwitchTarget(previous);
    return bOK;
}
} // namespace

// The static flag turns repeated calls into a quick return, so each way into a dialog can call
// this without caring whether another did so before.
void Lv_RegisterGraphDialogs()
{
    static bool bDone = false;
    if (bDone)
        return;
    bDone = true;
    URegistrar::RegisterClass<CGraphZoomDlg>(CGraphZoomDlg::class_ID);
    URegistrar::RegisterClass<CNumericDlg>(CNumericDlg::class_ID);
    URegistrar::RegisterClass<CPositionDlg>(CPositionDlg::class_ID);
    UReanimator::RegisterLayout(COffsetDlg::kResID, OffsetLayout);
    UReanimator::RegisterLayout(CGraphZoomDlg::kResID, ZoomLayout);
    UReanimator::RegisterLayout(CNumericDlg::kResID, NumericLayout);
    UReanimator::RegisterLayout(CPositionDlg::kResID, PositionLayout);
}

// ---- Scale keys ----

COffsetDlg::COffsetDlg()
{
    Lv_RegisterGraphDialogs();
}

// Expects m_bTimeOnly, m_bScaleValues and m_nPercent to be set by the caller. The controls are
// filled first and listened to afterwards, so setting them up does not come back as user input.
void COffsetDlg::InitDialog()
{
    auto* values = m_pDialog->FindRequiredPane<LControl>(kPaneValues);
    auto* times = m_pDialog->FindRequiredPane<LControl>(kPaneTimes);
    auto* arrows = m_pDialog->FindRequiredPane<LControl>(kPaneArrows);
    auto* field = m_pDialog->FindRequiredPane<LEditText>(kPanePercent);
    // With times as the one choice both buttons are disabled, and the flag is forced so that the
    // dialog reports times whatever it held before.
    if (m_bTimeOnly)
    {
        values->Disable();
        times->Disable();
        m_bScaleValues = false;
    }
    m_nPercent = std::clamp(m_nPercent, 1, 1000);
    {
        StStopListening quiet(this);
        values->SetValue(m_bScaleValues ? 1 : 0);
        times->SetValue(m_bScaleValues ? 0 : 1);
        arrows->SetMinValue(1);
        arrows->SetMaxValue(1000);
        arrows->SetValue(m_nPercent);
        field->SetValue(m_nPercent);
    }
    values->AddListener(this);
    times->AddListener(this);
    arrows->AddListener(this);
}

// Keeps the two radio buttons opposite by hand. When Times goes to 1, m_bScaleValues becomes false
// and Values is set to 0; the quiet guard stops that second change from arriving here as another
// click.
void COffsetDlg::ListenToMessage(MessageT message, void*)
{
    if (m_pDialog == nullptr)
        return;
    auto* values = m_pDialog->FindRequiredPane<LControl>(kPaneValues);
    auto* times = m_pDialog->FindRequiredPane<LControl>(kPaneTimes);
    StStopListening quiet(this);
    if (message == kPaneTimes)
    {
        m_bScaleValues = times->GetValue() == 0;
        values->SetValue(m_bScaleValues ? 1 : 0);
    }
    else if (message == kPaneValues)
    {
        m_bScaleValues = values->GetValue() != 0;
        times->SetValue(m_bScaleValues ? 0 : 1);
    }
    else if (message == kPaneArrows)
    {
        m_nPercent = std::clamp(m_pDialog->FindRequiredPane<LControl>(kPaneArrows)->GetValue(), 1, 1000);
        auto* field = m_pDialog->FindRequiredPane<LEditText>(kPanePercent);
        field->SetValue(m_nPercent);
        field->Draw();
    }
}

// An empty field reads as 0 and ends as 1 percent; 2500 ends as 1000.
void COffsetDlg::OnOK()
{
    // A number typed into the field wins over the arrows.
    m_nPercent = std::clamp(Typed(m_pDialog->FindRequiredPane<LEditText>(kPanePercent)), 1, 1000);
}

// ---- Graph zoom ----

CGraphZoomDlg::CGraphZoomDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

// m_pGraph must be set before this, as Run does. The sliders take their starting positions from
// the graph's layout.
void CGraphZoomDlg::DoInit()
{
    if (m_pGraph == nullptr)
        throw LException(err_NilPointer, "zoom dialog without its graph");
    FindRequiredPane<LPane>(kPaneFrameText);
    FindRequiredPane<LPane>(kPaneValueText);
    auto* x = FindRequiredPane<LControl>(kPaneFrameSlider);
    auto* y = FindRequiredPane<LControl>(kPaneValueSlider);
    x->AddListener(this);
    y->AddListener(this);
    const CGraphLayout& L = m_pGraph->GetLayout();
    x->SetValue(L.m_nXZoomLevel);
    y->SetValue(L.m_nYZoomLevel);
    // The labels show the levels from the start, also where a slider already stood there.
    ListenToMessage(kPaneFrameSlider, nullptr);
    ListenToMessage(kPaneValueSlider, nullptr);
}

// Handles both sliders with the same code, choosing label and level by the message, which equals
// the slider's pane ID. Anything else goes to the base class.
void CGraphZoomDlg::ListenToMessage(MessageT message, void* ioParam)
{
    if ((message != kPaneFrameSlider && message != kPaneValueSlider) || m_pGraph == nullptr)
    {
        LDialogBox::ListenToMessage(message, ioParam);
        return;
    }
    const bool frames = message == kPaneFrameSlider;
    // The clamp keeps the level a valid index for FRAME_STEP below.
    const int level =
        std::clamp(FindRequiredPane<LControl>(message)->GetValue(), 0, CGraphLayout::kZoomLevels - 1);
    char text[64];
    std::snprintf(text, sizeof text, frames ? "Frame (X) Zoom:  %d" : "Value (Y) Zoom:  %d",
                  CGraphLayout::FRAME_STEP[level]);
    FindRequiredPane<LPane>(frames ? kPaneFrameText : kPaneValueText)->SetDescriptor(text);
    CGraphLayout& L = m_pGraph->GetLayout();
    int& current = frames ? L.m_nXZoomLevel : L.m_nYZoomLevel;
    // DoInit calls with a null ioParam to refresh the label; with the level unchanged, that must
    // not zoom the graph again.
    if (current == level && ioParam == nullptr)
        return;
    current = level;
    m_pGraph->AfterZoom();
}

// The OK callback is empty because each slider move has already reached the graph. Cancel puts
// nothing back either.
void CGraphZoomDlg::Run(LCommander* commander, CGraphView& graph)
{
    RunHandled<CGraphZoomDlg>(
        commander, kResID,
        [&graph](CGraphZoomDlg& d) {
            d.m_pGraph = &graph;
            d.DoInit();
        },
        [](CGraphZoomDlg&) {});
}

// ---- Numbers ----

CNumericDlg::CNumericDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

// The whole number is selected and the field takes the keyboard, so the first key typed replaces
// the old value.
void CNumericDlg::InitDialog()
{
    auto* field = FindRequiredPane<LEditText>(kPaneEdit);
    field->SetValue(m_nValue);
    field->SelectAll();
    SwitchTarget(field);
    // The layout's label already reads "Frame:", so only the value mode has to change it.
    if (!m_bFrameMode)
        FindRequiredPane<LPane>(kPaneLabel)->SetDescriptor("Value:");
}

// On Cancel value keeps what the caller passed in. frameMode changes the label alone: the number
// goes in and out without conversion, and its range is left to the caller beyond the limit set by
// Typed.
bool CNumericDlg::Ask(LCommander* commander, int& value, bool frameMode)
{
    return RunHandled<CNumericDlg>(
        commander, kResID,
        [&](CNumericDlg& d) {
            d.m_nValue = value;
            d.m_bFrameMode = frameMode;
            d.InitDialog();
        },
        [&](CNumericDlg& d) {
            d.m_nValue = Typed(d.FindRequiredPane<LEditText>(kPaneEdit));
            value = d.m_nValue;
        });
}

// ---- Positions ----

CPositionDlg::CPositionDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

// m_nX and m_nY must be set first. Filling the panes under the guard, and adding the listeners
// last, keeps the starting values from being handled as edits.
void CPositionDlg::InitDialog()
{
    auto* ex = FindRequiredPane<LEditText>(kPaneEditX);
    auto* ey = FindRequiredPane<LEditText>(kPaneEditY);
    auto* sx = FindRequiredPane<LControl>(kPaneArrowsX);
    auto* sy = FindRequiredPane<LControl>(kPaneArrowsY);
    {
        StStopListening quiet(this);
        sx->SetValue(m_nX);
        ex->SetValue(m_nX);
        sy->SetValue(m_nY);
        ey->SetValue(m_nY);
    }
    for (LControl* c : {static_cast<LControl*>(ex), static_cast<LControl*>(ey), sx, sy})
        c->AddListener(this);
    ex->SelectAll();
    SwitchTarget(ex);
}

// One handler for both axes: bX picks the pair of panes and the member, bEdit tells which of the
// pair the user changed. The other one is then updated with listening off, so the two don't answer
// each other.
void CPositionDlg::ListenToMessage(MessageT message, void* ioParam)
{
    const bool bX = message == kPaneEditX || message == kPaneArrowsX;
    const bool bEdit = message == kPaneEditX || message == kPaneEditY;
    if (!bX && message != kPaneEditY && message != kPaneArrowsY)
    {
        LDialogBox::ListenToMessage(message, ioParam);
        return;
    }
    auto* edit = FindRequiredPane<LEditText>(bX ? kPaneEditX : kPaneEditY);
    auto* arrows = FindRequiredPane<LControl>(bX ? kPaneArrowsX : kPaneArrowsY);
    int& value = bX ? m_nX : m_nY;
    StStopListening quiet(this);
    if (bEdit)
    {
        // Typing 120000 stores 99999, and a lone minus sign stores 0 until digits follow.
        value = std::clamp(Typed(edit), -kLimit, kLimit);
        arrows->SetValue(value);
        TypeEditValue(edit);
    }
    else
    {
        value = arrows->GetValue();
        edit->SetValue(value);
        edit->Draw();
    }
}

// OK copies the members and not the fields, since ListenToMessage has kept them current and within
// the limit. Cancel leaves x and y alone.
bool CPositionDlg::Ask(LCommander* commander, int& x, int& y)
{
    return RunHandled<CPositionDlg>(
        commander, kResID,
        [&](CPositionDlg& d) {
            d.m_nX = x;
            d.m_nY = y;
            d.InitDialog();
        },
        [&](CPositionDlg& d) {
            x = d.m_nX;
            y = d.m_nY;
        });
}
