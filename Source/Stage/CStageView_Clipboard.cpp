#include "CStageView.h"

void CStageView::OnEditCopy() {}
void CStageView::OnEditCut() {}
void CStageView::OnEditPaste() {}
void CStageView::PasteAtClick(QPoint) {}
void CStageView::MakeNameUnique(CLvString&) {}
