/*
 * Shows the object hierarchy as a table of rows and links it to the stage, main window, undo
 * buffer and name button. The rows and the selection logic live in m_tree; this class passes it
 * clicks, drops, renames and commands, and serves as its host for whatever reaches other windows.
 * The same class also serves dialogs and the library tree, where m_bDialogMode and m_bLibraryTree
 * switch off or replace the main window's behaviour. A stage must be bound, through
 * SetMainWindowPtr, SetStage or the first RebuildTree, before import, export or undo do anything.
 */
#include "CTreeTable.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "CBlocker.h"
#include "CDeflector.h"
#include "CCMAttachment.h"
#include "CDialog.h"
#include "CForce.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CGlowmoteDoc.h"
#include "CKeyframeTransfer.h"
#include "CLayer.h"
#include "CLayerTable.h"
#include "CLibraryTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CStageModel.h"
#include "CStageView.h"
#include "CSuperEmitterListDlg.h"
#include "CUndoBuffer.h"
#include "LMenu.h"
#include "LView.h"
#include "UTextTraits.h"

using namespace LvTreeKind;

namespace
{
constexpr int kRowHeight = 15;
constexpr int kFirstIndent = 16;
constexpr int kLevelIndent = 16;

// The row icons 1000-1032: a shape and a colour each, drawn into the 16 x 16 icon place.
enum class EIconShape
{
    Layers,
    Star,
    SuperStar,
    Bar,
    Box,
    Arrows,
    Dot,
    Folder,
    Curve,
    Diamond,
    Ring,
};
struct SIcon
{
    int nID;
    EIconShape shape;
    QRgb colour;
};
constexpr QRgb kGrey = 0xffa8a8a8;
// DrawIcon searches this table by ID, so the entries need no order. An ID without an entry, such
// as 1008, draws nothing.
constexpr SIcon ICONS[] = {
    {1000, EIconShape::Layers, 0xff3f6fb5},    {1001, EIconShape::Star, 0xffe08a1e},
    {1002, EIconShape::Bar, 0xff2e8b57},       {1003, EIconShape::Curve, 0xff5a5ad0},
    {1004, EIconShape::Curve, 0xffc04080},     {1005, EIconShape::Dot, 0xffc04080},
    {1006, EIconShape::Curve, 0xff2a9d8f},     {1007, EIconShape::Curve, 0xff8a6d3b},
    {1009, EIconShape::Curve, 0xffb05a30},     {1010, EIconShape::Diamond, 0xff5a5ad0},
    {1011, EIconShape::Curve, 0xff7b3fa0},     {1012, EIconShape::Folder, 0xffd9a43a},
    {1013, EIconShape::Ring, 0xff404040},      {1014, EIconShape::Box, 0xff3a8a3a},
    {1015, EIconShape::Box, 0xffb03030},       {1016, EIconShape::Arrows, 0xff2f7fb0},
    {1017, EIconShape::Arrows, 0xff3f6fb5},    {1018, EIconShape::Ring, 0xff3f6fb5},
    {1019, EIconShape::Star, kGrey},           {1020, EIconShape::Curve, kGrey},
    {1021, EIconShape::Curve, kGrey},          {1022, EIconShape::Dot, kGrey},
    {1023, EIconShape::Folder, kGrey},         {1024, EIconShape::Ring, kGrey},
    {1025, EIconShape::SuperStar, 0xffd0501e}, {1026, EIconShape::Star, 0xffd07f1e},
    {1027, EIconShape::SuperStar, kGrey},      {1028, EIconShape::Star, kGrey},
    {1029, EIconShape::Curve, 0xffd07f1e},     {1030, EIconShape::Curve, 0xffb06a1e},
    {1031, EIconShape::Curve, 0xff906a1e},     {1032, EIconShape::Curve, kGrey},
};

void DrawIcon(QPainter& p, int id, const QRect& r)
{
    const SIcon* icon = nullptr;
    for (const SIcon& i : ICONS)
        if (i.nID == id)
            icon = &i;
    if (icon == nullptr)
        return;
    // The pen, brush and antialiasing set here must not leak out, as DrawCell goes on to draw the
    // row's text with the same painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = QColor::fromRgba(icon->colour);
    p.setPen(QPen(c.darker(140), 1));
    p.setBrush(c);
    // A 16 x 16 icon place leaves 12 x 12 for the shape; the sizes below are chosen for that.
    const QRectF f = QRectF(r).adjusted(2, 2, -2, -2);
    switch (icon->shape)
    {
    case EIconShape::Layers:
        // Two 9 x 6 sheets in the 12 x 12 area, the second shifted by 3 and 4 and drawn last, so
        // it covers a corner of the first.
        p.drawRect(QRectF(f.left(), f.top() + 1, f.width() - 3, 6));
        p.drawRect(QRectF(f.left() + 3, f.top() + 5, f.width() - 3, 6));
        break;
    case EIconShape::Star:
    case EIconShape::SuperStar: {
        QPainterPath star;
        const QPointF ctr = f.center();
        // Ten corners, 36 degrees apart, alternate between the outer and the inner radius: 6 and
        // 2.4 for a width of 12. The first angle is -90 degrees, which points up because y grows
        // downwards.
        for (int k = 0; k < 10; ++k)
        {
            const double a = 3.14159265 / 5 * k - 3.14159265 / 2;
            const double rad = k % 2 == 0 ? f.width() / 2 : f.width() / 5;
            const QPointF pt(ctr.x() + rad * std::cos(a), ctr.y() + rad * std::sin(a));
            k == 0 ? star.moveTo(pt) : star.lineTo(pt);
        }
        star.closeSubpath();
        p.drawPath(star);
        // The small dot at the upper right is all that tells a super emitter's star from a plain
        // one, apart from the colour.
        if (icon->shape == EIconShape::SuperStar)
            p.drawEllipse(QRectF(f.right() - 3, f.top(), 4, 4));
        break;
    }
    case EIconShape::Bar:
        p.drawRect(QRectF(f.left(), f.center().y() - 2, f.width(), 4));
        break;
    case EIconShape::Box:
        p.drawRect(f.adjusted(1, 1, -1, -1));
        break;
    case EIconShape::Arrows:
        p.drawLine(QPointF(f.left(), f.center().y()), QPointF(f.right(), f.center().y()));
        p.drawLine(QPointF(f.center().x(), f.top()), QPointF(f.center().x(), f.bottom()));
        p.drawEllipse(f.center(), 2, 2);
        break;
    case EIconShape::Dot:
        p.drawEllipse(f.center(), 4, 4);
        break;
    case EIconShape::Folder:
        p.drawRect(QRectF(f.left(), f.top() + 3, f.width(), f.height() - 3));
        p.drawRect(QRectF(f.left(), f.top() + 1, f.width() / 2, 2));
        break;
    case EIconShape::Curve: {
        QPainterPath curve;
        curve.moveTo(f.left(), f.bottom());
        curve.cubicTo(f.left() + 4, f.top() - 2, f.right() - 4, f.bottom() + 2, f.right(), f.top());
        // With a brush set, drawPath would fill the area between the open curve and its chord, so
        // only the pen is left on.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, 2));
        p.drawPath(curve);
        break;
    }
    case EIconShape::Diamond: {
        QPolygonF d;
        d << QPointF(f.center().x(), f.top()) << QPointF(f.right(), f.center().y())
          << QPointF(f.center().x(), f.bottom()) << QPointF(f.left(), f.center().y());
        p.drawPolygon(d);
        break;
    }
    case EIconShape::Ring:
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, 2));
        p.drawEllipse(f.center(), 4, 4);
        break;
    }
    p.restore();
}

QFont RowFont()
{
    QFont font = UTextTraits::Get(130).font;
    // Rows are 15 pixels high: the text must fit whatever the system font is.
    font.setPixelSize(11);
    return font;
}
} // namespace

void Lv_DrawTreeIcon(QPainter& painter, int id, const QRect& rect)
{
    DrawIcon(painter, id, rect);
}

QFont Lv_TreeRowFont()
{
    return RowFont();
}

// ---- The undo buffer's view of the windows -------------------------------------------------

class CTreeTable::CUndoHost : public IUndoHost
{
public:
    // The tree owns this host through m_pUndoHost, so the reference stays valid for as long as the
    // host exists.
    explicit CUndoHost(CTreeTable& tree) : m_tree(tree) {}
    void RebuildTree() override { m_tree.RebuildTree(); }
    void DoSelect() override { m_tree.DoSelect(); }
    // Any negative code is folded into -1 before it reaches the tree.
    void SelectLayer(int layer, int code) override { m_tree.SelectLayer(layer, code < 0 ? -1 : code); }
    void CheckCurrentOnlyStatus() override { m_tree.CheckCurrentOnlyStatus(); }
    void SetModified() override { m_tree.SetModified(); }
    void UpdateToolbarButtons() override { m_tree.UpdateToolbarButtons(); }
    void RedrawStage() override { m_tree.RedrawStage(); }

private:
    CTreeTable& m_tree;
};

// ---- Tree ---------------------------------------------------------------------------------

CTreeTable::CTreeTable(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : LHierarchyCommander(spec, super, superCommander), m_tree(Rows(), m_app)
{
    SetRowGeometry(kRowHeight, kFirstIndent, kLevelIndent);
    SetFlavor(kMainFlavor);
    // The model calls back through this pointer for everything outside the rows; the destructor
    // takes it away again.
    m_tree.SetHost(this);
    SetNameHilite(true);
    // Set here already, because FinishCreateSelf reads the flag to decide on the menu and the name
    // button.
    if ((spec.nFlags & kFlagInDialog) != 0)
        m_tree.m_bDialogMode = 1;
}

CTreeTable::~CTreeTable()
{
    // m_tree is destroyed only after this body has run, so it must lose its pointer to the table
    // that is being taken down.
    m_tree.SetHost(nullptr);
}

void CTreeTable::FinishCreateSelf()
{
    LHierarchyCommander::FinishCreateSelf();
    // Only the main window's tree gets a context menu, and only if the menu resource is there. The
    // click selector picks the row under the pointer first, so the menu's commands apply to that
    // row.
    if (!m_tree.m_bDialogMode && LMenu::Find(LvTreeCommand::kTreeMenu) != nullptr)
    {
        auto menu = std::make_unique<CCMAttachment>();
        menu->SetMenuID(LvTreeCommand::kTreeMenu);
        menu->SetCommandTarget(this);
        menu->SetClickSelector([this](QPoint local) { ContextClickAt(local); });
        AddAttachment(menu.release());
    }
    // The main window's tree carries the name button above it, in the same holder.
    LView* holder = GetSuperView();
    // The lookup by ID keeps a holder from getting a second name button.
    if (holder == nullptr || m_tree.m_bDialogMode ||
        holder->FindPaneByID(CHierarchyButton::kPaneID) != nullptr)
        return;
    auto* button = new CHierarchyButton(
        LvMakePaneSpec(CHierarchyButton::class_ID, CHierarchyButton::kPaneID, QRect(), "no object selected"),
        holder);
    // The button has no other link to the tree: GetNameText and Clicked both reach it through the
    // pane below.
    button->SetPaneBelow(this);
    button->Arrange();
}

void CTreeTable::ResizeFrameBy(int dw, int dh, bool bRefresh)
{
    LHierarchyCommander::ResizeFrameBy(dw, dh, bRefresh);
    // The button is placed relative to the tree, so each change of the tree's size has to arrange
    // it again.
    CNameButton::ArrangeIn(GetSuperView(), CHierarchyButton::kPaneID);
}

void CTreeTable::SetDialogMode(bool libraryTree)
{
    // FinishCreateSelf adds the menu and the name button according to this flag, so a call made
    // after it does not take them away. The flavor replaces the kMainFlavor set by the
    // constructor.
    m_tree.m_bDialogMode = 1;
    m_tree.m_bLibraryTree = libraryTree ? 1 : 0;
    SetFlavor(kDialogFlavor);
}

void CTreeTable::SetStage(CStageView* stage)
{
    m_pStage = stage;
    // Both links change together: m_pStage is the view to redraw, while the tree works on that
    // view's model. A null stage unbinds both.
    m_tree.SetStage(stage != nullptr ? &stage->GetModel() : nullptr);
}

void CTreeTable::SetMainWindowPtr(CMainFrame* frame)
{
    // A null frame stands for the program's main window; only when that is missing too does the
    // call throw.
    m_pMainFrame = frame != nullptr ? frame : mainWindow;
    if (m_pMainFrame == nullptr)
        throw LException(err_NilPointer, "main window");
    SetStage(m_pMainFrame->FindRequiredPane<CStageView>(kPaneStage));
    // The flag is up for this rebuild only, so that filling the rows while binding does not count
    // as a selection.
    m_tree.m_bSuppressSelect = 1;
    RebuildTree();
    m_tree.m_bSuppressSelect = 0;
}

void CTreeTable::RebuildTree()
{
    // A tree that was never given its frame binds itself to the main window at the first rebuild
    // after that window exists. Dialog trees are left out, because their stage is set by whoever
    // opens them.
    if (m_pMainFrame == nullptr && !m_tree.m_bDialogMode && mainWindow != nullptr)
    {
        m_pMainFrame = mainWindow;
        SetStage(m_pMainFrame->FindRequiredPane<CStageView>(kPaneStage));
    }
    RebuildRows([this] { m_tree.RebuildTree(); });
}

QFont CTreeTable::GetRowFont() const
{
    return RowFont();
}

QImage CTreeTable::TemplateThumb(const STableItem& item) const
{
    // In the library tree, item.layer is the index of an emitter group and item.object that of a
    // type within it. An empty image is a normal result: DrawCell then falls back to the drawn
    // icon.
    if (!CLvGlobal::Exists() || item.layer < 0 || item.layer >= m_app.m_arrEmitterGroups.GetSize())
        return {};
    const CEmitterType* type =
        static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[item.layer])->GetEmitterType(item.object);
    return type != nullptr ? CLibraryTable::TemplatePicture(*type) : QImage();
}

void CTreeTable::DrawCell(QPainter& painter, int wideOpen, const QRect& cell)
{
    const CStageModel* model = m_tree.GetStage();
    // Rows refer to stage objects by index, so nothing is drawn while the stage is still loading.
    if (m_bNoDraw || (model != nullptr && model->m_bLoading))
        return;
    STableItem item;
    if (!m_tree.GetItem(wideOpen, item))
        return;
    const QRect icon = GetIconRect(wideOpen);
    const QImage thumb =
        m_tree.m_bLibraryTree && item.kind == LvTreeKind::kEmitter ? TemplateThumb(item) : QImage();
    if (!thumb.isNull())
        painter.drawImage(icon, thumb);
    else
        DrawIcon(painter, m_tree.IconOf(item), icon);
    // The edit field stands in the place of the name, so a row being renamed gets its icon only.
    if (wideOpen == GetEditRow())
        return;
    painter.setFont(RowFont());
    // QRect::right() is the last pixel inside the icon. For an icon at 16 to 31 the text starts at
    // 31 + 1 + 4 = 36, four pixels clear of it.
    DrawRowText(painter, wideOpen, cell, icon.right() + 1 + 4, item.GetName());
}

void CTreeTable::SelectionChanged()
{
    m_tree.SelectionChanged();
    Refresh();
}

// First half of a click. The flag raised here stays up while the selection is applied through
// SelectionChanged, and ClickCell or ContextClickCell drops it afterwards, so this must run before
// either of them.
void CTreeTable::BeginRowClick(int wideOpen, int clickCount, std::uint16_t)
{
    // A person's click on a row means that object alone, whatever else the stage had selected
    // (with a modifier too: the tree shows one row, so it can only ever mean one object). A
    // selection shown from the stage adds to the stage's own instead.
    m_tree.m_bUserClick = 1;
    // The row already selected is not selected anew, yet the click still means its object alone.
    if (clickCount == 1 && !m_tree.m_bDialogMode && wideOpen == Rows().GetSelected())
        m_tree.DoSelect();
}

void CTreeTable::ClickCell(int wideOpen, QPoint local, int clickCount, std::uint16_t)
{
    // Whatever the click selected has been applied; a click that applied nothing (a layer row
    // remembering no object) must not make the stage's next selection exclusive.
    m_tree.m_bUserClick = 0;
    LCommander::SwitchTarget(this);
    // Returning here keeps the second click of a double click from toggling the visible flags when
    // it lands on the icon.
    if (clickCount == 2)
    {
        EditTableItem(wideOpen);
        return;
    }
    // The icon place, right and bottom edges included, toggles the visible flags.
    const QRect icon = GetIconRect(wideOpen).adjusted(0, 0, 1, 1);
    // An icon at 16 to 31 accepts clicks from 16 to 32. The position is tested first because
    // ToggleVisible changes the row; when it returns false there is nothing to redraw.
    if (icon.contains(local) && m_tree.ToggleVisible(wideOpen))
    {
        Refresh();
        if (!m_tree.m_bDialogMode)
            RedrawStage();
    }
}

void CTreeTable::ContextClickCell(int)
{
    // As after a click: the row has been applied as the person's choice alone, and the tree's
    // commands answer the menu.
    m_tree.m_bUserClick = 0;
    LCommander::SwitchTarget(this);
}

void CTreeTable::ReceiveDragItem(const QByteArray&, QPoint)
{
    // The drop line is read before ClearDropLine resets it. The dragged bytes are not used:
    // m_nDragRow already names the source row, so the move stays within this tree.
    const int line = GetDropLine();
    m_tree.ReceiveDrop(m_nDragRow, line);
    ClearDropLine();
}

// ---- Renaming -----------------------------------------------------------------------------

void CTreeTable::EditTableItem(int wideOpen)
{
    STableItem item;
    // Only rows whose editable field is exactly 1 can be renamed; for the others a double click
    // does nothing more.
    if (!m_tree.GetItem(wideOpen, item) || item.editable != 1)
        return;
    if (LInPlaceEditField* field = BeginInPlaceEdit(wideOpen, item.GetName(), kMaxName))
        field->setFont(RowFont());
}

void CTreeTable::RenameRow(int wideOpen, const std::string& text)
{
    m_tree.StopInPlaceEdit(wideOpen, text);
}

// ---- Commands -----------------------------------------------------------------------------

bool CTreeTable::ObeyCommand(CommandT command, void* ioParam)
{
    // The model is asked first, and only a command it does not take goes on to LCommander.
    // FindCommandStatus follows the same order, so a command is enabled by the same side that
    // carries it out.
    if (m_tree.ObeyCommand(command))
        return true;
    return LCommander::ObeyCommand(command, ioParam);
}

void CTreeTable::FindCommandStatus(CommandT command, SCommandStatus& status)
{
    const STreeCommandStatus st = m_tree.FindCommandStatus(command);
    if (!st.bKnown)
    {
        LCommander::FindCommandStatus(command, status);
        return;
    }
    // The model knows nothing of menu marks, so its checked state is translated into the mark
    // character here.
    status.bEnabled = st.bEnabled;
    status.bUsesMark = st.bUsesMark;
    status.nMark = st.bChecked ? kCheckMarkChar : kNoMarkChar;
}

bool CTreeTable::IsStageCommandAvailable(CommandT command) const
{
    // These four run directly on m_pStage in DoStageCommand, so a bound stage is all they need.
    if (command == LvTreeCommand::kCut || command == LvTreeCommand::kCopy ||
        command == LvTreeCommand::kPaste || command == LvTreeCommand::kRename)
        return m_pStage != nullptr;
    if (command == LvTreeCommand::kProperties)
    {
        // The stage's own Properties item knows which dialogs are there.
        SCommandStatus status;
        if (m_pMainFrame != nullptr && m_pMainFrame->GetStage() != nullptr)
            m_pMainFrame->GetStage()->FindCommandStatus(LvFourCC("prop"), status);
        return status.bEnabled;
    }
    return command == LvTreeCommand::kImport || command == LvTreeCommand::kExport;
}

// The result tells the model whether the command was taken. A command whose target is null fails
// its test and falls through to false: kCopy without m_pStage matches no branch. Import and export
// return true even without a stage, since both simply return early then.
bool CTreeTable::DoStageCommand(CommandT command)
{
    if (command == LvTreeCommand::kImport)
        Import();
    else if (command == LvTreeCommand::kExport)
        Export();
    else if (command == LvTreeCommand::kDelete && m_pMainFrame != nullptr)
        m_pMainFrame->EditEmitterDelete();
    else if (command == LvTreeCommand::kProperties && m_pMainFrame != nullptr &&
             m_pMainFrame->GetStage() != nullptr)
        m_pMainFrame->GetStage()->DoPropertiesDialog();
    else if (command == LvTreeCommand::kCut && m_pStage != nullptr)
        m_pStage->OnEditCut();
    else if (command == LvTreeCommand::kCopy && m_pStage != nullptr)
        m_pStage->OnEditCopy();
    else if (command == LvTreeCommand::kPaste && m_pStage != nullptr)
        m_pStage->OnEditPaste();
    else if (command == LvTreeCommand::kRename && m_pStage != nullptr)
        m_pStage->DoRename();
    else
        return false;
    return true;
}

bool CTreeTable::LockAspect(CEmitter* emitter, int toY, int particleType, int freeType)
{
    // Locking the aspect is the main window's work, so a tree without one reports false and
    // changes nothing.
    if (m_pMainFrame == nullptr)
        return false;
    m_pMainFrame->LockAspect(emitter, toY, particleType, freeType);
    return true;
}

bool CTreeTable::ChooseSuperEmitter(int& emitter, int& layer)
{
    // A function set here takes the place of the dialog and must keep to the same contract: fill
    // both indices and return false on cancel.
    if (m_fnChooseSuper)
        return m_fnChooseSuper(emitter, layer);
    return CSuperEmitterListDlg::Choose(this, m_tree.GetStage(), emitter, layer);
}

// Gives the keyframe transfer its way back to this tree. The functions capture this, so the host
// must not outlive the tree; Import and Export build a new one for each call.
SKeyTransferHost CTreeTable::MakeTransferHost()
{
    SKeyTransferHost host;
    host.pCommander = this;
    host.recordUndo = [this](const SKeyTarget& target, const SKeyUndoRecord& record, bool bAfter) {
        CUndoBuffer* undo = GetUndoBuffer();
        // Without a stage there is no buffer, and the record is dropped.
        if (undo == nullptr)
            return;
        const CLvString name(record.pStepName);
        // An after record joins the before record's step.
        const int stepStart = 1;
        // eKind decides how pObject is cast, without a check at run time, so the kind and the
        // object's real type must agree. A new kind needs its own case here, or its import leaves
        // no undo record.
        switch (target.eKind)
        {
        // Angle and offset belong to the layer itself and share one call, which takes no step
        // start; the action and index in the record tell them apart.
        case EKeyTargetKind::kLayerAngle:
        case EKeyTargetKind::kLayerOffset:
            undo->SaveLayerForUndo(target.pLayer, record.nAction, target.nIndex, name);
            break;
        case EKeyTargetKind::kEmitter:
            undo->SaveEmitterForUndo(static_cast<CEmitter*>(target.pObject), record.nAction, target.nIndex,
                                     stepStart, name);
            break;
        case EKeyTargetKind::kDeflector:
            undo->SaveDeflectorForUndo(static_cast<CDeflector*>(target.pObject), record.nAction,
                                       target.nIndex, stepStart, name);
            break;
        case EKeyTargetKind::kBlocker:
            undo->SaveBlockerForUndo(static_cast<CBlocker*>(target.pObject), record.nAction, target.nIndex,
                                     stepStart, name);
            break;
        case EKeyTargetKind::kForce:
            undo->SaveForceForUndo(static_cast<CForce*>(target.pObject), record.nAction, target.nIndex,
                                   stepStart, name);
            break;
        case EKeyTargetKind::kNone:
            break;
        }
        (void)bAfter;
    };
    host.importDone = [this] {
        SetModified();
        RedrawStage();
        // Applies the selected row again after the import, so that what depends on the selection
        // is worked out from the new keys.
        m_tree.DoSelect();
    };
    return host;
}

namespace
{
// Works out which object's keys to transfer. Angle and offset rows ask for the layer's own keys;
// with any other row, or none, both flags are false and FindTarget goes by the stage alone. The
// stage is dereferenced, so callers must check it for null first, as Import and Export do.
SKeyTarget SelectedTarget(CHierarchyTree& tree, const LHierarchyRows& rows)
{
    STableItem item;
    const bool have = tree.GetItem(rows.GetSelected(), item);
    return CKeyframeTransfer::FindTarget(*tree.GetStage(), have && item.kind == kAngle,
                                         have && item.kind == kOffset);
}
} // namespace

void CTreeTable::Import()
{
    if (m_tree.GetStage() == nullptr)
        return;
    CKeyframeTransfer::Import(*m_tree.GetStage(), SelectedTarget(m_tree, Rows()), MakeTransferHost());
}

void CTreeTable::Export()
{
    if (m_tree.GetStage() == nullptr)
        return;
    CKeyframeTransfer::Export(*m_tree.GetStage(), SelectedTarget(m_tree, Rows()), MakeTransferHost());
}

// ---- Host ---------------------------------------------------------------------------------

void CTreeTable::SelectionShown(int wideOpen)
{
    // The way back from a selection made on the stage: the model names the row and the table shows
    // it as selected.
    ShowSelectedRow(wideOpen);
}

void CTreeTable::RedrawStage()
{
    if (m_pStage != nullptr)
        m_pStage->RedrawWindow();
}

void CTreeTable::RefreshStage()
{
    if (m_pStage != nullptr)
        m_pStage->Refresh();
}

bool CTreeTable::GetShowOffsetPath() const
{
    // Without a stage both path queries answer false and SetShowPaths does nothing, so the model
    // needs no check of its own.
    return m_pStage != nullptr && m_pStage->m_bShowOffsetPath != 0;
}

bool CTreeTable::GetShowAnglePath() const
{
    return m_pStage != nullptr && m_pStage->m_bShowAnglePath != 0;
}

void CTreeTable::SetShowPaths(bool offset, bool angle)
{
    if (m_pStage == nullptr)
        return;
    m_pStage->m_bShowOffsetPath = offset ? 1 : 0;
    m_pStage->m_bShowAnglePath = angle ? 1 : 0;
}

void CTreeTable::SetOffsetRowSelected(bool selected)
{
    if (m_pStage != nullptr)
        m_pStage->m_bOffsetRowSelected = selected ? 1 : 0;
}

void CTreeTable::CheckCurrentOnlyStatus()
{
    if (m_pMainFrame != nullptr)
        if (CLayerTable* layers = m_pMainFrame->GetLayers())
        {
            // The status is worked out before the refresh, so that the layer table is repainted
            // with the new state.
            layers->CheckCurrentOnlyStatus();
            layers->Refresh();
        }
}

void CTreeTable::AfterClickLayer()
{
    if (m_pMainFrame != nullptr)
        if (CLayerTable* layers = m_pMainFrame->GetLayers())
            layers->AfterClickLayer();
}

// The offset row's selection disables the add and clipboard buttons; the buttons must show it
// now, not at the next command.
void CTreeTable::UpdateToolbarButtons()
{
    // Goes by the window the tree sits in, not by m_pMainFrame: within a dialog the cast gives
    // null and no toolbar is touched.
    if (auto* frame = dynamic_cast<CMainFrame*>(GetWindow()))
        frame->UpdateToolbarButtons();
}

void CTreeTable::UpdateNameButton()
{
    if (GetSuperView() != nullptr)
        if (auto* button =
                dynamic_cast<CHierarchyButton*>(GetSuperView()->FindPaneByID(CHierarchyButton::kPaneID)))
            button->UpdateText();
}

void CTreeTable::SetModified()
{
    // Marks the project document. Changes to the library go through SetLibraryModified, which sets
    // the frame's flag and leaves the document alone.
    if (CLvGlobal::Exists() && m_app.m_pDoc != nullptr)
        m_app.m_pDoc->SetModifiedFlag(1);
}

void CTreeTable::SetLibraryModified()
{
    // The emitter dialog's tree has no main window of its own; the library is the program's.
    CMainFrame* frame =
        m_pMainFrame != nullptr ? m_pMainFrame : (CLvGlobal::Exists() ? m_app.m_pMainFrame : nullptr);
    if (frame != nullptr)
        frame->m_bLibraryModified = 1;
}

// The buffer is made at the first call and again when the stage has changed. Callers should ask
// each time instead of keeping the pointer, as it dies when a buffer for another stage replaces
// it.
CUndoBuffer* CTreeTable::GetUndoBuffer()
{
    CStageModel* stage = m_tree.GetStage();
    if (stage == nullptr)
        return nullptr;
    // The buffer keeps nothing of its own (the records are the global state's), so one per
    // stage the tree is bound to serves.
    if (m_pUndo == nullptr || m_pUndoStage != stage)
    {
        // The host comes first because the buffer is constructed with a reference to it.
        m_pUndoHost = std::make_unique<CUndoHost>(*this);
        m_pUndo = std::make_unique<CUndoBuffer>(m_app, *stage, *m_pUndoHost);
        m_pUndoStage = stage;
    }
    return m_pUndo.get();
}

// ---- Name button --------------------------------------------------------------------------

std::string CHierarchyButton::GetNameText() const
{
    // Both a missing pane below and one that is not a tree give the same text the button was
    // created with.
    auto* tree = dynamic_cast<CTreeTable*>(GetPaneBelow());
    return tree != nullptr ? tree->Tree().NameButtonText() : std::string("no object selected");
}

void CHierarchyButton::Clicked()
{
    auto* tree = dynamic_cast<CTreeTable*>(GetPaneBelow());
    if (tree == nullptr)
        return;
    const CStageModel* stage = tree->Tree().GetStage();
    // An index of -1 means no current object of that kind. The click is ignored only when all four
    // are -1; a current force at index 0, for instance, is enough to go on.
    if (stage == nullptr || (stage->m_nCurEmitter == -1 && stage->m_nCurDeflector == -1 &&
                             stage->m_nCurBlocker == -1 && stage->m_nCurForce == -1))
        return;
    // Counts the attempts that got past the checks, whatever DoStageCommand returns.
    ++m_nDialogsOpened;
    tree->DoStageCommand(LvTreeCommand::kProperties);
}
