/*
 * Shows the nested rows in a scroll area and turns mouse, key and drag events into calls on the
 * table. The widget forwards viewport events to the table, which maps points to shown rows,
 * updates its row model and then refreshes the scroll range and picture. Row positions are
 * computed in content coordinates, with the scroll position subtracted for drawing and added for
 * hit tests. Subclasses supply the cell contents and the reactions to clicks through hooks.
 * Anything that changes the number of shown rows must be followed by AdjustImageSize, or the
 * scroll range goes stale.
 */
#include "LHierarchyTable.h"

#include <algorithm>
#include <cstring>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "UModifiers.h"

// ---- Widget -------------------------------------------------------------------------------

class LHierarchyWidget : public QAbstractScrollArea
{
public:
    // The table attaches itself once it is whole: the widget's own construction already
    // sends events to the viewport, and a half-built table must not answer them.
    LHierarchyWidget()
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::StrongFocus);
        // Drag events of a scroll area arrive at its viewport, so that is the widget that must
        // accept drops.
        viewport()->setAcceptDrops(true);
        viewport()->setAutoFillBackground(true);
        viewport()->setBackgroundRole(QPalette::Base);
    }
    void Attach(LHierarchyTable* table) { m_pTable = table; }
    void Detach() { m_pTable = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (m_pTable == nullptr)
            return;
        QPainter painter(viewport());
        m_pTable->Paint(painter, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (m_pTable != nullptr && event->button() == Qt::LeftButton)
        {
            m_pressAt = event->position().toPoint();
            m_pTable->ClickAt(m_pressAt, 1, UModifiers::FromQt(event->modifiers()));
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A negative x means that no drag is armed: either no press was recorded, or this press
        // has already started its drag.
        if (m_pTable == nullptr || !(event->buttons() & Qt::LeftButton) || m_pressAt.x() < 0)
            return;
        if ((event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        // The drag belongs to the row where the button went down, not to the one the pointer has
        // reached by now.
        const int row = m_pTable->RowAtPoint(m_pressAt);
        // Disarmed before the drag starts, so that one press starts at most one drag.
        m_pressAt = QPoint(-1, -1);
        if (row != 0)
            m_pTable->StartRowDrag(row);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_pressAt = QPoint(-1, -1); }
    // Qt delivers the second press of a double click here instead of to mousePressEvent, so
    // m_pressAt stays unset and a double click does not arm a drag.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (m_pTable != nullptr && event->button() == Qt::LeftButton)
            m_pTable->ClickAt(event->position().toPoint(), 2, UModifiers::FromQt(event->modifiers()));
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (m_pTable != nullptr && m_pTable->HandleWidgetEvent(event))
            event->accept();
        else
            event->ignore();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_pTable == nullptr || !m_pTable->HandleScrollKey(event->key()))
            QAbstractScrollArea::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        // A new height changes the page size, and with it how far the rows can scroll.
        if (m_pTable != nullptr)
            m_pTable->AdjustImageSize();
    }
    bool viewportEvent(QEvent* event) override
    {
        // The table sees viewport events first; those it does not take go on to the scroll area,
        // which dispatches painting and mouse input.
        if (m_pTable != nullptr && m_pTable->HandleDragEvent(event))
            return true;
        return QAbstractScrollArea::viewportEvent(event);
    }

private:
    LHierarchyTable* m_pTable = nullptr;
    QPoint m_pressAt{-1, -1};
};

LHierarchyTable::LHierarchyTable(const SPaneSpec& spec, LView* super)
    : LPane(spec, super, new LHierarchyWidget), LDragAndDrop(0)
{
    // Only now are the rows and geometry members built; the LPane base received the widget before
    // they existed.
    Widget()->Attach(this);
    SetDragSource(GetViewport());
}

LHierarchyTable::~LHierarchyTable()
{
    // The members go before the LPane base does, so a widget event arriving in between must no
    // longer reach the table.
    if (LHierarchyWidget* w = Widget())
        w->Detach();
}

LHierarchyWidget* LHierarchyTable::Widget() const
{
    return static_cast<LHierarchyWidget*>(GetWidget());
}

QWidget* LHierarchyTable::GetViewport() const
{
    return Widget() != nullptr ? Widget()->viewport() : nullptr;
}

void LHierarchyTable::SetRowGeometry(int rowHeight, int firstIndent, int levelIndent)
{
    // The height is a divisor in the hit tests, the drop line and Paint, so it must not be 0.
    m_nRowHeight = std::max(1, rowHeight);
    m_nFirstIndent = firstIndent;
    m_nLevelIndent = levelIndent;
    AdjustImageSize();
}

void LHierarchyTable::DeferAdjustment()
{
    ++m_nDeferCount;
}

void LHierarchyTable::EndDeferAdjustment()
{
    // Calls nest, and only the outermost end adjusts. An end without a matching start is ignored
    // rather than driving the count below 0.
    if (m_nDeferCount > 0 && --m_nDeferCount == 0)
        AdjustImageSize();
}

void LHierarchyTable::AdjustImageSize()
{
    if (m_nDeferCount > 0 || Widget() == nullptr)
        return;
    QScrollBar* bar = Widget()->verticalScrollBar();
    const int page = Widget()->viewport()->height();
    // The largest position puts the last row at the bottom edge: 40 shown rows of 16 pixels in a
    // 200-pixel page give 640 - 200 = 440. When all rows fit, the range is 0. The bar clamps its
    // value to the new range, so collapsing rows also pulls the view back.
    bar->setRange(0, std::max(0, m_rows.CountShownRows() * m_nRowHeight - page));
    bar->setPageStep(std::max(m_nRowHeight, page));
    bar->setSingleStep(m_nRowHeight);
    Widget()->viewport()->update();
}

int LHierarchyTable::GetScrollPosition() const
{
    return Widget() != nullptr ? Widget()->verticalScrollBar()->value() : 0;
}

void LHierarchyTable::ScrollImageTo(int y)
{
    if (Widget() == nullptr)
        return;
    Widget()->verticalScrollBar()->setValue(y);
    Widget()->viewport()->update();
}

void LHierarchyTable::SelectRow(int wideOpen)
{
    const bool changed = m_rows.ChangeSelected(wideOpen);
    if (GetViewport() != nullptr)
        GetViewport()->update();
    // The hook runs last, when the new selection is already stored, and selecting the same row
    // again does not call it.
    if (changed)
        SelectionChanged();
}

// Scrolls just far enough to show the whole row. With 16-pixel rows, a 100-pixel page and position
// 0, shown row 10 spans 144 to 160, so the view moves to 60. A row hidden under a collapsed one is
// not revealed.
void LHierarchyTable::ScrollRowIntoView(int wideOpen)
{
    const int shown = m_rows.GetShownIndex(wideOpen);
    if (shown == 0 || Widget() == nullptr)
        return;
    const int top = (shown - 1) * m_nRowHeight;
    const int page = Widget()->viewport()->height();
    const int pos = GetScrollPosition();
    if (top < pos)
        ScrollImageTo(top);
    else if (top + m_nRowHeight > pos + page)
        ScrollImageTo(top + m_nRowHeight - page);
}

void LHierarchyTable::ExpandRow(int wideOpen)
{
    m_rows.Expand(wideOpen);
    AdjustImageSize();
}

void LHierarchyTable::CollapseRow(int wideOpen)
{
    m_rows.Collapse(wideOpen);
    AdjustImageSize();
}

QRect LHierarchyTable::GetCellRect(int wideOpen) const
{
    const int shown = m_rows.GetShownIndex(wideOpen);
    if (shown == 0)
        return {};
    const int width = Widget() != nullptr ? Widget()->viewport()->width() : GetFrameSize().width();
    return {0, (shown - 1) * m_nRowHeight - GetScrollPosition(), width, m_nRowHeight};
}

int LHierarchyTable::RowAtPoint(QPoint local) const
{
    const int y = local.y() + GetScrollPosition();
    // Division rounds towards zero, so without this check a point just above the first row would
    // count as that row.
    if (y < 0)
        return 0;
    // With 16-pixel rows, y = 35 gives 35 / 16 + 1 = 3, the third shown row. Past the last row the
    // lookup returns 0.
    return m_rows.GetWideOpenIndex(y / m_nRowHeight + 1);
}

QRect LHierarchyTable::GetIconRect(int wideOpen) const
{
    const QRect cell = GetCellRect(wideOpen);
    const int left = cell.left() + m_nFirstIndent + m_rows.GetNestingLevel(wideOpen) * m_nLevelIndent;
    return {left, cell.top() + (cell.height() - 16) / 2, 16, 16};
}

QRect LHierarchyTable::NameRect(int wideOpen, const std::string& name, const QFont& font) const
{
    const QRect cell = GetCellRect(wideOpen);
    const QFontMetrics fm(font);
    // The 18 pixels are the 16 of the icon and a gap of 2.
    return {GetIconRect(wideOpen).left() + 18, cell.top(),
            fm.horizontalAdvance(QString::fromStdString(name)) + 4, cell.height()};
}

void LHierarchyTable::DrawRowText(QPainter& painter, int wideOpen, const QRect& cell, int left,
                                  const std::string& name) const
{
    const QPalette& pal = Widget()->palette();
    // Unfilled, the selection is only an outline: the name keeps the ordinary text colour so it
    // stays readable.
    const bool filled = wideOpen == m_rows.GetSelected() && (Widget()->hasFocus() || IsActive());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pal.color(filled ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics fm(painter.font());
    // QRect's bottom() is the last pixel row inside, hence the + 1. For a cell at top 0 with
    // height 16, ascent 11 and descent 3, the baseline is 16 - 4 = 12, so the text covers 1 to 15
    // and is centred.
    const int baseline = cell.bottom() + 1 - (cell.height() - fm.ascent() + fm.descent()) / 2;
    painter.drawText(left, baseline, QString::fromStdString(name));
}

QRect LHierarchyTable::GetTriangleRect(int wideOpen) const
{
    const QRect icon = GetIconRect(wideOpen);
    return {icon.left() - m_nLevelIndent, GetCellRect(wideOpen).top(), m_nLevelIndent, m_nRowHeight};
}

void LHierarchyTable::ClickAt(QPoint local, int clickCount, std::uint16_t modifiers)
{
    const int row = RowAtPoint(local);
    if (row == 0)
        return;
    // A triangle click leaves the selection alone, even if the selected row becomes hidden. The
    // click count is not looked at, so a double click toggles twice.
    if (CanExpand(row) && GetTriangleRect(row).contains(local))
    {
        if (m_rows.IsExpanded(row))
            m_rows.Collapse(row);
        else
            m_rows.Expand(row);
        AdjustImageSize();
        return;
    }
    // The order matters to subclasses: BeginRowClick still sees the old selection, ClickCell the
    // new one.
    BeginRowClick(row, clickCount, modifiers);
    SelectRow(row);
    ClickCell(row, local, clickCount, modifiers);
}

bool LHierarchyTable::ContextClickAt(QPoint local)
{
    const int row = RowAtPoint(local);
    if (row == 0)
        return false;
    BeginRowClick(row, 1, 0);
    SelectRow(row);
    ContextClickCell(row);
    return true;
}

void LHierarchyTable::ClickCell(int, QPoint, int, std::uint16_t) {}

// Moves only the view, not the selection. The scroll bar clamps its value, so paging near an end
// is harmless.
bool LHierarchyTable::HandleScrollKey(int qtKey)
{
    if (Widget() == nullptr)
        return false;
    QScrollBar* bar = Widget()->verticalScrollBar();
    switch (qtKey)
    {
    case Qt::Key_Home:
        bar->setValue(bar->minimum());
        return true;
    case Qt::Key_End:
        bar->setValue(bar->maximum());
        return true;
    case Qt::Key_PageUp:
        bar->setValue(bar->value() - bar->pageStep());
        return true;
    case Qt::Key_PageDown:
        bar->setValue(bar->value() + bar->pageStep());
        return true;
    default:
        return false;
    }
}

int LHierarchyTable::GetDividingLineGivenPoint(QPoint local) const
{
    const int y = local.y() + GetScrollPosition();
    const int h = m_nRowHeight;
    const int k = (y - 1) / h;
    int line = h * k + h / 2 > y ? k : k + 1;
    return std::clamp(line, 0, m_rows.CountShownRows());
}

void LHierarchyTable::TrackDropLine(QPoint local)
{
    const int line = GetDividingLineGivenPoint(local);
    // Scrolling happens only when the line changes. After a one-row scroll the same pointer
    // position lies at another line, so the next drag move can scroll again.
    if (line == m_nDropLine)
        return;
    if (Widget() != nullptr)
    {
        const int h = m_nRowHeight;
        const int top = GetScrollPosition() / h;
        const int bottom = top + (Widget()->viewport()->height() + 1) / h;
        if (line == top && top > 0)
            ScrollImageTo(GetScrollPosition() - h);
        else if (line == bottom && line < m_rows.CountShownRows())
            ScrollImageTo(GetScrollPosition() + h);
    }
    m_nDropLine = line;
    if (GetViewport() != nullptr)
        GetViewport()->update();
}

void LHierarchyTable::ClearDropLine()
{
    m_nDropLine = -1;
    if (GetViewport() != nullptr)
        GetViewport()->update();
}

void LHierarchyTable::DrawCell(QPainter&, int, const QRect&) {}

void LHierarchyTable::Paint(QPainter& painter, const QRect& exposed)
{
    const int h = m_nRowHeight;
    // Only rows touching the exposed area are drawn. At scroll position 40 with 16-pixel rows, an
    // exposed top of 0 gives 40 / 16 + 1 = 3.
    const int first = std::max(1, (exposed.top() + GetScrollPosition()) / h + 1);
    const int last = std::min(m_rows.CountShownRows(), (exposed.bottom() + GetScrollPosition()) / h + 1);
    const QPalette& pal = Widget()->palette();
    for (int shown = first; shown <= last; ++shown)
    {
        const int row = m_rows.GetWideOpenIndex(shown);
        const QRect cell = GetCellRect(row);
        if (row == m_rows.GetSelected())
        {
            const QRect mark = HiliteRect(row, cell);
            if (!mark.isEmpty())
            {
                if (Widget()->hasFocus() || IsActive())
                    painter.fillRect(mark, pal.color(QPalette::Highlight));
                else
                {
                    painter.setPen(pal.color(QPalette::Mid));
                    // An outline drawn with a 1-pixel pen reaches one pixel past the rectangle's
                    // width and height, so it is shrunk to stay inside the mark.
                    painter.drawRect(mark.adjusted(0, 0, -1, -1));
                }
            }
        }
        if (CanExpand(row))
        {
            const QRect t = GetTriangleRect(row);
            const QPointF c = QRectF(t).center();
            QPainterPath path;
            if (m_rows.IsExpanded(row))
            {
                path.moveTo(c.x() - 4, c.y() - 2);
                path.lineTo(c.x() + 4, c.y() - 2);
                path.lineTo(c.x(), c.y() + 3);
            }
            else
            {
                path.moveTo(c.x() - 2, c.y() - 4);
                path.lineTo(c.x() + 3, c.y());
                path.lineTo(c.x() - 2, c.y() + 4);
            }
            path.closeSubpath();
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(path, pal.color(QPalette::Text));
            painter.restore();
        }
        // Keeps the pen, font or clip that a DrawCell override sets from leaking into the next
        // row.
        painter.save();
        DrawCell(painter, row, cell);
        painter.restore();
    }
    if (m_nDropLine >= 0)
    {
        // A 2-pixel line on the boundary, painted over the rows rather than inverted into them.
        const int y = m_nDropLine * h - 1 - GetScrollPosition();
        painter.fillRect(QRect(1, y, Widget()->viewport()->width() - 1, 2), Qt::black);
    }
}
