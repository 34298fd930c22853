// The stored layout of a layer: layout 20 is written; layouts 7 to 20 are read, each field
// from the layout that introduced it, the others keeping their initial values.
#include "CLayer.h"

#include "CBlocker.h"
#include "CDataKey.h"
#include "CDeflector.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CKey.h"
#include "CLvArchive.h"
#include "LvKeyArrays.h"
#include "LvOwnedObjects.h"
#include "LvKeyLayouts.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace
{
// Stored flags and numbers are 32-bit.
void Put(CLvArchive& ar, int v)
{
    ar << static_cast<int32_t>(v);
}

void Get(CLvArchive& ar, int& v)
{
    int32_t stored = 0;
    ar >> stored;
    v = stored;
}

// A selection index read from a file names an element of its list or nothing (-1).
void ClampSelection(int& index, const CLvObArray& list)
{
    index = std::clamp(index, -1, list.GetSize() - 1);
}
} // namespace

void CLayer::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strName;
        m_arrEmitters.Serialize(ar);
        m_arrDeflectors.Serialize(ar);
        m_arrBlockers.Serialize(ar);
        m_arrOffsetKeys.Serialize(ar);
        m_arrAngleKeys.Serialize(ar);
        ar << m_strBgFolder;
        Put(ar, m_bKeying);
        Put(ar, m_bUseBgAlpha);
        for (int i = 0; i < 3; ++i)
        {
            Put(ar, m_bKeyOn[i]);
            ar << m_nKeyR[i] << m_nKeyG[i] << m_nKeyB[i] << m_nKeyTol[i];
        }
        m_arrBgFiles.Serialize(ar);
        for (int v : {m_nSelEmitter, m_bStencil, m_nBgStart, m_bBgHold, m_bShowBg, m_bShowObjects,
                      m_bEditable, m_nSpare1, m_nSpare2})
            Put(ar, v);
        m_arrForces.Serialize(ar);
        for (int v :
             {m_nBgFields, m_nSelDeflector, m_nSelBlocker, m_nSelForce, m_nBgIn, m_nBgOut, m_nBgHoldFrames})
            Put(ar, v);
        return;
    }

    Lv_DeleteKeys<CKey>(m_arrOffsetKeys);
    Lv_DeleteKeys<CDataKey>(m_arrAngleKeys);
    const int schema = Lv_KeyLayout(ar, kSchema);
    if (schema < kOldestSchema || schema > kSchema)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    ar >> m_strName;
    // Owned lists: a reference back to an object read earlier (the layer itself, or an object
    // of another list) would be deleted twice.
    Lv_ReadOwnedObjects(ar, m_arrEmitters, &CEmitter::classCEmitter);
    Lv_ReadOwnedObjects(ar, m_arrDeflectors, &CDeflector::classCDeflector);
    Lv_ReadOwnedObjects(ar, m_arrBlockers, &CBlocker::classCBlocker);
    if (schema >= 8)
    {
        Lv_ReadOwnedObjects(ar, m_arrOffsetKeys, &CKey::classCKey);
    }
    if (schema >= 9)
    {
        Lv_ReadOwnedObjects(ar, m_arrAngleKeys, &CDataKey::classCDataKey);
    }
    ar >> m_strBgFolder;
    Get(ar, m_bKeying);
    Get(ar, m_bUseBgAlpha);
    for (int i = 0; i < 3; ++i)
    {
        Get(ar, m_bKeyOn[i]);
        ar >> m_nKeyR[i] >> m_nKeyG[i] >> m_nKeyB[i] >> m_nKeyTol[i];
    }
    m_arrBgFiles.Serialize(ar);
    Get(ar, m_nSelEmitter);
    // Each later field with the layout that introduced it.
    const struct
    {
        int nFrom;
        int* pValue;
    } ints[] = {
        {10, &m_bStencil},     {11, &m_nBgStart},  {12, &m_bBgHold}, {13, &m_bShowBg},
        {13, &m_bShowObjects}, {13, &m_bEditable}, {14, &m_nSpare1}, {15, &m_nSpare2},
    };
    for (const auto& item : ints)
    {
        if (schema >= item.nFrom)
            Get(ar, *item.pValue);
    }
    Lv_DeleteObjects(m_arrForces);
    if (schema >= 16)
        Lv_ReadOwnedObjects(ar, m_arrForces, &CForce::classCForce);
    const struct
    {
        int nFrom;
        int* pValue;
    } later[] = {
        {17, &m_nBgFields}, {18, &m_nSelDeflector}, {18, &m_nSelBlocker},   {18, &m_nSelForce},
        {19, &m_nBgIn},     {19, &m_nBgOut},        {20, &m_nBgHoldFrames},
    };
    for (const auto& item : later)
    {
        if (schema >= item.nFrom)
            Get(ar, *item.pValue);
    }

    // The object lists hold only what their owners expect: anything else in a damaged file
    // would be used as an emitter, deflector or force later.
    const struct
    {
        CLvObArray* pList;
        const char* pszClass;
    } lists[] = {
        {&m_arrEmitters, "CEmitter"},
        {&m_arrDeflectors, "CDeflector"},
        {&m_arrBlockers, "CBlocker"},
        {&m_arrForces, "CForce"},
    };
    for (const auto& l : lists)
    {
        const CLvRuntimeClass* expected = CLvRuntimeClass::FromName(
            l.pszClass, static_cast<int>(std::char_traits<char>::length(l.pszClass)));
        for (int i = 0; i < l.pList->GetSize(); ++i)
        {
            CLvObject* object = (*l.pList)[i];
            if (object == nullptr || expected == nullptr || !object->IsKindOf(expected))
                ar.ThrowException(CLvArchiveException::kBadClass);
        }
    }
    ClampSelection(m_nSelEmitter, m_arrEmitters);
    ClampSelection(m_nSelDeflector, m_arrDeflectors);
    ClampSelection(m_nSelBlocker, m_arrBlockers);
    ClampSelection(m_nSelForce, m_arrForces);

    if (m_arrOffsetKeys.GetSize() == 0)
        AddKey(0, 0, 0);
    if (m_arrAngleKeys.GetSize() == 0)
        AddAngleKey(0, 0);
    m_nBgFileCount = m_arrBgFiles.GetSize();
    for (int i = 0; i < m_arrDeflectors.GetSize(); ++i)
        static_cast<CDeflector*>(m_arrDeflectors[i])->m_pLayer = this;
    for (int i = 0; i < m_arrForces.GetSize(); ++i)
        static_cast<CForce*>(m_arrForces[i])->m_pLayer = this;

    // Blockers and footage (CBlocker.h, CLayer_Footage.cpp).
    for (int i = 0; i < m_arrBlockers.GetSize(); ++i)
        static_cast<CBlocker*>(m_arrBlockers[i])->m_pLayer = this;
    UpdateTransLimits();
    RelocateFootage(ar.GetFileName() != nullptr ? ar.GetFileName() : "");
}
