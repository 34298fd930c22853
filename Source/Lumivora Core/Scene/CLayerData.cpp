/*
 * Frees the key copies that a layer's undo snapshot owns.
 */
#include "CLayerData.h"

#include "CDataKey.h"
#include "CKey.h"
#include "LvKeyArrays.h"

CLayerData::~CLayerData()
{
    Lv_DeleteKeys<CKey>(m_arrOffsetKeys);
    Lv_DeleteKeys<CDataKey>(m_arrAngleKeys);
}
