/*
 * Draws one library tree and takes its mouse input, while row data and library changes stay in the
 * CLibMgrTree it owns. Each drawing pass looks the folder, template and emitter up again from the
 * row's indices. Clicks, renames and drops are passed down to m_tree, and a selection made there
 * comes back through the callback set in the constructor.
 */
#include "CLibMgrTreeTable.h"

#include <algorithm>

#include <QEvent>
#include <QImage>
#include <QPainter>

#include "CDialog.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CHierarchyTree.h"
#include "CTreeTable.h"
#include "LvEmitterIcon.h"
#include "LvGlobalRef.h"
#include "LvLibraryStore.h"

using namespace LvTreeKind;

QImage Lv_ThumbnailImage(const unsigned char* pixels)
{
    constexpr int kSide = 48;
    // A null pointer falls back to the library's default icon, which is read only while the global
    // object exists; when that is missing too, the result stays a black square.
    if (pixels == nullptr)
        pixels = Lv_GlobalExists() ? m_appLibrary.m_pDefaultIcon : nullptr;
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::black);
    if (pixels == nullptr)
        return image;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            // Pixels lie row by row, four bytes each: x = 2, y = 1 starts at (48 + 2) * 4 = 200.
            // Blue comes first, hence the reversed indices, and the fourth byte is ignored.
            const unsigned char* px = pixels + (y * kSide + x) * 4;
            image.setPixel(x, y, qRgb(px[2], px[1], px[0]));
        }
    return image;
}

CLibMgrTreeTable::CLibMgrTreeTable(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : LHierarchyCommander(spec, super, superCommander), m_tree(Rows())
{
    SetRowGeometry(15, 16, 16);
    SetFlavor(kFlavor);
    SetNameHilite(true);
    m_tree.SetSelectionShown([this](int row) { ShowSelectedRow(row); });
}

void CLibMgrTreeTable::RebuildTree(bool keepStates)
{
    RebuildRows([this, keepStates] { m_tree.RebuildTree(keepStates); });
}

QFont CLibMgrTreeTable::GetRowFont() const
{
    return Lv_TreeRowFont();
}

void CLibMgrTreeTable::DrawCell(QPainter& painter, int wideOpen, const QRect& cell)
{
    STableItem item;
    if (!m_tree.GetItem(wideOpen, item))
        return;
    const QRect icon = GetIconRect(wideOpen);
    auto* folder = item.layer >= 0 && item.layer < m_tree.Folders().GetSize()
                       ? static_cast<CEmitterGroup*>(m_tree.Folders()[item.layer])
                       : nullptr;
    const CEmitter* emitter = folder != nullptr ? folder->GetEmitter(item.object) : nullptr;
    // A row without an emitter, such as one whose folder index is out of range, counts as visible
    // and gets the normal icon.
    const bool visible = emitter == nullptr || emitter->m_bVisible;
    switch (item.kind)
    {
    case kFolder:
        Lv_DrawTreeIcon(painter, 1012, icon);
        break;
    case kEmitter: {
        const CEmitterType* type = folder != nullptr ? folder->GetEmitterType(item.object) : nullptr;
        painter.drawImage(icon, Lv_ThumbnailImage(type != nullptr ? type->m_pThumbnail : nullptr));
        break;
    }
    case kFreeEmitterType:
        Lv_DrawTreeIcon(painter, visible ? 1026 : 1028, icon);
        break;
    default:
        Lv_DrawTreeIcon(painter, visible ? 1005 : 1022, icon);
        break;
    }
    // The row being renamed gets its icon only, as the edit field takes the place of the name.
    if (wideOpen == GetEditRow())
        return;
    painter.setFont(Lv_TreeRowFont());
    DrawRowText(painter, wideOpen, cell, icon.right() + 1 + 4, item.GetName());
}

void CLibMgrTreeTable::SelectionChanged()
{
    m_tree.SelectionChanged();
    Refresh();
}

void CLibMgrTreeTable::ClickCell(int wideOpen, QPoint, int clickCount, std::uint16_t)
{
    // While focus is locked and an edit field is open, the click leaves the command target alone.
    if (!gFocusLocked || GetEditField() == nullptr)
        LCommander::SwitchTarget(this);
    if (clickCount >= 2)
        EditTableItem(wideOpen);
}

bool CLibMgrTreeTable::ItemIsAcceptable(const QMimeData* mime, const QObject* source) const
{
    if (m_tree.m_bBrowseMode || !IsEnabled())
        return false;
    return LHierarchyTable::ItemIsAcceptable(mime, source);
}

void CLibMgrTreeTable::ReceiveDragItem(const QByteArray&, QPoint)
{
    // The line has to be read before ClearDropLine forgets it.
    const int line = GetDropLine();
    ClearDropLine();
    m_tree.ReceiveDrop(m_nDragRow, line);
    Refresh();
}

void CLibMgrTreeTable::EditTableItem(int wideOpen)
{
    STableItem item;
    if (!m_tree.MayEdit(wideOpen) || !m_tree.GetItem(wideOpen, item))
        return;
    if (LInPlaceEditField* field = BeginInPlaceEdit(wideOpen, item.GetName(), CLibMgrTree::kMaxName))
        field->setFont(Lv_TreeRowFont());
}

void CLibMgrTreeTable::RenameRow(int wideOpen, const std::string& text)
{
    m_tree.StopInPlaceEdit(wideOpen, text);
}
