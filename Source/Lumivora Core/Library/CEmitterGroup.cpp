#include "CEmitterGroup.h"

#include "CEmitter.h"
#include "CEmitterType.h"
#include "CLvArchive.h"
#include "LvAppLinks.h"
#include "LvKeyArrays.h"
#include "LvOwnedObjects.h"

LV_IMPLEMENT_SERIAL(CEmitterGroup, CLvObject, 2)

CEmitterGroup::~CEmitterGroup()
{
    Lv_DeleteObjects(m_arrEmitterTypes);
    Lv_DeleteObjects(m_arrEmitters);
}

CEmitterType* CEmitterGroup::GetEmitterType(int i) const
{
    return i >= 0 && i < m_arrEmitterTypes.GetSize() ? static_cast<CEmitterType*>(m_arrEmitterTypes[i])
                                                     : nullptr;
}

CEmitter* CEmitterGroup::GetEmitter(int i) const
{
    return i >= 0 && i < m_arrEmitters.GetSize() ? static_cast<CEmitter*>(m_arrEmitters[i]) : nullptr;
}

void CEmitterGroup::Serialize(CLvArchive& ar)
{
    CLvObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_strName;
        m_arrEmitterTypes.Serialize(ar);
        m_arrEmitters.Serialize(ar);
        return;
    }
    if (ar.GetObjectSchema() != kLayout)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    ar >> m_strName;
    Lv_ReadOwnedObjects(ar, m_arrEmitterTypes, LV_RUNTIME_CLASS(CEmitterType));
    Lv_ReadOwnedObjects(ar, m_arrEmitters, LV_RUNTIME_CLASS(CEmitter));
    // Every user indexes both arrays with one index, so a folder whose arrays differ in length
    // would hand out a template without its emitter or the reverse.
    if (m_arrEmitterTypes.GetSize() != m_arrEmitters.GetSize())
        ar.ThrowException(CLvArchiveException::kBadIndex);
    // The emitters were made while no library was loaded, so their per-type records are built
    // here, once each knows its template.
    for (int i = 0; i < m_arrEmitters.GetSize(); ++i)
    {
        CEmitter* emitter = GetEmitter(i);
        emitter->m_pEmitterType = GetEmitterType(i);
        emitter->RebuildSingleArray();
        emitter->RebuildAddTimeArray();
    }
}

void Lv_InstallEmitterGroupHooks()
{
    CLvAppLinks::sm_hooks.pfnFolderTemplateCount = [](const CLvObject* folder) {
        return static_cast<const CEmitterGroup*>(folder)->m_arrEmitterTypes.GetSize();
    };
}
