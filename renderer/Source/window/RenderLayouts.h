// LvRender's window, options dialog and about box, written in code: one layout per resource
// ID, panes found by the four-character IDs their messages use.
#pragma once

#include "LvUiTypes.h"

constexpr ResIDT kRenderWindowID = 129;
constexpr ResIDT kAboutBoxID = 130;
constexpr ResIDT kOptionsDialogID = 137;
constexpr ResIDT kRenderMenuID = 129;

constexpr CommandT kCmdAbout = 1;
constexpr CommandT kCmdQuit = LvFourCC("quit");

// The window's panes; each control's message is its pane ID.
constexpr PaneIDT kProjectText = LvFourCC("edpf");
constexpr PaneIDT kOutputText = LvFourCC("EDOP");
constexpr PaneIDT kFirstField = LvFourCC("edsf");
constexpr PaneIDT kLastField = LvFourCC("edef");
constexpr PaneIDT kFirstSpin = LvFourCC("spsf");
constexpr PaneIDT kLastSpin = LvFourCC("spef");
constexpr PaneIDT kProjectButton = LvFourCC("bnpf");
constexpr PaneIDT kOutputButton = LvFourCC("bnop");
constexpr PaneIDT kCodecButton = LvFourCC("bno1");
constexpr PaneIDT kOptionsButton = LvFourCC("bno2");
constexpr PaneIDT kRenderButton = LvFourCC("bnrn");
constexpr PaneIDT kLoadButton = LvFourCC("bnsl");
constexpr PaneIDT kSaveButton = LvFourCC("bnss");
constexpr PaneIDT kClearButton = LvFourCC("bnsc");
constexpr PaneIDT kTypePopup = LvFourCC("lsst");
constexpr PaneIDT kAlphaBox = LvFourCC("chal");
constexpr PaneIDT kRemoveBlackBox = LvFourCC("chrb");
constexpr PaneIDT kShrinkBox = LvFourCC("chsh");
constexpr PaneIDT kShrinkSlider = LvFourCC("slds");
constexpr PaneIDT kShrinkText = LvFourCC("txsh");
constexpr PaneIDT kAlphaOverBox = LvFourCC("chcn");
constexpr PaneIDT kPreviewBox = LvFourCC("chpv");
constexpr PaneIDT kLogBox = LvFourCC("chlg");
constexpr PaneIDT kRestoreLastBox = LvFourCC("chsl");
constexpr PaneIDT kFieldsOff = LvFourCC("rdfo");
constexpr PaneIDT kFieldsUpper = LvFourCC("rdfu");
constexpr PaneIDT kFieldsLower = LvFourCC("rdfl");
constexpr PaneIDT kBlurOff = LvFourCC("rdbo");
constexpr PaneIDT kBlurRegular = LvFourCC("rdbr");
constexpr PaneIDT kBlurHQ = LvFourCC("rdbh");
constexpr PaneIDT kAlphaGroup = LvFourCC("bxal");
constexpr PaneIDT kFieldsGroup = LvFourCC("bxfl");
constexpr PaneIDT kBlurGroup = LvFourCC("bxmb");
constexpr PaneIDT kSettingsGroup = LvFourCC("bxst");
constexpr PaneIDT kFramesGroup = LvFourCC("bxfr");
constexpr PaneIDT kElapsedLabel = LvFourCC("txt1");
constexpr PaneIDT kRemainingLabel = LvFourCC("txt2");
constexpr PaneIDT kFrameText = LvFourCC("txfr");
constexpr PaneIDT kElapsedText = LvFourCC("txel");
constexpr PaneIDT kRemainingText = LvFourCC("txrm");
constexpr PaneIDT kPercentText = LvFourCC("txpc");
constexpr PaneIDT kProgressBar = LvFourCC("prog");
constexpr PaneIDT kPreviewPane = LvFourCC("stpv");
constexpr PaneIDT kGLModeText = LvFourCC("txhw");

// Options dialog.
constexpr PaneIDT kHardwareBox = LvFourCC("chhw");
constexpr PaneIDT kAppendExtensionBox = LvFourCC("chae");
constexpr PaneIDT kQualitySlider = LvFourCC("sldq");
constexpr PaneIDT kQualityValue = LvFourCC("stqv");
constexpr PaneIDT kQualityLabel = LvFourCC("stqu");
constexpr PaneIDT kLineAdjustButton = LvFourCC("adfr");

// About box.
constexpr PaneIDT kVersionText = LvFourCC("txVR");

// OK (or Yes) and Cancel (or No) of the dialogs.
constexpr PaneIDT kOKButton = LvFourCC("okay");
constexpr PaneIDT kCancelButton = LvFourCC("canc");

// The shrink slider's range in percent.
constexpr int kMaxShrinkAmount = 100;
// The frame spins' range (1-based), the one the render's frame range accepts.
constexpr int kMaxFrameNumber = 65536;

// Text traits of the OpenGL mode text.
constexpr ResIDT kSoftwareTextTraits = 132;
constexpr ResIDT kHardwareTextTraits = 133;

// The 27 controls the window listens to.
inline constexpr PaneIDT RENDER_WINDOW_CONTROLS[] = {
    kProjectButton, kOutputButton, kCodecButton, kOptionsButton, kRenderButton,   kLoadButton,
    kSaveButton,    kClearButton,  kTypePopup,   kAlphaBox,      kRemoveBlackBox, kShrinkBox,
    kShrinkSlider,  kAlphaOverBox, kPreviewBox,  kLogBox,        kRestoreLastBox, kFirstSpin,
    kLastSpin,      kFirstField,   kLastField,   kFieldsOff,     kFieldsUpper,    kFieldsLower,
    kBlurOff,       kBlurRegular,  kBlurHQ,
};

// Registers the toolkit, the layouts, the window's classes and the menu; once per program.
void RegisterRenderLayouts();
