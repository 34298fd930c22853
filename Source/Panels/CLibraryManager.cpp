/*
 * Edits the current emitter library, reads a browse library beside it and keeps one preview
 * emitter playing the selected template. The handlers work on index selections, m_left for the
 * current library and m_right for the browse library, and turn them into objects when needed. The
 * preview emitter borrows templates from either library, so PlayNothing has to detach it before
 * anything it may use is deleted. A typical edit stops the preview, changes the arrays, corrects
 * the selection, lets AfterLeftEdit refresh tree, modified flag and buttons, and starts the
 * preview again.
 */
#include "CLibraryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CHostServices.h"
#include "CLvArchive.h"
#include "LvLibraryStore.h"
#include "LvSettings.h"
#include "CMultiTexture.h"
#include "CTextureGroup.h"
#include "LvAppRules.h"
#include "LvKeyArrays.h"

namespace
{
bool Yes(const std::string& question)
{
    return AfxMessageBox(question, kMsgBoxYesNo) == kMsgBoxOK;
}

std::string Quoted(const CLvString& name)
{
    return "\"" + std::string(static_cast<const char*>(name)) + "\"";
}

// The library-loaded flag is cleared while default templates and emitters are made, so that
// a new emitter does not bind itself to the current library template.
class StNotLoaded
{
public:
    // The old value is kept and put back, rather than a fixed 1, so the flag stays 0 when no
    // library was loaded before.
    StNotLoaded() : m_bOld(m_appLibrary.m_bLibraryLoaded) { m_appLibrary.m_bLibraryLoaded = 0; }
    ~StNotLoaded() { m_appLibrary.m_bLibraryLoaded = m_bOld; }
    // A copy would write the flag back a second time, at the end of its own life.
    StNotLoaded(const StNotLoaded&) = delete;
    StNotLoaded& operator=(const StNotLoaded&) = delete;

private:
    unsigned char m_bOld;
};

CEmitter* NewLibraryEmitter()
{
    // The guard ends with this function, so the flag has its old value again when the caller gets
    // the emitter. The caller owns the result.
    StNotLoaded notLoaded;
    return new CEmitter();
}

template <class TFn>
void ForEachLibraryTemplate(TFn fn)
{
    // Visits the current library only, folder by folder, and passes the folder with a template
    // index. That index serves both m_arrEmitterTypes and m_arrEmitters, which run in parallel.
    // The callback cannot end the walk, so a caller that has its answer must ignore the remaining
    // calls itself.
    for (int f = 0; f < m_appLibrary.m_arrEmitterGroups.GetSize(); ++f)
    {
        auto* folder = static_cast<CEmitterGroup*>(m_appLibrary.m_arrEmitterGroups[f]);
        for (int t = 0; folder != nullptr && t < folder->m_arrEmitterTypes.GetSize(); ++t)
            fn(*folder, t);
    }
}

// What the user is told about a library file that could not be read (cause empty: it could
// not be opened at all).
std::string ReadFailure(const std::string& path, const std::string& cause)
{
    const std::string name = std::filesystem::path(path).filename().string();
    if (cause.empty())
        return "The emitter library \"" + name + "\" cannot be opened.";
    return "The emitter library \"" + name + "\" cannot be read: " + cause;
}

// The library file open dialog; false when cancelled or when no dialog is installed.
bool ChooseLibraryFile(const std::string& location, std::string& path)
{
    const auto choose = CLibraryManager::sm_fileDialogs.pfnChooseLibrary;
    return choose != nullptr && choose(location, path);
}
} // namespace

SLibraryFileDialogs CLibraryManager::sm_fileDialogs;

// A null host is replaced by the built-in m_nullHost, here and in SetHost, so the other methods
// call m_pHost without testing it.
CLibraryManager::CLibraryManager(ILibraryManagerHost* host) : m_pHost(host != nullptr ? host : &m_nullHost) {}

CLibraryManager::SLeftObjects CLibraryManager::LeftObjects() const
{
    SLeftObjects left;
    // Resolves only the folder and emitter indices. On a free-emitter row pType is still the super
    // emitter's own template; callers that want the launched template look it up in pEmitter's
    // m_arrEmitterTypes.
    left.pFolder = Folder(m_left.folder);
    if (left.pFolder != nullptr)
    {
        left.pType = left.pFolder->GetEmitterType(m_left.emitter);
        left.pEmitter = left.pFolder->GetEmitter(m_left.emitter);
    }
    return left;
}

void CLibraryManager::AfterLeftEdit(bool keepStates, bool bPreview)
{
    // The shared end of the edits to the left tree. Callers correct m_left first, because both the
    // preview and the buttons are worked out from it.
    m_pHost->RebuildLeftTree(keepStates);
    SetModified();
    if (bPreview)
        UpdatePreviewEmitter(false);
    UpdateButtons();
}

CLibraryManager::~CLibraryManager()
{
    if (m_pPreviewEmitter != nullptr)
    {
        m_pPreviewEmitter->Purge();
        // The preview emitter shares its templates and free-emitter types with the library.
        m_pPreviewEmitter->m_arrEmitterTypes.RemoveAll();
        m_pPreviewEmitter->m_pEmitterType = nullptr;
        delete m_pPreviewEmitter;
    }
}

void CLibraryManager::SetHost(ILibraryManagerHost* host)
{
    m_pHost = host != nullptr ? host : &m_nullHost;
}

CEmitterGroup* CLibraryManager::Folder(int index, bool browse)
{
    const CLvObArray& folders =
        browse ? m_appLibrary.m_arrBrowseEmitterGroups : m_appLibrary.m_arrEmitterGroups;
    // An index of -1, which stands for no selection, gives null like any other index out of range,
    // so callers need only test the pointer.
    return index >= 0 && index < folders.GetSize() ? static_cast<CEmitterGroup*>(folders[index]) : nullptr;
}

void CLibraryManager::Init()
{
    m_left = {m_appLibrary.m_nSelGroup, m_appLibrary.m_nSelEmitter, -1, m_appLibrary.m_nSelSubItem};
    m_right = {};
    // A second Init keeps the existing preview emitter and only takes over the selections anew.
    if (m_pPreviewEmitter == nullptr)
    {
        m_pPreviewEmitter = NewLibraryEmitter();
        m_pPreviewEmitter->m_bInProject = 0;
        m_pPreviewEmitter->m_bPreview = 1;
        float x = 0, y = 0;
        m_pHost->PreviewCentre(x, y);
        // Current and previous position start out equal, so the emitter does not begin with a
        // movement.
        m_pPreviewEmitter->m_fX = m_pPreviewEmitter->m_fPrevX = x;
        m_pPreviewEmitter->m_fY = m_pPreviewEmitter->m_fPrevY = y;
    }
    UpdatePreviewEmitter(false);
}

// ---- Buttons and frame rate -------------------------------------------------------------------

SManagerButtons CLibraryManager::ButtonsFor(const SManagerButtonInputs& in)
{
    // Works from its inputs alone and touches neither library nor host. The tests narrow from no
    // folder to folder row, particle type, free emitter and finally the template row itself. The
    // delete limits mirror those of the handlers, so at least one folder, template, particle type
    // or launched template is left by a button that is enabled.
    SManagerButtons b;
    b.bDelPath = in.bPathRow;
    b.bMakeCurrent = in.bBrowseLoaded;
    b.bAddFromBrowse = in.right.folder != -1;
    const SLibSelection& l = in.left;
    if (l.folder == -1)
        b.bAddParticle = true;
    else if (l.emitter == -1)
    {
        // With one folder left this is false; OnButtonDelFolder refuses the same case.
        b.bDelFolder = in.folders > 1;
        b.bAddEmitter = true;
    }
    else if (l.particle != -1)
    {
        // The particle index is tested before the free-emitter index because a particle type under
        // a free emitter has both set, and that row is about the particle type.
        b.bAddParticle = true;
        b.bDelParticle = in.particleTypesOfTarget >= 2;
    }
    else if (l.freeEmitter != -1)
    {
        b.bAddParticle = true;
        b.bDelFreeEmitter = in.freeEmitterTypes >= 2;
    }
    else
    {
        b.bAddEmitter = true;
        b.bDelEmitter = in.templatesInFolder >= 2;
        b.bAddParticle = true;
    }
    return b;
}

SManagerButtons CLibraryManager::UpdateButtons()
{
    SManagerButtonInputs in;
    in.left = m_left;
    in.right = m_right;
    in.folders = m_appLibrary.m_arrEmitterGroups.GetSize();
    in.bPathRow = m_bPathRow != 0;
    in.bBrowseLoaded = m_bBrowseLoaded != 0;
    // The counts come from the left selection's own objects: the preview may be playing a
    // template of the browse library.
    if (CEmitterGroup* folder = Folder(m_left.folder))
    {
        in.templatesInFolder = folder->m_arrEmitterTypes.GetSize();
        CEmitterType* type = folder->GetEmitterType(m_left.emitter);
        CEmitter* emitter = folder->GetEmitter(m_left.emitter);
        if (emitter != nullptr && emitter->m_bSuperEmitter)
        {
            // For a super emitter the particle types counted are those of the launched template
            // when one is selected. With freeEmitter = 1, for example, type becomes the second
            // entry of m_arrEmitterTypes; with -1 the count stays that of the super emitter's own
            // template.
            in.freeEmitterTypes = emitter->m_arrEmitterTypes.GetSize();
            const int fe = m_left.freeEmitter;
            if (fe >= 0 && fe < emitter->m_arrEmitterTypes.GetSize())
                type = static_cast<CEmitterType*>(emitter->m_arrEmitterTypes[fe]);
        }
        if (type != nullptr)
            in.particleTypesOfTarget = type->m_arrParticleTypes.GetSize();
    }
    // Stored before the host is told, so a host that reads the buttons in its callback sees the
    // new state.
    m_buttons = ButtonsFor(in);
    m_pHost->ButtonsChanged();
    return m_buttons;
}

std::string CLibraryManager::FrameRateText(int frames, std::uint32_t ticks)
{
    char text[64];
    // Counts 60 ticks as one second: 15 frames in 20 ticks give 15 * 60.0 / 20 = 45.0 fps. Zero
    // ticks give 0.0 instead of a division by zero.
    std::snprintf(text, sizeof text, "%2.1f fps", ticks == 0 ? 0.0 : frames * 60.0 / ticks);
    return text;
}

void CLibraryManager::UpdateFrameRate(int& frames, std::uint32_t now)
{
    // Unsigned subtraction stays right when the tick counter wraps: now = 5 and m_nLastTick =
    // 0xFFFFFFFB give 10.
    const std::uint32_t ticks = now - m_nLastTick;
    // Within the same tick the frames are left to add up for the next call.
    if (ticks == 0)
        return;
    m_pHost->SetFrameRateText(FrameRateText(frames, ticks));
    frames = 0;
    m_nLastTick = now;
}

// ---- Preview ----------------------------------------------------------------------------------

void CLibraryManager::PlayNothing()
{
    // Detaches the preview emitter from whatever library it was playing. RemoveAll empties only
    // the list of references; the templates stay with their folders. This has to run before a
    // folder, template or particle type that may be playing is deleted.
    if (m_pPreviewEmitter != nullptr)
    {
        m_pPreviewEmitter->Purge();
        m_pPreviewEmitter->m_pEmitterType = nullptr;
        m_pPreviewEmitter->m_arrEmitterTypes.RemoveAll();
        m_pPreviewEmitter->m_bSuperEmitter = 0;
    }
    m_pHost->PlayPreview(false);
}

void CLibraryManager::UpdatePreviewEmitter(bool browse)
{
    if (m_pPreviewEmitter == nullptr)
        return;
    // Chooses a source template, lends it to the preview emitter, copies the source emitter's
    // properties and keys, and sets which particle types play. Each path past this point ends in
    // PlayPreview, with false through PlayNothing when there is no source.
    CEmitter& e = *m_pPreviewEmitter;
    e.Purge();
    CEmitterGroup* folder = nullptr;
    int index = -1;
    if (!browse)
    {
        folder = Folder(m_left.folder);
        index = m_left.emitter;
    }
    else
    {
        // A browse folder row has emitter -1, which becomes 0, so choosing a folder plays its
        // first template.
        index = std::max(0, m_right.emitter);
        folder = Folder(m_right.folder, true);
        if (folder == nullptr || index >= folder->m_arrEmitterTypes.GetSize())
        {
            // The first browse folder that has a template; with none the preview plays nothing.
            folder = nullptr;
            // With folders of 0, 0 and 3 templates this stops at f = 2 and moves m_right to the
            // first template there, so later browse actions work on what is being played.
            for (int f = 0; f < m_appLibrary.m_arrBrowseEmitterGroups.GetSize(); ++f)
            {
                if (Folder(f, true)->m_arrEmitterTypes.GetSize() > 0)
                {
                    m_right = {f, 0, -1, -1};
                    folder = Folder(f, true);
                    index = 0;
                    break;
                }
            }
        }
    }
    CEmitterType* type = folder != nullptr ? folder->GetEmitterType(index) : nullptr;
    CEmitter* source = folder != nullptr ? folder->GetEmitter(index) : nullptr;
    if (type == nullptr || source == nullptr)
    {
        PlayNothing();
        return;
    }
    // The template is borrowed, not copied, which is why PlayNothing and the destructor take it
    // out again.
    e.m_pEmitterType = type;
    e.UpdateEmitterTypeArray(source);
    e.SetPropsEqual(source);
    e.SetDataKeysEqual(source, 0xFFFFF);
    e.AdjustPreviewShape(1.0f);
    e.m_bBrowse = browse ? 1 : 0;
    e.m_bInProject = 0;
    e.m_bPreview = 1;
    e.m_pLayer = m_pHost->PreviewLayer();
    const SLibSelection& sel = browse ? m_right : m_left;
    auto enable = [&](CEmitterType& t, bool on) {
        // The flags are written into the library's own particle types, since the preview shares
        // them. With three types and sel.particle = 1 they become 0, 1, 0; with -1 all three
        // follow on. Each update writes them anew, so an earlier choice does not linger in the
        // template played.
        for (int p = 0; p < t.m_arrParticleTypes.GetSize(); ++p)
            t.GetParticleType(p)->m_bEnabled = on && (sel.particle == -1 || sel.particle == p) ? 1 : 0;
    };
    if (!e.m_bSuperEmitter)
        enable(*type, true);
    else
    {
        // The super emitter uses one new seed for all three of its values. Each launched template
        // gets a first seed of its own and shares the other two with the super emitter.
        const std::uint32_t seed = Lv_NewSuperEmitterSeed(15021);
        e.m_nSeed = seed;
        e.SeedRand(seed, seed, seed);
        for (int k = 0; k < e.m_arrEmitterTypes.GetSize(); ++k)
        {
            auto* t = static_cast<CEmitterType*>(e.m_arrEmitterTypes[k]);
            t->SeedRand(Lv_NewSuperEmitterSeed(0xFFFF), seed, seed);
            // A selected free emitter silences the other launched templates by switching their
            // particle types off; they stay in the list.
            enable(*t, sel.freeEmitter == -1 || sel.freeEmitter == k);
        }
    }
    // The derived arrays are rebuilt after template, keys, seeds and enabled flags are in place,
    // so they are made from the final values. The free-emitter array is needed for a super emitter
    // only.
    e.RebuildSingleArray();
    e.RebuildAddTimeArray();
    if (e.m_bSuperEmitter)
        e.RebuildFEAddTimeArray();
    e.UpdateActivateFrame(0);
    m_pHost->PlayPreview(true);
}

// ---- Helpers ----------------------------------------------------------------------------------

void CLibraryManager::SetModified()
{
    // The flag lives in the host, which hands out a reference to it.
    m_pHost->LibraryModified() = 1;
}

CEmParticleType* CLibraryManager::MakeDefaultParticleType()
{
    auto* p = new CEmParticleType();
    // Points the constructor may have made are deleted first, so the result has exactly one white
    // colour point and one alpha point of 255. The shape is only referenced; it belongs to a
    // texture group of the library.
    Lv_DeleteObjects(p->m_arrColorPoints);
    Lv_DeleteObjects(p->m_arrAlphaPoints);
    p->m_arrColorPoints.Add(new CColorPoint(255, 255, 255));
    p->m_arrAlphaPoints.Add(new CAlphaPoint(255));
    // A library without shapes leaves the particle type without one.
    p->m_pShape = m_appLibrary.FindFirstTexture(-1);
    return p;
}

void CLibraryManager::MakeDefaultTemplate(CEmitterType*& type, CEmitter*& emitter)
{
    // Covers both constructions below. The caller owns the pair and has to add both to the same
    // folder, at the same index of the two arrays.
    StNotLoaded notLoaded;
    type = new CEmitterType();
    type->m_strName = "New Emitter";
    emitter = new CEmitter();
    emitter->m_pEmitterType = type;
    emitter->m_strName = type->m_strName;
    type->m_arrParticleTypes.Add(MakeDefaultParticleType());
    // The trailing parentheses set the bytes to zero, so without a default icon the thumbnail is
    // black rather than random memory.
    type->m_pThumbnail = new unsigned char[CEmitterType::kThumbnailBytes]();
    if (m_appLibrary.m_pDefaultIcon != nullptr)
        std::memcpy(type->m_pThumbnail, m_appLibrary.m_pDefaultIcon, CEmitterType::kThumbnailBytes);
}

bool CLibraryManager::ShapeUsedElsewhere(const CMultiTexture* shape,
                                         const std::set<const CEmParticleType*>& except)
{
    bool used = false;
    ForEachLibraryTemplate([&](CEmitterGroup& folder, int t) {
        CEmitterType* type = folder.GetEmitterType(t);
        // The !used test ends the search in this template and keeps the remaining templates from
        // running the loop at all. Without it a later particle type with another shape would set a
        // found use back to false.
        for (int p = 0; type != nullptr && p < type->m_arrParticleTypes.GetSize() && !used; ++p)
        {
            const CEmParticleType* pt = type->GetParticleType(p);
            // Particle types in except are about to be deleted but still in the library at this
            // moment, so they must not count as users.
            used = pt != nullptr && pt->m_pShape == shape && except.count(pt) == 0;
        }
    });
    return used;
}

std::vector<CEmitter*> CLibraryManager::Launchers(const CEmitterType* type,
                                                  const std::set<const CEmitter*>& except)
{
    std::vector<CEmitter*> out;
    // Gives the super emitters that have type in their list, in folder order. The return after the
    // first match enters each one once, even when it launches the same template several times.
    // Emitters in except are left out so that those being deleted too do not block the deletion.
    ForEachLibraryTemplate([&](CEmitterGroup& folder, int t) {
        CEmitter* e = folder.GetEmitter(t);
        if (e == nullptr || !e->m_bSuperEmitter || except.count(e) != 0)
            return;
        for (int k = 0; k < e->m_arrEmitterTypes.GetSize(); ++k)
        {
            if (e->m_arrEmitterTypes[k] == type)
            {
                out.push_back(e);
                return;
            }
        }
    });
    return out;
}

void CLibraryManager::ClampShapeSelection()
{
    const int groups = m_appLibrary.m_arrTextureGroups.GetSize();
    // The empty case is split off because std::clamp needs a lower bound no greater than the upper
    // one. With three groups a selection of 3 becomes 2, and -1 becomes 0.
    m_appLibrary.m_nSelTextureGroup =
        groups == 0 ? -1 : std::clamp(m_appLibrary.m_nSelTextureGroup, 0, groups - 1);
    if (m_appLibrary.m_nSelTextureGroup < 0)
    {
        m_appLibrary.m_nSelTexture = -1;
        return;
    }
    const int shapes =
        static_cast<CTextureGroup*>(m_appLibrary.m_arrTextureGroups[m_appLibrary.m_nSelTextureGroup])
            ->m_arrShapes.GetSize();
    m_appLibrary.m_nSelTexture = shapes == 0 ? -1 : std::clamp(m_appLibrary.m_nSelTexture, 0, shapes - 1);
}

void CLibraryManager::DeleteUnusedShapes(const std::set<CMultiTexture*>& shapes,
                                         const std::set<const CEmParticleType*>& leaving)
{
    bool any = false;
    // Being a set, shapes names a shape shared by several leaving particle types only once, so it
    // cannot be deleted twice. It may hold a null pointer, from a particle type without a shape.
    for (CMultiTexture* shape : shapes)
    {
        if (shape == nullptr || ShapeUsedElsewhere(shape, leaving))
            continue;
        int f = 0, s = 0;
        // A shape found in none of the library's groups is not deleted.
        if (!CTextureGroup::FindShape(m_appLibrary.m_arrTextureGroups, shape, f, s))
            continue;
        static_cast<CTextureGroup*>(m_appLibrary.m_arrTextureGroups[f])->m_arrShapes.RemoveAt(s);
        delete shape;
        any = true;
    }
    // The selection and the texture display are touched only when a shape really went.
    if (!any)
        return;
    ClampShapeSelection();
    m_pHost->RebuildTextures(false);
}

bool CLibraryManager::AskSaveFirst()
{
    // True means that loading may go on. An unchanged library passes without a question, and a No
    // passes while giving up the changes. After a Yes the result of the save decides, so a
    // cancelled or failed save also stops the load.
    return !m_pHost->LibraryModified() || !Yes("Library has changed.  Save before loading?") ||
           OnButtonSave();
}

// ---- Folders and clearing ---------------------------------------------------------------------

void CLibraryManager::OnButtonAddFolder()
{
    auto* folder = new CEmitterGroup();
    folder->m_strName = "New Folder";
    m_appLibrary.m_arrEmitterGroups.Add(folder);
    const int index = m_appLibrary.m_arrEmitterGroups.GetSize() - 1;
    m_appLibrary.m_nSelGroup = index;
    m_appLibrary.m_nSelEmitter = -1;
    m_appLibrary.m_nSelSubItem = -1;
    m_pHost->RebuildLeftTree(false);
    // Written after the rebuild, so the new folder is the selection that stands whatever the tree
    // selected meanwhile. An empty folder has nothing to play, hence PlayNothing next.
    m_left = {index, -1, -1, -1};
    PlayNothing();
    SetModified();
    UpdateButtons();
}

void CLibraryManager::OnButtonClear()
{
    m_pHost->StopPreview();
    // The preview is stopped before the question, so the refusal has to start it again.
    if (!Yes("Delete All Emitters in Library?"))
    {
        m_pHost->StartPreview();
        return;
    }
    PlayNothing();
    Lv_DeleteObjects(m_appLibrary.m_arrEmitterGroups);
    CMultiTexture* first = m_appLibrary.FindFirstTexture(-1);
    // The first shape is copied before its group is deleted, because the copy is all that survives
    // of the old shapes.
    CMultiTexture* kept = first != nullptr ? new CMultiTexture(first) : nullptr;
    Lv_DeleteObjects(m_appLibrary.m_arrTextureGroups);
    auto* shapes = new CTextureGroup();
    if (kept != nullptr)
        shapes->m_arrShapes.Add(kept);
    // The new group has to be in the library before MakeDefaultTemplate runs, since the default
    // particle type takes its shape from FindFirstTexture.
    m_appLibrary.m_arrTextureGroups.Add(shapes);
    m_appLibrary.m_nSelTextureGroup = 0;
    m_appLibrary.m_nSelTexture = kept != nullptr ? 0 : -1;
    m_pHost->RebuildTextures(false);

    auto* folder = new CEmitterGroup();
    folder->m_strName = "New Folder";
    CEmitterType* type = nullptr;
    CEmitter* emitter = nullptr;
    MakeDefaultTemplate(type, emitter);
    // Template and emitter go in as a pair, which gives both index 0, the index selected below.
    folder->m_arrEmitterTypes.Add(type);
    folder->m_arrEmitters.Add(emitter);
    m_appLibrary.m_arrEmitterGroups.Add(folder);

    m_appLibrary.m_nSelGroup = 0;
    m_appLibrary.m_nSelEmitter = 0;
    m_appLibrary.m_nSelSubItem = -1;
    m_pHost->RebuildLeftTree(true);
    m_left = {0, 0, -1, -1};
    UpdatePreviewEmitter(false);
    SetModified();
    UpdateButtons();
    m_pHost->StartPreview();
}

void CLibraryManager::OnButtonDelFolder()
{
    CEmitterGroup* folder = Folder(m_left.folder);
    if (folder == nullptr || m_appLibrary.m_arrEmitterGroups.GetSize() < 2)
        return;
    // A folder may go with its own super emitters, but not with a template that a super
    // emitter elsewhere launches.
    std::set<const CEmitter*> own;
    for (int t = 0; t < folder->m_arrEmitters.GetSize(); ++t)
        own.insert(folder->GetEmitter(t));
    for (int t = 0; t < folder->m_arrEmitterTypes.GetSize(); ++t)
    {
        // Passing the folder's own emitters as exceptions leaves only launchers that would survive
        // and keep a pointer to a deleted template.
        const std::vector<CEmitter*> launchers = Launchers(folder->GetEmitterType(t), own);
        if (!launchers.empty())
        {
            AfxMessageBox("This folder holds " + Quoted(folder->GetEmitterType(t)->m_strName) +
                              ", which the super emitter " +
                              Quoted(launchers.front()->m_pEmitterType->m_strName) +
                              " launches, so it cannot be deleted.",
                          kMsgBoxOKOnly);
            return;
        }
    }
    // The second question appears only after a Yes to the first; a No to either leaves everything
    // as it was.
    if (!Yes("Delete this Folder?") || !Yes("Are you sure?\n\n (All Emitters in it will be deleted too)"))
        return;
    // From here the folder goes for good, so the preview lets go of its templates first.
    PlayNothing();
    m_appLibrary.m_arrEmitterGroups.RemoveAt(m_left.folder);
    delete folder;
    // The next folder moves into the freed index and is selected; after the last one it is the new
    // last. Deleting index 2 of three folders gives min(2, 1) = 1, deleting index 0 gives 0.
    const int index = std::min(m_left.folder, m_appLibrary.m_arrEmitterGroups.GetSize() - 1);
    m_appLibrary.m_nSelGroup = index;
    m_appLibrary.m_nSelEmitter = -1;
    m_appLibrary.m_nSelSubItem = -1;
    m_left = {index, -1, -1, -1};
    AfterLeftEdit(true);
}

// ---- Deleting ---------------------------------------------------------------------------------

void CLibraryManager::OnButtonDelEmitter()
{
    const auto [folder, type, emitter] = LeftObjects();
    if (type == nullptr || emitter == nullptr)
        return;
    // The emitter itself is excepted, so a super emitter that lists its own template can still be
    // deleted.
    const std::vector<CEmitter*> launchers = Launchers(type, {emitter});
    if (!launchers.empty())
    {
        AfxMessageBox("The super emitter " + Quoted(launchers.front()->m_pEmitterType->m_strName) +
                          " launches " + Quoted(type->m_strName) + ", so it cannot be deleted.",
                      kMsgBoxOKOnly);
        return;
    }
    m_pHost->StopPreview();
    if (Yes("Delete this Emitter?"))
    {
        PlayNothing();
        std::set<CMultiTexture*> shapes;
        std::set<const CEmParticleType*> leaving;
        // Shapes and particle types are gathered while the template still exists. It also still
        // sits in its folder when the shapes are checked, so without the leaving set its own
        // particle types would keep their shapes alive.
        for (int p = 0; p < type->m_arrParticleTypes.GetSize(); ++p)
        {
            shapes.insert(type->GetParticleType(p)->m_pShape);
            leaving.insert(type->GetParticleType(p));
        }
        DeleteUnusedShapes(shapes, leaving);
        // Both arrays lose the same index; dropping only one would pair each later template with
        // the wrong emitter.
        folder->m_arrEmitterTypes.RemoveAt(m_left.emitter);
        folder->m_arrEmitters.RemoveAt(m_left.emitter);
        delete emitter;
        delete type;
        m_appLibrary.m_nSelGroup = m_left.folder;
        m_appLibrary.m_nSelEmitter = -1;
        m_appLibrary.m_nSelSubItem = -1;
        // The folder stays selected, without a template, so none is deleted by pressing the button
        // again.
        m_left = {m_left.folder, -1, -1, -1};
        AfterLeftEdit(false);
    }
    m_pHost->StartPreview();
}

void CLibraryManager::OnButtonDelParticleType()
{
    const SLeftObjects left = LeftObjects();
    CEmitterType* target = left.pType;
    CEmitter* emitter = left.pEmitter;
    // Below a free emitter the particle type belongs to the launched template. It is removed
    // there, and so for each super emitter that launches this template.
    if (m_left.freeEmitter != -1)
        target = emitter != nullptr && emitter->m_bSuperEmitter &&
                         m_left.freeEmitter < emitter->m_arrEmitterTypes.GetSize()
                     ? static_cast<CEmitterType*>(emitter->m_arrEmitterTypes[m_left.freeEmitter])
                     : nullptr;
    CEmParticleType* pt = target != nullptr ? target->GetParticleType(m_left.particle) : nullptr;
    // The last particle type of a template cannot be deleted; the handler checks this itself and
    // does not rely on the button state.
    if (pt == nullptr || target->m_arrParticleTypes.GetSize() < 2)
        return;
    m_pHost->StopPreview();
    if (Yes("Delete this Particle Type?"))
    {
        PlayNothing();
        // Has to come before the delete below, as it reads pt's shape and compares against pt
        // while it is still in the template.
        DeleteUnusedShapes({pt->m_pShape}, {pt});
        target->m_arrParticleTypes.RemoveAt(m_left.particle);
        delete pt;
        // Only the particle index is cleared, so the template or free emitter above it stays
        // selected and is what the preview plays next.
        m_left.particle = -1;
        m_appLibrary.m_nSelSubItem = -1;
        AfterLeftEdit(false, true);
    }
    m_pHost->StartPreview();
}

void CLibraryManager::OnButtonDelFreeEmitter()
{
    CEmitter* emitter = LeftObjects().pEmitter;
    const int fe = m_left.freeEmitter;
    // At least one launched template has to remain in a super emitter.
    if (emitter == nullptr || !emitter->m_bSuperEmitter || fe < 0 ||
        fe >= emitter->m_arrEmitterTypes.GetSize() || emitter->m_arrEmitterTypes.GetSize() < 2)
        return;
    m_pHost->StopPreview();
    if (Yes("Delete this Free Emitter Type?"))
    {
        PlayNothing();
        // The launched template belongs to its folder: only the reference goes.
        emitter->m_arrEmitterTypes.RemoveAt(fe);
        m_left.freeEmitter = -1;
        m_left.particle = -1;
        m_appLibrary.m_nSelSubItem = -1;
        AfterLeftEdit(false, true);
    }
    m_pHost->StartPreview();
}

// ---- Adding -----------------------------------------------------------------------------------

void CLibraryManager::OnButtonAddEmitter()
{
    CEmitterGroup* folder = Folder(m_left.folder);
    if (folder == nullptr)
        return;
    CEmitterType* type = nullptr;
    CEmitter* emitter = nullptr;
    CEmitterType* sourceType = folder->GetEmitterType(m_left.emitter);
    CEmitter* source = folder->GetEmitter(m_left.emitter);
    // With no template to copy, as on a folder row, a default one is made; otherwise the selected
    // one is duplicated.
    if (sourceType == nullptr || source == nullptr)
        MakeDefaultTemplate(type, emitter);
    else
    {
        emitter = NewLibraryEmitter();
        emitter->SetPropsEqual(source);
        emitter->SetDataKeysEqual(source, 0xFFFFF);
        type = new CEmitterType(sourceType, 0);
        emitter->m_pEmitterType = type;
        // The duplicate launches the same templates as its source.
        if (source->m_bSuperEmitter)
            emitter->UpdateEmitterTypeArray(source);
        // On the template row the duplicate keeps the name it was copied with. From a particle or
        // free-emitter row below it the template is duplicated too, but named "New Emitter".
        const bool templateRow = m_left.freeEmitter == -1 && m_left.particle == -1;
        if (!templateRow)
            type->m_strName = "New Emitter";
        // Taken after a possible renaming, so that emitter and template agree.
        emitter->m_strName = type->m_strName;
    }
    folder->m_arrEmitterTypes.Add(type);
    folder->m_arrEmitters.Add(emitter);
    AfterLeftEdit(false);
}

void CLibraryManager::OnButtonAddParticleType()
{
    const SLeftObjects left = LeftObjects();
    CEmitterType* target = left.pType;
    CEmitter* emitter = left.pEmitter;
    // New particle types for a super emitter go into a launched template: the selected one, or the
    // first when no free emitter is selected. Other super emitters that launch it get the addition
    // too.
    if (emitter != nullptr && emitter->m_bSuperEmitter)
    {
        const int fe = m_left.freeEmitter == -1 ? 0 : m_left.freeEmitter;
        target = fe < emitter->m_arrEmitterTypes.GetSize()
                     ? static_cast<CEmitterType*>(emitter->m_arrEmitterTypes[fe])
                     : nullptr;
    }
    if (target == nullptr)
        return;
    m_pHost->StopPreview();
    // The array about to grow may be the one playing, so the preview is detached first;
    // AfterLeftEdit then fills it again.
    PlayNothing();
    CEmParticleType* selected = target->GetParticleType(m_left.particle);
    // A selected particle type is duplicated, otherwise a default one is added. The template owns
    // either.
    target->m_arrParticleTypes.Add(selected != nullptr ? new CEmParticleType(selected, 0)
                                                       : MakeDefaultParticleType());
    AfterLeftEdit(false, true);
    m_pHost->StartPreview();
}

void CLibraryManager::AdoptShapes(CEmitterType& copy, bool& shapesAdded)
{
    // Points each particle type of the copy at a shape of the current library: one that is already
    // there, or else a new copy. A pointer left into the browse library would dangle once
    // DeleteBrowseData runs.
    for (int p = 0; p < copy.m_arrParticleTypes.GetSize(); ++p)
    {
        CEmParticleType* pt = copy.GetParticleType(p);
        if (pt == nullptr || pt->m_pShape == nullptr)
            continue;
        int f = 0, s = 0;
        if (m_appLibrary.GlobalTextureExists(pt->m_pShape, f, s))
        {
            pt->m_pShape = CTextureGroup::ShapeAt(m_appLibrary.m_arrTextureGroups, f, s);
            continue;
        }
        if (m_appLibrary.m_arrTextureGroups.GetSize() == 0)
            m_appLibrary.m_arrTextureGroups.Add(new CTextureGroup());
        // A new shape goes into the selected texture group, or into group 0 when the selection is
        // out of range; the lines above make sure that group exists.
        int group = m_appLibrary.m_nSelTextureGroup;
        if (group < 0 || group >= m_appLibrary.m_arrTextureGroups.GetSize())
            group = 0;
        auto* shape = new CMultiTexture(pt->m_pShape);
        static_cast<CTextureGroup*>(m_appLibrary.m_arrTextureGroups[group])->m_arrShapes.Add(shape);
        pt->m_pShape = shape;
        // Set but never cleared here, so one flag can gather the result over many templates.
        shapesAdded = true;
    }
}

CEmitterType* CLibraryManager::CopyFromBrowse(CEmitterType* source, CEmitter* sourceEmitter,
                                              CEmitterGroup& target,
                                              std::vector<std::pair<CEmitterType*, CEmitterType*>>& copied,
                                              bool& shapesAdded)
{
    // Makes the template and its emitter, adds both to target, which then owns them, and notes
    // source and copy in copied. A launched template arrives without an emitter and gets a plain
    // one under its name. What a super emitter launches is left to OnButtonAdd.
    auto* type = new CEmitterType(source, 0);
    AdoptShapes(*type, shapesAdded);
    CEmitter* emitter = NewLibraryEmitter();
    if (sourceEmitter != nullptr)
    {
        emitter->SetPropsEqual(sourceEmitter);
        emitter->SetDataKeysEqual(sourceEmitter, 0xFFFFF);
        emitter->AdjustPreviewShape(1.0f);
    }
    else
    {
        emitter->m_strName = type->m_strName;
        emitter->m_bSuperEmitter = 0;
    }
    emitter->m_pEmitterType = type;
    target.m_arrEmitterTypes.Add(type);
    target.m_arrEmitters.Add(emitter);
    copied.emplace_back(source, type);
    return type;
}

void CLibraryManager::OnButtonAdd()
{
    CEmitterGroup* from = Folder(m_right.folder, true);
    if (from == nullptr)
        return;
    std::vector<int> sources;
    // A browse folder row means the whole folder, so all its template indices are gathered; a
    // template row gives just its own.
    if (m_right.emitter == -1)
        for (int t = 0; t < from->m_arrEmitterTypes.GetSize(); ++t)
            sources.push_back(t);
    else if (m_right.emitter < from->m_arrEmitterTypes.GetSize())
        sources.push_back(m_right.emitter);
    // An empty browse folder may still be added, as an empty folder; only a template index out of
    // range ends here.
    if (sources.empty() && m_right.emitter != -1)
        return;
    m_pHost->StopPreview();
    CEmitterGroup* target = m_right.emitter == -1 ? nullptr : Folder(m_left.folder);
    if (target == nullptr)
    {
        // A whole folder, or one template with no left folder to take it: a new folder named
        // after the browse folder.
        target = new CEmitterGroup();
        target->m_strName = from->m_strName;
        m_appLibrary.m_arrEmitterGroups.Add(target);
        m_left = {m_appLibrary.m_arrEmitterGroups.GetSize() - 1, -1, -1, -1};
    }
    bool shapesAdded = false;
    std::vector<std::pair<CEmitterType*, CEmitterType*>> copied;
    std::vector<std::pair<CEmitter*, CEmitter*>> supers; // browse emitter, its copy
    for (int t : sources)
    {
        CopyFromBrowse(from->GetEmitterType(t), from->GetEmitter(t), *target, copied, shapesAdded);
        // CopyFromBrowse has just appended, so the copy is the last emitter in target. Launching
        // lists wait for the next loop, when the templates chosen have their copies.
        if (from->GetEmitter(t) != nullptr && from->GetEmitter(t)->m_bSuperEmitter)
            supers.emplace_back(
                from->GetEmitter(t),
                static_cast<CEmitter*>(target->m_arrEmitters[target->m_arrEmitters.GetSize() - 1]));
    }
    // What a copied super emitter launches comes along into the same folder, each template
    // once, so that no copy points into the browse library.
    for (auto& [browseEmitter, copy] : supers)
    {
        copy->m_arrEmitterTypes.RemoveAll();
        for (int k = 0; k < browseEmitter->m_arrEmitterTypes.GetSize(); ++k)
        {
            auto* launched = static_cast<CEmitterType*>(browseEmitter->m_arrEmitterTypes[k]);
            // If the folder holds A and a super emitter S launching A and B, the first loop copies
            // A and S. Here A is found in copied and B is copied now, so target ends with A, S, B
            // and S launches the two copies. CopyFromBrowse may move the contents of copied, so
            // found must not be used after it.
            auto found = std::find_if(copied.begin(), copied.end(),
                                      [&](const auto& p) { return p.first == launched; });
            CEmitterType* mine = found != copied.end()
                                     ? found->second
                                     : CopyFromBrowse(launched, nullptr, *target, copied, shapesAdded);
            copy->m_arrEmitterTypes.Add(mine);
        }
    }
    if (shapesAdded)
        m_pHost->RebuildTextures(false);
    AfterLeftEdit(false);
    m_pHost->StartPreview();
}

// ---- Loading and saving -----------------------------------------------------------------------

bool CLibraryManager::ReadBrowseFile(const std::string& path)
{
    m_pHost->StopPreview();
    // The preview may be playing a template of the browse library that goes now.
    PlayNothing();
    // Remembered even if reading fails, as OnButtonMakeCurrent loads from this path later.
    m_strSelectedPath = path;
    m_appLibrary.DeleteBrowseData();
    std::string failure;
    try
    {
        // A result of 0 means the file could not be opened; a file that opens but cannot be read
        // throws, and its cause goes into the message.
        if (m_appLibrary.LoadBrowseLibrary(path.c_str()) == 0)
            failure = ReadFailure(path, {});
    }
    catch (const CLvArchiveException& e)
    {
        failure = ReadFailure(path, Lv_ArchiveFailureText(e.m_cause));
    }
    m_bBrowseLoaded = failure.empty() ? 1 : 0;
    // A first guess: if folder 0 has no template, UpdatePreviewEmitter moves the selection to the
    // first folder that has one.
    m_right = {0, 0, -1, -1};
    m_pHost->RebuildRightTree();
    UpdatePreviewEmitter(true);
    m_pHost->RebuildTextures(true);
    m_pHost->SetCaption(true, std::filesystem::path(path).filename().string());
    m_pHost->StartPreview();
    UpdateButtons();
    // Shown last, when trees, preview and buttons already match the failed load.
    if (!failure.empty())
        AfxMessageBox(failure, kMsgBoxOKOnly);
    return failure.empty();
}

bool CLibraryManager::DoLoad(const std::string& path)
{
    // The preview lets go of the current library before it may be replaced.
    PlayNothing();
    std::string failure;
    try
    {
        if (m_appLibrary.LoadLibrary(path.c_str()) == 0)
            failure = ReadFailure(path, {});
    }
    catch (const CLvArchiveException& e)
    {
        failure = ReadFailure(path, Lv_ArchiveFailureText(e.m_cause));
    }
    // On failure the preview, detached above, is filled again from m_left, and selection, caption
    // and modified flag are left alone.
    if (!failure.empty())
    {
        AfxMessageBox(failure, kMsgBoxOKOnly);
        UpdatePreviewEmitter(false);
        return false;
    }
    int lastFolder = -1;
    // Keeps the last folder that has a template: counts of 2, 0, 1, 0 give 2. Without any it stays
    // -1, and so does the emitter index. The shape groups below are chosen the same way.
    for (int f = 0; f < m_appLibrary.m_arrEmitterGroups.GetSize(); ++f)
        if (Folder(f)->m_arrEmitterTypes.GetSize() > 0)
            lastFolder = f;
    m_appLibrary.m_nSelGroup = lastFolder;
    m_appLibrary.m_nSelEmitter = lastFolder >= 0 ? 0 : -1;
    m_appLibrary.m_nSelSubItem = -1;
    m_left = {lastFolder, m_appLibrary.m_nSelEmitter, -1, -1};
    int lastShapes = -1;
    for (int g = 0; g < m_appLibrary.m_arrTextureGroups.GetSize(); ++g)
        if (static_cast<CTextureGroup*>(m_appLibrary.m_arrTextureGroups[g])->m_arrShapes.GetSize() > 0)
            lastShapes = g;
    m_appLibrary.m_nSelTextureGroup = lastShapes;
    m_appLibrary.m_nSelTexture = lastShapes >= 0 ? 0 : -1;
    m_pHost->RebuildTextures(false);
    m_pHost->RebuildLeftTree(true);
    m_pHost->SelectLeftItem(0, 0, -1, -1);
    m_pHost->SetCaption(false, std::string(m_appLibrary.m_strLibraryName));
    // Cleared after the rebuilds and the selection, so the fresh library starts as unchanged.
    m_pHost->LibraryModified() = 0;
    UpdateButtons();
    return true;
}

void CLibraryManager::OnButtonLoad()
{
    if (!AskSaveFirst())
        return;
    m_pHost->StopPreview();
    std::string path;
    if (ChooseLibraryFile(std::string(m_appLibrary.m_strLibraryFolder), path))
    {
        // Set before DoLoad, which uses m_left for the preview when the load fails.
        m_left = {0, 0, -1, -1};
        DoLoad(path);
        // A successful DoLoad leaves the preview detached, so it has to be filled here before it
        // starts.
        UpdatePreviewEmitter(false);
    }
    m_pHost->StartPreview();
}

void CLibraryManager::OnButtonMakeCurrent()
{
    // Empty until a browse file has been chosen. The file is read again as the current library; no
    // browse objects are moved over.
    if (m_strSelectedPath.empty())
        return;
    if (!AskSaveFirst())
        return;
    m_pHost->StopPreview();
    DoLoad(m_strSelectedPath);
    UpdatePreviewEmitter(false);
    m_pHost->StartPreview();
}

bool CLibraryManager::OnButtonSave()
{
    bool saved = false;
    m_pHost->StopPreview();
    const auto designate = sm_fileDialogs.pfnDesignateLibrary;
    std::string path;
    // No installed dialog is treated like a cancelled one: nothing is saved and the result is
    // false.
    if (designate != nullptr && designate(std::string(m_appLibrary.m_strLibraryFolder),
                                          std::string(m_appLibrary.m_strLibraryName), path))
    {
        // A failed save was reported by the library and leaves the library as it was.
        if (m_appLibrary.SaveLibrary(path.c_str()))
        {
            // "/libs/fire.lv3" gives the name "fire.lv3" and the folder "/libs/", its slash kept.
            // A path without a slash is all name and leaves the folder empty.
            const std::size_t slash = path.find_last_of('/');
            m_appLibrary.m_strLibraryName = path.substr(slash == std::string::npos ? 0 : slash + 1).c_str();
            m_appLibrary.m_strLibraryFolder =
                slash == std::string::npos ? "" : path.substr(0, slash + 1).c_str();
            m_pHost->SetCaption(false, std::string(m_appLibrary.m_strLibraryName));
            m_pHost->LibraryModified() = 0;
            saved = true;
        }
    }
    m_pHost->StartPreview();
    return saved;
}

void CLibraryManager::OnButtonAddPath()
{
    m_pHost->StopPreview();
    std::string path;
    if (ChooseLibraryFile({}, path))
    {
        const std::size_t slash = path.find_last_of('/');
        // The user picks a file and its folder is added, without the closing slash: "/libs/a.lv3"
        // gives "/libs". The minimum length of 1 keeps the root, so "/a.lv3" gives "/", and a bare
        // file name gives ".".
        const std::string folder =
            slash == std::string::npos ? std::string(".") : path.substr(0, std::max<std::size_t>(slash, 1));
        m_appSettings.m_arrLibraryFolders.Add(CLvString(folder.c_str()));
        m_pHost->RebuildPathList();
    }
    m_pHost->StartPreview();
}

void CLibraryManager::OnButtonRemovePath()
{
    // Row flag and index come from the last selection in the file list, so the index is checked
    // against the current list before use.
    if (!m_bPathRow || m_nPathIndex < 0 || m_nPathIndex >= m_appSettings.m_arrLibraryFolders.GetSize())
        return;
    const std::string folder(static_cast<const char*>(m_appSettings.m_arrLibraryFolders[m_nPathIndex]));
    if (!Yes("Remove the library path:\n" + folder + "\nfrom the library manager list?"))
        return;
    m_appSettings.m_arrLibraryFolders.RemoveAt(m_nPathIndex);
    // Cleared so that pressing the button again does nothing until another folder row is chosen.
    m_nPathIndex = -1;
    m_bPathRow = 0;
    m_pHost->RebuildPathList();
    UpdateButtons();
}

bool CLibraryManager::MayCancel()
{
    // Worked out anew on each call, so an earlier refusal does not hold the window open. An
    // unchanged library closes without a question; with changes only a Yes lets it go.
    m_bKeepOpen = 0;
    if (m_pHost->LibraryModified() && !Yes("Really want to exit without saving changes?"))
        m_bKeepOpen = 1;
    return m_bKeepOpen == 0;
}
