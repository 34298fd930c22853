#include "CLayerData.h"

#include "LvKeyArrays.h"

CLayerData::~CLayerData()
{
    Lv_DeleteObjects(m_arrOffsetKeys);
    Lv_DeleteObjects(m_arrAngleKeys);
}
