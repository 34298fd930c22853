// The menus of the main window's menu bar, with the submenus whose items change at run
// time: recent files (171), quick-load libraries (162) and preview images (141).
#pragma once

#include "LvUiTypes.h"

#include <string>
#include <vector>

constexpr ResIDT kAppMenuID = 128;
constexpr ResIDT kFileMenuID = 129;
constexpr ResIDT kEditMenuID = 130;
constexpr ResIDT kStageMenuID = 131;
constexpr ResIDT kLibraryMenuID = 132;
constexpr ResIDT kWindowMenuID = 133;
constexpr ResIDT kHelpMenuID = 134;
constexpr ResIDT kPreviewImagesMenuID = 141;
constexpr ResIDT kQuickLoadMenuID = 162;
constexpr ResIDT kLoadLayoutMenuID = 163;
constexpr ResIDT kSaveLayoutMenuID = 164;
constexpr ResIDT kRecentFilesMenuID = 171;

constexpr int kMaxRecentItems = 16;
constexpr int kMaxPreviewImageItems = 10;

// Registers every menu (the changing ones empty).
void Lv_RegisterAppMenus();
// The menus of the menu bar, in order.
std::vector<ResIDT> Lv_MenuBarMenus();

// Replaces the items of the changing menus. Recent item k (from 0) sends 'RF0A' + k,
// preview image i sends 'i__0' + i.
void Lv_SetRecentMenuItems(const std::vector<std::string>& names);
void Lv_SetPreviewImageItems(const std::vector<std::string>& names);
// Menu 162 and its submenus from the quick-load model.
void Lv_RebuildQuickLoadMenus();

constexpr CommandT Lv_Cmd(const char (&code)[5])
{
    return static_cast<CommandT>(LvFourCC(code));
}
