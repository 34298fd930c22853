#pragma once
// Layouts written as tables: one row a pane, in the order they stack (a later row lies over an
// earlier one), and the buttons that end a dialog.

#include <initializer_list>

#include "LPaneSpec.h"

struct SPaneRow
{
    const char* classID = ""; // the four characters of a registered pane class
    PaneIDT id = kPaneIDNone;
    QRect frame;
    const char* text = "";
    MessageT message = 0; // 0: the pane's own ID
};

SPaneSpec LvPaneFromRow(const SPaneRow& row);
void LvAddPaneRows(SPaneSpec& parent, std::initializer_list<SPaneRow> rows);

// A dialog's closing buttons, 88 x 28 along its bottom edge: OK at the right answers Return,
// Cancel left of it answers Escape.
SPaneSpec LvDialogOkButton(const SPaneSpec& dialog, PaneIDT id, const char* text);
SPaneSpec LvDialogCancelButton(const SPaneSpec& dialog, PaneIDT id, const char* text);

// An about box (340 x 130) of that title: the program's name, and under it the pane that shows
// its version; the closing buttons are the caller's.
SPaneSpec LvAboutBoxSpec(const char* title, const char* name, PaneIDT versionID);
