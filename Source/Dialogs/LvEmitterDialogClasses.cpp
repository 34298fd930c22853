/*
 * Registers the emitter dialog's classes by calling each class's own registration in turn.
 */
#include "LvEmitterDialogClasses.h"

#include "CChangeShapeTab.h"
#include "CColorsTab.h"
#include "CEmitterPropsDlg.h"
#include "CParticlesPage.h"
#include "CShapeSizeDlg.h"

void Lv_RegisterEmitterDialogClasses()
{
    static bool bDone = false;
    if (bDone)
        return;
    // Set before the calls, so a nested call returns at once.
    bDone = true;
    CParticlesPage::Register();
    CChangeShapeTab::Register();
    CColorsTab::Register();
    CEmitterPropsDlg::Register();
    Lv_RegisterShapeImportClasses();
}
