/*
 * Reads and writes a record that keeps its shape as a folder and index pair instead of a pointer.
 * Storing looks the pair up in the current library's shape folders and loading turns it back into
 * a pointer, so those folders must be in place before a record is read.
 */
#include "CParticleType.h"

#include "CLvArchive.h"
#include "CTextureGroup.h"
#include "LvKeyArrays.h"
#include "LvKeyLayouts.h"
#include "LvLibraryStore.h"
#include "LvOwnedObjects.h"

LV_IMPLEMENT_SERIAL(CParticleType, CLvObject, CParticleType::kLayout)

CParticleType::~CParticleType()
{
    Lv_DeleteObjects(m_arrItems1);
    Lv_DeleteObjects(m_arrItems2);
}

void CParticleType::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        // FindShape leaves both numbers alone when it finds nothing, so they need a value of their
        // own here.
        int folder = 0, index = 0;
        CTextureGroup::FindShape(m_appLibrary.m_arrTextureGroups, m_pShape, folder, index);
        ar << static_cast<int32_t>(m_nValue1) << static_cast<int32_t>(m_nValue2)
           << static_cast<int32_t>(m_nValue3) << m_strName << static_cast<int32_t>(folder)
           << static_cast<int32_t>(index);
        m_arrItems1.Serialize(ar);
        m_arrItems2.Serialize(ar);
        return;
    }
    if (Lv_KeyLayout(ar, kLayout) != kLayout)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    int32_t v1 = 0, v2 = 0, v3 = 0, folder = 0, index = 0;
    ar >> v1 >> v2 >> v3 >> m_strName >> folder >> index;
    m_nValue1 = v1;
    m_nValue2 = v2;
    m_nValue3 = v3;
    // Nothing draws with this type; a pair outside the folders simply leaves it without one.
    m_pShape = CTextureGroup::ShapeAt(m_appLibrary.m_arrTextureGroups, folder, index);
    Lv_ReadOwnedObjects(ar, m_arrItems1, nullptr);
    Lv_ReadOwnedObjects(ar, m_arrItems2, nullptr);
}
