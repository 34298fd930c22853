// The tree inside the emitter properties dialog: applying a row of the library tree, and the
// page tabs' move between the emitter row and the particle-type rows.
#include "CHierarchyTree.h"

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"

using namespace LvTreeKind;

namespace
{
// The three code ranges overlap neither each other nor any LvTreeKind constant, so a row kind
// satisfies at most one of these tests. A new code must keep to that, because DoSelectLibrary
// picks its branch and its key array by them.
bool IsEmitterCode(int kind)
{
    return kind >= 0 && kind <= 18;
}
bool IsParticleCode(int kind)
{
    return kind >= 100 && kind <= 128;
}
bool IsFreeCode(int kind)
{
    return kind >= 200 && kind <= 241;
}
} // namespace

void CHierarchyTree::DoSelectLibrary()
{
    // Cleared before the early return, so a suppressed selection or an unreadable row leaves no
    // key array from the previously selected row behind.
    m_app.m_nGraphProperty = -1;
    m_app.m_pGraphKeys = nullptr;
    STableItem item;
    if (m_bSuppressSelect || m_pDialog == nullptr || !GetItem(m_rows.GetSelected(), item))
        return;
    IHierarchyDialog& dlg = *m_pDialog;
    const int k = item.kind;
    // In the library tree a row's layer field carries the folder index and its object field the
    // template within that folder.
    const int folder = item.layer, emitter = item.object, free = item.subObject, particle = item.subSubObject;
    int code = -1;
    CLvObArray* keys = nullptr;
    int P = -1, T = -1;
    if (k == kFolder)
    {
        m_app.m_nSelGroup = folder;
        m_app.m_nSelEmitter = -1;
        m_app.m_nSelSubItem = -1;
        dlg.SetParticleTypeIndex(-1);
        dlg.SetFreeEmitterIndex(-1);
        dlg.ShowNoEmitter();
        dlg.ShowPageTabs(false);
    }
    else if (k == kEmitter || IsEmitterCode(k) || k == kFreeEmitterType || IsFreeCode(k))
    {
        const bool freeRow = k == kFreeEmitterType || IsFreeCode(k);
        dlg.ShowPageTabs(true);
        // The edited emitter goes back to its library emitter before UpdateLibEmitterData loads
        // another into the page. Loading first would overwrite the edits before they were stored.
        dlg.CheckSaveEmitter();
        dlg.SetParticleTypeIndex(-1);
        dlg.SetFreeEmitterIndex(freeRow ? free : -1);
        dlg.UpdateLibEmitterData(folder, emitter);
        dlg.SetPageTab(1);
        T = freeRow ? free : -1;
        // Fetched only after the load, so the key array belongs to the emitter now on the page.
        CEmitter* em = dlg.DialogEmitter();
        if (em != nullptr && IsEmitterCode(k))
            code = k, keys = em->GetArrayFromIndex(k);
        else if (em != nullptr && freeRow)
        {
            // A free-emitter row itself sets a code but no keys; a property row under it gets keys
            // only when its index lies within the emitter's types.
            code = k;
            if (IsFreeCode(k) && free >= 0 && free < em->m_arrEmitterTypes.GetSize())
                keys = static_cast<CEmitterType*>(em->m_arrEmitterTypes[free])->GetArrayFromIndex(k);
        }
        else if (k == kEmitter)
            code = 50;
        if (freeRow)
            dlg.UpdatePreviewEmitter();
        if (m_pGraph != nullptr && (IsEmitterCode(k) || freeRow))
            m_pGraph->ZoomToNormalLevel();
    }
    else if (k == kParticleType || IsParticleCode(k))
    {
        dlg.ShowPageTabs(true);
        dlg.CheckSaveEmitter();
        m_app.m_nSelGroup = folder;
        m_app.m_nSelEmitter = emitter;
        m_app.m_nSelSubItem = particle;
        dlg.SetParticleTypeIndex(particle);
        dlg.SetFreeEmitterIndex(free);
        dlg.UpdatePreviewEmitter();
        CEmitter* em = dlg.DialogEmitter();
        CEmitterType* owner = em != nullptr ? em->m_pEmitterType : nullptr;
        // A super emitter's particle types hang under one of its launched types, chosen by the
        // row's free index. An index out of range gives no owner, so the code stays -1, the keys
        // null and the page tab unchanged.
        if (em != nullptr && em->m_bSuperEmitter)
            owner = free >= 0 && free < em->m_arrEmitterTypes.GetSize()
                        ? static_cast<CEmitterType*>(em->m_arrEmitterTypes[free])
                        : nullptr;
        CEmParticleType* pt = owner != nullptr ? owner->GetParticleType(particle) : nullptr;
        if (pt != nullptr)
        {
            P = particle, T = free;
            code = k;
            keys = k == kParticleType ? nullptr : pt->GetArrayFromIndex(k);
            if (m_pGraph != nullptr)
            {
                if (IsParticleCode(k))
                    m_pGraph->ZoomToSliderLevel();
                else
                    m_pGraph->ZoomToNormalLevel();
                if (k >= 122 && k <= 128)
                    m_pGraph->SetValueScroll(0);
            }
            dlg.SetPageTab(2);
            if (IsParticleCode(k))
                dlg.SetParticleTabs(1);
            dlg.UpdateParticlePages(pt);
        }
    }
    // Every branch ends here, and the graph is refreshed only after these four fields hold the new
    // selection. A folder row arrives with -1 and null, which empties them.
    m_app.m_nGraphProperty = code;
    m_app.m_pGraphKeys = keys;
    m_nSelParticle = P;
    m_nSelFreeEmitter = T;
    dlg.UpdateButtons();
    if (m_pGraph != nullptr)
    {
        m_pGraph->Refresh();
        m_pGraph->UpdateVScroll(1);
        m_pGraph->UpdateHScroll();
    }
}

void CHierarchyTree::SelectEmitter(bool toEmitter)
{
    if (!m_bDialogMode || m_rows.CountAllRows() == 0)
        return;
    STableItem item;
    // The template row the selection lies under (the first row in the stage emitter's tree).
    int templateRow = m_bLibraryTree ? m_rows.GetSelected() : 1;
    // Climbs from, say, a particle property through its particle type and launched template to the
    // emitter row. Row 0 means none.
    while (templateRow != 0 && GetItem(templateRow, item) && item.kind != kEmitter)
        templateRow = m_rows.GetParent(templateRow);
    if (templateRow == 0 || !GetItem(templateRow, item))
    {
        // A folder row or no selection: nothing to move to.
        return;
    }
    if (toEmitter)
    {
        m_rows.RevealRow(templateRow);
        SelectRow(templateRow);
        return;
    }
    // The first particle-type row of the template, revealed; the template row itself when it
    // has none.
    int last = templateRow;
    // Stops at the last row nested deeper than the template: with the template at row 4 and the
    // next row of its level at 10, last is 9.
    while (last < m_rows.CountAllRows() &&
           m_rows.GetNestingLevel(last + 1) > m_rows.GetNestingLevel(templateRow))
        ++last;
    // The search starts at the selection, then repeats from the template. With particle types at
    // rows 5 and 8 and last 9, selection 7 finds 8, while selection 9 finds nothing at first and
    // then 5.
    int start = m_bLibraryTree ? m_rows.GetSelected() : templateRow;
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int row = start; row <= last; ++row)
        {
            if (GetItem(row, item) && item.kind == kParticleType)
            {
                m_rows.RevealRow(row);
                SelectRow(row);
                return;
            }
        }
        start = templateRow;
    }
    SelectRow(templateRow);
}
