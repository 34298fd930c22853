/*
 * Ties each stage pane class to its class_ID through URegistrar's RegisterClass.
 */
#include "LvStageClasses.h"

#include "CLayerThumb.h"
#include "CStageView.h"
#include "URegistrar.h"

void Lv_RegisterStageClasses()
{
    URegistrar::RegisterClass<CStageView>(CStageView::class_ID);
    URegistrar::RegisterClass<CLayerThumb>(CLayerThumb::class_ID);
}
