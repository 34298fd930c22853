/*
 * Turns the folders, emitters and particle types of a library into tree rows and carries
 * selection, renames and drops on those rows back to it. Each row stores the array indices of what
 * it shows, so a change that shifts those indices must be followed by RebuildTree, which refills
 * the rows and selects again through SelectItem. A selection made outside a rebuild passes through
 * SelectRow to DoSelect, which fills one side of the manager and updates its buttons. In browse
 * mode the tree shows the browsed library and refuses edits, drags and drops.
 */
#include "CLibMgrTree.h"

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CHierarchyTree.h"
#include "CLibraryManager.h"
#include "LvLibraryStore.h"

using namespace LvTreeKind;

namespace
{
// Rows use -1 for a level they lack, so a bad index gives null here and callers test the result
// instead of the range.
CEmitterGroup* FolderOf(const CLvObArray& folders, int i)
{
    return i >= 0 && i < folders.GetSize() ? static_cast<CEmitterGroup*>(folders[i]) : nullptr;
}

// Only a super emitter has types of its own to look up; for another emitter the result is null
// even if the index would fit.
CEmitterType* FreeTypeOf(CEmitter* emitter, int index)
{
    if (emitter == nullptr || !emitter->m_bSuperEmitter || index < 0 ||
        index >= emitter->m_arrEmitterTypes.GetSize())
        return nullptr;
    return static_cast<CEmitterType*>(emitter->m_arrEmitterTypes[index]);
}
} // namespace

const CLvObArray& CLibMgrTree::Folders() const
{
    return m_bBrowseMode ? m_appLibrary.m_arrBrowseEmitterGroups : m_appLibrary.m_arrEmitterGroups;
}

SLibSelection* CLibMgrTree::Side() const
{
    if (m_pManager == nullptr)
        return nullptr;
    return m_bBrowseMode ? &m_pManager->m_right : &m_pManager->m_left;
}

// The result is the new row's index, which callers pass back as parentRow to hang children below
// it; folders pass 0 and so sit at the top level.
int CLibMgrTree::AddTreeItem(const std::string& name, int kind, int folder, int emitter, int sub, int subSub,
                             int parentRow, unsigned char editable)
{
    return m_rows.AddRecord(parentRow,
                            STableItem(kind, name, folder, emitter, sub, subSub, editable, kMaxName));
}

bool CLibMgrTree::GetItem(int wideOpen, STableItem& item) const
{
    return m_rows.GetRecord(wideOpen, item);
}

void CLibMgrTree::AddParticleTypeData(const std::string& name, int folder, int emitter, int freeEmitter,
                                      int particle, int parentRow)
{
    AddTreeItem(name, kParticleType, folder, emitter, freeEmitter, particle, parentRow, 1);
}

// Fills in what lies below one emitter row. A super emitter gets a row for each of its emitter
// types with the particle types beneath; otherwise the particle types hang directly on the emitter
// row, with -1 as their free emitter index.
void CLibMgrTree::AddEmitterSubData(int emitterRow, int folder, int emitter)
{
    CEmitterGroup* group = FolderOf(Folders(), folder);
    CEmitterType* type = group != nullptr ? group->GetEmitterType(emitter) : nullptr;
    CEmitter* em = group != nullptr ? group->GetEmitter(emitter) : nullptr;
    if (type == nullptr)
        return;
    if (em != nullptr && em->m_bSuperEmitter)
    {
        for (int t = 0; t < em->m_arrEmitterTypes.GetSize(); ++t)
        {
            CEmitterType* free = FreeTypeOf(em, t);
            if (free == nullptr)
                continue;
            const int row = AddTreeItem(std::string(free->m_strName), kFreeEmitterType, folder, emitter, t,
                                        -1, emitterRow, 1);
            // Particle types are added from the last index to the first, unlike folders and
            // emitters, but each row keeps its real array index p, so lookups don't depend on the
            // display order.
            for (int p = free->m_arrParticleTypes.GetSize() - 1; p >= 0; --p)
                AddParticleTypeData(std::string(free->GetParticleType(p)->m_strName), folder, emitter, t, p,
                                    row);
            if (free->m_bExpanded == 0)
                m_rows.DeepCollapse(row);
        }
        return;
    }
    for (int p = type->m_arrParticleTypes.GetSize() - 1; p >= 0; --p)
        AddParticleTypeData(std::string(type->GetParticleType(p)->m_strName), folder, emitter, -1, p,
                            emitterRow);
}

// With keepStates false, the open or closed state of the rows is first saved into the library.
// This works only while the rows still match the arrays: after a move the stored indices would
// point at other objects and their flags would be overwritten, so ReceiveDrop passes true.
void CLibMgrTree::RebuildTree(bool keepStates)
{
    // While this is set, SelectionChanged skips DoSelect, so restoring the highlight below neither
    // rewrites the manager's selection nor touches the preview.
    m_bRebuilding = 1;
    // Only the left tree writes the expanded flags, and only into the current library.
    if (!keepStates && !m_bBrowseMode)
    {
        // Only shown rows are visited, so items hidden under a closed parent keep the flag they
        // had.
        for (int s = 1; s <= m_rows.CountShownRows(); ++s)
        {
            const int row = m_rows.GetWideOpenIndex(s);
            STableItem item;
            if (!GetItem(row, item))
                continue;
            // Particle-type rows have no children here, so their flags are left alone.
            if (int* flag = Lv_LibraryRowOpenFlag(m_appLibrary.m_arrEmitterGroups, item.layer, item, false))
                *flag = m_rows.IsExpanded(row) ? 1 : 0;
        }
    }
    m_rows.RemoveAllRows();
    const CLvObArray& folders = Folders();
    m_nFolderCount = folders.GetSize();
    for (int f = 0; f < folders.GetSize(); ++f)
    {
        CEmitterGroup* group = FolderOf(folders, f);
        const int folderRow = AddTreeItem(std::string(group->m_strName), kFolder, f, -1, -1, -1, 0, 1);
        for (int t = 0; t < group->m_arrEmitterTypes.GetSize(); ++t)
        {
            CEmitterType* type = group->GetEmitterType(t);
            const int row = AddTreeItem(std::string(type->m_strName), kEmitter, f, t, -1, -1, folderRow, 1);
            AddEmitterSubData(row, f, t);
            if (type->m_bExpanded == 0)
                m_rows.DeepCollapse(row);
        }
        if (group->m_bExpanded == 0 && m_rows.HasChildren(folderRow))
            m_rows.DeepCollapse(folderRow);
    }
    if (!m_bBrowseMode)
        SelectItem(m_appLibrary.m_nSelGroup, m_appLibrary.m_nSelEmitter, m_appLibrary.m_nSelSubItem, -1);
    else if (m_pManager != nullptr)
        SelectItem(m_pManager->m_right.folder, m_pManager->m_right.emitter, m_pManager->m_right.particle, -1);
    m_bRebuilding = 0;
    if (m_fnShown)
        m_fnShown(m_rows.GetSelected());
}

// Selects the first shown row that fits, where -1 for emitter, particle or freeEmitter accepts
// anything. Parents come before their children, so (2, -1, -1, -1) stops at folder 2 itself, while
// (2, 1, -1, -1) passes that row, since its emitter is -1 and not 1, opens it and stops at emitter
// 1. If nothing fits, the selection stays as it was.
void CLibMgrTree::SelectItem(int folder, int emitter, int particle, int freeEmitter)
{
    // A row passed resets the running values below its own level, so a folder row is never
    // taken for a template of the folder before it.
    int curFolder = -1, curEmitter = -1, curFree = -1, curParticle = -1;
    // The row count is read again on each pass because Expand in the loop adds shown rows, and the
    // wanted row may be among them.
    for (int s = 1; s <= m_rows.CountShownRows(); ++s)
    {
        const int row = m_rows.GetWideOpenIndex(s);
        STableItem item;
        if (!GetItem(row, item))
            continue;
        if (item.kind == kFolder)
        {
            curFolder = item.layer, curEmitter = curFree = curParticle = -1;
            if (curFolder == folder && emitter != -1)
                m_rows.Expand(row);
        }
        else if (item.kind == kEmitter)
        {
            curEmitter = item.object, curFree = curParticle = -1;
            if (curFolder == folder && curEmitter == emitter && (particle != -1 || freeEmitter != -1))
                m_rows.Expand(row);
        }
        else if (item.kind == kFreeEmitterType)
        {
            curFree = item.subObject, curParticle = -1;
            if (curFolder == folder && curEmitter == emitter && curFree == freeEmitter && particle != -1)
                m_rows.Expand(row);
        }
        else if (item.kind == kParticleType)
            curParticle = item.subSubObject;
        auto match = [](int want, int have) { return want == -1 || want == have; };
        if (curFolder == folder && match(emitter, curEmitter) && match(particle, curParticle) &&
            match(freeEmitter, curFree))
        {
            SelectRow(row);
            return;
        }
    }
}

void CLibMgrTree::SelectRow(int wideOpen)
{
    // The m_fnShown callback runs even when the row was already selected; DoSelect follows only a
    // real change.
    const bool changed = m_rows.ChangeSelected(wideOpen);
    if (m_fnShown)
        m_fnShown(m_rows.GetSelected());
    if (changed)
        SelectionChanged();
}

void CLibMgrTree::SelectionChanged()
{
    if (!m_bRebuilding)
        DoSelect();
}

void CLibMgrTree::DoSelect()
{
    SLibSelection* side = Side();
    if (side == nullptr)
        return;
    *side = SLibSelection{};
    STableItem item;
    if (!GetItem(m_rows.GetSelected(), item))
        return;
    if (item.kind == kFolder)
    {
        side->folder = item.layer;
        m_pManager->PlayNothing();
    }
    else
    {
        *side = {item.layer, item.object, item.subObject, item.subSubObject};
        m_pManager->UpdatePreviewEmitter(m_bBrowseMode != 0);
    }
    // The left tree's highlight after a rebuild is the current folder, emitter and particle
    // type: they follow the row applied last.
    if (!m_bBrowseMode)
    {
        m_appLibrary.m_nSelGroup = side->folder;
        m_appLibrary.m_nSelEmitter = side->emitter;
        m_appLibrary.m_nSelSubItem = side->particle;
    }
    m_pManager->UpdateButtons();
}

bool CLibMgrTree::MayEdit(int wideOpen) const
{
    STableItem item;
    return !m_bBrowseMode && GetItem(wideOpen, item) && item.editable == 1;
}

void CLibMgrTree::StopInPlaceEdit(int wideOpen, const std::string& newName)
{
    STableItem item;
    if (m_bBrowseMode || !GetItem(wideOpen, item))
        return;
    // The name goes through an STableItem with the same kMaxName limit as the rows, so the library
    // holds the text the tree will show.
    STableItem cut;
    cut.SetName(newName, kMaxName);
    const CLvString name(cut.GetName().c_str());
    CEmitterGroup* group = FolderOf(m_appLibrary.m_arrEmitterGroups, item.layer);
    if (group == nullptr)
        return;
    CEmitterType* type = group->GetEmitterType(item.object);
    CEmitter* emitter = group->GetEmitter(item.object);
    if (item.kind == kFolder)
        group->m_strName = name;
    else if (item.kind == kEmitter && type != nullptr)
        type->m_strName = name;
    else if (item.kind == kFreeEmitterType)
    {
        if (CEmitterType* free = FreeTypeOf(emitter, item.subObject))
            free->m_strName = name;
    }
    else if (item.kind == kParticleType)
    {
        // Below a super emitter a particle type belongs to one of the emitter's own types, so the
        // owner is found by subObject; otherwise it is the emitter type of the row.
        CEmitterType* owner =
            emitter != nullptr && emitter->m_bSuperEmitter ? FreeTypeOf(emitter, item.subObject) : type;
        if (CEmParticleType* pt = owner != nullptr ? owner->GetParticleType(item.subSubObject) : nullptr)
            pt->m_strName = name;
    }
    if (m_pManager != nullptr)
        m_pManager->SetModified();
    // A rename moves nothing, so the rows still match the arrays and their open states can be
    // saved.
    RebuildTree(false);
    // SelectItem takes the particle before the free emitter, the reverse of the order in the item.
    SelectItem(item.layer, item.object, item.subSubObject, item.subObject);
}

bool CLibMgrTree::MayDrag(int wideOpen) const
{
    return !m_bBrowseMode && m_rows.Exists(wideOpen);
}

// The drop goes below shown row number line, with 0 meaning above the first row. A folder row
// moves the folder; a row at any deeper level moves the whole emitter it belongs to. False means
// nothing was changed.
bool CLibMgrTree::ReceiveDrop(int dragRow, int line)
{
    STableItem a;
    if (m_bBrowseMode || line < 0 || !GetItem(dragRow, a) || line == m_rows.GetShownIndex(dragRow))
        return false;
    STableItem b;
    const bool hasB = line > 0 && GetItem(m_rows.GetWideOpenIndex(line), b);
    CLvObArray& folders = m_appLibrary.m_arrEmitterGroups;
    CEmitterGroup* from = FolderOf(folders, a.layer);
    if (from == nullptr)
        return false;
    if (a.object != -1)
    {
        CEmitterGroup* to = hasB ? FolderOf(folders, b.layer) : nullptr;
        CEmitterType* type = from->GetEmitterType(a.object);
        CEmitter* emitter = from->GetEmitter(a.object);
        if (to == nullptr || type == nullptr || emitter == nullptr)
            return false;
        // A folder row has object -1, so a drop below it gives place 0, the first in that folder;
        // a drop below any row of emitter 2 gives place 3.
        const int p = b.object + 1;
        const bool same = to == from;
        to->m_arrEmitterTypes.InsertAt(p, type);
        to->m_arrEmitters.InsertAt(p, emitter);
        // The insertion pushes the old entry down by one if it lay after p. Moving 3 below 0
        // inserts at 1 and removes at 4; moving 0 below 2 inserts at 3, removes at 0 and ends at
        // 2, hence the p - 1 for the selection. Both arrays take the same steps because one index
        // addresses a type and its emitter.
        const int r = same && a.object > p ? a.object + 1 : a.object;
        from->m_arrEmitterTypes.RemoveAt(r);
        from->m_arrEmitters.RemoveAt(r);
        m_appLibrary.m_nSelGroup = b.layer;
        m_appLibrary.m_nSelEmitter = same && r < p && p > 0 ? p - 1 : p;
    }
    else
    {
        // Folders move as a whole, so a drop below any row of folder g lands after that folder,
        // and -1 puts it first. Moving folder 3 after folder 0 inserts at 1, removes at 4 and
        // selects 1; moving 0 after 2 inserts at 3, removes at 0 and selects 2.
        const int g = hasB ? b.layer : -1;
        if (g != a.layer)
        {
            folders.InsertAt(g + 1, from);
            folders.RemoveAt(g < a.layer ? a.layer + 1 : a.layer);
            m_appLibrary.m_nSelGroup = g < a.layer ? g + 1 : g;
        }
        else
            m_appLibrary.m_nSelGroup = a.layer;
        m_appLibrary.m_nSelEmitter = -1;
    }
    m_appLibrary.m_nSelSubItem = -1;
    RebuildTree(true);
    // The manager's left side follows the moved row, so its buttons act on what is shown.
    if (m_pManager != nullptr)
    {
        // Set by hand, since the rebuild selects its row without running DoSelect.
        m_pManager->m_left = {m_appLibrary.m_nSelGroup, m_appLibrary.m_nSelEmitter, -1, -1};
        m_pManager->SetModified();
        m_pManager->UpdateButtons();
    }
    return true;
}
