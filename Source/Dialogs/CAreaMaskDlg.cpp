#include "CAreaMaskDlg.h"

bool Lv_RunAreaMaskDialog(CEmitter& emitter, CPreviewView* preview)
{
    (void)emitter;
    (void)preview;
    return false;
}
