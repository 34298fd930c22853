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
#include "CLvGlobal.h"
#include "CTreeTable.h"
#include "LvEmitterIcon.h"

using namespace LvTreeKind;

QImage Lv_ThumbnailImage(const unsigned char* pixels)
{
    constexpr int kSide = 48;
    if (pixels == nullptr)
        pixels = CLvGlobal::Exists() ? m_app.m_pDefaultIcon : nullptr;
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::black);
    if (pixels == nullptr)
        return image;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const unsigned char* px = pixels + (y * kSide + x) * 4;
            image.setPixel(x, y, qRgb(px[2], px[1], px[0]));
        }
    return image;
}

CLibMgrEditField::CLibMgrEditField(CLibMgrTreeTable* tree, const QRect& frame, const std::string& text)
    : LInPlaceEditField(tree->GetViewport(), frame, text, CLibMgrTree::kMaxName,
                        [tree](bool accepted, const std::string& name) { tree->StopInPlaceEdit(accepted, name); })
{
    setFont(Lv_TreeRowFont());
}

CLibMgrTreeTable::CLibMgrTreeTable(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : LHierarchyTable(spec, super), LCommander(superCommander), m_tree(Rows())
{
    SetRowGeometry(15, 16, 16);
    SetFlavor(kFlavor);
    m_tree.SetSelectionShown([this](int row) {
        AdjustImageSize();
        if (row != 0)
            ScrollRowIntoView(row);
        Refresh();
    });
}

CLibMgrTreeTable::~CLibMgrTreeTable()
{
    if (m_pEditField != nullptr && m_pEditField->IsEditing())
        gFocusLocked = false;
}

void CLibMgrTreeTable::RebuildTree(bool keepStates)
{
    DeferAdjustment();
    m_tree.RebuildTree(keepStates);
    EndDeferAdjustment();
    if (GetSelectedRow() != 0)
        ScrollRowIntoView(GetSelectedRow());
    Refresh();
}

QRect CLibMgrTreeTable::AdjustRectToText(int wideOpen) const
{
    const QRect cell = GetCellRect(wideOpen);
    STableItem item;
    if (!m_tree.GetItem(wideOpen, item))
        return {};
    const int left = cell.left() + GetFirstIndent() + Rows().GetNestingLevel(wideOpen) * GetLevelIndent() + 18;
    const QFontMetrics fm(Lv_TreeRowFont());
    return {left, cell.top(), fm.horizontalAdvance(QString::fromStdString(item.GetName())) + 4, cell.height()};
}

QRect CLibMgrTreeTable::HiliteRect(int wideOpen, const QRect&) const
{
    return wideOpen == m_nEditRow ? QRect() : AdjustRectToText(wideOpen);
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
    if (wideOpen == m_nEditRow)
        return;
    painter.setFont(Lv_TreeRowFont());
    const bool filled = wideOpen == GetSelectedRow() && (GetWidget()->hasFocus() || IsActive());
    painter.setPen(GetWidget()->palette().color(filled ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics fm(painter.font());
    const int baseline = cell.bottom() + 1 - (cell.height() - fm.ascent() + fm.descent()) / 2;
    painter.drawText(icon.right() + 1 + 4, baseline, QString::fromStdString(item.GetName()));
}

void CLibMgrTreeTable::SelectionChanged()
{
    m_tree.SelectionChanged();
    Refresh();
}

void CLibMgrTreeTable::ClickCell(int wideOpen, QPoint, int clickCount, std::uint16_t)
{
    if (!gFocusLocked || m_pEditField == nullptr)
        LCommander::SwitchTarget(this);
    if (clickCount >= 2)
        EditTableItem(wideOpen);
}

void CLibMgrTreeTable::StartRowDrag(int wideOpen)
{
    if (!m_tree.MayDrag(wideOpen) || !IsEnabled())
        return;
    m_nDragRow = wideOpen;
    STableItem item;
    m_tree.GetItem(wideOpen, item);
    const std::string name = item.GetName();
    DoDrag(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

bool CLibMgrTreeTable::ItemIsAcceptable(const QMimeData* mime, const QObject* source) const
{
    if (m_tree.m_bBrowseMode || !IsEnabled())
        return false;
    return LHierarchyTable::ItemIsAcceptable(mime, source);
}

void CLibMgrTreeTable::ReceiveDragItem(const QByteArray&, QPoint)
{
    const int line = GetDropLine();
    ClearDropLine();
    m_tree.ReceiveDrop(m_nDragRow, line);
    Refresh();
}

bool CLibMgrTreeTable::HandleWidgetEvent(QEvent* event)
{
    if (event->type() == QEvent::Enter && !gFocusLocked)
        LCommander::SwitchTarget(this);
    return LHierarchyTable::HandleWidgetEvent(event);
}

bool CLibMgrTreeTable::HandleKeyPress(const SKeyEvent& key)
{
    if (HandleScrollKey(key.nKey))
        return true;
    return LCommander::HandleKeyPress(key);
}

void CLibMgrTreeTable::EditTableItem(int wideOpen)
{
    STableItem item;
    if (m_pEditField != nullptr || !m_tree.MayEdit(wideOpen) || !m_tree.GetItem(wideOpen, item))
        return;
    ScrollRowIntoView(wideOpen);
    const QRect r = AdjustRectToText(wideOpen).adjusted(-1, -1, 1, 1);
    m_nEditRow = wideOpen;
    m_pEditField =
        new CLibMgrEditField(this, QRect(r.left(), r.top(), std::max(r.width() + 1, 120), r.height() + 1), item.GetName());
    gFocusLocked = true;
    Refresh();
}

void CLibMgrTreeTable::StopInPlaceEdit(bool accepted, const std::string& newName)
{
    const int row = m_nEditRow;
    m_pEditField = nullptr;
    m_nEditRow = 0;
    gFocusLocked = false;
    // Escape keeps the old name.
    if (accepted)
        m_tree.StopInPlaceEdit(row, newName);
    Refresh();
}
