/*
 * Describes the program's windows as pane specs and registers the functions that build them. Pane
 * turns one row of values into a spec, the layout functions add such specs to a window or dialog,
 * and RegisterBatchLayouts ties each function to its resource ID. Handlers find a pane by its ID
 * and react to its message, so both have to agree with the constants in BatchLayouts.h.
 * RegisterBatchLayouts has to run before the app creates its main window.
 */
#include "BatchLayouts.h"

#include "CBatchMainWindow.h"
#include "CRenderBatch.h"
#include "LMenu.h"
#include "LPaneRows.h"
#include "UReanimator.h"
#include "URegistrar.h"

namespace
{

SPaneSpec Pane(const char* classID, PaneIDT id, QRect frame, const char* text = "", MessageT message = 0)
{
    return LvPaneFromRow({classID, id, frame, text, message});
}

// Adds the closing pair to a dialog, Cancel ahead of OK in the pane list. The labels vary by
// window ("Yes" and "No" in the questions), but the IDs stay kOKButton and kCancelButton.
void AddButtons(SPaneSpec& dialog, const char* ok, const char* cancel)
{
    dialog.arrSubPanes.push_back(LvDialogCancelButton(dialog, kCancelButton, cancel));
    dialog.arrSubPanes.push_back(LvDialogOkButton(dialog, kOKButton, ok));
}

SPaneSpec MainWindowLayout()
{
    SPaneSpec w = Pane("bmwn", kPaneIDNone, QRect(120, 120, 760, 420), "LvRenderBatch");
    const struct
    {
        PaneIDT id;
        const char* text;
        MessageT message;
    } buttons[] = {
        {kMainAddButton, "Add…", kCmdAdd},
        {kMainRemoveButton, "Remove", kCmdRemove},
        {kMainClearButton, "Clear", kCmdClear},
        {kMainEditButton, "Edit…", kCmdEdit},
        {kMainUpButton, "Up", kCmdUp},
        {kMainDownButton, "Down", kCmdDown},
        {kMainSaveButton, "Save…", kCmdSave},
        {kMainLoadButton, "Load…", kCmdLoad},
        {kMainRenderButton, "Render", kCmdRender},
    };
    // Nine buttons of 78 in steps of 83 leave gaps of 5: the last starts at 10 + 8 * 83 = 674 and
    // ends at 752, inside the width of 760. A tenth would start at 757 and not fit.
    int x = 10;
    for (const auto& b : buttons)
    {
        w.arrSubPanes.push_back(Pane("push", b.id, QRect(x, 10, 78, 28), b.text, b.message));
        x += 83;
    }
    // The list sends kCmdSelection, on which the app works out again which buttons are enabled.
    w.arrSubPanes.push_back(Pane("lbox", kMainListView, QRect(10, 46, 740, 340), "", kCmdSelection));
    w.arrSubPanes.push_back(Pane("stxt", kMainStatusText, QRect(10, 392, 740, 22)));
    return w;
}

SPaneSpec OptionsLayout()
{
    SPaneSpec d = Pane("dlog", kPaneIDNone, QRect(0, 0, 460, 390), "Options");
    auto add = [&](SPaneSpec s) { d.arrSubPanes.push_back(std::move(s)); };
    add(Pane("stxt", kOptStartText, QRect(16, 18, 90, 22), "First frame:"));
    SPaneSpec start = Pane("etxt", kOptStartEdit, QRect(110, 16, 70, 24), "", kCmdStartEdit);
    start.nFlags = kEditUnsignedInteger;
    // Nine digits match the spin arrows' upper bound of 999999999 below, which still fits a 32-bit
    // int.
    start.nMax = 9;
    add(start);
    SPaneSpec startSpin = Pane("larr", kOptStartSpin, QRect(182, 14, 16, 28), "", kCmdStartSpin);
    startSpin.nMax = 999999999;
    add(startSpin);
    add(Pane("cbox", kOptStartProjCheck, QRect(214, 16, 220, 24), "From the project", kCmdStartProj));
    add(Pane("stxt", kOptEndText, QRect(16, 50, 90, 22), "Last frame:"));
    // The copy takes over the flags and the digit limit, so a change to start above reaches both
    // fields. ID, message and frame must be replaced, or the two fields would answer to the same
    // number.
    SPaneSpec end = start;
    end.nPaneID = kOptEndEdit;
    end.nMessage = kCmdEndEdit;
    end.rFrame = QRect(110, 48, 70, 24);
    add(end);
    SPaneSpec endSpin = startSpin;
    endSpin.nPaneID = kOptEndSpin;
    endSpin.nMessage = kCmdEndSpin;
    endSpin.rFrame = QRect(182, 46, 16, 28);
    add(endSpin);
    add(Pane("cbox", kOptEndProjCheck, QRect(214, 48, 220, 24), "From the project", kCmdEndProj));

    LvAddPaneRows(d, {
                         {"cbox", kOptAlphaCheck, {16, 88, 200, 24}, "Save alpha channel", kCmdAlpha},
                         {"cbox", kOptShrinkCheck, {36, 114, 100, 24}, "Shrink", kCmdShrink},
                     });
    // Built on its own because a table row holds class, ID, frame, text and message, with no place
    // for a maximum.
    SPaneSpec slider = Pane("slid", kOptShrinkSlider, QRect(140, 114, 220, 24), "", kCmdShrinkSlider);
    slider.nMax = kMaxShrink;
    add(slider);
    LvAddPaneRows(d,
                  {
                      {"stxt", kOptShrinkText, {370, 114, 60, 22}, "0%"},
                      {"cbox", kOptRemoveCheck, {36, 140, 300, 24}, "Remove black", kCmdRemoveBlack},
                      {"cbox",
                       kOptCNIACheck,
                       {36, 166, 380, 24},
                       "Blend particles over one another in alpha",
                       kCmdCNIA},
                      {"stxt", kPaneIDNone, {16, 204, 120, 22}, "Fields:"},
                      {"rdbt", kOptFieldsOffRadio, {36, 228, 80, 24}, "Off", kCmdFieldsOff},
                      {"rdbt", kOptFieldsUpperRadio, {120, 228, 120, 24}, "Upper first", kCmdFieldsUpper},
                      {"rdbt", kOptFieldsLowerRadio, {244, 228, 120, 24}, "Lower first", kCmdFieldsLower},
                      {"cbox", kOptFieldsProjCheck, {36, 252, 200, 24}, "From the project", kCmdFieldsProj},
                      {"stxt", kPaneIDNone, {16, 282, 120, 22}, "Motion blur:"},
                      {"rdbt", kOptBlurOffRadio, {36, 306, 80, 24}, "Off", kCmdBlurOff},
                      {"rdbt", kOptBlurRegRadio, {120, 306, 120, 24}, "Regular", kCmdBlurReg},
                      {"rdbt", kOptBlurHQRadio, {244, 306, 140, 24}, "High quality", kCmdBlurHQ},
                      {"cbox", kOptBlurProjCheck, {36, 330, 200, 24}, "From the project", kCmdBlurProj},
                  });
    AddButtons(d, "OK", "Cancel");
    return d;
}

SPaneSpec OutputFormatLayout()
{
    SPaneSpec d = Pane("dlog", kPaneIDNone, QRect(0, 0, 340, 110), "Output Type");
    d.arrSubPanes.push_back(Pane("stxt", kPaneIDNone, QRect(16, 20, 90, 22), "Output type:"));
    SPaneSpec popup = Pane("popb", kOutputPopup, QRect(110, 16, 210, 26));
    // Entry 0 of OutputFormats is empty, so the loop starts at 1; the first item is then output
    // type 1, the same counting as m_nOutputType.
    for (int t = 1; t <= kOutputTypeCount; ++t)
        popup.arrItems.push_back(OutputFormats[t].pName);
    popup.nValue = 1;
    d.arrSubPanes.push_back(popup);
    AddButtons(d, "OK", "Cancel");
    return d;
}

SPaneSpec EditLayout()
{
    SPaneSpec d = Pane("dlog", kPaneIDNone, QRect(0, 0, 680, 110), "Edit Job");
    SPaneSpec field = Pane("etxt", kOptEditEdit, QRect(16, 18, 648, 24));
    // Long entries stay whole: the field takes far more than any real entry.
    field.nMax = 1 << 20;
    d.arrSubPanes.push_back(field);
    AddButtons(d, "OK", "Cancel");
    return d;
}

SPaneSpec AboutLayout()
{
    SPaneSpec d = LvAboutBoxSpec("About LvRenderBatch", "LvRenderBatch", kAboutVerStaticText);
    AddButtons(d, "OK", "Cancel");
    return d;
}

// Shared by the Clear and Remove questions, which differ only in title and text.
SPaneSpec ConfirmLayout(const char* title, const char* question)
{
    SPaneSpec d = Pane("dlog", kPaneIDNone, QRect(0, 0, 360, 110), title);
    d.arrSubPanes.push_back(Pane("stxt", kPaneIDNone, QRect(16, 18, 330, 40), question));
    AddButtons(d, "Yes", "No");
    return d;
}

// Asked when Quit comes while a job renders. Cancel is the default: a reflexive Return must
// not throw away a render that has run for an hour.
SPaneSpec StopRenderLayout()
{
    SPaneSpec d = Pane("dlog", kPaneIDNone, QRect(0, 0, 380, 110), "LvRenderBatch");
    d.arrSubPanes.push_back(
        Pane("stxt", kStopRenderText, QRect(16, 18, 350, 40), "A render is running. Stop it and quit?"));
    // Not made by AddButtons, because here Cancel is the default instead of OK. With a dialog
    // width of 380 this button covers 144 to 268, and Cancel starts at 276, a gap of 8.
    SPaneSpec stop = Pane("push", kOKButton, QRect(d.rFrame.width() - 236, d.rFrame.height() - 40, 124, 28),
                          "Stop and Quit", msg_OK);
    d.arrSubPanes.push_back(stop);
    SPaneSpec cancel = LvDialogCancelButton(d, kCancelButton, "Cancel");
    cancel.rFrame.moveLeft(d.rFrame.width() - 104);
    cancel.nFlags = kButtonDefault | kButtonCancel;
    d.arrSubPanes.push_back(cancel);
    return d;
}

} // namespace

void RegisterBatchLayouts()
{
    // The code must be the class ID that MainWindowLayout gives its top pane; it ties that pane to
    // CBatchMainWindow.
    URegistrar::RegisterClass<CBatchMainWindow>(LvFourCC("bmwn"));
    UReanimator::RegisterLayout(kMainWindowID, MainWindowLayout);
    UReanimator::RegisterLayout(kOptionsWindowID, OptionsLayout);
    UReanimator::RegisterLayout(kOutputFormatWindowID, OutputFormatLayout);
    UReanimator::RegisterLayout(kEditWindowID, EditLayout);
    UReanimator::RegisterLayout(kAboutWindowID, AboutLayout);
    UReanimator::RegisterLayout(kClearWindowID,
                                [] { return ConfirmLayout("Clear", "Remove every job from the queue?"); });
    UReanimator::RegisterLayout(
        kRemoveWindowID, [] { return ConfirmLayout("Remove", "Remove the selected job from the queue?"); });
    UReanimator::RegisterLayout(kStopRenderWindowID, StopRenderLayout);
    // kBatchMenuID and kMainWindowID are both 128; they do not clash because menus and layouts are
    // registered separately.
    LMenu::Register(
        LMenu(kBatchMenuID, "LvRenderBatch",
              {{"About LvRenderBatch", kCmdAbout}, {"New", kCmdNew, 'N'}, {"-"}, {"Quit", kCmdQuit, 'Q'}}));
}
