// Archive layouts shared by the two value-key classes, which differ only in whether their
// position is a frame (int) or a life fraction (float).
#pragma once

#include "CLvArchive.h"
#include "LvLibraryStore.h"

// The layout number of the object being read. A key read straight through its Serialize,
// not through an object reference, has no stored number and is read in the current layout.
inline int Lv_KeyLayout(CLvArchive& ar, int current)
{
    const int layout = static_cast<int>(ar.GetObjectSchema());
    return layout < 0 ? current : layout;
}

template <class TKey, class TPos>
void Lv_StoreValueKey(CLvArchive& ar, const TKey& key, TPos pos)
{
    ar << pos << key.m_fValue << key.m_fInX << key.m_fInY << key.m_fOutX << key.m_fOutY << key.m_bJoined
       << key.m_bLinear;
}

// Layout 1 holds the position and the value only; the tangents and flags keep their
// defaults. Layout 2 adds the tangents and flags. A combined library wrote its layout 2 with
// four double tangents and one int that this program does not use: they are read and dropped.
template <class TKey, class TPos>
void Lv_LoadValueKey(CLvArchive& ar, TKey& key, TPos& pos)
{
    const int layout = Lv_KeyLayout(ar, 2);
    if (layout != 1 && layout != 2)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    ar >> pos >> key.m_fValue;
    if (layout == 1)
        return;
    if (m_appLibrary.m_bCombinedRead)
    {
        double tangent = 0;
        int unused = 0;
        for (int i = 0; i < 4; ++i)
            ar >> tangent;
        ar >> unused;
        return;
    }
    ar >> key.m_fInX >> key.m_fInY >> key.m_fOutX >> key.m_fOutY >> key.m_bJoined >> key.m_bLinear;
}
