/*
 * Describes the render window, the options dialog and the about box as trees of SPaneSpec data,
 * and registers them with the pane classes, text traits and menu that go with them. Each layout
 * function fills a root spec and appends its children to arrSubPanes, using the small helpers at
 * the top. RegisterRenderLayouts hands these functions to UReanimator under resource IDs and the
 * classes to URegistrar under four-character IDs. Layouts and classes meet through those IDs, so a
 * class ID mistyped in a layout still compiles.
 */
#include "RenderLayouts.h"

#include "CLVRender.h"
#include "CLineAdjDlg.h"
#include "CMovieCodecDlg.h"
#include "LMenu.h"
#include "LPaneRows.h"
#include "LProgressBar.h"
#include "RenderDialogs.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "UTextTraits.h"
#include "UToolkit.h"

#include <QGroupBox>

namespace
{
// A titled frame around a group of controls; the controls are its siblings, laid out over it.
class CGroupBox : public LPane
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("gbox");
    // The caption comes from the spec's strText, so the text given to Pane() for a "gbox" ends up
    // as the title of the frame.
    explicit CGroupBox(const SPaneSpec& spec) : LPane(spec, LPane::GetDefaultView(), new QGroupBox)
    {
        static_cast<QGroupBox*>(GetWidget())->setTitle(QString::fromStdString(spec.strText));
    }
};

// The array reference takes a literal of exactly four characters plus its terminator: "gbox"
// compiles, "gbx" does not.
SPaneSpec Pane(const char (&classID)[5], PaneIDT id, QRect frame, std::string text = {})
{
    return LvMakePaneSpec(LvFourCC(classID), id, frame, std::move(text));
}

// Takes the spec by value and returns it, so that a call can wrap Pane() inside add(). All three
// numbers are overwritten, whatever the spec held before.
SPaneSpec Range(SPaneSpec spec, int nMin, int nMax, int nValue)
{
    spec.nMin = nMin;
    spec.nMax = nMax;
    spec.nValue = nValue;
    return spec;
}

// A null cancel leaves the dialog with the OK button alone, as the about box wants it.
void AddButtons(SPaneSpec& dialog, const char* ok, const char* cancel)
{
    dialog.arrSubPanes.push_back(LvDialogOkButton(dialog, kOKButton, ok));
    if (cancel)
        dialog.arrSubPanes.push_back(LvDialogCancelButton(dialog, kCancelButton, cancel));
}

// Radio buttons turn one another off inside a group view of their own.
SPaneSpec RadioGroup(QRect frame, MessageT message,
                     std::initializer_list<std::pair<PaneIDT, const char*>> radios)
{
    SPaneSpec group = Pane("rgpv", kPaneIDNone, frame);
    group.nMessage = message;
    int x = 0;
    for (const auto& [id, text] : radios)
    {
        // The width is estimated, not measured: 8 units a character plus 28, then a gap of 8.
        // "Off", "Upper first" and "Lower first" become 52, 116 and 116 wide at x 0, 60 and 184,
        // ending at 300, exactly the width of their group. A longer label there would run past the
        // frame.
        const int w = 12 + 8 * int(std::string(text).size()) + 16;
        group.arrSubPanes.push_back(Pane("rdbt", id, QRect(x, 0, w, 24), text));
        x += w + 8;
    }
    return group;
}

SPaneSpec RenderWindowLayout()
{
    SPaneSpec w = Pane("lvrw", kPaneIDNone, QRect(100, 80, 660, 600), "LvRender");
    auto add = [&w](SPaneSpec s) { w.arrSubPanes.push_back(std::move(s)); };

    // Frames go first so that the controls lie over them.
    add(Pane("gbox", kFramesGroup, QRect(10, 112, 310, 70), "Frames"));
    add(Pane("gbox", kAlphaGroup, QRect(10, 188, 310, 172), "Alpha Channel"));
    add(Pane("gbox", kFieldsGroup, QRect(330, 112, 320, 70), "Field Rendering"));
    add(Pane("gbox", kBlurGroup, QRect(330, 188, 320, 70), "Motion Blur"));
    add(Pane("gbox", kSettingsGroup, QRect(330, 264, 320, 96), "Render Settings"));

    add(Pane("push", kProjectButton, QRect(10, 10, 110, 28), "Project…"));
    add(Pane("stxt", kProjectText, QRect(130, 15, 520, 22), "(no project chosen)"));
    add(Pane("push", kOutputButton, QRect(10, 44, 110, 28), "Output…"));
    add(Pane("stxt", kOutputText, QRect(130, 49, 520, 22), "(no output chosen)"));
    add(Pane("stxt", kPaneIDNone, QRect(10, 83, 80, 22), "Output type:"));
    SPaneSpec popup = Pane("popb", kTypePopup, QRect(96, 78, 170, 28));
    popup.arrItems = {"Movie", "BMP", "JPEG", "PICT", "PNG", "PSD", "SGI", "Targa", "TIFF"};
    popup.nValue = 1;
    add(popup);
    add(Pane("push", kCodecButton, QRect(276, 78, 150, 28), "Movie Settings…"));
    add(Pane("push", kOptionsButton, QRect(436, 78, 110, 28), "Options…"));

    add(Pane("stxt", kPaneIDNone, QRect(22, 140, 40, 22), "First"));
    SPaneSpec first = Pane("etxt", kFirstField, QRect(62, 137, 70, 26));
    first.nFlags = kEditUnsignedInteger;
    // Five is the number of digits in kMaxFrameNumber, 65536; the numeric limits themselves stand
    // on the spins beside the fields.
    first.nMax = 5;
    add(first);
    add(Range(Pane("larr", kFirstSpin, QRect(134, 134, 18, 32)), 1, kMaxFrameNumber, 1));
    add(Pane("stxt", kPaneIDNone, QRect(170, 140, 40, 22), "Last"));
    // A copy of the first field, so its flags and nMax carry over and only the ID and frame are
    // replaced. A change made to the first field above this line reaches both.
    SPaneSpec last = first;
    last.nPaneID = kLastField;
    last.rFrame = QRect(210, 137, 70, 26);
    add(last);
    add(Range(Pane("larr", kLastSpin, QRect(282, 134, 18, 32)), 1, kMaxFrameNumber, 1));

    add(Pane("cbox", kAlphaBox, QRect(22, 212, 280, 24), "Save alpha channel"));
    add(Pane("cbox", kShrinkBox, QRect(40, 240, 90, 24), "Shrink"));
    add(Range(Pane("slid", kShrinkSlider, QRect(130, 240, 130, 24)), 0, kMaxShrinkAmount, 0));
    add(Pane("stxt", kShrinkText, QRect(266, 242, 48, 22), "0%"));
    add(Pane("cbox", kRemoveBlackBox, QRect(40, 268, 270, 24), "Remove black from the colour"));
    add(Pane("cbox", kAlphaOverBox, QRect(40, 296, 270, 44), "Blend particles over one another"));

    // The group has a message of its own but no pane ID; the window listens to the radio buttons
    // through their own IDs in RENDER_WINDOW_CONTROLS.
    add(RadioGroup(QRect(342, 140, 300, 24), LvFourCC("rgfl"),
                   {{kFieldsOff, "Off"}, {kFieldsUpper, "Upper first"}, {kFieldsLower, "Lower first"}}));
    add(RadioGroup(QRect(342, 216, 300, 24), LvFourCC("rgmb"),
                   {{kBlurOff, "Off"}, {kBlurRegular, "Regular"}, {kBlurHQ, "High quality"}}));

    add(Pane("push", kLoadButton, QRect(342, 290, 96, 28), "Load…"));
    add(Pane("push", kSaveButton, QRect(444, 290, 96, 28), "Save…"));
    add(Pane("push", kClearButton, QRect(546, 290, 96, 28), "Clear…"));
    add(Pane("cbox", kRestoreLastBox, QRect(342, 324, 300, 24), "Restore last settings at start-up"));

    add(Pane("cbox", kPreviewBox, QRect(10, 368, 200, 24), "Show preview"));
    add(Pane("cbox", kLogBox, QRect(220, 368, 200, 24), "Write a render log"));

    add(Pane("rpvw", kPreviewPane, QRect(10, 400, 320, 180)));
    add(Pane("stxt", kFrameText, QRect(342, 400, 300, 22)));
    add(Pane("stxt", kElapsedLabel, QRect(342, 428, 90, 22), "Elapsed:"));
    add(Pane("stxt", kElapsedText, QRect(436, 428, 100, 22)));
    add(Pane("stxt", kRemainingLabel, QRect(342, 452, 90, 22), "Remaining:"));
    add(Pane("stxt", kRemainingText, QRect(436, 452, 100, 22)));
    add(Range(Pane("prgb", kProgressBar, QRect(342, 482, 250, 20)), 0, 1, 0));
    add(Pane("stxt", kPercentText, QRect(600, 482, 50, 22)));
    add(Pane("stxt", kGLModeText, QRect(342, 516, 300, 22)));
    // The window closes itself after its render, which nothing else in it says beforehand.
    add(Pane("stxt", kPaneIDNone, QRect(342, 562, 190, 22), "Renders once, then quits."));
    add(Pane("push", kRenderButton, QRect(540, 556, 110, 32), "Render"));
    return w;
}

SPaneSpec OptionsLayout()
{
    SPaneSpec d = Pane("opdl", kPaneIDNone, QRect(0, 0, 380, 220), "Options");
    auto add = [&d](SPaneSpec s) { d.arrSubPanes.push_back(std::move(s)); };
    SPaneSpec hardware = Pane("cbox", kHardwareBox, QRect(16, 16, 340, 24), "Use hardware acceleration");
    hardware.bEnabled = false;
    add(hardware);
    add(Pane("cbox", kAppendExtensionBox, QRect(16, 44, 340, 24), "Append the file type's extension"));
    add(Pane("stxt", kQualityLabel, QRect(16, 80, 110, 22), "Image quality:"));
    add(Range(Pane("slid", kQualitySlider, QRect(126, 78, 150, 24)), 1, 5, 4));
    // The starting text has to agree with the slider's starting value above: 4 is " High" in
    // COptionsDlg::QualityName, leading space included. Change the two together.
    add(Pane("stxt", kQualityValue, QRect(282, 80, 80, 22), " High"));
    add(Pane("push", kLineAdjustButton, QRect(16, 120, 180, 28), "Line Adjustment…"));
    AddButtons(d, "OK", "Cancel");
    return d;
}

SPaneSpec AboutLayout()
{
    SPaneSpec d = LvAboutBoxSpec("About LvRender", "LvRender", kVersionText);
    AddButtons(d, "OK", nullptr);
    return d;
}

} // namespace

// The layouts are passed as functions, not as finished specs. A class used in a layout has to be
// registered under the same four-character ID, here or by the toolkit, before a window is built
// from it.
void RegisterRenderLayouts()
{
    UToolkit::Initialize();
    URegistrar::RegisterClass<CLVRender>(CLVRender::class_ID);
    URegistrar::RegisterClass<COptionsDlg>(COptionsDlg::class_ID);
    URegistrar::RegisterClass<CGroupBox>(CGroupBox::class_ID);
    URegistrar::RegisterClass<CRenderPreviewPane>(CRenderPreviewPane::class_ID);
    URegistrar::RegisterClass<LProgressBar>(LProgressBar::class_ID);
    // kRenderWindowID and kRenderMenuID are both 129; they do not clash because layouts and menus
    // are registered through different classes.
    UReanimator::RegisterLayout(kRenderWindowID, RenderWindowLayout);
    UReanimator::RegisterLayout(kOptionsDialogID, OptionsLayout);
    UReanimator::RegisterLayout(kAboutBoxID, AboutLayout);
    CMovieCodecDlg::RegisterLayout();
    CLineAdjDlg::RegisterLayout();
    // Both traits keep the default font and differ in colour alone: brown for software, green for
    // hardware.
    UTextTraits::Register(kSoftwareTextTraits, {QFont(), QColor(150, 70, 0)});
    UTextTraits::Register(kHardwareTextTraits, {QFont(), QColor(0, 110, 0)});
    LMenu::Register(
        LMenu(kRenderMenuID, "LvRender", {{"About LvRender", kCmdAbout}, {"-"}, {"Quit", kCmdQuit, 'Q'}}));
}
