// Small builders for the layouts the application's dialogs write in code.
#pragma once

#include <string>
#include <vector>

#include "LPaneSpec.h"

class ULayoutSpecs
{
public:
    static SPaneSpec Pane(ClassIDT classID, PaneIDT id, QRect frame, std::string text = {});
    static SPaneSpec Popup(PaneIDT id, QRect frame, std::vector<std::string> items);
    static SPaneSpec CheckBox(PaneIDT id, QRect frame, std::string title);
    // Cancel and OK ('canc' and 'okay') along the bottom right; Return clicks OK, Escape Cancel.
    static void AddOkCancel(SPaneSpec& dialog);
};
