// The graph editor (pane 'grvw' of the main window; 'grvw' and 'grv2' of the emitter
// properties dialog): the key curve of the property selected in a hierarchy, over frames or
// over a particle's life, with its grid, title box, reference curves and the current-frame
// line. The axes, zoom and scroll rules live in CGraphLayout and the words in CGraphTitles;
// the view moves them onto its widget and its two scroll bars.
#pragma once

#include <QColor>
#include <QCursor>
#include <QPointer>
#include <QPolygon>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "CGraphEditor.h"
#include "CGraphLayout.h"
#include "CGraphTitles.h"
#include "CScrollWheelAttachment.h"
#include "LCommander.h"
#include "LListener.h"
#include "LPeriodical.h"
#include "LView.h"

class CLvGlobal;
class CLvObArray;
class LScrollBar;
class LWindow;
class QFontMetrics;
class QImage;
class QPainter;

// The title box as the last drawing showed it: the title line and the owner line (empty when
// the box has one line); both empty while no box is shown.
struct SGraphTitleBox
{
    std::string title;
    std::string owner;
};

// The same polyline without the points that lie inside a straight run along a row or a
// column, and without repeated points: at one pixel wide, without antialiasing, it covers
// the same pixels. A curve drawn at every frame repeats many points where frames are
// narrower than a pixel.
QPolygon Lv_JoinStraightRuns(const QPolygon& points);

class CGraphView : public LView, public LCommander, public LListener, public CWheelScrollTarget
{
    // First of all members: the fields below are the editor's own.
    std::unique_ptr<IGraphHost> m_pHost;
    std::unique_ptr<CGraphEditor> m_pEditor;

public:
    static constexpr ClassIDT class_ID = LvFourCC("GRvw");
    static constexpr PaneIDT kPaneHScroll = LvFourCC("hscr");
    static constexpr PaneIDT kPaneVScroll = LvFourCC("vscr");
    // nFlags of the pane's spec: the view lies in the emitter properties dialog.
    static constexpr std::uint32_t kFlagInDialog = 1;
    static constexpr std::uint32_t kFlagBehaviourTab = 2;

    explicit CGraphView(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                        LCommander* superCommander = LCommander::GetDefaultCommander());
    ~CGraphView() override;

    // Shows a property: puts its code and keys into the global state and applies the zoom
    // and scroll rules of a new selection (slider zoom for particle-type codes, the value
    // axis at 0 over life, the first key brought into view), then redraws. keys null: a row
    // without keys (code may then be a row kind or -1). The owner of the keys is whatever the
    // stage and the hierarchy (or the dialog) have selected.
    void ShowProperty(int code, CLvObArray* keys);

    void ResizeFrameBy(int dw, int dh, bool bRefresh) override;
    void DrawSelf(QPainter& painter) override;
    void ListenToMessage(MessageT message, void* ioParam) override;
    bool HandleWidgetEvent(QEvent* event) override;

    void OnHScroll(long part, long value) override;
    void OnVScroll(long part, long value) override;
    void ScrollLeft() { OnHScroll(CGraphLayout::kPartUp, 0); }
    void ScrollRight() { OnHScroll(CGraphLayout::kPartDown, 0); }
    void ScrollUp() { OnVScroll(CGraphLayout::kPartUp, 0); }
    void ScrollDown() { OnVScroll(CGraphLayout::kPartDown, 0); }
    void UpdateHScroll();
    void UpdateVScroll(int bringFirstKeyIntoView);

    void ZoomToSliderLevel() { m_layout.ZoomToSliderLevel(); }
    void ZoomToNormalLevel() { m_layout.ZoomToNormalLevel(); }
    void AfterZoom();

    // Draws at once, unless drawing is held: then the pane is only marked for its next paint.
    void Invalidate();
    // While held, changes are painted once, at the next paint, instead of each at once: a
    // panel rebuild (opening a project) changes the graph several times over, and each
    // immediate paint composed the whole window again.
    void HoldDrawing(bool hold) { m_bDrawingHeld = hold; }
    bool IsDrawingHeld() const { return m_bDrawingHeld; }
    void UpdateFrameLine();
    // Paints again when the title box no longer says what it would: the stage moved the
    // title's owner, or showed another frame, since the box was drawn.
    void RefreshTitle();
    float GetPreviousKeyValue(int frame) const;

    std::string GetTitle(int code, CLvObArray* keys) const;
    std::string GetName() const;
    const SGraphTitleBox& GetTitleBox() const { return m_titleBox; }
    float GetSF(int code) const;
    float GetSF2(int code) const;
    float CheckMinMax(float value) const;

    // The whole drawing into an image of the pane's size (tests and measurements).
    void RenderTo(QImage& image);
    // The curve points GraphData joins for the shown keys (the measurements' reference).
    QPolygon CurvePoints(CLvObArray* keys, int code, int mode, int offset) const;

    // The selected key of the shown array, checked against it at every use: -1 when the
    // array is empty.
    int GetSelectedKey() const;
    void SetSelectedKey(int index);

    CGraphLayout& GetLayout() { return m_layout; }
    const CGraphLayout& GetLayout() const { return m_layout; }
    LScrollBar* GetHScrollBar() const { return m_pHScrollBar; }
    LScrollBar* GetVScrollBar() const { return m_pVScrollBar; }
    bool IsInDialog() const { return m_bInDialog; }

    // ---- Editing (CGraphView_Editing.cpp): the editor does the work, the view passes on
    // its events, menus and keys.
    CGraphEditor& GetEditor() { return *m_pEditor; }
    void ClickSelf(const SMouseDownEvent& event) override;
    void MouseEnter(QPoint portPt, const EventRecord& event) override;
    bool ObeyCommand(CommandT command, void* ioParam) override;
    void FindCommandStatus(CommandT command, SCommandStatus& status) override;
    bool HandleKeyPress(const SKeyEvent& key) override;
    // N (value or position) and F (frame) of the main window's keys.
    void OnNumeric(bool frameOnly);
    // The graph-zoom dialog.
    void OnZoom();
    // Forgets the selected key and any press: undo, redo and a new selection swap the keys.
    void ForgetSelection();
    // Runs the graph's contextual menu as a right click at a point would.
    void ShowContextMenu(QPoint localPt);

    LWindow* m_pMainWnd = nullptr;
    LScrollBar* m_pHScrollBar = nullptr;
    LScrollBar* m_pVScrollBar = nullptr;
    QCursor m_hArrowCursor;
    QCursor m_hDragCursor;
    QCursor m_hCmdDragCursor;
    int& m_nSelKey;
    int& m_nScalePercent;
    int& m_nRefModeA;
    int& m_nRefModeB;
    int& m_nRefModeOLA;
    int& m_nRefModeOLB;
    int& m_nFrameLabelX;
    bool m_bInDialog = false;
    bool m_bDrawingHeld = false;
    bool& m_bScaleValues;
    bool& m_bShowRefA;
    bool& m_bShowRefB;
    bool m_bOnBehaviorTab = false;

protected:
    void FinishCreateSelf() override;

private:
    int ShownCode() const;
    int CachedTextWidth(const QFontMetrics& fm, const std::string& text) const;
    CLvObArray* ShownKeys() const;
    SGraphOwner GatherOwner() const;
    friend class CGraphViewHost;
    SGraphTarget GatherTarget() const;
    // A drag held still past an edge keeps scrolling.
    class CDragRepeater;
    std::unique_ptr<LPeriodical> m_pRepeater;
    void EndTracking();
    bool m_bTracking = false;
    QPoint m_ptLast;
    CLvObArray* m_pKeysSeen = nullptr;
    void NoticeKeys();
    static std::unique_ptr<IGraphHost> MakeHost(CGraphView& view);
    void AttachMenu();
    // Moves and the release of a press being tracked; true when taken.
    bool TrackEvent(QEvent* event);
    void PlaceBars();
    void ApplyBars();
    // The first key of the shown array in display units; false when there is none.
    bool FirstKeyDisplayValue(int& value) const;
    void Paint(QPainter& painter);
    void GraphData(QPainter& painter, CLvObArray* keys, int code, int mode, int which, int offset);

    CGraphLayout m_layout;
    SGraphTitleBox m_titleBox;
    QPointer<QWidget> m_pStageWidget;
    mutable std::unordered_map<std::string, int> m_mapTextWidths;
    bool m_bBarsDue = false;
};
