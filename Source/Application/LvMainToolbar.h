// The main window's toolbar strip: the 23 icon buttons (icons drawn here), the three frame
// controls with their number fields and the five readouts.
#pragma once

#include "LPaneSpec.h"

#include <array>

constexpr ResIDT kPlayIconID = 147;
constexpr ResIDT kOutputIconID = 148;
constexpr ResIDT kStopIconID = 149;
constexpr int kToolbarHeight = 62;
constexpr int kToolbarButtonCount = 23;

// The buttons' commands in the window's member order.
extern const std::array<const char*, kToolbarButtonCount> kToolbarCodes;

// Frame controls and number fields, and the readouts.
constexpr PaneIDT kPaneFrameCtl = LvFourCC("fram");
constexpr PaneIDT kPaneFrameNum = LvFourCC("fnum");
constexpr PaneIDT kPaneStartCtl = LvFourCC("sfrm");
constexpr PaneIDT kPaneStartNum = LvFourCC("snum");
constexpr PaneIDT kPaneEndCtl = LvFourCC("efrm");
constexpr PaneIDT kPaneEndNum = LvFourCC("enum");
constexpr PaneIDT kPaneFrameRate = LvFourCC("frtx");
constexpr PaneIDT kPaneCounts = LvFourCC("pctx");
constexpr PaneIDT kPanePosition = LvFourCC("eptx");
constexpr PaneIDT kPaneZoom = LvFourCC("sztx");
constexpr PaneIDT kPaneChannel = LvFourCC("artx");
constexpr PaneIDT kPaneToolbar = LvFourCC("TOOL");

// Registers the icons (once).
void Lv_RegisterToolbarIcons();
// The strip across the top of a window of that width.
SPaneSpec Lv_MainToolbarLayout(int width);
