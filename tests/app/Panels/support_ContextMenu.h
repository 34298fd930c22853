#pragma once
// A contextual menu used as a person uses it: a right click on a pane, the pointer taken to an
// item of the menu that opens (through its submenus) and a click on it.

#include <functional>
#include <vector>

#include <QPoint>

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
// and any dialog it opens under a modal script, has run when this returns.
SMenuClick LvContextMenuClick(QWidget* target, QPoint at, const std::vector<int>& items);

// The same for a menu that open makes appear (a menu bar's menu opened with a click).
SMenuClick LvPopupClick(const std::function<void()>& open, const std::vector<int>& items);
