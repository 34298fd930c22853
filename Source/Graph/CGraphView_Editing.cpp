// The graph view's side of key editing: its events, its contextual menu and the main window's
// keys go to the editor (CGraphEditor); the editor reaches the stage, the frame fields, the
// undo buffer and the dialogs through the host made here.
#include "CGraphView.h"

#include "CBlocker.h"
#include "CCMAttachment.h"
#include "CDeflector.h"
#include "CDialog.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CGlowmoteDoc.h"
#include "CGraphDialogs.h"
#include "CLayer.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CStageView.h"
#include "LException.h"
#include "LMenu.h"
#include "LPeriodical.h"
#include "LvAppLinks.h"
#include "LvSettings.h"
#include "UEventLoop.h"
#include "UModifiers.h"
#include "UTickClock.h"

#include <QMenu>
#include <QMouseEvent>

// Carries the graph view's mouse, key, menu and command events to the editor, and the editor's
// requests back to the stage, main window, document and dialogs through the host. Clicks, key
// presses and commands first run NoticeKeys, so a selection made in one key array is not applied
// to another. A press the editor wants to follow is held in m_bTracking and m_ptLast; moves, the
// repeater and the release act only while that flag is set. The host and the repeater keep a plain
// reference to the view, so neither may be used after it is gone.
class CGraphViewHost final : public IGraphHost, public IGraphUndo
{
public:
    explicit CGraphViewHost(CGraphView& view) : m_view(view) {}

    SGraphTarget GetTarget() override { return m_view.GatherTarget(); }
    // Null in the dialog, and when the main window is not a CMainFrame. The Save...ForUndo methods
    // below use Frame() unchecked, so call them only through the pointer returned here.
    IGraphUndo* GetUndo() override { return Frame() != nullptr && !m_view.m_bInDialog ? this : nullptr; }
    bool IsPlaying() const override { return m_appSettings.m_bPlaying != 0; }
    void RedrawStage() override
    {
        if (CStageView* stage = Stage())
            stage->RedrawWindow();
    }
    void SetFrameNumber(int frame) override
    {
        // Setting the field moves the project to the frame.
        if (CMainFrame* frame_ = Frame())
            frame_->SetFrameNumber(frame);
    }
    void SetProjectStartFrame(int frame) override
    {
        if (CMainFrame* frame_ = Frame())
            frame_->SetProjectStartFrame(frame);
    }
    void SetProjectEndFrame(int frame) override
    {
        if (CMainFrame* frame_ = Frame())
            frame_->SetProjectEndFrame(frame);
    }
    // Only OK counts as yes; any other result of the box gives false.
    bool AskYesNo(const std::string& text) override { return AfxMessageBox(text.c_str(), 1) == kDialogOK; }
    // On cancel the caller's choice stays as it was. bTimeOnly only goes into the dialog; the
    // percentage and bScaleValues also come back.
    bool AskScale(SScaleChoice& choice) override
    {
        COffsetDlg dlg;
        dlg.m_nPercent = choice.nPercent;
        dlg.m_bScaleValues = choice.bScaleValues;
        dlg.m_bTimeOnly = choice.bTimeOnly;
        if (dlg.DoModal(&m_view, COffsetDlg::kResID) != kDialogOK)
            return false;
        choice.nPercent = dlg.m_nPercent;
        choice.bScaleValues = dlg.m_bScaleValues;
        return true;
    }
    bool AskNumber(int& value, bool frameMode) override
    {
        return CNumericDlg::Ask(&m_view, value, frameMode);
    }
    bool AskPosition(int& x, int& y) override { return CPositionDlg::Ask(&m_view, x, y); }
    void RunZoomDialog() override { CGraphZoomDlg::Run(&m_view, m_view); }
    void SetDocModified() override
    {
        if (m_appLinks.m_pDoc != nullptr)
            m_appLinks.m_pDoc->SetModifiedFlag(1);
    }
    void RedrawGraph() override { m_view.Invalidate(); }
    void UpdateHScroll() override { m_view.UpdateHScroll(); }
    // The 0 asks for the bar update without bringing the first key into view, so an edit does not
    // scroll the curve away from where the user works.
    void UpdateVScroll() override { m_view.UpdateVScroll(0); }
    // Any cursor other than the arrow and the drag one falls through to the command-drag cursor.
    void ShowCursor(EGraphCursor cursor) override
    {
        m_view.GetWidget()->setCursor(cursor == EGraphCursor::kArrow  ? m_view.m_hArrowCursor
                                      : cursor == EGraphCursor::kDrag ? m_view.m_hDragCursor
                                                                      : m_view.m_hCmdDragCursor);
    }
    double NowTicks() const override { return UTickClock::Now(); }

    void SaveEmitterForUndo(CEmitter* emitter, int action, int index, int stepStart,
                            const CLvString& name) override
    {
        Frame()->SaveEmitterForUndo(emitter, action, index, stepStart, name);
    }
    void SaveDeflectorForUndo(CDeflector* deflector, int action, int index, int stepStart,
                              const CLvString& name) override
    {
        Frame()->SaveDeflectorForUndo(deflector, action, index, stepStart, name);
    }
    void SaveBlockerForUndo(CBlocker* blocker, int action, int index, int stepStart,
                            const CLvString& name) override
    {
        Frame()->SaveBlockerForUndo(blocker, action, index, stepStart, name);
    }
    void SaveForceForUndo(CForce* force, int action, int index, int stepStart, const CLvString& name) override
    {
        Frame()->SaveForceForUndo(force, action, index, stepStart, name);
    }
    void SaveLayerForUndo(CLayer* layer, int action, int index, const CLvString& name) override
    {
        Frame()->SaveLayerForUndo(layer, action, index, name);
    }

private:
    // Looked up at each call, so the host follows m_pMainWnd when it is set or changed later. The
    // cast gives null for a null pointer as well as for another kind of window.
    CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(m_view.m_pMainWnd); }
    CStageView* Stage() const
    {
        CMainFrame* frame = Frame();
        return frame != nullptr ? frame->GetStage() : nullptr;
    }

    CGraphView& m_view;
};

// Repeats the drag at the pointer's last place while the button is held still past an edge.
class CGraphView::CDragRepeater final : public LPeriodical
{
public:
    explicit CDragRepeater(CGraphView& view) : m_view(view) {}
    // The repeater runs for the whole of a tracked press, so ticks must do nothing unless the
    // editor wants a repeat. The tracking flag is tested first: once the press has ended, no tick
    // may drag further.
    void SpendTime(const EventRecord&) override
    {
        CGraphEditor& editor = m_view.GetEditor();
        if (!m_view.m_bTracking || !editor.WantsRepeat())
            return;
        LvGuardEvent([&] {
            editor.RepeatDrag();
            m_view.Invalidate();
        });
    }

private:
    CGraphView& m_view;
};

// The host's constructor only stores the reference, so a host can be made while the view is still
// being constructed.
std::unique_ptr<IGraphHost> CGraphView::MakeHost(CGraphView& view)
{
    return std::make_unique<CGraphViewHost>(view);
}

// Throws when there is no main frame or stage, so a caller never gets a target with a layer index
// made up for a missing stage.
SGraphTarget CGraphView::GatherTarget() const
{
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    CStageView* stage = frame != nullptr ? frame->GetStage() : nullptr;
    if (stage == nullptr)
        throw LException(err_NilPointer, "graph without a stage");
    SGraphTarget t;
    t.owner = GatherOwner();
    t.nLayerIndex = stage->GetModel().m_nCurLayer;
    // The first selection that is not -1 wins, in the order emitter, deflector, blocker, force.
    // With emitter -1, deflector 2 and blocker 0 the index is 2; with all four at -1 it is the
    // force's -1. Without a layer the index keeps its initial value.
    if (CLayer* layer = t.owner.pLayer)
        t.nObjectIndex = layer->m_nSelEmitter != -1     ? layer->m_nSelEmitter
                         : layer->m_nSelDeflector != -1 ? layer->m_nSelDeflector
                         : layer->m_nSelBlocker != -1   ? layer->m_nSelBlocker
                                                        : layer->m_nSelForce;
    return t;
}

// Compares addresses only, so adding or moving keys within the same array keeps the selection. The
// remembered pointer is not followed here, as its array may already be gone.
void CGraphView::NoticeKeys()
{
    // A new array under the view (another row, an undo, a reload): its old selection is stale.
    CLvObArray* keys = ShownKeys();
    if (keys != m_pKeysSeen)
    {
        m_pKeysSeen = keys;
        m_pEditor->ForgetSelection();
    }
}

// Ends the press without a MouseUp to the editor; the button's later release is then not taken by
// TrackEvent.
void CGraphView::ForgetSelection()
{
    m_pEditor->ForgetSelection();
    EndTracking();
}

void CGraphView::ClickSelf(const SMouseDownEvent& event)
{
    NoticeKeys();
    const std::uint16_t mods = event.macEvent.modifiers;
    SGraphKeys keys;
    keys.bCommand = (mods & kCommandKey) != 0;
    keys.bOption = (mods & kOptionKey) != 0;
    // Stored before the editor sees the press: a release without any move hands this point to
    // MouseUp, and a move event at the same pixel is not taken for a drag.
    m_ptLast = event.whereLocal;
    m_pEditor->MouseDown(event.whereLocal.x(), event.whereLocal.y(), keys);
    // Whether a press becomes a drag is known only after MouseDown has handled it.
    m_bTracking = m_pEditor->IsTracking();
    if (m_bTracking)
    {
        // Made at the first tracked press and reused for later ones.
        if (!m_pRepeater)
            m_pRepeater = std::make_unique<CDragRepeater>(*this);
        m_pRepeater->StartRepeating(LPeriodical::kOneTick * CGraphEditor::kScrollTicks);
    }
    Invalidate();
}

// May be called with no press under way; the repeater does not exist before the first tracked
// press.
void CGraphView::EndTracking()
{
    m_bTracking = false;
    if (m_pRepeater)
        m_pRepeater->StopRepeating();
}

// Makes the graph the command target as the pointer enters, so its keys work without a click
// first, unless the focus is locked.
void CGraphView::MouseEnter(QPoint, const EventRecord&)
{
    if (!gFocusLocked)
        SwitchTarget(this);
}

bool CGraphView::HandleKeyPress(const SKeyEvent& key)
{
    NoticeKeys();
    // Delete after a click on a key of the graph means that key: passed up to the main window
    // it would delete the selected objects instead. A key that may not go (the curve's first,
    // an over-life curve's last) stays, and so does everything else. Without a clicked key (the
    // graph then marks its first key only as where editing starts) Delete goes on to the
    // objects.
    const bool deleteKey =
        (key.nKey == Qt::Key_Delete || key.nKey == Qt::Key_Backspace) && key.modifiers == 0;
    if (!deleteKey || m_pEditor->SelectedKeyObject() == nullptr)
        return LCommander::HandleKeyPress(key);
    // The view's command status comes from this same query, so the Delete key removes a point only
    // where the 'delt' command would be enabled.
    CGraphEditor::SStatus status;
    if (m_pEditor->FindCommandStatus(LvFourCC("delt"), status) && status.bEnabled)
        m_pEditor->OnDeletePoint();
    Invalidate();
    return true;
}

// The editor has first call on a command; what it does not take goes on with its parameter to
// LCommander.
bool CGraphView::ObeyCommand(CommandT command, void* ioParam)
{
    NoticeKeys();
    if (m_pEditor->ObeyCommand(command))
    {
        Invalidate();
        return true;
    }
    return LCommander::ObeyCommand(command, ioParam);
}

void CGraphView::FindCommandStatus(CommandT command, SCommandStatus& status)
{
    NoticeKeys();
    CGraphEditor::SStatus s;
    if (!m_pEditor->FindCommandStatus(command, s))
    {
        LCommander::FindCommandStatus(command, status);
        return;
    }
    status.bEnabled = s.bEnabled;
    status.bUsesMark = s.bUsesMark;
    status.nMark = s.bMarked ? kCheckMarkChar : kNoMarkChar;
}

void CGraphView::OnNumeric(bool frameOnly)
{
    NoticeKeys();
    m_pEditor->OnNumeric(frameOnly);
    Invalidate();
}

void CGraphView::OnZoom()
{
    m_pEditor->OnZoom();
}

// Reaches the menu through the attachment added by AttachMenu, so without that attachment no graph
// menu comes up.
void CGraphView::ShowContextMenu(QPoint localPt)
{
    SMouseDownEvent ev = LvMakeMouseDownEvent(*this, localPt, 2, 0, 0);
    ExecuteAttachments(msg_ContextClick, &ev);
}

// Without the menu resource the view simply gets no contextual menu.
void CGraphView::AttachMenu()
{
    if (LMenu::Find(CGraphEditor::kGraphMenu) == nullptr)
        return;
    auto menu = std::make_unique<CCMAttachment>();
    menu->SetMenuID(CGraphEditor::kGraphMenu);
    menu->SetCommandTarget(this);
    // Selects the key under the click so that the menu's commands find it as the selected key;
    // redraws only when SelectKeyAt returns true.
    menu->SetClickSelector([this](QPoint local) {
        NoticeKeys();
        if (m_pEditor->SelectKeyAt(local.x(), local.y()))
            Invalidate();
    });
    // The release gives up ownership here, so the attachment must not be deleted through this
    // pointer.
    AddAttachment(menu.release());
}

bool CGraphView::TrackEvent(QEvent* event)
{
    switch (event->type())
    {
    case QEvent::MouseMove: {
        // Moves with no tracked press are left for others to handle.
        if (!m_bTracking)
            return false;
        const auto* me = static_cast<QMouseEvent*>(event);
        const QPoint pt = me->position().toPoint();
        // Still taken, but not passed on: a repeated point would cost a drag step and a redraw for
        // nothing.
        if (pt == m_ptLast)
            return true;
        m_ptLast = pt;
        // Read anew at each move, so pressing or letting go of Command or Option during the drag
        // reaches the editor.
        SGraphKeys keys;
        const std::uint16_t mods = UModifiers::FromQt(me->modifiers());
        keys.bCommand = (mods & kCommandKey) != 0;
        keys.bOption = (mods & kOptionKey) != 0;
        m_pEditor->MouseDrag(pt.x(), pt.y(), keys);
        Invalidate();
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Letting go of another button during a drag does not end it.
        if (!m_bTracking || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        // Tracking ends before MouseUp, so the repeater cannot drag again while the editor
        // finishes the press, nor stay running if that throws.
        EndTracking();
        // The last point handed to the press or a drag, not a fresh reading.
        m_pEditor->MouseUp(m_ptLast.x(), m_ptLast.y());
        Invalidate();
        return true;
    default:
        return false;
    }
}
