// The hierarchy's keyframe commands: a path exported from one emitter's row to the clipboard
// and imported onto another's, recorded as one undo step that puts the old keys back, and a
// cancelled import that leaves neither keys nor a step.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CEmitter.h"
#include "CEmitterType.h"
#include "CExportDlg.h"
#include "CImportDlg.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CStageModel.h"
#include "CTreeTable.h"
#include "CUndoBuffer.h"
#include "LControls.h"
#include "LWindow.h"
#include "UModalScript.h"
#include "UReanimator.h"
#include "support_QtApp.h"
#include "support_app.h"
#include "support_qt.h"

using namespace LvTreeKind;

namespace
{
// Queues one scripted answer, which the dialog takes when the command opens it, so the call has to
// come before ObeyCommand. The steps run in order, and the press comes last because it ends the
// dialog.
void Answer(ResIDT dialog, PaneIDT popup, int item, bool ok)
{
    SModalAnswer a;
    a.nResID = dialog;
    a.arrSteps.push_back(LvAct([popup, item](LDialogBox& dlg) { LvPickPopupItem(dlg, popup, item); }));
    // The layer boxes off: positions as they stand on the stage.
    for (PaneIDT box : {CImportDlg::kPaneAngle, CImportDlg::kPaneOffset})
        a.arrSteps.push_back(LvAct([box](LDialogBox& dlg) {
            // Both dialogs are answered through this helper, so a pane that is not found as a
            // control is passed over. A click toggles a box, hence only one that is on gets
            // clicked.
            if (auto* c = dynamic_cast<LControl*>(dlg.FindPaneByID(box)); c != nullptr && c->GetValue() != 0)
                LvClickPane(dlg, box);
        }));
    a.arrSteps.push_back(LvPress(ok));
    UModalScript::PushAnswer(std::move(a));
}

// The frame is stored as a float beside x and y, so a whole path compares with one ==. The undo
// checks need that exact comparison, while the text round trip compares number by number with a
// tolerance.
std::vector<std::array<float, 3>> Keys(const CEmitter* e)
{
    std::vector<std::array<float, 3>> out;
    for (int i = 0; i < e->m_arrKeys.GetSize(); ++i)
    {
        const auto* k = static_cast<const CKey*>(e->m_arrKeys[i]);
        out.push_back({static_cast<float>(k->m_nFrame), k->m_fX, k->m_fY});
    }
    return out;
}

// One layer with two emitters, "From" at index 0 and "Onto" at index 1, shown by a real tree table
// in a window. The paths differ, since only "From" has a key at frame 10, so an import visibly
// changes "Onto".
class HierarchyKeyframes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_model.m_nStageWidth = 640;
        m_model.m_nStageHeight = 480;
        auto* layer = new CLayer;
        layer->m_pApp = &m_app;
        layer->m_strName = "L";
        m_model.m_layers.Add(layer);
        for (int i = 0; i < 2; ++i)
        {
            auto* e = new CEmitter(0, 0);
            e->m_strName = i == 0 ? "From" : "Onto";
            e->m_pEmitterType = &m_type;
            e->m_pLayer = layer;
            e->AddKey(0, 5, 6);
            layer->m_arrEmitters.Add(e);
        }
        Emitter(0)->AddKey(0, 10, 20);
        Emitter(0)->AddKey(10, 50.5f, -60.25f);
        // Linear keys are exported as rows of their own, which lets the test expect as many keys
        // on the target as on the source.
        for (int i = 0; i < Emitter(0)->m_arrKeys.GetSize(); ++i)
            static_cast<CKey*>(Emitter(0)->m_arrKeys[i])->m_bLinear = 1;
        SPaneSpec w = MakeSpec("wind", "", QRect(50, 50, 260, 400));
        m_pWindow.reset(static_cast<LWindow*>(UReanimator::BuildPanes(w, nullptr)));
        m_pTree =
            new CTreeTable(LvMakePaneSpec(CTreeTable::class_ID, LvFourCC("CAST"), QRect(0, 0, 260, 400)),
                           m_pWindow.get(), nullptr);
        // The stage has to be set before the rebuild, which makes the rows from its layers and
        // emitters.
        m_pTree->Tree().SetStage(&m_model);
        m_pTree->RebuildTree();
        m_app.m_bPathKeysCurved = 1;
    }
    void TearDown() override
    {
        // The undo records go first, then the window with the tree that was given the model, and
        // the layers last, so neither outlives the objects it refers to.
        m_app.ClearUndoArrays();
        m_pWindow.reset();
        m_model.DeleteLayers();
    }
    CEmitter* Emitter(int i)
    {
        return static_cast<CEmitter*>(static_cast<CLayer*>(m_model.m_layers[0])->m_arrEmitters[i]);
    }
    // Rows count from 1, while it.object is compared with the emitter's index from 0. If no row
    // matches, the selection stays as it was.
    void Select(int emitter)
    {
        for (int row = 1; row <= m_pTree->Rows().CountAllRows(); ++row)
        {
            STableItem it;
            m_pTree->Tree().GetItem(row, it);
            if (it.kind == kEmitter && it.object == emitter)
                m_pTree->SelectRow(row);
        }
    }

    CAppTestState m_state;
    StModalScript m_script;
    CEmitterType m_type;
    CStageModel m_model;
    std::unique_ptr<LWindow> m_pWindow;
    CTreeTable* m_pTree = nullptr;
};
} // namespace

TEST_F(HierarchyKeyframes, AnImportedPathIsOneUndoStepThatPutsTheOldKeysBack)
{
    LvRegisterAppDialogs();
    const auto before = Keys(Emitter(1));
    Select(0);
    SCommandStatus status;
    m_pTree->FindCommandStatus(LvTreeCommand::kExport, status);
    EXPECT_TRUE(status.bEnabled);
    Answer(CExportDlg::kResID, LvFourCC("list"), 1, true);
    ASSERT_TRUE(m_pTree->ObeyCommand(LvTreeCommand::kExport, nullptr));
    EXPECT_EQ(m_app.m_nUndoPos, -1) << "an export records nothing";

    Select(1);
    Answer(CImportDlg::kResID, CImportDlg::kPaneSource, 1, true);
    ASSERT_TRUE(m_pTree->ObeyCommand(LvTreeCommand::kImport, nullptr));
    const auto from = Keys(Emitter(0)), onto = Keys(Emitter(1));
    ASSERT_EQ(from.size(), onto.size());
    // The text carries three decimals, so a coordinate may come back up to 0.0005 away from the
    // one exported.
    for (size_t i = 0; i < from.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(from[i][static_cast<size_t>(c)], onto[i][static_cast<size_t>(c)], 5e-4);
    EXPECT_EQ(m_app.m_bPathKeysCurved, 1);
    CUndoBuffer* undo = m_pTree->GetUndoBuffer();
    ASSERT_NE(undo, nullptr);
    // The keys are recorded before and after the import, yet the user must see a single step.
    EXPECT_EQ(undo->CountSteps(), 1);
    EXPECT_EQ(std::string(static_cast<const char*>(undo->UndoText())), "Undo Import Position Data");
    undo->Undo();
    // Exact equality holds here because undo puts back stored keys and does not go through the
    // text.
    EXPECT_EQ(Keys(Emitter(1)), before);
    EXPECT_FALSE(undo->CanUndo());

    // Cancel changes no key and leaves no step.
    undo->Redo();
    const auto imported = Keys(Emitter(1));
    // The clipboard still holds the same path, so a second import would give the same keys. The
    // step count is what tells a cancelled import from a completed one.
    const int steps = undo->CountSteps();
    Answer(CImportDlg::kResID, CImportDlg::kPaneSource, 1, false);
    m_pTree->ObeyCommand(LvTreeCommand::kImport, nullptr);
    EXPECT_EQ(Keys(Emitter(1)), imported);
    EXPECT_EQ(undo->CountSteps(), steps);
}
