/*
 * Fills in pane descriptions for dialogs laid out in code; callers append the returned specs to a
 * dialog's sub-panes, while AddOkCancel appends its two itself.
 */
#include "ULayoutSpecs.h"

SPaneSpec ULayoutSpecs::Pane(ClassIDT classID, PaneIDT id, QRect frame, std::string text)
{
    SPaneSpec s;
    s.nClassID = classID;
    s.nPaneID = id;
    s.rFrame = frame;
    s.strText = std::move(text);
    return s;
}

SPaneSpec ULayoutSpecs::Popup(PaneIDT id, QRect frame, std::vector<std::string> items)
{
    SPaneSpec s = Pane(LvFourCC("popb"), id, frame);
    s.arrItems = std::move(items);
    // Popup items count from 1, so this starts on the first.
    s.nValue = 1;
    return s;
}

SPaneSpec ULayoutSpecs::CheckBox(PaneIDT id, QRect frame, std::string title)
{
    return Pane(LvFourCC("cbox"), id, frame, std::move(title));
}

void ULayoutSpecs::AddOkCancel(SPaneSpec& dialog)
{
    // The frame must be set before this call: a width of 300 puts Cancel at 100 to 188 and OK at
    // 196 to 284.
    const int w = dialog.rFrame.width();
    const int h = dialog.rFrame.height();
    SPaneSpec cancel = Pane(LvFourCC("push"), LvFourCC("canc"), QRect(w - 200, h - 40, 88, 28), "Cancel");
    cancel.nMessage = msg_Cancel;
    cancel.nFlags = kButtonCancel;
    SPaneSpec ok = Pane(LvFourCC("push"), LvFourCC("okay"), QRect(w - 104, h - 40, 88, 28), "OK");
    ok.nMessage = msg_OK;
    ok.nFlags = kButtonDefault;
    dialog.arrSubPanes.push_back(cancel);
    dialog.arrSubPanes.push_back(ok);
}
