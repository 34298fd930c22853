#pragma once
// A one-column table of nested rows: each row has a parent, a nesting level, an expanded flag
// and a record of bytes. Rows are counted two ways, both from 1: the wide-open index runs over
// every row, the shown index over the rows whose ancestors are all expanded.
//
// LHierarchyRows carries the rows and the selection without a widget; LHierarchyTable shows
// them in a pane with disclosure triangles, a single selection, Home / End / Page keys and a
// DrawCell hook, and takes drops through LDragAndDrop.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QRect>

#include "LDragAndDrop.h"
#include "LPane.h"

class LHierarchyWidget;
class QFont;
class QPainter;

class LHierarchyRows
{
public:
  // Appends a row as the last child of parent (0: top level); returns its wide-open index.
  // Every new row starts expanded.
  int AddRow(int parent, const void* data, std::size_t size);
  void RemoveAllRows();

  int CountAllRows() const { return static_cast<int>(m_arrRows.size()); }
  int CountShownRows() const;
  // 0 when the row does not exist or (GetShownIndex) is hidden under a collapsed row.
  int GetWideOpenIndex(int shown) const;
  int GetShownIndex(int wideOpen) const;

  bool Exists(int wideOpen) const { return wideOpen >= 1 && wideOpen <= CountAllRows(); }
  int GetParent(int wideOpen) const;
  int GetNestingLevel(int wideOpen) const;
  bool HasChildren(int wideOpen) const;
  bool IsExpanded(int wideOpen) const;
  void Expand(int wideOpen);
  void Collapse(int wideOpen);
  // The row and every row below it.
  void DeepCollapse(int wideOpen);
  void DeepExpand(int wideOpen);
  // Expands every ancestor, so that the row is shown.
  void RevealRow(int wideOpen);

  // True only when a record of exactly size bytes is stored for the row.
  bool GetRowData(int wideOpen, void* data, std::size_t size) const;
  bool SetRowData(int wideOpen, const void* data, std::size_t size);
  // The same for a plain record type.
  template <class T> int AddRecord(int parent, const T& record) { return AddRow(parent, &record, sizeof record); }
  template <class T> bool GetRecord(int wideOpen, T& record) const
  {
    return GetRowData(wideOpen, &record, sizeof record);
  }

  // Single selection by wide-open index, 0 none. A hidden row may be selected.
  int GetSelected() const { return m_nSelected; }
  void SetSelected(int wideOpen) { m_nSelected = Exists(wideOpen) ? wideOpen : 0; }
  // The same, true when the selection changed.
  bool ChangeSelected(int wideOpen)
  {
    const int before = m_nSelected;
    SetSelected(wideOpen);
    return m_nSelected != before;
  }

private:
  struct Row
  {
    int nParent = 0;
    int nLevel = 0;
    bool bExpanded = true;
    bool bHasChildren = false;
    std::vector<std::uint8_t> data;
  };
  const std::vector<int>& Shown() const;
  int LastDescendant(int wideOpen) const;
  void Changed() { m_bShownValid = false; }

  std::vector<Row> m_arrRows;
  mutable std::vector<int> m_arrShown; // wide-open indices of the shown rows
  mutable std::vector<int> m_arrShownOf; // per row: its shown index, 0 hidden
  mutable bool m_bShownValid = false;
  int m_nSelected = 0;
};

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
  void DrawRowText(QPainter& painter, int wideOpen, const QRect& cell, int left, const std::string& name) const;
  int GetScrollPosition() const;
  void ScrollImageTo(int y);

  // A click on a row (count 2: double click); the triangle toggles, any other place selects
  // and then calls ClickCell.
  void ClickAt(QPoint local, int clickCount, std::uint16_t modifiers = 0);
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
  virtual QRect HiliteRect(int wideOpen, const QRect& cell) const { (void)wideOpen; return cell; }
  virtual void SelectionChanged() {}
  virtual void ClickCell(int wideOpen, QPoint local, int clickCount, std::uint16_t modifiers);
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

// The record of one row of the hierarchy tables: what the row is and which object it names.
struct STableItem
{
  static constexpr std::size_t kNameSize = 64;

  std::int32_t kind = 0;
  unsigned char name[kNameSize] = {}; // length byte, then at most 63 bytes of UTF-8
  std::int32_t layer = 0;
  std::int32_t object = 0;
  std::int32_t subObject = 0;
  std::int32_t subSubObject = 0;
  std::uint8_t editable = 0;

  // Stores text cut to maxBytes (at most 63) without splitting a UTF-8 character.
  void SetName(const std::string& text, std::size_t maxBytes = kNameSize - 1);
  std::string GetName() const;

  STableItem() = default;
  // A filled record; the name cut as SetName cuts it.
  STableItem(std::int32_t kind, const std::string& name, std::int32_t layer, std::int32_t object, std::int32_t subObject,
             std::int32_t subSubObject, std::uint8_t editable, std::size_t maxBytes = kNameSize - 1);
};
