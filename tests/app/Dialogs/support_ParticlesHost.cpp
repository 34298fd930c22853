/*
 * Stands in for the emitter properties dialog around a real particles page. The constructor builds
 * the optional tree and then the page, and Edit makes a preview emitter from a library emitter and
 * loads one of its particle types into the page. The host and the page each hold a plain pointer
 * to that emitter, which the host owns. The selected particle index lives in the page alone, so
 * the host's answers about the selection read it there.
 */
#include "support_ParticlesHost.h"

#include <cstring>

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "CParticlesPage.h"
#include "CTreeTable.h"
#include "UReanimator.h"

CParticlesTestHost::CParticlesTestHost(bool withTree)
    : LWindow(LvMakePaneSpec(LvFourCC("wind"), LvFourCC("ptst"),
                             QRect(0, 0, LvEmitterDialogLayouts::kPageSize.width() + (withTree ? 260 : 0),
                                   LvEmitterDialogLayouts::kPageSize.height()),
                             "Particles"))
{
    if (withTree)
    {
        // The tree exists before the page is created, so HierarchyTable() already returns it while
        // the page initialises. It starts at the page's right edge and fills the extra 260 units
        // of window width.
        m_pTree = new CTreeTable(LvMakePaneSpec(CTreeTable::class_ID, LvFourCC("CAST"),
                                                QRect(LvEmitterDialogLayouts::kPageSize.width(), 0, 260,
                                                      LvEmitterDialogLayouts::kPageSize.height())),
                                 this, this);
        m_pTree->SetDialogMode(true);
        m_pTree->FinishCreate();
    }
    m_pPage = UReanimator::CreateView<CParticlesPage>(LvEmitterDialogLayouts::kParticlesPageID, this, this);
    // The page gets its dialog before Init runs.
    m_pPage->m_pDialog = this;
    m_pPage->Init();
}

CParticlesTestHost::~CParticlesTestHost()
{
    // Deletes the page and tree while the host's own members are still alive. Left to the base
    // class, this would come after the preview emitter is destroyed.
    DeleteAllSubPanes();
}

int CParticlesTestHost::SelectedParticleTypeIndex() const
{
    // The page pointer is still null while the constructor builds the tree and the page; -1 then
    // means no selection.
    return m_pPage != nullptr ? m_pPage->m_nParticleTypeIndex : -1;
}

// Replacing m_pPreviewEmitter destroys the emitter of an earlier call, so m_pEmitter and the
// page's pointer must both be set again before anything reads them. LoadParticleType comes last
// because Type() depends on the emitter, the free type and the particle index set just above it.
void CParticlesTestHost::Edit(CEmitter& lib, int particle, int freeType)
{
    // The preview emitter of library mode: the library's own template and free-emitter types.
    m_pPreviewEmitter = std::make_unique<CEmitter>();
    CEmitter& e = *m_pPreviewEmitter;
    e.m_pEmitterType = lib.m_pEmitterType;
    e.UpdateEmitterTypeArray(&lib);
    e.SetPropsEqual(&lib);
    e.SetDataKeysEqual(&lib, kEmCopyAll);
    e.AdjustPreviewShape(1.0f);
    m_pEmitter = &e;
    m_nFreeType = freeType;
    m_pPage->m_pEmitter = &e;
    m_pPage->m_nParticleTypeIndex = particle;
    m_pPage->LoadParticleType(Type());
}

CEmParticleType* CParticlesTestHost::Type() const
{
    if (m_pEmitter == nullptr || m_pPage->m_nParticleTypeIndex < 0)
        return nullptr;
    // A super emitter takes its template from its free-emitter list, where a negative m_nFreeType
    // falls back to entry 0; a plain emitter uses its own template.
    CEmitterType* t =
        m_pEmitter->m_bSuperEmitter
            ? static_cast<CEmitterType*>(m_pEmitter->m_arrEmitterTypes[m_nFreeType < 0 ? 0 : m_nFreeType])
            : m_pEmitter->m_pEmitterType;
    return t->GetParticleType(m_pPage->m_nParticleTypeIndex);
}

// Compares template names exactly, case included, and returns the emitter at the same index of the
// parallel array. The first match in folder order wins; with no match the result is null and
// folder and index keep their old values.
CEmitter* LvFindLibraryEmitter(const char* name, int* folder, int* index)
{
    for (int f = 0; f < m_app.m_arrEmitterGroups.GetSize(); ++f)
    {
        auto* g = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[f]);
        for (int i = 0; i < g->m_arrEmitterTypes.GetSize(); ++i)
            if (std::strcmp(static_cast<const char*>(g->GetEmitterType(i)->m_strName), name) == 0)
            {
                if (folder != nullptr)
                    *folder = f;
                if (index != nullptr)
                    *index = i;
                return g->GetEmitter(i);
            }
    }
    return nullptr;
}
