#pragma once
// The bar between two neighbouring panes. Dragging it moves it and resizes both panes so
// they keep touching it, each no smaller than its minimum; it talks to nobody else.

#include <memory>
#include <optional>

#include <QCursor>

#include "LPane.h"

class QWidget;

class CPaneDivider : public LPane
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("pDiv");
    static constexpr ResIDT kDefaultCursor = 0x7FFF;
    static constexpr PaneIDT kNoPane = static_cast<PaneIDT>(-1);
    static constexpr int kDragMargin = 5;

    // Layout fields: arrValues the cursor ID, the first and second pane IDs and the first
    // and second minimum sizes. Missing values: default cursor, no panes, no minimum.
    explicit CPaneDivider(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    ~CPaneDivider() override;

    void InstallPanes(LPane* first, LPane* second);
    void InstallCursor(ResIDT id);
    bool HasCursor() const { return m_cursor.has_value(); }

    // Wider than tall: it moves up and down.
    bool IsHorizontal() const;
    LPane* GetFirstPane() const { return mFirstPane; }
    LPane* GetSecondPane() const { return mSecondPane; }
    // Where the divider stood in its window when the window was built; saved window
    // placements keep how far each divider has moved from it.
    QPoint GetHomeLocation() const { return m_ptHome; }

    void DrawSelf(QPainter& painter) override;
    void ClickSelf(const SMouseDownEvent& event) override;
    void MoveBy(int dh, int dv, bool bRefresh) override;
    // The bar follows its view alone: the panes beside it follow through their own bindings,
    // and moving them from here as well would shift them twice.
    void AdaptToSuperFrameSize(int dw, int dh, bool bRefresh) override;
    bool HandleWidgetEvent(QEvent* event) override;

    // The steps of a drag, in local coordinates (the widget's mouse events call them).
    void DragTo(QPoint localPt);
    void EndDrag();
    bool IsDragging() const { return m_bDragging; }

    // Grey levels of the bar's lines, from its top or left edge.
    static constexpr std::uint16_t BAR_GREYS[7] = {0xBBBB, 0xFFFF, 0xDDDD, 0xDDDD, 0xDDDD, 0x9999, 0x5555};

protected:
    void FinishCreateSelf() override;

private:
    // Panes named in the layout may be built after the divider: look them up again until found.
    void FindPanes();
    QRect FrameIn(const LPane* pane) const; // a pane's frame in the divider's local coordinates

    std::optional<QCursor> m_cursor;
    PaneIDT mFirstPaneID;
    PaneIDT mSecondPaneID;
    LPane* mFirstPane = nullptr;
    LPane* mSecondPane = nullptr;
    std::int16_t mFirstMin;
    std::int16_t mSecondMin;
    QPoint m_ptHome;

    bool m_bDragging = false;
    QPoint m_ptDown;
    int m_nLow = 0; // limits of the mouse along the divider's axis
    int m_nHigh = 0;
    int m_nOffset = 0;
    std::unique_ptr<QWidget> m_pOutline;
};
