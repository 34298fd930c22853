#pragma once
// A contextual menu used as a person uses it: a right click on a pane, the pointer taken to an
// item of the menu that opens (through its submenus) and a click on it.

#include <functional>
#include <string>
#include <vector>

#include <QPoint>

#include "LvUiTypes.h"

class QMenu;
class QWidget;

struct SMenuClick
{
    bool bShown = false;   // a menu opened
    bool bFound = false;   // the item was there
    bool bEnabled = false; // ...and enabled
    bool bClicked = false; // ...and clicked (a disabled item is left, the menu closed)
};

// Right-clicks target at a point of its own and chooses the item numbered items.back() (from 1,
// separators counting) of the submenus numbered by the items before it. The menu's command,
// and any dialog it opens under a modal script, has run when this returns. shown, when given,
// sees the menu as it first shows (a picture of it, say).
SMenuClick LvContextMenuClick(QWidget* target, QPoint at, const std::vector<int>& items,
                              const std::function<void(QMenu&)>& shown = {});

// The same for a menu that open makes appear (a menu bar's menu opened with a click).
SMenuClick LvPopupClick(const std::function<void()>& open, const std::vector<int>& items,
                        const std::function<void(QMenu&)>& shown = {});

// The number (from 1, separators counting) of a registered menu's item by its text or by its
// command; 0 when there is none.
int LvMenuItemNumber(ResIDT menu, const std::string& text);
int LvMenuItemOfCommand(ResIDT menu, CommandT command);
// The numbers of the items down a registered menu's submenus, by their texts from the menu
// down; empty when one is missing.
std::vector<int> LvMenuItemNumbers(ResIDT menu, const std::vector<std::string>& texts);
