/*
 * Supplies small serializable classes whose live instances are chained in one global list.
 * Constructors link at the head and destructors unlink, so tests can count or free whatever a load
 * left behind. CTestNode also keeps foreign objects its load created and deletes them itself.
 * Lv_RegisterTestClasses registers these classes along with the core ones.
 */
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
    // No previous neighbour means this is the head, so the head has to move on.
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
    // Each destructor advances gFirstLive. Rereading the head every time also copes with a
    // destructor that removes other tracked objects.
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

CTestNode::~CTestNode()
{
    // Newest first: a later object may refer to an earlier one, never the reverse.
    while (!m_arrBrought.empty())
    {
        delete m_arrBrought.back();
        m_arrBrought.pop_back();
    }
}

CLvObject* CTestNode::ReadReference(CLvArchive& ar)
{
    // Has to look before the read below, which moves past the tag.
    const bool isNew = Lv_NextIsNewObject(ar);
    CLvObject* pOb = nullptr;
    ar >> pOb;
    // Tracked objects are left out because DeleteAll frees them through the list; keeping them
    // here too would delete them twice.
    if (isNew && pOb != nullptr && dynamic_cast<CTestTracked*>(pOb) == nullptr)
        m_arrBrought.push_back(pOb);
    return pOb;
}

void CTestNode::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_nValue << m_strName << m_pLink;
        m_arrChildren.Serialize(ar);
    }
    else
    {
        ar >> m_nValue >> m_strName;
        m_pLink = ReadReference(ar);
        // As CLvObArray reads it, each reference looked at first.
        const uint32_t count = ar.ReadCount(2);
        m_arrChildren.SetSize(static_cast<int>(count));
        for (uint32_t i = 0; i < count; ++i)
            m_arrChildren.SetAtGrow(static_cast<int>(i), ReadReference(ar));
    }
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
    // Asked twice on purpose, so that a test can see what a repeated call returns. The initial -2
    // marks an object that was never loaded.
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

bool Lv_NextIsNewObject(const CLvArchive& ar)
{
    uint64_t size = 0;
    const uint8_t* data = ar.GetBytesAtHand(size);
    if (data == nullptr || size < 2)
        return false;
    // Tags are little-endian, with the top bit as the class flag: 05 00 refers back, 03 80 brings
    // a new object. The value 0x7FFF announces a 32-bit tag, whose top bit is in byte 5, so FF 7F
    // 05 00 00 80 is new.
    const uint16_t tag = static_cast<uint16_t>(data[0] | data[1] << 8);
    if (tag != 0x7FFF)
        return (tag & 0x8000) != 0;
    return size >= 6 && (data[5] & 0x80) != 0;
}

void Lv_RegisterTestClasses()
{
    Lv_RegisterCoreClasses();
    Lv_RegisterClass_CTestLeaf();
    Lv_RegisterClass_CTestNode();
    Lv_RegisterClass_CTestVersioned();
}
