// The hierarchy panel in the started program on the demo project: its rows, a click that
// selects on the stage, a rename in place (kept and dropped), an emitter dropped on another
// layer and undone, a foreign drag refused, a super emitter made, and the name button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <map>
#include <memory>
#include <string>

#include "CCMAttachment.h"
#include "CEmitter.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CStageView.h"
#include "CSuperEmitterListDlg.h"
#include "CGraphView.h"
#include "CTreeTable.h"
#include "CUndoBuffer.h"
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
