#include "CChangeShapeTab.h"

void CChangeShapeTab::OnButtonAddTexture() {}
