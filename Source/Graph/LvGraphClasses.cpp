#include "LvGraphClasses.h"

#include "CGraphView.h"
#include "URegistrar.h"

void Lv_RegisterGraphClasses()
{
    URegistrar::RegisterClass<CGraphView>(CGraphView::class_ID);
}
