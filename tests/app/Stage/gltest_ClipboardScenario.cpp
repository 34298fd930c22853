// The stage clipboard and the library exchange on the real main window with the demo project:
// objects cut, copied and pasted (at a clicked point, across layers, from the hierarchy), an
// emitter added to the library and replaced by a library emitter through their dialogs, each
// edit taken back by one Undo of the main window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QImage>
#include <QTest>

#include "CAddToLibNameDlg.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CGlowmoteApp.h"
#include "CHierarchyTree.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLibraryTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CNameDlg.h"
#include "CReplaceOptionsDlg.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "CUndoBuffer.h"
#include "LControls.h"
#include "UModalScript.h"
#include "support_QtApp.h"
#include "support_ClipScene.h"
#include "support_DemoWindow.h"

namespace
{
class ClipboardScenario : public DemoWindowTest
{
protected:
    ClipboardScenario() : DemoWindowTest({.bShow = true, .bEmitterLayer = true}) {}
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_GE(Model().m_layers.GetSize(), 2) << "the demo has layers to paste across";
    }
};
} // namespace

TEST_F(ClipboardScenario, CopyPasteAtTheClickCutAndPasteAcrossLayersEachUndoneOnce)
{
    m_app.m_nCurrentFrame = 0;
    const int emitters = Layer()->m_arrEmitters.GetSize();
    const std::string before = LvStageSignature(Model().m_layers);
    SelectEmitter(0);
    Stage().OnEditCopy();
    ASSERT_EQ(Stage().m_clip.m_clipEmitters.GetSize(), 1);

    // A contextual paste at the pane's middle puts the emitter where the stage shows it.
    const QPoint middle(Stage().GetFrameSize().width() / 2, Stage().GetFrameSize().height() / 2);
    Stage().PasteAtClick(middle);
    ASSERT_EQ(Layer()->m_arrEmitters.GetSize(), emitters + 1);
    CEmitter* pasted = Emitter(emitters);
    const QPointF shown = Stage().LayerToPane(QPointF(pasted->m_fX, pasted->m_fY));
    EXPECT_NEAR(shown.x(), middle.x(), 2.0 * Stage().m_fStageZoom + 2);
    EXPECT_NEAR(shown.y(), middle.y(), 2.0 * Stage().m_fStageZoom + 2);
    EXPECT_EQ(UndoText(), "Undo Paste Emitter");
    ShootWholeStage("clipboard_paste_at_click.png");
    mainWindow->Undo();
    EXPECT_EQ(LvStageSignature(Model().m_layers), before);

    // Cut, one Undo.
    SelectEmitter(1);
    const std::string cutName(static_cast<const char*>(Emitter(1)->m_strName));
    Stage().OnEditCut();
    EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), emitters - 1);
    EXPECT_EQ(UndoText(), "Undo Cut Emitter");
    mainWindow->Undo();
    EXPECT_EQ(LvStageSignature(Model().m_layers), before);

    // What was cut pastes into another layer, through the hierarchy's paste.
    const int from = Model().m_nCurLayer;
    Model().SetCurLayer(from == 0 ? 1 : 0);
    const int there = Layer()->m_arrEmitters.GetSize();
    // The hierarchy offers its paste while an object is selected.
    Model().SetCurEmitter(0);
    ASSERT_TRUE(mainWindow->GetHierarchy()->ObeyCommand(LvTreeCommand::kPaste, nullptr));
    ASSERT_EQ(Layer()->m_arrEmitters.GetSize(), there + 1);
    EXPECT_EQ(std::string(static_cast<const char*>(Emitter(there)->m_strName)).rfind(cutName, 0), 0u);
    EXPECT_EQ(Emitter(there)->m_pLayer, Layer());
    ShootWholeStage("clipboard_paste_other_layer.png");
    mainWindow->Undo();
    EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), there);
    Model().SetCurLayer(from);
    EXPECT_EQ(LvStageSignature(Model().m_layers), before);
}

TEST_F(ClipboardScenario, AnEmitterAddedToTheLibraryThenReplacedByALibraryEmitter)
{
    StModalScript script;
    ASSERT_GT(m_app.m_arrEmitterGroups.GetSize(), 0);
    m_app.m_nSelGroup = 0;
    auto* folder = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[0]);
    const int templates = folder->m_arrEmitterTypes.GetSize();
    CLibraryTable* library = mainWindow->GetLibrary();
    // Every row of the panel, closed folders' too: a new template is one more.
    const int rowsBefore = library->Rows().CountAllRows();
    SelectEmitter(0);

    SModalAnswer name;
    name.nResID = CAddToLibNameDlg::kResID;
    name.arrSteps = {
        LvAct([](LDialogBox& dlg) {
            dlg.FindRequiredPane<LEditText>(CAddToLibNameDlg::kPaneName)->SetText("From The Stage");
        }),
        LvPress(true)};
    UModalScript::PushAnswer(name);
    Stage().AddToLibrary();
    ASSERT_EQ(folder->m_arrEmitterTypes.GetSize(), templates + 1);
    EXPECT_EQ(std::string(static_cast<const char*>(folder->GetEmitterType(templates)->m_strName)),
              "From The Stage");
    EXPECT_EQ(library->Rows().CountAllRows(), rowsBefore + 1) << "the library panel shows it";
    EXPECT_EQ(mainWindow->m_bLibraryModified, 1);
    EXPECT_FALSE(mainWindow->GetUndoBuffer().CanUndo()) << "adding to the library is no project edit";

    // The library emitter just added replaces stage emitter 1, keeping its name and path.
    m_app.m_nSelEmitter = templates;
    SelectEmitter(1);
    const std::string before = LvStageSignature(Model().m_layers);
    const std::string stageName(static_cast<const char*>(Emitter(1)->m_strName));
    const float keyX = static_cast<CKey*>(Emitter(1)->m_arrKeys[0])->m_fX;
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    SModalAnswer options;
    options.nResID = CReplaceOptionsDlg::kResID;
    options.arrSteps = {LvAct([](LDialogBox& dlg) {
                            LvClickPane(dlg, CReplaceOptionsDlg::kBoxes[13]); // Active
                        }),
                        LvPress(true)};
    UModalScript::PushAnswer(options);
    // The new stage emitter's name is asked for last; the dialog offers the old one.
    std::string offeredName;
    SModalAnswer naming;
    naming.nResID = CNameDlg::kResID;
    naming.arrSteps = {LvAct([&offeredName](LDialogBox& dlg) {
                           auto* field = dlg.FindRequiredPane<LEditText>(CNameDlg::kPaneName);
                           offeredName = field->GetText();
                           field->SetText("Sky Fireworks");
                       }),
                       LvPress(true)};
    UModalScript::PushAnswer(naming);
    Stage().ReplaceEmitter();
    EXPECT_EQ(m_app.m_nReplaceMask, 0x2000);
    EXPECT_EQ(offeredName, stageName);
    EXPECT_EQ(std::string(static_cast<const char*>(Emitter(1)->m_strName)), "Sky Fireworks");
    EXPECT_FLOAT_EQ(static_cast<CKey*>(Emitter(1)->m_arrKeys[0])->m_fX, keyX);
    ASSERT_NE(Emitter(1)->m_pEmitterType, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(Emitter(1)->m_pEmitterType->m_strName)), "From The Stage");
    EXPECT_EQ(UndoText(), "Undo Replace Emitter");
    ShootWholeStage("library_replace_emitter.png");
    mainWindow->Undo();
    EXPECT_EQ(LvStageSignature(Model().m_layers), before);

    // No to the question: nothing happens, no step.
    UModalScript::PushResult(kDialogCancel, kMessageDialogID);
    Stage().ReplaceEmitter();
    EXPECT_EQ(LvStageSignature(Model().m_layers), before);
    EXPECT_EQ(LvDialogsShown(CReplaceOptionsDlg::kResID), 1);
}
