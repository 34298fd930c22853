// The application's own layouts and artwork: the about box (129) and the picture of the
// splash window and the about box (155).
#pragma once

#include "LvUiTypes.h"

#include <string>

constexpr PaneIDT kAboutVersionPaneID = LvFourCC("txVR");
constexpr PaneIDT kAboutCreditsPaneID = LvFourCC("cdtx");
constexpr PaneIDT kAboutPicturePaneID = LvFourCC("spim");
constexpr MessageT kAboutDoneMessage = static_cast<MessageT>(LvFourCC("done"));

void Lv_RegisterAppLayouts();

// "-- 14 Dec 2026": the day the program was built.
std::string Lv_BuildDateString();
std::string Lv_CreditsText();
