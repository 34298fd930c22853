#pragma once

#include <functional>
#include <vector>

#include "LvUiTypes.h"
#include "UModalScript.h"

class LDialogBox;
// Helpers of the app's widget tests. The Qt application itself is the toolkit tests' fixture,
// which the widget and display programs share; model tests run without one.

// Whether the widgets of a test can be made (false in the model tests' program).
bool LvHasQtApp();

// Registers the application's dialog classes and layouts (once).
void LvRegisterAppDialogs();

// What a person does in a dialog: picks a popup item (counting from 1) with the keyboard,
// clicks a control with the mouse.
void LvPickPopupItem(LDialogBox& dlg, PaneIDT popup, int item);
void LvClickPane(LDialogBox& dlg, PaneIDT pane);

// A scripted answer for the dialog of resID: the actions in order, then the last message
// (msg_Nothing when the actions end the dialog themselves).
void LvScriptDialog(ResIDT resID, std::vector<std::function<void(LDialogBox&)>> actions, MessageT last);

// Scripted steps: an action on the dialog, and OK or Cancel.
SModalStep LvAct(std::function<void(LDialogBox&)> action);
SModalStep LvPress(bool ok);
