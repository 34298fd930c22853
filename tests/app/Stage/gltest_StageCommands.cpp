// The stage's commands in the running application on the demo project: the object menu as it
// shows, zoom to fit, the background colour through the real colour dialog, and the emitter
// properties dialog (scripted) with its Cancel that gives back the project byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "CCMAttachment.h"
#include "CDeflector.h"
#include "CDialog.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLayoutNamesDlg.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CParticle.h"
#include "CMainFrame.h"
#include "CStageMouse.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "CUndoBuffer.h"
#include "LControls.h"
#include "LvAppMenus.h"
#include "LvStageCommands.h"
#include "UModifiers.h"
#include "UModalScript.h"
#include "support_DemoWindow.h"
#include "GLPaneWidget.h"

namespace
{

// Runs the stage's commands in a live main window and then checks the model, the application's
// settings, the modified flag and the undo list. Tests go in through ObeyCommand with a menu's
// code or call the stage's methods directly, while Status asks whether a command is enabled. The
// emitter dialog is a replaceable function that CStageView::EmitterPropertiesDialog() hands out:
// it gets the stage and the emitter, and returns true for OK and false for Cancel. A test sets it
// before the command that opens it, because that command runs it before returning.
class StageCommandsOnDemo : public DemoWindowTest
{
protected:
    StageCommandsOnDemo() : DemoWindowTest({.bStageTarget = true, .bFrameZero = true}) {}

    SCommandStatus Status(CommandT command)
    {
        SCommandStatus st;
        stage->FindCommandStatus(command, st);
        return st;
    }
};

TEST_F(StageCommandsOnDemo, ObjectMenuShowsItsItemsForAnEmitter)
{
    // The lines below index emitter 0, so an empty layer has to end the test here.
    ASSERT_GT(Layer()->m_arrEmitters.GetSize(), 0);
    SelectEmitter(0);
    // The shape is forced so that the expected items do not depend on the demo's data: an ellipse
    // that is not a circle turns Make Ellipse off and leaves Make Circle on.
    Emitter(0)->m_nShape = kShapeEllipse;
    Emitter(0)->m_bCircle = 0;
    // Properties... is enabled only while a dialog function is set. Nothing here picks the item,
    // so the function's answer plays no part.
    CStageView::EmitterPropertiesDialog() = [](CStageView&, CEmitter&) { return false; };
    CCMAttachment* attachment = stage->GetContextMenu();
    ASSERT_NE(attachment, nullptr);
    // The ID chooses which menu PrepareMenu builds, so it is set first.
    attachment->SetMenuID(LvStageMenu::kObject);
    std::unique_ptr<QMenu> menu(attachment->PrepareMenu());
    ASSERT_NE(menu, nullptr);
    // Looking up a label the menu lacks gives false, so each EXPECT_TRUE below also shows that its
    // item exists.
    std::map<std::string, bool> enabled;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            enabled[a->text().toStdString()] = a->isEnabled();
    EXPECT_TRUE(enabled["Properties..."]);
    EXPECT_TRUE(enabled["Make Point"]);
    EXPECT_FALSE(enabled["Make Ellipse"]) << "already an ellipse";
    EXPECT_TRUE(enabled["Make Circle"]);
    EXPECT_TRUE(enabled["Copy"]);
    EXPECT_FALSE(enabled["Paste"]) << "the stage clipboard is empty";
    QWidget* window = stage->GetGLWidget()->window();
    window->raise();
    // popup returns at once, unlike exec, and the wait after it lets the event loop paint the menu
    // before it is grabbed.
    menu->popup(stage->GetGLWidget()->mapToGlobal(QPoint(40, 40)));
    QTest::qWait(200);
    LvSaveScreenshot(menu->grab().toImage(), "stage_object_menu.png");
    // The menu over the window, as the screen shows it.
    const QRect area(window->frameGeometry().topLeft(), window->frameGeometry().size());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        LvSaveScreenshot(screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage(),
                         "stage_object_menu_open.png");
    menu->hide();
}

TEST_F(StageCommandsOnDemo, ZoomToFitKeepsFullSizeWithHighQualityBlur)
{
    CStageModel& model = stage->GetModel();
    model.m_nStageWidth = 4000;
    model.m_nStageHeight = 3000;
    // With both blur switches and the full-size setting on, zoom to fit has to leave the zoom at
    // 1. Clearing m_bHQBlur alone, further down, lets the same command shrink the stage.
    model.m_bBlur = model.m_bHQBlur = 1;
    m_app.m_bHQBlurFullSize = 1;
    stage->ObeyCommand(LvStageMenu::RunCode(LvStageMenu::kStage, 6), nullptr);
    EXPECT_FLOAT_EQ(stage->m_fStageZoom, 1.0f);
    model.m_bHQBlur = 0;
    // A scroll other than 0 makes it visible that fitting also resets the scroll.
    stage->m_fScrollX = 30;
    stage->ObeyCommand(LvStageMenu::RunCode(LvStageMenu::kStage, 6), nullptr);
    EXPECT_LT(stage->m_fStageZoom, 0.5f);
    EXPECT_EQ(stage->m_fScrollX, 0.0f);
    // The stage fits 1/1.05 of the pane in its tighter direction.
    const QSize pane = stage->GetFrameSize();
    // For example, a pane of 840 x 700 gives 840 / 4000 = 0.21 and 700 / 3000 = 0.233; the
    // smaller, 0.21, divided by 1.05 gives a zoom of 0.2.
    const float fit = std::min(pane.width() / 4000.0f, pane.height() / 3000.0f) / 1.05f;
    EXPECT_NEAR(stage->m_fStageZoom, fit, 0.01f);
    stage->ObeyCommand(LvStageMenu::RunCode(LvStageMenu::kStage, 7), nullptr);
    EXPECT_FLOAT_EQ(stage->m_fStageZoom, 1.0f);
    // While an output writes, the view items are off and do nothing.
    stage->m_bOutputting = 1;
    EXPECT_FALSE(Status(LvFourCC("ztof")).bEnabled);
    stage->ObeyCommand(LvStageMenu::RunCode(LvStageMenu::kStage, 6), nullptr);
    // These direct calls do not pass through ObeyCommand, so the zoom and scroll stay put only if
    // the methods themselves heed m_bOutputting.
    stage->ZoomToFit();
    stage->ResetZoomAndScroll();
    // Set after the reset call, so that CenterStage has a scroll it could wrongly clear.
    stage->m_fScrollX = 12;
    stage->CenterStage();
    // The flag was set by hand with no output running, so it is taken back by hand too.
    stage->m_bOutputting = 0;
    EXPECT_FLOAT_EQ(stage->m_fStageZoom, 1.0f);
    EXPECT_EQ(stage->m_fScrollX, 12.0f);
}

TEST_F(StageCommandsOnDemo, BackgroundColourThroughTheColourDialog)
{
    // Three different values, none of them equal to the colour chosen later, show which channel
    // was written.
    m_app.m_nBgRed = 10, m_app.m_nBgGreen = 20, m_app.m_nBgBlue = 30;
    // Without a custom preview background, the preview's colour has to follow the stage's.
    m_app.m_bPreviewBgCustom = 0;
    m_app.m_pDoc->SetModifiedFlag(0);
    // Queues the answer before the dialog exists. The dialog blocks the caller in its own event
    // loop, and the timer fires inside that loop. The inner lambda copies ok and colour because
    // this call has returned by then.
    const auto answer = [](bool ok, QColor colour) {
        QTimer::singleShot(50, [ok, colour] {
            // The cast gives null when no modal window is up or when it is another kind of window,
            // and the assertion then leaves only this callback.
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR"); dir != nullptr && ok)
                dialog->grab().save(QString(dir) + "/stage_background_colour.png");
            // Cancel leaves before a colour is set, so the default QColor passed with it is never
            // used.
            if (!ok)
                return dialog->reject();
            dialog->setCurrentColor(colour);
            dialog->accept();
        });
    };
    answer(false, {});
    stage->ObeyCommand(LvStageMenu::RunCode(LvStageMenu::kStage, 3), nullptr);
    EXPECT_EQ(m_app.m_nBgRed, 10);
    EXPECT_EQ(m_app.m_nBgBlue, 30);
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 0) << "a cancelled dialog marks nothing";

    answer(true, QColor(255, 0, 128));
    stage->ObeyCommand(LvStageMenu::RunCode(LvStageMenu::kStage, 3), nullptr);
    EXPECT_EQ(m_app.m_nBgRed, 255) << "255 stays 255";
    EXPECT_EQ(m_app.m_nBgGreen, 0);
    EXPECT_EQ(m_app.m_nBgBlue, 128);
    EXPECT_EQ(m_app.m_nPreviewBgRed, 255) << "the preview follows without a background of its own";
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
    // Chosen again unchanged, it stays the same.
    answer(true, QColor(255, 0, 128));
    stage->ChooseBackgroundColor();
    EXPECT_EQ(m_app.m_nBgRed, 255);
}

TEST_F(StageCommandsOnDemo, EmitterDialogCancelGivesBackTheProject)
{
    // Emitter 1 is edited rather than 0, so a selection that fell back to the first emitter would
    // be noticed.
    ASSERT_GT(Layer()->m_arrEmitters.GetSize(), 1);
    SelectEmitter(1);
    // Frame 12 differs both from the start frame and from the 3 the dialog writes, so finding 12
    // afterwards means it was restored.
    m_app.m_nCurrentFrame = 12;
    stage->SetCurrentFrame(12);
    // The flag starts at 1 here and at 0 in the second run below, so Cancel has to bring back the
    // earlier value and not a fixed one.
    m_app.m_pDoc->SetModifiedFlag(1);
    // Taken after the selection and the frame are set, so that only the dialog can account for a
    // difference.
    const std::vector<uint8_t> before = ProjectBytes();
    const int steps = m_app.m_arrUndoAction.GetSize();
    int runs = 0;
    CStageView::EmitterPropertiesDialog() = [&](CStageView&, CEmitter& e) {
        ++runs;
        EXPECT_EQ(e.m_pLayer, nullptr) << "the emitter belongs to no layer while the dialog runs";
        EXPECT_EQ(e.m_bPreview, 1);
        // What a user would change: the name, a key, a particle type, the frame rate.
        e.m_strName = "Changed";
        e.AddKey(30, 99, 99);
        // A super emitter keeps an array of emitter types, of which the first is edited; a plain
        // emitter has a single one.
        CEmitterType* t =
            e.m_bSuperEmitter ? static_cast<CEmitterType*>(e.m_arrEmitterTypes[0]) : e.m_pEmitterType;
        if (t != nullptr && t->m_arrParticleTypes.GetSize() > 0)
        {
            t->GetParticleType(0)->m_bEnabled = 0;
            delete t->m_arrParticleTypes[0];
            // The slot goes right after the delete, so that the array keeps no pointer to a freed
            // particle type.
            t->m_arrParticleTypes.RemoveAt(0);
        }
        // The frame rate and current frame belong to the application, not the emitter, so putting
        // back the emitter alone would not be enough.
        m_app.m_nFps = 7;
        m_app.m_nCurrentFrame = 3;
        return false;
    };
    EXPECT_TRUE(Status(LvFourCC("prop")).bEnabled);
    stage->ObeyCommand(LvStageMenu::RunCode(LvStageMenu::kObject, 3), nullptr);
    // Shows that the edits really ran; without this, the equal bytes below would prove nothing.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ProjectBytes(), before);
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
    EXPECT_EQ(stage->GetModel().m_nCurEmitter, 1);
    EXPECT_EQ(m_app.m_nCurrentFrame, 12);
    EXPECT_EQ(m_app.m_arrUndoAction.GetSize(), steps) << "no undo step";
    EXPECT_EQ(Emitter(1)->m_pLayer, Layer());
    EXPECT_EQ(Emitter(1)->m_bPreview, 0);
    EXPECT_FALSE(gFocusLocked);

    // The same with the document clean: it stays clean.
    m_app.m_pDoc->SetModifiedFlag(0);
    // The same dialog function is still set, so its edits are made and undone a second time.
    stage->DoPropertiesDialog();
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 0);
    EXPECT_EQ(ProjectBytes(), before);
}

TEST_F(StageCommandsOnDemo, EmitterDialogOkIsOneUndoStep)
{
    SelectEmitter(0);
    m_app.m_pDoc->SetModifiedFlag(0);
    // A copy of the text, since the dialog overwrites the emitter's own name before the comparison
    // after Undo.
    const std::string name(Emitter(0)->m_strName);
    CStageView::EmitterPropertiesDialog() = [](CStageView&, CEmitter& e) {
        e.m_strName = "Renamed in the dialog";
        return true;
    };
    stage->DoPropertiesDialog();
    EXPECT_EQ(std::string(Emitter(0)->m_strName), "Renamed in the dialog");
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
    // m_nUndoPos is the index used on the next line, and it is -1 when there is nothing to undo.
    ASSERT_GE(m_app.m_nUndoPos, 0);
    EXPECT_EQ(std::string(m_app.m_arrUndoNames[m_app.m_nUndoPos]), LvUndoNames::kEmitterPropertiesChange);
    mainWindow->Undo();
    EXPECT_EQ(std::string(Emitter(0)->m_strName), name);
    // One step stands at position 0 and undoing it gives -1; had the dialog left two steps, a
    // single Undo would stop at 0.
    EXPECT_EQ(m_app.m_nUndoPos, -1) << "one step";
}

TEST_F(StageCommandsOnDemo, DoubleClickOnAnEmitterOpensItsProperties)
{
    CEmitter* e = Emitter(0);
    CLayer* layer = Layer();
    const float sx = e->m_fX + layer->m_fOffsetX, sy = e->m_fY + layer->m_fOffsetY;
    // Turns degrees into radians. The offset is added first and the sum is then rotated: an
    // emitter at (10, 0) with offset (5, 0) and an angle of 90 becomes (15, 0) and ends at (0,
    // 15).
    const double a = layer->m_fAngle * 0.0174533;
    const QPoint at =
        stage->LayerToPane(QPointF(sx * std::cos(a) - sy * std::sin(a), sx * std::sin(a) + sy * std::cos(a)))
            .toPoint();
    int runs = 0;
    CStageView::EmitterPropertiesDialog() = [&](CStageView&, CEmitter& target) {
        EXPECT_EQ(&target, e);
        return ++runs, false;
    };
    QWidget* widget = stage->GetGLWidget();
    // Two clicks 50 ms apart, with times of their own.
    for (const ulong time : {1ul, 51ul})
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        {
            // Qt's buttons argument is the state after the event: the left button is held after a
            // press and no button after a release.
            QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            // sendEvent delivers at once, so the 50 ms between the clicks exist only in these
            // stamps.
            event.setTimestamp(time);
            QCoreApplication::sendEvent(widget, &event);
        }
    // Anything the clicks left for later gets its turn before the count, so a second opening would
    // show as 2.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    EXPECT_EQ(runs, 1);
}

TEST_F(StageCommandsOnDemo, PropertiesFirstCancelsAMove)
{
    SelectEmitter(0);
    const float x = Emitter(0)->m_fX;
    mainWindow->OnMove();
    // Without move mode on at this point, the check that it ends would pass for nothing.
    ASSERT_TRUE(stage->GetMouse().m_bMoveMode);
    CStageView::EmitterPropertiesDialog() = [](CStageView&, CEmitter&) { return false; };
    stage->DoPropertiesDialog();
    EXPECT_FALSE(stage->GetMouse().m_bMoveMode);
    EXPECT_FLOAT_EQ(Emitter(0)->m_fX, x);
}

TEST_F(StageCommandsOnDemo, EmitterPropertiesStayOffWithoutTheDialog)
{
    // The start-up installs the emitter dialog; this is the program without it.
    CStageView::EmitterPropertiesDialog() = {};
    // With an emitter selected, the missing dialog is what keeps the command off.
    SelectEmitter(0);
    EXPECT_FALSE(Status(LvFourCC("prop")).bEnabled);
    const std::vector<uint8_t> before = ProjectBytes();
    // Called directly, past the disabled command: it has to return with the project unchanged and
    // the focus lock released.
    stage->DoPropertiesDialog();
    EXPECT_EQ(ProjectBytes(), before);
    EXPECT_FALSE(gFocusLocked);
}

TEST_F(StageCommandsOnDemo, ShowParticlesSwitchedBackShowsTheFrameAsSimulatedAfresh)
{
    // Counts particles with life left, because the array can also hold spent ones.
    const auto live = [this] {
        int n = 0;
        for (int i = 0; i < Layer()->m_arrEmitters.GetSize(); ++i)
        {
            const CEmitter* e = Emitter(i);
            for (int p = 0; p < e->m_arrParticles.GetSize(); ++p)
                n += static_cast<const CParticle*>(e->m_arrParticles[p])->m_fLifeLeft > 0 ? 1 : 0;
        }
        return n;
    };
    stage->SetCurrentFrame(20);
    ASSERT_EQ(stage->m_bShowParticles, 1);
    // ShowParticles is a toggle: the first call hides the particles and the second shows them
    // again, with the frame still at 20.
    stage->ShowParticles();
    EXPECT_EQ(stage->m_bShowParticles, 0);
    stage->ShowParticles();
    EXPECT_EQ(stage->m_bShowParticles, 1);
    EXPECT_EQ(m_app.m_nCurrentFrame, 20);
    const int shown = live();
    EXPECT_GT(shown, 0);
    // A fresh simulation of the same frame is the reference; particles kept from before the switch
    // would have made the earlier count larger.
    stage->ResimulationChanged();
    EXPECT_EQ(live(), shown) << "no particle of before the switch is left over";
}
} // namespace

namespace
{
TEST_F(StageCommandsOnDemo, MainWindowCommandsReachTheStage)
{
    StModalScript script;
    // Window > Layout Names...: the names typed reach the layout menus.
    SModalAnswer answer;
    answer.nResID = CLayoutNamesDlg::kResID;
    // The steps run in order: the first sends no message and only fills in the first name field,
    // the second presses OK.
    answer.arrSteps.push_back(
        {kPaneIDNone, msg_Nothing, [](LDialogBox& d) {
             d.FindRequiredPane<LPane>(CLayoutNamesDlg::FieldID(0))->SetDescriptor("Wide");
         }});
    answer.arrSteps.push_back({kPaneIDNone, msg_OK, {}});
    // Queued before the command, because the dialog opens and closes inside ObeyCommand.
    UModalScript::PushAnswer(std::move(answer));
    SCommandStatus st;
    m_pApp->FindCommandStatus(Lv_Cmd("lynm"), st);
    EXPECT_TRUE(st.bEnabled);
    m_pApp->ObeyCommand(Lv_Cmd("lynm"), nullptr);
    // The status is cleared before each new query, so a field left unset cannot carry over the
    // previous command's answer.
    st = {};
    m_pApp->FindCommandStatus(Lv_Cmd("lly0"), st);
    EXPECT_EQ(st.strName, "Wide");

    // Edit > Copy and Paste follow the stage's selection and clipboard.
    SelectEmitter(0);
    st = {};
    m_pApp->FindCommandStatus(Lv_Cmd("copy"), st);
    EXPECT_TRUE(st.bEnabled);
    st = {};
    m_pApp->FindCommandStatus(Lv_Cmd("past"), st);
    EXPECT_FALSE(st.bEnabled) << "nothing copied";

    // Command-Return opens the selection's properties.
    int runs = 0;
    CStageView::EmitterPropertiesDialog() = [&](CStageView&, CEmitter&) { return ++runs, false; };
    SKeyEvent key;
    key.nKey = Qt::Key_Return;
    key.modifiers = kCommandKey;
    // The key goes straight to the window's handler, so the test does not depend on which widget
    // has the keyboard.
    mainWindow->HandleKeyPress(key);
    EXPECT_EQ(runs, 1);
    // So does the hierarchy's Properties command.
    CTreeTable* tree = mainWindow->GetHierarchy();
    ASSERT_NE(tree, nullptr);
    st = {};
    tree->FindCommandStatus(LvTreeCommand::kProperties, st);
    EXPECT_TRUE(st.bEnabled);
    // The tree's command reaches the same dialog function, so the shared counter goes from 1 to 2.
    tree->ObeyCommand(LvTreeCommand::kProperties, nullptr);
    EXPECT_EQ(runs, 2);
}
} // namespace
