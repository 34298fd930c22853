/*
 * Shows the library's shape folders and shapes as a two-level tree and turns clicks, renames and
 * drops into changes to the library. Rows hold folder and shape indices rather than pointers, so
 * any reordering of the library makes them stale until the tree is rebuilt. The current selection
 * lives in m_appLibrary, shared with the shape tab: a click writes it there, and a rebuild reads
 * it back to choose the row. Open states live in the rows while the tree is shown and are copied
 * to the folders before rows are dropped or folders move.
 */
#include "CShapeTable.h"

#include "CChangeShapeTab.h"
#include "CDialog.h"
#include "CMainFrame.h"
#include "CMultiTexture.h"
#include "CTexture.h"
#include "CTextureGroup.h"
#include "LInPlaceEditField.h"
#include "LvLibraryStore.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace
{
// The record of a row: its folder and shape (-1 for the folder row).
struct SShapeRowData
{
    std::int32_t nFolder = 0;
    std::int32_t nShape = -1;
};

// Gives null for an index out of range, such as -1, so callers test the result instead of the
// index.
CTextureGroup* Folder(int i)
{
    return i >= 0 && i < m_appLibrary.m_arrTextureGroups.GetSize()
               ? static_cast<CTextureGroup*>(m_appLibrary.m_arrTextureGroups[i])
               : nullptr;
}

// The preview-image commands: image k (from 0) carries "i__0" + k.
constexpr CommandT kFirstPreviewImage = static_cast<CommandT>(LvFourCC("i__0"));
} // namespace

CShapeTable::CShapeTable(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : LHierarchyCommander(spec, super, superCommander)
{
    SetRowGeometry(kRowHeight, kFirstIndent, kLevelIndent);
    SetFlavor(kFlavor);
    // The shape tab's page, not the pointer, decides when the browser becomes the target.
    SetTargetOnEnter(false);
}

void CShapeTable::FinishCreateSelf()
{
    LHierarchyCommander::FinishCreateSelf();
    Populate();
}

// Climbs the enclosing views until one is the shape tab. Gives null when the table sits outside
// such a tab, which the callers check.
CChangeShapeTab* CShapeTable::Tab() const
{
    for (LView* v = GetSuperView(); v != nullptr; v = v->GetSuperView())
        if (auto* tab = dynamic_cast<CChangeShapeTab*>(v))
            return tab;
    return nullptr;
}

void CShapeTable::OnChangeSelection()
{
    if (CChangeShapeTab* tab = Tab())
        tab->OnChangeSelection();
}

// ---- Rows ------------------------------------------------------------------------------------

bool CShapeTable::GetRow(int wideOpen, SShapeRowRef& row) const
{
    // The stored record is copied out first, so the caller's row stays untouched when there is no
    // such row.
    SShapeRowData data;
    if (!Rows().GetRowData(wideOpen, &data, sizeof data))
        return false;
    row.nFolder = data.nFolder;
    row.nShape = data.nShape;
    return true;
}

int CShapeTable::FindRow(int folder, int shape) const
{
    for (int r = 1; r <= Rows().CountAllRows(); ++r)
    {
        SShapeRowRef row;
        // Any negative shape counts as -1 here, so a shape of -5 finds the folder's own row.
        // Collapsed rows are searched too, because the loop runs over wide-open rows.
        if (GetRow(r, row) && row.nFolder == folder && row.nShape == std::max(-1, shape))
            return r;
    }
    return 0;
}

std::string CShapeTable::RowName(const SShapeRowRef& row) const
{
    const CTextureGroup* folder = Folder(row.nFolder);
    if (folder == nullptr)
        return {};
    if (row.IsFolder())
        return std::string(folder->m_strName);
    const CMultiTexture* shape = folder->GetShape(row.nShape);
    return shape != nullptr ? std::string(shape->m_strName) : std::string();
}

// Appends rows for the whole library without removing old ones, so a refill has to empty the table
// first, as RebuildTree does. Parent 0 puts a folder at the top level, and its shapes are added
// under the row number that AddRow returned.
void CShapeTable::Populate()
{
    DeferAdjustment();
    for (int f = 0; f < m_appLibrary.m_arrTextureGroups.GetSize(); ++f)
    {
        CTextureGroup* folder = Folder(f);
        if (folder == nullptr)
            continue;
        SShapeRowData group{f, -1};
        const int row = Rows().AddRow(0, &group, sizeof group);
        for (int s = 0; s < folder->m_arrShapes.GetSize(); ++s)
        {
            SShapeRowData item{f, s};
            Rows().AddRow(row, &item, sizeof item);
        }
        // Collapsing waits until the shapes have been added under the folder.
        if (!folder->m_bExpanded)
            Rows().Collapse(row);
    }
    // The selected row is shown: its folder opens even when it was closed.
    int select = FindRow(m_appLibrary.m_nSelTextureGroup, m_appLibrary.m_nSelTexture);
    // When the selected shape has no row, the selection falls back to the row of its folder.
    if (select == 0)
        select = FindRow(m_appLibrary.m_nSelTextureGroup, -1);
    if (select != 0)
    {
        Rows().RevealRow(select);
        Rows().Expand(FindRow(m_appLibrary.m_nSelTextureGroup, -1));
        // The folder's own flag is set as well, so that the library agrees with the row just
        // opened.
        if (CTextureGroup* folder = Folder(m_appLibrary.m_nSelTextureGroup))
            folder->m_bExpanded = 1;
    }
    Rows().SetSelected(select);
    EndDeferAdjustment();
    if (select != 0)
        ScrollRowIntoView(select);
}

void CShapeTable::SaveFolderStates()
{
    for (int r = 1; r <= Rows().CountAllRows(); ++r)
    {
        SShapeRowRef row;
        if (GetRow(r, row) && row.IsFolder())
            if (CTextureGroup* folder = Folder(row.nFolder))
                folder->m_bExpanded = Rows().IsExpanded(r) ? 1 : 0;
    }
}

void CShapeTable::RebuildTree(bool keepFolderState)
{
    // An open edit field belongs to a row that is about to be removed, so editing ends first.
    if (GetEditField() != nullptr)
        GetEditField()->StopEditing(false);
    // Saving goes by the folder indices in the old rows. After folders have moved, those indices
    // would put the open states on the wrong folders, so such a caller saves beforehand and passes
    // true.
    if (!keepFolderState)
        SaveFolderStates();
    Rows().RemoveAllRows();
    Populate();
    AdjustImageSize();
    Refresh();
}

void CShapeTable::AddFolder()
{
    SaveFolderStates();
    m_appLibrary.m_arrTextureGroups.Add(new CTextureGroup);
    // The index is taken after Add, so it is the new folder's: with three folders before, the size
    // is now 4 and the index 3.
    SShapeRowData group{m_appLibrary.m_arrTextureGroups.GetSize() - 1, -1};
    Rows().AddRow(0, &group, sizeof group);
    AdjustImageSize();
    Refresh();
}

void CShapeTable::DrawFolderIcon(QPainter& painter, const QRect& icon)
{
    painter.setBrush(QColor(226, 196, 120));
    painter.drawRect(icon.adjusted(0, 3, -1, -2));
}

void CShapeTable::DrawRowName(LHierarchyTable& table, QPainter& painter, int wideOpen, const QRect& cell,
                              const std::string& name)
{
    // The name starts five pixels right of the icon's last pixel column, because QRect::right() is
    // left + width - 1.
    table.DrawRowText(painter, wideOpen, cell, table.GetIconRect(wideOpen).right() + 1 + 4, name);
}

void CShapeTable::DrawCell(QPainter& painter, int wideOpen, const QRect& cell)
{
    SShapeRowRef row;
    if (!GetRow(wideOpen, row))
        return;
    const QRect icon = GetIconRect(wideOpen);
    painter.setPen(GetWidget()->palette().color(QPalette::Dark));
    if (row.IsFolder())
        DrawFolderIcon(painter, icon);
    else
    {
        const CTextureGroup* folder = Folder(row.nFolder);
        const CMultiTexture* shape = folder != nullptr ? folder->GetShape(row.nShape) : nullptr;
        const CTexture* first = shape != nullptr ? shape->GetFrame(0) : nullptr;
        // The first frame alone decides between the coloured and the pale icon; a shape without
        // frames gets the pale one.
        const bool color = first != nullptr && first->m_bColor;
        const bool animated = shape != nullptr && shape->GetFrameCount() > 1;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(color ? QColor(230, 120, 60) : QColor(235, 235, 235));
        // Shapes with several frames get two overlapping discs, this one behind. In a 16 by 16
        // icon both are 10 by 10, at (5, 1) and (2, 4); a single-frame shape gets one of 12 by 12
        // at (2, 2).
        if (animated)
            painter.drawEllipse(icon.adjusted(5, 1, -1, -5));
        painter.drawEllipse(icon.adjusted(2, animated ? 4 : 2, animated ? -4 : -2, -2));
    }
    // The row being edited is drawn without its name, which would otherwise show behind the edit
    // field.
    if (wideOpen != GetEditRow())
        DrawRowName(*this, painter, wideOpen, cell, RowName(row));
}

// ---- Clicks, renames and drags ---------------------------------------------------------------

void CShapeTable::SingleClick(int wideOpen)
{
    SShapeRowRef row;
    if (!GetRow(wideOpen, row))
        return;
    // The library's selection must be set before the tab is told, since OnChangeSelection passes
    // no row. A folder row stores -1 as the shape.
    m_appLibrary.m_nSelTextureGroup = row.nFolder;
    m_appLibrary.m_nSelTexture = row.nShape;
    OnChangeSelection();
}

void CShapeTable::ClickCell(int wideOpen, QPoint, int clickCount, std::uint16_t)
{
    LCommander::SwitchTarget(this);
    SingleClick(wideOpen);
    // The row is already the current selection when a double click opens its name for editing.
    if (clickCount > 1)
        EditRow(wideOpen);
}

void CShapeTable::EditRow(int wideOpen)
{
    SShapeRowRef row;
    if (GetRow(wideOpen, row))
        BeginInPlaceEdit(wideOpen, RowName(row), kMaxName);
}

QRect CShapeTable::EditFrame(int wideOpen) const
{
    const QRect cell = GetCellRect(wideOpen);
    // The field starts two pixels left of the drawn name and is at least 120 wide. With the icon's
    // right at 40 and the cell's at 100, left is 43 and the width of 57 is raised to 120.
    const int left = GetIconRect(wideOpen).right() + 3;
    return {left, cell.top(), std::max(120, cell.right() - left), cell.height() + 2};
}

void CShapeTable::RenameRow(int wideOpen, const std::string& text)
{
    SShapeRowRef row;
    if (text.empty() || !GetRow(wideOpen, row))
        return;
    if (CTextureGroup* folder = Folder(row.nFolder))
    {
        if (row.IsFolder())
            folder->m_strName = text.c_str();
        else if (CMultiTexture* shape = folder->GetShape(row.nShape))
            shape->m_strName = text.c_str();
        Lv_SetLibraryModified();
    }
}

void CShapeTable::StartRowDrag(int wideOpen)
{
    SShapeRowRef row;
    if (!IsEnabled() || !GetRow(wideOpen, row))
        return;
    SingleClick(wideOpen);
    const std::string name = RowName(row);
    // The drag carries just the name as text. A drop here ignores that data and moves the selected
    // row instead.
    DoDrag(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

void CShapeTable::ReceiveDragItem(const QByteArray&, QPoint)
{
    // The line has to be read before it is cleared.
    const int line = GetDropLine();
    ClearDropLine();
    ReceiveDrop(line);
}

void CShapeTable::ReceiveDrop(int line)
{
    const int source = GetSelectedRow();
    SShapeRowRef from;
    if (line < 0 || !GetRow(source, from) || Rows().GetShownIndex(source) == line)
        return;
    std::optional<SShapeRowRef> to;
    SShapeRowRef target;
    if (line > 0 && GetRow(Rows().GetWideOpenIndex(line), target))
        to = target;
    // The open states belong to the folders, which are about to move.
    SaveFolderStates();
    if (!Lv_DropShapeRow(m_appLibrary.m_arrTextureGroups, from, to, m_appLibrary.m_nSelTextureGroup,
                         m_appLibrary.m_nSelTexture))
        return;
    if (CChangeShapeTab* tab = Tab())
        tab->LibraryShapesReordered();
    // Passing true keeps the states saved before the move; the rows still hold the old indices at
    // this point.
    RebuildTree(true);
    Lv_SetLibraryModified();
    OnChangeSelection();
}

// ---- Commands ----------------------------------------------------------------------------------

bool CShapeTable::ObeyCommand(CommandT command, void* ioParam)
{
    return LCommander::ObeyCommand(command, ioParam);
}

void CShapeTable::FindCommandStatus(CommandT command, SCommandStatus& status)
{
    // Images 1 and 2 are enabled here, while image 0 and all other commands get their status from
    // LCommander.
    if (command == kFirstPreviewImage + 1 || command == kFirstPreviewImage + 2)
    {
        status.bEnabled = true;
        return;
    }
    LCommander::FindCommandStatus(command, status);
}
