/*
 * Lists the program's menu commands and main window keys, and writes them as a page of the HTML
 * manual. The menu half walks the registered LMenu objects down to their leaves; the key half puts
 * a fixed set of keys and modifiers to Lv_KeyAction and keeps those that do something. The halves
 * meet in CommandItemPath, which words a key's command by the menu bar item that runs it. Paths
 * and key names stay plain text until PathHtml and KeyHtml turn them into HTML, while a window
 * key's description is HTML from the start.
 */
#include "LvManualReference.h"

#include <QtCore/qnamespace.h>

#include <set>
#include <utility>

#include "CGraphEditor.h"
#include "CHierarchyTree.h"
#include "CLayerTable.h"
#include "CLibraryTable.h"
#include "CPreviewView.h"
#include "LMenu.h"
#include "LvAppMenus.h"
#include "LvDispatchRules.h"
#include "LvStageCommands.h"
#include "UModifierKeys.h"

namespace
{
// The contextual menus, in the order the manual's pages meet them, each with how it is opened.
const std::pair<ResIDT, const char*> kContextMenus[] = {
    {static_cast<ResIDT>(LvStageMenu::kStage), "a right click on an empty place of the stage"},
    {static_cast<ResIDT>(LvStageMenu::kObject), "a right click on an emitter on the stage"},
    {static_cast<ResIDT>(LvStageMenu::kOtherObject),
     "a right click on a deflector, blocker or force on the stage"},
    {static_cast<ResIDT>(LvStageMenu::kLayerOffset), "a right click on the layer's offset path on the stage"},
    {static_cast<ResIDT>(LvTreeCommand::kTreeMenu), "a right click in the hierarchy"},
    {CLayerTable::kMenuID, "a right click in the layers panel"},
    {CLibraryTable::kMenuID, "a right click in the library panel"},
    {CPreviewView::kMenuID, "a right click in the emitter preview"},
    {static_cast<ResIDT>(CGraphEditor::kGraphMenu), "a right click on the graph editor"},
};

// Modifiers in the order the manual writes them; the program's Control key is the one the
// desktop calls Super.
const std::pair<std::uint16_t, const char*> kModifierNames[] = {
    {kCommandKey, "Ctrl"}, {kOptionKey, "Alt"}, {kShiftKey, "Shift"}, {kControlKey, "Super"}};

// Goes by the order of kModifierNames, not of the bits, and ends in a plus so that the key's name
// can follow directly: Command with Shift gives "Ctrl+Shift+", and no modifier gives an empty
// text.
std::string ModifierText(std::uint16_t mods)
{
    std::string text;
    for (const auto& [mask, name] : kModifierNames)
        if ((mods & mask) != 0)
            text += std::string(name) + "+";
    return text;
}

// An item's text without the key a keyed item shows after a tab, and that key.
std::pair<std::string, std::string> SplitKeyedText(const std::string& text)
{
    const size_t tab = text.find('\t');
    if (tab == std::string::npos)
        return {text, {}};
    return {text.substr(0, tab), text.substr(tab + 1)};
}

// The key a menu item shows, as plain text, or empty when it has none. A key written after a tab
// in the item's text wins over cKey.
std::string MenuItemKey(const SMenuItem& item)
{
    const auto [text, shown] = SplitKeyedText(item.strText);
    if (!shown.empty())
        return shown;
    if (item.cKey == 0)
        return {};
    // Modifiers of zero on an item with a key mean the Command key alone, so 's' with zero comes
    // out as "Ctrl+S".
    const std::uint16_t mods =
        item.nKeyModifiers == 0 ? static_cast<std::uint16_t>(kCommandKey) : item.nKeyModifiers;
    const char c =
        item.cKey >= 'a' && item.cKey <= 'z' ? static_cast<char>(item.cKey - 'a' + 'A') : item.cKey;
    return ModifierText(mods) + std::string(1, c);
}

// One menu item that opens no walked submenu. strPath starts with the menu's title and joins the
// levels with slashes, a form that CommandItemPath, PathHtml and the page's headings rely on.
struct SLeaf
{
    std::string strPath;
    std::string strKey;
    CommandT nCommand = cmd_Nothing;
};

// Submenus that list files found at run time are named, not walked.
bool ListsFiles(ResIDT menuID)
{
    return menuID == kQuickLoadMenuID || menuID == kRecentFilesMenuID || menuID == kPreviewImagesMenuID;
}

// Appends the leaves of a menu and its submenus to out, depth first in menu order. An empty prefix
// marks a top menu, whose title then begins the path. A menu that is not registered adds nothing.
void CollectLeaves(ResIDT menuID, const std::string& prefix, std::vector<SLeaf>& out, std::set<ResIDT>& open)
{
    const LMenu* menu = LMenu::Find(menuID);
    // The set holds the menus on the way down to this one. A menu that contains itself would fail
    // the insert here and end the recursion.
    if (menu == nullptr || !open.insert(menuID).second)
        return;
    const std::string base = prefix.empty() ? menu->GetTitle() : prefix;
    for (const SMenuItem& item : menu->GetItems())
    {
        if (item.strText == "-")
            continue;
        const std::string path = base + "/" + SplitKeyedText(item.strText).first;
        // A submenu of files becomes a leaf under its own name, with cmd_Nothing for its command
        // because choosing it runs none by itself.
        if (item.nSubmenuID != kResIDNone && !ListsFiles(item.nSubmenuID))
            CollectLeaves(item.nSubmenuID, path, out, open);
        else
            out.push_back(
                {path, MenuItemKey(item), item.nSubmenuID == kResIDNone ? item.nCommand : cmd_Nothing});
    }
    // Taking the menu out again lets the same submenu be listed under a second parent; only
    // nesting within itself is barred.
    open.erase(menuID);
}

std::vector<SLeaf> MenuBarLeaves()
{
    std::vector<SLeaf> leaves;
    std::set<ResIDT> open;
    for (ResIDT id : Lv_MenuBarMenus())
        CollectLeaves(id, {}, leaves, open);
    return leaves;
}

// The keys the main window's rules are asked about; any other key does nothing there.
struct SProbeKey
{
    int nKey;
    std::string strName;
};
const SProbeKey kProbeKeys[] = {
    {Qt::Key_Space, "Space"},   {Qt::Key_Left, "Left"},     {Qt::Key_Right, "Right"},
    {Qt::Key_Up, "Up"},         {Qt::Key_Down, "Down"},     {Qt::Key_Tab, "Tab"},
    {Qt::Key_Return, "Return"}, {Qt::Key_Delete, "Delete"}, {Qt::Key_Backspace, "Backspace"},
};
// The page lists window keys in this order of modifiers, and a combination not named here, such as
// Command with Option, is never asked about.
const std::uint16_t kProbeModifiers[] = {
    0, kShiftKey, kCommandKey, kCommandKey | kShiftKey, kOptionKey, kOptionKey | kShiftKey, kControlKey};

// The menu bar item that runs a command, or the one its toolbar twin stands beside.
std::string CommandItemPath(CommandT command)
{
    const CommandT menuCommand = Lv_MenuTwin(command);
    for (const SLeaf& leaf : MenuBarLeaves())
        if (leaf.nCommand == menuCommand)
            return leaf.strPath;
    return {};
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// "File/Save As..." as the manual writes a menu path.
std::string PathHtml(const std::string& path)
{
    std::string out;
    size_t start = 0;
    for (size_t slash = path.find('/');; slash = path.find('/', start))
    {
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // The three dots come off before escaping and return as an ellipsis entity: "Save As..."
        // is escaped as "Save As".
        if (part.size() >= 3 && part.compare(part.size() - 3, 3, "...") == 0)
            part = Escape(part.substr(0, part.size() - 3)) + "&hellip;";
        else
            part = Escape(part);
        out += (start == 0 ? "" : " &rarr; ") + part;
        // Without a further slash the part just written was the last one, so a path of a single
        // part also passes through the loop once.
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return out;
}

// The result is HTML in both cases. Lv_KeyWords has no words for commands and nudges, so those two
// take the path of their menu item.
std::string WhatTheKeyDoes(const SKeyAction& action)
{
    if (action.op == LvKeyOp::kCommand || action.op == LvKeyOp::kNudge)
        return PathHtml(CommandItemPath(action.nCommand));
    return Lv_KeyWords(action);
}

// "Ctrl+Shift+Left" as the manual writes a key: each key in its own box, arrows as arrows.
std::string KeyHtml(const std::string& key)
{
    std::string out;
    size_t start = 0;
    // Each search starts one character past the part's beginning, so a plus that is itself the key
    // is not taken for a separator: "Ctrl++" gives the two boxes "Ctrl" and "+".
    for (size_t plus = key.find('+', 1);; plus = key.find('+', start + 1))
    {
        std::string part = key.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (part == "Left")
            part = "&larr;";
        else if (part == "Right")
            part = "&rarr;";
        else if (part == "Up")
            part = "&uarr;";
        else if (part == "Down")
            part = "&darr;";
        else
            part = Escape(part);
        out += (start == 0 ? "" : "+") + std::string("<kbd>") + part + "</kbd>";
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    return out;
}
} // namespace

// The menu bar has to stay the first entry, as the page tells it by its index. A contextual menu
// that is not registered still gets an entry, with no items. The registering is repeated with
// every call, so it has to bear that.
std::vector<SManualMenu> Lv_ManualMenus()
{
    // The panes register their contextual menus when they are made; the manual lists them
    // without a window.
    Lv_RegisterStageMenus();
    CLibraryTable::RegisterMenu();
    CPreviewView::RegisterMenus();
    const auto items = [](const std::vector<SLeaf>& leaves) {
        std::vector<SManualMenuItem> out;
        for (const SLeaf& leaf : leaves)
            out.push_back({leaf.strPath, leaf.strKey});
        return out;
    };
    std::vector<SManualMenu> menus = {{"the menu bar", items(MenuBarLeaves())}};
    for (const auto& [id, where] : kContextMenus)
    {
        std::vector<SLeaf> leaves;
        std::set<ResIDT> open;
        CollectLeaves(id, {}, leaves, open);
        menus.push_back({where, items(leaves)});
    }
    return menus;
}

// Asks the rules about 45 keys under each of the seven modifier sets. Only the key and modifiers
// of the event are set, so the answers hold for an event whose other fields have their defaults.
std::vector<SManualKey> Lv_ManualWindowKeys()
{
    std::vector<SManualKey> keys;
    std::vector<SProbeKey> probes(std::begin(kProbeKeys), std::end(kProbeKeys));
    // Qt numbers the letter and digit keys as their characters.
    for (char c = 'A'; c <= 'Z'; ++c)
        probes.push_back({c, std::string(1, c)});
    for (char c = '0'; c <= '9'; ++c)
        probes.push_back({c, std::string(1, c)});
    for (std::uint16_t mods : kProbeModifiers)
        for (const SProbeKey& probe : probes)
        {
            SKeyEvent event;
            event.nKey = probe.nKey;
            event.modifiers = mods;
            const SKeyAction action = Lv_KeyAction(event);
            // kNone covers keys that do nothing, so they get no row, even if the window consumes
            // them.
            if (action.op == LvKeyOp::kNone)
                continue;
            keys.push_back({ModifierText(mods) + probe.strName, WhatTheKeyDoes(action), probe.nKey, mods});
        }
    return keys;
}

// Menu keys come first, then window keys. Duplicates stay in, so a key that both a menu and the
// window's rules answer appears once for each.
std::vector<std::string> Lv_ManualAllKeys()
{
    std::vector<std::string> keys;
    for (const SManualMenu& menu : Lv_ManualMenus())
        for (const SManualMenuItem& item : menu.arrItems)
            if (!item.strKey.empty())
                keys.push_back(item.strKey);
    for (const SManualKey& key : Lv_ManualWindowKeys())
        keys.push_back(key.strKey);
    return keys;
}

// Builds the whole page as one string, taking menus and keys afresh. Nothing is written to disk
// here; that is left to the caller.
std::string Lv_ManualReferencePage()
{
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Menus and keys &ndash; Lumivora Manual</title>\n"
        "<link rel=\"stylesheet\" href=\"manual.css\">\n</head>\n<body>\n"
        "<nav class=\"top\"><a href=\"Index.htm\">Contents</a> <a href=\"Updates.htm\">&larr; "
        "Updates</a></nav>\n"
        "<h1>Menus and keys</h1>\n"
        "<p>Every command of Lumivora's menus with its key, and the keys the main window answers "
        "itself. This page is made from the program's own menus and key rules each time Lumivora is "
        "built.</p>\n";
    const std::vector<SManualMenu> menus = Lv_ManualMenus();
    for (size_t m = 0; m < menus.size(); ++m)
    {
        const SManualMenu& menu = menus[m];
        // An empty menu would make a table without rows, and the heading below reads the first
        // item, which must exist.
        if (menu.arrItems.empty())
            continue;
        // The menu bar comes first, the contextual menus after it.
        const bool bBar = m == 0;
        // A contextual menu's title is taken back out of its first item's path, being the part
        // before the first slash: an item "Stage/Paste" would give the heading "The Stage
        // contextual menu".
        page += bBar ? "<h2>The menu bar</h2>\n"
                     : "<h2>The " +
                           Escape(menu.arrItems.front().strPath.substr(
                               0, menu.arrItems.front().strPath.find('/'))) +
                           " contextual menu</h2>\n<p>Opened by " + Escape(menu.strWhere) + ".</p>\n";
        page += "<table>\n<tr><th>command</th><th>key</th></tr>\n";
        // An item without a key gets an empty cell, since KeyHtml would still draw a box around an
        // empty text.
        for (const SManualMenuItem& item : menu.arrItems)
            page += "<tr><td>" + PathHtml(item.strPath) + "</td><td>" +
                    (item.strKey.empty() ? std::string() : KeyHtml(item.strKey)) + "</td></tr>\n";
        page += "</table>\n";
        if (bBar)
            page += "<p>The layouts carry the names a new installation gives them; the Window menu's "
                    "Layout Names dialog renames them.</p>\n";
    }
    page += "<h2>Keys of the main window</h2>\n"
            "<p>These act wherever the keyboard is in the main window, except in a field that takes "
            "the key as text. The keys written with <kbd>Super</kbd> (the Control key of the program's "
            "first platform) also come with <kbd>Alt</kbd>, since many desktops keep "
            "<kbd>Super</kbd> for themselves.</p>\n"
            "<table>\n<tr><th>key</th><th>what it does</th></tr>\n";
    // strWhat goes in as it is, because WhatTheKeyDoes already returns HTML; escaping it again
    // would show the entities as text.
    for (const SManualKey& key : Lv_ManualWindowKeys())
        page += "<tr><td>" + KeyHtml(key.strKey) + "</td><td>" + key.strWhat + "</td></tr>\n";
    page += "</table>\n</body>\n</html>\n";
    return page;
}
