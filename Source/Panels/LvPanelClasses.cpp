#include "LvPanelClasses.h"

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
    LMenu::Register(LMenu(kTreeMenu, "Hierarchy",
                          {Item("Properties...", kProperties), Item("-"), Item("Cut", kCut), Item("Copy", kCopy),
                           Item("Paste", kPaste), Item("Delete", kDelete), Item("-"),
                           Item("Import", kImportParent, kImportMenu), Item("Export", kExportParent, kExportMenu),
                           Item("-"), Item("Lock Aspect", kLockAspect), Item("Rename...", kRename),
                           Item("Make Super Emitter", kMakeSuper), Item("Add to Super Emitter...", kAddToSuper),
                           Item("Move Up", kMoveUp), Item("Move Down", kMoveDown)}));
    LMenu::Register(LMenu(kImportMenu, "Import", {Item("Keyframe Data...", kImport)}));
    LMenu::Register(LMenu(kExportMenu, "Export", {Item("Keyframe Data...", kExport)}));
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
    CLayerTable::RegisterMenus();
    CLayerPropsDlg::Register();
    CTransparencyDlg::Register();
}
