/*
 * Stores and loads a value key through the shared value-key routines, handing them the integer
 * frame as its position.
 */
#include "CDataKey.h"

#include "LvKeyLayouts.h"

LV_IMPLEMENT_SERIAL(CDataKey, CLvObject, 2)
LV_IMPLEMENT_POOLED(CDataKey)

CDataKey::CDataKey(float value) : m_fValue(value) {}

CDataKey::CDataKey(CDataKey* other) : CDataKey(*other) {}

void CDataKey::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
        Lv_StoreValueKey(ar, *this, m_nFrame);
    else
        Lv_LoadValueKey(ar, *this, m_nFrame);
}
