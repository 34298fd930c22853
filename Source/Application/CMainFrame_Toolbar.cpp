// The main window's toolbar, frame controls and readouts, its frame-rate idler, its clicks,
// and what it hands the stage and the program updater.
#include "CMainFrame.h"

#include "CAutoUpdateDlg.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CGraphView.h"
#include "CLayer.h"
#include "CMainFrame_Parts.h"
#include "CMouseTracker.h"
#include "CPreviewView.h"
#include "CStageMouse.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "LControls.h"
#include "LToolbarButton.h"
#include "LvAppLinks.h"
#include "LvDispatchRules.h"
#include "LvLibraryStore.h"
#include "LvMainToolbar.h"
#include "LvSettings.h"
#include "LvUndoArrays.h"
#include "UEventLoop.h"
#include "UModifiers.h"
#include "UTickClock.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QValidator>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>
#include <optional>
#include <cstdio>

namespace
{
CommandT Code(const char* text)
{
    return static_cast<CommandT>(LvFourCCFromString(text));
}

constexpr PaneIDT kFramePanes[] = {kPaneFrameCtl, kPaneFrameNum, kPaneStartCtl,
                                   kPaneStartNum, kPaneEndCtl,   kPaneEndNum};
} // namespace

CMainFrame::CClickWatch::CClickWatch(CMainFrame& frame) : m_frame(frame)
{
    qApp->installEventFilter(this);
}

CMainFrame::CClickWatch::~CClickWatch()
{
    qApp->removeEventFilter(this);
}

namespace
{
// Whether typing the text into the widget puts it there: a text field whose filter lets it in.
// A number field does not take a letter, so the letter stays the window's key.
bool TakesText(QWidget* widget, const QString& typed)
{
    if (widget == nullptr)
        return false;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        return !spin->isReadOnly() && TakesText(spin->findChild<QLineEdit*>(), typed);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->isEditable() && TakesText(combo->lineEdit(), typed);
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    auto* line = qobject_cast<QLineEdit*>(widget);
    if (line == nullptr || line->isReadOnly())
        return false;
    const QValidator* validator = line->validator();
    if (validator == nullptr)
        return true;
    QString text = line->text();
    int at = line->cursorPosition();
    if (line->hasSelectedText())
    {
        at = line->selectionStart();
        text.remove(at, static_cast<int>(line->selectedText().size()));
    }
    text.insert(at, typed);
    at += static_cast<int>(typed.size());
    return validator->validate(text, at) != QValidator::Invalid;
}

// A key of the window's own table that types one printable character (A, N, Space...), with
// Shift at most: the keys a focused field would swallow as text, wanted or not.
std::optional<SKeyEvent> WindowTextKey(const QKeyEvent& key)
{
    const QString text = key.text();
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
    if (text.size() != 1 || !text.front().isPrint() || (held & ~Qt::ShiftModifier) != 0 || key.isAutoRepeat())
        return std::nullopt;
    const SKeyEvent event{key.key(), text.toStdString(), UModifiers::FromQt(key.modifiers())};
    if (Lv_KeyAction(event).op == LvKeyOp::kNone)
        return std::nullopt;
    return event;
}
} // namespace

bool CMainFrame::CClickWatch::eventFilter(QObject* watched, QEvent* event)
{
    // Whatever a click or a key did (an object placed on the stage, a key typed in the graph,
    // a dialog's OK), the buttons show it once its handling is over, without waiting for the
    // window's idle time.
    if ((event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease) &&
        !m_frame.m_bToolbarSyncDue)
    {
        m_frame.m_bToolbarSyncDue = true;
        QMetaObject::invokeMethod(
            m_frame.GetWidget(),
            [frame = &m_frame] {
                frame->m_bToolbarSyncDue = false;
                LvGuardEvent([frame] { frame->SyncToolbarButtons(); });
            },
            Qt::QueuedConnection);
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType())
    {
        auto* widget = static_cast<QWidget*>(watched);
        // Unfiltered, the focused widget takes these keys first: the Frame field, kept by the
        // keyboard while the pointer went on to the graph or the library, swallows N or A (which
        // it refuses as a number), a button clicks itself on Space. They go where the pointer
        // gave the keyboard, as any other key does; only a field that types them keeps them.
        const std::optional<SKeyEvent> key = WindowTextKey(*static_cast<QKeyEvent*>(event));
        if (!key || QApplication::activeModalWidget() != nullptr ||
            QApplication::activePopupWidget() != nullptr || widget->window() != m_frame.GetWidget() ||
            TakesText(widget, QString::fromStdString(key->strText)))
            return false;
        bool handled = false;
        LvGuardEvent([&] { handled = LCommander::DispatchKeyPress(*key); });
        return handled;
    }
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* content = m_frame.GetContentWidget();
    if (content == nullptr || (widget != content && !content->isAncestorOf(widget)))
        return false;
    // A button pressed right after an edit answers for the state the edit left, before the
    // idle time that would have shown it comes.
    LvGuardEvent([this] { m_frame.SyncToolbarButtons(); });
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint port = widget->mapTo(content, mouse->position().toPoint());
    LvGuardEvent([&] { m_frame.Click(port); });
    return false;
}

void CMainFrame::FindToolbar()
{
    for (int i = 0; i < kToolbarButtonCount; ++i)
    {
        m_pButtons[i] =
            FindRequiredPane<LToolbarButton>(LvFourCCFromString(kToolbarCodes[static_cast<size_t>(i)]));
        m_pButtons[i]->AddListener(this);
    }
    for (const char* code : {"emmi", "bloc", "defl", "forc", "show", "loop"})
        GetToolbarButton(Code(code))->SetToggle(true);
    GetToolbarButton(Code("emmi"))->SetPushed(m_pStage->m_bSelectTool != 0);
    GetToolbarButton(Code("show"))->SetPushed(true);
    GetToolbarButton(Code("loop"))->SetPushed(m_appSettings.m_bLoop != 0);
    struct SPair
    {
        PaneIDT control, field;
        int frame;
    };
    const SPair pairs[] = {{kPaneFrameCtl, kPaneFrameNum, m_appSettings.m_nCurrentFrame},
                           {kPaneStartCtl, kPaneStartNum, m_appSettings.m_nPlayStart},
                           {kPaneEndCtl, kPaneEndNum, m_appSettings.m_nPlayEnd}};
    for (const SPair& p : pairs)
    {
        auto* control = FindRequiredPane<LControl>(p.control);
        auto* field = FindRequiredPane<LEditText>(p.field);
        field->SetMinValue(1);
        SetFieldPair(p.control, p.field, p.frame);
        control->AddListener(this);
        field->AddListener(this);
    }
    // The tracker lives for the rest of the run.
    static CMouseTracker* tracker = nullptr;
    if (tracker == nullptr)
    {
        tracker = new CMouseTracker;
        tracker->StartIdling();
    }
    FindRequiredPane<LStaticText>(kPaneCounts)->SetDescriptor("0 : 0");
    FindRequiredPane<LStaticText>(kPanePosition)->SetDescriptor(" 0,0");
    FindRequiredPane<LStaticText>(kPaneZoom)->SetDescriptor("100%");
    FindRequiredPane<LStaticText>(kPaneChannel)->SetDescriptor("RGB");
    FindRequiredPane<LStaticText>(kPaneFrameRate);
    m_pClickWatch = std::make_unique<CClickWatch>(*this);
    UpdateToolbarButtons();
}

namespace
{
// What a hierarchy selection asks of the graph editor: its zoom, scroll and a redraw.
class CHierarchyGraphLink final : public IHierarchyGraph
{
public:
    explicit CHierarchyGraphLink(CGraphView& graph) : m_graph(graph) {}
    void Refresh() override { m_graph.Invalidate(); }
    void ZoomToNormalLevel() override { m_graph.ZoomToNormalLevel(); }
    void ZoomToSliderLevel() override { m_graph.ZoomToSliderLevel(); }
    void SetValueScroll(int position) override { m_graph.GetLayout().m_nFirstValue = position; }
    void UpdateVScroll(int refit) override { m_graph.UpdateVScroll(refit); }
    void UpdateHScroll() override { m_graph.UpdateHScroll(); }

private:
    CGraphView& m_graph;
};
} // namespace

void CMainFrame::ConnectGraph()
{
    CGraphView* graph = GetGraph();
    CTreeTable* tree = GetHierarchy();
    if (graph == nullptr || tree == nullptr)
        return;
    m_pGraphLink = std::make_shared<CHierarchyGraphLink>(*graph);
    tree->Tree().SetGraph(m_pGraphLink.get());
}

void CMainFrame::ConnectStage()
{
    ConnectGraph();
    m_pStage->m_pMainFrame = this;
    // Only shown: the field's own message would send the stage to the frame again (after an
    // Escape, back into the re-simulation just stopped).
    m_pStage->m_fnShowFrame = [this](int frame) { SetFieldPair(kPaneFrameCtl, kPaneFrameNum, frame); };
    m_pStage->m_fnFrameLine = [this](int) {
        if (CGraphView* graph = GetGraph())
            graph->UpdateFrameLine();
    };
    m_pStage->m_fnEditDrawn = [this] {
        if (CGraphView* graph = GetGraph())
            graph->RefreshTitle();
        ShowCounts();
    };
    m_pStage->m_fnAfterAdvance = [this] {
        ShowCounts();
        // Playback ended by itself: the play button shows play again.
        if (m_appSettings.m_bPlaying == 0)
        {
            SetToolbarButtonImage(GetToolbarButton(Code("play")), kPlayIconID);
            UpdateToolbarButtons();
            return;
        }
        // The window's idle time, which shows the readout otherwise, never comes while the
        // stage draws slower than its rate: the readout kept the value from before playing.
        // Shown after the stage's paint, not inside it.
        if (!m_bFrameRateDue && UTickClock::TickCount() - m_nLastTick >= 60)
        {
            m_bFrameRateDue = true;
            QMetaObject::invokeMethod(
                GetWidget(),
                [this] {
                    m_bFrameRateDue = false;
                    ShowFrameRate();
                },
                Qt::QueuedConnection);
        }
    };
    m_pStage->m_fnGetTitle = [this] { return GetTitle(); };
    m_pStage->m_fnSetTitle = [this](const std::string& title) { SetTitle(title); };
    // The stage point under the pointer, as the stage reads it.
    m_pStage->m_fnPositionCaption = [this](const std::string& text) {
        if (LStaticText* position = Readout(kPanePosition))
            position->SetDescriptor(text);
    };
    // Before swupdate replaces the program, what the user has is on disk. The install ends the
    // program as a quit does, so a library that cannot be saved gets the quit's question, and
    // staying stops the install.
    CAutoUpdateDlg::SetBeforeInstall([] {
        if (auto* app = dynamic_cast<CGlowmoteApp*>(m_appLinks.m_pApplication))
        {
            if (!app->SaveLibraryBeforeQuit())
                return false;
            if (mainWindow != nullptr)
                mainWindow->SaveWindowPositions();
            return app->SavePreferences();
        }
        return true;
    });
}

LToolbarButton* CMainFrame::GetToolbarButton(CommandT command) const
{
    for (int i = 0; i < kToolbarButtonCount; ++i)
        if (command == Code(kToolbarCodes[static_cast<size_t>(i)]))
            return m_pButtons[i];
    return nullptr;
}

LControl* CMainFrame::FrameControl(PaneIDT id) const
{
    return dynamic_cast<LControl*>(const_cast<CMainFrame*>(this)->FindPaneByID(id));
}

LStaticText* CMainFrame::Readout(PaneIDT id) const
{
    return dynamic_cast<LStaticText*>(const_cast<CMainFrame*>(this)->FindPaneByID(id));
}

SDispatchState CMainFrame::CurrentState() const
{
    SDispatchState s;
    s.bPlaying = m_appSettings.m_bPlaying != 0;
    s.bModified = m_appLinks.m_pDoc != nullptr && m_appLinks.m_pDoc->m_bModified != 0;
    s.bRecentFiles = m_appSettings.m_arrRecentFiles.GetSize() > 0;
    s.bLoop = m_appSettings.m_bLoop != 0;
    s.bAddDeflector = m_appSettings.m_bAddDeflector != 0;
    s.bAddBlocker = m_appSettings.m_bAddBlocker != 0;
    s.bAddForce = m_appSettings.m_bAddForce != 0;
    s.nUndoPos = m_appUndo.m_nUndoPos;
    s.nUndoRecords = m_appUndo.m_arrUndoAction.GetSize();
    if (m_pStage == nullptr)
        return s;
    const CStageModel& model = m_pStage->GetModel();
    s.bRecording = m_pStage->m_bRecording != 0;
    s.bOutputting = m_pStage->m_bOutputting != 0;
    s.bCurrentNonForce =
        model.m_nCurEmitter != -1 || model.m_nCurDeflector != -1 || model.m_nCurBlocker != -1;
    s.bSelected = s.bCurrentNonForce || model.m_nCurForce != -1;
    s.bOffsetRow = m_pStage->m_bOffsetRowSelected != 0;
    s.bMoveMode = m_pStage->GetMouse().m_bMoveMode != 0;
    s.bLinePointMove = m_pStage->GetMouse().m_bMovePoint != 0;
    s.bOutputBuilt = true;
    s.bClipboardBuilt = true;
    s.bClipboard = m_pStage->HasClipboardObjects();
    s.bSelectTool = m_pStage->m_bSelectTool != 0;
    s.bBlur = model.m_bBlur != 0;
    if (const CLayer* layer = model.GetCurrentLayer())
        s.bLayerHasObjects = layer->m_arrEmitters.GetSize() + layer->m_arrDeflectors.GetSize() +
                                 layer->m_arrBlockers.GetSize() + layer->m_arrForces.GetSize() >
                             0;
    return s;
}

namespace
{
// Sets a pane's enabling to its command's; true when that changed it.
bool EnableAsCommand(LPane* pane, CommandT code, const SDispatchState& state)
{
    if (pane == nullptr)
        return false;
    const auto answer = Lv_CommandStatus(code, state);
    const bool enabled = answer && answer->bEnabled;
    if (enabled == pane->IsEnabled())
        return false;
    if (enabled)
        pane->Enable();
    else
        pane->Disable();
    return true;
}
} // namespace

void CMainFrame::UpdateToolbarButtons()
{
    SyncToolbarButtons();
    for (LToolbarButton* b : m_pButtons)
        if (b != nullptr)
            b->Refresh();
}

void CMainFrame::SyncToolbarButtons()
{
    const SDispatchState state = CurrentState();
    for (int i = 0; i < kToolbarButtonCount; ++i)
        if (EnableAsCommand(m_pButtons[i], Code(kToolbarCodes[static_cast<size_t>(i)]), state))
            m_pButtons[i]->Refresh();
    for (PaneIDT id : kFramePanes)
        EnableAsCommand(FrameControl(id), static_cast<CommandT>(id), state);
}

void CMainFrame::SetToolbarButtonImage(LToolbarButton* button, ResIDT id)
{
    if (button == nullptr)
        return;
    button->SetNormalIconID(id, true);
    button->SetPushedIconID(id, true);
    button->SetMouseOverIconID(id, true);
}

void CMainFrame::RestoreSaveButton()
{
    SetToolbarButtonImage(GetToolbarButton(Code("outp")), kOutputIconID);
}

void CMainFrame::OutputEnded()
{
    RestoreSaveButton();
    UpdateToolbarButtons();
    // The graph's frame line and title follow the frame the output stopped at.
    if (CGraphView* graph = GetGraph())
        graph->Invalidate();
    CPreviewView* preview = GetPreview();
    if (m_bResumePreview != 0 && preview != nullptr && m_appSettings.m_bPlaying == 0)
        preview->StartAnimating();
    m_bResumePreview = 0;
}

void CMainFrame::ToggleBlur()
{
    if (m_pStage == nullptr)
        return;
    CStageModel& model = m_pStage->GetModel();
    model.m_bBlur = model.m_bBlur != 0 ? 0 : 1;
    model.m_bBlurPreview = model.m_bBlur;
    m_appSettings.m_fBlurStep = 1.0f / static_cast<float>(std::max(1, model.m_nBlurFrames));
    if (m_appSettings.m_bPlaying == 0)
        StageRedraw();
    m_appLinks.m_pDoc->SetModifiedFlag(1);
}

void CMainFrame::UpdateZoomPane()
{
    if (m_pStage == nullptr)
        return;
    char text[32];
    std::snprintf(text, sizeof text, " %d%%", static_cast<int>(100.0f * m_pStage->m_fStageZoom + 0.5f));
    if (LStaticText* zoom = Readout(kPaneZoom))
        zoom->SetDescriptor(text);
}

void CMainFrame::UpdateRGBPane()
{
    if (LStaticText* channel = Readout(kPaneChannel))
        channel->SetDescriptor(m_pStage != nullptr && m_pStage->m_bAlphaView != 0 ? " Alpha" : "  RGB");
}

void CMainFrame::SetFieldPair(PaneIDT control, PaneIDT field, int frame)
{
    StStopListening quiet(this);
    if (LControl* c = FrameControl(control))
        c->SetValue(frame + 1);
    if (LControl* f = FrameControl(field))
        f->SetValue(frame + 1);
}

void CMainFrame::ShowProjectFrames()
{
    SetFieldPair(kPaneFrameCtl, kPaneFrameNum, m_appSettings.m_nCurrentFrame);
    SetFieldPair(kPaneStartCtl, kPaneStartNum, m_appSettings.m_nPlayStart);
    SetFieldPair(kPaneEndCtl, kPaneEndNum, m_appSettings.m_nPlayEnd);
}

void CMainFrame::SetFrameNumber(int frame)
{
    if (LControl* field = FrameControl(kPaneFrameNum))
        field->SetValue(frame + 1);
}

void CMainFrame::SetProjectStartFrame(int frame)
{
    if (LControl* field = FrameControl(kPaneStartNum))
        field->SetValue(frame + 1);
}

void CMainFrame::SetProjectEndFrame(int frame)
{
    if (LControl* field = FrameControl(kPaneEndNum))
        field->SetValue(frame + 1);
}

void CMainFrame::SpendTime(const EventRecord&)
{
    SyncToolbarButtons();
    ShowFrameRate();
}

void CMainFrame::ShowFrameRate()
{
    const std::uint32_t now = UTickClock::TickCount();
    const std::uint32_t elapsed = now - m_nLastTick;
    if (elapsed < 60)
        return;
    std::optional<int> frames;
    if (m_appSettings.m_bPlaying != 0)
    {
        if (CStageView* stage = GetStage())
        {
            frames = stage->m_nFramesDrawn;
            stage->m_nFramesDrawn = 0;
        }
    }
    else if (CPreviewView* preview = GetPreview())
    {
        frames = preview->m_nFramesDrawn;
        preview->m_nFramesDrawn = 0;
    }
    if (const auto text = Lv_FrameRateText(elapsed, frames, m_appSettings.m_nFps))
        if (LStaticText* rate = Readout(kPaneFrameRate))
            rate->SetDescriptor(*text);
    m_nLastTick = now;
}

void CMainFrame::Click(QPoint portPt)
{
    LPane* hit = nullptr;
    for (LPane* pane : GetSubPanes())
        if (pane->IsVisible() && pane->CalcPortFrameRect().contains(portPt))
            hit = pane;
    if (hit == nullptr)
        return;
    const bool right = hit->GetPaneID() == kPaneRightColumn;
    m_appSettings.m_bRightColumnActive = right ? 1 : 0;
    CPreviewView* preview = GetPreview();
    if (preview == nullptr)
        return;
    if (right && m_appSettings.m_bPlaying == 0)
        preview->StartAnimating();
    else if (!right)
    {
        preview->StopAnimating();
        m_bResumePreview = 0;
    }
}
