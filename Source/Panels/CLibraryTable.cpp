/*
 * Shows the emitter library as a tree of folders and emitters and carries out the commands that
 * load, save, rearrange and edit it. The rows are a copy that Populate makes from m_appLibrary;
 * clicks write the selection back there and the commands work on that selection, so a change to
 * the library needs its rows updated or rebuilt. SaveChangesBefore has to agree before another
 * library is read, and AfterLoad then replaces the rows. The two dialogs run inside RunCancelSafe,
 * which snapshots the library first and restores it on Cancel. Thumbnails are taken from the main
 * window's preview.
 */
#include "CLibraryTable.h"

#include "AtomicFile.h"

#include "CCMAttachment.h"
#include "CDialog.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLvArchiveException.h"
#include "LvAppLinks.h"
#include "LvEditBuffers.h"
#include "LvGlobalRef.h"
#include "LvLibraryStore.h"
#include "LvSettings.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CPreviewView.h"
#include "CQuickLoadMenu.h"
#include "CRenameDlg.h"
#include "CStageView.h"
#include "LFileDialogs.h"
#include "LException.h"
#include "LMenu.h"
#include "LvLibraryFile.h"
#include "LvAppRules.h"
#include "LvLibraryFolders.h"
#include "LvThumbnailScanner.h"
#include "UModifiers.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
constexpr int kFirstIndent = 18;
// Ends the sentence of both save questions, so it has to read on from "replace it with your
// library" and from "save it under another name". Being non-empty, it also makes those questions
// treat Don't Save as leave to go on.
constexpr const char* kBeforeOpening = "before opening another library";

CommandT Code(const char* s)
{
    return static_cast<CommandT>(LvFourCCFromString(s));
}

// The quick-load items' own codes, 'L000' up to 'L30/'.
bool IsQuickLoadCode(CommandT command)
{
    return command >= static_cast<CommandT>(CQuickLoadMenu::kFirstCommand) && command < Code("L30/");
}

// The function-local static is made at the first call, so a runner can be set however early that
// happens. Until then it is an empty function, which HasPropertiesDialog reports as no dialog.
LvLibraryDialogRunner& PropertiesRunner()
{
    static LvLibraryDialogRunner runner;
    return runner;
}

LvLibraryDialogRunner& ManagerRunner()
{
    static LvLibraryDialogRunner runner;
    return runner;
}

// Gives null for an index outside the array, including the -1 that SelectFirstTemplate stores when
// there is no template. Callers that pass the current selection or an index taken from a row must
// test for it.
CEmitterGroup* Folder(int index)
{
    return index >= 0 && index < m_appLibrary.m_arrEmitterGroups.GetSize()
               ? static_cast<CEmitterGroup*>(m_appLibrary.m_arrEmitterGroups[index])
               : nullptr;
}

// The selection is two plain indices, so the template is looked up afresh at each call. Null means
// that no emitter is current, for example after a click on an empty folder.
CEmitterType* CurrentTemplate()
{
    CEmitterGroup* folder = Folder(m_appLibrary.m_nSelGroup);
    return folder != nullptr ? folder->GetEmitterType(m_appLibrary.m_nSelEmitter) : nullptr;
}

// The first folder holding a template becomes current with its first one; with none, no
// folder is (-1), so nothing reads past the arrays.
void SelectFirstTemplate()
{
    for (int f = 0; f < m_appLibrary.m_arrEmitterGroups.GetSize(); ++f)
        if (Folder(f)->m_arrEmitterTypes.GetSize() > 0)
        {
            m_appLibrary.m_nSelGroup = f;
            m_appLibrary.m_nSelEmitter = 0;
            return;
        }
    m_appLibrary.m_nSelGroup = -1;
    m_appLibrary.m_nSelEmitter = -1;
}

// An empty cause means that the load gave no reason: the path is not a regular file, or
// LoadLibrary returned zero without throwing. Only the file name is shown, not its folder.
std::string LoadFailure(const std::string& path, const std::string& cause)
{
    const std::string name = fs::path(path).filename().string();
    if (cause.empty())
        return "The emitter library \"" + name + "\" cannot be opened.";
    return "The emitter library \"" + name + "\" cannot be read: " + cause;
}

} // namespace

// The constructor calls this for each table, so an existing registration is left as it is.
// ObeyCommand finds an item by its place in this list and FindCommandStatus by its code: moving an
// item is harmless as long as its code moves with it, but a changed code must be changed in both
// of those methods too.
void CLibraryTable::RegisterMenu()
{
    if (LMenu::Find(CLibraryTable::kMenuID) != nullptr)
        return;
    auto item = [](const char* text, const char* code) {
        SMenuItem i;
        i.strText = text;
        i.nCommand = Code(code);
        return i;
    };
    SMenuItem sep;
    sep.strText = "-";
    SMenuItem quick;
    quick.strText = "Quick Load";
    quick.nSubmenuID = CQuickLoadMenu::kMenuID;
    // Item numbers as the commands count them: the library's name is 1, Properties 5, Load 8.
    LMenu::Register(LMenu(CLibraryTable::kMenuID, "Library",
                          {item("Library", "ln12"), sep, sep, item("Emitter Properties...", "lprp"), sep, sep,
                           item("Load Library...", "llib"), item("Save Library As...", "slib"),
                           item("Manage Libraries...", "mang"), sep, item("New Folder", "nwlf"),
                           item("Rename Emitter...", "rnle"), item("Rename Folder...", "rnlf"), sep,
                           item("Update Thumbnail", "updT"), item("Update All Thumbnails...", "upAT"), quick,
                           item("Check for Updates...", "chUP")}));
}

namespace
{

std::string LocalDate(std::time_t seconds)
{
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    return text;
}
} // namespace

// The member initialisers read the globals at the moment an object is made, so constructing one is
// what takes the copy. It must therefore be made before the dialog runs. It holds what
// RunCancelSafe puts back by hand beside the library snapshot.
struct CLibraryTable::SKept
{
    int nGroup = m_appLibrary.m_nSelGroup;
    int nEmitter = m_appLibrary.m_nSelEmitter;
    int nShapeGroup = m_appLibrary.m_nSelTextureGroup;
    int nShape = m_appLibrary.m_nSelTexture;
    unsigned char bModified =
        m_appLinks.m_pMainFrame != nullptr ? m_appLinks.m_pMainFrame->m_bLibraryModified : 0;
    CLvString strName = m_appLibrary.m_strLibraryName;
    CLvString strFolder = m_appLibrary.m_strLibraryFolder;
};

CLibraryTable::CLibraryTable(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : LHierarchyCommander(spec, super, superCommander)
{
    // The row height is also the side of the thumbnail square in DrawCell, so it follows the
    // thumbnail size setting, with 16 as the least. Without the globals there is no setting to
    // read and 20 is used.
    SetRowGeometry(Lv_GlobalExists() ? std::max(16, m_appSettings.m_nLibThumbSize) : 20, kFirstIndent,
                   kLevelIndent);
    SetFlavor(kFlavor);
    RegisterMenu();
    // The provider captures nothing and reads the selection when it is called, so it stays valid
    // after this table is gone and gives the name that is current when the rename dialog asks.
    // With nothing selected it gives an empty name.
    CRenameDlg::SetNameProvider([](bool bFolder) {
        if (bFolder)
        {
            CEmitterGroup* folder = Folder(m_appLibrary.m_nSelGroup);
            return folder != nullptr ? std::string(folder->m_strName) : std::string();
        }
        CEmitterType* type = CurrentTemplate();
        return type != nullptr ? std::string(type->m_strName) : std::string();
    });
}

CLibraryTable::~CLibraryTable() = default;

// Adds the contextual menu and the library button once the pane exists. The menu's click selector
// runs ContextClickAt first, so that the row under the pointer is current before a command from
// the menu reaches this table.
void CLibraryTable::FinishCreateSelf()
{
    LHierarchyCommander::FinishCreateSelf();
    auto menu = std::make_unique<CCMAttachment>();
    menu->SetMenuID(kMenuID);
    menu->SetCommandTarget(this);
    menu->SetClickSelector([this](QPoint local) { ContextClickAt(local); });
    AddAttachment(menu.release());
    LView* holder = GetSuperView();
    // Only the library pane itself gets a button, and only while its holder has none, so a second
    // table in the same view, or one with another pane ID, does not add another.
    if (holder == nullptr || holder->FindPaneByID(CLibraryButton::kPaneID) != nullptr ||
        GetPaneID() != kPaneLibrary)
        return;
    auto* button = new CLibraryButton(
        LvMakePaneSpec(CLibraryButton::class_ID, CLibraryButton::kPaneID, QRect(), ""), holder);
    button->SetPaneBelow(this);
    button->UpdateText();
    button->Arrange();
}

// The button is a separate pane in the same holder, so a resize of the table does not move it; it
// has to be arranged again after the base class has applied the new size.
void CLibraryTable::ResizeFrameBy(int dw, int dh, bool bRefresh)
{
    LHierarchyCommander::ResizeFrameBy(dw, dh, bRefresh);
    CNameButton::ArrangeIn(GetSuperView(), CLibraryButton::kPaneID);
}

CPreviewView* CLibraryTable::Preview() const
{
    if (m_appLinks.m_pMainFrame == nullptr)
        return nullptr;
    return m_appLinks.m_pMainFrame->GetPreview();
}

void CLibraryTable::SetLibraryModified()
{
    if (m_appLinks.m_pMainFrame != nullptr)
        m_appLinks.m_pMainFrame->m_bLibraryModified = 1;
}

void CLibraryTable::UpdateButton()
{
    if (m_appLinks.m_pMainFrame == nullptr)
        return;
    if (auto* button =
            dynamic_cast<CLibraryButton*>(m_appLinks.m_pMainFrame->FindPaneByID(CLibraryButton::kPaneID)))
        button->UpdateText();
}

// ---- Rows ------------------------------------------------------------------------------------

bool CLibraryTable::GetItem(int wideOpen, STableItem& item) const
{
    return Rows().GetRowData(wideOpen, &item, sizeof item);
}

// Builds the rows from the library: a folder row holds its folder index and -1, an emitter row its
// folder index and its own index. Those indices are how a row finds its object later, so they go
// stale as soon as the arrays are reordered. Rows count from 1, which leaves 0 to mean that no row
// is to be selected.
void CLibraryTable::Populate()
{
    DeferAdjustment();
    int select = 0;
    for (int f = 0; f < m_appLibrary.m_arrEmitterGroups.GetSize(); ++f)
    {
        CEmitterGroup* folder = Folder(f);
        STableItem group;
        group.kind = kKindFolder;
        group.SetName(std::string(folder->m_strName));
        group.object = f;
        group.subObject = -1;
        const int row = Rows().AddRow(0, &group, sizeof group);
        for (int t = 0; t < folder->m_arrEmitters.GetSize(); ++t)
        {
            CEmitterType* type = folder->GetEmitterType(t);
            // An emitter and its type are kept in two parallel arrays. A gap in either would give
            // a row that has no object behind it, so building stops with an exception instead.
            if (folder->GetEmitter(t) == nullptr || type == nullptr)
                throw LException(err_NilPointer, "library emitter");
            STableItem item;
            item.kind = kKindEmitter;
            item.SetName(std::string(type->m_strName));
            item.object = f;
            item.subObject = t;
            const int child = Rows().AddRow(row, &item, sizeof item);
            if (f == m_appLibrary.m_nSelGroup && t == m_appLibrary.m_nSelEmitter)
                select = child;
        }
        // The current folder is always shown open.
        if (f == m_appLibrary.m_nSelGroup)
            folder->m_bExpanded = 1;
        if (!folder->m_bExpanded)
            Rows().Collapse(row);
        // With no current emitter in the current folder, select is still 0 here and the folder's
        // own row is selected. With neither, SetSelected gets 0 and nothing is scrolled into view.
        if (f == m_appLibrary.m_nSelGroup && select == 0)
            select = row;
    }
    Rows().SetSelected(select);
    EndDeferAdjustment();
    if (select != 0)
        ScrollRowIntoView(select);
}

void CLibraryTable::RemoveAllItems()
{
    m_mapPictures.clear();
    Rows().RemoveAllRows();
}

// With keepFolderState the folders' own m_bExpanded flags decide what is open. Without it the
// flags are first taken from the rows on screen, which has to happen before RemoveAllItems, since
// the rows are the only place where the user's opening and closing is recorded until then.
void CLibraryTable::RebuildTree(bool keepFolderState)
{
    if (!keepFolderState)
        for (int row = 1; row <= Rows().CountAllRows(); ++row)
        {
            STableItem item;
            if (GetItem(row, item) && item.kind == kKindFolder)
                if (CEmitterGroup* folder = Folder(item.object))
                    folder->m_bExpanded = Rows().IsExpanded(row) ? 1 : 0;
        }
    RemoveAllItems();
    Populate();
    AdjustImageSize();
    Refresh();
}

// Gives the row number in the fully opened tree, or 0 when the folder has no row or its row is not
// shown. GetCurrentItem works the same way for the emitter, so an emitter inside a closed folder
// gives 0.
int CLibraryTable::GetCurrentGroup() const
{
    for (int row = 1; row <= Rows().CountAllRows(); ++row)
    {
        STableItem item;
        if (GetItem(row, item) && item.kind == kKindFolder && item.object == m_appLibrary.m_nSelGroup)
            return Rows().GetShownIndex(row) != 0 ? row : 0;
    }
    return 0;
}

int CLibraryTable::GetCurrentItem() const
{
    for (int row = 1; row <= Rows().CountAllRows(); ++row)
    {
        STableItem item;
        if (GetItem(row, item) && item.kind == kKindEmitter && item.object == m_appLibrary.m_nSelGroup &&
            item.subObject == m_appLibrary.m_nSelEmitter)
            return Rows().GetShownIndex(row) != 0 ? row : 0;
    }
    return 0;
}

// Pictures are made at the first draw and cached by row number. A row without a thumbnail is
// cached too, as a null image, so it is not looked up at each draw. The pointer is good only until
// the entry is erased or the cache cleared, and the cache must be cleared when row numbers change,
// as RemoveAllItems does.
const QImage* CLibraryTable::RowPicture(int wideOpen)
{
    auto found = m_mapPictures.find(wideOpen);
    if (found != m_mapPictures.end())
        return found->second.isNull() ? nullptr : &found->second;
    STableItem item;
    QImage picture;
    if (GetItem(wideOpen, item) && item.kind == kKindEmitter)
        if (CEmitterGroup* folder = Folder(item.object))
            if (CEmitterType* type = folder->GetEmitterType(item.subObject); type != nullptr)
                picture = TemplatePicture(*type);
    auto& stored = m_mapPictures[wideOpen] = picture;
    return stored.isNull() ? nullptr : &stored;
}

QImage CLibraryTable::TemplatePicture(const CEmitterType& type)
{
    if (type.m_pThumbnail == nullptr)
        return {};
    // Stored blue, green, red, alpha: the same bytes as a little-endian ARGB word.
    QImage picture(kThumbSide, kThumbSide, QImage::Format_RGB32);
    for (int y = 0; y < kThumbSide; ++y)
    {
        // Rows are packed without padding at four bytes a pixel, so row y starts y * kThumbSide *
        // 4 bytes in. The fourth byte of a pixel is not used, as the image has no alpha.
        const unsigned char* src = type.m_pThumbnail + y * kThumbSide * 4;
        auto* dst = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < kThumbSide; ++x)
            dst[x] = qRgb(src[x * 4 + 2], src[x * 4 + 1], src[x * 4]);
    }
    return picture;
}

void CLibraryTable::DrawCell(QPainter& painter, int wideOpen, const QRect& cell)
{
    STableItem item;
    if (!GetItem(wideOpen, item))
        return;
    const QRect icon = GetIconRect(wideOpen);
    int textLeft = icon.right() + 5;
    if (item.kind == kKindEmitter)
    {
        // The picture is a square as high as the row and starts where the icon would, so the name
        // begins after the square and not after the narrower icon rectangle.
        const int side = GetRowHeight();
        const QRect square(icon.left(), cell.top(), side, side);
        if (const QImage* picture = RowPicture(wideOpen))
            painter.drawImage(square, *picture);
        textLeft = square.right() + 4;
    }
    else
    {
        // A folder: a plain folder tab in the icon's place.
        painter.setPen(GetWidget()->palette().color(QPalette::Dark));
        painter.setBrush(QColor(226, 196, 120));
        painter.drawRect(icon.adjusted(0, 3, -1, -2));
    }
    DrawRowText(painter, wideOpen, cell, textLeft, item.GetName());
}

// ---- Clicks and drags ------------------------------------------------------------------------

bool CLibraryTable::HandleWidgetEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    // While playing the library stays as it is: clicks do nothing.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && Lv_GlobalExists() &&
        m_appSettings.m_bPlaying)
        return true;
    return LHierarchyCommander::HandleWidgetEvent(event);
}

// Makes the row's object the library's current one, which is what the commands, the drag and the
// rename dialog work from. The dirty flag tells the preview to take the new template.
void CLibraryTable::SingleClick(const STableItem& item)
{
    if (item.kind == kKindEmitter)
    {
        m_appLibrary.m_nSelGroup = item.object;
        m_appLibrary.m_nSelEmitter = item.subObject;
    }
    else
    {
        // The clicked folder is the current one even when it holds no template (then with no
        // current emitter): renaming it and adding to the library must reach the folder the
        // person chose, not the first one that holds a template.
        m_appLibrary.m_nSelGroup = item.object;
        CEmitterGroup* folder = Folder(item.object);
        m_appLibrary.m_nSelEmitter = folder != nullptr && folder->m_arrEmitterTypes.GetSize() > 0 ? 0 : -1;
    }
    m_appSettings.m_bPreviewDirty = 1;
}

// The first click of a double click selects, and the second selects again and opens the
// properties. On a folder that means the properties of its first emitter; an empty folder has no
// current template, so DoPropertiesDialog does nothing.
void CLibraryTable::ClickCell(int wideOpen, QPoint, int clickCount, std::uint16_t)
{
    if (m_appSettings.m_bPlaying)
        return;
    STableItem item;
    if (!GetItem(wideOpen, item))
        return;
    SingleClick(item);
    if (clickCount > 1)
        DoPropertiesDialog();
}

bool CLibraryTable::ContextClickAt(QPoint local)
{
    // While playing the library stays as it is, as it does for a click.
    if (m_appSettings.m_bPlaying)
        return false;
    return LHierarchyCommander::ContextClickAt(local);
}

void CLibraryTable::ContextClickCell(int wideOpen)
{
    STableItem item;
    if (GetItem(wideOpen, item))
        SingleClick(item);
}

// A folder counts as expandable even without children, so an empty folder is still treated as a
// folder and not as a leaf.
bool CLibraryTable::CanExpand(int wideOpen) const
{
    STableItem item;
    return Rows().HasChildren(wideOpen) || (GetItem(wideOpen, item) && item.kind == kKindFolder);
}

// The dragged row becomes current first, because the drop finds what is being moved through the
// selected row. The name is the data of the drag, but ReceiveDragItem does not read it.
void CLibraryTable::StartRowDrag(int wideOpen)
{
    STableItem item;
    if (!IsEnabled() || m_appSettings.m_bPlaying || !GetItem(wideOpen, item))
        return;
    SingleClick(item);
    const std::string name = item.GetName();
    DoDrag(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

bool CLibraryTable::IsEmitterDrag(const QMimeData* mime, const QObject* source) const
{
    // The drag began with a click that selected its row.
    STableItem item;
    return !m_appSettings.m_bPlaying && LDragAndDrop::ItemIsAcceptable(mime, source) &&
           GetItem(GetSelectedRow(), item) && item.kind == kKindEmitter;
}

void CLibraryTable::ReceiveDragItem(const QByteArray&, QPoint)
{
    ReceiveDrop(GetDropLine());
    ClearDropLine();
}

// A line is the shown number of the row that the drop goes after: 0 is above the first row and a
// negative line is no place at all. The source is the selected row, and dropping it on its own
// line changes nothing.
void CLibraryTable::ReceiveDrop(int line)
{
    const int source = GetSelectedRow();
    STableItem from;
    if (line < 0 || !GetItem(source, from))
        return;
    const int sourceShown = Rows().GetShownIndex(source);
    if (sourceShown == line)
        return;
    STableItem to;
    const bool hasTarget = line > 0 && GetItem(Rows().GetWideOpenIndex(line), to);
    if (from.kind == kKindEmitter)
    {
        if (!hasTarget)
            return;
        const int f = from.object, i = from.subObject;
        const int g = to.object;
        const int position = to.kind == kKindEmitter ? to.subObject + 1 : 0;
        CEmitterGroup* src = Folder(f);
        CEmitterGroup* dst = Folder(g);
        if (src == nullptr || dst == nullptr)
            return;
        // Both arrays move together: element i of one belongs to element i of the other.
        CLvObject* type = src->m_arrEmitterTypes[i];
        CLvObject* emitter = src->m_arrEmitters[i];
        dst->m_arrEmitterTypes.InsertAt(position, type);
        dst->m_arrEmitters.InsertAt(position, emitter);
        // The insertion comes first, so an original that lies behind it has moved down by one.
        // Dragging item 3 onto item 0 gives position 1, and the original is now at 4. Dragging
        // item 0 onto item 2 gives position 3, and the original is still at 0. Between the two
        // steps the same pointer is in the array twice.
        const int removeAt = f == g && i > position ? i + 1 : i;
        src->m_arrEmitterTypes.RemoveAt(removeAt);
        src->m_arrEmitters.RemoveAt(removeAt);
        m_appLibrary.m_nSelGroup = g;
        // Removing an original that stood before the new place pulls the new one up by one: item 0
        // dragged onto item 2 was inserted at 3 and ends at 2. In another folder, or on a move up,
        // it stays at position.
        m_appLibrary.m_nSelEmitter = f == g && removeAt < position && position >= 1 ? position - 1 : position;
    }
    else
    {
        const int f = from.object;
        // A drop on an emitter counts as a drop on its folder, so the moved folder lands after
        // that whole folder. Above the first row g is -1, and g + 1 inserts at the front.
        const int g = hasTarget ? to.object : -1;
        if (f == g)
            return;
        CLvObject* folder = m_appLibrary.m_arrEmitterGroups[f];
        m_appLibrary.m_arrEmitterGroups.InsertAt(g + 1, folder);
        m_appLibrary.m_arrEmitterGroups.RemoveAt(f > g ? f + 1 : f);
        // Only a move up lands at g + 1; a move down lands at g once f is gone.
        const int landed = f > g ? g + 1 : g;
        // The selection follows its folder, not its index. Moving folder 3 after folder 0 lands it
        // at 1 and pushes folders 1 and 2 to 2 and 3; moving folder 0 after folder 2 lands it at 2
        // and pulls folders 1 and 2 to 0 and 1. Folders outside that span keep their index.
        if (m_appLibrary.m_nSelGroup == f)
            m_appLibrary.m_nSelGroup = landed;
        else if (f > g && m_appLibrary.m_nSelGroup >= g + 1 && m_appLibrary.m_nSelGroup < f)
            ++m_appLibrary.m_nSelGroup;
        else if (f < g && m_appLibrary.m_nSelGroup > f && m_appLibrary.m_nSelGroup <= g)
            --m_appLibrary.m_nSelGroup;
    }
    m_appSettings.m_bPreviewDirty = 1;
    RebuildTree(false);
    SetLibraryModified();
}

// ---- Loading and saving ----------------------------------------------------------------------

bool CLibraryTable::LoadLibraryFile(const std::string& firstPath, bool bRequired)
{
    m_bLibraryRequired = bRequired ? 1 : 0;
    std::string path = firstPath;
    if (m_strLastLibraryFile.empty())
        m_strLastLibraryFile = Lv_ShippedLibraryFolder(std::string(m_appSettings.m_strAppFolder));
    // Tries the path, and on failure tells the user and asks for another file, until a library
    // loads or the chooser is cancelled. An empty path skips the message and goes straight to the
    // chooser. Callers must have settled unsaved changes before, because this does not ask about
    // them.
    for (;;)
    {
        int loaded = 0;
        std::string cause;
        if (!path.empty() && fs::is_regular_file(path))
        {
            try
            {
                // The current library and its textures stay until the new one is read whole.
                loaded = m_appLibrary.LoadLibrary(path.c_str());
            }
            catch (const CLvArchiveException& e)
            {
                cause = Lv_ArchiveFailureText(e.m_cause);
            }
        }
        if (loaded != 0)
        {
            // Only a file that did load is remembered, so the next Load Library... starts from the
            // last good one and not from a failed attempt.
            m_strLastLibraryFile = path;
            AfterLoad();
            m_bLibraryRequired = 0;
            return true;
        }
        if (!path.empty())
            AfxMessageBox(LoadFailure(path, cause).c_str(), kMessageOKOnly);

        LFileChooser chooser;
        chooser.SetTitle("Select An Emitter Library File");
        chooser.SetObjectFilter(Lv_MyFilter);
        chooser.SetPreview(&CLibraryTable::LibraryPreview);
        // After a failure the chooser starts at the file that failed, so the user sees its
        // neighbours; without a path it starts at the last library or the shipped folder.
        chooser.SetDefaultLocation(path.empty() ? m_strLastLibraryFile : path);
        if (!chooser.AskChooseOneFile())
        {
            if (bRequired)
            {
                AfxMessageBox("Without an emitter library loaded, Lumivora cannot open.", kMessageOKOnly);
                // The program cannot go on without a first library, so the cancel only sets a flag
                // here, and the false result tells the caller that nothing was loaded.
                m_appSettings.m_bQuitAtStartup = 1;
            }
            m_bLibraryRequired = 0;
            return false;
        }
        path = chooser.GetFilePath();
    }
}

// Brings everything that showed the old library over to the new one: the preview's textures, the
// modified mark, the selection, the rows and the button. Clearing the mark here is what finally
// gives up changes for which the user chose Don't Save.
void CLibraryTable::AfterLoad()
{
    // The textures of the old library go only now that the new one has been read.
    if (CPreviewView* preview = Preview())
    {
        preview->ReleaseLibraryTextures();
        preview->LibraryChanged();
    }
    if (m_appLinks.m_pMainFrame != nullptr)
        m_appLinks.m_pMainFrame->m_bLibraryModified = 0;
    // Has to come before Populate, which opens the current folder and selects the current row from
    // these two indices. The indices left from the old library mean nothing in the new one.
    SelectFirstTemplate();
    m_appSettings.m_bPreviewDirty = 1;
    RemoveAllItems();
    Populate();
    AdjustImageSize();
    Refresh();
    UpdateButton();
}

// Asks about unsaved changes before the chooser appears. If the user chose Don't Save and then
// cancels the chooser, the library is still loaded and still marked modified, so no edit is lost
// and the question comes again next time.
bool CLibraryTable::DoLoadLibrary()
{
    if (!SaveChangesBefore(kBeforeOpening))
        return false;
    StPreviewPaused paused(Preview());
    LFileChooser chooser;
    chooser.SetTitle("Select An Emitter Library File");
    chooser.SetObjectFilter(Lv_MyFilter);
    chooser.SetPreview(&CLibraryTable::LibraryPreview);
    chooser.SetDefaultLocation(m_strLastLibraryFile.empty()
                                   ? Lv_ShippedLibraryFolder(std::string(m_appSettings.m_strAppFolder))
                                   : m_strLastLibraryFile);
    if (!chooser.AskChooseOneFile())
        return false;
    return LoadLibraryFile(chooser.GetFilePath(), false);
}

// An item that matches no entry is dropped before the user is asked anything. Otherwise the
// unsaved changes are settled first, as in DoLoadLibrary, and a file that fails to load leads to
// the chooser.
void CLibraryTable::QuickLoad(int menuID, int item)
{
    const CQuickLoadMenu& menu = CQuickLoadMenu::Get();
    const int entry = menu.FindEntry(menuID, item);
    if (entry < 0)
        return;
    if (!SaveChangesBefore(kBeforeOpening))
        return;
    LoadLibraryFile(menu.EntryPath(entry), false);
}

bool CLibraryTable::SaveLibraryAs()
{
    StPreviewPaused paused(Preview());
    LFileDesignator designator;
    designator.SetTitle("Save Emitter Library File");
    const std::string userFolder = Lv_UserFolder(kLvLibrariesFolderName, true);
    designator.SetDefaultLocation(userFolder);
    // Load Library... and Quick Load list only names with a library's extension.
    if (m_appSettings.m_bAppendExtension != 0)
        designator.SetFileExtension(".lv3");
    if (!designator.AskDesignateFile(std::string(m_appLibrary.m_strLibraryName)))
        return false;
    const std::string path = designator.GetFilePath();
    // Splits the path into folder and name, the folder keeping its slash: "/home/me/Fire.lv3"
    // gives "/home/me/" and "Fire.lv3". A path without a slash, or with nothing after the last
    // one, would leave one of the two parts empty and is refused before anything is written.
    const size_t slash = path.find_last_of('/');
    if (path.empty() || slash == std::string::npos || slash + 1 >= path.size())
    {
        AfxMessageBox(("The library cannot be saved as \"" + path + "\".").c_str(), kMessageOKOnly);
        return false;
    }
    // The library takes the new file's name only once the file holds it: a failed save (reported
    // with its reason) leaves the library on the file it came from, still modified.
    if (!m_appLibrary.SaveLibrary(path.c_str()))
        return false;
    m_appLibrary.m_strLibraryName = path.substr(slash + 1).c_str();
    m_appLibrary.m_strLibraryFolder = path.substr(0, slash + 1).c_str();
    m_strLastLibraryFile = path;
    UpdateButton();
    return true;
}

namespace
{
// Whether path lies in folder (or is it), both as the file system has them, links followed.
bool IsInsideFolder(const std::string& path, const std::string& folder)
{
    std::error_code ec;
    if (folder.empty())
        return false;
    // Resolves what exists of the path and keeps the rest as written, so a file that has not been
    // made yet can be tested too. An error on either path counts as not inside.
    const fs::path inside = fs::weakly_canonical(folder, ec);
    if (ec || inside.empty())
        return false;
    const fs::path candidate = fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    // Compares whole path components, not characters: for the folder /opt/app, the file
    // /opt/app/lib/a.lv3 matches to the folder's end, while /opt/app2/a.lv3 differs at the second
    // name although its text begins the same.
    const auto [folderEnd, pathAt] =
        std::mismatch(inside.begin(), inside.end(), candidate.begin(), candidate.end());
    static_cast<void>(pathAt);
    return folderEnd == inside.end();
}

// Whether the library's own file may be written: a read-only file (a shipped library) is not
// replaced behind its owner's back, although its folder would let a save put a new one in its
// place. Otherwise the reason, in the words of the other failed saves.
bool OwnFileWritable(std::string& reason)
{
    const std::string folder(m_appLibrary.m_strLibraryFolder);
    // The tests below look at the file that a link leads to, not at the link, so a link in the
    // user's own folder does not hide that its target is an installed library.
    const std::string file = ResolvedTarget(m_appLibrary.LibraryFilePath());
    // The folder the program was installed with stays as installed, whoever runs the program:
    // its libraries are the ones every user starts from.
    if (IsInsideFolder(file, std::string(m_appSettings.m_strAppFolder)))
    {
        reason = RefusedTargetText(file, "it is in the folder Lumivora was installed with");
        return false;
    }
    if (fs::exists(file))
    {
        // A file without a write bit was protected by its owner; the right to write it, which
        // root always has, does not undo that.
        struct stat info = {};
        // The mask 0222 holds the write bits of owner, group and others. Mode 0444 leaves 0 and is
        // refused; mode 0644 leaves 0200 and goes on to WhyNotReplaceable.
        if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0)
        {
            reason = RefusedTargetText(file,
                                       std::string(std::strerror(EACCES)) + " (the file is write-protected)");
            return false;
        }
        const std::string why = WhyNotReplaceable(file);
        reason = why.empty() ? std::string() : RefusedTargetText(file, why);
        return why.empty();
    }
    // There is no file yet, so what counts is whether one can be created in the folder. errno is
    // read right after access failed, before another call can change it.
    if (access(folder.c_str(), W_OK) == 0)
        return true;
    reason = "cannot create a file in " + folder + ": " + std::strerror(errno);
    return false;
}
} // namespace

// Decides what may happen to the library's file when something else has written to it. kWrite
// means only that the way is clear: the caller still has to save. error is filled only for
// kNotKept. An empty beforeWhat means a plain save, where Don't Save is not offered.
CLibraryTable::EChangedFile CLibraryTable::AskAboutChangedFile(const std::string& beforeWhat,
                                                               std::string& error)
{
    if (!m_appLibrary.LibraryFileChanged())
        return EChangedFile::kWrite;
    // The name is fixed now, so that the question says exactly where the other version goes.
    std::string kept = m_appLibrary.ReplacedCopyPath(std::time(nullptr));
    const std::size_t slash = kept.find_last_of('/');
    // Before the library is dropped (the quit, another library) its changes may be given up, as
    // the question of a save that cannot happen offers too; before a save alone that would only
    // be Cancel.
    const bool bDontSave = !beforeWhat.empty();
    const std::string text =
        "The library file \u201C" + std::string(m_appLibrary.m_strLibraryName) +
        "\u201D has been changed by another program since Lumivora read it."
        "\n\nDo you want to replace it with your library" +
        (beforeWhat.empty() ? std::string() : " " + beforeWhat) + "?\n" +
        (bDontSave ? "Your changes to the library will be lost if you don't save them.\n" : "") +
        "The version on disk will be kept as \u201C" + kept.substr(slash + 1) + "\u201D in " +
        kept.substr(0, slash) + ".";
    switch (LvAskAboutChangedFile(
        text, [this] { return SaveLibraryAs(); }, bDontSave))
    {
    case LvChangedFileAnswer::kCancel:
        return EChangedFile::kStay;
    case LvChangedFileAnswer::kDontSave:
        return EChangedFile::kGiveUp;
    case LvChangedFileAnswer::kSavedAs:
        return EChangedFile::kSavedAsOther;
    case LvChangedFileAnswer::kReplace:
        break;
    }
    // The version on disk is set aside only now that the user has chosen to replace it. If that
    // fails the file must not be written, or the other program's changes would be gone, so the
    // caller gets the reason and offers another name.
    std::string why;
    if (m_appLibrary.KeepLibraryFileOnDisk(kept, why))
        return EChangedFile::kWrite;
    error = "its version on disk could not be kept as " + kept + ": " + why;
    return EChangedFile::kNotKept;
}

// Saves right after an edit, with no other library or quit waiting. Whether the file may be
// written is tested first, so the user is not asked to replace a file that cannot be replaced.
// False means that nothing was saved, and the caller then marks the library modified.
bool CLibraryTable::SaveLibraryOrAsk()
{
    std::string reason;
    if (!OwnFileWritable(reason))
        return AskToSaveElsewhere(reason, {});
    switch (AskAboutChangedFile({}, reason))
    {
    case EChangedFile::kWrite:
        return m_appLibrary.SaveLibrary(nullptr);
    case EChangedFile::kSavedAsOther:
        return true;
    case EChangedFile::kNotKept:
        return AskToSaveElsewhere(reason, {});
    case EChangedFile::kStay:
    case EChangedFile::kGiveUp:
        break;
    }
    return false;
}

// Explains why the library cannot go to its own file and offers Save As until it succeeds or the
// user gives up. With a beforeWhat, Don't Save returns true, so the caller may go on and drop the
// library; without one it returns false, because the changes are still unsaved.
bool CLibraryTable::AskToSaveElsewhere(const std::string& error, const std::string& beforeWhat)
{
    const std::string library = "The library \u201C" + std::string(m_appLibrary.m_strLibraryName) + "\u201D";
    // Said before anything is tried after an edit (a shipped library is never replaced), and
    // after a save that failed when another library or the quit is to come.
    const std::string text =
        beforeWhat.empty()
            ? library + " cannot be saved where it is:\n" + error +
                  "\n\nDo you want to save it under another name?\nUntil you do, your changes stay "
                  "here unsaved, and opening another library or quitting asks about them again."
            : library + " could not be saved:\n" + error + "\n\nDo you want to save it under another name " +
                  beforeWhat + "?\nYour changes to the library will be lost if you don't save them.";
    for (;;)
    {
        const int answer = LvAskSaveChangesAs(text, "Save As...");
        if (answer == kSaveChangesCancel)
            return false;
        // The library stays marked changed: it is given up only once something replaces it.
        if (answer == kSaveChangesDontSave)
            return !beforeWhat.empty();
        // A cancelled or failed Save As (reported there) asks again.
        if (SaveLibraryAs())
            return true;
    }
}

// True means that the caller may now replace the library or quit: there was nothing to save, it
// was saved, or the user gave the changes up. False means that the user wants to stay with the
// library, and the caller must stop.
bool CLibraryTable::SaveChangesBefore(const std::string& beforeWhat)
{
    CMainFrame* window = m_appLinks.m_pMainFrame;
    if (window == nullptr || window->m_bLibraryModified == 0)
        return true;
    std::string error;
    if (OwnFileWritable(error))
    {
        switch (AskAboutChangedFile(beforeWhat, error))
        {
        case EChangedFile::kStay:
            return false;
        case EChangedFile::kSavedAsOther:
            return true;
        // Marked changed still, as after the other question's Don't Save: what replaces the
        // library (or ends the program) clears the mark.
        case EChangedFile::kGiveUp:
            return true;
        case EChangedFile::kWrite:
            if (m_appLibrary.SaveLibrary(nullptr, &error))
                return true;
            // Leaves only the switch. A failed save and a version that could not be kept both go
            // on to the Save As question below with their reason in error, as does a file that
            // OwnFileWritable refused.
            break;
        case EChangedFile::kNotKept:
            break;
        }
    }
    return AskToSaveElsewhere(error, beforeWhat);
}

void CLibraryTable::NewFolder()
{
    auto* folder = new CEmitterGroup();
    m_appLibrary.m_arrEmitterGroups.Add(folder);
    STableItem item;
    item.kind = kKindFolder;
    item.SetName(std::string(folder->m_strName));
    // The folder was added at the end of the array, so its index is the new size less one, and its
    // row goes last as well. No other index changes, which is why one row can be added here
    // without rebuilding the tree.
    item.object = m_appLibrary.m_arrEmitterGroups.GetSize() - 1;
    item.subObject = -1;
    // Closed, as the new folder's own state is.
    Rows().Collapse(Rows().AddRow(0, &item, sizeof item));
    AdjustImageSize();
    Refresh();
    SetLibraryModified();
}

void CLibraryTable::RenameEmitter()
{
    if (CEmitterType* type = CurrentTemplate())
        RunRename(false, type->m_strName);
}

void CLibraryTable::RenameFolder()
{
    if (CEmitterGroup* folder = Folder(m_appLibrary.m_nSelGroup))
        RunRename(true, folder->m_strName);
}

// name refers to the string inside the library, so the assignment renames the object itself. The
// dialog gets the old name from the provider set in the constructor. An empty new name counts as
// Cancel and leaves the library unmarked.
void CLibraryTable::RunRename(bool bFolder, CLvString& name)
{
    StPreviewPaused paused(Preview());
    CRenameDlg dialog;
    dialog.m_bLibraryFolder = bFolder;
    if (dialog.DoModal(this, kRenameDlgID) != kDialogOK || dialog.m_szName.empty())
        return;
    name = dialog.m_szName.c_str();
    // The row holds its own copy of the name, so it has to be written as well; its indices are
    // read first and kept as they are.
    if (const int row = bFolder ? GetCurrentGroup() : GetCurrentItem())
    {
        STableItem item;
        GetItem(row, item);
        item.SetName(dialog.m_szName);
        Rows().SetRowData(row, &item, sizeof item);
    }
    Refresh();
    SetLibraryModified();
}

// ---- Thumbnails ------------------------------------------------------------------------------

void CLibraryTable::UpdateThumb(bool discardRowPicture)
{
    // Takes the preview's present picture as the thumbnail of the current template. It does not
    // check that the preview shows that template; UpdateAllThumbs draws it first for that reason.
    CEmitterType* type = CurrentTemplate();
    CPreviewView* preview = Preview();
    if (m_appSettings.m_bPlaying || type == nullptr || preview == nullptr)
        return;
    // ReadPixels is tried only when ReadPicture has nothing. If both give a null image, the old
    // thumbnail stays and the library is not marked modified.
    QImage shot = preview->ReadPicture();
    if (shot.isNull())
        shot = preview->ReadPixels();
    if (shot.isNull())
        return;
    const int w = shot.width(), h = shot.height();
    // Cuts the largest centred square, so that scaling does not distort the picture: a 640 by 480
    // shot gives the square at x 80, y 0 with a side of 480.
    const QRect square = w > h ? QRect((w - h) / 2, 0, h, h) : QRect(0, (h - w) / 2, w, w);
    const QImage small = shot.copy(square)
                             .scaled(kThumbSide, kThumbSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGBA8888);
    // The buffer belongs to the template and is reused by later updates, so it is allocated only
    // once. A null pointer is how TemplatePicture knows that there is no thumbnail.
    if (type->m_pThumbnail == nullptr)
        type->m_pThumbnail = new unsigned char[kThumbSide * kThumbSide * 4]();
    for (int y = 0; y < kThumbSide; ++y)
    {
        const uchar* src = small.constScanLine(y);
        unsigned char* dst = type->m_pThumbnail + y * kThumbSide * 4;
        for (int x = 0; x < kThumbSide; ++x)
        {
            // The image has its bytes in the order red, green, blue, alpha, and the library stores
            // blue first, so red and blue change places. TemplatePicture reads them back in the
            // stored order.
            dst[x * 4] = src[x * 4 + 2];
            dst[x * 4 + 1] = src[x * 4 + 1];
            dst[x * 4 + 2] = src[x * 4];
            dst[x * 4 + 3] = src[x * 4 + 3];
        }
    }
    // The row's cached picture still shows the old bytes and has to go, or Refresh would draw it
    // again. UpdateAllThumbs passes false because it clears the whole cache at the end.
    if (discardRowPicture)
        if (const int row = GetCurrentItem())
            m_mapPictures.erase(row);
    Refresh();
    SetLibraryModified();
}

// Makes each template current in turn, lets the preview play its first frames and takes the
// thumbnail from what it then shows. The selection and the preview's animation state are borrowed
// for this and put back at the end.
void CLibraryTable::UpdateAllThumbs()
{
    CPreviewView* preview = Preview();
    if (preview == nullptr || m_appSettings.m_bPlaying)
        return;
    if (AfxMessageBox("Update all thumbnail images?", 1) != kDialogOK)
        return;
    StPreviewPaused paused(preview);
    const int keptGroup = m_appLibrary.m_nSelGroup, keptEmitter = m_appLibrary.m_nSelEmitter;
    const unsigned char animating = preview->m_bAnimating;
    const int total = Lv_CountLibraryTemplates(m_appLibrary.m_arrEmitterGroups);
    // The null text leaves the dialog without a Cancel button, so the run always reaches the lines
    // that restore the selection. A range from 0 to 0 would show a busy bar, hence the least
    // maximum of 1.
    QProgressDialog progress("Updating thumbnails", QString(), 0, std::max(1, total),
                             GetWidget() != nullptr ? GetWidget()->window() : nullptr);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    int done = 0;
    for (int f = 0; f < m_appLibrary.m_arrEmitterGroups.GetSize(); ++f)
        for (int t = 0; t < Folder(f)->m_arrEmitterTypes.GetSize(); ++t)
        {
            ++done;
            m_strProgress = std::to_string(done) + " of " + std::to_string(total);
            progress.setLabelText(QString::fromStdString("Updating thumbnails: " + m_strProgress));
            progress.setValue(done - 1);
            // UpdateThumb and the preview both work on the current template, so the selection has
            // to move with the loop.
            m_appLibrary.m_nSelGroup = f;
            m_appLibrary.m_nSelEmitter = t;
            m_appSettings.m_bPreviewDirty = 1;
            preview->m_bAnimating = 1;
            // The preview takes the template now rather than at its next draw: the first step
            // below would otherwise go to the previous template's emitter, whose template may
            // be gone with the library it came from.
            if (preview->m_bLibraryTextures)
            {
                preview->UpdateEmitter();
                m_appSettings.m_bPreviewDirty = 0;
            }
            // Steps the emitter through frames 0 to 9 and draws each one, so that its particles
            // have had time to appear before the picture is taken. The force flag is set again
            // before each draw.
            for (int frame = 0; frame <= 9; ++frame)
            {
                preview->m_nFrame = frame;
                if (CEmitter* e = preview->GetEmitter(); e != nullptr && e->m_pEmitterType != nullptr)
                {
                    e->GotoFrame(frame, 1, 1.0f);
                    e->Update(1, 0);
                }
                preview->m_bForceDraw = 1;
                preview->DrawNow();
            }
            preview->m_nFrame = 11;
            preview->m_bForceDraw = 1;
            preview->DrawNow();
            UpdateThumb(false);
        }
    progress.setValue(std::max(1, total));
    // The preview still holds the last template of the loop, so it has to be told to take the
    // restored selection.
    m_appSettings.m_bPreviewDirty = 1;
    m_appLibrary.m_nSelGroup = keptGroup;
    m_appLibrary.m_nSelEmitter = keptEmitter;
    preview->m_nFrame = 0;
    preview->m_bAnimating = animating;
    // The new thumbnails show at once, not only once the rows are made again.
    m_mapPictures.clear();
    Refresh();
}

// ---- The Cancel-safe wrappers ----------------------------------------------------------------

void CLibraryTable::SetPropertiesDialogRunner(LvLibraryDialogRunner runner)
{
    PropertiesRunner() = std::move(runner);
}

void CLibraryTable::SetManagerRunner(LvLibraryDialogRunner runner)
{
    ManagerRunner() = std::move(runner);
}

bool CLibraryTable::HasPropertiesDialog()
{
    return static_cast<bool>(PropertiesRunner());
}

bool CLibraryTable::HasManager()
{
    return static_cast<bool>(ManagerRunner());
}

// With no current template there is nothing to edit, so an empty folder or an empty library opens
// no dialog.
void CLibraryTable::DoPropertiesDialog()
{
    if (!HasPropertiesDialog() || CurrentTemplate() == nullptr)
        return;
    RunCancelSafe(PropertiesRunner(), false);
}

void CLibraryTable::Manage()
{
    if (!HasManager() || m_bManagerRunning)
        return;
    RunCancelSafe(ManagerRunner(), true);
}

// Runs a dialog that edits the live library and undoes it all if the dialog says Cancel. OK on the
// properties also saves the library, while OK on the manager does not save here. The clean-up
// after the dialog runs for either result, since the objects it showed may have been replaced.
void CLibraryTable::RunCancelSafe(const LvLibraryDialogRunner& runner, bool bManager)
{
    // The keyboard and menu target goes back where it was once the dialog and its questions are
    // gone: with the dialog's commanders it falls to nobody, and the menu bar (Quit among it)
    // stays dead until something else is clicked.
    struct StTargetBack
    {
        // The target is noted when this object is made and given back in its destructor. Being
        // declared first, it is destroyed last, after the preview has resumed, and on the early
        // return too. The dialog may have removed the old target, hence the test that it is still
        // alive.
        LCommander* previous = LCommander::GetTarget();
        ~StTargetBack()
        {
            if (LCommander::IsAlive(previous))
                LCommander::SwitchTarget(previous);
        }
    } targetBack;
    CPreviewView* preview = Preview();
    StPreviewPaused paused(preview);
    CStageView* stage = m_appLinks.m_pMainFrame != nullptr ? m_appLinks.m_pMainFrame->GetStage() : nullptr;
    // Cancel puts back these bytes: without them the dialog does not open.
    std::vector<uint8_t> snapshot;
    try
    {
        snapshot = m_appLibrary.SnapshotLibrary();
    }
    catch (const std::exception&)
    {
        snapshot.clear();
    }
    if (snapshot.empty())
    {
        AfxMessageBox("The library cannot be kept aside, so it cannot be edited now.", kMessageOKOnly);
        return;
    }
    // Made after the snapshot and before the runner, so that both describe the library as it was
    // before the first edit.
    const SKept kept;
    const int fps = m_appSettings.m_nFps;
    if (bManager)
    {
        m_appLibrary.m_bOldFormat = 0;
        m_bManagerRunning = 1;
        if (stage != nullptr)
            stage->m_bInDraw = 1;
    }
    else
        m_appLibrary.m_bLibraryEmitterDialog = 1;
    bool ok = false;
    try
    {
        ok = runner(*this);
    }
    catch (...)
    {
        // An exception from the dialog counts as Cancel: the edit may be half done, and the
        // snapshot takes the library back to a whole state.
        ok = false;
    }
    m_appLibrary.m_bLibraryEmitterDialog = 0;
    // The frame rate is put back after OK as well as Cancel, so a rate chosen inside a dialog does
    // not stay in the settings.
    m_appSettings.m_nFps = fps;
    if (preview != nullptr)
        preview->ReleaseLibraryTextures();
    if (!ok)
    {
        m_appLibrary.m_nSelGroup = kept.nGroup;
        m_appLibrary.m_nSelEmitter = kept.nEmitter;
        m_appLibrary.m_nSelTextureGroup = kept.nShapeGroup;
        m_appLibrary.m_nSelTexture = kept.nShape;
        // Rebuilds the library from the bytes taken above. Pointers to its folders or templates
        // from before this call must not be used afterwards; the code below looks them up again
        // through the restored indices.
        m_appLibrary.RestoreLibrary(snapshot);
        m_appLibrary.m_strLibraryName = kept.strName;
        m_appLibrary.m_strLibraryFolder = kept.strFolder;
        // The mark returns to what it was, not to 0: a library that already had unsaved changes
        // before the dialog still has them after Cancel.
        if (m_appLinks.m_pMainFrame != nullptr)
            m_appLinks.m_pMainFrame->m_bLibraryModified = kept.bModified;
    }
    else if (!bManager)
    {
        // The edit is the library's now, whatever its save does: one that did not happen (the
        // question cancelled, the file not the user's to replace) leaves it marked changed, so
        // that opening another library or quitting asks about it.
        if (!SaveLibraryOrAsk())
            SetLibraryModified();
    }
    else
        SelectFirstTemplate();
    if (stage != nullptr && bManager)
    {
        stage->Rebuild();
        stage->m_bInDraw = 0;
    }
    if (preview != nullptr)
        preview->LibraryChanged();
    m_appEdit.m_pGraphKeys = nullptr;
    m_appEdit.m_nGraphProperty = -1;
    // Turns on all particle types of the current template again, whatever the dialog left them at.
    // This works on the template that is current now, so it has to come after the selection has
    // been settled above.
    if (CEmitterType* type = CurrentTemplate())
        for (int i = 0; i < type->m_arrParticleTypes.GetSize(); ++i)
            static_cast<CEmParticleType*>(type->m_arrParticleTypes[i])->m_bEnabled = 1;
    // After OK in the manager the old rows may not match the library's folders any more, so the
    // folders' own open flags are used. Otherwise the folders are the same ones and the rows on
    // screen are asked.
    RebuildTree(bManager && ok);
    m_appSettings.m_bPreviewDirty = 1;
    // Cleared only after the tree is rebuilt, so that Manage cannot start a second manager while
    // the first one is still being wound up.
    m_bManagerRunning = 0;
    UpdateButton();
}

// ---- Commands --------------------------------------------------------------------------------

bool CLibraryTable::ObeyCommand(CommandT command, void* ioParam)
{
    // A menu place has the menu ID in the upper 16 bits and the item number in the lower ones. The
    // codes of four printable characters have at least 0x2020, or 8224, in the upper half, so they
    // cannot fall among the submenu IDs up to 1000.
    const int menu = static_cast<int>(command >> 16);
    if (menu == CQuickLoadMenu::kMenuID || (menu >= CQuickLoadMenu::kFirstSubmenuID && menu <= 1000))
    {
        QuickLoad(menu, static_cast<int>(command & 0xFFFF));
        return true;
    }
    if (IsQuickLoadCode(command))
    {
        // The items send their own codes; the model knows which menu and item each is.
        for (const CQuickLoadMenu::SMenu& m : CQuickLoadMenu::Get().Menus())
            for (size_t i = 0; i < m.arrItems.size(); ++i)
                if (static_cast<CommandT>(m.arrItems[i].nCommand) == command)
                {
                    QuickLoad(m.nID, static_cast<int>(i + 1));
                    return true;
                }
        // A quick-load code that no menu holds now is swallowed, so it does not travel on to the
        // commander above.
        return true;
    }
    // The contextual menu sends its item's place (menu ID x 65536 + item number, the own
    // menu's items counted two more); the menu bar and the keys send the item's own code.
    if (menu == kMenuID)
    {
        const LMenu* own = LMenu::Find(kMenuID);
        // Takes off the attachment's offset to get the place in the list of RegisterMenu. With an
        // offset of 2, item number 9 becomes 7, which is the element at index 6, Load Library...
        const int item = static_cast<int>(command & 0xFFFF) - CCMAttachment::kOwnMenuItemOffset;
        if (own == nullptr || item < 1 || item > own->CountItems())
            return true;
        const CommandT code = own->GetItems()[static_cast<size_t>(item - 1)].nCommand;
        // The item's own code is sent through this method once more, where it reaches the
        // comparisons below. A separator has no positive code and ends here, and the comparison
        // with command keeps an item from calling itself without end.
        return code > 0 && code != command ? ObeyCommand(code, ioParam) : true;
    }
    if (command == Code("ln12"))
        QApplication::beep();
    else if (command == Code("lprp"))
        DoPropertiesDialog();
    else if (command == Code("llib"))
        DoLoadLibrary();
    else if (command == Code("slib"))
        SaveLibraryAs();
    else if (command == Code("mang"))
        Manage();
    else if (command == Code("nwlf"))
        NewFolder();
    else if (command == Code("rnle"))
        RenameEmitter();
    else if (command == Code("rnlf"))
        RenameFolder();
    else if (command == Code("updT"))
        UpdateThumb(true);
    else if (command == Code("upAT"))
        UpdateAllThumbs();
    else if (command == Code("chUP") && m_appLinks.m_pMainFrame != nullptr)
        return m_appLinks.m_pMainFrame->ObeyCommand(command, ioParam);
    else
        return LCommander::ObeyCommand(command, ioParam);
    return true;
}

// While the stage plays, the library's own commands are greyed, in line with the clicks that are
// ignored then. The two dialogs also need a runner to have been set. Codes that are not this
// table's go to the base class.
void CLibraryTable::FindCommandStatus(CommandT command, SCommandStatus& status)
{
    const bool playing = m_appSettings.m_bPlaying != 0;
    if (IsQuickLoadCode(command))
    {
        status.bEnabled = true;
        return;
    }
    if (command == Code("ln12"))
    {
        // The menu's first line only shows the library's name, so it is disabled and its text is
        // replaced each time the menu asks, with at most 128 bytes of the name.
        status.bEnabled = false;
        status.strName = std::string(m_appLibrary.m_strLibraryName).substr(0, 128);
        return;
    }
    if (command == Code("lprp"))
        status.bEnabled = !playing && HasPropertiesDialog();
    else if (command == Code("mang"))
        status.bEnabled = !playing && HasManager();
    else if (command == Code("llib") || command == Code("slib") || command == Code("nwlf") ||
             command == Code("rnle") || command == Code("rnlf") || command == Code("updT") ||
             command == Code("upAT") || command == Code("chUP"))
        status.bEnabled = !playing;
    else
        LCommander::FindCommandStatus(command, status);
}

// Handles Command-M and Command-T while the table has the keys. Both count as handled even while
// playing, when they do nothing, so the key does not go on to another handler.
bool CLibraryTable::HandleTableKey(const SKeyEvent& key)
{
    if ((key.modifiers & kCommandKey) == 0)
        return false;
    if (key.nKey == Qt::Key_M)
    {
        if (!m_appSettings.m_bPlaying)
            Manage();
        return true;
    }
    if (key.nKey == Qt::Key_T)
    {
        UpdateThumb(true);
        return true;
    }
    return false;
}

// ---- The open dialog's preview ---------------------------------------------------------------

SLibraryPreview Lv_MakeLibraryPreview(const std::string& path, int width)
{
    SLibraryPreview preview;
    // Nine thumbnails fit across, so a width of 450 gives cells of 50. A width below 9, or a
    // negative one, gives 0, and then nothing is shown.
    preview.nCell = std::min(99, std::max(0, width) / 9);
    const int cell = preview.nCell;
    const LvThumbnailBlock block = Lv_ScanThumbnailFile(path);
    if (!block.IsUsable() || block.kind != LvThumbnailKind::kLibrary || cell <= 0)
        return preview;
    preview.bShown = true;
    preview.nCount = std::min(99, block.nIconCount);
    preview.nTextTop = cell;
    // Rounds up to whole rows: 20 thumbnails give (20 + 8) / 9 = 3, and 18 give 2.
    const int rows = (preview.nCount + 8) / 9;
    // Room for the thumbnails and, below the last full row, the two date lines.
    preview.image = QImage(9 * cell, (rows + 1) * cell + 40, QImage::Format_RGB32);
    preview.image.fill(Qt::white);
    QPainter painter(&preview.image);
    int x0 = 0, y0 = 0;
    for (int i = 0; i < preview.nCount; ++i)
    {
        QImage icon(CLibraryTable::kThumbSide, CLibraryTable::kThumbSide, QImage::Format_RGB32);
        const std::uint8_t* src = block.arrPixels.data() + static_cast<size_t>(i) * kThumbIconBytes;
        for (int y = 0; y < CLibraryTable::kThumbSide; ++y)
        {
            auto* dst = reinterpret_cast<QRgb*>(icon.scanLine(y));
            for (int x = 0; x < CLibraryTable::kThumbSide; ++x)
            {
                const std::uint8_t* p = src + (y * CLibraryTable::kThumbSide + x) * 4;
                dst[x] = qRgb(p[2], p[1], p[0]);
            }
        }
        painter.drawImage(QRect(x0, y0, cell, cell), icon);
        // After the ninth cell the next row begins and the text moves down with it. With cells of
        // 50, 20 thumbnails wrap twice and put nTextTop at 150, right below the third row. 18
        // thumbnails also wrap twice, so the text leaves one empty row, for which the image height
        // has its extra row.
        x0 += cell;
        if (x0 >= 9 * cell)
        {
            x0 = 0;
            y0 += cell;
            preview.nTextTop += cell;
        }
    }
    struct statx sx
    {
    };
    // If the file's times cannot be read, the preview is still shown, only without the date lines.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0)
    {
        // The first line lies 16 below the thumbnails and the second 31. Without a birth time the
        // Modified line takes the first place, so no gap is left above it.
        int y = preview.nTextTop + 16;
        painter.setPen(Qt::black);
        // Only a file system that keeps the birth time says when the file was made.
        if ((sx.stx_mask & STATX_BTIME) != 0)
        {
            preview.arrLines.push_back(" Created: " +
                                       LocalDate(static_cast<std::time_t>(sx.stx_btime.tv_sec)));
            preview.arrLineY.push_back(y);
            painter.drawText(20, y, QString::fromStdString(preview.arrLines.back()));
            y = preview.nTextTop + 31;
        }
        preview.arrLines.push_back(" Modified: " + LocalDate(static_cast<std::time_t>(sx.stx_mtime.tv_sec)));
        preview.arrLineY.push_back(y);
        painter.drawText(20, y, QString::fromStdString(preview.arrLines.back()));
    }
    return preview;
}

// Adapts the library preview to the file chooser. The dates are already painted into the image, so
// the separate text is cleared. False means that the file has no usable library thumbnails.
bool CLibraryTable::LibraryPreview(const std::string& path, SFilePreview& outPreview)
{
    SLibraryPreview preview = Lv_MakeLibraryPreview(path, kLibraryPreviewWidth);
    if (!preview.bShown)
        return false;
    outPreview.image = preview.image;
    outPreview.strText.clear();
    return true;
}

// ---- The library button ----------------------------------------------------------------------

std::string CLibraryButton::GetNameText() const
{
    // The button may ask for its text before the globals exist, and then it gets an empty name.
    return Lv_GlobalExists() ? std::string(m_appLibrary.m_strLibraryName) : std::string();
}

// The table is the pane that FinishCreateSelf set as the one below. The click goes through
// DoLoadLibrary, so it asks about unsaved changes just as the menu command does.
void CLibraryButton::Clicked()
{
    auto* table = dynamic_cast<CLibraryTable*>(GetPaneBelow());
    if (table != nullptr && !m_appSettings.m_bPlaying)
        table->DoLoadLibrary();
}
