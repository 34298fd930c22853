/*
 * Stores and loads a position key as frame, x and y, and throws when the layout read is not 1.
 */
#include "CPointKey.h"

#include "LvKeyLayouts.h"

LV_IMPLEMENT_SERIAL(CPointKey, CLvObject, 1)

CPointKey::CPointKey(CPointKey* other) : CPointKey(*other) {}

void CPointKey::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_nFrame << m_fX << m_fY;
        return;
    }
    if (Lv_KeyLayout(ar, 1) != 1)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    ar >> m_nFrame >> m_fX >> m_fY;
}
