#include "LMenu.h"

#include <algorithm>
#include <cctype>
#include <map>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <vector>

#include "LCommander.h"
#include "UEventLoop.h"
#include "UModifiers.h"

namespace
{
std::map<ResIDT, LMenu>& Menus()
{
    static std::map<ResIDT, LMenu> map;
    return map;
}

const char* const kStatusCommand = "lvStatusCommand";

// The menus built for menu bars, submenus too.
std::vector<QPointer<QMenu>>& BarMenus()
{
    static std::vector<QPointer<QMenu>> menus;
    return menus;
}

// A shortcut fires only while its item is enabled, and a menu sets its items' state only when
// it opens: an item seen disabled once would keep its key dead after its command became
// possible. Every key press asks for the items' status first (the override question comes
// before the shortcuts are matched).
class CShortcutStatus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
        {
            m_pAsked = nullptr;
            return false;
        }
        // Qt hands one key's override question to the focus widget, then to each widget above
        // it until one takes it; the menus are asked once for the key. Any other event comes
        // between two keys' questions, so an address used again is a new key.
        if (event == m_pAsked)
            return false;
        auto& menus = BarMenus();
        menus.erase(std::remove(menus.begin(), menus.end(), nullptr), menus.end());
        LvGuardEvent([&menus] {
            for (const QPointer<QMenu>& m : menus)
                LMenuBar::UpdateMenuStatus(*m);
        });
        m_pAsked = event;
        return false;
    }

private:
    const QEvent* m_pAsked = nullptr; // compared only, never read
};

void WatchShortcuts(const QList<QMenu*>& menus)
{
    static CShortcutStatus* filter = nullptr;
    if (filter == nullptr && qApp != nullptr)
    {
        filter = new CShortcutStatus(qApp);
        qApp->installEventFilter(filter);
    }
    for (QMenu* m : menus)
        BarMenus().emplace_back(m);
}

QKeySequence ShortcutOf(const SMenuItem& item)
{
    if (item.cKey == 0)
        return {};
    const std::uint16_t keys =
        item.nKeyModifiers != 0 ? item.nKeyModifiers : static_cast<std::uint16_t>(kCommandKey);
    const auto key = static_cast<Qt::Key>(std::toupper(static_cast<unsigned char>(item.cKey)));
    return QKeySequence(QKeyCombination(UModifiers::ToQt(keys), key));
}

void RefillBarMenus(const LMenu& menu);
} // namespace

LMenu::LMenu(ResIDT menuID, std::string title, std::vector<SMenuItem> items)
    : m_nMenuID(menuID), m_strTitle(std::move(title)), m_arrItems(std::move(items))
{
}

void LMenu::AppendItem(const SMenuItem& item)
{
    m_arrItems.push_back(item);
}

void LMenu::InsertItem(const SMenuItem& item, int afterItem)
{
    const int at = std::clamp(afterItem, 0, CountItems());
    m_arrItems.insert(m_arrItems.begin() + at, item);
}

void LMenu::RemoveItem(int item)
{
    if (item >= 1 && item <= CountItems())
        m_arrItems.erase(m_arrItems.begin() + (item - 1));
}

void LMenu::SetItemText(int item, const std::string& text)
{
    if (item >= 1 && item <= CountItems())
        m_arrItems[item - 1].strText = text;
}

CommandT LMenu::CommandFromIndex(int item) const
{
    if (item < 1 || item > CountItems())
        return cmd_Nothing;
    const CommandT command = m_arrItems[item - 1].nCommand;
    return command == cmd_UseMenuItem ? SyntheticCommand(m_nMenuID, item) : command;
}

void LMenu::Register(const LMenu& menu)
{
    Menus().insert_or_assign(menu.GetMenuID(), menu);
    RefillBarMenus(menu);
}

LMenu* LMenu::Find(ResIDT menuID)
{
    const auto it = Menus().find(menuID);
    return it == Menus().end() ? nullptr : &it->second;
}

void LMenu::Unregister(ResIDT menuID)
{
    Menus().erase(menuID);
}

void LvApplyCommandStatus(QMenu& menu, int index, const SCommandStatus& status)
{
    const QList<QAction*> actions = menu.actions();
    if (index < 0 || index >= actions.size())
        return;
    QAction* a = actions[index];
    a->setEnabled(status.bEnabled);
    const bool marked = status.bUsesMark && status.nMark != 0 && status.nMark != kNoMarkChar;
    a->setCheckable(status.bUsesMark);
    a->setChecked(marked);
    if (!status.strName.empty())
    {
        // A shown key follows the tab and stays with a new name.
        const QString text = a->text();
        const qsizetype tab = text.indexOf('\t');
        a->setText(QString::fromStdString(status.strName) + (tab >= 0 ? text.mid(tab) : QString()));
    }
}

LMenuBar::LMenuBar(std::vector<ResIDT> menuIDs) : m_arrMenuIDs(std::move(menuIDs)) {}

void LMenuBar::InstallMenu(ResIDT menuID, ResIDT beforeID)
{
    RemoveMenu(menuID);
    const auto it = std::find(m_arrMenuIDs.begin(), m_arrMenuIDs.end(), beforeID);
    m_arrMenuIDs.insert(it, menuID);
}

void LMenuBar::RemoveMenu(ResIDT menuID)
{
    std::erase(m_arrMenuIDs, menuID);
}

QMenuBar* LMenuBar::BuildQMenuBar(QWidget* parent) const
{
    auto* bar = new QMenuBar(parent);
    for (ResIDT id : m_arrMenuIDs)
        if (LMenu::Find(id) != nullptr)
            bar->addMenu(BuildQMenu(id, bar));
    return bar;
}

namespace
{
void FillQMenu(QMenu& q, const LMenu& menu, const LvMenuItemDecorator& decorate)
{
    for (int i = 1; i <= menu.CountItems(); ++i)
    {
        const SMenuItem& item = menu.GetItems()[i - 1];
        if (item.strText == "-")
        {
            q.addSeparator();
        }
        else if (item.nSubmenuID != kResIDNone)
        {
            if (QMenu* sub = LvBuildQMenu(item.nSubmenuID, &q, decorate))
                q.addMenu(sub)->setText(QString::fromStdString(item.strText));
        }
        else
        {
            decorate(*q.addAction(QString::fromStdString(item.strText)), menu.GetMenuID(), i, item);
        }
    }
}

void DecorateBarItem(QAction& a, ResIDT id, int i, const SMenuItem& item)
{
    const CommandT command = LMenu::Find(id)->CommandFromIndex(i);
    a.setProperty(kStatusCommand, command);
    a.setShortcut(ShortcutOf(item));
    QObject::connect(&a, &QAction::triggered,
                     [command] { LvGuardEvent([command] { LCommander::ProcessCommand(command); }); });
}

// Every menu, submenus too, asks for its items' status when it opens.
void WireBarMenus(const QList<QMenu*>& menus)
{
    for (QMenu* m : menus)
        QObject::connect(m, &QMenu::aboutToShow,
                         [m] { LvGuardEvent([m] { LMenuBar::UpdateMenuStatus(*m); }); });
    WatchShortcuts(menus);
}

const char* const kReplacedMenu = "lvReplaced";

// A menu changed while the program runs (the recent files after a save, the quick-load
// libraries after a download) is shown as it now is by the menu bars built before. The old
// items go later: the change may come from one of them while it is being chosen.
void RefillBarMenus(const LMenu& menu)
{
    auto& live = BarMenus();
    live.erase(std::remove(live.begin(), live.end(), nullptr), live.end());
    std::vector<QMenu*> shown;
    for (const QPointer<QMenu>& m : live)
        if (m->property("lvMenuID").toInt() == menu.GetMenuID() && !m->property(kReplacedMenu).toBool())
            shown.push_back(m);
    for (QMenu* q : shown)
    {
        for (QAction* a : q->actions())
        {
            q->removeAction(a);
            if (QMenu* sub = a->menu())
            {
                for (QMenu* gone : sub->findChildren<QMenu*>())
                    gone->setProperty(kReplacedMenu, true);
                sub->setProperty(kReplacedMenu, true);
                sub->deleteLater();
            }
            else if (a->parent() == q)
            {
                a->deleteLater();
            }
        }
        FillQMenu(*q, menu, DecorateBarItem);
        QList<QMenu*> added;
        for (QAction* a : q->actions())
            if (QMenu* sub = a->menu())
                added += sub->findChildren<QMenu*>() << sub;
        WireBarMenus(added);
    }
}
} // namespace

QMenu* LvBuildQMenu(ResIDT menuID, QWidget* parent, const LvMenuItemDecorator& decorate)
{
    const LMenu* menu = LMenu::Find(menuID);
    if (menu == nullptr)
        return nullptr;
    auto* q = new QMenu(QString::fromStdString(menu->GetTitle()), parent);
    q->setProperty("lvMenuID", static_cast<int>(menuID));
    FillQMenu(*q, *menu, decorate);
    return q;
}

QMenu* LMenuBar::BuildQMenu(ResIDT menuID, QWidget* parent)
{
    QMenu* q = LvBuildQMenu(menuID, parent, DecorateBarItem);
    if (q == nullptr)
        return new QMenu(parent);
    QList<QMenu*> menus = q->findChildren<QMenu*>();
    menus.append(q);
    WireBarMenus(menus);
    return q;
}

void LMenuBar::UpdateMenuStatus(QMenu& menu)
{
    const QList<QAction*> actions = menu.actions();
    for (int i = 0; i < actions.size(); ++i)
    {
        const QVariant v = actions[i]->property(kStatusCommand);
        if (!v.isValid())
            continue;
        const CommandT command = v.toInt();
        if (command == cmd_Nothing)
            actions[i]->setEnabled(false);
        else if (command > 0)
            LvApplyCommandStatus(menu, i, LCommander::ProcessCommandStatus(command));
    }
}
