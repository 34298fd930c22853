// LvRenderBatch's windows, written in code: one layout per resource ID, panes found by the
// numbers the handlers use.
#pragma once

#include "LvUiTypes.h"

constexpr ResIDT kMainWindowID = 128;
constexpr ResIDT kOptionsWindowID = 129;
constexpr ResIDT kOutputFormatWindowID = 130;
constexpr ResIDT kEditWindowID = 131;
constexpr ResIDT kAboutWindowID = 132;
constexpr ResIDT kClearWindowID = 133;
constexpr ResIDT kRemoveWindowID = 134;
constexpr ResIDT kStopRenderWindowID = 135;
constexpr ResIDT kBatchMenuID = 128;

// "MainWindow"
constexpr PaneIDT kMainAddButton = 1;
constexpr PaneIDT kMainRemoveButton = 2;
constexpr PaneIDT kMainClearButton = 3;
constexpr PaneIDT kMainEditButton = 4;
constexpr PaneIDT kMainUpButton = 5;
constexpr PaneIDT kMainDownButton = 6;
constexpr PaneIDT kMainSaveButton = 7;
constexpr PaneIDT kMainLoadButton = 8;
constexpr PaneIDT kMainRenderButton = 9;
constexpr PaneIDT kMainListView = 10;
constexpr PaneIDT kMainStatusText = 11; // the run's progress and how it ended

// The buttons' commands.
constexpr MessageT kCmdAdd = LvFourCC("bnAD");
constexpr MessageT kCmdRemove = LvFourCC("bnRM");
constexpr MessageT kCmdClear = LvFourCC("bnCL");
constexpr MessageT kCmdEdit = LvFourCC("bnED");
constexpr MessageT kCmdUp = LvFourCC("bnUP");
constexpr MessageT kCmdDown = LvFourCC("bnDN");
constexpr MessageT kCmdSave = LvFourCC("svas");
constexpr MessageT kCmdLoad = LvFourCC("open");
constexpr MessageT kCmdRender = LvFourCC("bnRN");
constexpr MessageT kCmdSelection = LvFourCC("lsel");
// Menu commands.
constexpr CommandT kCmdAbout = LvFourCC("abou");
constexpr CommandT kCmdNew = LvFourCC("new ");
constexpr CommandT kCmdQuit = LvFourCC("quit");

// "Options"
constexpr PaneIDT kOptStartEdit = 1;
constexpr PaneIDT kOptStartSpin = 2;
constexpr PaneIDT kOptEndEdit = 3;
constexpr PaneIDT kOptEndSpin = 4;
constexpr PaneIDT kOptStartProjCheck = 5;
constexpr PaneIDT kOptEndProjCheck = 6;
constexpr PaneIDT kOptAlphaCheck = 7;
constexpr PaneIDT kOptShrinkCheck = 8;
constexpr PaneIDT kOptShrinkSlider = 9;
constexpr PaneIDT kOptShrinkText = 10;
constexpr PaneIDT kOptRemoveCheck = 11;
constexpr PaneIDT kOptCNIACheck = 12;
constexpr PaneIDT kOptFieldsOffRadio = 13;
constexpr PaneIDT kOptFieldsUpperRadio = 14;
constexpr PaneIDT kOptFieldsLowerRadio = 15;
constexpr PaneIDT kOptFieldsProjCheck = 16;
constexpr PaneIDT kOptBlurOffRadio = 17;
constexpr PaneIDT kOptBlurRegRadio = 18;
constexpr PaneIDT kOptBlurHQRadio = 19;
constexpr PaneIDT kOptBlurProjCheck = 20;
constexpr PaneIDT kOptStartText = 21;
constexpr PaneIDT kOptEndText = 22;

constexpr MessageT kCmdStartProj = LvFourCC("STch");
constexpr MessageT kCmdEndProj = LvFourCC("ENch");
constexpr MessageT kCmdAlpha = LvFourCC("ALch");
constexpr MessageT kCmdShrink = LvFourCC("SHch");
constexpr MessageT kCmdShrinkSlider = LvFourCC("SHsl");
constexpr MessageT kCmdRemoveBlack = LvFourCC("RMch");
constexpr MessageT kCmdCNIA = LvFourCC("CNch");
constexpr MessageT kCmdFieldsOff = LvFourCC("FLof");
constexpr MessageT kCmdFieldsUpper = LvFourCC("FLup");
constexpr MessageT kCmdFieldsLower = LvFourCC("FLlw");
constexpr MessageT kCmdFieldsProj = LvFourCC("FLch");
constexpr MessageT kCmdBlurOff = LvFourCC("MBof");
constexpr MessageT kCmdBlurReg = LvFourCC("MBrg");
constexpr MessageT kCmdBlurHQ = LvFourCC("MBhq");
constexpr MessageT kCmdBlurProj = LvFourCC("MBch");
constexpr MessageT kCmdStartSpin = LvFourCC("STsp");
constexpr MessageT kCmdEndSpin = LvFourCC("ENsp");
constexpr MessageT kCmdStartEdit = LvFourCC("STed");
constexpr MessageT kCmdEndEdit = LvFourCC("ENed");

// "OutputFormat", "Edit", "About"
constexpr PaneIDT kOutputPopup = 1;
constexpr PaneIDT kOptEditEdit = 1;
constexpr PaneIDT kAboutVerStaticText = 1;
// The question at Quit while a job renders.
constexpr PaneIDT kStopRenderText = 1;

// OK (or Yes) and Cancel (or No) of every modal window.
constexpr PaneIDT kOKButton = LvFourCC("okay");
constexpr PaneIDT kCancelButton = LvFourCC("canc");

// The shrink slider's range is the one LvRender accepts for -alpha.
constexpr int kMaxShrink = 40;

// Registers the layouts, the main window's class and the menu; once per program.
void RegisterBatchLayouts();
