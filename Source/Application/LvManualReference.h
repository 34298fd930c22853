// The manual's reference of menus and keys, read from the menus the program registers and from
// the main window's key rules, so that the manual cannot list what the program does not have.
// The menus must be registered first (CGlowmoteApp::RegisterClasses).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SManualMenuItem
{
    std::string strPath; // the menu's title, then the item texts: "File/Save As..."
    std::string strKey;  // as the manual writes it: "Ctrl+Shift+S"; empty for none
};

struct SManualMenu
{
    std::string strWhere; // how a person opens it: "the menu bar", "a right click on the graph"
    std::vector<SManualMenuItem> arrItems;
};

struct SManualKey
{
    std::string strKey;  // "Alt+Z", "Space", "Shift+Left"
    std::string strWhat; // what it does (HTML), or the menu item whose command it runs
    int nKey = 0;        // the Qt key and the program's modifiers of strKey
    std::uint16_t modifiers = 0;
};

// The menu bar's menus, then each contextual menu, with every leaf item.
std::vector<SManualMenu> Lv_ManualMenus();
// The keys the main window handles itself, in the order of its key rules.
std::vector<SManualKey> Lv_ManualWindowKeys();
// Every key combination the program answers: the menus' keys and the window's own.
std::vector<std::string> Lv_ManualAllKeys();
// The manual's generated page of menu commands and keys.
std::string Lv_ManualReferencePage();
