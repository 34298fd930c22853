#include "CStageView.h"

void CStageView::AddToLibrary() {}
void CStageView::ReplaceEmitter() {}
void CStageView::DoRename() {}
