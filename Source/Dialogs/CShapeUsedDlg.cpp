/*
 * Lists the library emitters that use the currently selected shape, grouped under their folders,
 * with a total below. The table fills itself from the library's selection while the panes are
 * being created, so the dialog only has to read the finished count when it initialises. Rows store
 * their own copies of the names, and the drawing of folder icons and names is shared with the
 * shape browser.
 */
#include "CShapeUsedDlg.h"

#include "CShapeTable.h"
#include "CTextureGroup.h"
#include "LvGlobalRef.h"
#include "LvLibraryStore.h"
#include "LvShapeEdits.h"
#include "ULayoutSpecs.h"
#include "UReanimator.h"

#include <QPainter>
#include <QWidget>

namespace
{
SPaneSpec UsersLayout()
{
    using U = ULayoutSpecs;
    SPaneSpec d = U::Pane(LvFourCC("dlog"), kPaneIDNone, QRect(0, 0, 360, 330), "Shape Users");
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(16, 12, 328, 18),
                                    "Emitters in the library that use this shape:"));
    d.arrSubPanes.push_back(
        U::Pane(CShapeUsedTable::class_ID, CShapeUsedDlg::kPaneTable, QRect(16, 34, 328, 220)));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), CShapeUsedDlg::kPaneTotal, QRect(16, 262, 200, 18)));
    SPaneSpec ok = U::Pane(LvFourCC("push"), LvFourCC("okay"), QRect(256, 290, 88, 28), "OK");
    ok.nMessage = msg_OK;
    // The one button serves as both default and cancel, so either way of closing the dialog ends
    // in msg_OK.
    ok.nFlags = kButtonDefault | kButtonCancel;
    d.arrSubPanes.push_back(ok);
    return d;
}
} // namespace

CShapeUsedTable::CShapeUsedTable(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : LHierarchyTable(spec, super), LCommander(superCommander)
{
    SetRowGeometry(15, 16, 16);
}

void CShapeUsedTable::FinishCreateSelf()
{
    LHierarchyTable::FinishCreateSelf();
    RebuildTree();
}

bool CShapeUsedTable::GetItem(int wideOpen, STableItem& item) const
{
    // The record is copied as raw bytes here and in AddTreeItem, so STableItem must stay a plain
    // type without owning members such as std::string.
    return Rows().GetRowData(wideOpen, &item, sizeof item);
}

int CShapeUsedTable::AddTreeItem(const std::string& name, std::int32_t kind, int, int parent)
{
    STableItem item;
    item.kind = kind;
    item.SetName(name, kMaxName);
    return Rows().AddRow(parent, &item, sizeof item);
}

int CShapeUsedTable::RebuildTree()
{
    DeferAdjustment();
    Rows().RemoveAllRows();
    // A negative shape index means that a folder is selected, so there is no shape to look up.
    const CMultiTexture* shape =
        m_appLibrary.m_nSelTexture < 0
            ? nullptr
            : CTextureGroup::ShapeAt(m_appLibrary.m_arrTextureGroups, m_appLibrary.m_nSelTextureGroup,
                                     m_appLibrary.m_nSelTexture);
    int folderRow = 0;
    int lastFolder = -1;
    const std::vector<SShapeUser> users = Lv_ListShapeUsers(m_app, shape);
    for (const SShapeUser& user : users)
    {
        // A folder row is added whenever the folder differs from the previous user's, which relies
        // on users of one folder being adjacent. Folders 2, 2, 5 give two folder rows and three
        // emitter rows; 2, 5, 2 would show folder 2 twice.
        if (user.nFolder != lastFolder)
        {
            folderRow = AddTreeItem(user.strFolder, kKindFolder, user.nFolder, 0);
            lastFolder = user.nFolder;
        }
        AddTreeItem(user.strTemplate, kKindTemplate, 0, folderRow);
    }
    // Counts the emitters and not the folder rows, so the example above gives 3.
    m_nTotal = static_cast<int>(users.size());
    EndDeferAdjustment();
    Refresh();
    return m_nTotal;
}

void CShapeUsedTable::ResizeFrameBy(int dw, int dh, bool bRefresh)
{
    LHierarchyTable::ResizeFrameBy(dw, dh, bRefresh);
    // The image size is worked out again once the frame has its new size.
    AdjustImageSize();
}

void CShapeUsedTable::DrawCell(QPainter& painter, int wideOpen, const QRect& cell)
{
    STableItem item;
    if (!GetItem(wideOpen, item))
        return;
    const QRect icon = GetIconRect(wideOpen);
    painter.setPen(GetWidget()->palette().color(QPalette::Dark));
    if (item.kind == kKindFolder)
        CShapeTable::DrawFolderIcon(painter, icon);
    else
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(250, 200, 80));
        painter.drawEllipse(icon.adjusted(3, 3, -3, -3));
    }
    CShapeTable::DrawRowName(*this, painter, wideOpen, cell, item.GetName());
}

void CShapeUsedDlg::Register()
{
    // The check makes repeated calls harmless: the layout is registered once.
    if (!UReanimator::HasLayout(kResID))
        UReanimator::RegisterLayout(kResID, UsersLayout);
}

void CShapeUsedDlg::InitDialog()
{
    // The table was filled in its FinishCreateSelf, so its total is ready here.
    auto* table = m_pDialog->FindRequiredPane<CShapeUsedTable>(kPaneTable);
    UpdateCount(table->GetTotal());
}

void CShapeUsedDlg::UpdateCount(int n)
{
    // Replaces the whole caption, which the layout leaves without text; 3 becomes "3 total".
    m_pDialog->FindRequiredPane<LPane>(kPaneTotal)->SetDescriptor(std::to_string(n) + " total");
}
