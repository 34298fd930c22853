/*
 * Builds a contextual menu from a menu ID, applies the command target's status to its items, shows
 * it and sends the chosen item's command to that target. A context click enters at ExecuteSelf,
 * which hands the point and the button to DoCMMClick. Items carry two commands as properties: one
 * decides the status before the menu shows, the other is run after the choice. While a modal
 * script runs, it can pick the item in place of the pointer.
 */
#include "CCMAttachment.h"

#include <QAction>
#include <QMenu>

#include "LCommander.h"
#include "LException.h"
#include "LMenu.h"
#include "LPane.h"
#include "LView.h"
#include "UModalScript.h"

namespace
{
const char* const kRunCommand = "lvRunCommand";
const char* const kStatusCommand = "lvCMStatusCommand";

// Items with command 0 stay disabled; other negative commands keep their state.
void ApplyStatus(QMenu& menu, LCommander* target)
{
    const QList<QAction*> actions = menu.actions();
    for (int i = 0; i < actions.size(); ++i)
    {
        if (QMenu* sub = actions[i]->menu())
        {
            ApplyStatus(*sub, target);
            continue;
        }
        const QVariant v = actions[i]->property(kStatusCommand);
        if (!v.isValid())
            continue;
        const CommandT command = v.toInt();
        if (command == cmd_Nothing)
        {
            actions[i]->setEnabled(false);
        }
        else if (command > 0)
        {
            // The status starts from its defaults, which are applied as they stand when there is
            // no target or commands are blocked.
            SCommandStatus status;
            if (target != nullptr && !LCommander::AreCommandsBlocked())
                target->FindCommandStatus(command, status);
            LvApplyCommandStatus(menu, i, status);
        }
    }
}
} // namespace

CCMAttachment::CCMAttachment() : LAttachment(msg_ContextClick, true) {}

CCMAttachment::CCMAttachment(const SPaneSpec& spec)
    : LAttachment(msg_ContextClick, true), m_nMenuID(spec.nResID)
{
}

// With m_nMenuID 200, item 3 of menu 200 gives 200 * 65536 + 5 = 13107205, while item 3 of a
// submenu 201 gives 201 * 65536 + 3 = 13172739.
CommandT CCMAttachment::MakeCommand(ResIDT chosenMenuID, int item) const
{
    const int number = chosenMenuID == m_nMenuID ? item + kOwnMenuItemOffset : item;
    return static_cast<CommandT>(chosenMenuID) * 65536 + number;
}

LCommander* CCMAttachment::FindCommandTarget() const
{
    if (m_pCommandTarget != nullptr)
        return m_pCommandTarget;
    // The host pane, or the nearest of its super views, that is a commander.
    for (const LPane* p = dynamic_cast<const LPane*>(GetOwnerHost()); p != nullptr; p = p->GetSuperView())
        if (auto* c = dynamic_cast<LCommander*>(const_cast<LPane*>(p)))
            return c;
    return LCommander::GetTarget();
}

namespace
{
QMenu* BuildMenu(const CCMAttachment& att, ResIDT menuID)
{
    QMenu* q = LvBuildQMenu(menuID, nullptr, [&att](QAction& a, ResIDT id, int i, const SMenuItem& item) {
        a.setProperty(kRunCommand, att.MakeCommand(id, i));
        a.setProperty(kStatusCommand,
                      item.nCommand == cmd_UseMenuItem ? LMenu::SyntheticCommand(id, i) : item.nCommand);
    });
    if (q == nullptr)
        throw LException(err_NilPointer, "menu " + std::to_string(menuID));
    return q;
}

// Items count from 1, and separators count too, since actions() lists them. Once the menu with the
// wanted ID is reached, a number past its end gives null without a search of its submenus.
QAction* FindItem(QMenu& menu, ResIDT menuID, int item)
{
    if (menu.property("lvMenuID").toInt() == menuID)
    {
        int n = 0;
        for (QAction* a : menu.actions())
            if (++n == item)
                return a;
        return nullptr;
    }
    for (QAction* a : menu.actions())
        if (QMenu* sub = a->menu())
            if (QAction* found = FindItem(*sub, menuID, item))
                return found;
    return nullptr;
}
} // namespace

// The caller owns the menu returned; DoCMMClick holds it in a unique_ptr.
QMenu* CCMAttachment::PrepareMenu()
{
    QMenu* menu = BuildMenu(*this, m_nMenuID);
    ApplyStatus(*menu, FindCommandTarget());
    return menu;
}

void CCMAttachment::DoCMMClick(QPoint localPt, bool byPointer)
{
    // Selecting comes before the menu is chosen and built, so both steps see the new selection.
    if (byPointer && m_fnSelectAt)
        m_fnSelectAt(localPt);
    if (m_bUseStageMenu)
    {
        if (m_pStageView == nullptr)
            throw LException(err_NilPointer, "contextual menu without its stage");
        // The choice is stored in m_nMenuID, so MakeCommand treats the chosen menu as the
        // attachment's own and adds the offset.
        m_nMenuID = m_pStageView->DecideWhichMenu(localPt);
        if (m_nMenuID == kResIDNone)
            return;
    }
    std::unique_ptr<QMenu> menu(PrepareMenu());
    QAction* chosen = nullptr;
    if (UModalScript::IsActive() && !UModalScript::MenusForPointer())
    {
        if (const auto choice = UModalScript::TakeMenuChoice(); choice && choice->second != 0)
            chosen = FindItem(*menu, choice->first, choice->second);
        // A script is held to what a person could pick: a disabled item counts as no choice.
        if (chosen != nullptr && !chosen->isEnabled())
            chosen = nullptr;
    }
    else
    {
        const auto* host = dynamic_cast<const LPane*>(GetOwnerHost());
        const QPoint global = host != nullptr ? host->GetWidget()->mapToGlobal(localPt) : localPt;
        chosen = menu->exec(global);
    }
    if (chosen == nullptr)
        return; // the user's cancel
    const QVariant command = chosen->property(kRunCommand);
    if (!command.isValid())
        return;
    // The target is looked up afresh, since the menu's own event loop ran after the status was
    // applied.
    if (LCommander* target = FindCommandTarget(); target != nullptr && !LCommander::AreCommandsBlocked())
        target->ObeyCommand(command.toInt(), nullptr);
}

void CCMAttachment::ExecuteSelf(MessageT, void* ioParam)
{
    const auto* event = static_cast<const SMouseDownEvent*>(ioParam);
    SetExecuteHost(false);
    DoCMMClick(event != nullptr ? event->whereLocal : QPoint(), event != nullptr && event->nButton == 2);
}
