/*
 * Copies an over-life key array into flat positions and segments, noting the array's address and
 * change count so that ValueOL can tell when to rebuild.
 */
#include "LvFlatCurve.h"

#include "CDataOverLifeKey.h"

void LvFlatCurve::Rebuild(const CLvObArray& keys)
{
    m_pKeys = &keys;
    m_nChanges = keys.GetChangeCount();
    m_arrPos.clear();
    m_arrSegments.clear();
    const int count = keys.GetSize();
    m_bLifeKeys =
        count > 0 && keys[0] != nullptr && keys[0]->IsKindOf(&CDataOverLifeKey::classCDataOverLifeKey);
    // Both vectors stay empty here, and ValueOL answers 0 until the array changes.
    if (!m_bLifeKeys)
        return;
    // Like the evaluation this replaces, every element is taken for a life key once the first is.
    for (int i = 0; i < count; ++i)
        m_arrPos.push_back(static_cast<const CDataOverLifeKey*>(keys[i])->m_fTime);
    for (int i = 1; i < count; ++i)
    {
        const auto* b = static_cast<const CDataOverLifeKey*>(keys[i - 1]);
        const auto* a = static_cast<const CDataOverLifeKey*>(keys[i]);
        const float bx = b->m_fTime;
        const float ax = a->m_fTime;
        // Handles are offsets from their key: position 0.2 with m_fOutX 0.1 puts x[1] at 0.3.
        Segment seg{{{bx, bx + b->m_fOutX, ax + a->m_fInX, ax},
                     {b->m_fValue, b->m_fValue + b->m_fOutY, a->m_fValue + a->m_fInY, a->m_fValue}},
                    ax > bx};
        m_arrSegments.push_back(seg);
    }
}
