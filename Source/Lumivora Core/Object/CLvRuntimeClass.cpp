/*
 * Keeps the runtime records in one doubly linked list, in registration order, and uses it to turn
 * class names from an archive back into records. Store writes layout number, name length and name;
 * Load reads the same sequence and searches the list through FromName. A class can therefore be
 * loaded only while its record is registered.
 */
#include "CLvRuntimeClass.h"

#include "CLvArchive.h"
#include "CLvObject.h"

#include <cstring>

CLvRuntimeClass* CLvRuntimeClass::sm_pFirst = nullptr;
CLvRuntimeClass* CLvRuntimeClass::sm_pLast = nullptr;

CLvRuntimeClass::~CLvRuntimeClass()
{
    Unregister();
}

bool CLvRuntimeClass::IsRegistered() const
{
    // The first record has no predecessor, so it is recognised by being the list's head.
    return sm_pFirst == this || m_pPrevClass != nullptr;
}

void CLvRuntimeClass::Register()
{
    if (IsRegistered())
        return;
    m_pPrevClass = sm_pLast;
    m_pNextClass = nullptr;
    if (sm_pLast)
        sm_pLast->m_pNextClass = this;
    else
        sm_pFirst = this;
    sm_pLast = this;
}

void CLvRuntimeClass::Unregister()
{
    if (!IsRegistered())
        return;
    if (m_pPrevClass)
        m_pPrevClass->m_pNextClass = m_pNextClass;
    else
        sm_pFirst = m_pNextClass;
    if (m_pNextClass)
        m_pNextClass->m_pPrevClass = m_pPrevClass;
    else
        sm_pLast = m_pPrevClass;
    m_pNextClass = nullptr;
    m_pPrevClass = nullptr;
}

CLvObject* CLvRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

// The walk starts at the record itself, so a class counts as derived from itself; a null base
// gives false.
bool CLvRuntimeClass::IsDerivedFrom(const CLvRuntimeClass* base) const
{
    for (const CLvRuntimeClass* p = this; p && base; p = p->m_pBaseClass)
    {
        if (p == base)
            return true;
    }
    return false;
}

void CLvRuntimeClass::Store(CLvArchive& ar) const
{
    const auto len = static_cast<uint16_t>(std::strlen(m_lpszClassName));
    ar << static_cast<uint16_t>(GetLayoutNumber()) << len;
    ar.Write(m_lpszClassName, len);
}

// Returns null when the name is too long, cut short or not registered; *pSchema is set in each of
// these cases.
CLvRuntimeClass* CLvRuntimeClass::Load(CLvArchive& ar, uint32_t* pSchema)
{
    uint16_t schema = 0;
    uint16_t len = 0;
    ar >> schema >> len;
    *pSchema = schema;
    char name[kMaxNameLength + 1];
    // The length is checked before the read, which would otherwise overrun name. No NUL is added,
    // so FromName compares by length.
    if (len > kMaxNameLength || ar.Read(name, len) != len)
        return nullptr;
    return FromName(name, len);
}

CLvRuntimeClass* CLvRuntimeClass::FromName(const char* name, int len)
{
    for (CLvRuntimeClass* p = sm_pFirst; p; p = p->m_pNextClass)
    {
        if (std::strlen(p->m_lpszClassName) == static_cast<size_t>(len) &&
            std::memcmp(p->m_lpszClassName, name, static_cast<size_t>(len)) == 0)
            return p;
    }
    return nullptr;
}
