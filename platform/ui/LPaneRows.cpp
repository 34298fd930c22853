/*
 * Turns layout rows into SPaneSpec trees, with the list, button and about box helpers all building
 * on the same row converter. The results are plain data: no widget is made here, and the button
 * helpers only read the dialog's size, so the caller adds the returned button to arrSubPanes.
 */
#include "LPaneRows.h"

SPaneSpec LvPaneFromRow(const SPaneRow& row)
{
    SPaneSpec s = LvMakePaneSpec(LvFourCCFromString(row.classID), row.id, row.frame, row.text);
    s.nMessage = row.message;
    return s;
}

void LvAddPaneRows(SPaneSpec& parent, std::initializer_list<SPaneRow> rows)
{
    for (const SPaneRow& row : rows)
        parent.arrSubPanes.push_back(LvPaneFromRow(row));
}

namespace
{
SPaneSpec DialogButton(const SPaneSpec& dialog, int fromRight, PaneIDT id, const char* text, MessageT message,
                       std::uint32_t flags)
{
    // fromRight reaches to the button's left edge: in a 340 x 130 dialog OK gets x 240, y 90 and
    // ends 12 short of both edges.
    const QRect frame(dialog.rFrame.width() - fromRight, dialog.rFrame.height() - 40, 88, 28);
    SPaneSpec s = LvPaneFromRow({"push", id, frame, text, message});
    s.nFlags = flags;
    return s;
}
} // namespace

SPaneSpec LvDialogOkButton(const SPaneSpec& dialog, PaneIDT id, const char* text)
{
    return DialogButton(dialog, 100, id, text, msg_OK, kButtonDefault);
}

SPaneSpec LvDialogCancelButton(const SPaneSpec& dialog, PaneIDT id, const char* text)
{
    return DialogButton(dialog, 196, id, text, msg_Cancel, kButtonCancel);
}

SPaneSpec LvAboutBoxSpec(const char* title, const char* name, PaneIDT versionID)
{
    SPaneSpec d = LvPaneFromRow({"dlog", kPaneIDNone, QRect(0, 0, 340, 130), title});
    LvAddPaneRows(d, {
                         {"stxt", kPaneIDNone, {16, 14, 300, 22}, name},
                         {"stxt", versionID, {16, 40, 300, 22}},
                     });
    return d;
}
