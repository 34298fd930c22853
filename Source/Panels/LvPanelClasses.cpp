/*
 * Registers what the panels need before they can be built by class ID or opened as dialogs.
 * Lv_RegisterPanelClasses is the one entry point: it fills the menu registry through two local
 * helpers, hands the pane classes to URegistrar under their class IDs, and lets each dialog
 * register itself through its static Register. The helpers only describe menus; the panes that own
 * them answer the commands.
 */
#include "LvPanelClasses.h"

#include <vector>

#include "CLayerPropsDlg.h"
#include "CLayerTable.h"
#include "CLibraryTable.h"
#include "CPreviewView.h"
#include "CExportDlg.h"
#include "CImportDlg.h"
#include "CTransparencyDlg.h"
#include "CSuperEmitterListDlg.h"
#include "CTreeTable.h"
#include "LMenu.h"
#include "URegistrar.h"

namespace
{
// With the defaults an entry has neither command nor submenu, which is how the "-" separators are
// made. Import and Export in the tree's menu pass both, a command for the parent item and the ID
// of the menu that opens from it.
SMenuItem Item(const char* text, CommandT command = cmd_Nothing, ResIDT submenu = kResIDNone)
{
    SMenuItem item;
    item.strText = text;
    item.nCommand = command;
    item.nSubmenuID = submenu;
    return item;
}

// The hierarchy's contextual menu and its import and export submenus. The items carry their
// commands, menu ID x 65536 + the item number the tree answers to.
void RegisterTreeMenus()
{
    using namespace LvTreeCommand;
    LMenu::Register(
        LMenu(kTreeMenu, "Hierarchy",
              {Item("Properties...", kProperties), Item("-"), Item("Cut", kCut), Item("Copy", kCopy),
               Item("Paste", kPaste), Item("Delete", kDelete), Item("-"),
               Item("Import", kImportParent, kImportMenu), Item("Export", kExportParent, kExportMenu),
               Item("-"), Item("Lock Aspect", kLockAspect), Item("Rename...", kRename),
               Item("Make Super Emitter", kMakeSuper), Item("Add to Super Emitter...", kAddToSuper),
               Item("Move Up", kMoveUp), Item("Move Down", kMoveDown)}));
    // The ID must equal the submenu ID given to the Import item above, as that number is the only
    // link between the two menus.
    LMenu::Register(LMenu(kImportMenu, "Import", {Item("Keyframe Data...", kImport)}));
    LMenu::Register(LMenu(kExportMenu, "Export", {Item("Keyframe Data...", kExport)}));
}
// The layers panel's contextual menu and its colour submenu. Item n of the panel's own menu
// arrives as n + 2; the items carry the commands the panel enables them by.
void RegisterLayerMenus()
{
    // The parameter is a reference to five characters, so a code that isn't four letters plus the
    // terminator fails to compile.
    const auto code = [](const char(&text)[5]) { return static_cast<CommandT>(LvFourCC(text)); };
    LMenu::Register(LMenu(
        CLayerTable::kMenuID, "Layers",
        {Item("New Layer", code("newl")), Item("Duplicate Layer", code("dupl")),
         Item("Delete Layer", code("dell")), Item("-"), Item("Layer Footage...", code("bgim")),
         Item("Transparency...", code("tran")), Item("-"), Item("Current Layer Objects Only", code("curo")),
         Item("Current Layer Visible Only", code("curp")), Item("Current Layer Footage Only", code("curb")),
         Item("-"), Item("Handles on Top", code("atop")), Item("-"),
         Item("Layer Color", code("colr"), CLayerTable::kColorMenuID),
         Item("Rename Layer...", code("rena"))}));
    std::vector<SMenuItem> colors = {Item("None", code("col0")), Item("-")};
    const char* names[8] = {"White", "Red", "Blue", "Green", "Yellow", "Magenta", "Grey", "Orange"};
    // The command is the code col1 plus the index, so the order of the names is part of the
    // command numbering: White is col1 + 0 and Orange col1 + 7. Inserting a name in the middle
    // would shift the commands after it.
    for (int i = 0; i < 8; ++i)
        colors.push_back(Item(names[i], code("col1") + static_cast<CommandT>(i)));
    LMenu::Register(LMenu(CLayerTable::kColorMenuID, "Layer Color", colors));
}
} // namespace

void Lv_RegisterPanelClasses()
{
    RegisterTreeMenus();
    URegistrar::RegisterClass<CLibraryTable>(CLibraryTable::class_ID);
    URegistrar::RegisterClass<CPreviewView>(CPreviewView::class_ID);
    URegistrar::RegisterClass<CTreeTable>(CTreeTable::class_ID);
    URegistrar::RegisterClass<CHierarchyButton>(CHierarchyButton::class_ID);
    CSuperEmitterListDlg::Register();
    CImportDlg::Register();
    CExportDlg::Register();
    URegistrar::RegisterClass<CLayerTable>(CLayerTable::class_ID);
    RegisterLayerMenus();
    CLayerPropsDlg::Register();
    CTransparencyDlg::Register();
}
