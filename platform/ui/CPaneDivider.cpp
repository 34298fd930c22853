/*
 * Moves a bar and shares the space between the panes on either side of it. A press sets the mouse
 * limits in ClickSelf, DragTo then moves only an outline, and EndDrag passes the final offset to
 * MoveBy, which checks the minimums again and resizes both neighbours. The axis is worked out from
 * the bar's shape on each call, and all steps of a drag share the offset and limits kept in the
 * members. The neighbours are looked up by ID when first needed.
 */
#include "CPaneDivider.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "LView.h"
#include "UThemes.h"

namespace
{
std::int32_t ValueAt(const SPaneSpec& spec, std::size_t i, std::int32_t fallback)
{
    return i < spec.arrValues.size() ? spec.arrValues[i] : fallback;
}

// The one-pixel frame that follows the mouse while the divider is dragged.
class CDragOutline : public QWidget
{
public:
    explicit CDragOutline(QWidget* parent) : QWidget(parent)
    {
        // The outline lies over the bar and under the mouse, so it must let mouse events through
        // instead of taking them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(Qt::black);
        // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
        // height; unshortened, the right and bottom edges would fall outside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};
} // namespace

CPaneDivider::CPaneDivider(const SPaneSpec& spec, LView* super)
    : LPane(spec, super, nullptr),
      mFirstPaneID(static_cast<PaneIDT>(ValueAt(spec, 1, static_cast<std::int32_t>(kNoPane)))),
      mSecondPaneID(static_cast<PaneIDT>(ValueAt(spec, 2, static_cast<std::int32_t>(kNoPane)))),
      mFirstMin(static_cast<std::int16_t>(ValueAt(spec, 3, 0))),
      mSecondMin(static_cast<std::int16_t>(ValueAt(spec, 4, 0)))
{
    const auto cursorID = static_cast<ResIDT>(ValueAt(spec, 0, kDefaultCursor));
    if (cursorID != kDefaultCursor)
        InstallCursor(cursorID);
}

CPaneDivider::~CPaneDivider() = default;

bool CPaneDivider::IsHorizontal() const
{
    const QSize s = GetFrameSize();
    return s.width() > s.height();
}

void CPaneDivider::FinishCreateSelf()
{
    m_ptHome = CalcPortFrameRect().topLeft();
    FindPanes();
    // Takes effect only when the layout's cursor was absent or did not load, because InstallCursor
    // keeps the first cursor it gets.
    InstallCursor(IsHorizontal() ? kCursorResizeUpDown : kCursorResizeLeftRight);
}

void CPaneDivider::FindPanes()
{
    // The search starts at the topmost view, so the neighbours need not share the divider's
    // parent. Only null pointers are filled in, which leaves panes set by InstallPanes alone.
    LPane* top = this;
    while (top->GetSuperView() != nullptr)
        top = top->GetSuperView();
    if (mFirstPane == nullptr && mFirstPaneID != kNoPane)
        mFirstPane = top->FindPaneByID(mFirstPaneID);
    if (mSecondPane == nullptr && mSecondPaneID != kNoPane)
        mSecondPane = top->FindPaneByID(mSecondPaneID);
}

void CPaneDivider::InstallPanes(LPane* first, LPane* second)
{
    mFirstPane = first;
    mSecondPane = second;
    // The IDs change along with the pointers; otherwise FindPanes would bring back the layout's
    // pane after a null was installed.
    mFirstPaneID = first != nullptr ? first->GetPaneID() : kNoPane;
    mSecondPaneID = second != nullptr ? second->GetPaneID() : kNoPane;
}

void CPaneDivider::InstallCursor(ResIDT id)
{
    if (m_cursor)
        return;
    m_cursor = LvGetCursorResource(id);
    if (m_cursor)
        GetWidget()->setCursor(*m_cursor);
}

void CPaneDivider::DrawSelf(QPainter& painter)
{
    const QRect r = GetWidget()->rect();
    // Drawing counts a square bar as horizontal.
    const bool rows = r.width() >= r.height();
    const int thickness = rows ? r.height() : r.width();
    constexpr int kLines = static_cast<int>(std::size(BAR_GREYS));
    for (int i = 0; i < thickness; ++i)
    {
        // A bar thicker than the table keeps its two edges and widens the flat middle.
        int line = i;
        if (thickness > kLines)
            line = i < 2 ? i : (i >= thickness - 2 ? kLines - (thickness - i) : 3);
        const std::uint16_t g = BAR_GREYS[line];
        const QColor colour = LvQColor({g, g, g});
        if (rows)
            painter.fillRect(QRect(r.left(), r.top() + i, r.width(), 1), colour);
        else
            painter.fillRect(QRect(r.left() + i, r.top(), 1, r.height()), colour);
    }
}

QRect CPaneDivider::FrameIn(const LPane* pane) const
{
    const QRect port = pane->CalcPortFrameRect();
    return port.translated(-CalcPortFrameRect().topLeft());
}

void CPaneDivider::ClickSelf(const SMouseDownEvent& event)
{
    FindPanes();
    const QSize size = GetFrameSize();
    const bool horizontal = IsHorizontal();
    const QPoint down = event.whereLocal;
    const int downAxis = horizontal ? down.y() : down.x();
    const int length = horizontal ? size.height() : size.width();
    // The divider's local frame grown by the margin on every side.
    const int start = -kDragMargin;
    const int end = length + kDragMargin;
    // A side without a pane keeps this limit, so the bar can be dragged only a few pixels that
    // way: pressed at 4, at most 9 pixels towards the start.
    m_nLow = start;
    m_nHigh = end;
    if (mFirstPane != nullptr)
    {
        const QRect first = FrameIn(mFirstPane);
        // The limit is for the mouse, not the bar's edge, so the press position is added. With the
        // first pane starting at -100, a minimum of 40 and a press at 4, the limit is -100 + 40 +
        // 9 = -51. The offset is then at most -55, which leaves that pane 45: its minimum plus
        // kDragMargin.
        m_nLow = (horizontal ? first.top() : first.left()) + mFirstMin + (downAxis - start);
    }
    if (mSecondPane != nullptr)
    {
        const QRect second = FrameIn(mSecondPane);
        const int far = horizontal ? second.top() + second.height() : second.left() + second.width();
        m_nHigh = far - mSecondMin - (end - downAxis);
    }
    m_ptDown = down;
    m_nOffset = 0;
    m_bDragging = true;
}

void CPaneDivider::DragTo(QPoint localPt)
{
    if (!m_bDragging || localPt == m_ptDown)
        return;
    const bool horizontal = IsHorizontal();
    // If there is no room for both minimums, m_nLow can exceed m_nHigh; the outer max then lets
    // the low limit win.
    const int along = std::max(m_nLow, std::min(horizontal ? localPt.y() : localPt.x(), m_nHigh));
    m_nOffset = along - (horizontal ? m_ptDown.y() : m_ptDown.x());
    if (!m_pOutline)
        m_pOutline = std::make_unique<CDragOutline>(GetWidget()->parentWidget());
    const QPoint shift = horizontal ? QPoint(0, m_nOffset) : QPoint(m_nOffset, 0);
    m_pOutline->setGeometry(GetWidget()->geometry().translated(shift));
    m_pOutline->show();
    m_pOutline->raise();
    m_pOutline->repaint();
}

void CPaneDivider::EndDrag()
{
    if (!m_bDragging)
        return;
    m_bDragging = false;
    m_pOutline.reset();
    // After a click without a drag the offset is 0, and MoveBy then moves the bar only if it
    // already breaks a minimum.
    if (IsHorizontal())
        MoveBy(0, m_nOffset, true);
    else
        MoveBy(m_nOffset, 0, true);
}

void CPaneDivider::MoveBy(int dh, int dv, bool bRefresh)
{
    FindPanes();
    // Only the distance across the bar is limited and passed on to the neighbours; a distance
    // along it moves the bar alone.
    const bool horizontal = IsHorizontal();
    const QRect me = CalcPortFrameRect();
    if (mFirstPane != nullptr)
    {
        const QRect first = mFirstPane->CalcPortFrameRect();
        if (horizontal && me.top() + dv < first.top() + mFirstMin)
            dv = first.top() + mFirstMin - me.top();
        if (!horizontal && me.left() + dh < first.left() + mFirstMin)
            dh = first.left() + mFirstMin - me.left();
    }
    if (mSecondPane != nullptr)
    {
        const QRect second = mSecondPane->CalcPortFrameRect();
        const int myFar = horizontal ? me.top() + me.height() : me.left() + me.width();
        const int secondFar = horizontal ? second.top() + second.height() : second.left() + second.width();
        int& d = horizontal ? dv : dh;
        // With the bar's far edge at 110, the second pane ending at 300 and a minimum of 50, a
        // move of 200 is cut to 300 - 50 - 110 = 140. This check comes last, so the second pane's
        // minimum wins when both cannot be met.
        if (myFar + d > secondFar - mSecondMin)
            d = secondFar - mSecondMin - myFar;
    }
    LPane::MoveBy(dh, dv, bRefresh);
    const int offset = horizontal ? dv : dh;
    if (offset != 0)
    {
        if (mFirstPane != nullptr)
            mFirstPane->ResizeFrameBy(horizontal ? 0 : offset, horizontal ? offset : 0, false);
        if (mSecondPane != nullptr)
        {
            // Moving by the offset and shrinking by the same amount keeps the second pane's far
            // edge in place.
            mSecondPane->MoveBy(horizontal ? 0 : offset, horizontal ? offset : 0, false);
            mSecondPane->ResizeFrameBy(horizontal ? 0 : -offset, horizontal ? -offset : 0, false);
        }
    }
    // The neighbours were changed without a refresh, so the view and both panes are redrawn here,
    // once the final positions are set.
    if (GetSuperView() != nullptr)
        GetSuperView()->Refresh();
    for (LPane* pane : {mFirstPane, mSecondPane})
        if (pane != nullptr)
            pane->Refresh();
}

void CPaneDivider::AdaptToSuperFrameSize(int dw, int dh, bool bRefresh)
{
    const SFrameAdaptation a = LvFrameAdaptation(GetFrameBinding(), dw, dh);
    if (!a.grow.isNull())
        LPane::ResizeFrameBy(a.grow.width(), a.grow.height(), bRefresh);
    // The LPane version is named on purpose: this class's MoveBy would resize the neighbours.
    if (!a.move.isNull())
        LPane::MoveBy(a.move.x(), a.move.y(), bRefresh);
}

bool CPaneDivider::HandleWidgetEvent(QEvent* event)
{
    switch (event->type())
    {
    case QEvent::MouseMove:
        DragTo(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Moves outside a drag are reported as not handled.
        return m_bDragging;
    case QEvent::MouseButtonRelease:
        // Releasing another button leaves a drag running.
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        EndDrag();
        return true;
    default:
        return LPane::HandleWidgetEvent(event);
    }
}
