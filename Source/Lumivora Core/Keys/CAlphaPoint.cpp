#include "CAlphaPoint.h"

#include "CLvArchive.h"

LV_IMPLEMENT_SERIAL(CAlphaPoint, CLvObject, 1)

CAlphaPoint::CAlphaPoint(unsigned char alpha) : m_byAlpha(alpha) {}

CAlphaPoint::CAlphaPoint(CAlphaPoint* other) : CAlphaPoint(*other) {}

// One layout has ever been written; whatever number a file carries, these are the fields.
void CAlphaPoint::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_byAlpha << m_fPos;
        return;
    }
    ar.GetObjectSchema();
    ar >> m_byAlpha >> m_fPos;
}
