// Tab and Shift-Tab pressed on the shown main window step through the stage's objects, as
// the window system hands the keys over: Qt's focus chain would take them first. A text
// field of the main window and a dialog keep Tab for moving the focus.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "CEmitter.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CStageView.h"
#include "LControl.h"
#include "LvAppMenus.h"
#include "LvMainToolbar.h"
#include "UModalScript.h"
#include "support_DemoWindow.h"

namespace
{
class StageTabKeys : public DemoWindowTest
{
protected:
    StageTabKeys()
        : DemoWindowTest({.bShow = true, .bEmitterLayer = true, .bStageTarget = true, .bFrameZero = true})
    {
    }
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Stepping goes through the emitters, not through the points of a selected one.
        for (int i = 0; i < Layer()->m_arrEmitters.GetSize(); ++i)
            Emitter(i)->m_nSelPoint = -1;
        SelectEmitter(0);
        QApplication::setActiveWindow(mainWindow->GetWidget());
        window = mainWindow->GetWidget()->windowHandle();
        ASSERT_NE(window, nullptr);
    }
    int Current() { return Model().m_nCurEmitter; }
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        LCommander::SwitchTarget(stage);
        QTest::keyClick(window, key, mods);
        QCoreApplication::processEvents();
    }

    QWindow* window = nullptr;
};
} // namespace

// Whichever non-text widget of the main window has the focus (none, or a hierarchy table),
// Tab selects the next emitter, Shift-Tab the previous one, both wrapping, and the focus stays.
TEST_F(StageTabKeys, TabAndShiftTabStepThroughTheEmittersAndLeaveTheFocus)
{
    const int n = Layer()->m_arrEmitters.GetSize();
    ASSERT_GE(n, 2);
    QWidget* table = nullptr;
    for (QAbstractScrollArea* area : mainWindow->GetWidget()->findChildren<QAbstractScrollArea*>())
        if (area->isVisible() && area->focusPolicy() == Qt::StrongFocus)
            table = area;
    ASSERT_NE(table, nullptr) << "the main window shows a hierarchy table";

    struct SCase
    {
        const char* name;
        QWidget* focus;
    };
    const SCase cases[] = {{"no focus", nullptr}, {"hierarchy table", table}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectEmitter(0);
        if (c.focus != nullptr)
            c.focus->setFocus(Qt::OtherFocusReason);
        else if (QWidget* w = QApplication::focusWidget())
            w->clearFocus();
        QCoreApplication::processEvents();
        QWidget* const before = QApplication::focusWidget();

        Press(Qt::Key_Tab);
        EXPECT_EQ(Current(), 1);
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(Current(), 0);
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(Current(), n - 1) << "Shift-Tab from the first wraps to the last";
        Press(Qt::Key_Tab);
        EXPECT_EQ(Current(), 0) << "Tab from the last wraps to the first";
        EXPECT_EQ(QApplication::focusWidget(), before) << "the keys moved the focus";
        EXPECT_TRUE(Layer()->m_arrEmitters.GetSize() == n);
    }
}

// In the frame field Tab moves the focus on and selects nothing; in a dialog over the main
// window Tab moves the focus between its controls.
TEST_F(StageTabKeys, TextFieldsAndDialogsKeepTabForTheFocus)
{
    auto* frame = dynamic_cast<LControl*>(mainWindow->FindPaneByID(kPaneFrameNum));
    ASSERT_NE(frame, nullptr);
    QLineEdit* edit = qobject_cast<QLineEdit*>(frame->GetWidget());
    if (edit == nullptr)
        edit = frame->GetWidget()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    // To the field itself: without a window manager the window system's key goes to the window.
    QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(Current(), 0) << "Tab in the frame field selected another emitter";
    EXPECT_NE(QApplication::focusWidget(), edit) << "Tab did not leave the frame field";

    QWidget* dialog = nullptr;
    QWidget *first = nullptr, *second = nullptr;
    bool inDialog = false;
    QTimer::singleShot(400, [&] {
        dialog = QApplication::activeModalWidget();
        if (dialog == nullptr)
            return;
        QTest::qWait(100);
        first = QApplication::focusWidget();
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Tab);
        second = QApplication::focusWidget();
        inDialog = second != nullptr && second->window() == dialog;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTimer::singleShot(8000, [] {
        while (QWidget* w = QApplication::activeModalWidget())
            w->hide();
    });
    EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("proj")));
    ASSERT_NE(dialog, nullptr) << "no settings dialog";
    EXPECT_NE(dialog, mainWindow->GetWidget());
    EXPECT_NE(second, first) << "Tab did not move the focus in the dialog";
    EXPECT_TRUE(inDialog) << "Tab took the focus out of the dialog";
    EXPECT_EQ(Current(), 0) << "Tab in the dialog selected another emitter";
}
