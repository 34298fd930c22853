// The stage view's side of mouse editing: the pane's click and hover calls handed to the
// editing rules (CStageMouse), the windows those rules reach, the cursor, and the object
// double click's properties dialog.
#include "CStageView.h"

#include "CDialog.h"
#include "CGlowmoteDoc.h"
#include "CGraphView.h"
#include "CHostServices.h"
#include "CLibraryTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CSmoothingDlg.h"
#include "CStageMouse.h"
#include "CTreeTable.h"
#include "LException.h"
#include "LToolbarButton.h"
#include "LvStageCommands.h"
#include "LvStageObjects.h"
#include "UModalScript.h"
#include "UThemes.h"
#include "GLPaneWidget.h"

#include <array>

#include <QDropEvent>
#include <QGuiApplication>
#include <QStyleHints>

// Joins the stage pane to the mouse editing rules in both directions. Clicks, drags, hovers and
// library drops enter through CStageView, which passes them to the CStageMouse that GetMouse
// builds on first use. The rules answer through this host, which reaches the hierarchy, document,
// graph, toolbar and dialogs, and skips the windows or document that do not exist at that moment.
// The host must be made before the CStageMouse that refers to it, and must live as long.
class CStageMouseHost : public IStageMouseHost
{
public:
    explicit CStageMouseHost(CStageView& view) : m_view(view) {}

    void RebuildTree() override
    {
        if (CTreeTable* tree = Tree())
            tree->RebuildTree();
    }
    void DoSelect() override
    {
        if (CTreeTable* tree = Tree())
            tree->DoSelect();
    }
    void SelectLayer(int layer, int code) override
    {
        if (CTreeTable* tree = Tree())
            tree->SelectLayer(layer, code);
    }
    void SetModified() override
    {
        if (m_app.m_pDoc != nullptr)
            m_app.m_pDoc->SetModifiedFlag(1);
    }
    bool IsModified() const override { return m_app.m_pDoc != nullptr && m_app.m_pDoc->m_bModified != 0; }
    // Counterpart of IsModified: a polygon that is abandoned puts back the state read before it
    // was begun. If the project was unmodified then, false arrives here and the flag goes back to
    // 0.
    void RestoreModified(bool modified) override
    {
        if (m_app.m_pDoc != nullptr)
            m_app.m_pDoc->SetModifiedFlag(modified ? 1 : 0);
    }
    void RedrawStage() override { m_view.RedrawWindow(); }
    void InvalidateGraph() override
    {
        if (mainWindow != nullptr)
            if (CGraphView* graph = mainWindow->GetGraph())
                graph->Invalidate();
    }
    void MakeGLContextCurrent() override { m_view.MakeGLContextCurrent(); }
    void ClearDragState() override { m_view.GetMouse().ClearDragState(); }
    void UpdateCursor() override { m_view.UpdateCursor(); }
    void TogglePlayback() override { m_view.TogglePlayback(true); }
    void ShowFrame(int frame) override
    {
        // A scrub moves the project there as a typed frame does: the objects of a layer whose
        // particles are not simulated, and the graph's frame line and title, go too.
        if (mainWindow != nullptr && mainWindow->GetStage() == &m_view && !m_app.m_bPlaying)
        {
            // EditGotoFrame takes no frame argument, so the new frame has to be in m_nCurrentFrame
            // before the call.
            m_app.m_nCurrentFrame = frame;
            if (m_view.m_fnShowFrame)
                m_view.m_fnShowFrame(frame);
            mainWindow->EditGotoFrame();
            return;
        }
        // During playback, or when this view is not the main window's stage, the view alone moves
        // to the frame.
        m_view.SetCurrentFrame(frame);
        if (m_view.m_fnShowFrame)
            m_view.m_fnShowFrame(frame);
    }
    void ViewChanged() override
    {
        m_view.AdjustOpenGLWindowSize();
        m_view.RedrawOverlays();
        m_view.ZoomChanged();
    }
    void SetPositionCaption(const std::string& text) override
    {
        if (m_view.m_fnPositionCaption)
            m_view.m_fnPositionCaption(text);
    }
    // OK arms the recording, Cancel leaves it: the notice asks nothing to say Yes or No to.
    int AskUser(const std::string& text) override
    {
        return Lv_GetHostServices().MessageBox(text, kMsgBoxOKCancel);
    }
    void RefreshPane() override { m_view.Refresh(); }
    void DoPropertiesDialog() override { m_view.DoPropertiesDialog(); }
    // The mode ended with the object it placed: its button must not go on showing it on.
    void ReleaseAddButton(int kind) override
    {
        // Indexed by kind less kKindDeflector, so the order must follow the kinds: a blocker gives
        // 1 and finds "bloc". Emitters have no entry, and the range test below turns them away.
        static constexpr CommandT kButtons[] = {LvFourCC("defl"), LvFourCC("bloc"), LvFourCC("forc")};
        if (mainWindow == nullptr || kind < CStageMouse::kKindDeflector || kind > CStageMouse::kKindForce)
            return;
        if (LToolbarButton* button =
                mainWindow->GetToolbarButton(kButtons[kind - CStageMouse::kKindDeflector]))
        {
            button->SetPushed(false);
            button->Refresh();
        }
    }
    int DoubleClickDistance() const override
    {
        return QGuiApplication::styleHints()->mouseDoubleClickDistance();
    }
    void RunSmoothing(CEmitter& emitter, int startFrame) override
    {
        StDialogHandler handler(CSmoothingDlg::kResID, &m_view);
        auto* dlg = dynamic_cast<CSmoothingDlg*>(handler.GetDialog());
        if (dlg == nullptr)
            throw LException(err_NilPointer, "smoothing dialog");
        // The dialog gets its emitter and start frame before it is selected and shown. The
        // callback redraws this view, so the view has to outlive the modal loop below.
        dlg->SetUp(&emitter, startFrame, [this] { m_view.RedrawWindow(); });
        dlg->Select();
        UModalScript::RecordShown(CSmoothingDlg::kResID, *dlg);
        // Closing the window is the dialog's only other way out, and it keeps the smoothing too.
        MessageT message = msg_Nothing;
        while (message != msg_OK && message != msg_Cancel)
            message = handler.DoDialog();
    }

private:
    // Looked up at each call and not kept, because the main window may be absent; callers test the
    // result for null.
    static CTreeTable* Tree() { return mainWindow != nullptr ? mainWindow->GetHierarchy() : nullptr; }
    CStageView& m_view;
};

CStageMouse& CStageView::GetMouse()
{
    if (!m_pMouse)
    {
        // Registered here, together with the editor's creation, so the menus are known before
        // DecideWhichMenu can be asked for one.
        Lv_RegisterStageMenus();
        m_pMouseHost = std::make_shared<CStageMouseHost>(*this);
        // The initializers are matched by position to the fields of SStageViewState. Many
        // neighbours look alike, such as the four band corners, so a field added or moved there
        // must be added or moved here too.
        const SStageViewState state{m_bSelectTool,     m_bZoomDrag,      m_bScrollDrag,  m_bBandSelect,
                                    m_bShowOffsetPath, m_bShowAnglePath, m_bRecordArmed, m_bRecording,
                                    m_bOutputting,     m_nRecordX,       m_nRecordY,     m_nBandX1,
                                    m_nBandY1,         m_nBandX2,        m_nBandY2,      m_fStageZoom,
                                    m_fZoomAtDrag,     m_fScrollX,       m_fScrollY,     m_fScrollXAtDrag,
                                    m_fScrollYAtDrag,  m_nCenterX,       m_nCenterY,     m_nViewWidth,
                                    m_nViewHeight,     m_bDoubleClick};
        m_pMouse = std::make_shared<CStageMouse>(m_app, m_model, *m_pMouseHost, state);
    }
    return *m_pMouse;
}

void CStageView::MouseDown(QPoint pt)
{
    // The editor works on the application object, so a press that arrives while none exists is
    // dropped before GetMouse can build anything.
    if (CLvGlobal::Exists())
        GetMouse().MouseDown(pt);
}

void CStageView::MouseDrag(QPoint pt)
{
    if (CLvGlobal::Exists())
        GetMouse().MouseDrag(pt);
}

void CStageView::MouseUp(QPoint pt)
{
    if (CLvGlobal::Exists())
        GetMouse().MouseUp(pt);
}

bool CStageView::HandleWidgetEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return GLView::HandleWidgetEvent(event);
    // Enter and move: accepted or not, the pointer shows whether a drop here would place the
    // emitter.
    auto* drag = static_cast<QDropEvent*>(event);
    // Enter and move events derive from QDropEvent, so one cast serves the three types. A refused
    // drag is ignored but still counts as handled: the base class does not see it.
    if (TakeLibraryDrag(drag->mimeData(), drag->source(), drag->position().toPoint(), type == QEvent::Drop))
        drag->acceptProposedAction();
    else
        drag->ignore();
    return true;
}

bool CStageView::TakeLibraryDrag(const QMimeData* mime, const QObject* source, QPoint local, bool drop)
{
    CLibraryTable* library = m_pMainFrame != nullptr ? m_pMainFrame->GetLibrary() : nullptr;
    // Hover and drop pass the same test, so the pointer promises just what a drop would do.
    // Hovering changes nothing; the emitter is placed when drop is true.
    if (library == nullptr || !library->IsEmitterDrag(mime, source) || !GetMouse().CanDropEmitter())
        return false;
    if (drop)
    {
        SwitchTarget(this);
        GetMouse().DropEmitter(local);
        UpdateCursor();
    }
    return true;
}

void CStageView::MouseWithin(QPoint portPt, const EventRecord&)
{
    if (!CLvGlobal::Exists())
        return;
    // Takes the pane's corner off the port point to get a local one: port (250, 180) with the pane
    // at (200, 100) becomes (50, 80).
    GetMouse().MouseWithin(portPt - CalcPortFrameRect().topLeft());
    UpdateCursor();
}

ResIDT CStageView::DecideMouseMenu(QPoint localPt)
{
    if (!CLvGlobal::Exists())
        return kStageMenuID;
    return GetMouse().DecideWhichMenu(localPt);
}

void CStageView::UpdateCursor()
{
    if (!CLvGlobal::Exists())
        return;
    // A position here is also the slot in m_hCursor: 409 is at position 3 and takes m_hCursor[3].
    // 130 and 131 are fetched by resource above the search, yet their entries must stay to keep
    // the later positions right. An id not listed leaves cursor empty.
    static constexpr std::array<ResIDT, kCursorCount> kIDs = {130, 131, 132, 409, 408, 133, 137, 138, 139};
    const int id = GetMouse().CursorResource(GetMouse().m_bTracking != 0);
    std::optional<QCursor> cursor;
    if (id == 130 || id == 131)
        cursor = LvGetCursorResource(static_cast<ResIDT>(id));
    else
        for (size_t i = 0; i < kIDs.size(); ++i)
            if (kIDs[i] == id)
                cursor = m_hCursor[i];
    // A cursor that is not there leaves the one shown.
    if (cursor && GetGLWidget() != nullptr)
        GetGLWidget()->setCursor(*cursor);
}
