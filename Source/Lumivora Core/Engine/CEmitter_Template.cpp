// What the emitter does with its template and particle types: binding a library template,
// the per-type records, key shifts that reach into the templates, size copies, the archive's
// template index, and the particles that ride along with the emitter.
#include "CAddTime.h"
#include "CDataKey.h"
#include "CEPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CKey.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CParticle.h"
#include "CSingle.h"
#include "LvCurves.h"
#include "LvKeyShift.h"
#include "LvOwnedObjects.h"

#include <cmath>

namespace
{
CEmitterType* TemplateAt(const CLvObArray& types, int i)
{
    return i >= 0 && i < types.GetSize() ? static_cast<CEmitterType*>(types[i]) : nullptr;
}

int FolderTemplateCount(const CLvObArray& folders, int i)
{
    if (i < 0 || i >= folders.GetSize() || folders[i] == nullptr)
        return 0;
    return static_cast<const CEmitterGroup*>(folders[i])->m_arrEmitterTypes.GetSize();
}

// The free-emitter arrays that are keyed over frames.
template <class TFn>
void ForEachFrameKeyedFreeArray(CEmitterType& type, TFn fn)
{
    for (int id = CEmitterType::kFirstCode; id <= CEmitterType::kLastFrameCode; ++id)
    {
        if (CLvObArray* keys = type.GetArrayFromIndex(id))
            fn(*keys);
    }
}
} // namespace

void CEmitter::BindLibraryTemplate()
{
    m_pEmitterType = nullptr;
    CLvObArray& folders = m_pApp->m_arrEmitterGroups;
    if (m_pApp->m_nSelEmitter == -1)
    {
        for (int i = 0; i < folders.GetSize(); ++i)
        {
            if (FolderTemplateCount(folders, i) > 0)
            {
                m_pEmitterType = TemplateAt(static_cast<CEmitterGroup*>(folders[i])->m_arrEmitterTypes, 0);
                return;
            }
        }
        return;
    }
    const int index = m_pApp->m_nSelEmitter;
    if (FolderTemplateCount(folders, m_pApp->m_nSelGroup) < index + 1)
    {
        int found = -1;
        for (int i = 0; i < folders.GetSize() && found < 0; ++i)
        {
            if (FolderTemplateCount(folders, i) >= index + 1)
                found = i;
        }
        // No folder holds that many templates: the emitter starts without one.
        if (found < 0)
            return;
        m_pApp->m_nSelGroup = found;
    }
    m_pEmitterType =
        TemplateAt(static_cast<CEmitterGroup*>(folders[m_pApp->m_nSelGroup])->m_arrEmitterTypes, index);
}

int CEmitter::SizeLocked() const
{
    return m_pEmitterType != nullptr && m_pEmitterType->m_bSizeLocked;
}

void CEmitter::RebuildAddTimeArray()
{
    if (m_bSuperEmitter)
        return;
    ClearArray(&m_arrAddTimes);
    if (m_pEmitterType == nullptr)
        return;
    for (int i = 0; i < m_pEmitterType->m_arrParticleTypes.GetSize(); ++i)
        m_arrAddTimes.Add(new CAddTime);
}

void CEmitter::RebuildSingleArray()
{
    // A super emitter emits no particles of its own: records made before it became one (from
    // the library's template an emitter starts with) would name particle types a library load
    // frees.
    ClearArray(&m_arrSingles);
    if (m_bSuperEmitter)
        return;
    if (m_pEmitterType == nullptr)
        return;
    for (int i = 0; i < m_pEmitterType->m_arrParticleTypes.GetSize(); ++i)
    {
        CEmParticleType* type = m_pEmitterType->GetParticleType(i);
        if (type != nullptr && type->m_bSingle)
        {
            CSingle* single = new CSingle;
            single->m_pType = type;
            m_arrSingles.Add(single);
        }
    }
}

void CEmitter::RebuildFEAddTimeArray()
{
    ClearArray(&m_fe.m_arrAddTimes);
    for (int i = 0; i < m_arrEmitterTypes.GetSize(); ++i)
        m_fe.m_arrAddTimes.Add(new CAddTime);
}

// Applies a key shift to the particle types of the emitter's own template (not for a super
// emitter, which has none of its own) and of its free-emitter templates, and to those
// templates' frame-keyed free-emitter arrays.
template <class TTypeFn, class TArrayFn>
void CEmitter::ShiftTemplates(TTypeFn shiftType, TArrayFn shiftArray)
{
    auto shiftTypes = [&](CEmitterType& type) {
        for (int i = 0; i < type.m_arrParticleTypes.GetSize(); ++i)
        {
            if (CEmParticleType* pt = type.GetParticleType(i))
                shiftType(*pt);
        }
    };
    if (!m_bSuperEmitter && m_pEmitterType != nullptr)
        shiftTypes(*m_pEmitterType);
    for (int i = 0; i < m_arrEmitterTypes.GetSize(); ++i)
    {
        if (CEmitterType* type = TemplateAt(m_arrEmitterTypes, i))
        {
            shiftTypes(*type);
            ForEachFrameKeyedFreeArray(*type, shiftArray);
        }
    }
}

void CEmitter::ShiftParticleTypesLater(int n)
{
    ShiftTemplates([n](CEmParticleType& pt) { pt.AdjustFirstFrame(n); },
                   [n](CLvObArray& keys) { Lv_ShiftKeysLater(keys, n); });
}

void CEmitter::ShiftParticleTypesBack(int f)
{
    ShiftTemplates([f](CEmParticleType& pt) { pt.AdjustToFrame0(f); },
                   [f](CLvObArray& keys) { Lv_ShiftKeysBack<CDataKey>(keys, f); });
}

void CEmitter::CopySizeData(int toY, int particleType, int emitterType)
{
    if (particleType < 0 && emitterType < 0)
    {
        if (toY)
            Lv_CopyDataArray(&m_arrSizeX, &m_arrSizeY);
        else
            Lv_CopyDataArray(&m_arrSizeY, &m_arrSizeX);
        return;
    }
    CEmitterType* type = emitterType >= 0 ? TemplateAt(m_arrEmitterTypes, emitterType) : m_pEmitterType;
    if (type == nullptr)
        return;
    if (particleType < 0)
    {
        type->CopySizeData(toY, 1, 1, 1);
        return;
    }
    if (CEmParticleType* pt = type->GetParticleType(particleType))
        pt->CopySizeData(toY, 1, 1, 1);
}

void CEmitter::UpdateTypeIndex()
{
    if (m_pApp == nullptr)
        return;
    const CLvObArray& project = m_pApp->m_arrProjEmitterTypes;
    for (int i = 0; i < project.GetSize(); ++i)
    {
        const CLvObject* type = project[i];
        if (!m_bSuperEmitter)
        {
            if (type == m_pEmitterType)
            {
                m_nTypeIndex = i;
                return;
            }
            continue;
        }
        for (int k = 0; k < m_arrEmitterTypes.GetSize(); ++k)
        {
            if (m_arrEmitterTypes[k] == type)
                m_nTypeIndex = i;
        }
    }
}

void CEmitter::LoadTemplateList(CLvArchive& ar)
{
    // The templates belong to the project's or the folder's list, stored before the emitter:
    // the list holds references back to them. Asking the archive for templates refuses an
    // object of another class before it is made; a template first met here would be owned by
    // nothing, and is refused too.
    Lv_ReadReferencedObjects(ar, m_arrEmitterTypes, LV_RUNTIME_CLASS(CEmitterType));
}

void CEmitter::PositionAttachedParticles(float oldX, float oldY, int detach)
{
    const float moveX = m_fX - oldX;
    const float moveY = m_fY - oldY;
    const bool bHalfFrame = m_pApp != nullptr && m_pApp->m_bHalfFrame;
    for (int i = 0; i < m_arrParticles.GetSize(); ++i)
    {
        CParticle* p = static_cast<CParticle*>(m_arrParticles[i]);
        if (p == nullptr || p->m_fLifeLeft <= 0 || !(p->m_bSingle || p->m_bAttached) || p->m_bDetached)
            continue;
        p->m_fPrevX = p->m_fX;
        p->m_fPrevY = p->m_fY;

        // How the point of the shape the particle came from moved.
        float dx = 0;
        float dy = 0;
        if (!bHalfFrame && m_nShape == kShapeLine)
        {
            const int s = p->m_nSegment;
            const float f = p->m_fEmitParam;
            if (s >= 0 && s + 1 < m_arrPoints.GetSize())
            {
                const CEPoint* a = static_cast<const CEPoint*>(m_arrPoints[s]);
                const CEPoint* b = static_cast<const CEPoint*>(m_arrPoints[s + 1]);
                dx = (1 - f) * a->m_fDX + f * b->m_fDX;
                dy = (1 - f) * a->m_fDY + f * b->m_fDY;
            }
        }
        else if (!bHalfFrame && m_nShape == kShapeEllipse)
        {
            const float a = p->m_fEmitParam * float(M_PI) / 180.0f;
            dx = m_fWidthStep * std::cos(a);
            dy = m_fHeightStep * std::sin(a);
        }

        const CEmParticleType* type = p->m_pType;
        if (p->m_bAttached)
        {
            const float k = type != nullptr ? type->m_fAttachAmount : 1.0f;
            p->m_fX += (dx + moveX) * k;
            p->m_fY += (dy + moveY) * k;
        }
        else
        {
            if (type != nullptr && type->m_bKeepAligned)
                p->m_fAngle = std::atan2(moveY, moveX) * 57.295f + float(type->m_nAlignOffset);
            p->m_fX += dx + moveX;
            p->m_fY += dy + moveY;
        }
        if (detach)
            p->m_bDetached = 1;
    }
}
