/*
 * Registers the dialogs for deflectors, blockers, forces, background images and smoothing by
 * calling each class's own registration function in turn.
 */
#include "LvObjectDialogs.h"

#include "CBgImageDlg.h"
#include "CBlockerPropertiesDlg.h"
#include "CDeflectorPropsDlg.h"
#include "CForcePropertiesDlg.h"
#include "CSmoothingDlg.h"

void Lv_RegisterObjectDialogs()
{
    static bool bDone = false;
    if (bDone)
        return;
    bDone = true;
    CDeflectorPropsDlg::Register();
    CBlockerPropertiesDlg::Register();
    CForcePropertiesDlg::Register();
    CBgImageDlg::RegisterLayout();
    CSmoothingDlg::Register();
}
