/*
 * Stores and loads a path key's fields in one fixed order, and evaluates the Bezier segment that
 * ends at the key.
 */
#include "CKey.h"

#include "LvKeyLayouts.h"

LV_IMPLEMENT_SERIAL(CKey, CLvObject, 2)
LV_IMPLEMENT_POOLED(CKey)

CKey::CKey(CKey* other) : CKey(*other) {}

void CKey::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_nFrame << m_fX << m_fY << m_fInX << m_fInY << m_fOutX << m_fOutY << m_bJoined << m_bLinear;
        return;
    }
    if (Lv_KeyLayout(ar, 2) != 2)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    ar >> m_nFrame >> m_fX >> m_fY >> m_fInX >> m_fInY >> m_fOutX >> m_fOutY >> m_bJoined >> m_bLinear;
}

void CKey::GetValues(CKey* prev, float t, float* x, float* y) const
{
    // The four weights sum to 1: t = 0 gives prev's position, t = 1 this key's, and t = 0.5
    // weights of 0.125, 0.375, 0.375 and 0.125.
    const float u = 1.0f - t;
    const float w0 = u * u * u;
    const float w1 = 3.0f * u * u * t;
    const float w2 = 3.0f * u * t * t;
    const float w3 = t * t * t;
    *x = w0 * prev->m_fX + w1 * (prev->m_fX + prev->m_fOutX) + w2 * (m_fX + m_fInX) + w3 * m_fX;
    *y = w0 * prev->m_fY + w1 * (prev->m_fY + prev->m_fOutY) + w2 * (m_fY + m_fInY) + w3 * m_fY;
}
