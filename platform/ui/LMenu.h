#pragma once
// Menus built at run time. Each item carries a command; when a menu opens, the commander
// chain is asked for every item's status (enabled, mark, name). Items whose command is
// cmd_UseMenuItem run the synthetic command menu ID x 65536 + item number.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LvUiTypes.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

struct SMenuItem
{
    std::string strText; // "-" is a separator
    CommandT nCommand = cmd_Nothing;
    char cKey = 0;                   // command key: the character, with nKeyModifiers
    std::uint16_t nKeyModifiers = 0; // UModifiers keys; kCommandKey when 0 and cKey is set
    ResIDT nSubmenuID = kResIDNone;
};

class LMenu
{
public:
    LMenu(ResIDT menuID, std::string title, std::vector<SMenuItem> items = {});

    ResIDT GetMenuID() const { return m_nMenuID; }
    const std::string& GetTitle() const { return m_strTitle; }
    const std::vector<SMenuItem>& GetItems() const { return m_arrItems; }
    int CountItems() const { return static_cast<int>(m_arrItems.size()); }

    void AppendItem(const SMenuItem& item);
    void InsertItem(const SMenuItem& item, int afterItem); // 0 puts it first
    void RemoveItem(int item);                             // items count from 1
    void SetItemText(int item, const std::string& text);
    void RemoveAllItems() { m_arrItems.clear(); }

    // The command an item runs from the menu bar; cmd_Nothing for no item.
    CommandT CommandFromIndex(int item) const;
    static CommandT SyntheticCommand(ResIDT menuID, int item)
    {
        return static_cast<CommandT>(menuID) * 65536 + item;
    }

    // Menus known by ID (menu bar menus, submenus and contextual menus).
    static void Register(const LMenu& menu);
    static LMenu* Find(ResIDT menuID);
    static void Unregister(ResIDT menuID);

private:
    ResIDT m_nMenuID;
    std::string m_strTitle;
    std::vector<SMenuItem> m_arrItems;
};

// A Qt menu of a registered menu and its submenus; decorate gives each command item its
// meaning (menu ID and item number of the menu it is in). Null when no such menu exists.
using LvMenuItemDecorator =
    std::function<void(QAction& action, ResIDT menuID, int item, const SMenuItem& spec)>;
QMenu* LvBuildQMenu(ResIDT menuID, QWidget* parent, const LvMenuItemDecorator& decorate);

// How a status answer looks on an item of a Qt menu.
struct SCommandStatus;
void LvApplyCommandStatus(QMenu& menu, int index, const SCommandStatus& status);

class LMenuBar
{
public:
    // The menus, in order, by ID; they must be registered with LMenu::Register.
    explicit LMenuBar(std::vector<ResIDT> menuIDs = {});

    void InstallMenu(ResIDT menuID, ResIDT beforeID = kResIDNone);
    void RemoveMenu(ResIDT menuID);
    const std::vector<ResIDT>& GetMenuIDs() const { return m_arrMenuIDs; }

    // A Qt menu bar for a window. Opening a menu asks the target chain for the status of
    // its items; choosing one runs its command from the target.
    QMenuBar* BuildQMenuBar(QWidget* parent = nullptr) const;
    // A Qt menu of one registered menu with its submenus, wired the same way.
    static QMenu* BuildQMenu(ResIDT menuID, QWidget* parent = nullptr);
    // The status pass a menu runs when it opens (also run by tests).
    static void UpdateMenuStatus(QMenu& menu);

private:
    std::vector<ResIDT> m_arrMenuIDs;
};
