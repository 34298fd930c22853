// Shows or hides a pane from a condition, as the dialogs' button updates do for many panes
// at once. A missing pane is left alone.
#pragma once

#include "LPane.h"

inline void Lv_ShowPaneIf(LPane* pane, bool shown)
{
    if (pane == nullptr)
        return;
    if (shown)
        pane->Show();
    else
        pane->Hide();
}
