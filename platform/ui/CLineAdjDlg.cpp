#include "CLineAdjDlg.h"

void CLineAdjDlg::RegisterLayout() {}
