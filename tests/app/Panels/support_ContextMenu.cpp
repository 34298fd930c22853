/*
 * Opens a popup menu with synthetic mouse events, walks it down to a chosen item and clicks that
 * item, and works out item numbers from registered menus. A repeating timer is started before the
 * menu is opened, because opening may not return until the menu closes; each tick then looks at
 * the popup that is active and handles one level. The right-click function hands its events over
 * as the opener, so both ways in share that timer. The lookup functions count from 1 as the click
 * functions do, so their results can be passed on as items.
 */
#include "support_ContextMenu.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "LMenu.h"
#include "UModalScript.h"
#include "support_qt.h"

namespace
{
void CloseMenus()
{
    // Closing a submenu can leave its parent as the active popup, hence the repetition; the limit
    // of 8 keeps a popup that refuses to close from hanging the test.
    for (int i = 0; i < 8; ++i)
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
}

// The pointer moved onto the item in a few steps: a menu takes no release from a pointer that
// has not moved since it opened.
void PointAt(QMenu& menu, QPoint to)
{
    // The offsets run from 8 pixels down to 1 pixel right of the target, so the press that follows
    // is what lands on the target itself.
    for (int step = 0; step < 8; ++step)
    {
        const QPoint p = to + QPoint(8 - step, 0);
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(menu.mapToGlobal(p)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&menu, &move);
    }
}
} // namespace

SMenuClick LvPopupClick(const std::function<void()>& open, const std::vector<int>& items,
                        const std::function<void(QMenu&)>& shown)
{
    SMenuClick result;
    // Returning before open is called means no menu appears, and items[level] below has an element
    // to read.
    if (items.empty())
        return result;
    const bool scripted = UModalScript::IsActive();
    if (scripted)
        UModalScript::SetMenusForPointer(true);
    std::size_t level = 0;
    // The parent stays the active popup until its submenu shows; without this check the next tick
    // would press it again with the submenu's item number.
    QMenu* handled = nullptr;
    // Started once and not restarted per level, so kShowWaitMs covers the whole walk, submenus
    // included.
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // On a busy machine a popup menu can take many seconds to show.
        if (clock.elapsed() > kShowWaitMs)
        {
            ADD_FAILURE() << "waited " << clock.elapsed() << " ms for "
                          << (level == 0 ? std::string("the popup menu")
                                         : "its submenu at level " + std::to_string(level))
                          << " to show";
            timer.stop();
            CloseMenus();
            return;
        }
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || menu == handled || !menu->isVisible())
            return;
        // Runs before the item number is checked, so shown sees the first menu even when the item
        // is not there.
        if (!result.bShown && shown)
            shown(*menu);
        result.bShown = true;
        const QList<QAction*> actions = menu->actions();
        // Item 3 is index 2; a 0 from a failed lookup becomes -1 and ends the walk with bFound
        // still false.
        const int index = items[level] - 1;
        if (index < 0 || index >= actions.size())
        {
            timer.stop();
            CloseMenus();
            return;
        }
        QAction* action = actions[index];
        const QPoint centre = menu->actionGeometry(action).center();
        handled = menu;
        PointAt(*menu, centre);
        if (level + 1 < items.size())
        {
            // Pointing at a submenu's item opens it after a moment; the press makes it current.
            QTest::mousePress(menu, Qt::LeftButton, {}, centre);
            // With items {2, 5}, item 2 of the first menu is pressed, and level 1 then picks item
            // 5 in the submenu.
            ++level;
            return;
        }
        result.bFound = true;
        result.bEnabled = action->isEnabled();
        // Stopped before the click, since a command that runs a dialog's event loop would
        // otherwise let this handler fire again.
        timer.stop();
        if (result.bEnabled)
        {
            QTest::mouseClick(menu, Qt::LeftButton, {}, centre);
            result.bClicked = true;
        }
        else
            CloseMenus();
    });
    timer.start();
    open();
    // A menu that opens without a loop of its own is waited for here.
    while (timer.isActive())
        QTest::qWait(20);
    CloseMenus();
    if (scripted)
        UModalScript::SetMenusForPointer(false);
    QApplication::processEvents();
    return result;
}

SMenuClick LvContextMenuClick(QWidget* target, QPoint at, const std::vector<int>& items,
                              const std::function<void(QMenu&)>& shown)
{
    if (target == nullptr)
        return {};
    return LvPopupClick(
        [&] {
            QTest::mousePress(target, Qt::RightButton, {}, at);
            QTest::mouseRelease(target, Qt::RightButton, {}, at);
            // What the window system sends the pane for the right click.
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
            QApplication::sendEvent(target, &event);
        },
        items, shown);
}

int LvMenuItemNumber(ResIDT menu, const std::string& text)
{
    // A path of one text, so submenus are not searched.
    const std::vector<int> numbers = LvMenuItemNumbers(menu, {text});
    return numbers.empty() ? 0 : numbers.front();
}

int LvMenuItemOfCommand(ResIDT menu, CommandT command)
{
    // Looks through the menu's own items without entering submenus and returns the first match; a
    // menu that is not found skips the loop and gives 0.
    const LMenu* m = LMenu::Find(menu);
    for (int i = 1; m != nullptr && i <= m->CountItems(); ++i)
        if (m->GetItems()[static_cast<size_t>(i - 1)].nCommand == command)
            return i;
    return 0;
}

std::vector<int> LvMenuItemNumbers(ResIDT menu, const std::vector<std::string>& texts)
{
    std::vector<int> numbers;
    for (const std::string& text : texts)
    {
        const LMenu* m = LMenu::Find(menu);
        if (m == nullptr)
            return {};
        const auto& items = m->GetItems();
        const auto it = std::find_if(items.begin(), items.end(),
                                     [&](const SMenuItem& item) { return item.strText == text; });
        // The numbers gathered so far are dropped, so a caller never gets part of a path.
        if (it == items.end())
            return {};
        numbers.push_back(static_cast<int>(it - items.begin()) + 1);
        // The next text is looked up in this item's submenu. The last item needs none, as the loop
        // ends before the ID is used.
        menu = it->nSubmenuID;
    }
    return numbers;
}
