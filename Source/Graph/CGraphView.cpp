/*
 * Paints the graph pane and keeps its two scroll bars in step with it. CGraphLayout holds the
 * zoom, the scroll position and the transforms, while the shown code and key array are read afresh
 * from the application's edit state through ShownCode and ShownKeys. The usual path of a change is
 * SetShown, then ComputeLayout, then pixels and bars, since the graph mode and the spans come out
 * of ComputeLayout. Paint does not set the bars itself: it raises m_bBarsDue, and DrawSelf queues
 * the update.
 */
#include "CGraphView.h"

#include "CBlocker.h"
#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CDeflector.h"
#include "CEmParticleType.h"
#include "CEmitterType.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CKey.h"
#include "CLayer.h"
#include "CPointKey.h"
#include "LvAppLinks.h"
#include "LvEditBuffers.h"
#include "LvGlobalRef.h"
#include "LvSettings.h"
#include "CMainFrame.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "LScrollBar.h"
#include "LWindow.h"
#include "LvCurves.h"
#include "LvEmitterDialogHost.h"
#include "LvGraphProperties.h"
#include "UThemes.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLine>
#include <QMetaObject>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
// A byte b is stored as the 16-bit component b x 255; these are the bytes.
const QColor clrBack(255, 255, 255);
const QColor clrGrid(235, 235, 235);
const QColor clrText(128, 128, 128);
const QColor clrTitle(160, 160, 160);
const QColor clrData(32, 32, 32);
const QColor clrRed(255, 0, 0);
const QColor clrRef1(190, 190, 220);
const QColor clrRef2(190, 220, 190);

// Limits in UTF-8 bytes, not characters. Paint and RefreshTitle both cut titles to kTitleBytes and
// must go on using the same limit, or a long title would differ from the painted one at each
// comparison.
constexpr int kTitleBytes = 39;
constexpr int kOwnerBytes = 99;
constexpr int kFontPixels = 9;

// Row kinds of the hierarchy that select no property: particle type, free-emitter type and
// library folder rows.
bool IsRowKind(int code)
{
    // -1 is also what ShownCode returns without global state, so Paint draws no title box then.
    return code == -1 || code == 75 || code == 76 || code == 300;
}

bool IsLifeCode(int code)
{
    return code >= 122 && code <= 128;
}

// Together with 125 and 126 these codes count as signed when Paint works out the offset between a
// reference and the shown curve.
bool IsSignedSliderCode(int code)
{
    return code == 105 || code == 106;
}

int TextWidth(const QFontMetrics& fm, const std::string& text)
{
    return fm.horizontalAdvance(QString::fromStdString(text));
}

void DrawText(QPainter& p, int x, int baseline, const std::string& text)
{
    p.drawText(x, baseline, QString::fromStdString(text));
}

// The outline of the 5-pixel square a key or handle is marked with.
QRect MarkRect(QPoint at)
{
    // A one-pixel pen makes drawRect cover one pixel more than the width and height, so 4 paints
    // columns x - 2 to x + 2.
    return QRect(at.x() - 2, at.y() - 2, 4, 4);
}

int Trunc(float v)
{
    return static_cast<int>(v);
}

// Gives null when the entry is a key of another class; GraphData relies on this to tell the key
// kinds apart.
template <class TKey>
TKey* KeyAt(CLvObArray* keys, int i)
{
    return dynamic_cast<TKey*>(keys->GetAt(i));
}
} // namespace

// Thins a curve without changing its pixels. Example: (0,5) (1,5) (2,5) (3,7) becomes (0,5) (2,5)
// (3,7). Slanted runs are kept point by point, because one long slanted line may take other pixels
// than its short pieces.
QPolygon Lv_JoinStraightRuns(const QPolygon& points)
{
    QPolygon out;
    out.reserve(points.size());
    for (const QPoint& pt : points)
    {
        // Repeated points are dropped, so a curve that falls on one pixel ends as a single point,
        // and GraphData draws a polyline only from two points up.
        if (!out.isEmpty() && out.last() == pt)
            continue;
        const qsizetype n = out.size();
        if (n >= 2)
        {
            const QPoint& a = out[n - 2];
            const QPoint& b = out[n - 1];
            // b lies between a and pt on one row or one column: the line from a to pt covers
            // its pixels.
            const bool bRow = a.y() == b.y() && b.y() == pt.y() && (a.x() - b.x()) * (b.x() - pt.x()) >= 0;
            // The product is negative when the run turns back: for y 0, 5, 3 it is (0 - 5) * (5 -
            // 3) = -10. The turning point then stays, or the pixels beyond 3 would be lost.
            const bool bColumn = a.x() == b.x() && b.x() == pt.x() && (a.y() - b.y()) * (b.y() - pt.y()) >= 0;
            if (bRow || bColumn)
            {
                // Moving the end of the run keeps its start in place, so a run of any length is
                // held as two points.
                out[n - 1] = pt;
                continue;
            }
        }
        out.append(pt);
    }
    return out;
}

// The host is dereferenced to build the editor, and the editor to initialise the members taken
// from it. Members are initialised in the order of their declaration, so the host must stay
// declared before the editor and the editor before those members.
CGraphView::CGraphView(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : LView(spec, super), LCommander(superCommander), m_pHost(MakeHost(*this)),
      m_pEditor(std::make_unique<CGraphEditor>(m_layout, *m_pHost, (spec.nFlags & kFlagInDialog) != 0)),
      m_hArrowCursor(LvGetCursorResource(131).value_or(QCursor(Qt::ArrowCursor))),
      m_hDragCursor(LvGetCursorResource(134).value_or(QCursor(Qt::SizeAllCursor))),
      m_hCmdDragCursor(LvGetCursorResource(135).value_or(QCursor(Qt::DragMoveCursor))),
      m_nSelKey(m_pEditor->m_nSelKey), m_nScalePercent(m_pEditor->m_nScalePercent),
      m_nRefModeA(m_pEditor->m_nRefModeA), m_nRefModeB(m_pEditor->m_nRefModeB),
      m_nRefModeOLA(m_pEditor->m_nRefModeOLA), m_nRefModeOLB(m_pEditor->m_nRefModeOLB),
      m_nFrameLabelX(m_pEditor->m_nFrameLabelX), m_bInDialog((spec.nFlags & kFlagInDialog) != 0),
      m_bScaleValues(m_pEditor->m_bScaleValues), m_bShowRefA(m_pEditor->m_bShowRefA),
      m_bShowRefB(m_pEditor->m_bShowRefB), m_bOnBehaviorTab((spec.nFlags & kFlagBehaviourTab) != 0)
{
    const QSize size = GetFrameSize();
    m_pHScrollBar =
        new LScrollBar(LvMakePaneSpec(LScrollBar::class_ID, kPaneHScroll, QRect(0, 0, 100, 16)), this);
    m_pVScrollBar =
        new LScrollBar(LvMakePaneSpec(LScrollBar::class_ID, kPaneVScroll, QRect(0, 0, 16, 100)), this);
    // PlaceBars reads the plot width from the layout, so the pane size goes in first and replaces
    // the placeholder rectangles given to the bars above.
    m_layout.SetPaneSize(size.width(), size.height());
    PlaceBars();
    // Paint begins by filling the whole pane, so Qt need not erase the background before it.
    GetWidget()->setAttribute(Qt::WA_OpaquePaintEvent);
}

CGraphView::~CGraphView()
{
    // The stage's callback captures this view and has to be cleared before the view is gone, or
    // the next played frame would call into a destroyed object.
    EndTracking();
    if (m_pStageWidget != nullptr)
        if (auto* stage = dynamic_cast<CStageView*>(LPane::FromWidget(m_pStageWidget)))
            stage->m_fnFrameLine = nullptr;
}

void CGraphView::FinishCreateSelf()
{
    LView::FinishCreateSelf();
    const QSize size = GetFrameSize();
    m_layout.SetPaneSize(size.width(), size.height());
    // The creator says whether the view lies in the dialog; the dialog's graphs reach the
    // stage through the main window the global state holds.
    if (m_bInDialog)
        m_pMainWnd = Lv_GlobalExists() ? m_appLinks.m_pMainFrame : nullptr;
    else
        m_pMainWnd = GetWindow();
    // The stage moves the main window's frame line while it plays.
    if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd); frame != nullptr && !m_bInDialog)
    {
        // The window sets its own stage pointer after its panes are complete.
        if (auto* stage = dynamic_cast<CStageView*>(frame->FindPaneByID(kPaneStage)))
        {
            // The frame number passed in is ignored; UpdateFrameLine reads the current frame from
            // the settings.
            stage->m_fnFrameLine = [this](int) { UpdateFrameLine(); };
            m_pStageWidget = stage->GetWidget();
        }
    }
    UpdateHScroll();
    UpdateVScroll(0);
    AttachMenu();
    // The view listens only after both bars have been set up, so that first setting cannot reach
    // ListenToMessage.
    m_pHScrollBar->AddListener(this);
    m_pVScrollBar->AddListener(this);
}

int CGraphView::CachedTextWidth(const QFontMetrics& fm, const std::string& text) const
{
    // Axis labels repeat on every redraw; measuring shapes the text each time.
    if (m_mapTextWidths.size() > 4096)
        m_mapTextWidths.clear();
    // One lookup serves both cases: a new text is inserted with width 0 and measured at once. The
    // key is the text alone, so the stored widths are right only while callers use one font.
    auto [it, bNew] = m_mapTextWidths.try_emplace(text, 0);
    if (bNew)
        it->second = TextWidth(fm, text);
    return it->second;
}

int CGraphView::ShownCode() const
{
    return Lv_GlobalExists() ? m_appEdit.m_nGraphProperty : -1;
}

CLvObArray* CGraphView::ShownKeys() const
{
    return Lv_GlobalExists() ? m_appEdit.m_pGraphKeys : nullptr;
}

void CGraphView::ShowProperty(int code, CLvObArray* keys)
{
    m_appEdit.m_nGraphProperty = code;
    m_appEdit.m_pGraphKeys = keys;
    // Code and keys are stored before this point because the calls from here on read them back
    // through ShownCode and ShownKeys.
    NoticeKeys();
    if (code >= 100 && code <= 128)
        ZoomToSliderLevel();
    else
        ZoomToNormalLevel();
    // A scroll position left by the previous property is not carried over to an over-life code.
    if (IsLifeCode(code))
        m_layout.m_nFirstValue = 0;
    // The value bar comes first: UpdateVScroll runs ComputeLayout, which sets the graph mode of
    // the new code, and UpdateHScroll reads that mode to show or hide the frame bar. The 1 asks
    // for the first key to be brought into view.
    UpdateVScroll(1);
    UpdateHScroll();
    Invalidate();
}

namespace
{
// The free-emitter type and particle type of a selection's indices (-1: none), looked up in
// the emitter: a particle type of the selected free-emitter type, else of the emitter's
// template. The hierarchy and the dialog keep indices; the emitter holds the types.
void GatherTypes(SGraphOwner& o, CEmitter* emitter, int free, int particle)
{
    if (emitter == nullptr)
        return;
    // The emitter's own type is the starting point. On a super emitter with three free types and
    // free = 1, owner becomes type 1 and the particle index is looked up in that type instead; on
    // any other emitter free is ignored.
    CEmitterType* owner = emitter->m_pEmitterType;
    if (emitter->m_bSuperEmitter && free >= 0 && free < emitter->m_arrEmitterTypes.GetSize())
    {
        owner = static_cast<CEmitterType*>(emitter->m_arrEmitterTypes[free]);
        o.pFreeType = owner;
    }
    if (owner != nullptr && particle >= 0)
        o.pParticleType = owner->GetParticleType(particle);
}
} // namespace

// Fills the owner in stages and returns early with what it has: place and layer rows first, then
// the dialog's emitter, then the stage's layer and origin, and last the selected object. Callers
// must therefore expect null pointers in the result.
SGraphOwner CGraphView::GatherOwner() const
{
    SGraphOwner o;
    o.ePlace = !m_bInDialog       ? EGraphPlace::kMainWindow
               : m_bOnBehaviorTab ? EGraphPlace::kDialogBehaviourTab
                                  : EGraphPlace::kDialogEmitterPage;
    // The layer's own rows: only they show these codes.
    const int code = ShownCode();
    o.bOffsetRow = code == 51;
    o.bLayerRow = code == 51 || code == 52;
    // The dialog's graphs speak of the dialog's own emitter and of the types chosen on its
    // particles page: on a library template the stage's selection is another emitter entirely.
    CEmitter* dialogEmitter = nullptr;
    if (m_bInDialog)
        if (IEmitterDialogHost* host = Lv_FindEmitterDialogHost(this))
        {
            dialogEmitter = host->EditedEmitter();
            o.bLibraryTemplate = host->EditsLibraryEmitter();
            GatherTypes(o, dialogEmitter, host->SelectedFreeEmitterIndex(),
                        host->SelectedParticleTypeIndex());
        }
    o.pEmitter = dialogEmitter;
    // A window without a stage names no owner: drawing goes on with a blank owner line.
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    CStageView* stage = frame != nullptr ? frame->GetStage() : nullptr;
    if (stage == nullptr)
        return o;
    CLayer* layer = stage->GetModel().GetCurrentLayer();
    if (layer == nullptr)
        return o;
    o.pLayer = layer;
    // Positions are kept relative to the stage's centre; titles show stage pixels.
    o.nOriginX = stage->m_nHalfStageWidth;
    o.nOriginY = stage->m_nHalfStageHeight;
    // The layer and origin are already set, so a position title works in the dialog too; only the
    // stage's selection is passed over.
    if (dialogEmitter != nullptr)
        return o;
    // An index outside the array gives null. A kind whose index is not -1 ends the search even
    // then, so a stale emitter index does not fall through to the deflectors.
    auto pick = [](CLvObArray& arr, int i) { return i >= 0 && i < arr.GetSize() ? arr.GetAt(i) : nullptr; };
    if (layer->m_nSelEmitter != -1)
        o.pEmitter = dynamic_cast<CEmitter*>(pick(layer->m_arrEmitters, layer->m_nSelEmitter));
    else if (layer->m_nSelDeflector != -1)
        o.pDeflector = dynamic_cast<CDeflector*>(pick(layer->m_arrDeflectors, layer->m_nSelDeflector));
    else if (layer->m_nSelBlocker != -1)
        o.pBlocker = dynamic_cast<CBlocker*>(pick(layer->m_arrBlockers, layer->m_nSelBlocker));
    else if (layer->m_nSelForce != -1)
        o.pForce = dynamic_cast<CForce*>(pick(layer->m_arrForces, layer->m_nSelForce));
    // The main window's hierarchy names the particle type and free-emitter type of the
    // selected row; the titles and the editing commands both read them from here.
    if (!m_bInDialog && o.pEmitter != nullptr)
        if (CTreeTable* tree = frame->GetHierarchy())
        {
            // frame cannot be null here, since the stage found above came from it.
            const CHierarchyTree& h = tree->Tree();
            GatherTypes(o, o.pEmitter, h.m_nSelFreeEmitter, h.m_nSelParticle);
        }
    return o;
}

// Gathers the owner anew on each call, so a title follows the selection without being notified.
// Without global state the value is read at frame 0.
std::string CGraphView::GetTitle(int code, CLvObArray* keys) const
{
    return Lv_GraphTitle(code, keys, GatherOwner(), Lv_GlobalExists() ? m_appSettings.m_nCurrentFrame : 0,
                         ShownCode());
}

std::string CGraphView::GetName() const
{
    return Lv_GraphOwnerName(ShownCode(), GatherOwner());
}

// Passing -1 stands for the shown code.
float CGraphView::GetSF(int code) const
{
    return Lv_GraphScale(code == -1 ? ShownCode() : code);
}

// Example: with a slider scale of 0.1 for the shown code and 0.02 for this one the factor is 5. A
// stored 1.0 becomes 5.0, which is 50 slider units on the shown scale, the same as 1.0 / 0.02 on
// its own.
float CGraphView::GetSF2(int code) const
{
    return Lv_GraphScale2(ShownCode(), code);
}

float CGraphView::CheckMinMax(float value) const
{
    return Lv_GraphClamp(ShownCode(), value);
}

// Walks back from the end and takes the first key strictly before the frame, which is the nearest
// one only if the keys are in frame order. With keys at 0, 10 and 20, frame 20 yields the value at
// 10; frame 0 yields 0.0.
float CGraphView::GetPreviousKeyValue(int frame) const
{
    CLvObArray* keys = ShownKeys();
    if (keys == nullptr)
        return 0.0f;
    for (int i = keys->GetSize() - 1; i >= 0; --i)
        if (auto* k = KeyAt<CDataKey>(keys, i); k != nullptr && k->m_nFrame < frame)
            return k->m_fValue;
    return 0.0f;
}

// The stored index can outlast keys that were removed, so it is limited on reading: index 5 with
// three keys gives 2. -1 means there is no key to select.
int CGraphView::GetSelectedKey() const
{
    CLvObArray* keys = ShownKeys();
    if (keys == nullptr || keys->GetSize() == 0)
        return -1;
    return std::clamp(m_nSelKey, 0, keys->GetSize() - 1);
}

void CGraphView::SetSelectedKey(int index)
{
    // Only the lower end is limited here; GetSelectedKey applies the upper one against the keys of
    // the moment.
    m_nSelKey = std::max(0, index);
}

void CGraphView::PlaceBars()
{
    const QSize size = GetFrameSize();
    const int bar = CGraphLayout::kBarSize;
    const int width = m_layout.m_nWidth;
    // The frame bar is as long as the plot is wide, so this has to run after the layout has its
    // width. The lower limits of 0 cover a pane smaller than a bar.
    m_pHScrollBar->GetWidget()->setGeometry(0, size.height() - bar, std::max(0, width), bar);
    m_pVScrollBar->GetWidget()->setGeometry(size.width() - bar, 0, bar, std::max(0, size.height() - bar));
}

void CGraphView::ResizeFrameBy(int dw, int dh, bool bRefresh)
{
    LView::ResizeFrameBy(dw, dh, bRefresh);
    const QSize size = GetFrameSize();
    m_layout.SetPaneSize(size.width(), size.height());
    UpdateHScroll();
    UpdateVScroll(0);
}

bool CGraphView::HandleWidgetEvent(QEvent* event)
{
    // Tracking sees the event first, and one it takes goes no further.
    if (TrackEvent(event))
        return true;
    if (event->type() == QEvent::Resize)
    {
        const QSize size = GetFrameSize();
        // Only a size the layout does not hold yet is taken up. m_nHeight is the plot's height, so
        // the bar's 16 pixels are added before it is compared with the frame.
        if (size.width() != m_layout.GetPaneWidth() ||
            size.height() != m_layout.m_nHeight + CGraphLayout::kBarSize)
        {
            m_layout.SetPaneSize(size.width(), size.height());
            m_layout.ComputeLayout();
            UpdateVScroll(0);
            UpdateHScroll();
        }
    }
    return LView::HandleWidgetEvent(event);
}

void CGraphView::ApplyBars()
{
    const SGraphBar h = m_layout.FrameBar();
    // Range and page go in before the value, so the new value is never set against the old range.
    m_pHScrollBar->SetRange(h.nMin, h.nMax);
    m_pHScrollBar->SetScrollViewSize(h.nPage);
    m_pHScrollBar->SetValue(h.nValue);
    h.bShown ? m_pHScrollBar->Show() : m_pHScrollBar->Hide();
}

void CGraphView::UpdateHScroll()
{
    m_layout.SetShown(ShownCode(), ShownKeys() != nullptr);
    // An over-life graph runs along a position instead of frames, so it has nothing for this bar
    // to scroll.
    m_layout.m_bHScrollShown = m_layout.m_nGraphMode != kGraphModeLife;
    ApplyBars();
}

bool CGraphView::FirstKeyDisplayValue(int& value) const
{
    CLvObArray* keys = ShownKeys();
    if (keys == nullptr || keys->GetSize() == 0)
        return false;
    auto* key = KeyAt<CDataKey>(keys, 0);
    if (key == nullptr)
        return false;
    // The first key is brought to the units of the value axis: a slider value is divided by its
    // scale, another is multiplied by its factor, so 1.5 at a factor of 100 gives 150.
    if (m_layout.m_nGraphMode == kGraphModeSlider)
        value = Trunc(key->m_fValue / Lv_GetPTScale(ShownCode()));
    else
        value = Trunc(GetSF(-1) * key->m_fValue);
    return true;
}

void CGraphView::UpdateVScroll(int bringFirstKeyIntoView)
{
    m_layout.SetShown(ShownCode(), ShownKeys() != nullptr);
    // Has to come before FirstKeyDisplayValue, which picks its conversion by the graph mode that
    // ComputeLayout sets.
    m_layout.ComputeLayout();
    int first = 0;
    const bool bBring = bringFirstKeyIntoView != 0 && FirstKeyDisplayValue(first);
    const bool bRedraw = m_layout.UpdateVScroll(bBring, first);
    PlaceBars();
    const SGraphBar v = m_layout.ValueBar();
    v.bShown ? m_pVScrollBar->Show() : m_pVScrollBar->Hide();
    m_pVScrollBar->SetRange(v.nMin, v.nMax);
    m_pVScrollBar->SetScrollViewSize(v.nPage);
    m_pVScrollBar->SetValue(v.nValue);
    if (bRedraw)
        Refresh();
}

void CGraphView::ListenToMessage(MessageT message, void* ioParam)
{
    if (message != msg_ScrollBarAction || ioParam == nullptr)
        return;
    const auto* action = static_cast<const SScrollBarAction*>(ioParam);
    const long part = action->nPart;
    // Lets through 20 to 23 and 129; any other part code is dropped before it reaches the layout.
    if (part < CGraphLayout::kPartUp ||
        (part > CGraphLayout::kPartPageDown && part != CGraphLayout::kPartThumb))
        return;
    // Whatever is not the frame bar is taken for the value bar, so the view should listen to these
    // two bars only.
    if (action->pBar == m_pHScrollBar)
        OnHScroll(part, action->nValue);
    else
        OnVScroll(part, action->nValue);
}

void CGraphView::OnHScroll(long part, long value)
{
    const CGraphLayout::EBarUpdate update = m_layout.OnHScroll(part, value);
    // kAll sets range, page and value again, kValue moves only the thumb, and kNone leaves the bar
    // alone. The graph is redrawn in all three cases.
    if (update == CGraphLayout::EBarUpdate::kAll)
        UpdateHScroll();
    else if (update == CGraphLayout::EBarUpdate::kValue)
        m_pHScrollBar->SetValue(m_layout.m_nFirstFrame);
    Invalidate();
}

void CGraphView::OnVScroll(long part, long value)
{
    if (m_layout.OnVScroll(part, value))
        m_pVScrollBar->SetValue(m_layout.ValueBar().nValue);
    Invalidate();
}

void CGraphView::AfterZoom()
{
    m_layout.AfterZoom();
    Invalidate();
    // In the dialog the bars wait for Paint, which marks them as due when the frame span changes
    // or the value axis is reset.
    if (!m_bInDialog)
    {
        UpdateVScroll(0);
        UpdateHScroll();
    }
}

void CGraphView::Invalidate()
{
    // While drawing is held the paint is left for later; otherwise it happens within this call.
    if (m_bDrawingHeld)
        Refresh();
    else
        Draw();
}

void CGraphView::UpdateFrameLine()
{
    if (m_layout.m_nGraphMode == kGraphModeLife)
        return;
    // Called from inside the stage's drawing: the graph paints when that drawing is done,
    // before the next played frame, rather than nested in it.
    Refresh();
    // The paint requested above comes later, so it already shows the page chosen here.
    if (m_layout.PageToFrame(m_appSettings.m_nCurrentFrame) && !m_bInDialog)
        UpdateHScroll();
}

// Repaints only if the text differs from the one Paint left in m_titleBox, so a playing stage does
// not cause a repaint for an unchanged title.
void CGraphView::RefreshTitle()
{
    const int code = ShownCode();
    CLvObArray* keys = ShownKeys();
    if (keys == nullptr || IsRowKind(code))
        return;
    // Asked from inside the stage's drawing: the graph paints after it, not nested in it.
    if (Lv_CutUtf8(GetTitle(code, keys), kTitleBytes) != m_titleBox.title)
        Refresh();
}

void CGraphView::DrawSelf(QPainter& painter)
{
    Paint(painter);
    if (m_bBarsDue)
    {
        // Cleared before the call is queued, so that a paint caused by the bar update can ask for
        // another one.
        m_bBarsDue = false;
        // Bars are set after the paint, never from inside it.
        QMetaObject::invokeMethod(
            GetWidget(),
            [this] {
                UpdateVScroll(0);
                UpdateHScroll();
            },
            Qt::QueuedConnection);
    }
}

void CGraphView::RenderTo(QImage& image)
{
    // Paint fills only the pane's rectangle, so an image larger than the pane stays black outside
    // it. Paint is called directly here, and a bar update it finds due waits for the next
    // DrawSelf.
    image.fill(Qt::black);
    QPainter painter(&image);
    Paint(painter);
}

void CGraphView::Paint(QPainter& p)
{
    NoticeKeys();
    const int code = ShownCode();
    CLvObArray* keys = ShownKeys();
    const QSize pane = GetFrameSize();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(QPoint(0, 0), pane), clrBack);
    QFont font = QApplication::font();
    font.setPixelSize(kFontPixels);
    p.setFont(font);
    const QFontMetrics fm(font);
    // Emptied first, so a paint that draws no title leaves no old text for RefreshTitle to compare
    // with.
    m_titleBox = {};
    if (keys == nullptr && m_bInDialog)
        return;

    m_layout.SetShown(code, keys != nullptr);
    // The order of the two operands matters: ValueAxisWasReset reports on the ComputeLayout call
    // to its left.
    if (m_layout.ComputeLayout() || m_layout.ValueAxisWasReset())
        m_bBarsDue = true;
    const CGraphLayout& L = m_layout;
    const int mode = L.m_nGraphMode;
    const int width = L.m_nWidth;
    const int height = L.m_nHeight;

    // The grid in one call and its labels after it: no label crosses a grid line, so the
    // pixels are those of drawing each line with its label.
    struct SLabel
    {
        int x, y;
        std::string text;
    };
    std::vector<QLine> grid;
    std::vector<SLabel> labels;
    auto width_ = [&](const std::string& text) { return CachedTextWidth(fm, text); };
    if (mode != kGraphModeLife)
    {
        for (int f : L.GetFrameLines())
        {
            const int x = L.FrameToX(f);
            grid.emplace_back(x, 0, x, L.m_nLabelY);
            // The line at the axis start is labelled 1, as frames are counted from 1 on the axis.
            std::string label = std::to_string(f == 0 ? 1 : f);
            const int w = width_(label);
            labels.push_back({x - (w - 2) / 2, L.m_nLabelY, std::move(label)});
        }
    }
    else
    {
        for (int n : L.GetFrameLines())
        {
            // Over-life lines are counted in hundredths: 50 stands for position 0.5 and is
            // labelled "0.5".
            const float pos = static_cast<float>(n) / 100.0f;
            const int x = L.PosToX(pos);
            grid.emplace_back(x, 0, x, height - 3);
            char label[16];
            std::snprintf(label, sizeof label, "%0.1f", static_cast<double>(pos));
            labels.push_back({x - (width_(label) - 2) / 2, height - 3, label});
        }
    }
    const bool bSwingLabels = code == 125 || code == 126 || code == 237 || code == 238;
    for (int v : L.GetValueLines())
    {
        const int y = mode == kGraphModeLife ? L.ValueToY(v / 2) : L.ValueToY(v);
        grid.emplace_back(27, y, width, y);
        std::string label = std::to_string(mode == kGraphModeLife && bSwingLabels ? v - 100 : v);
        const int w = width_(label);
        // Right-aligned to end at x = 26, just before the grid lines start at 27.
        labels.push_back({26 - w, y + 4, std::move(label)});
    }
    p.setPen(clrGrid);
    p.drawLines(grid.data(), static_cast<int>(grid.size()));
    p.setPen(clrText);
    for (const SLabel& l : labels)
        DrawText(p, l.x, l.y, l.text);

    // Title box.
    if (!IsRowKind(code))
    {
        const std::string title = Lv_CutUtf8(GetTitle(code, keys), kTitleBytes);
        // Layer offset and angle keys belong to the layer: no owner line.
        const std::string owner =
            code == 51 || code == 52 ? std::string() : Lv_CutUtf8(GetName(), kOwnerBytes);
        // A single blank is how Lv_GraphOwnerName says that there is no owner, so it must not open
        // a second line in the box.
        const int lines = owner.empty() || owner == " " ? 1 : 2;
        const int wTitle = TextWidth(fm, title) - 2;
        const int wOwner = lines == 2 ? TextWidth(fm, owner) - 2 : 0;
        const int right = 53 + std::max(wTitle, wOwner);
        // Gives 18 for one line and 32 for two. The title keeps the last line with its baseline at
        // bottom - 3, so with two lines the owner stands at 15 and the title at 29.
        const int bottom = 4 + 14 * lines;
        const QRect box(QPoint(47, 4), QPoint(right - 1, bottom - 1));
        p.fillRect(box, clrBack);
        p.setPen(clrGrid);
        // drawRect reaches one pixel past the width and height, so the rectangle is reduced by one
        // to keep the outline on the edge of the filled box.
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.setPen(clrTitle);
        DrawText(p, 50, bottom - 3, title);
        m_titleBox.title = title;
        if (lines == 2)
        {
            DrawText(p, 50, bottom - 14 * lines + 11, owner);
            m_titleBox.owner = owner;
        }
    }

    // References: the over-life pair while an over-life code is shown.
    const bool bLife = IsLifeCode(code);
    CLvObArray* refs[2] = {bLife ? &m_appEdit.m_arrRefCurveLifeA : &m_appEdit.m_arrRefCurveA,
                           bLife ? &m_appEdit.m_arrRefCurveLifeB : &m_appEdit.m_arrRefCurveB};
    const int refCodes[2] = {bLife ? m_appEdit.m_nRefCodeLifeA : m_appEdit.m_nRefCodeA,
                             bLife ? m_appEdit.m_nRefCodeLifeB : m_appEdit.m_nRefCodeB};
    const int refModes[2] = {bLife ? m_nRefModeOLA : m_nRefModeA, bLife ? m_nRefModeOLB : m_nRefModeB};
    const bool shown[2] = {m_bShowRefA, m_bShowRefB};
    const QColor refColours[2] = {clrRef1, clrRef2};
    for (int r = 0; r < 2; ++r)
    {
        if (!shown[r])
            continue;
        const std::string title = Lv_CutUtf8(GetTitle(refCodes[r], refs[r]), kTitleBytes);
        const int w = TextWidth(fm, title) - 2;
        // Each reference keeps its own row, so the second title stays at 20 even when the first is
        // hidden.
        const int top = r == 0 ? 4 : 20;
        const QRect box(QPoint(width - w - 11, top), QPoint(width - 6, top + 13));
        p.fillRect(box, clrBack);
        p.setPen(clrGrid);
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.setPen(refColours[r]);
        DrawText(p, width - w - 8, r == 0 ? 15 : 31, title);
    }
    const int signedShown = IsSignedSliderCode(code) || code == 125 || code == 126;
    // References are drawn before the shown curve, which therefore lies over them wherever they
    // cross.
    for (int r = 0; r < 2; ++r)
    {
        if (!shown[r])
            continue;
        const bool signedRef = IsSignedSliderCode(refCodes[r]) || refCodes[r] == 125 || refCodes[r] == 126;
        // Says how a reference's sign range differs from the shown one: -1 for an unsigned
        // reference on a signed axis, 1 for the reverse and 0 when both agree. CurvePoints and
        // GraphData pass it on to SliderValueToY.
        const int offset = signedShown && !signedRef ? -1 : !signedShown && signedRef ? 1 : 0;
        GraphData(p, refs[r], refCodes[r], refModes[r], r + 1, offset);
    }

    GraphData(p, keys, code, mode, 0, 0);

    // Play range and current frame.
    if (mode != kGraphModeLife)
    {
        for (int k : {m_appSettings.m_nPlayStart, m_appSettings.m_nPlayEnd})
        {
            const int x = L.KeyFrameToX(k);
            // Lines scrolled off to the left would run through the value labels, so those at x =
            // 29 or less are not drawn.
            if (x > 29)
            {
                p.setPen(clrData);
                p.drawLine(x, 0, x, height - 13);
            }
        }
        const int c = m_appSettings.m_nCurrentFrame;
        const int x = L.KeyFrameToX(c);
        if (x > 29)
        {
            p.setPen(clrRed);
            p.drawLine(x, 0, x, height - 13);
            if (!m_bInDialog)
            {
                // The stored frame is 0-based and the label 1-based: frame 24 reads 25. The lower
                // limit keeps a negative frame at 1.
                const std::string label = std::to_string(std::max(1, c + 1));
                const int h = (TextWidth(fm, label) - 2) / 2;
                p.fillRect(QRect(QPoint(x - h - 4, height - 13), QPoint(x + h + 4, height - 1)),
                           UThemes::GetBrushColor(kThemeBrushStaticAreaFill));
                p.setPen(clrRed);
                DrawText(p, x - h, height - 3, label);
                m_nFrameLabelX = x - h - 2;
                // Light lines on the left and top and dark ones on the right and bottom give the
                // label a raised edge.
                p.setPen(UThemes::GetBrushColor(kThemeBrushButtonActiveLightHighlight));
                p.drawLine(x - h - 3, height - 2, x - h - 3, height - 12);
                p.drawLine(x - h - 3, height - 12, x + h + 3, height - 12);
                p.setPen(UThemes::GetBrushColor(kThemeBrushButtonActiveDarkShadow));
                p.drawLine(x + h + 3, height - 12, x + h + 3, height - 2);
                p.drawLine(x + h + 3, height - 2, x - h - 3, height - 2);
            }
        }
    }
}

// Samples the curve over the visible axis, one point per frame or 101 points over a life. Other
// modes give an empty polygon, and GraphData then draws only keys and joins.
QPolygon CGraphView::CurvePoints(CLvObArray* keys, int code, int mode, int offset) const
{
    QPolygon points;
    const CGraphLayout& L = m_layout;
    if (mode == kGraphModeValue || mode == kGraphModeSlider)
    {
        const float sf = GetSF(-1);
        const float sf2 = GetSF2(code);
        const float ptScale = Lv_GetPTScale(ShownCode());
        // A negative span would turn into a huge size in the vector below.
        const int span = std::max(0, L.m_nFrameSpan);
        std::vector<float> values(static_cast<size_t>(span));
        Lv_GetValues(keys, L.m_nFirstFrame, span, code, values.data());
        points.reserve(span);
        for (int i = 0; i < span; ++i)
        {
            const float v = values[static_cast<size_t>(i)];
            const int y = mode == kGraphModeValue ? L.ValueToY(Trunc(sf * v))
                                                  : L.SliderValueToY(sf2 * v, offset, ptScale);
            // Sample i belongs to the 0-based frame m_nFirstFrame + i, and the axis counts from 1:
            // with m_nFirstFrame at 20 the first point stands at 21, where KeyFrameToX(20) puts a
            // key.
            points.append(QPoint(L.FrameToX(L.m_nFirstFrame + i + 1), y));
        }
    }
    else if (mode == kGraphModeLife)
    {
        float pos = 0.0f;
        // The integer counter fixes the number of samples; pos is a sum of float steps and may
        // miss 1.0 by a rounding error, so it must not end the loop.
        for (int i = 0; i <= 100; ++i, pos += 0.01f)
        {
            const float v = Lv_GetValueOL(keys, pos);
            points.append(QPoint(L.PosToX(pos), L.ValueToY(Trunc(v * 50.0f + 0.5f))));
        }
    }
    return points;
}

// Draws one curve with its keys. which is 0 for the shown curve and 1 or 2 for a reference; only
// the shown curve has a selected key and so red marks. Lines and marks are collected first and
// drawn in batches at the end.
void CGraphView::GraphData(QPainter& p, CLvObArray* keys, int code, int mode, int which, int offset)
{
    if (keys == nullptr || keys->GetSize() == 0)
        return;
    const int selected = which == 0 ? GetSelectedKey() : -1;
    // Stores the limited index, so a selection beyond the last key is corrected by the next
    // drawing.
    if (which == 0)
        m_nSelKey = std::max(0, selected);
    const CGraphLayout& L = m_layout;
    p.save();
    // Keeps curve and handles out of the value labels on the left and the frame labels below. The
    // save above and the restore at the end confine the clip to this curve.
    p.setClipRect(QRect(QPoint(28, 0), QPoint(L.m_nWidth - 1, L.ValueToY(L.m_nFirstValue) + 1)));
    const QColor colour = which == 0 ? clrData : which == 1 ? clrRef1 : clrRef2;
    p.setPen(colour);
    const float sf = GetSF(-1);
    const float sf2 = GetSF2(code);
    const float ptScale = Lv_GetPTScale(ShownCode());

    const QPolygon curve = Lv_JoinStraightRuns(CurvePoints(keys, code, mode, offset));
    if (curve.size() > 1)
        p.drawPolyline(curve);

    // Keys drawn without a value stand on this row, one value step above the foot of the axis.
    const int rowY = L.ValueToY(L.m_nFirstValue + L.m_nValueStep);
    auto valueY = [&](float value) {
        return mode == kGraphModeSlider ? L.SliderValueToY(sf2 * value, offset, ptScale)
                                        : L.ValueToY(Trunc(sf * value));
    };
    QPoint previous;
    const int count = keys->GetSize();
    std::vector<QLine> lines;
    std::vector<QRect> marks;
    std::vector<QLine> redLines;
    std::vector<QRect> redMarks;
    lines.reserve(static_cast<size_t>(count) * 2);
    marks.reserve(static_cast<size_t>(count) * 3);
    for (int i = 0; i < count; ++i)
    {
        int frame = 0;
        QPoint at;
        QPoint handles[2];
        bool bCurved = false;
        bool bTick = false;
        if (auto* k = KeyAt<CDataKey>(keys, i))
        {
            frame = k->m_nFrame;
            at = QPoint(L.KeyFrameToX(frame), mode == kGraphModeOnOff ? rowY : valueY(k->m_fValue));
            if (mode == kGraphModeValue || mode == kGraphModeSlider)
            {
                bCurved = k->m_bLinear == 0;
                // Handles are stored as offsets from their key, in frames and stored units. An out
                // handle of 2.6 frames on a key at frame 10 gives Trunc(3.1) = 3 and stands at
                // frame 13.
                handles[0] =
                    QPoint(L.KeyFrameToX(Trunc(0.5f + k->m_fInX) + frame), valueY(k->m_fValue + k->m_fInY));
                handles[1] =
                    QPoint(L.KeyFrameToX(Trunc(0.5f + k->m_fOutX) + frame), valueY(k->m_fValue + k->m_fOutY));
            }
        }
        else if (auto* k = KeyAt<CDataOverLifeKey>(keys, i))
        {
            at = QPoint(L.PosToX(k->m_fTime), L.ValueToY(Trunc(50.0f * k->m_fValue)));
            bCurved = k->m_bLinear == 0;
            handles[0] = QPoint(L.PosToX(k->m_fTime + k->m_fInX),
                                L.ValueToY(Trunc(50.0f * (k->m_fValue + k->m_fInY))));
            handles[1] = QPoint(L.PosToX(k->m_fTime + k->m_fOutX),
                                L.ValueToY(Trunc(50.0f * (k->m_fValue + k->m_fOutY))));
        }
        else if (auto* k = KeyAt<CKey>(keys, i))
        {
            at = QPoint(L.KeyFrameToX(k->m_nFrame), rowY);
            bTick = code == 51 && k->m_bJoined != 0;
        }
        else if (auto* k = KeyAt<CPointKey>(keys, i))
        {
            at = QPoint(L.KeyFrameToX(k->m_nFrame), rowY);
        }
        else
        {
            // An entry of an unknown kind leaves previous alone, so a later join starts from the
            // last key that was placed.
            continue;
        }
        // Path and point keys are joined into one chain. On/off keys are joined in pairs, 0 with 1
        // and 2 with 3, leaving a gap between the pairs.
        const bool bJoin = i > 0 && (mode == kGraphModePath || mode == kGraphModePoints ||
                                     (mode == kGraphModeOnOff && i % 2 == 1));
        // Done before the visibility test: a line from a key outside the plot can still cross it.
        if (bJoin)
            lines.emplace_back(previous, at);
        previous = at;
        // Marks wholly outside the plot cost a draw each and show nothing.
        const bool bVisible = (at.x() > -3 && at.x() < L.m_nWidth + 3) ||
                              (bCurved && (handles[0].x() < L.m_nWidth + 3 && handles[1].x() > -3));
        // The test allows 3 pixels at each side so that half-visible marks remain, and a curved
        // key outside the plot is kept if its handles reach into it.
        if (!bVisible)
            continue;
        std::vector<QLine>& keyLines = i == selected ? redLines : lines;
        std::vector<QRect>& keyMarks = i == selected ? redMarks : marks;
        keyMarks.push_back(MarkRect(at));
        if (bTick)
            keyLines.emplace_back(at.x(), at.y() - 5, at.x(), at.y() + 5);
        if (bCurved)
        {
            for (const QPoint& h : handles)
            {
                keyLines.emplace_back(at, h);
                keyMarks.push_back(MarkRect(h));
            }
        }
    }
    // With an odd count the last key has no partner, so its line runs to the right edge: of three
    // keys, 0 and 1 are joined and 2 continues to the end.
    if (mode == kGraphModeOnOff && count % 2 == 1)
        lines.emplace_back(previous, QPoint(L.m_nWidth, previous.y()));
    // One call per colour; the selected key goes last so nothing covers it.
    p.setPen(colour);
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
    p.drawRects(marks.data(), static_cast<int>(marks.size()));
    p.setPen(clrRed);
    p.drawLines(redLines.data(), static_cast<int>(redLines.size()));
    p.drawRects(redMarks.data(), static_cast<int>(redMarks.size()));
    p.restore();
}
