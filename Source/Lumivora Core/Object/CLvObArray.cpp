/*
 * Archives the array as a count followed by one object reference per element, and sizes the array
 * before reading the references back into place.
 */
#include "CLvObArray.h"

#include "CLvArchive.h"

void CLvObArray::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<uint32_t>(m_nSize));
        for (int i = 0; i < m_nSize; ++i)
            ar << m_pData[i];
        return;
    }
    // Every reference takes at least its 16-bit tag.
    const uint32_t count = ar.ReadCount(2);
    SetSize(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i)
        ar >> m_pData[i];
}
