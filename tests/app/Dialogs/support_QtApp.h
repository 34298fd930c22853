#pragma once

#include "LvUiTypes.h"

class LDialogBox;
// The Qt application of the app's test programs, made once before the first test when a
// display or Qt's off-screen platform is there; model tests run without one.

// Whether the widgets of a test can be made.
bool LvHasQtApp();

// Registers the application's dialog classes and layouts (once).
void LvRegisterAppDialogs();

// What a person does in a dialog: picks a popup item (counting from 1) with the keyboard,
// clicks a control with the mouse.
void LvPickPopupItem(LDialogBox& dlg, PaneIDT popup, int item);
void LvClickPane(LDialogBox& dlg, PaneIDT pane);
