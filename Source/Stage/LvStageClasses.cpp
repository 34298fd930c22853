#include "LvStageClasses.h"

#include "CStageView.h"
#include "URegistrar.h"

void Lv_RegisterStageClasses()
{
    URegistrar::RegisterClass<CStageView>(CStageView::class_ID);
}
