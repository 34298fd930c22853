/*
 * Stores and loads a key over life through the same shared routines as CDataKey, with the float
 * life fraction in the place of the frame number.
 */
#include "CDataOverLifeKey.h"

#include "LvKeyLayouts.h"

LV_IMPLEMENT_SERIAL(CDataOverLifeKey, CLvObject, 2)
LV_IMPLEMENT_POOLED(CDataOverLifeKey)

CDataOverLifeKey::CDataOverLifeKey(float value) : m_fValue(value) {}

CDataOverLifeKey::CDataOverLifeKey(float value, float time) : m_fTime(time), m_fValue(value) {}

CDataOverLifeKey::CDataOverLifeKey(CDataOverLifeKey* other) : CDataOverLifeKey(*other) {}

void CDataOverLifeKey::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
        Lv_StoreValueKey(ar, *this, m_fTime);
    else
        Lv_LoadValueKey(ar, *this, m_fTime);
}
