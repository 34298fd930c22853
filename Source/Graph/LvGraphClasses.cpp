#include "LvGraphClasses.h"

#include "CGraphDialogs.h"
#include "CGraphView.h"
#include "LMenu.h"
#include "URegistrar.h"

namespace
{
SMenuItem Item(const char* text, const char* code = nullptr, ResIDT submenu = kResIDNone)
{
    SMenuItem item;
    item.strText = text;
    item.nCommand = code != nullptr ? static_cast<CommandT>(LvFourCCFromString(code)) : cmd_Nothing;
    item.nSubmenuID = submenu;
    return item;
}

// The graph's contextual menu and its reference submenu. Each item carries the command code
// the view answers the status of; choosing it runs menu ID x 65536 + its number.
void RegisterGraphMenus()
{
    LMenu::Register(
        LMenu(CGraphEditor::kGraphMenu, "Graph",
              {Item("Delete Point", "delt"), Item("Reset", "rest"), Item("Scale Keys...", "scal"),
               Item("Mirror", "mirr"), Item("Flip", "flip"), Item("-"), Item("Curved", "curv"),
               Item("Connected", "conn"), Item("Reference Curves", "refr", CGraphEditor::kReferenceMenu),
               Item("Zoom...", "zoom")}));
    LMenu::Register(LMenu(CGraphEditor::kReferenceMenu, "Reference Curves",
                          {Item("Make Reference A", "crta"), Item("Make Reference B", "crtb"), Item("-"),
                           Item("Show Reference A", "shwa"), Item("Show Reference B", "shwb")}));
}
} // namespace

void Lv_RegisterGraphClasses()
{
    RegisterGraphMenus();
    Lv_RegisterGraphDialogs();
    URegistrar::RegisterClass<CGraphView>(CGraphView::class_ID);
}
