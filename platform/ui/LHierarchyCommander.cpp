/*
 * Ties a table's rows to the command chain and runs the renaming of one row at a time. A key is
 * offered to scrolling, then to the table's own keys, then to the commander. BeginInPlaceEdit
 * opens a field over the row's name and sets the global gFocusLocked; the field's callback leads
 * to StopInPlaceEdit, which clears that state and hands an accepted text to RenameRow.
 */
#include "LHierarchyCommander.h"

#include <algorithm>

#include <QEvent>
#include <QWidget>

#include "CDialog.h"

LHierarchyCommander::LHierarchyCommander(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : LHierarchyTable(spec, super), LCommander(superCommander)
{
}

LHierarchyCommander::~LHierarchyCommander()
{
    if (m_pEditField == nullptr)
        return;
    // Its end would call back into a table that is going: it goes first, silently.
    LInPlaceEditField* field = m_pEditField;
    m_pEditField = nullptr;
    delete field;
    gFocusLocked = false;
}

bool LHierarchyCommander::HandleWidgetEvent(QEvent* event)
{
    if (m_bTargetOnEnter && event->type() == QEvent::Enter && !gFocusLocked)
        LCommander::SwitchTarget(this);
    return LHierarchyTable::HandleWidgetEvent(event);
}

bool LHierarchyCommander::HandleKeyPress(const SKeyEvent& key)
{
    if (HandleScrollKey(key.nKey) || HandleTableKey(key))
        return true;
    return LCommander::HandleKeyPress(key);
}

std::optional<std::string> LHierarchyCommander::GetRowName(int wideOpen) const
{
    STableItem item;
    if (!Rows().GetRecord(wideOpen, item))
        return std::nullopt;
    return item.GetName();
}

QFont LHierarchyCommander::GetRowFont() const
{
    return GetWidget()->font();
}

QRect LHierarchyCommander::AdjustRectToText(int wideOpen) const
{
    const std::optional<std::string> name = GetRowName(wideOpen);
    return name ? NameRect(wideOpen, *name, GetRowFont()) : QRect();
}

QRect LHierarchyCommander::HiliteRect(int wideOpen, const QRect& cell) const
{
    if (!m_bNameHilite)
        return cell;
    return wideOpen == m_nEditRow ? QRect() : AdjustRectToText(wideOpen);
}

void LHierarchyCommander::RebuildRows(const std::function<void()>& fill)
{
    DeferAdjustment();
    fill();
    // Scrolling waits until the deferral has ended, so that it works on the adjusted image; row 0
    // means no selection.
    EndDeferAdjustment();
    if (GetSelectedRow() != 0)
        ScrollRowIntoView(GetSelectedRow());
    Refresh();
}

void LHierarchyCommander::ShowSelectedRow(int wideOpen)
{
    AdjustImageSize();
    if (wideOpen != 0)
        ScrollRowIntoView(wideOpen);
    Refresh();
}

void LHierarchyCommander::StartRowDrag(int wideOpen)
{
    if (!MayDragRow(wideOpen) || !IsEnabled())
        return;
    // Set before DoDrag, which returns only once the drag is over: drop handling during it can
    // then read the row. It keeps its value afterwards.
    m_nDragRow = wideOpen;
    const std::string name = GetRowName(wideOpen).value_or(std::string());
    DoDrag(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

QRect LHierarchyCommander::EditFrame(int wideOpen) const
{
    // A name 50 wide and 14 high gives a frame of 52 by 16, and so a field of 120 by 17; a name
    // 150 wide gives a field 153 wide.
    const QRect r = AdjustRectToText(wideOpen).adjusted(-1, -1, 1, 1);
    return {r.left(), r.top(), std::max(r.width() + 1, 120), r.height() + 1};
}

LInPlaceEditField* LHierarchyCommander::BeginInPlaceEdit(int wideOpen, const std::string& text,
                                                         std::size_t maxBytes)
{
    if (m_pEditField != nullptr || GetViewport() == nullptr)
        return nullptr;
    // Scrolling comes first because the frame is computed from where the row then lies.
    ScrollRowIntoView(wideOpen);
    const QRect frame = EditFrame(wideOpen);
    m_nEditRow = wideOpen;
    m_pEditField =
        new LInPlaceEditField(GetViewport(), frame, text, maxBytes,
                              [this](bool accepted, const std::string& t) { StopInPlaceEdit(accepted, t); });
    // Keeps the pointer from handing the target to another pane while the name is typed.
    gFocusLocked = true;
    Refresh();
    return m_pEditField;
}

void LHierarchyCommander::StopInPlaceEdit(bool accepted, const std::string& text)
{
    // The row is copied and the rename state cleared before RenameRow runs, so an override may
    // begin another rename, which BeginInPlaceEdit refuses while a field is set.
    const int row = m_nEditRow;
    m_pEditField = nullptr;
    m_nEditRow = 0;
    gFocusLocked = false;
    // Escape keeps the old name.
    if (accepted)
        RenameRow(row, text);
    Refresh();
}
