/*
 * Drives the application's dialogs in widget tests, either directly with simulated keys and clicks
 * or through answers queued in UModalScript. A scripted answer is a list of steps, made by LvAct
 * and LvPress or by LvScriptDialog, which wraps its actions and queues them in order.
 */
#include "support_QtApp.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "CExportDlg.h"
#include "CImportDlg.h"
#include "LDialogBox.h"

bool LvHasQtApp()
{
    return QApplication::instance() != nullptr;
}

void LvRegisterAppDialogs()
{
    static bool bDone = false;
    if (bDone)
        return;
    // Set before registering, so later calls return early.
    bDone = true;
    CImportDlg::Register();
    CExportDlg::Register();
}

void LvPickPopupItem(LDialogBox& dlg, PaneIDT popup, int item)
{
    auto* combo = qobject_cast<QComboBox*>(dlg.FindRequiredPane<LPane>(popup)->GetWidget());
    ASSERT_NE(combo, nullptr);
    // Home goes to the first item, then item - 1 presses of Down follow: item 3 takes Home, Down,
    // Down.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 1; i < item; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

void LvClickPane(LDialogBox& dlg, PaneIDT pane)
{
    QWidget* widget = dlg.FindRequiredPane<LPane>(pane)->GetWidget();
    // A button's own click: quick mouse clicks in a row at the same spot would be taken for a
    // double click.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->click();
    else
        QTest::mouseClick(widget, Qt::LeftButton);
}

void LvScriptDialog(ResIDT resID, std::vector<std::function<void(LDialogBox&)>> actions, MessageT last)
{
    SModalAnswer answer;
    answer.nResID = resID;
    for (auto& action : actions)
        answer.arrSteps.push_back(LvAct(std::move(action)));
    // The closing message is a step of its own, with no pane and no action, after the actions.
    if (last != msg_Nothing)
        answer.arrSteps.push_back({kPaneIDNone, last, {}});
    UModalScript::PushAnswer(std::move(answer));
}

SModalStep LvAct(std::function<void(LDialogBox&)> action)
{
    SModalStep s;
    s.action = std::move(action);
    return s;
}

// Clicks the dialog's 'okay' or 'canc' pane instead of sending a message.
SModalStep LvPress(bool ok)
{
    SModalStep s;
    s.nClickPane = ok ? LvFourCC("okay") : LvFourCC("canc");
    return s;
}
