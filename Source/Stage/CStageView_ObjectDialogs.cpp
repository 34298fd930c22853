#include "CStageView.h"

void CStageView::DoDeflectorDialog() {}
void CStageView::DoBlockerDialog() {}
void CStageView::DoForceDialog() {}
