// The hierarchy panel in the started program on the demo project: its rows, a click that
// selects on the stage, a rename in place (kept and dropped), an emitter dropped on another
// layer and undone, a foreign drag refused, a super emitter made, and the name button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "CCMAttachment.h"
#include "CEmitter.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLibraryTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CNameDlg.h"
#include "CReplaceOptionsDlg.h"
#include "CStageView.h"
#include "CSuperEmitterListDlg.h"
#include "CGraphView.h"
#include "CTreeTable.h"
#include "CUndoBuffer.h"
#include "LvStageCommands.h"
#include "UModalScript.h"
#include "support_DemoWindow.h"

using namespace LvTreeKind;

namespace
{
class HierarchyPanel : public DemoWindowTest
{
protected:
    explicit HierarchyPanel(SDemoWindowOptions options = {}) : DemoWindowTest(options) {}
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pTree = mainWindow->GetHierarchy();
        ASSERT_NE(m_pTree, nullptr);
        QApplication::processEvents();
    }

    int RowOf(int kind, int layer, int object) const { return LvTreeRowOf(*m_pTree, kind, layer, object); }
    QPoint NameCentre(int row) const { return m_pTree->AdjustRectToText(row).center(); }
    std::string ButtonText() const
    {
        return mainWindow->FindPaneByID(CHierarchyButton::kPaneID)->GetDescriptor();
    }

    // The rows shown, each as what it stands for (kind, layer, object, types) and whether it
    // is open (when it has rows to show); names left out, so that a renamed object is the same
    // row.
    std::set<std::string> ShownRows() const
    {
        std::set<std::string> shown;
        const LHierarchyRows& rows = m_pTree->Rows();
        for (int s = 1; s <= rows.CountShownRows(); ++s)
        {
            const int row = rows.GetWideOpenIndex(s);
            STableItem it;
            m_pTree->Tree().GetItem(row, it);
            shown.insert(std::to_string(it.kind) + "/" + std::to_string(it.layer) + "/" +
                         std::to_string(it.object) + "/" + std::to_string(it.subObject) + "/" +
                         std::to_string(it.subSubObject) +
                         (rows.HasChildren(row) && rows.IsExpanded(row) ? " open" : ""));
        }
        return shown;
    }

    CTreeTable* m_pTree = nullptr;
};

// The panel on the window shown, where the real pointer goes from one pane to another.
class HierarchyPanelShown : public HierarchyPanel
{
protected:
    HierarchyPanelShown() : HierarchyPanel({.bShow = true, .bFrameZero = true}) {}
};
} // namespace

TEST_F(HierarchyPanel, TheDemoProjectIsListedAndWorkedFromTheTree)
{
    StModalScript script;
    CStageModel& stage = Model();
    ASSERT_GE(stage.m_layers.GetSize(), 1);
    auto* layer0 = static_cast<CLayer*>(stage.m_layers[0]);
    ASSERT_GE(layer0->m_arrEmitters.GetSize(), 1) << "the demo has emitters";
    // A second layer to drop onto.
    auto* other = new CLayer;
    other->m_pApp = &m_app;
    other->m_strName = "Overlay";
    stage.m_layers.Add(other);
    m_pTree->RebuildTree();
    const int layers = stage.m_layers.GetSize();
    EXPECT_EQ(RowOf(kLayer, layers - 1, -1), 1) << "the top layer first";

    // A click on an emitter's name selects it on the stage and names it on the button.
    const int emitters = layer0->m_arrEmitters.GetSize();
    const int row = RowOf(kEmitter, 0, emitters - 1);
    ASSERT_NE(row, 0);
    m_pTree->ScrollRowIntoView(row);
    QTest::mouseClick(m_pTree->GetViewport(), Qt::LeftButton, {}, NameCentre(row));
    EXPECT_EQ(stage.m_nCurLayer, 0);
    EXPECT_EQ(stage.m_nCurEmitter, emitters - 1);
    auto* picked = static_cast<CEmitter*>(layer0->m_arrEmitters[emitters - 1]);
    EXPECT_EQ(ButtonText(), std::string(static_cast<const char*>(picked->m_strName)));
    EXPECT_EQ(m_app.m_nGraphProperty, 50);

    // Rename in place: Escape keeps the old name, Return stores the new one.
    const std::string oldName = static_cast<const char*>(picked->m_strName);
    QTest::mouseDClick(m_pTree->GetViewport(), Qt::LeftButton, {}, NameCentre(row));
    ASSERT_NE(m_pTree->GetEditField(), nullptr);
    QTest::keyClicks(m_pTree->GetEditField(), "Dropped");
    QTest::keyClick(m_pTree->GetEditField(), Qt::Key_Escape);
    EXPECT_EQ(std::string(static_cast<const char*>(picked->m_strName)), oldName);
    EXPECT_EQ(m_pTree->GetEditField(), nullptr);
    m_app.m_pDoc->SetModifiedFlag(0);
    m_pTree->EditTableItem(m_pTree->Rows().GetSelected());
    ASSERT_NE(m_pTree->GetEditField(), nullptr);
    m_pTree->GetEditField()->selectAll();
    QTest::keyClicks(m_pTree->GetEditField(), "Glitter");
    QTest::keyClick(m_pTree->GetEditField(), Qt::Key_Return);
    EXPECT_EQ(std::string(static_cast<const char*>(picked->m_strName)), "Glitter");
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1) << "a rename is a change to save";
    STableItem it;
    m_pTree->Tree().GetItem(m_pTree->Rows().GetSelected(), it);
    EXPECT_EQ(it.GetName(), "Glitter");

    // A foreign drag is refused; the tree's own drag of the emitter onto "Sky" moves it.
    const QString mime = LDragAndDrop::MimeTypeOf(CTreeTable::kMainFlavor);
    QMimeData data;
    data.setData(mime, "Glitter");
    QWidget stranger;
    EXPECT_FALSE(m_pTree->HandleDrop(&data, &stranger, QPoint(5, 5)));
    const int dragged = RowOf(kEmitter, 0, emitters - 1);
    m_pTree->m_nDragRow = dragged;
    const int skyRow = RowOf(kLayer, layers - 1, -1);
    ASSERT_TRUE(m_pTree->HandleDragEnter(&data, m_pTree->GetViewport()));
    m_pTree->ScrollImageTo(0);
    const QPoint under = m_pTree->GetCellRect(skyRow).bottomLeft() + QPoint(20, -2);
    m_pTree->HandleDragMove(under);
    EXPECT_EQ(m_pTree->GetDropLine(), m_pTree->Rows().GetShownIndex(skyRow));
    ASSERT_TRUE(m_pTree->HandleDrop(&data, m_pTree->GetViewport(), under));
    EXPECT_EQ(layer0->m_arrEmitters.GetSize(), emitters - 1);
    ASSERT_EQ(other->m_arrEmitters.GetSize(), 1);
    EXPECT_EQ(other->m_arrEmitters[0], picked);
    EXPECT_EQ(stage.m_nCurLayer, layers - 1);
    m_pTree->GetUndoBuffer()->Undo();
    EXPECT_EQ(layer0->m_arrEmitters.GetSize(), emitters);
    EXPECT_EQ(other->m_arrEmitters.GetSize(), 0);
    m_pTree->RebuildTree();

    // A super emitter from the tree's command.
    m_pTree->SelectRow(RowOf(kEmitter, 0, 0));
    ASSERT_NE(m_pTree->Tree().CurrentEmitter(), nullptr);
    const int current = stage.m_nCurEmitter;
    EXPECT_TRUE(m_pTree->ObeyCommand(LvTreeCommand::kMakeSuper, nullptr));
    EXPECT_TRUE(static_cast<CEmitter*>(layer0->m_arrEmitters[current])->m_bSuperEmitter);
    const int superRow = RowOf(kEmitter, 0, current);
    m_pTree->Rows().Expand(superRow);
    m_pTree->AdjustImageSize();
    m_pTree->SelectRow(superRow);
    m_pTree->ScrollImageTo(
        std::max(0, (m_pTree->Rows().GetShownIndex(superRow) - 12) * m_pTree->GetRowHeight()));
    QApplication::processEvents();

    // The contextual menu shows the tree's status: a super emitter cannot be made again.
    auto* menuAttachment = m_pTree->FindAttachment<CCMAttachment>();
    ASSERT_NE(menuAttachment, nullptr);
    std::unique_ptr<QMenu> menu(menuAttachment->PrepareMenu());
    std::map<std::string, bool> enabled;
    for (QAction* a : menu->actions())
        enabled[a->text().toStdString()] = a->isEnabled();
    EXPECT_FALSE(enabled["Make Super Emitter"]);
    EXPECT_TRUE(enabled["Delete"]);
    EXPECT_FALSE(enabled["Lock Aspect"]) << "an emitter row is no size row";

    SaveDialogPicture(mainWindow->GetWidget()->window()->grab().toImage(), "hierarchy_main_window.png");
    SaveDialogPicture(m_pTree->GetWidget()->parentWidget()->grab().toImage(), "hierarchy_panel.png");
}

TEST_F(HierarchyPanel, TheNameButtonOpensNothingWithNothingSelected)
{
    m_app.m_pDoc->OnNewDocument();
    mainWindow->NewProject();
    QApplication::processEvents();
    EXPECT_EQ(ButtonText(), "no object selected");
    auto* button = dynamic_cast<CHierarchyButton*>(mainWindow->FindPaneByID(CHierarchyButton::kPaneID));
    ASSERT_NE(button, nullptr);
    button->SimulateHotSpotClick();
    EXPECT_EQ(button->m_nDialogsOpened, 0);
    // The button sits above the tree in the same holder.
    EXPECT_EQ(button->GetWidget()->geometry().bottom() + 1, m_pTree->GetWidget()->geometry().top());
}

TEST_F(HierarchyPanel, TheSuperEmitterChooserListsLayersWithTheirSuperEmitters)
{
    CStageModel& stage = Model();
    auto* layer0 = static_cast<CLayer*>(stage.m_layers[0]);
    int superIndex = -1;
    for (int e = 0; e < layer0->m_arrEmitters.GetSize(); ++e)
        if (static_cast<CEmitter*>(layer0->m_arrEmitters[e])->m_bSuperEmitter)
            superIndex = e;
    ASSERT_GE(superIndex, 0) << "the demo holds a super emitter";
    StModalScript script;
    SModalAnswer answer;
    answer.nResID = CSuperEmitterListDlg::kResID;
    SModalStep pick;
    pick.action = [&](LDialogBox& dlg) {
        auto* table = dlg.FindRequiredPane<CSuperEmitterTable>(CSuperEmitterListDlg::kPaneTree);
        // Rows: each layer, and under it its super emitters; click the first super emitter.
        int row = 0;
        for (int r = 1; r <= table->Rows().CountAllRows() && row == 0; ++r)
        {
            STableItem it;
            table->Rows().GetRowData(r, &it, sizeof(it));
            if (it.kind == CSuperEmitterTable::kSuperRow)
                row = r;
        }
        ASSERT_NE(row, 0);
        QTest::mouseClick(table->GetViewport(), Qt::LeftButton, {},
                          table->GetIconRect(row).center() + QPoint(30, 0));
        QApplication::processEvents();
        SaveDialogPicture(dlg.GetWidget()->window()->grab().toImage(), "hierarchy_super_chooser.png");
    };
    answer.arrSteps.push_back(pick);
    SModalStep ok;
    ok.nClickPane = LvFourCC("okay");
    answer.arrSteps.push_back(ok);
    UModalScript::PushAnswer(std::move(answer));
    int emitter = -1, layer = -1;
    ASSERT_TRUE(CSuperEmitterListDlg::Choose(m_pTree, &stage, emitter, layer));
    EXPECT_EQ(layer, 0);
    EXPECT_TRUE(static_cast<CEmitter*>(layer0->m_arrEmitters[emitter])->m_bSuperEmitter);
}

TEST_F(HierarchyPanel, APropertyRowShowsItsGraphWithItsZoom)
{
    CGraphView* graph = mainWindow->GetGraph();
    ASSERT_NE(graph, nullptr);
    // A particle type's property graphs at the slider zoom, an emitter's at the normal one.
    int particleRow = 0;
    for (int row = 1; row <= m_pTree->Rows().CountAllRows() && particleRow == 0; ++row)
    {
        STableItem it;
        m_pTree->Tree().GetItem(row, it);
        if (it.kind >= 100 && it.kind <= 121)
            particleRow = row;
    }
    if (particleRow == 0)
    {
        // Particle rows sit under closed parents: open every row once.
        for (int row = 1; row <= m_pTree->Rows().CountAllRows(); ++row)
            m_pTree->Rows().Expand(row);
        for (int row = 1; row <= m_pTree->Rows().CountAllRows() && particleRow == 0; ++row)
        {
            STableItem it;
            m_pTree->Tree().GetItem(row, it);
            if (it.kind >= 100 && it.kind <= 121)
                particleRow = row;
        }
    }
    ASSERT_NE(particleRow, 0) << "the demo's emitters have particle types";
    STableItem item;
    m_pTree->Tree().GetItem(particleRow, item);
    m_pTree->SelectRow(particleRow);
    EXPECT_EQ(m_app.m_nGraphProperty, item.kind);
    EXPECT_TRUE(graph->GetLayout().m_bSliderZoom);

    // An emitter property row (codes 0..18) goes back to the normal zoom.
    int emitterRow = 0;
    for (int row = 1; row <= m_pTree->Rows().CountAllRows() && emitterRow == 0; ++row)
    {
        STableItem it;
        m_pTree->Tree().GetItem(row, it);
        if (it.kind >= 0 && it.kind <= 18)
            emitterRow = row;
    }
    ASSERT_NE(emitterRow, 0);
    m_pTree->Tree().GetItem(emitterRow, item);
    m_pTree->SelectRow(emitterRow);
    EXPECT_EQ(m_app.m_nGraphProperty, item.kind);
    EXPECT_FALSE(graph->GetLayout().m_bSliderZoom);
}

// A name typed in place, then the pointer brought onto the stage as a hand brings it: the name
// is kept as Return keeps it, the stage has the keyboard, and A turns the select tool off
// instead of replacing the name.
TEST_F(HierarchyPanelShown, PointerOntoTheStageEndsANameTypedInPlace)
{
    StModalScript script;
    auto* layer0 = static_cast<CLayer*>(Model().m_layers[0]);
    ASSERT_GE(layer0->m_arrEmitters.GetSize(), 1);
    const int row = RowOf(kEmitter, 0, 0);
    ASSERT_NE(row, 0);
    m_pTree->ScrollRowIntoView(row);
    QTest::mouseClick(m_pTree->GetViewport(), Qt::LeftButton, {}, NameCentre(row));
    QTest::mouseDClick(m_pTree->GetViewport(), Qt::LeftButton, {}, NameCentre(row));
    ASSERT_NE(m_pTree->GetEditField(), nullptr);
    m_pTree->GetEditField()->selectAll();
    QTest::keyClicks(m_pTree->GetEditField(), "Halo");
    const unsigned char selectTool = Stage().m_bSelectTool;

    PointerOntoStage(EmptyStagePlace());
    EXPECT_EQ(m_pTree->GetEditField(), nullptr) << "the field ended";
    auto* emitter = static_cast<CEmitter*>(layer0->m_arrEmitters[0]);
    EXPECT_EQ(std::string(static_cast<const char*>(emitter->m_strName)), "Halo");
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    EXPECT_EQ(Stage().m_bSelectTool, selectTool ? 0 : 1) << "the key went to the stage";
    EXPECT_EQ(std::string(static_cast<const char*>(emitter->m_strName)), "Halo");
}

// The rows a person opened stay open and no other row opens: a paste, a replacement from the
// library and a library load must not push the rows in use out of sight.
TEST_F(HierarchyPanelShown, APasteAReplacementAndALibraryLoadOpenNoRowThePersonDidNot)
{
    StModalScript script;
    CStageModel& model = Model();
    int l = 0;
    for (int i = 0; i < model.m_layers.GetSize(); ++i)
        if (static_cast<CLayer*>(model.m_layers[i])->m_arrEmitters.GetSize() >
            static_cast<CLayer*>(model.m_layers[l])->m_arrEmitters.GetSize())
            l = i;
    auto* layer = static_cast<CLayer*>(model.m_layers[l]);
    ASSERT_GE(layer->m_arrEmitters.GetSize(), 2) << "the demo has a layer of two emitters";
    // Every object row closed, then emitter 0 opened with a click on its triangle.
    for (int row = 1; row <= m_pTree->Rows().CountAllRows(); ++row)
    {
        STableItem it;
        m_pTree->Tree().GetItem(row, it);
        if (it.kind != kLayer)
            m_pTree->Rows().Collapse(row);
    }
    m_pTree->RebuildTree();
    const int opened = RowOf(kEmitter, l, 0);
    m_pTree->ScrollRowIntoView(opened);
    QTest::mouseClick(m_pTree->GetViewport(), Qt::LeftButton, {}, m_pTree->GetTriangleRect(opened).center());
    ASSERT_TRUE(m_pTree->Rows().IsExpanded(opened));
    const std::set<std::string> before = ShownRows();

    // Emitter 1 copied and pasted from the Edit menu: only the pasted emitter's row is new, and
    // it shows closed.
    const int n = layer->m_arrEmitters.GetSize();
    LvClickTreeRow(*m_pTree, RowOf(kEmitter, l, 1));
    ASSERT_EQ(model.m_nCurEmitter, 1);
    ASSERT_TRUE(LvChooseMenuCommand(LvFourCC("copy")));
    ASSERT_TRUE(LvChooseMenuCommand(LvFourCC("past")));
    ASSERT_EQ(layer->m_arrEmitters.GetSize(), n + 1);
    std::set<std::string> expected = before;
    expected.insert(std::to_string(kEmitter) + "/" + std::to_string(l) + "/" + std::to_string(n) + "/-1/-1");
    EXPECT_EQ(ShownRows(), expected) << "after the paste";

    // The pasted emitter replaced by the first library template, from the stage's menu on it.
    CLibraryTable& library = *mainWindow->GetLibrary();
    const int templateRow = LvLibraryTemplateRow(0, 0);
    ASSERT_NE(templateRow, 0);
    QTest::mouseClick(library.GetViewport(), Qt::LeftButton, {}, library.GetCellRect(templateRow).center());
    ASSERT_EQ(model.m_nCurEmitter, n);
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    UModalScript::PushResult(kDialogOK, CReplaceOptionsDlg::kResID);
    UModalScript::PushResult(kDialogOK, CNameDlg::kResID);
    auto* pasted = static_cast<CEmitter*>(layer->m_arrEmitters[n]);
    const int replace = LvMenuItemOfCommand(LvStageMenu::kObject, LvFourCC("repl"));
    ASSERT_NE(replace, 0);
    const SMenuClick click =
        LvContextMenuClick(Stage().GetGLWidget(), PaneOf(pasted->m_fX, pasted->m_fY), {replace});
    ASSERT_TRUE(click.bClicked) << "the stage's menu of the emitter offers the replacement";
    ASSERT_EQ(UndoText(), "Undo Replace Emitter");
    EXPECT_EQ(ShownRows(), expected) << "after the replacement";

    // Another library loaded from the library panel's menu.
    UModalScript::PushFile(StarterLibraryPath());
    const SMenuClick load = LvLibraryMenuClick(LvLibraryTemplateRow(0, 0), {"Load Library..."});
    ASSERT_TRUE(load.bClicked);
    EXPECT_EQ(UModalScript::PendingFileAnswers(), 0u) << "the library was asked for";
    EXPECT_EQ(ShownRows(), expected) << "after the library load";
    EXPECT_TRUE(m_pTree->Rows().IsExpanded(RowOf(kEmitter, l, 0))) << "the row opened stays open";
}
