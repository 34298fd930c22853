#include "support_testclasses.h"

#include "LvRegisterCoreClasses.h"

namespace
{
CTestTracked* gFirstLive = nullptr;
int gLiveCount = 0;
} // namespace

CTestTracked::CTestTracked()
{
    m_pNextLive = gFirstLive;
    if (gFirstLive)
        gFirstLive->m_pPrevLive = this;
    gFirstLive = this;
    ++gLiveCount;
}

CTestTracked::~CTestTracked()
{
    if (m_pPrevLive)
        m_pPrevLive->m_pNextLive = m_pNextLive;
    else
        gFirstLive = m_pNextLive;
    if (m_pNextLive)
        m_pNextLive->m_pPrevLive = m_pPrevLive;
    --gLiveCount;
}

int CTestTracked::LiveCount()
{
    return gLiveCount;
}

void CTestTracked::DeleteAll()
{
    while (gFirstLive)
        delete gFirstLive;
}

void CTestTracked::DeleteNewest()
{
    delete gFirstLive;
}

LV_IMPLEMENT_SERIAL(CTestLeaf, CLvObject, 1)

void CTestLeaf::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
        ar << m_nValue;
    else
        ar >> m_nValue;
}

LV_IMPLEMENT_SERIAL(CTestNode, CLvObject, 1)

void CTestNode::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
        ar << m_nValue << m_strName << m_pLink;
    else
        ar >> m_nValue >> m_strName >> m_pLink;
    m_arrChildren.Serialize(ar);
    m_arrNames.Serialize(ar);
}

LV_IMPLEMENT_SERIAL(CTestVersioned, CLvObject, 3)

void CTestVersioned::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_nA << m_fB << m_dC;
        return;
    }
    m_nSchemaSeen = ar.GetObjectSchema();
    m_nSchemaAgain = ar.GetObjectSchema();
    switch (m_nSchemaSeen)
    {
    case 3:
        ar >> m_nA >> m_fB >> m_dC;
        break;
    case 2:
        ar >> m_nA >> m_fB;
        break;
    case 1:
        ar >> m_nA;
        break;
    default:
        ar.ThrowException(CLvArchiveException::kBadSchema);
    }
}

void Lv_RegisterTestClasses()
{
    Lv_RegisterCoreClasses();
    Lv_RegisterClass_CTestLeaf();
    Lv_RegisterClass_CTestNode();
    Lv_RegisterClass_CTestVersioned();
}
