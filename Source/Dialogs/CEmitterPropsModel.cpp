/*
 * Holds the selection logic and data edits behind the emitter dialog, without touching a control.
 * What is selected lives partly in m_app (folder, emitter, sub-item) and partly in m_nFree and
 * m_nParticle, and Situation() reduces both to one case that picks the visible buttons. In library
 * mode the selected emitter is copied into m_pEdited for the preview, edited there, and copied
 * back by CheckSaveEmitter, which has to run before the selection moves because it finds its
 * target through that selection. A folder keeps its templates and emitters in two lists paired by
 * index, so additions and deletions change both together. Deletions return an empty string when
 * done or when there was nothing to delete, otherwise the refusal text.
 */
#include "CEmitterPropsModel.h"

#include <cstring>
#include <new>

#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CStageLibraryExchange.h"
#include "CTextureGroup.h"
#include "LvOwnedObjects.h"

namespace
{
// Null for an index outside the list, so a selection of -1 needs no test of its own. The cast is
// unchecked: the caller has to name the type the list really holds.
template <class T>
T* At(const CLvObArray& list, int i)
{
    return i >= 0 && i < list.GetSize() ? static_cast<T*>(list[i]) : nullptr;
}

// How a button's visibility follows from its situation.
enum class EShow : unsigned char
{
    No,
    Yes,
    MoreParticleTypes, // the particle owner has more than one particle type
    MoreFreeTypes,     // the super emitter has more than one free-emitter type
    OtherFolderFilled, // another folder holds at least one emitter
    MoreEmitters,      // the selected folder holds more than one emitter
};

using SRow = std::array<EShow, static_cast<int>(EEmitterDlgButton::kCount)>;
// Rows of the table below are picked by the numeric value of the situation and cells by that of
// the button, so a new enumerator in either enum needs its entry at the same position. A cell left
// out at the end of a row becomes No, the zero value.
constexpr EShow N = EShow::No;
constexpr EShow Y = EShow::Yes;

// Columns: add folder, delete folder, add emitter, delete emitter, add particle type,
// delete particle type, delete free-emitter type, add to library.
constexpr SRow BUTTON_TABLE[] = {
    /* kStageNothing    */ {N, N, N, N, Y, N, N, Y},
    /* kStageParticle   */ {N, N, N, N, Y, EShow::MoreParticleTypes, N, Y},
    /* kStageFree       */ {N, N, N, N, Y, N, EShow::MoreFreeTypes, Y},
    /* kLibraryFolder   */ {Y, EShow::OtherFolderFilled, Y, N, N, N, N, N},
    /* kLibraryEmitter  */ {Y, N, Y, EShow::MoreEmitters, Y, N, N, N},
    /* kLibraryFree     */ {Y, N, N, N, Y, N, EShow::MoreFreeTypes, N},
    /* kLibraryParticle */ {Y, N, N, N, Y, EShow::MoreParticleTypes, N, N},
    // No folder selected: nothing to add to but a folder.
    /* kLibraryNone     */ {Y, N, N, N, N, N, N, N},
};

// Compares pointers, so a copy of a template does not count as the template itself.
bool UsesTemplate(const CEmitter* emitter, const CEmitterType* type)
{
    if (emitter == nullptr)
        return false;
    for (int i = 0; i < emitter->m_arrEmitterTypes.GetSize(); ++i)
        if (emitter->m_arrEmitterTypes[i] == type)
            return true;
    return false;
}
} // namespace

// ---- Selection --------------------------------------------------------------------------------

CEmitterGroup* CEmitterPropsModel::SelectedFolder() const
{
    return At<CEmitterGroup>(m_app.m_arrEmitterGroups, m_app.m_nSelGroup);
}

// The emitter index serves for the template too, as both lists of a folder run in step.
CEmitterType* CEmitterPropsModel::SelectedTemplate() const
{
    CEmitterGroup* folder = SelectedFolder();
    return folder != nullptr ? folder->GetEmitterType(m_app.m_nSelEmitter) : nullptr;
}

CEmitter* CEmitterPropsModel::SelectedLibraryEmitter() const
{
    CEmitterGroup* folder = SelectedFolder();
    return folder != nullptr ? folder->GetEmitter(m_app.m_nSelEmitter) : nullptr;
}

// The template whose particle types are being edited. A super emitter answers with the launched
// template at m_nFree, or its first when none is selected, and with null when it launches none;
// other emitters answer with their own template.
CEmitterType* CEmitterPropsModel::ParticleOwner() const
{
    if (m_pEdited == nullptr)
        return nullptr;
    if (m_pEdited->m_bSuperEmitter)
        return At<CEmitterType>(m_pEdited->m_arrEmitterTypes, m_nFree >= 0 ? m_nFree : 0);
    return m_pEdited->m_pEmitterType;
}

EEmitterDlgSituation CEmitterPropsModel::Situation() const
{
    if (!m_bLibrary)
    {
        // Tested before the free-emitter type, since both indices can be set at once and the
        // particle type is the narrower selection.
        if (m_nParticle != -1)
            return EEmitterDlgSituation::kStageParticle;
        return m_nFree != -1 ? EEmitterDlgSituation::kStageFree : EEmitterDlgSituation::kStageNothing;
    }
    if (SelectedFolder() == nullptr)
        return EEmitterDlgSituation::kLibraryNone;
    if (m_app.m_nSelEmitter == -1 || SelectedTemplate() == nullptr)
        return EEmitterDlgSituation::kLibraryFolder;
    // Library mode reads the particle selection from m_app, not from m_nParticle as stage mode
    // does.
    if (m_app.m_nSelSubItem != -1)
        return EEmitterDlgSituation::kLibraryParticle;
    return m_nFree != -1 ? EEmitterDlgSituation::kLibraryFree : EEmitterDlgSituation::kLibraryEmitter;
}

SEmitterDlgButtons CEmitterPropsModel::Buttons() const
{
    const SRow& row = BUTTON_TABLE[static_cast<int>(Situation())];
    SEmitterDlgButtons shown{};
    for (std::size_t i = 0; i < row.size(); ++i)
    {
        switch (row[i])
        {
        case EShow::No:
            shown[i] = false;
            break;
        case EShow::Yes:
            shown[i] = true;
            break;
        case EShow::MoreParticleTypes: {
            const CEmitterType* owner = ParticleOwner();
            // More than one, because DelParticleType refuses to remove the last.
            shown[i] = owner != nullptr && owner->m_arrParticleTypes.GetSize() > 1;
            break;
        }
        case EShow::MoreFreeTypes:
            shown[i] = m_pEdited != nullptr && m_pEdited->m_bSuperEmitter &&
                       m_pEdited->m_arrEmitterTypes.GetSize() > 1;
            break;
        case EShow::OtherFolderFilled:
            // The selected folder's own emitters do not count: with three in it and none
            // elsewhere, the button stays hidden.
            shown[i] = false;
            for (int f = 0; f < m_app.m_arrEmitterGroups.GetSize(); ++f)
                if (f != m_app.m_nSelGroup &&
                    At<CEmitterGroup>(m_app.m_arrEmitterGroups, f)->m_arrEmitters.GetSize() > 0)
                    shown[i] = true;
            break;
        case EShow::MoreEmitters:
            // No null test is needed: this case stands only in the kLibraryEmitter row, which
            // Situation() gives only once a folder was found.
            shown[i] = SelectedFolder()->m_arrEmitters.GetSize() > 1;
            break;
        }
    }
    return shown;
}

// ---- Preview emitter --------------------------------------------------------------------------

void CEmitterPropsModel::UpdatePreviewEmitter(bool previewAll)
{
    CEmitter* em = m_pEdited;
    if (em == nullptr)
        return;
    // Comes first, while the templates the emitter has been playing are still attached to it.
    em->Purge();
    CEmitter* source = SelectedLibraryEmitter();
    CEmitterType* type = SelectedTemplate();
    if (source == nullptr || type == nullptr)
    {
        // Nothing of a deleted or unselected template stays in reach of the preview.
        em->m_pEmitterType = nullptr;
        em->m_arrEmitterTypes.RemoveAll();
        em->RebuildSingleArray();
        em->RebuildAddTimeArray();
        em->RebuildFEAddTimeArray();
        return;
    }
    // The preview shares the library's template instead of copying it, so changes to particle
    // types land in the library at once. Only the emitter's own properties and keys need
    // CheckSaveEmitter to get back.
    em->m_pEmitterType = type;
    em->UpdateEmitterTypeArray(source);
    em->SetPropsEqual(source);
    em->SetDataKeysEqual(source, kEmCopyAll);
    em->AdjustPreviewShape(1.0f);
    ActivateParticleTypes(previewAll);
}

// Chooses which particle types play by writing m_bEnabled into the templates themselves, which the
// preview shares with their owners. For a super emitter with m_nFree 1 and m_nParticle 2, launched
// template 0 is silenced whole and template 1 keeps only particle type 2; previewAll enables them
// all.
void CEmitterPropsModel::ActivateParticleTypes(bool previewAll)
{
    CEmitter* em = m_pEdited;
    if (em == nullptr)
        return;
    auto enable = [](CEmitterType* type, auto keep) {
        if (type == nullptr)
            return;
        for (int p = 0; p < type->m_arrParticleTypes.GetSize(); ++p)
            type->GetParticleType(p)->m_bEnabled = keep(p) ? 1 : 0;
    };
    // An ordinary emitter plays all its particle types, whatever is selected and whatever
    // previewAll says.
    if (!em->m_bSuperEmitter)
        enable(em->m_pEmitterType, [](int) { return true; });
    else
    {
        for (int t = 0; t < em->m_arrEmitterTypes.GetSize(); ++t)
        {
            // An index of -1 means no narrowing at that level.
            const bool typeShown = previewAll || m_nFree == -1 || m_nFree == t;
            enable(At<CEmitterType>(em->m_arrEmitterTypes, t),
                   [&](int p) { return typeShown && (previewAll || m_nParticle == -1 || m_nParticle == p); });
        }
    }
    // Has to follow the loops above, so that the rebuilds see the new flags.
    em->RebuildSingleArray();
    em->RebuildAddTimeArray();
    if (em->m_bSuperEmitter)
        em->RebuildFEAddTimeArray();
    em->UpdateActivateFrame(0);
}

// Copies the edited emitter back onto the library emitter selected at this moment. Called after
// the selection has moved, it would overwrite the newly selected one.
void CEmitterPropsModel::CheckSaveEmitter(int preRun)
{
    if (m_app.m_nSelEmitter == -1 || m_pEdited == nullptr)
        return;
    CEmitter* target = SelectedLibraryEmitter();
    // The target may be the edited emitter itself, which needs no copy.
    if (target == nullptr || target == m_pEdited)
        return;
    m_pEdited->m_nPreRun = preRun;
    target->SetPropsEqual(m_pEdited);
    target->SetDataKeysEqual(m_pEdited, kEmCopyAll);
}

// ---- New templates and particle types ---------------------------------------------------------

CEmParticleType* CEmitterPropsModel::NewDefaultParticleType() const
{
    // One white colour point and one opaque alpha point. The shape may be null when no texture is
    // found, which AddParticleType checks for. The caller takes ownership.
    auto* pt = new CEmParticleType;
    pt->m_arrColorPoints.Add(new CColorPoint(255, 255, 255));
    pt->m_arrAlphaPoints.Add(new CAlphaPoint(255));
    pt->m_pShape = m_app.FindFirstTexture(-1);
    return pt;
}

CEmitterType* CEmitterPropsModel::NewDefaultTemplate() const
{
    auto* type = new CEmitterType;
    type->m_arrParticleTypes.Add(NewDefaultParticleType());
    if (m_app.m_pDefaultIcon != nullptr)
    {
        // Each template gets its own copy of the icon bytes. If this allocation fails the template
        // simply has no thumbnail.
        type->m_pThumbnail = new (std::nothrow) unsigned char[CEmitterType::kThumbnailBytes];
        if (type->m_pThumbnail != nullptr)
            std::memcpy(type->m_pThumbnail, m_app.m_pDefaultIcon, CEmitterType::kThumbnailBytes);
    }
    return type;
}

// ---- Folders and templates (library mode) ------------------------------------------------------

int CEmitterPropsModel::AddFolder()
{
    auto* folder = new CEmitterGroup;
    folder->m_strName = "New Folder";
    m_app.m_arrEmitterGroups.Add(folder);
    // The old emitter and sub-item indices belonged to the previous folder and would point at the
    // wrong rows in the new one.
    m_app.m_nSelEmitter = -1;
    m_app.m_nSelSubItem = -1;
    m_app.m_nSelGroup = m_app.m_arrEmitterGroups.GetSize() - 1;
    return m_app.m_nSelGroup;
}

// Finds the template of a library super emitter that launches the given one, for the refusal
// messages. A super emitter that launches its own template is no obstacle, as it goes along with
// it. Folders equal to "except" are skipped; null skips none.
CEmitterType* CEmitterPropsModel::LibraryLauncherOf(const CEmitterType* type,
                                                    const CEmitterGroup* except) const
{
    for (int f = 0; f < m_app.m_arrEmitterGroups.GetSize(); ++f)
    {
        auto* folder = At<CEmitterGroup>(m_app.m_arrEmitterGroups, f);
        if (folder == except)
            continue;
        for (int e = 0; e < folder->m_arrEmitters.GetSize(); ++e)
        {
            const CEmitter* em = folder->GetEmitter(e);
            if (em != nullptr && em->m_bSuperEmitter && UsesTemplate(em, type) &&
                folder->GetEmitterType(e) != type)
                return folder->GetEmitterType(e);
        }
    }
    return nullptr;
}

std::string CEmitterPropsModel::DelFolder()
{
    CEmitterGroup* folder = SelectedFolder();
    if (folder == nullptr)
        return {};
    // A super emitter elsewhere would launch a deleted template.
    for (int t = 0; t < folder->m_arrEmitterTypes.GetSize(); ++t)
        if (CEmitterType* launcher = LibraryLauncherOf(folder->GetEmitterType(t), folder))
            return std::string("This folder cannot be deleted: the super emitter \"") +
                   static_cast<const char*>(launcher->m_strName) + "\" launches its emitter \"" +
                   static_cast<const char*>(folder->GetEmitterType(t)->m_strName) + "\".";
    m_app.m_arrEmitterGroups.RemoveAt(m_app.m_nSelGroup);
    delete folder;
    // The index now names the folder that followed. Of three folders, deleting number 1 leaves 1
    // selected, while deleting number 2 gives 2 >= 2 and falls back to 0. With no folder left, 0
    // is out of range and SelectedFolder() returns null.
    if (m_app.m_nSelGroup >= m_app.m_arrEmitterGroups.GetSize())
        m_app.m_nSelGroup = 0;
    m_app.m_nSelEmitter = -1;
    m_app.m_nSelSubItem = -1;
    return {};
}

// Duplicates the selected emitter with its template, or makes a default pair when none is
// selected. Returns the new index, or -1 without a folder.
int CEmitterPropsModel::AddEmitter()
{
    CEmitterGroup* folder = SelectedFolder();
    if (folder == nullptr)
        return -1;
    CLvString name = "New Emitter";
    CEmitterType* type = nullptr;
    auto* emitter = new CEmitter;
    CEmitterType* selected = SelectedTemplate();
    CEmitter* source = SelectedLibraryEmitter();
    if (selected != nullptr && source != nullptr)
    {
        // With a particle row selected the copy is still made, but it is called "New Emitter".
        if (m_app.m_nSelSubItem == -1)
            name = selected->m_strName;
        type = new CEmitterType(selected, 0);
        emitter->SetPropsEqual(source);
        emitter->SetDataKeysEqual(source, kEmCopyAll);
        // The launched templates belong to their folders: the copy launches the same ones.
        if (source->m_bSuperEmitter)
        {
            emitter->UpdateEmitterTypeArray(source);
            emitter->RebuildFEAddTimeArray();
        }
    }
    else
        type = NewDefaultTemplate();
    type->m_strName = name;
    // The new emitter plays its own new template, not the source's.
    emitter->m_pEmitterType = type;
    emitter->RebuildSingleArray();
    emitter->RebuildAddTimeArray();
    // Both lists grow in the same step, which keeps template and emitter at the same index.
    folder->m_arrEmitterTypes.Add(type);
    folder->m_arrEmitters.Add(emitter);
    // The counter moves on after use: at 12, this template gets 12 and the next one 13.
    type->m_nID = static_cast<uint32_t>(m_app.m_nNextTemplateId++);
    m_app.m_nSelEmitter = folder->m_arrEmitters.GetSize() - 1;
    m_app.m_nSelSubItem = -1;
    return m_app.m_nSelEmitter;
}

std::string CEmitterPropsModel::DelEmitter()
{
    CEmitterGroup* folder = SelectedFolder();
    CEmitterType* type = SelectedTemplate();
    if (folder == nullptr || type == nullptr)
        return {};
    // No folder is excepted here, so a super emitter in the same folder blocks the deletion as
    // well.
    if (CEmitterType* launcher = LibraryLauncherOf(type))
        return std::string("This emitter cannot be deleted: the super emitter \"") +
               static_cast<const char*>(launcher->m_strName) + "\" launches it.";
    const int index = m_app.m_nSelEmitter;
    // Fetched before the removals, after which the index would name the next emitter.
    CEmitter* emitter = folder->GetEmitter(index);
    folder->m_arrEmitterTypes.RemoveAt(index);
    folder->m_arrEmitters.RemoveAt(index);
    delete emitter;
    delete type;
    m_app.m_nSelEmitter = -1;
    m_app.m_nSelSubItem = -1;
    return {};
}

// ---- Particle types and free-emitter types ----------------------------------------------------

int CEmitterPropsModel::AddParticleType()
{
    CEmitterType* owner = ParticleOwner();
    if (owner == nullptr)
        return -1;
    CEmParticleType* added = nullptr;
    // With a particle type selected the new one is a copy of it, otherwise a default one.
    if (CEmParticleType* source = owner->GetParticleType(m_nParticle))
    {
        added = new CEmParticleType(source, 0);
        // CLvString cuts what would pass its length limit.
        added->m_strName = (std::string("Copy of ") + static_cast<const char*>(source->m_strName)).c_str();
    }
    else
    {
        added = NewDefaultParticleType();
        if (!m_bLibrary && added->m_pShape != nullptr)
            m_app.AdjustLocalTextures(added);
    }
    owner->m_arrParticleTypes.Add(added);
    // m_nParticle stays as it was; the caller learns the new index from the return value.
    m_app.m_nSelSubItem = owner->m_arrParticleTypes.GetSize() - 1;
    return m_app.m_nSelSubItem;
}

// Deletes the shape of a particle type about to go, unless another project template still uses it.
// Call it before "skip" is deleted, since the shape is read from it, and do not use that shape
// pointer afterwards.
void CEmitterPropsModel::DropProjectShapeIfUnused(const CEmParticleType* skip)
{
    const CMultiTexture* shape = skip->m_pShape;
    if (shape == nullptr)
        return;
    for (int s = 0; s < m_app.m_arrProjShapes.GetSize(); ++s)
        At<CMultiTexture>(m_app.m_arrProjShapes, s)->m_bMarked = 0;
    // Every stage emitter's template, a super emitter's launched ones too, is a project
    // template; undo copies own shapes of their own.
    for (int i = 0; i < m_app.m_arrProjEmitterTypes.GetSize(); ++i)
    {
        auto* type = At<CEmitterType>(m_app.m_arrProjEmitterTypes, i);
        for (int p = 0; type != nullptr && p < type->m_arrParticleTypes.GetSize(); ++p)
        {
            const CEmParticleType* pt = type->GetParticleType(p);
            // One other user is enough to keep the shape.
            if (pt != skip && pt->m_pShape == shape)
                return;
        }
    }
    for (int s = 0; s < m_app.m_arrProjShapes.GetSize(); ++s)
    {
        // Only a shape found in the project list is deleted; one held elsewhere is left alone.
        if (m_app.m_arrProjShapes[s] == shape)
        {
            m_app.m_arrProjShapes.RemoveAt(s);
            delete shape;
            m_bProjectShapesChanged = true;
            return;
        }
    }
}

std::string CEmitterPropsModel::DelParticleType()
{
    CEmitterType* owner = ParticleOwner();
    const int index = m_bLibrary ? m_app.m_nSelSubItem : m_nParticle;
    CEmParticleType* pt = owner != nullptr ? owner->GetParticleType(index) : nullptr;
    if (pt == nullptr)
        return {};
    // A template keeps at least one particle type.
    if (owner->m_arrParticleTypes.GetSize() < 2)
        return "The last particle type of an emitter cannot be removed.";
    // Must come before the delete below, because it reads the particle type.
    if (!m_bLibrary)
        DropProjectShapeIfUnused(pt);
    owner->m_arrParticleTypes.RemoveAt(index);
    delete pt;
    // Keeps the selection inside the shortened list: of three types, deleting index 2 gives 2 >= 2
    // and selects 1, while deleting index 0 stays on 0.
    if (m_bLibrary && m_app.m_nSelSubItem >= owner->m_arrParticleTypes.GetSize())
        m_app.m_nSelSubItem = owner->m_arrParticleTypes.GetSize() - 1;
    m_nParticle = -1;
    return {};
}

std::string CEmitterPropsModel::DelFreeEmitterType()
{
    CEmitter* em = m_pEdited;
    if (em == nullptr || !em->m_bSuperEmitter)
        return {};
    auto* type = At<CEmitterType>(em->m_arrEmitterTypes, m_nFree);
    if (type == nullptr)
        return {};
    if (em->m_arrEmitterTypes.GetSize() < 2)
        return "The last free-emitter type of a super emitter cannot be removed.";
    // Done before the template leaves the list, as stage mode may go on to remove it from the
    // project.
    em->Purge();
    if (m_bLibrary)
    {
        // The folder owns the template; the super emitter only stops launching it.
        if (CEmitter* library = SelectedLibraryEmitter())
        {
            // The library emitter and the preview have separate lists of the same templates, so
            // the entry must go from both. Here it is looked up by pointer, not by the preview's
            // index.
            for (int i = 0; i < library->m_arrEmitterTypes.GetSize(); ++i)
                if (library->m_arrEmitterTypes[i] == type)
                {
                    library->m_arrEmitterTypes.RemoveAt(i);
                    break;
                }
            library->RebuildFEAddTimeArray();
        }
        em->m_arrEmitterTypes.RemoveAt(m_nFree);
    }
    else
    {
        em->m_arrEmitterTypes.RemoveAt(m_nFree);
        // Another stage super emitter launching the same template keeps it.
        if (!m_fnOtherStageUser || !m_fnOtherStageUser(type))
        {
            // Comparing the count before and after shows whether shapes went along with the
            // template. The flag is only ever raised here, so an earlier change is not lost.
            const int before = m_app.m_arrProjShapes.GetSize();
            m_app.RemoveLocalEmitterType(type);
            m_bProjectShapesChanged = m_bProjectShapesChanged || before != m_app.m_arrProjShapes.GetSize();
        }
    }
    em->RebuildFEAddTimeArray();
    // Both indices referred to the removed template.
    m_nFree = -1;
    m_nParticle = -1;
    return {};
}

// Returns whether shapes were added, not whether the emitter was: false is also the answer when
// the library already had what it needed.
bool CEmitterPropsModel::AddToLibrary(const CLvString& name)
{
    if (m_pEdited == nullptr)
        return false;
    // With no folder selected the emitter goes into the first, made when there is none.
    if (SelectedFolder() == nullptr)
    {
        if (m_app.m_arrEmitterGroups.GetSize() == 0)
            m_app.m_arrEmitterGroups.Add(new CEmitterGroup);
        m_app.m_nSelGroup = 0;
    }
    CEmitterGroup* folder = SelectedFolder();
    // Marks where the new templates begin. If the folder grows from 4 to 6, those at 4 and 5 get
    // fresh ids and the older ones keep theirs.
    const int first = folder->m_arrEmitterTypes.GetSize();
    const SAddToLibraryResult result = Lv_AddEmitterToLibrary(m_app, *m_pEdited, name, m_app.m_nSelGroup);
    for (int t = first; t < folder->m_arrEmitterTypes.GetSize(); ++t)
        folder->GetEmitterType(t)->m_nID = static_cast<uint32_t>(m_app.m_nNextTemplateId++);
    if (result.bShapesAdded)
        m_app.m_bLibraryShapesChanged = 1;
    return result.bShapesAdded;
}
