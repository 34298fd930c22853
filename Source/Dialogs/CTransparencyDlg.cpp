#include "CTransparencyDlg.h"

bool Lv_DoLayerTransparency(CLayer&, LCommander*)
{
    return false;
}
