/*
 * Builds the application's menus as lists of items and registers each under its menu number. Items
 * carry either a command or the number of a submenu, so menus are tied together by number and not
 * by pointer. Lv_RegisterAppMenus sets up the fixed menus and gives the changing ones a first
 * content; the recent files, preview images and quick-load menus can then be rebuilt one at a time
 * through their own functions. Each rebuild registers a complete menu.
 */
#include "LvAppMenus.h"

#include "CGlowmoteApp.h"
#include "CQuickLoadMenu.h"
#include "LMenu.h"
#include "LvPreferencesFile.h"
#include "UModifiers.h"

namespace
{
SMenuItem Item(const char* text, CommandT command, char key = 0, std::uint16_t mods = 0)
{
    SMenuItem item;
    item.strText = text;
    item.nCommand = command;
    item.cKey = key;
    item.nKeyModifiers = mods;
    return item;
}

// An item whose key the main window handles itself: the key is shown after a tab, which the
// menus show in their key column, but not bound, so the window's own handling stays the one.
SMenuItem Keyed(const char* text, CommandT command, const char* keyText)
{
    return Item((std::string(text) + "\t" + keyText).c_str(), command);
}

// The item holds just the number, so a menu has to be registered under that id for it to open. No
// command is set here.
SMenuItem Submenu(const char* text, ResIDT id)
{
    SMenuItem item;
    item.strText = text;
    item.nSubmenuID = id;
    return item;
}

SMenuItem Separator()
{
    return Item("-", cmd_Nothing);
}

// Ctrl+D, B, M, R, T and Return are the main window's own keys; the menus leave them alone.
constexpr std::uint16_t kShiftCommand = kCommandKey | kShiftKey;

// Makes the ten layout items, whose commands are the prefix plus a digit. With "sly", item 3 gets
// the command "sly3" and shows Alt+4. The prefix must have at least three characters, as the first
// three are read unchecked.
std::vector<SMenuItem> LayoutItems(const char* prefix, bool bKeys)
{
    std::vector<SMenuItem> items;
    for (int i = 0; i < 10; ++i)
    {
        // A new install's names; the menus show the user's own names once the preferences are read.
        const std::string text = Lv_DefaultLayoutName(i);
        // The code has room for one digit, so ten layouts are the most this scheme can number. The
        // closing 0 ends the string for LvFourCCFromString.
        const char code[5] = {prefix[0], prefix[1], prefix[2], static_cast<char>('0' + i), 0};
        // The remainder wraps the last key round: item 0 shows Alt+1, item 8 Alt+9 and item 9
        // Alt+0.
        const CommandT command = static_cast<CommandT>(LvFourCCFromString(code));
        // Layout 0 is saved by the first digit key, layout 9 by 0.
        const std::string key = "Alt+" + std::to_string((i + 1) % 10);
        items.push_back(bKeys ? Keyed(text.c_str(), command, key.c_str()) : Item(text.c_str(), command));
    }
    return items;
}

// The menu is made from these items alone; nothing is carried over from one registered earlier
// under the same id, so callers must pass the full list.
void ReplaceItems(ResIDT id, const std::string& title, const std::vector<SMenuItem>& items)
{
    LMenu::Register(LMenu(id, title, items));
}
} // namespace

void Lv_RegisterAppMenus()
{
    ReplaceItems(kAppMenuID, "Lumivora",
                 {Item("About Lumivora", CGlowmoteApp::kCmdAbout), Separator(),
                  Item("Preferences...", Lv_Cmd("pref"), ','), Separator(),
                  Item("Quit Lumivora", CGlowmoteApp::kCmdQuit, 'Q')});
    ReplaceItems(kFileMenuID, "File",
                 {Item("New Project", Lv_Cmd("new "), 'N'), Item("Open Project...", Lv_Cmd("open"), 'O'),
                  Submenu("Open Recent", kRecentFilesMenuID), Separator(), Item("Save", Lv_Cmd("save"), 'S'),
                  Item("Save As...", Lv_Cmd("sava"), 'S', kShiftCommand), Separator(),
                  Keyed("Project Settings...", Lv_Cmd("proj"), "Alt+P"),
                  Item("Scale Project...", Lv_Cmd("scPR")), Item("Project Notes...", Lv_Cmd("note")),
                  Separator(), Item("Save Output...", Lv_Cmd("svoT")),
                  Item("Render with LvRender...", Lv_Cmd("svoL"))});
    ReplaceItems(kEditMenuID, "Edit",
                 {Item("Undo", Lv_Cmd("undo"), 'Z'), Item("Redo", Lv_Cmd("redo"), 'Z', kShiftCommand),
                  Separator(), Item("Cut", Lv_Cmd("cut "), 'X'), Item("Copy", Lv_Cmd("copy"), 'C'),
                  Item("Paste", Lv_Cmd("past"), 'V'), Separator(), Item("Select All", Lv_Cmd("sela"), 'A')});
    ReplaceItems(kStageMenuID, "Stage",
                 {Keyed("Play", Lv_Cmd("plaY"), "Space"), Keyed("Rewind", Lv_Cmd("rewI"), "Ctrl+R"),
                  Item("Loop", Lv_Cmd("looP")), Separator(),
                  // Off, a click on the stage places an object; the Add items need it off.
                  Keyed("Select Tool", Lv_Cmd("selA"), "A"), Item("Add Deflector", Lv_Cmd("addD")),
                  Item("Add Blocker", Lv_Cmd("addB")), Item("Add Force", Lv_Cmd("addF")),
                  Keyed("Move", Lv_Cmd("movE"), "M"), Separator(), Item("New Layer", Lv_Cmd("nlyr")),
                  Item("Layer Footage...", Lv_Cmd("lyFT")), Separator(),
                  Keyed("Nudge Left", Lv_Cmd("nudL"), "Shift+Left"),
                  Keyed("Nudge Right", Lv_Cmd("nudR"), "Shift+Right"),
                  Keyed("Nudge Up", Lv_Cmd("nudU"), "Shift+Up"),
                  Keyed("Nudge Down", Lv_Cmd("nudD"), "Shift+Down"), Separator(),
                  Keyed("Show Particles", Lv_Cmd("show"), "P"), Keyed("Scroll Tool", Lv_Cmd("scrL"), "S"),
                  Keyed("Zoom Tool", Lv_Cmd("zooM"), "Z"), Separator(),
                  Keyed("Alpha View", Lv_Cmd("alph"), "Alt+A"), Item("Alternate Background", Lv_Cmd("altb")),
                  Item("Overlay A", Lv_Cmd("ovra")), Item("Overlay B", Lv_Cmd("ovrb")),
                  Item("Safe Areas", Lv_Cmd("safe")), Keyed("Motion Blur", Lv_Cmd("mblr"), "Ctrl+B"),
                  Separator(), Submenu("Preview Image", kPreviewImagesMenuID)});
    ReplaceItems(kLibraryMenuID, "Library", {Submenu("Quick Load", kQuickLoadMenuID)});
    std::vector<SMenuItem> window = {Submenu("Load Layout", kLoadLayoutMenuID),
                                     Submenu("Save Layout", kSaveLayoutMenuID),
                                     Item("Layout Names...", Lv_Cmd("lynm"))};
    ReplaceItems(kWindowMenuID, "Window", window);
    ReplaceItems(kLoadLayoutMenuID, "Load Layout", LayoutItems("lly", false));
    // Only the saving menu shows the Alt keys; the loading menu above is built without them, so
    // that a key is not shown beside two commands.
    ReplaceItems(kSaveLayoutMenuID, "Save Layout", LayoutItems("sly", true));
    ReplaceItems(kHelpMenuID, "Help",
                 {Item("Lumivora Manual", Lv_Cmd("help"), '?'), Item("Lumivora on the Web", Lv_Cmd("cont")),
                  Item("Check for Updates...", Lv_Cmd("chUP"))});
    // File, Stage and Library already refer to these menus by number. Registering them here, even
    // empty, gives those submenu items something to refer to before any names are known.
    Lv_SetRecentMenuItems({});
    Lv_SetPreviewImageItems({});
    Lv_RebuildQuickLoadMenus();
}

std::vector<ResIDT> Lv_MenuBarMenus()
{
    // Lists the top-level menus only. Recent files, preview images, quick load and the two layout
    // menus are reached through submenu items and would appear twice if added here.
    return {kAppMenuID, kFileMenuID, kEditMenuID, kStageMenuID, kLibraryMenuID, kWindowMenuID, kHelpMenuID};
}

void Lv_SetRecentMenuItems(const std::vector<std::string>& names)
{
    std::vector<SMenuItem> items;
    // Commands run on from "RF0A" in list order, so the name at index 2 gets that code plus 2, and
    // subtracting the base gives the index back. Names past kMaxRecentItems are left out, which
    // keeps the commands within a fixed range; the caller should put the most important first.
    for (size_t k = 0; k < names.size() && k < kMaxRecentItems; ++k)
        items.push_back(Item(names[k].c_str(), Lv_Cmd("RF0A") + static_cast<CommandT>(k)));
    ReplaceItems(kRecentFilesMenuID, "Open Recent", items);
}

void Lv_SetPreviewImageItems(const std::vector<std::string>& names)
{
    std::vector<SMenuItem> items;
    // Numbered the same way from "i__0", with its own limit. The order of names decides the
    // commands, so whoever handles them must use the same order.
    for (size_t i = 0; i < names.size() && i < kMaxPreviewImageItems; ++i)
        items.push_back(Item(names[i].c_str(), Lv_Cmd("i__0") + static_cast<CommandT>(i)));
    ReplaceItems(kPreviewImagesMenuID, "Preview Image", items);
}

// Copies the current state of CQuickLoadMenu into registered menus, so it has to be called again
// after that state changes.
void Lv_RebuildQuickLoadMenus()
{
    const auto& menus = CQuickLoadMenu::Get().Menus();
    if (menus.empty())
    {
        // With nothing to load, an empty menu takes the place of any earlier one, so the Library
        // menu's submenu does not go on offering old entries.
        ReplaceItems(kQuickLoadMenuID, "Quick Load", {});
        return;
    }
    for (const CQuickLoadMenu::SMenu& menu : menus)
    {
        std::vector<SMenuItem> items;
        for (const CQuickLoadMenu::SItem& it : menu.arrItems)
        {
            // A submenu number other than 0 decides the kind of item, and the entry's command is
            // then ignored. Nested menus work because every menu in the list is registered under
            // its own nID, which is the number such an item names.
            if (it.nSubmenuID != 0)
                items.push_back(Submenu(it.strText.c_str(), static_cast<ResIDT>(it.nSubmenuID)));
            else
                items.push_back(Item(it.strText.c_str(), static_cast<CommandT>(it.nCommand)));
        }
        ReplaceItems(static_cast<ResIDT>(menu.nID), menu.strTitle, items);
    }
}
