#include "CColorPoint.h"

#include "CLvArchive.h"

LV_IMPLEMENT_SERIAL(CColorPoint, CLvObject, 1)

CColorPoint::CColorPoint(unsigned char r, unsigned char g, unsigned char b)
    : m_byRed(r), m_byGreen(g), m_byBlue(b)
{
}

CColorPoint::CColorPoint(CColorPoint* other) : CColorPoint(*other) {}

// One layout has ever been written; whatever number a file carries, these are the fields.
void CColorPoint::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_byRed << m_byGreen << m_byBlue << m_fPos;
        return;
    }
    ar.GetObjectSchema();
    ar >> m_byRed >> m_byGreen >> m_byBlue >> m_fPos;
}
