/*
 * Runs the project settings dialog on a working copy of the settings. InitDialog pulls the values
 * from the stage with TakeFrom, and InitControls puts them on the panes. ListenToMessage then
 * stores check boxes, radio buttons and blur sliders as they change, and keeps each number field
 * in step with its arrows. Text fields, swatches and the sub-frame count wait for ReadControls,
 * which OK, Save and Load call before they use the values. Where a change made by the code must
 * not come back as a message, a StStopListening covers it. The stage gets the result in OnOK.
 */
#include "CMemDlg.h"
#include "CProjectSettingsDlg.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>

#include "CGlowmoteDoc.h"
#include "CMessageDlg.h"
#include "CRenameDlg.h"
#include "CStageModel.h"
#include "LControls.h"
#include "LFileDialogs.h"
#include "LvAppLinks.h"
#include "LvGlobalRef.h"
#include "LvSettings.h"
#include "UReanimator.h"
#include "UniqueFd.h"

namespace
{
// Each ID serves twice: the layout gives it to a pane, and ListenToMessage gets it back as the
// message of the control that changed. A new control therefore needs its ID here, a pane in
// ProjectSettingsLayout and, if it acts, a place in InitDialog's listened list.
constexpr PaneIDT kBlurOn = LvFourCC("mben");
constexpr PaneIDT kBlurPlaying = LvFourCC("mbpr");
constexpr PaneIDT kBlurNormal = LvFourCC("rdbr");
constexpr PaneIDT kBlurHQ = LvFourCC("rdhq");
constexpr PaneIDT kSubFramesLabel = LvFourCC("txef");
constexpr PaneIDT kSubFramesField = LvFourCC("edbf");
constexpr PaneIDT kSubFramesArrows = LvFourCC("spbf");
constexpr PaneIDT kLengthLabel = LvFourCC("txBA");
constexpr PaneIDT kLengthSlider = LvFourCC("slba");
constexpr PaneIDT kLengthReadout = LvFourCC("txba");
constexpr PaneIDT kAlphaLabel = LvFourCC("txIA");
constexpr PaneIDT kAlphaSlider = LvFourCC("slia");
constexpr PaneIDT kAlphaReadout = LvFourCC("txia");
constexpr PaneIDT kFrameRate = LvFourCC("frtx");
constexpr PaneIDT kWidthField = LvFourCC("wdtx");
constexpr PaneIDT kWidthArrows = LvFourCC("wdar");
constexpr PaneIDT kHeightField = LvFourCC("httx");
constexpr PaneIDT kHeightArrows = LvFourCC("htar");
constexpr PaneIDT kSizeList = LvFourCC("lbsz");
constexpr PaneIDT kSizeAdd = LvFourCC("btas");
constexpr PaneIDT kSizeRemove = LvFourCC("btds");
constexpr PaneIDT kBackground = LvFourCC("bgco");
constexpr PaneIDT kOverlayAOn = LvFourCC("chaa");
constexpr PaneIDT kOverlayBOn = LvFourCC("chab");
constexpr PaneIDT kOverlayAField = LvFourCC("edaa");
constexpr PaneIDT kOverlayBField = LvFourCC("edab");
constexpr PaneIDT kOverlayAList = LvFourCC("lbaa");
constexpr PaneIDT kOverlayBList = LvFourCC("lbab");
constexpr PaneIDT kOverlayAColor = LvFourCC("clra");
constexpr PaneIDT kOverlayBColor = LvFourCC("clrb");
constexpr PaneIDT kSafeColor = LvFourCC("clrs");
constexpr PaneIDT kSafeAreas = LvFourCC("chSa");
constexpr PaneIDT kFormatNone = LvFourCC("rbff");
constexpr PaneIDT kFormatAcademy = LvFourCC("rbac");
constexpr PaneIDT kFormat35 = LvFourCC("rb35");
constexpr PaneIDT kFormatScope = LvFourCC("rbcs");
constexpr PaneIDT kOffsetField = LvFourCC("edyo");
constexpr PaneIDT kOffsetArrows = LvFourCC("spyo");
constexpr PaneIDT kFieldsOff = LvFourCC("btfo");
constexpr PaneIDT kFieldsUpper = LvFourCC("btfu");
constexpr PaneIDT kFieldsLower = LvFourCC("btfl");
constexpr PaneIDT kTrails = LvFourCC("chde");
constexpr PaneIDT kNotes = LvFourCC("note");
constexpr PaneIDT kMemory = LvFourCC("bmem");
constexpr PaneIDT kSave = LvFourCC("bsav");
constexpr PaneIDT kLoad = LvFourCC("bloa");
constexpr PaneIDT kNotesText = LvFourCC("pntx");

// Shown and hidden together by UpdateButtons. The motion blur check box itself must stay out of
// this list, or turning blur off would hide the control that turns it on again.
constexpr PaneIDT BLUR_CONTROLS[] = {kBlurPlaying,    kBlurNormal,      kBlurHQ,        kSubFramesLabel,
                                     kSubFramesField, kSubFramesArrows, kLengthLabel,   kAlphaLabel,
                                     kLengthSlider,   kAlphaSlider,     kLengthReadout, kAlphaReadout};

// The radio groups; each handler keeps its own group exclusive.
constexpr PaneIDT FORMAT_GROUP[] = {kFormatNone, kFormatAcademy, kFormat35, kFormatScope};
// The order of this group and of FORMAT_GROUP is part of the logic: InitControls uses FieldsCode()
// and FormatCode() as indices into them. Code 2 of the fields, for instance, must stay the lower
// field, as SetFieldsCode is given it for that button.
constexpr PaneIDT FIELDS_GROUP[] = {kFieldsOff, kFieldsUpper, kFieldsLower};
constexpr PaneIDT BLUR_GROUP[] = {kBlurNormal, kBlurHQ};

// The overlay preset lists: row 1 is the free entry, 2 is 1.33 and 4 is 1.85, as the film
// formats expect.
const std::vector<std::string> OVERLAY_PRESETS = {"Custom", "1.33", "1.66", "1.85", "2.35", "2.40"};
// Rows count from 1, so a row is the index in OVERLAY_PRESETS plus one: "1.33" has index 1 and row
// 2, "1.85" has index 3 and row 4. Reordering the presets means changing both constants.
constexpr int kPresetRow133 = 2;
constexpr int kPresetRow185 = 4;

// Longer notes are cut to this many bytes when they are stored in the document.
constexpr std::size_t kMaxNotes = 2000;
// Limits the text of a row, not the stored entry. Choosing a row parses this shown text, so the
// limit must leave room for a whole size; two ints of 11 characters with " x " between them take
// 25.
constexpr std::size_t kMaxShownSize = 32;

// ---- layout 132

SPaneSpec Pane(const char* classID, PaneIDT id, QRect frame, std::string text = {})
{
    SPaneSpec s;
    s.nClassID = LvFourCCFromString(classID);
    s.nPaneID = id;
    s.rFrame = frame;
    s.strText = std::move(text);
    return s;
}

SPaneSpec Label(int x, int y, int w, const char* text, PaneIDT id = kPaneIDNone)
{
    // The text starts 3 pixels below the given y, so a label and a field given the same y line up:
    // both take 44 in the frame rate row, and the label's frame begins at 47.
    return Pane("stxt", id, QRect(x, y + 3, w, 20), text);
}

SPaneSpec NumberField(PaneIDT id, int x, int y, int w, std::uint32_t kind = kEditInteger)
{
    SPaneSpec s = Pane("etxt", id, QRect(x, y, w, 24));
    s.nFlags = kind;
    s.nMax = 16;
    return s;
}

SPaneSpec Arrows(PaneIDT id, int x, int y, int min, int max)
{
    SPaneSpec s = Pane("larr", id, QRect(x, y, 16, 24));
    s.nMin = min;
    s.nMax = max;
    // Starts at the lower limit so that the value is in range from the beginning; InitControls
    // sets the real one.
    s.nValue = min;
    return s;
}

SPaneSpec Slider(PaneIDT id, int x, int y, int w)
{
    SPaneSpec s = Pane("slid", id, QRect(x, y, w, 22));
    s.nMin = kMinBlurSlider;
    s.nMax = kMaxBlurSlider;
    // Blur sliders count in tenths, so 10 stands for 100%, the text the readouts are laid out
    // with.
    s.nValue = 10;
    return s;
}

SPaneSpec List(PaneIDT id, QRect frame, std::vector<std::string> rows)
{
    SPaneSpec s = Pane("lbox", id, frame);
    s.arrItems = std::move(rows);
    return s;
}

SPaneSpec Button(PaneIDT id, QRect frame, const char* title, MessageT message = 0, std::uint32_t flags = 0)
{
    SPaneSpec s = Pane("push", id, frame, title);
    // Message 0 is left on the buttons that ListenToMessage tells apart by pane ID. Only Cancel
    // and OK are given messages of their own.
    s.nMessage = message;
    s.nFlags = flags;
    return s;
}

SPaneSpec Group(int x, int y, int w, int h, const char* title)
{
    // A heading is a label moved up a little: y 16 becomes 16 - 4, and Label adds 3, which puts
    // its top at 15.
    SPaneSpec s = Label(x, y - 4, w, title);
    s.rFrame.setHeight(20);
    return s;
}

// Builds the description of the whole dialog on each call. Positions are absolute pixels inside
// the 760 x 520 frame, in three columns that start at x 16, 262 and 508, with the row of buttons
// at y 480.
SPaneSpec ProjectSettingsLayout()
{
    SPaneSpec d = Pane("dlog", kPaneIDNone, QRect(0, 0, 760, 520), "Project Settings");
    // Takes the spec by value and moves it in, so the panes keep the order of the calls below.
    auto add = [&d](SPaneSpec s) { d.arrSubPanes.push_back(std::move(s)); };

    // Frame rate, stage size and background.
    add(Group(16, 16, 220, 20, "Project"));
    add(Label(16, 44, 90, "Frame rate:"));
    add(NumberField(kFrameRate, 110, 44, 80, kEditNumber));
    add(Label(16, 76, 90, "Width:"));
    add(NumberField(kWidthField, 110, 76, 64));
    add(Arrows(kWidthArrows, 176, 76, kMinStageArrows, kMaxStageArrows));
    add(Label(16, 106, 90, "Height:"));
    add(NumberField(kHeightField, 110, 106, 64));
    add(Arrows(kHeightArrows, 176, 106, kMinStageArrows, kMaxStageArrows));
    // The one row here is a placeholder; FillStageSizeList clears the list and writes "custom"
    // again before the stored sizes.
    add(List(kSizeList, QRect(16, 140, 220, 190), {"custom"}));
    add(Button(kSizeAdd, QRect(16, 336, 106, 26), "Add Size"));
    add(Button(kSizeRemove, QRect(130, 336, 106, 26), "Remove Size"));
    add(Label(16, 376, 90, "Background:"));
    add(Pane("cswc", kBackground, QRect(110, 374, 48, 24)));

    // Motion blur.
    add(Group(262, 16, 220, 20, "Motion Blur"));
    add(Pane("cbox", kBlurOn, QRect(262, 44, 220, 22), "Motion blur"));
    add(Pane("cbox", kBlurPlaying, QRect(262, 70, 220, 22), "Blur while playing"));
    add(Pane("rdbt", kBlurNormal, QRect(262, 98, 220, 22), "Normal blur"));
    add(Pane("rdbt", kBlurHQ, QRect(262, 122, 220, 22), "High-quality blur"));
    add(Label(262, 154, 90, "Sub-frames:", kSubFramesLabel));
    add(NumberField(kSubFramesField, 356, 154, 48));
    // The arrows count the sub-frames as one less than m_nBlurFrames, hence the upper limit of one
    // less as well. A stored count of 5 is shown as 4, and ReadControls adds the 1 back.
    add(Arrows(kSubFramesArrows, 406, 154, 1, kMaxBlurSubFrames - 1));
    add(Label(262, 190, 90, "Blur length:", kLengthLabel));
    add(Slider(kLengthSlider, 262, 214, 160));
    add(Label(428, 212, 56, "100%", kLengthReadout));
    add(Label(262, 246, 90, "Blur alpha:", kAlphaLabel));
    add(Slider(kAlphaSlider, 262, 270, 160));
    add(Label(428, 268, 56, "100%", kAlphaReadout));
    add(Button(kMemory, QRect(262, 336, 160, 26), "Texture Memory..."));

    // Overlays, safe areas and film frames.
    add(Group(508, 16, 236, 20, "Overlays"));
    add(Pane("cbox", kOverlayAOn, QRect(508, 44, 92, 22), "Overlay A"));
    add(NumberField(kOverlayAField, 604, 44, 56, kEditNumber));
    add(Pane("cswc", kOverlayAColor, QRect(668, 44, 40, 24)));
    // Both overlay lists take the whole preset table, so one row number means the same ratio in
    // either list and the kPresetRow constants fit both.
    add(List(kOverlayAList, QRect(508, 72, 200, 48), OVERLAY_PRESETS));
    add(Pane("cbox", kOverlayBOn, QRect(508, 128, 92, 22), "Overlay B"));
    add(NumberField(kOverlayBField, 604, 128, 56, kEditNumber));
    add(Pane("cswc", kOverlayBColor, QRect(668, 128, 40, 24)));
    add(List(kOverlayBList, QRect(508, 156, 200, 48), OVERLAY_PRESETS));
    add(Pane("cbox", kSafeAreas, QRect(508, 214, 120, 22), "Safe areas"));
    add(Pane("cswc", kSafeColor, QRect(668, 214, 40, 24)));
    add(Pane("rdbt", kFormatNone, QRect(508, 244, 236, 22), "No film frame"));
    add(Pane("rdbt", kFormatAcademy, QRect(508, 266, 236, 22), "Academy frame"));
    add(Pane("rdbt", kFormat35, QRect(508, 288, 236, 22), "35 mm frame"));
    add(Pane("rdbt", kFormatScope, QRect(508, 310, 236, 22), "CinemaScope frame"));
    add(Label(508, 338, 90, "Frame offset:"));
    add(NumberField(kOffsetField, 604, 338, 56));
    // The range is symmetric around zero, so a film frame can be moved either way by the same
    // amount.
    add(Arrows(kOffsetArrows, 662, 338, -kMaxOverlayShift, kMaxOverlayShift));

    add(Group(262, 376, 220, 20, "Fields"));
    add(Pane("rdbt", kFieldsOff, QRect(262, 400, 220, 22), "Fields off"));
    add(Pane("rdbt", kFieldsUpper, QRect(262, 422, 220, 22), "Upper field first"));
    add(Pane("rdbt", kFieldsLower, QRect(262, 444, 220, 22), "Lower field first"));
    add(Pane("cbox", kTrails, QRect(508, 376, 236, 22), "Trails (frames drawn over the last)"));

    add(Button(kNotes, QRect(16, 480, 96, 28), "Notes..."));
    add(Button(kSave, QRect(120, 480, 120, 28), "Save Settings..."));
    add(Button(kLoad, QRect(248, 480, 120, 28), "Load Settings..."));
    add(Button(LvFourCC("canc"), QRect(560, 480, 88, 28), "Cancel", msg_Cancel, kButtonCancel));
    add(Button(LvFourCC("okay"), QRect(656, 480, 88, 28), "OK", msg_OK, kButtonDefault));
    return d;
}

std::string Percent(int tenths)
{
    // Turns tenths into whole percent without rounding: 7 gives "70%" and 10 gives "100%".
    return std::to_string(tenths * 10) + "%";
}

std::string TwoDecimals(float v)
{
    char buf[64];
    // to_chars writes a point in every locale, which is what OverlayValue needs to read the text
    // back. It adds no terminator, so one byte of the buffer is held back for it. The longest
    // finite float takes 39 digits, a sign, the point and two decimals, 43 characters in all; a
    // failed conversion would give an empty text.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof(buf) - 1, v, std::chars_format::fixed, 2);
    *(ec == std::errc() ? end : buf) = '\0';
    return buf;
}

// The value of an overlay field, read the same in every locale; text that is no number
// keeps the previous value.
float OverlayValue(const std::string& text, float previous)
{
    float v = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
    // Reading stops at the first character that does not fit, so "1.85:1" gives 1.85, while an
    // empty text or "abc" gives the previous value. The isfinite test is needed because from_chars
    // also accepts "inf" and "nan".
    return ec == std::errc() && end != text.data() && std::isfinite(v) ? v : previous;
}

RGBColor SwatchColor(const int (&c)[3])
{
    // Widens a 0 to 255 component to 16 bits by placing it in the high byte. The clamp comes first
    // because 256 * 256 would wrap to 0 in a uint16_t; 255 becomes 65280, which still fits.
    auto component = [](int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 255) * 256); };
    return {component(c[0]), component(c[1]), component(c[2])};
}

void ReadSwatch(const RGBColor& color, int (&c)[3])
{
    // The inverse of SwatchColor: the high byte is the component, so 65280 >> 8 is 255 again and
    // an untouched colour survives the round trip. Finer shades in the low byte are dropped.
    c[0] = color.red >> 8;
    c[1] = color.green >> 8;
    c[2] = color.blue >> 8;
}

std::string Str(const CLvString& s)
{
    return std::string(static_cast<const char*>(s));
}
} // namespace

void CProjectSettingsDlg::RegisterLayout()
{
    // Passes the builder function itself, not a finished layout. This has to happen before a
    // dialog with this ID is created.
    UReanimator::RegisterLayout(kProjectSettingsDialogID, ProjectSettingsLayout);
}

LControl* CProjectSettingsDlg::Control(PaneIDT id) const
{
    // A pane asked for here must exist and be an LControl; the result is used without a null test
    // throughout this class.
    return m_pDialog->FindRequiredPane<LControl>(id);
}
LEditText* CProjectSettingsDlg::Field(PaneIDT id) const
{
    return m_pDialog->FindRequiredPane<LEditText>(id);
}

// The order matters: the working values are taken first, the listeners are attached, the arrows
// get their limits, and only then are values put into the controls. m_pStage must be set by then,
// since it is used at once without a test.
void CProjectSettingsDlg::InitDialog()
{
    TakeFrom(m_pStage->GetStageModel(), m_pStage->GetGuides(), m_app);

    // Labels, readouts and swatches say nothing the dialog acts on.
    const PaneIDT silent[] = {kSubFramesLabel, kLengthLabel,   kAlphaLabel,    kLengthReadout, kAlphaReadout,
                              kBackground,     kOverlayAColor, kOverlayBColor, kSafeColor};
    // The results are dropped on purpose. Asking for each pane here shows a gap in the layout when
    // the dialog opens, not later when a readout or swatch is first used.
    for (PaneIDT id : silent)
        m_pDialog->FindRequiredPane(id);
    const PaneIDT listened[] = {
        kBlurOn,        kBlurPlaying,   kBlurNormal,   kBlurHQ,       kSubFramesField, kSubFramesArrows,
        kLengthSlider,  kAlphaSlider,   kFrameRate,    kWidthField,   kWidthArrows,    kHeightField,
        kHeightArrows,  kSizeList,      kSizeAdd,      kSizeRemove,   kOverlayAOn,     kOverlayBOn,
        kOverlayAField, kOverlayBField, kOverlayAList, kOverlayBList, kSafeAreas,      kFormatNone,
        kFormatAcademy, kFormat35,      kFormatScope,  kOffsetField,  kOffsetArrows,   kFieldsOff,
        kFieldsUpper,   kFieldsLower,   kTrails,       kNotes,        kMemory,         kSave,
        kLoad};
    for (PaneIDT id : listened)
        Control(id)->AddListener(this);

    // Hides the blur controls early when blur is off; UpdateButtons at the end settles the same
    // question for both cases.
    if (!m_bBlur)
        for (PaneIDT id : BLUR_CONTROLS)
            m_pDialog->FindRequiredPane(id)->Hide();
    {
        StStopListening quiet(this);
        FillStageSizeList();
    }
    // Limits go in before InitControls sets the sizes, so that the values meet the range they
    // belong to.
    Control(kWidthArrows)->SetMinValue(kMinStageArrows);
    Control(kWidthArrows)->SetMaxValue(kMaxStageArrows);
    Control(kHeightArrows)->SetMinValue(kMinStageArrows);
    Control(kHeightArrows)->SetMaxValue(kMaxStageArrows);
    {
        StStopListening quiet(this);
        InitControls();
    }
    // InitControls ran with listening stopped, so the handler that would show or hide the blur
    // controls did not run and has to be replaced by this call.
    UpdateButtons();
}

void CProjectSettingsDlg::FillStageSizeList()
{
    auto* list = m_pDialog->FindRequiredPane<LListBox>(kSizeList);
    // Rebuilt from scratch each time, which keeps the rule OnButtonDel relies on: row 1 is
    // "custom" and row n shows entry n - 2. Callers stop listening first, because the selection
    // may change while rows go.
    list->DeleteAllRows();
    list->AppendRow("custom");
    for (int i = 0; i < m_appSettings.m_arrStageSizes.GetSize(); ++i)
        list->AppendRow(Str(m_appSettings.m_arrStageSizes.GetAt(i)).substr(0, kMaxShownSize));
}

void CProjectSettingsDlg::ShowBlurReadout(PaneIDT readout, int value)
{
    m_pDialog->FindRequiredPane(readout)->SetDescriptor(Percent(value));
}

// Copies every working value to its control and sends nothing back. Both callers hold a
// StStopListening; without it, filling a size field would run the handlers while other controls
// still show old values.
void CProjectSettingsDlg::InitControls()
{
    // Loaded files hold what anyone typed; the controls show only what they can.
    ClampToControls();
    Control(kBlurOn)->SetValue(m_bBlur);
    Control(kBlurPlaying)->SetValue(m_bBlurPreview);
    Control(kWidthArrows)->SetValue(m_nStageWidth);
    Field(kWidthField)->SetValue(m_nStageWidth);
    Control(kHeightArrows)->SetValue(m_nStageHeight);
    Field(kHeightField)->SetValue(m_nStageHeight);

    m_pDialog->FindRequiredPane<LColorSwatch>(kBackground)->SetSwatchColor(SwatchColor(m_nBgColor));
    m_pDialog->FindRequiredPane<LColorSwatch>(kOverlayAColor)->SetSwatchColor(SwatchColor(m_nOverlayAColor));
    m_pDialog->FindRequiredPane<LColorSwatch>(kOverlayBColor)->SetSwatchColor(SwatchColor(m_nOverlayBColor));
    m_pDialog->FindRequiredPane<LColorSwatch>(kSafeColor)->SetSwatchColor(SwatchColor(m_nSafeColor));

    char rate[32];
    // The hundredths need two digits with a leading zero: 29 and 97 give "29.97", 12 and 5 give
    // "12.05". With a plain %d the latter would read as 12.5.
    std::snprintf(rate, sizeof(rate), "%d.%02d", m_nFps, m_nFpsHundredths);
    Field(kFrameRate)->SetText(rate);

    // Raised to the minimum before the 1 is taken off, so the arrows and the field are given the
    // same corrected count that ReadControls would produce.
    m_nBlurFrames = std::max(m_nBlurFrames, CStageModel::kMinBlurFrames);
    Control(kSubFramesArrows)->SetValue(m_nBlurFrames - 1);
    Field(kSubFramesField)->SetValue(m_nBlurFrames - 1);

    Control(kLengthSlider)->SetValue(m_nBlurLength10);
    ShowBlurReadout(kLengthReadout, m_nBlurLength10);
    Control(kAlphaSlider)->SetValue(m_nBlurAlpha10);
    ShowBlurReadout(kAlphaReadout, m_nBlurAlpha10);

    // Where the stage reports a weak accumulation buffer, high quality cannot be chosen. The
    // working value is cleared too, so a setting taken from the stage or a loaded file falls back
    // to normal blur and the radio pair below shows that.
    if (m_pStage->IsAccumWeak())
    {
        Control(kBlurHQ)->Disable();
        m_nHQBlur = 0;
    }
    Control(kBlurHQ)->SetValue(m_nHQBlur ? 1 : 0);
    Control(kBlurNormal)->SetValue(m_nHQBlur ? 0 : 1);

    Field(kOverlayAField)->SetText(TwoDecimals(m_fOverlayA));
    Field(kOverlayBField)->SetText(TwoDecimals(m_fOverlayB));
    Control(kOffsetArrows)->SetValue(m_nYOffset);
    Field(kOffsetField)->SetValue(m_nYOffset);

    for (PaneIDT id : {kOverlayAOn, kOverlayBOn, kSafeAreas, kTrails})
        Control(id)->SetValue(0);
    // Radio buttons are cleared one by one because the change happens with listening stopped, and
    // no handler will switch off the one that was on before a file was loaded.
    for (PaneIDT id : FORMAT_GROUP)
        Control(id)->SetValue(0);
    for (PaneIDT id : FIELDS_GROUP)
        Control(id)->SetValue(0);
    Control(kOverlayAOn)->SetValue(m_bOverlayA ? 1 : 0);
    Control(kOverlayBOn)->SetValue(m_bOverlayB ? 1 : 0);
    // FormatCode() must lie within 0 to 3 here, as it is used directly as an index: 0 is no frame
    // and 3 is CinemaScope.
    Control(FORMAT_GROUP[FormatCode()])->SetValue(1);
    Control(kSafeAreas)->SetValue(m_bSafeAreas ? 1 : 0);
    Control(FIELDS_GROUP[FieldsCode()])->SetValue(1);
    Control(kTrails)->SetValue(m_bStageOption ? 1 : 0);
}

void CProjectSettingsDlg::UpdateButtons()
{
    for (PaneIDT id : BLUR_CONTROLS)
    {
        LPane* pane = m_pDialog->FindRequiredPane(id);
        if (m_bBlur)
            pane->Show();
        else
            pane->Hide();
    }
}

void CProjectSettingsDlg::SelectRowQuietly(PaneIDT list, int row)
{
    // Without the guard, selecting a row would send the list's own message and could write that
    // row's value over what the user has just typed.
    StStopListening quiet(this);
    Control(list)->SetValue(row);
}

void CProjectSettingsDlg::SetRadioQuietly(const PaneIDT* group, std::size_t count, PaneIDT on)
{
    // Sets every button of the group, on or off, in one go. The guard keeps the buttons switched
    // here from calling the handler that is already running.
    StStopListening quiet(this);
    for (std::size_t i = 0; i < count; ++i)
        Control(group[i])->SetValue(group[i] == on ? 1 : 0);
}

// Handles one message per changed control. Values that are cheap to keep are stored at once;
// fields and arrows only update each other here and are read in ReadControls.
void CProjectSettingsDlg::ListenToMessage(MessageT message, void* ioParam)
{
    const auto id = static_cast<PaneIDT>(message);
    auto* control = dynamic_cast<LControl*>(m_pDialog->FindPaneByID(id));
    // A message whose pane is absent or is no LControl gets the value 0, which the cases below
    // treat as off or nothing chosen.
    const std::int32_t value = control != nullptr ? control->GetValue() : 0;
    // Arrows to field: the number is copied with listening stopped, otherwise the field would
    // answer by setting the arrows again.
    auto twinField = [this](PaneIDT field, std::int32_t v) {
        StStopListening quiet(this);
        Field(field)->SetValue(v);
    };
    // Field to arrows, the opposite direction. The inner block ends the guard before TypeEditValue
    // is called, so that call runs with listening on again.
    auto twinArrows = [this](PaneIDT arrows, PaneIDT field) {
        {
            StStopListening quiet(this);
            Control(arrows)->SetValue(Field(field)->GetValue());
        }
        TypeEditValue(Field(field));
    };
    // A size entered by hand belongs to no stored entry, so the list goes back to "custom".
    // m_bFromList suppresses this while the size comes from the list itself.
    auto sizeTyped = [this] {
        if (!m_bFromList)
            SelectRowQuietly(kSizeList, 1);
    };

    switch (id)
    {
    case kBlurOn:
        m_bBlur = value > 0;
        UpdateButtons();
        break;
    case kBlurPlaying:
        m_bBlurPreview = value > 0;
        break;
    case kBlurNormal:
        // Only the button that goes on is acted on; the 0 from one that goes off would otherwise
        // choose its mode. The other radio cases follow the same rule.
        if (value > 0)
        {
            m_nHQBlur = 0;
            SetRadioQuietly(BLUR_GROUP, std::size(BLUR_GROUP), kBlurNormal);
        }
        break;
    case kBlurHQ:
        if (value > 0)
        {
            m_nHQBlur = 1;
            SetRadioQuietly(BLUR_GROUP, std::size(BLUR_GROUP), kBlurHQ);
        }
        break;
    case kSubFramesArrows:
        twinField(kSubFramesField, value);
        break;
    case kSubFramesField:
        twinArrows(kSubFramesArrows, kSubFramesField);
        break;
    case kLengthSlider:
        m_nBlurLength10 = value;
        ShowBlurReadout(kLengthReadout, value);
        break;
    case kAlphaSlider:
        m_nBlurAlpha10 = value;
        ShowBlurReadout(kAlphaReadout, value);
        break;
    case kWidthField:
        twinArrows(kWidthArrows, kWidthField);
        sizeTyped();
        break;
    case kWidthArrows:
        twinField(kWidthField, value);
        sizeTyped();
        break;
    case kHeightField:
        twinArrows(kHeightArrows, kHeightField);
        sizeTyped();
        break;
    case kHeightArrows:
        twinField(kHeightField, value);
        sizeTyped();
        break;
    case kSizeList:
        // Row 1 is "custom" and changes nothing, so the numbers already in the fields stay.
        if (value > 1)
        {
            int w = 0, h = 0;
            if (LvParseStageSize(m_pDialog->FindRequiredPane<LListBox>(kSizeList)->GetRowText(value), w, h))
            {
                // The arrows are set with listening on, since their messages carry the numbers
                // into the fields. Choosing "640 x 480" sets the width arrows to 640, the
                // kWidthArrows case copies 640 to the field, and the flag keeps sizeTyped from
                // moving the list back to row 1 meanwhile.
                m_bFromList = 1;
                Control(kWidthArrows)->SetValue(w);
                Control(kHeightArrows)->SetValue(h);
                m_bFromList = 0;
            }
        }
        break;
    case kSizeAdd:
        OnButtonAdd();
        break;
    case kSizeRemove:
        OnButtonDel();
        break;
    case kOverlayAOn:
        m_bOverlayA = value > 0;
        break;
    case kOverlayBOn:
        m_bOverlayB = value > 0;
        break;
    case kSafeAreas:
        m_bSafeAreas = value > 0;
        break;
    case kTrails:
        m_bStageOption = value > 0;
        break;
    case kOverlayAField:
        // A typed ratio is no longer the preset that was chosen, so the list returns to "Custom".
        SelectRowQuietly(kOverlayAList, 1);
        break;
    case kOverlayBField:
        SelectRowQuietly(kOverlayBList, 1);
        break;
    case kOverlayAList:
    case kOverlayBList:
        if (value > 1)
        {
            // Guarded because the field's message would set the list back to "Custom" and lose the
            // row just chosen.
            StStopListening quiet(this);
            Field(id == kOverlayAList ? kOverlayAField : kOverlayBField)
                ->SetText(m_pDialog->FindRequiredPane<LListBox>(id)->GetRowText(value));
        }
        break;
    case kFormatNone:
    case kFormatAcademy:
    case kFormat35:
    case kFormatScope:
        if (value > 0)
        {
            SetRadioQuietly(FORMAT_GROUP, std::size(FORMAT_GROUP), id);
            // The codes are the positions in FORMAT_GROUP: 1 Academy, 2 35 mm, 3 CinemaScope and 0
            // for none.
            SetFormatCode(id == kFormatAcademy ? 1 : id == kFormat35 ? 2 : id == kFormatScope ? 3 : 0);
            if (id != kFormatNone)
            {
                StStopListening quiet(this);
                // A film frame also brings its ratio for overlay A, in the field and the list
                // together: 1.33 for CinemaScope, 1.85 for the other two. Choosing no frame leaves
                // the ratio as it is, and the overlay's check box is not set here.
                Field(kOverlayAField)->SetText(id == kFormatScope ? "1.33" : "1.85");
                Control(kOverlayAList)->SetValue(id == kFormatScope ? kPresetRow133 : kPresetRow185);
            }
        }
        break;
    case kOffsetArrows:
        twinField(kOffsetField, value);
        break;
    case kOffsetField:
        twinArrows(kOffsetArrows, kOffsetField);
        break;
    case kFieldsOff:
    case kFieldsUpper:
    case kFieldsLower:
        if (value > 0)
        {
            SetRadioQuietly(FIELDS_GROUP, std::size(FIELDS_GROUP), id);
            SetFieldsCode(id == kFieldsUpper ? 1 : id == kFieldsLower ? 2 : 0);
        }
        break;
    case kNotes:
        EditNotes();
        break;
    case kMemory:
        CMemDlg::Run(m_pDialog);
        break;
    case kSave:
        SaveSettings();
        break;
    case kLoad:
        LoadSettings();
        break;
    default:
        break; // the frame rate is read at OK
    }
}

void CProjectSettingsDlg::EditNotes()
{
    // With no document the notes dialog still opens, with an empty text, and OK then stores
    // nothing.
    CGlowmoteDoc* doc = m_appLinks.m_pDoc;
    StDialogHandler handler(kNotesDialogID, m_pDialog);
    LDialogBox* notes = handler.GetDialog();
    CProjectNotesDlg::DoInit(*notes, doc != nullptr ? Str(doc->m_strNotes) : std::string());
    auto* text = notes->FindRequiredPane<LTextEditView>(kNotesText);
    // Unshown, the dialog's loop would wait for buttons nobody can reach, over a settings dialog
    // that no longer takes input.
    notes->Select();
    UModalScript::RecordShown(kNotesDialogID, *notes);
    // Goes round until OK or Cancel; any other message leaves the dialog open. Cancel returns
    // before the document is touched, so neither its notes nor its modified flag change.
    for (;;)
    {
        const MessageT message = handler.DoDialog();
        if (message == msg_Cancel)
            return;
        if (message == msg_OK)
            break;
    }
    if (doc != nullptr)
    {
        doc->m_strNotes = text->GetText().substr(0, kMaxNotes).c_str();
        doc->SetModifiedFlag(1);
    }
}

std::string CProjectSettingsDlg::StageSizeNote(int typedWidth, int typedHeight, int width, int height)
{
    return "The stage is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, not " +
           std::to_string(typedWidth) + " x " + std::to_string(typedHeight) + ": the smallest stage is " +
           std::to_string(CStageModel::kMinStageSide) + " x " + std::to_string(CStageModel::kMinStageSide) +
           " pixels and the largest " + std::to_string(CStageModel::kMaxStageSide) + " x " +
           std::to_string(CStageModel::kMaxStageSide) + ".";
}

// Brings the working values up to date with the panes. Check boxes and radio choices are missing
// here because ListenToMessage has stored them already. Numbers are brought into range, so the
// result can differ from what the fields show.
void CProjectSettingsDlg::ReadControls()
{
    m_nBlurFrames = std::max(Control(kSubFramesArrows)->GetValue() + 1, CStageModel::kMinBlurFrames);
    m_nBlurLength10 = Control(kLengthSlider)->GetValue();
    m_nBlurAlpha10 = Control(kAlphaSlider)->GetValue();
    // The current rate goes in by reference along with the text, so the parser can write both
    // parts, the whole frames and the hundredths.
    LvParseFrameRate(Field(kFrameRate)->GetText().substr(0, 16), m_nFps, m_nFpsHundredths);
    // The present ratio is passed as the fallback, so an emptied field keeps the last valid value.
    m_fOverlayA = OverlayValue(Field(kOverlayAField)->GetText().substr(0, 16), m_fOverlayA);
    m_fOverlayB = OverlayValue(Field(kOverlayBField)->GetText().substr(0, 16), m_fOverlayB);
    m_nStageWidth =
        std::clamp(Field(kWidthField)->GetValue(), CStageModel::kMinStageSide, CStageModel::kMaxStageSide);
    m_nStageHeight =
        std::clamp(Field(kHeightField)->GetValue(), CStageModel::kMinStageSide, CStageModel::kMaxStageSide);
    ReadSwatch(m_pDialog->FindRequiredPane<LColorSwatch>(kBackground)->GetSwatchColor(), m_nBgColor);
    ReadSwatch(m_pDialog->FindRequiredPane<LColorSwatch>(kOverlayAColor)->GetSwatchColor(), m_nOverlayAColor);
    ReadSwatch(m_pDialog->FindRequiredPane<LColorSwatch>(kOverlayBColor)->GetSwatchColor(), m_nOverlayBColor);
    ReadSwatch(m_pDialog->FindRequiredPane<LColorSwatch>(kSafeColor)->GetSwatchColor(), m_nSafeColor);
    m_nYOffset = Field(kOffsetField)->GetValue();
}

void CProjectSettingsDlg::OnOK()
{
    // The typed size is read before ReadControls stores the clamped one. The two are compared
    // afterwards, and the message needs both pairs of numbers.
    const int typedWidth = Field(kWidthField)->GetValue();
    const int typedHeight = Field(kHeightField)->GetValue();
    ReadControls();
    // A size the stage cannot take is not changed without a word.
    if (typedWidth != m_nStageWidth || typedHeight != m_nStageHeight)
        AfxMessageBox(StageSizeNote(typedWidth, typedHeight, m_nStageWidth, m_nStageHeight).c_str(),
                      kMessageOKOnly);
    // The guides are edited as a local copy: StoreTo fills it along with the stage model, and
    // SetGuides hands it back in one step.
    SStageGuides guides = m_pStage->GetGuides();
    StoreTo(m_pStage->GetStageModel(), guides, m_app);
    m_pStage->SetGuides(guides);
}

void CProjectSettingsDlg::OnButtonAdd()
{
    // Takes the size from the arrows, in the "640 x 480" form that the kSizeList case parses when
    // the row is chosen later.
    char entry[64];
    std::snprintf(entry, sizeof(entry), "%d x %d", Control(kWidthArrows)->GetValue(),
                  Control(kHeightArrows)->GetValue());
    const std::string question = std::string("Add ") + entry + " ?";
    if (AfxMessageBox(question.c_str(), 1) != kDialogOK)
        return;
    m_appSettings.m_arrStageSizes.Add(CLvString(entry));
    SortStageSizesList();
    // Sorting may have put the new entry anywhere, so the rows are rebuilt and "custom" is
    // selected. The guard keeps both steps from changing the width and height.
    StStopListening quiet(this);
    FillStageSizeList();
    Control(kSizeList)->SetValue(1);
}

void CProjectSettingsDlg::OnButtonDel()
{
    const int row = Control(kSizeList)->GetValue();
    // Row 1 is "custom"; the rows after it are the list's entries in order.
    if (row <= 1 || row - 2 >= m_appSettings.m_arrStageSizes.GetSize())
        return;
    const std::string question =
        "Remove " + m_pDialog->FindRequiredPane<LListBox>(kSizeList)->GetRowText(row) + " ?";
    if (AfxMessageBox(question.c_str(), 1) != kDialogOK)
        return;
    // The first two row numbers, 0 for none and 1 for "custom", have no entry: row 2 is entry 0
    // and row 5 is entry 3. The check above makes sure the index exists.
    m_appSettings.m_arrStageSizes.RemoveAt(row - 2);
    StStopListening quiet(this);
    FillStageSizeList();
    Control(kSizeList)->SetValue(1);
}

void CProjectSettingsDlg::SortStageSizesList()
{
    LvSortStageSizes(m_appSettings.m_arrStageSizes);
}

// Writes the working values to a file and leaves the stage alone. Cancelling the file dialog
// returns before ReadControls, so nothing changes then.
void CProjectSettingsDlg::SaveSettings()
{
    LFileDesignator designator;
    designator.SetTitle("Save Project Settings");
    designator.SetFileExtension(".lps");
    if (!designator.AskDesignateFile("project_settings.lps"))
        return;
    // What the dialog shows is what gets saved, typed values included.
    ReadControls();
    std::string error;
    const std::string path = designator.GetFilePath();
    if (!LvSaveProjectSettingsFile(path, *this, error))
    {
        // The file's name and the system's reason, as the other failed saves say them.
        AfxMessageBox(("Error writing project settings file: " +
                       std::filesystem::path(path).filename().string() + "\r" + error)
                          .c_str(),
                      kMessageOKOnly);
        return;
    }
    AfxMessageBox("Project Settings Saved.", kMessageOKOnly);
}

// Reads a file into the working values and shows them; the stage follows only at OK.
void CProjectSettingsDlg::LoadSettings()
{
    LFileChooser chooser;
    chooser.SetTitle("Select A Project Settings File");
    chooser.SetObjectFilter(lpsFilter);
    if (!chooser.AskChooseOneFile())
        return;
    // The stream is closed on every way out of the function. If opening failed the pointer is
    // null, and unique_ptr does not call fclose for it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenRegularFileStream(chooser.GetFilePath()),
                                                         std::fclose);
    if (file == nullptr)
    {
        AfxMessageBox("Error opening project settings file", kMessageOKOnly);
        return;
    }
    // Start from what the controls show, so lines the file lacks keep those values.
    ReadControls();
    const SLpsReadResult result = LvReadProjectSettings(file.get(), *this);
    {
        StStopListening quiet(this);
        InitControls();
    }
    // The load may have switched blur on or off with listening stopped, so the blur controls are
    // shown or hidden here.
    UpdateButtons();
    // A file that ends early is not undone: the values from the lines that were read are already
    // in the controls, and the message says where it stopped.
    if (!result.bComplete)
    {
        const std::string message = "The project settings file ended after line " +
                                    std::to_string(result.nLinesRead) +
                                    ";\rthe settings of the lines after it were left as they were.";
        AfxMessageBox(message.c_str(), kMessageOKOnly);
    }
}
