#include "LvPanelClasses.h"

#include "CLayerTable.h"
#include "CLibraryTable.h"
#include "CPreviewView.h"
#include "CExportDlg.h"
#include "CImportDlg.h"
#include "CSuperEmitterListDlg.h"
#include "CTreeTable.h"
#include "URegistrar.h"

void Lv_RegisterPanelClasses()
{
    URegistrar::RegisterClass<CLibraryTable>(CLibraryTable::class_ID);
    URegistrar::RegisterClass<CPreviewView>(CPreviewView::class_ID);
    URegistrar::RegisterClass<CTreeTable>(CTreeTable::class_ID);
    URegistrar::RegisterClass<CHierarchyButton>(CHierarchyButton::class_ID);
    CSuperEmitterListDlg::Register();
    CImportDlg::Register();
    CExportDlg::Register();
    URegistrar::RegisterClass<CLayerTable>(CLayerTable::class_ID);
}
