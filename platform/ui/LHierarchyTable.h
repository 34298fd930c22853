#pragma once
// A one-column table of nested rows: each row has a parent, a nesting level, an expanded flag
// and a record of bytes. Rows are counted two ways, both from 1: the wide-open index runs over
// every row, the shown index over the rows whose ancestors are all expanded.
//
// LHierarchyRows (LHierarchyRows.h) carries the rows and the selection without a widget;
// LHierarchyTable shows them in a pane with disclosure triangles, a single selection,
// Home / End / Page keys and a DrawCell hook, and takes drops through LDragAndDrop.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QRect>

#include "LDragAndDrop.h"
#include "LHierarchyRows.h"
#include "LPane.h"

class LHierarchyWidget;
class QFont;
class QPainter;

class LHierarchyTable : public LPane, public LDragAndDrop
{
public:
    explicit LHierarchyTable(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    ~LHierarchyTable() override;

    LHierarchyRows& Rows() { return m_rows; }
    const LHierarchyRows& Rows() const { return m_rows; }

    // Geometry of the rows: height, indent of top-level rows, extra indent per level.
    void SetRowGeometry(int rowHeight, int firstIndent, int levelIndent);
    int GetRowHeight() const { return m_nRowHeight; }
    int GetFirstIndent() const { return m_nFirstIndent; }
    int GetLevelIndent() const { return m_nLevelIndent; }

    // While deferred the scroll range and the picture are not brought up to date; the last
    // end catches up once.
    void DeferAdjustment();
    void EndDeferAdjustment();
    void AdjustImageSize();

    // Selection by wide-open index (0: none); SelectionChanged runs when it changes.
    void SelectRow(int wideOpen);
    int GetSelectedRow() const { return m_rows.GetSelected(); }
    void ScrollRowIntoView(int wideOpen);
    void ExpandRow(int wideOpen);
    void CollapseRow(int wideOpen);

    // Cells in pane coordinates (the shown rows scrolled), and back.
    QRect GetCellRect(int wideOpen) const;
    int RowAtPoint(QPoint local) const; // wide-open index, 0 none
    QRect GetTriangleRect(int wideOpen) const;
    QRect GetIconRect(int wideOpen) const;
    // Where a row's name of the font's width stands: from just past the icon, 4 pixels wider
    // than the text (the name-only hilite and the rename field sit there).
    QRect NameRect(int wideOpen, const std::string& name, const QFont& font) const;
    // Draws a row's name from x = left on the cell's text baseline, in the selection's text
    // colour while the selection is filled (the table has the focus or is active).
    void DrawRowText(QPainter& painter, int wideOpen, const QRect& cell, int left,
                     const std::string& name) const;
    int GetScrollPosition() const;
    void ScrollImageTo(int y);

    // A click on a row (count 2: double click); the triangle toggles, any other place calls
    // BeginRowClick, selects and then calls ClickCell.
    void ClickAt(QPoint local, int clickCount, std::uint16_t modifiers = 0);
    // A right click: the row under the point is selected as a click selects it, without what a
    // click does to triangles or in the row, so that the contextual menu acts on that row.
    // Empty space keeps the selection. False when no row was there.
    virtual bool ContextClickAt(QPoint local);
    // Home, End, Page Up, Page Down; true when the key was one of them.
    bool HandleScrollKey(int qtKey);

    // The drop line: the boundary under shown row n, 0 above the first, -1 none.
    int GetDividingLineGivenPoint(QPoint local) const;
    int GetDropLine() const { return m_nDropLine; }
    // Moves the drop line to the place of a drag at local, scrolling one row when the line
    // reaches the top or bottom row shown.
    void TrackDropLine(QPoint local);
    void ClearDropLine();

    QWidget* GetViewport() const;

protected:
    // Hooks.
    virtual void DrawCell(QPainter& painter, int wideOpen, const QRect& cell);
    // The selected row's mark; the default marks the whole cell.
    virtual QRect HiliteRect(int wideOpen, const QRect& cell) const
    {
        (void)wideOpen;
        return cell;
    }
    virtual void SelectionChanged() {}
    // A click on a row (not on its triangle), before the row is selected: a selection made by
    // a person's click may mean more than one made in code.
    virtual void BeginRowClick(int wideOpen, int clickCount, std::uint16_t modifiers)
    {
        (void)wideOpen, (void)clickCount, (void)modifiers;
    }
    virtual void ClickCell(int wideOpen, QPoint local, int clickCount, std::uint16_t modifiers);
    // A right click selected the row (ContextClickAt).
    virtual void ContextClickCell(int wideOpen) { (void)wideOpen; }
    // Whether the row shows a disclosure triangle; the default: while it has rows under it.
    virtual bool CanExpand(int wideOpen) const { return m_rows.HasChildren(wideOpen); }
    // The mouse moved far enough with the button down after a click on the row.
    virtual void StartRowDrag(int wideOpen) { (void)wideOpen; }

    // LDragAndDrop: a drop on the line under the point.
    void DragEntered() override { ClearDropLine(); }
    void DragMoved(QPoint local) override { TrackDropLine(local); }
    void DragLeft() override { ClearDropLine(); }

private:
    friend class LHierarchyWidget;
    void Paint(QPainter& painter, const QRect& exposed);
    LHierarchyWidget* Widget() const;

    LHierarchyRows m_rows;
    int m_nRowHeight = 16;
    int m_nFirstIndent = 16;
    int m_nLevelIndent = 16;
    int m_nDeferCount = 0;
    int m_nDropLine = -1;
};
