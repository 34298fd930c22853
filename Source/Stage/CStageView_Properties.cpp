#include "CStageView.h"

void CStageView::DoPropertiesDialog() {}
