#pragma once
// A contextual menu on a right click (or Control-click): the menu's items are enabled,
// marked and named by the command target's status answers, and the item chosen runs the
// command menu ID x 65536 + item number, where items of the attachment's own menu count
// two more (items of submenus keep their number).

#include <functional>

#include <QPoint>

#include "LAttachment.h"
#include "LPaneSpec.h"

class LCommander;
class QMenu;

// A pane that chooses its contextual menu at each click (the stage). 0: no menu.
class CContextMenuChooser
{
public:
    virtual ~CContextMenuChooser() = default;
    virtual ResIDT DecideWhichMenu(QPoint localPt) = 0;
};

class CCMAttachment : public LAttachment
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("ccat");
    static constexpr int kOwnMenuItemOffset = 2;

    CCMAttachment();
    explicit CCMAttachment(const SPaneSpec& spec); // nResID: the menu ID

    ResIDT GetMenuID() const { return m_nMenuID; }
    void SetMenuID(ResIDT id) { m_nMenuID = id; }
    void SetCommandTarget(LCommander* target) { m_pCommandTarget = target; }
    // What a right click on the host selects before its menu is built (a row of a list, a key
    // of a graph), so that the items' status and commands are those of what the pointer is on,
    // as a person expects of a contextual menu. Empty space selects nothing new.
    void SetClickSelector(std::function<void(QPoint localPt)> selector)
    {
        m_fnSelectAt = std::move(selector);
    }

    // Shows the menu for a click at a point of the host pane and runs the chosen command;
    // byPointer: the right button (not the menu key) asked for it, so the host's selection
    // first goes to what lies under the point.
    void DoCMMClick(QPoint localPt, bool byPointer = false);

    // The command for item (counting from 1) of menuID.
    CommandT MakeCommand(ResIDT chosenMenuID, int item) const;
    // The menu as it would show: built, with the command target's status applied.
    QMenu* PrepareMenu();
    LCommander* FindCommandTarget() const;

    bool m_bUseStageMenu = false;
    CContextMenuChooser* m_pStageView = nullptr;

protected:
    void ExecuteSelf(MessageT message, void* ioParam) override;

private:
    ResIDT m_nMenuID = kResIDNone;
    LCommander* m_pCommandTarget = nullptr;
    std::function<void(QPoint)> m_fnSelectAt;
};
