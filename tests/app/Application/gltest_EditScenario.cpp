// The edit operations and project scaling on the real main window with the demo project:
// nudge, key deletion and delete undone and redone through the Edit menu's commands, and the
// scale-project command taking the demo to 1920 pixels wide.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <QImage>
#include <QTest>

#include "CEmitter.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CDialog.h"
#include "CMainFrame.h"
#include "CScaleProjectDlg.h"
#include "CStageView.h"
#include "CUndoBuffer.h"
#include "LControls.h"
#include "LvAppMenus.h"
#include "UModalScript.h"
#include "support_DemoWindow.h"

namespace
{
// Starts each test on a shown window with an emitter layer. Obey and Enabled go through the
// application's command handling instead of calling the undo buffer, so the tests cover command
// routing and menu state as well as the edits.
class EditScenario : public DemoWindowTest
{
protected:
    EditScenario() : DemoWindowTest({.bShow = true, .bEmitterLayer = true}) {}

    // The array reference accepts only four characters plus the terminating zero, so a literal of
    // another length fails to compile.
    bool Obey(const char (&code)[5]) { return m_pApp->ObeyCommand(Lv_Cmd(code), nullptr); }
    bool Enabled(const char (&code)[5])
    {
        SCommandStatus status;
        m_pApp->FindCommandStatus(Lv_Cmd(code), status);
        return status.bEnabled;
    }
};

// The cast is unchecked and i must name an existing key, so callers assert the count first where
// an edit could have changed it.
CKey* Key(CEmitter* e, int i)
{
    return static_cast<CKey*>(e->m_arrKeys[i]);
}
} // namespace

TEST_F(EditScenario, NudgeKeyDeletionAndDeleteAreUndoneAndRedoneFromTheEditMenu)
{
    EXPECT_FALSE(Enabled("undo")) << "nothing done yet";
    const int emitters = Layer()->m_arrEmitters.GetSize();
    SelectEmitter(0);
    m_app.m_nCurrentFrame = 0;
    const float x0 = Emitter(0)->m_fX;

    // Each nudge moves by 1 and is its own undo step: from x0 + 2, one undo must land on x0 + 1,
    // not x0.
    mainWindow->OnNudge(Lv_Cmd("nudR"));
    mainWindow->OnNudge(Lv_Cmd("nudR"));
    EXPECT_FLOAT_EQ(Emitter(0)->m_fX, x0 + 2);
    EXPECT_EQ(UndoText(), "Undo Nudge Emitter");
    EXPECT_TRUE(Enabled("undo"));
    EXPECT_FALSE(Enabled("redo"));
    EXPECT_TRUE(Obey("undo"));
    EXPECT_FLOAT_EQ(Emitter(0)->m_fX, x0 + 1);
    EXPECT_EQ(RedoText(), "Redo Nudge Emitter");
    EXPECT_TRUE(Enabled("redo"));
    EXPECT_TRUE(Obey("redo"));
    EXPECT_FLOAT_EQ(Emitter(0)->m_fX, x0 + 2);

    // A second key, then Command-D on it at its frame.
    CEmitter* e = Emitter(0);
    // The count is read after the key is added, so it includes the new key, which is expected at
    // index keys - 1.
    e->AddKey(12, e->m_fX + 40, e->m_fY);
    const int keys = e->m_arrKeys.GetSize();
    // The deletion is given no key; the current frame has to sit on the one at 12.
    m_app.m_nCurrentFrame = 12;
    mainWindow->EditEmitterDeleteKey();
    EXPECT_EQ(Emitter(0)->m_arrKeys.GetSize(), keys - 1);
    EXPECT_EQ(UndoText(), "Undo Delete Position Key");
    EXPECT_TRUE(Obey("undo"));
    // Fatal on mismatch, because the next line indexes the last key and would read past the array
    // if undo had not restored it.
    ASSERT_EQ(Emitter(0)->m_arrKeys.GetSize(), keys);
    EXPECT_EQ(Key(Emitter(0), keys - 1)->m_nFrame, 12);
    EXPECT_TRUE(Obey("redo"));
    EXPECT_EQ(Emitter(0)->m_arrKeys.GetSize(), keys - 1);

    SelectEmitter(1);
    // Copied as text before the deletion, so the comparison does not depend on the emitter object
    // surviving.
    const std::string name(static_cast<const char*>(Emitter(1)->m_strName));
    mainWindow->EditEmitterDelete();
    EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), emitters - 1);
    EXPECT_EQ(UndoText(), "Undo Delete Emitter");
    ShootWholeStage("edit_after_delete.png");
    EXPECT_TRUE(Obey("undo"));
    ASSERT_EQ(Layer()->m_arrEmitters.GetSize(), emitters);
    // Undo must put the emitter back at index 1 with its layer pointer set, not merely restore the
    // count.
    EXPECT_EQ(std::string(static_cast<const char*>(Emitter(1)->m_strName)), name);
    EXPECT_EQ(Emitter(1)->m_pLayer, Layer());
    EXPECT_TRUE(Obey("redo"));
    EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), emitters - 1);
    // Everything undone: the nudge is the oldest step.
    while (mainWindow->GetUndoBuffer().CanUndo())
        Obey("undo");
    EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), emitters);
    EXPECT_FLOAT_EQ(Emitter(0)->m_fX, x0);
}

TEST_F(EditScenario, ScaleProjectTakesTheDemoTo1920WideAndLeavesNoUndo)
{
    SelectEmitter(0);
    // Leaves one step in the undo history; without it, the final check that scaling empties the
    // history would prove nothing.
    mainWindow->OnNudge(Lv_Cmd("nudD"));
    ASSERT_TRUE(mainWindow->GetUndoBuffer().CanUndo());
    EXPECT_TRUE(Enabled("scPR"));

    const int width = Model().m_nStageWidth;
    const int height = Model().m_nStageHeight;
    const float keyX = Key(Emitter(0), 0)->m_fX;
    const float keyY = Key(Emitter(0), 0)->m_fY;
    ShootWholeStage("scale_before.png");

    StModalScript script;
    // Cancel changes nothing, not even the modified flag.
    m_app.m_pDoc->SetModifiedFlag(0);
    // The scripted result must be queued before the command runs, since the dialog asks for it
    // while open.
    UModalScript::PushResult(kDialogCancel, CScaleProjectDlg::kResID);
    EXPECT_TRUE(Obey("scPR"));
    // Shows that the dialog really opened, so the unchanged values below come from cancelling and
    // not from a command that did nothing.
    EXPECT_EQ(LvDialogsShown(CScaleProjectDlg::kResID), 1);
    EXPECT_EQ(Model().m_nStageWidth, width);
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 0);
    EXPECT_TRUE(mainWindow->GetUndoBuffer().CanUndo());

    SModalAnswer answer;
    answer.nResID = CScaleProjectDlg::kResID;
    SModalStep type;
    type.action = [](LDialogBox& dlg) {
        dlg.FindRequiredPane<LEditText>(CScaleProjectDlg::kPaneWidth)->SetText("1920");
        SaveDialogPicture(dlg.GetWidget()->grab().toImage(), "scale_project_dialog.png");
    };
    SModalStep ok;
    ok.nClickPane = LvFourCC("okay");
    // Steps are listed in order: the width must be typed before OK is clicked.
    answer.arrSteps = {type, ok};
    UModalScript::PushAnswer(answer);
    EXPECT_TRUE(Obey("scPR"));

    // The floating-point 1920.0 avoids integer division: a width of 1280 would give 1.5, not 1.
    const double s = 1920.0 / width;
    EXPECT_EQ(Model().m_nStageWidth, 1920);
    // Adding 0.5 before truncating rounds to the nearest pixel, so 1066.7 becomes 1067.
    EXPECT_EQ(Model().m_nStageHeight, static_cast<int>(height * s + 0.5));
    // Everything keeps its place on the stage.
    EXPECT_NEAR(Key(Emitter(0), 0)->m_fX / 1920.0, keyX / width, 1e-4);
    // Looser than the horizontal check because the height is rounded: half a pixel in 1080 is
    // already a relative error of about 0.0005.
    EXPECT_NEAR(Key(Emitter(0), 0)->m_fY / Model().m_nStageHeight, keyY / height, 1e-3);
    EXPECT_FALSE(mainWindow->GetUndoBuffer().CanUndo());
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
    ShootWholeStage("scale_after.png");
}
