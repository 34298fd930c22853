/*
 * Lists the library files found in the folders of the application settings and hands a chosen one
 * to the library manager. RebuildTree adds a top-level row per folder and, through ListFolder, a
 * child row per accepted file. Rows hold only numbers: one index into the settings' folder list
 * and one into m_arrNames, from which PathOf puts the full path together. A selection outside a
 * rebuild goes through DoSelect, which either reports a folder row to the manager or makes it read
 * the file.
 */
#include "CLibraryListTree.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include "CDialog.h"
#include "CLibraryManager.h"
#include "CTreeTable.h"
#include "LvSettings.h"

namespace fs = std::filesystem;

namespace
{
// A library file's icon: a page, blue for a version-3 library, grey for an older one.
void DrawFileIcon(QPainter& p, int kind, const QRect& r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = kind == 2 ? QColor(63, 111, 181) : QColor(150, 150, 150);
    p.setPen(QPen(c.darker(140), 1));
    p.setBrush(c.lighter(150));
    const QRectF f = QRectF(r).adjusted(3, 1, -3, -1);
    p.drawRect(f);
    p.setPen(QPen(c.darker(160), 1));
    for (int i = 1; i <= 3; ++i)
        p.drawLine(QPointF(f.left() + 2, f.top() + 3 * i), QPointF(f.right() - 2, f.top() + 3 * i));
    p.restore();
}
} // namespace

CLibraryListTree::CLibraryListTree(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : LHierarchyCommander(spec, super, superCommander)
{
    SetRowGeometry(15, 16, 16);
    SetNameHilite(true);
}

int CLibraryListTree::KindOfName(const std::string& name)
{
    // Tested first, so a name holding both endings, such as "a.lvl.lv3", gives 2.
    if (name.find(".lv3") != std::string::npos)
        return 2;
    if (name.find(".lvl") != std::string::npos || name.find(".elc") != std::string::npos)
        return 1;
    return 0;
}

std::vector<std::pair<std::string, int>> CLibraryListTree::ListFolder(const std::string& folder, bool showOld,
                                                                      bool showV3)
{
    std::vector<std::pair<std::string, int>> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // The error-code overloads keep directory errors from throwing. A folder that cannot be opened
    // gives an end iterator and so an empty list; an error on the way ends the loop with the names
    // found so far.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        // A separate error code, so that an entry whose type cannot be read is skipped without
        // ending the loop.
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::string name = it->path().filename().string();
        const int kind = KindOfName(name);
        if ((kind == 1 && showOld) || (kind == 2 && showV3))
            out.emplace_back(name, kind);
    }
    // Directory order is arbitrary on Linux.
    std::sort(out.begin(), out.end());
    return out;
}

int CLibraryListTree::AddTreeItem(const std::string& name, int kind, int parentRow, int pathIndex)
{
    SLibTableItem item;
    item.kind = kind;
    item.pathIndex = pathIndex;
    // The size before the push is the index the name is about to get: 2 for the third name.
    item.nameIndex = static_cast<std::int32_t>(m_arrNames.size());
    m_arrNames.push_back(name);
    return Rows().AddRow(parentRow, &item, sizeof(item));
}

bool CLibraryListTree::GetItem(int wideOpen, SLibTableItem& item) const
{
    return Rows().GetRowData(wideOpen, &item, sizeof(item)) && item.nameIndex >= 0 &&
           static_cast<std::size_t>(item.nameIndex) < m_arrNames.size();
}

const std::string& CLibraryListTree::NameOf(const SLibTableItem& item) const
{
    // There is no range check here: the item must come from a GetItem that returned true.
    return m_arrNames[static_cast<std::size_t>(item.nameIndex)];
}

std::string CLibraryListTree::PathOf(const SLibTableItem& item) const
{
    if (item.kind == 0 || item.pathIndex < 0 || item.pathIndex >= m_appSettings.m_arrLibraryFolders.GetSize())
        return {};
    return std::string(static_cast<const char*>(m_appSettings.m_arrLibraryFolders[item.pathIndex])) + "/" +
           NameOf(item);
}

void CLibraryListTree::RebuildTree()
{
    // The flag makes SelectionChanged return early, so rows coming and going do not read library
    // files.
    m_bRebuilding = 1;
    DeferAdjustment();
    Rows().RemoveAllRows();
    // Names go together with the rows, since the rows' name indices point into this array.
    m_arrNames.clear();
    for (int i = 0; i < m_appSettings.m_arrLibraryFolders.GetSize(); ++i)
        AddPathToTree(std::string(static_cast<const char*>(m_appSettings.m_arrLibraryFolders[i])), i);
    EndDeferAdjustment();
    m_bRebuilding = 0;
    Refresh();
}

void CLibraryListTree::AddPathToTree(const std::string& path, int pathIndex)
{
    const int row = AddTreeItem(path, 0, 0, pathIndex);
    for (const auto& [name, kind] : ListFolder(path, m_bShowOld != 0, m_bShowV3 != 0))
        AddTreeItem(name, kind, row, pathIndex);
    AdjustImageSize();
    Refresh();
}

void CLibraryListTree::SelectionChanged()
{
    if (m_bRebuilding)
        return;
    DoSelect();
    Refresh();
}

void CLibraryListTree::DoSelect()
{
    SLibTableItem item;
    if (m_pManager == nullptr || !GetItem(GetSelectedRow(), item))
        return;
    m_pManager->m_nPathIndex = item.pathIndex;
    if (item.kind == 0)
    {
        // Set before UpdateButtons, which derives the delete-path button from it.
        m_pManager->m_bPathRow = 1;
        m_pManager->UpdateButtons();
        return;
    }
    m_pManager->m_bPathRow = 0;
    m_strSelectedPath = PathOf(item);
    // Without a QApplication there is no cursor to change.
    const bool cursor = QApplication::instance() != nullptr;
    if (cursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // ReadBrowseFile refreshes the buttons itself, so this branch does not.
    m_pManager->ReadBrowseFile(m_strSelectedPath);
    if (cursor)
        QApplication::restoreOverrideCursor();
}

void CLibraryListTree::DrawCell(QPainter& painter, int wideOpen, const QRect& cell)
{
    SLibTableItem item;
    if (!GetItem(wideOpen, item))
        return;
    const QRect icon = GetIconRect(wideOpen);
    if (item.kind == 0)
        Lv_DrawTreeIcon(painter, 1012, icon);
    else
        DrawFileIcon(painter, item.kind, icon);
    painter.setFont(Lv_TreeRowFont());
    DrawRowText(painter, wideOpen, cell, icon.right() + 1 + 4, NameOf(item));
}

std::optional<std::string> CLibraryListTree::GetRowName(int wideOpen) const
{
    SLibTableItem item;
    if (!GetItem(wideOpen, item))
        return std::nullopt;
    return NameOf(item);
}

QFont CLibraryListTree::GetRowFont() const
{
    return Lv_TreeRowFont();
}
