#pragma once

#include <functional>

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

// Scripted steps: an action on the dialog, and OK or Cancel.
SModalStep LvAct(std::function<void(LDialogBox&)> action);
SModalStep LvPress(bool ok);
