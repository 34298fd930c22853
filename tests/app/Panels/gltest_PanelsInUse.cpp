// The panels as a person uses them on the shown main window: the library panel's menu opening
// the library manager, the layers panel showing the layer chosen in the hierarchy at once,
// the undo history kept through a layer reorder (and said to go before a project scaling),
// the hierarchy showing what an undo put back, the emitter dialog's library tree taking a
// drop and drawing thumbnails, and the manager's library folders kept for the next run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "CDialog.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterPropsDlg.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CForcePropertiesDlg.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLayerPropsDlg.h"
#include "CLayerTable.h"
#include "CLibraryListTree.h"
#include "CLibraryManagerDlg.h"
#include "CLibraryTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CScaleProjectDlg.h"
#include "CStageView.h"
#include "CSuperEmitterListDlg.h"
#include "CTreeTable.h"
#include "CUndoBuffer.h"
#include "LControls.h"
#include "LDialogBox.h"
#include "UModalScript.h"
#include "support_ContextMenu.h"
#include "support_DemoWindow.h"
#include "support_QtApp.h"
#include "support_qt.h"
#include "support_app.h"

namespace fs = std::filesystem;
using namespace LvTreeKind;
using LvTreeCommand::kTreeMenu;

namespace
{
// Takes a four-character code: with its closing zero the literal fills an array of five, so a code
// of another length does not compile.
constexpr PaneIDT InUsePane(const char (&code)[5])
{
    return static_cast<PaneIDT>(LvFourCC(code));
}

// One row as the tree holds it, for comparing a shown tree with one built afresh.
using SRow = std::tuple<std::string, int, int, int, int, int>;
// Rows are numbered from 1 to the count inclusive. The tree supplies each row's contents and the
// row set supplies the count, so the two arguments must belong together. A tuple compares all six
// values, so a right name pointing at the wrong object still counts as a difference.
std::vector<SRow> RowsOf(const CHierarchyTree& tree, const LHierarchyRows& rows)
{
    std::vector<SRow> out;
    for (int r = 1; r <= rows.CountAllRows(); ++r)
    {
        STableItem it;
        tree.GetItem(r, it);
        out.emplace_back(it.GetName(), it.kind, it.layer, it.object, it.subObject, it.subSubObject);
    }
    return out;
}

// The first byte where two archives differ, -1 for none.
long FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    // Only the common length is compared byte by byte. If one archive is the start of the other,
    // the answer is the shorter length: {1, 2, 3} against {1, 2} gives 2, while {1, 9} against {1,
    // 2} gives 1.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// Sums each channel over the whole image and divides once at the end, dropping the fraction: one
// pixel with red 255 and one with red 0 give red 127.
QColor MeanColour(const QImage& image)
{
    long r = 0, g = 0, b = 0;
    // At least 1, so an image without pixels gives black instead of a division by zero.
    const long n = std::max(1LL, static_cast<long long>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb p = image.pixel(x, y);
            r += qRed(p), g += qGreen(p), b += qBlue(p);
        }
    return QColor(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
}

// A menu bar item chosen with the pointer: a click on the menu's title, then on the item.
void ChooseFromMenuBar(const QString& menuTitle, const QString& itemText)
{
    // The bar is searched for from the top-level window, not from the main window's own widget. A
    // failed ASSERT in this helper leaves only the helper; the calling test goes on after it.
    auto* bar = mainWindow->GetWidget()->window()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* title = nullptr;
    // The & that marks a shortcut letter is taken out of a copy of the text, so callers pass
    // titles as they read on screen.
    for (QAction* a : bar->actions())
        if (a->text().remove('&') == menuTitle)
            title = a;
    ASSERT_NE(title, nullptr) << menuTitle.toStdString();
    // Item numbers count from 1 over all the menu's actions, separators included, so 0 is free to
    // mean "not found". The action at index 4 gives number 5.
    int number = 0;
    for (int i = 0; i < title->menu()->actions().size(); ++i)
        if (title->menu()->actions()[i]->text().remove('&') == itemText)
            number = i + 1;
    ASSERT_NE(number, 0) << itemText.toStdString();
    // The click that opens the menu is passed as a function, so that LvPopupClick makes it and can
    // then choose from the menu that comes up.
    const SMenuClick click = LvPopupClick(
        [&] { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center()); }, {number});
    ASSERT_TRUE(click.bClicked) << itemText.toStdString();
}

// Fixture for the tests on the shown demo window. Its helpers act through clicks, keys and menus
// where they can, and read results straight from the model, so a test compares what the user did
// with what the scene holds.
class PanelsInUse : public DemoWindowTest
{
protected:
    PanelsInUse() : DemoWindowTest({.bShow = true, .bClearUndo = true, .bEmitterDialogs = true}) {}
    void SetUp() override
    {
        // A skip or fatal failure in the base class returns only from the base SetUp. It is
        // checked here because the lines after it use mainWindow, which may not be there then.
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pTree = mainWindow->GetHierarchy();
        m_pLayers = mainWindow->GetLayers();
        m_pLibrary = mainWindow->GetLibrary();
        // Set through the class and not through a panel object, before any test chooses "Manage
        // Libraries...", so that the command runs the real manager dialog.
        CLibraryTable::SetManagerRunner(&CLibraryManagerDlg::Run);
        ASSERT_NE(m_pTree, nullptr);
        ASSERT_NE(m_pLayers, nullptr);
        ASSERT_NE(m_pLibrary, nullptr);
        // Lets waiting layout and paint events run before a test measures rows or clicks on them.
        QApplication::processEvents();
    }

    // The index must lie between 0 and the layer count less 1; nothing is checked here. Since a
    // reorder changes which layer has an index, tests ask again after one.
    CLayer& LayerNo(int i) { return *static_cast<CLayer*>(Model().m_layers[i]); }
    // At least two layers, the second added with the layers panel's menu.
    void TwoLayers()
    {
        // Does nothing when the demo has enough layers already, so the tests work with the layer
        // count they find and do not assume exactly two.
        if (Model().m_layers.GetSize() >= 2)
            return;
        // The OK for the new layer's dialog is queued before the menu click, since the dialog
        // comes up while that click is being handled. The calling test must have its StModalScript
        // in place by then.
        UModalScript::PushResult(kDialogOK, CLayerPropsDlg::kResID);
        const SMenuClick click = LvContextMenuClick(m_pLayers->GetViewport(), QPoint(20, 20),
                                                    {LvMenuItemNumber(CLayerTable::kMenuID, "New Layer")});
        ASSERT_TRUE(click.bClicked);
        ASSERT_GE(Model().m_layers.GetSize(), 2);
    }
    // Object -1 asks for the row of the layer itself, as in TreeRow(kLayer, top, -1). Rows count
    // from 1, and callers take 0 as no such row.
    int TreeRow(int kind, int layer, int object) const { return LvTreeRowOf(*m_pTree, kind, layer, object); }
    // The point on a hierarchy row's name, the row scrolled into view (and its parents open).
    QPoint TreePoint(int row)
    {
        // The order matters: scrolling moves the row, so its rectangle is read only after the
        // scroll and the events it caused are done.
        m_pTree->ScrollRowIntoView(row);
        QApplication::processEvents();
        return m_pTree->AdjustRectToText(row).center();
    }
    void ClickTreeRow(int row)
    {
        QTest::mouseClick(m_pTree->GetViewport(), Qt::LeftButton, {}, TreePoint(row));
    }
    // The row chosen with a click, then the item of its contextual menu.
    SMenuClick TreeMenu(int row, const std::string& item)
    {
        // The click makes the row the selected one before the menu opens. The point is worked out
        // again for the menu rather than kept from the click, as the click may change what is
        // shown.
        ClickTreeRow(row);
        return LvContextMenuClick(m_pTree->GetViewport(), TreePoint(row),
                                  {LvMenuItemNumber(kTreeMenu, item)});
    }
    void Undo()
    {
        // The key goes to the main window, so undo runs through the same command as for a user.
        // Events are then processed so that the panels have caught up before a test reads them.
        QTest::keyClick(mainWindow->GetWidget(), Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
    }
    void Redo()
    {
        // Redo is the undo key with Shift added.
        QTest::keyClick(mainWindow->GetWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QApplication::processEvents();
    }
    // The hierarchy shown matches one built now from the scene.
    void ExpectTreeAsBuiltAfresh(const char* when)
    {
        // The second tree has a row set of its own, so building it leaves the shown tree's rows
        // alone. Both trees read the same model.
        LHierarchyRows rows;
        CHierarchyTree fresh(rows, m_app);
        fresh.SetStage(&Model());
        // The model is shared, so the current layer is noted before the rebuild and set again
        // after it. The check then leaves the user's chosen layer as it was.
        const int layer = Model().m_nCurLayer;
        fresh.RebuildTree();
        Model().SetCurLayer(layer);
        // An EXPECT, so that a test with several checks still runs the later ones; the text passed
        // in tells which step went wrong.
        EXPECT_EQ(RowsOf(m_pTree->Tree(), m_pTree->Rows()), RowsOf(fresh, rows)) << when;
    }
    // The project as saved, with the layers' remembered selections left out: an undo selects
    // what it puts back, as the user expects, so they follow the undo rather than the scene.
    std::vector<std::uint8_t> SceneBytes()
    {
        // One entry per layer, in layer order, holding emitter, deflector, blocker and force in
        // that order. The loop that puts them back must read them in the same order.
        std::vector<std::array<int, 4>> kept;
        for (int l = 0; l < Model().m_layers.GetSize(); ++l)
        {
            CLayer& layer = LayerNo(l);
            kept.push_back(
                {layer.m_nSelEmitter, layer.m_nSelDeflector, layer.m_nSelBlocker, layer.m_nSelForce});
            // With -1 in every layer, two scenes that differ only in what is selected give the
            // same bytes. A layer with emitter 2 and force 0 selected is saved as if nothing were.
            layer.m_nSelEmitter = layer.m_nSelDeflector = layer.m_nSelBlocker = layer.m_nSelForce = -1;
        }
        const std::vector<std::uint8_t> bytes = ProjectBytes();
        // The selections are put back after saving, so taking a snapshot between two steps does
        // not change what the next step acts on.
        for (int l = 0; l < Model().m_layers.GetSize(); ++l)
        {
            CLayer& layer = LayerNo(l);
            const auto& k = kept[static_cast<size_t>(l)];
            layer.m_nSelEmitter = k[0], layer.m_nSelDeflector = k[1], layer.m_nSelBlocker = k[2],
            layer.m_nSelForce = k[3];
        }
        return bytes;
    }
    // The layers panel's drag of a layer dropped on a line of the panel.
    void DragLayer(int layer, int line)
    {
        // The press makes the layer current, as the start of a drag does.
        m_pLayers->ScrollImageTo(0);
        // RowTop counts from the top of the panel's contents, so the scroll position is taken off
        // to get a point in the viewport: a row starting at 200 with no scroll is clicked at 230.
        QTest::mouseClick(m_pLayers->GetViewport(), Qt::LeftButton, {},
                          QPoint(40, m_pLayers->RowTop(layer) + 30 - m_pLayers->GetScrollPosition()));
        // Confirms that the click landed on the wanted layer before that layer is dragged.
        ASSERT_EQ(Model().m_nCurLayer, layer);
        QMimeData mime;
        mime.setData(LDragAndDrop::MimeTypeOf(CLayerTable::kDragFlavor), CLayerTable::DragData(layer));
        m_pLayers->ScrollImageTo(0);
        ASSERT_TRUE(m_pLayers->HandleDrop(&mime, m_pLayers->GetViewport(),
                                          QPoint(20, line * CLayerTable::kRowHeight + 1)));
        QApplication::processEvents();
    }

    // The three panels are fetched from the main window in SetUp and are not deleted here; they
    // are null until then.
    CTreeTable* m_pTree = nullptr;
    CLayerTable* m_pLayers = nullptr;
    CLibraryTable* m_pLibrary = nullptr;
};
} // namespace

TEST_F(PanelsInUse, TheLibraryPanelsMenuOpensTheLibraryManager)
{
    StModalScript script;
    bool shown = false;
    // This only queues the steps; they run when the manager opens during the menu click below. The
    // flag is captured by reference, so it tells afterwards whether the dialog really came up.
    LvScriptDialog(CLibraryManagerDlg::kResID, {[&](LDialogBox& d) {
                       shown = true;
                       // Gives the dialog time to be laid out and painted before its picture is
                       // taken.
                       QTest::qWait(300);
                       SaveDialogPicture(d.GetWidget()->grab().toImage(),
                                         "library_manager_from_panel_menu.png");
                       LvClickPane(d, InUsePane("canc"));
                   }},
                   msg_Nothing);
    // Back to the top, so that row 1 is in view for the menu click.
    m_pLibrary->ScrollImageTo(0);
    const SMenuClick click = LvLibraryMenuClick(1, {"Manage Libraries..."});
    EXPECT_TRUE(click.bShown);
    EXPECT_TRUE(click.bClicked);
    EXPECT_TRUE(shown) << "the manager opened from the panel's menu";
    // The flag that marks the manager as running must be cleared again once the dialog is closed.
    EXPECT_EQ(m_pLibrary->m_bManagerRunning, 0);

    // The menu's own items reach the panel: New Folder adds a folder.
    const int folders = m_app.m_arrEmitterGroups.GetSize();
    EXPECT_TRUE(LvLibraryMenuClick(1, {"New Folder"}).bClicked);
    EXPECT_EQ(m_app.m_arrEmitterGroups.GetSize(), folders + 1);
}

TEST_F(PanelsInUse, TheLayersPanelShowsTheLayerChosenInTheHierarchyAtOnce)
{
    StModalScript script;
    TwoLayers();
    const int top = Model().m_layers.GetSize() - 1;
    ClickTreeRow(TreeRow(kLayer, top, -1));
    ASSERT_EQ(Model().m_nCurLayer, top);
    // Paints left over from the first choice must finish before the counter is installed, or a
    // late one would pass for the repaint this test waits for.
    QTest::qWait(100);

    // Another layer chosen by a click on one of its rows; the panel's inner view must repaint
    // without anything else (a resize, a click on the panel) asking it to.
    CPaintCounter paints;
    m_pLayers->GetViewport()->installEventFilter(&paints);
    ClickTreeRow(TreeRow(kLayer, 0, -1));
    EXPECT_TRUE(WaitedFor([&] { return paints.nPaints > 0; }, "the layers panel to repaint"))
        << "the layers panel kept showing the old current layer";
    m_pLayers->GetViewport()->removeEventFilter(&paints);
    EXPECT_EQ(Model().m_nCurLayer, 0);

    // What the screen shows is what the panel draws now.
    QWidget* viewport = m_pLayers->GetViewport();
    // The panel's place in screen coordinates, since the screen is grabbed as a whole and cut to
    // this rectangle.
    const QRect onScreen(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    // Grabbing the widget draws it anew, while the screen holds what was last painted; a missed
    // repaint shows up as a difference between them. Both are turned into the same format so that
    // the pixel values can be compared.
    const QImage drawn = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.size(), drawn.size());
    int differ = 0;
    // Each comparison adds 1 for a differing pixel and 0 for an equal one.
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            differ += screen.pixel(x, y) != drawn.pixel(x, y);
    // Less than one pixel in a hundred may differ: a panel of 200 by 300 has 60000 pixels, so up
    // to 599 pass.
    EXPECT_LT(differ, screen.width() * screen.height() / 100) << "the screen shows a stale layers panel";
    const QWidget* window = mainWindow->GetWidget()->window();
    SaveDialogPicture(
        QGuiApplication::primaryScreen()
            ->grabWindow(0, window->geometry().x(), window->geometry().y(), window->width(), window->height())
            .toImage(),
        "layers_panel_follows_hierarchy.png");
}

TEST_F(PanelsInUse, UndoAfterALayerReorderRestoresTheSceneByteForByte)
{
    StModalScript script;
    TwoLayers();
    const int top = Model().m_layers.GetSize() - 1;
    const std::vector<std::uint8_t> start = SceneBytes();
    // The reorder alone, and back: what the scene is with layer 0 on top.
    DragLayer(0, 0);
    ASSERT_EQ(Model().m_nCurLayer, top);
    // This is the scene expected later, when the rename is undone but the new layer order stays.
    const std::vector<std::uint8_t> reordered = SceneBytes();
    DragLayer(top, Model().m_layers.GetSize());
    // Shown first, so that a difference found further on comes from the undo and not from the
    // reorder itself.
    ASSERT_EQ(FirstDifference(SceneBytes(), start), -1) << "a reorder and its reverse give the scene back";

    // An undoable change on layer 0 (its force renamed in the force's dialog, opened with the
    // name button), then the reorder.
    ASSERT_GE(LayerNo(0).m_arrForces.GetSize(), 1) << "the demo's first layer has a force";
    // The name button opens the dialog for what is selected, so the force's row is clicked before
    // the button.
    ClickTreeRow(TreeRow(kForce, 0, 0));
    LvScriptDialog(CForcePropertiesDlg::kResID, {[](LDialogBox& d) {
                       d.FindRequiredPane<LEditText>(CForcePropertiesDlg::kPaneName)->SetText("Gale");
                       LvClickPane(d, InUsePane("okay"));
                   }},
                   msg_Nothing);
    QTest::mouseClick(mainWindow->FindPaneByID(CHierarchyButton::kPaneID)->GetWidget(), Qt::LeftButton);
    const std::string step = UndoText();
    // The bare word is the text when there is no step to undo.
    ASSERT_NE(step, "Undo");
    const std::vector<std::uint8_t> renamed = SceneBytes();
    // The rename must show in the saved bytes; otherwise the comparisons after undo and redo would
    // prove nothing.
    ASSERT_NE(renamed, start);
    // The renamed force's layer moves from index 0 to the top index, so an undo that went by the
    // old index would reach another layer.
    DragLayer(0, 0);
    EXPECT_EQ(UndoText(), step) << "the reorder keeps the history";
    const std::vector<std::uint8_t> renamedReordered = SceneBytes();

    Undo();
    EXPECT_EQ(FirstDifference(SceneBytes(), reordered), -1) << "the step undone on the layer where it now is";
    Redo();
    // Redo must bring back the rename and keep the order: the same bytes as before the undo.
    EXPECT_EQ(FirstDifference(SceneBytes(), renamedReordered), -1);
    ExpectTreeAsBuiltAfresh("after redo");
}

TEST_F(PanelsInUse, TheHierarchyShowsWhatUndoPutBack)
{
    StModalScript script;
    // Two plain emitters on one layer: the first made a super emitter, the second added to it.
    int layer = -1;
    // Takes the first layer with at least two emitters that are not super emitters, whatever the
    // demo's layout is.
    for (int l = 0; l < Model().m_layers.GetSize() && layer < 0; ++l)
    {
        int plain = 0;
        for (int e = 0; e < LayerNo(l).m_arrEmitters.GetSize(); ++e)
            plain += static_cast<CEmitter*>(LayerNo(l).m_arrEmitters[e])->m_bSuperEmitter ? 0 : 1;
        if (plain >= 2)
            layer = l;
    }
    ASSERT_GE(layer, 0) << "the demo has a layer with two plain emitters";
    // Indexes into the layer's whole emitter list, in rising order. Plain, super, plain gives {0,
    // 2}. The search above ensures that entries 0 and 1 exist.
    std::vector<int> plain;
    for (int e = 0; e < LayerNo(layer).m_arrEmitters.GetSize(); ++e)
        if (!static_cast<CEmitter*>(LayerNo(layer).m_arrEmitters[e])->m_bSuperEmitter)
            plain.push_back(e);
    const int superIndex = plain[0];
    ASSERT_TRUE(TreeMenu(TreeRow(kEmitter, layer, superIndex), "Make Super Emitter").bClicked);
    // Read from the list again after the command, at the same index, rather than through a pointer
    // from before it.
    auto* super = static_cast<CEmitter*>(LayerNo(layer).m_arrEmitters[superIndex]);
    ASSERT_EQ(super->m_bSuperEmitter, 1);
    // Counted after the first command, so that the add alone explains the drop by one below.
    const int emitters = LayerNo(layer).m_arrEmitters.GetSize();

    // The chooser: the super emitter's row picked with a click, then OK.
    LvScriptDialog(
        CSuperEmitterListDlg::kResID, {[&](LDialogBox& d) {
            auto& dlg = dynamic_cast<CSuperEmitterListDlg&>(d);
            ASSERT_NE(dlg.m_pTable, nullptr);
            CSuperEmitterTable& table = *dlg.m_pTable;
            for (int r = 1; r <= table.Rows().CountAllRows(); ++r)
            {
                STableItem it;
                table.Rows().GetRecord(r, it);
                // The row is found by what it stands for, not by its position, so other super
                // emitters in the list do not matter.
                if (it.kind == CSuperEmitterTable::kSuperRow && it.layer == layer && it.object == superIndex)
                {
                    table.ScrollRowIntoView(r);
                    QTest::mouseClick(table.GetViewport(), Qt::LeftButton, {}, table.GetCellRect(r).center());
                }
            }
            LvClickPane(d, InUsePane("okay"));
        }},
        msg_Nothing);
    // This index is higher than the super emitter's, so taking the emitter out of the layer does
    // not shift the super emitter.
    const int moving = plain[1];
    ASSERT_TRUE(TreeMenu(TreeRow(kEmitter, layer, moving), "Add to Super Emitter...").bClicked);
    ASSERT_EQ(LayerNo(layer).m_arrEmitters.GetSize(), emitters - 1)
        << "the emitter went into the super emitter";
    ASSERT_EQ(UndoText(), "Undo Add to Super Emitter");
    ExpectTreeAsBuiltAfresh("after the add");

    // Takes back only the add. The super emitter made before it is a step of its own and stays, so
    // the count returns to the one noted after that step.
    Undo();
    EXPECT_EQ(LayerNo(layer).m_arrEmitters.GetSize(), emitters);
    ExpectTreeAsBuiltAfresh("after undoing the add");
    Redo();
    ExpectTreeAsBuiltAfresh("after redoing the add");

    // A force renamed in its properties dialog (opened with the name button), undone: the
    // row shows the old name, as the name button does.
    int forceLayer = -1;
    for (int l = 0; l < Model().m_layers.GetSize() && forceLayer < 0; ++l)
        if (LayerNo(l).m_arrForces.GetSize() > 0)
            forceLayer = l;
    ASSERT_GE(forceLayer, 0) << "the demo has a force";
    // Copied into a string of its own, since the force's name is about to change.
    const std::string oldName(
        static_cast<const char*>(static_cast<CForce*>(LayerNo(forceLayer).m_arrForces[0])->m_strName));
    ClickTreeRow(TreeRow(kForce, forceLayer, 0));
    LvScriptDialog(CForcePropertiesDlg::kResID, {[](LDialogBox& d) {
                       d.FindRequiredPane<LEditText>(CForcePropertiesDlg::kPaneName)->SetText("Gust");
                       LvClickPane(d, InUsePane("okay"));
                   }},
                   msg_Nothing);
    QTest::mouseClick(mainWindow->FindPaneByID(CHierarchyButton::kPaneID)->GetWidget(), Qt::LeftButton);
    ASSERT_STREQ(static_cast<CForce*>(LayerNo(forceLayer).m_arrForces[0])->m_strName, "Gust");
    ASSERT_NE(UndoText(), "Undo");
    Undo();
    EXPECT_EQ(std::string(static_cast<CForce*>(LayerNo(forceLayer).m_arrForces[0])->m_strName), oldName);
    ExpectTreeAsBuiltAfresh("after undoing the rename");
    STableItem shown;
    m_pTree->Tree().GetItem(TreeRow(kForce, forceLayer, 0), shown);
    EXPECT_EQ(shown.GetName(), oldName);
    EXPECT_EQ(mainWindow->FindPaneByID(CHierarchyButton::kPaneID)->GetDescriptor(), oldName);
}

TEST_F(PanelsInUse, TheScaleDialogSaysTheHistoryGoesBeforeOK)
{
    StModalScript script;
    // Gets one entry each time the dialog opens, in order, and is checked at the end.
    std::vector<std::string> warnings;
    // Queues the steps for the next opening of the dialog, so it must be called before the menu
    // choice. The flag is captured by copy because the steps run after this call has returned,
    // when its parameter is gone.
    const auto answer = [&](bool ok) {
        LvScriptDialog(CScaleProjectDlg::kResID, {[&warnings, ok](LDialogBox& d) {
                           warnings.push_back(
                               d.FindRequiredPane<LPane>(CScaleProjectDlg::kPaneHistory)->GetDescriptor());
                           if (ok)
                               SaveDialogPicture(d.GetWidget()->grab().toImage(),
                                                 "scale_dialog_history_warning.png");
                           LvClickPane(d, InUsePane(ok ? "okay" : "canc"));
                       }},
                       msg_Nothing);
    };
    // Nothing to undo: no warning.
    answer(false);
    ChooseFromMenuBar("File", "Scale Project...");
    // A step to undo: the warning, the history kept on Cancel and gone after OK.
    int row = 0;
    // Both loops stop at the first plain emitter. Row numbers start at 1, so 0 means that none has
    // been found yet.
    for (int l = 0; l < Model().m_layers.GetSize() && row == 0; ++l)
        for (int e = 0; e < LayerNo(l).m_arrEmitters.GetSize() && row == 0; ++e)
            if (!static_cast<CEmitter*>(LayerNo(l).m_arrEmitters[e])->m_bSuperEmitter)
                row = TreeRow(kEmitter, l, e);
    ASSERT_NE(row, 0);
    ASSERT_TRUE(TreeMenu(row, "Make Super Emitter").bClicked);
    ASSERT_TRUE(mainWindow->GetUndoBuffer().CanUndo());
    answer(false);
    ChooseFromMenuBar("File", "Scale Project...");
    EXPECT_TRUE(mainWindow->GetUndoBuffer().CanUndo());
    answer(true);
    ChooseFromMenuBar("File", "Scale Project...");
    EXPECT_FALSE(mainWindow->GetUndoBuffer().CanUndo());
    // Three openings: cancelled with no history, cancelled with a step, accepted with a step. The
    // count is asserted first because the entries are read by index next.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0], "");
    EXPECT_EQ(warnings[1], CScaleProjectDlg::kHistoryWarning);
    EXPECT_EQ(warnings[2], CScaleProjectDlg::kHistoryWarning);
}

TEST_F(PanelsInUse, TheEmitterDialogsLibraryTreeTakesDropsAndShowsThumbnails)
{
    // The copy is loaded under a script of its own, which ends with it.
    fs::path dir = fs::path(m_state.DataHome()) / "dialog-tree";
    LoadStarterCopy(dir / "Starter Copy.lv3");
    StModalScript script;
    ASSERT_GE(m_app.m_arrEmitterGroups.GetSize(), 2);
    auto* first = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[0]);
    auto* second = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[1]);
    ASSERT_GE(first->m_arrEmitterTypes.GetSize(), 1);
    // The template and its library emitter sit at the same index in two parallel lists. Both
    // pointers are kept, so that the checks at the end can tell that these very objects moved and
    // were not copied.
    CEmitterType* moving = first->GetEmitterType(0);
    CEmitter* movingEmitter = first->GetEmitter(0);
    const int firstCount = first->m_arrEmitterTypes.GetSize();
    const int secondCount = second->m_arrEmitterTypes.GetSize();
    m_app.m_nSelGroup = 0;
    m_app.m_nSelEmitter = 0;

    bool dropped = false;
    LvScriptDialog(
        CEmitterPropsDlg::kResID, {[&](LDialogBox& d) {
            auto& dlg = dynamic_cast<CEmitterPropsDlg&>(d);
            CTreeTable& tree = *dlg.HierarchyTable();
            // Folders open, so that template rows show.
            for (int r = tree.Rows().CountAllRows(); r >= 1; --r)
            {
                STableItem it;
                tree.Tree().GetItem(r, it);
                if (it.kind == kFolder && it.layer <= 1)
                    tree.ExpandRow(r);
            }
            QApplication::processEvents();
            // In this tree the layer field holds the folder's index, and a folder's own row has
            // object -1. Returns 0 when no row matches. It is asked again after changes, not kept.
            const auto rowOf = [&](int kind, int folder, int object) {
                for (int r = 1; r <= tree.Rows().CountAllRows(); ++r)
                {
                    STableItem it;
                    tree.Tree().GetItem(r, it);
                    if (it.kind == kind && it.layer == folder && it.object == object)
                        return r;
                }
                return 0;
            };
            // A template row draws the template's thumbnail where a folder row has its icon.
            const int templateRow = rowOf(kEmitter, 0, 0);
            ASSERT_NE(templateRow, 0);
            tree.ScrollRowIntoView(templateRow);
            QApplication::processEvents();
            const QImage rows = tree.GetViewport()->grab().toImage();
            const QRect icon = tree.GetIconRect(templateRow);
            const QImage thumb = CLibraryTable::TemplatePicture(*moving);
            ASSERT_FALSE(thumb.isNull());
            // The picture is shown at the icon's size, so average colours are compared instead of
            // single pixels. A stored red of 100 accepts 88 to 112.
            const QColor drawn = MeanColour(rows.copy(icon));
            const QColor stored = MeanColour(thumb);
            EXPECT_NEAR(drawn.red(), stored.red(), 12) << "the thumbnail in the icon's place";
            EXPECT_NEAR(drawn.green(), stored.green(), 12);
            EXPECT_NEAR(drawn.blue(), stored.blue(), 12);

            // The template dragged under the second folder's row: pressed, moved, dropped.
            const QPoint from = tree.AdjustRectToText(templateRow).center();
            QTest::mousePress(tree.GetViewport(), Qt::LeftButton, {}, from);
            QTest::mouseRelease(tree.GetViewport(), Qt::LeftButton, {}, from);
            // The press and release only select the template. The row being dragged is set by
            // hand, as the drag data holds just a word and does not say which row it came from.
            tree.m_nDragRow = templateRow;
            const int folderRow = rowOf(kFolder, 1, -1);
            ASSERT_NE(folderRow, 0);
            QMimeData mime;
            mime.setData(LDragAndDrop::MimeTypeOf(CTreeTable::kDialogFlavor), "drag");
            ASSERT_TRUE(tree.HandleDragEnter(&mime, tree.GetViewport()));
            tree.ScrollRowIntoView(folderRow);
            // Two pixels above the folder row's lower edge, so that the drop line falls under the
            // folder and the template becomes its first entry. A row from 40 to 59 is met at 57.
            const QPoint under = tree.GetCellRect(folderRow).bottomLeft() + QPoint(30, -2);
            tree.HandleDragMove(under);
            EXPECT_EQ(tree.GetDropLine(), tree.Rows().GetShownIndex(folderRow));
            QApplication::processEvents();
            SaveDialogPicture(d.GetWidget()->grab().toImage(), "emitter_dialog_library_tree_drop_line.png");
            dropped = tree.HandleDrop(&mime, tree.GetViewport(), under);
            QApplication::processEvents();
            SaveDialogPicture(d.GetWidget()->grab().toImage(), "emitter_dialog_library_tree_after_drop.png");
            LvClickPane(d, InUsePane("okay"));
        }},
        msg_Nothing);
    m_pLibrary->ScrollImageTo(0);
    ASSERT_TRUE(LvLibraryMenuClick(1, {"Emitter Properties..."}).bClicked);
    EXPECT_TRUE(dropped) << "the dialog's tree takes its own drop";
    EXPECT_EQ(first->m_arrEmitterTypes.GetSize(), firstCount - 1);
    ASSERT_EQ(second->m_arrEmitterTypes.GetSize(), secondCount + 1);
    EXPECT_EQ(second->GetEmitterType(0), moving) << "first in the folder it was dropped under";
    EXPECT_EQ(second->GetEmitter(0), movingEmitter) << "its library emitter moves with it";
    // Template and emitter lists must stay the same length, as they are matched by index.
    EXPECT_EQ(second->m_arrEmitters.GetSize(), second->m_arrEmitterTypes.GetSize());
    // OK saves the library at once: the file holds the move.
    const auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_NE(bytes(dir / "Starter Copy.lv3"), bytes(StarterLibraryPath()));
}

// The manager's library folders kept in the preferences from one run to the next.
class LibraryFoldersBetweenRuns : public StartedAppTest
{
};

TEST_F(LibraryFoldersBetweenRuns, AFolderAddedInTheManagerIsListedAfterARestart)
{
    // Set once, in the same process, for both runs of the application below.
    CLibraryTable::SetManagerRunner(&CLibraryManagerDlg::Run);
    mainWindow->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow->GetWidget()));
    const fs::path dir = fs::path(m_state.DataHome()) / "More Libraries";
    fs::create_directories(dir);
    fs::copy_file(StarterLibraryPath(), dir / "Extra.lv3");
    // Looks for the file by name among the manager's rows, passing over those of kind 0. The file
    // can be listed only if the folder holding it is.
    const auto listed = [&](LDialogBox& d) {
        auto& dlg = dynamic_cast<CLibraryManagerDlg&>(d);
        CLibraryListTree& list = *dlg.PathList();
        for (int r = 1; r <= list.Rows().CountAllRows(); ++r)
        {
            SLibTableItem item;
            if (list.GetItem(r, item) && item.kind != 0 && list.NameOf(item) == "Extra.lv3")
                return true;
        }
        return false;
    };
    {
        // The inner block ends this script before the first application is taken down; the second
        // run gets its own.
        StModalScript script;
        // Both start at the failing value, so the test cannot pass if the dialog never opens.
        bool before = true, after = false;
        // The file is queued before the button in the dialog is clicked, ready for the file
        // chooser it brings up.
        UModalScript::PushFile((dir / "Extra.lv3").string());
        LvScriptDialog(CLibraryManagerDlg::kResID, {[&](LDialogBox& d) {
                           before = listed(d);
                           LvClickPane(d, InUsePane("BNaf"));
                           after = listed(d);
                           LvClickPane(d, InUsePane("okay"));
                       }},
                       msg_Nothing);
        mainWindow->GetLibrary()->ScrollImageTo(0);
        ASSERT_TRUE(LvLibraryMenuClick(1, {"Manage Libraries..."}).bClicked);
        EXPECT_FALSE(before);
        EXPECT_TRUE(after);
        // With the flag cleared, quitting finds no library change to ask about.
        mainWindow->m_bLibraryModified = 0;
        ChooseFromMenuBar("Lumivora", "Quit Lumivora");
    }
    // The old application is destroyed before the new one is made. Assigning alone would start the
    // second while the first still existed.
    m_pApp.reset();
    m_pApp = LvStartedApp();
    // The global now has to point at the new application's window; panels from the first run must
    // not be used any more.
    ASSERT_NE(mainWindow, nullptr);
    mainWindow->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow->GetWidget()));
    StModalScript script;
    bool again = false;
    LvScriptDialog(CLibraryManagerDlg::kResID, {[&](LDialogBox& d) {
                       // Nothing is added in this run, so a row found here can only come from what
                       // the first run kept.
                       again = listed(d);
                       LvClickPane(d, InUsePane("canc"));
                   }},
                   msg_Nothing);
    ASSERT_TRUE(LvLibraryMenuClick(1, {"Manage Libraries..."}).bClicked);
    EXPECT_TRUE(again) << "the folder is listed in the next run";
}
