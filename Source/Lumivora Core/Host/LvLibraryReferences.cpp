/*
 * Gathers the addresses of what both libraries own into one set, then walks emitters and templates
 * and writes a line of text for each pointer found in that set. Lv_FindStrayTemplates builds the
 * set once and passes it to Lv_FindLibraryReferences for stage emitters and undo copies alike,
 * adding its own checks against the project's template list. The set must be built while the
 * libraries are alive, since building it walks their folders; after that, membership is decided by
 * address alone.
 */
#include "LvLibraryReferences.h"

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CSingle.h"
#include "CTextureGroup.h"

namespace
{
// Library emitters go in by address only; what they name in turn is not walked. Particle types and
// emitters are inserted without a null test, which Lv_LibraryObjects makes up for at the end.
void AddFolders(const CLvObArray& folders, std::unordered_set<const void*>& out)
{
    for (int f = 0; f < folders.GetSize(); ++f)
    {
        const auto* folder = static_cast<const CEmitterGroup*>(folders[f]);
        if (folder == nullptr)
            continue;
        for (int t = 0; t < folder->m_arrEmitterTypes.GetSize(); ++t)
        {
            const CEmitterType* type = folder->GetEmitterType(t);
            if (type == nullptr)
                continue;
            out.insert(type);
            for (int p = 0; p < type->m_arrParticleTypes.GetSize(); ++p)
                out.insert(type->GetParticleType(p));
        }
        for (int e = 0; e < folder->m_arrEmitters.GetSize(); ++e)
            out.insert(folder->m_arrEmitters[e]);
    }
}

void AddShapes(const CLvObArray& groups, std::unordered_set<const void*>& out)
{
    for (int g = 0; g < groups.GetSize(); ++g)
        if (const auto* group = static_cast<const CTextureGroup*>(groups[g]))
            for (int s = 0; s < group->m_arrShapes.GetSize(); ++s)
                out.insert(group->m_arrShapes[s]);
}

// Compares addresses, not contents, so an equal copy of a listed template does not count as
// contained.
bool Contains(const CLvObArray& list, const void* item)
{
    for (int i = 0; i < list.GetSize(); ++i)
        if (list[i] == item)
            return true;
    return false;
}

// The templates an emitter names: its own, then the ones it launches.
std::vector<const CEmitterType*> NamedTemplates(const CEmitter& e)
{
    // The emitter's own template takes slot 0 even when null, so launched template n is at n + 1
    // and callers must skip nulls.
    std::vector<const CEmitterType*> types{e.m_pEmitterType};
    for (int i = 0; i < e.m_arrEmitterTypes.GetSize(); ++i)
        types.push_back(static_cast<const CEmitterType*>(e.m_arrEmitterTypes[i]));
    return types;
}

std::string Named(const char* what, const CLvString& name)
{
    return std::string(what) + " \"" + static_cast<const char*>(name) + "\"";
}

// The shapes of a template that is not the library's: a line for each that is.
void FindLibraryShapes(const CEmitterType& type, const std::unordered_set<const void*>& library,
                       const std::string& who, std::vector<std::string>& found)
{
    for (int p = 0; p < type.m_arrParticleTypes.GetSize(); ++p)
    {
        const CEmParticleType* pt = type.GetParticleType(p);
        if (pt == nullptr)
            continue;
        // Tested before m_pShape is read, so a library particle type is reported without being
        // followed, and its shape gets no second line.
        if (library.contains(pt))
            found.push_back(who + ": particle type " + std::to_string(p) + " is the library's");
        else if (pt->m_pShape != nullptr && library.contains(pt->m_pShape))
            found.push_back(who + ": particle type " + std::to_string(p) + " draws with a library shape");
    }
}
} // namespace

std::unordered_set<const void*> Lv_LibraryObjects(const CLvGlobal& g)
{
    std::unordered_set<const void*> out;
    AddFolders(g.m_arrEmitterGroups, out);
    AddFolders(g.m_arrBrowseEmitterGroups, out);
    AddShapes(g.m_arrTextureGroups, out);
    AddShapes(g.m_arrBrowseTextureGroups, out);
    // Empty slots in the folders may have put null in the set. Without this, a single-particle
    // record or free emitter with a null type would be reported as pointing into the library, as
    // those checks do no null test of the type.
    out.erase(nullptr);
    return out;
}

// Adds to found without clearing it, so results for several emitters can be collected in one list.
void Lv_FindLibraryReferences(const CEmitter& emitter, const std::unordered_set<const void*>& library,
                              const std::string& who, std::vector<std::string>& found)
{
    const std::vector<const CEmitterType*> types = NamedTemplates(emitter);
    for (size_t i = 0; i < types.size(); ++i)
    {
        const CEmitterType* type = types[i];
        if (type == nullptr)
            continue;
        // Slot 1 is the first launched template, so i = 1 reads "launched template 0", matching
        // its index in m_arrEmitterTypes.
        const std::string which =
            i == 0 ? who + ": its template" : who + ": launched template " + std::to_string(i - 1);
        // Only a template outside the library is opened to look at its particle types; a library
        // one gets a single line.
        if (library.contains(type))
            found.push_back(which + " is the library's");
        else
            FindLibraryShapes(*type, library, which, found);
    }
    for (int i = 0; i < emitter.m_arrSingles.GetSize(); ++i)
    {
        const auto* single = static_cast<const CSingle*>(emitter.m_arrSingles[i]);
        if (single != nullptr && library.contains(single->m_pType))
            found.push_back(who + ": its single-particle record " + std::to_string(i) +
                            " names a library particle type");
    }
    for (int f = 0; f < emitter.m_arrFreeEmitters.GetSize(); ++f)
    {
        // Only the free emitter's own template is compared; its launched templates, records and
        // further free emitters are not visited.
        const auto* free = static_cast<const CEmitter*>(emitter.m_arrFreeEmitters[f]);
        if (free != nullptr && library.contains(free->m_pEmitterType))
            found.push_back(who + ": free emitter " + std::to_string(f) + " flies with a library template");
    }
}

std::vector<std::string> Lv_FindStrayTemplates(const CLvGlobal& g, const CLvObArray& layers)
{
    const std::unordered_set<const void*> library = Lv_LibraryObjects(g);
    std::vector<std::string> found;
    for (int t = 0; t < g.m_arrProjEmitterTypes.GetSize(); ++t)
    {
        const auto* type = static_cast<const CEmitterType*>(g.m_arrProjEmitterTypes[t]);
        if (type == nullptr)
            continue;
        // The empty first argument leaves just the space and the quoted name, as in: project
        // template 2 "Smoke".
        const std::string who = "project template " + std::to_string(t) + Named("", type->m_strName);
        if (library.contains(type))
            found.push_back(who + " is the library's");
        else
            FindLibraryShapes(*type, library, who, found);
    }
    for (int l = 0; l < layers.GetSize(); ++l)
    {
        const auto* layer = static_cast<const CLayer*>(layers[l]);
        for (int e = 0; layer != nullptr && e < layer->m_arrEmitters.GetSize(); ++e)
        {
            const auto* emitter = static_cast<const CEmitter*>(layer->m_arrEmitters[e]);
            const std::string who = "layer " + std::to_string(l) + " " + Named("emitter", emitter->m_strName);
            // Library templates are passed over here because Lv_FindLibraryReferences below
            // reports them; otherwise one pointer would give two lines. A template named twice by
            // the emitter does give a line each time.
            for (const CEmitterType* type : NamedTemplates(*emitter))
                if (type != nullptr && !library.contains(type) && !Contains(g.m_arrProjEmitterTypes, type))
                    found.push_back(who + ": names a template that is not the project's");
            Lv_FindLibraryReferences(*emitter, library, who, found);
        }
    }
    for (int c = 0; c < g.m_arrUndoEmitters.GetSize(); ++c)
    {
        const auto* copy = static_cast<const CEmitter*>(g.m_arrUndoEmitters[c]);
        if (copy == nullptr)
            continue;
        const std::string who = "undo copy " + std::to_string(c) + " " + Named("of", copy->m_strName);
        // The reverse of the stage rule: a stage emitter must name templates in the project's
        // list, an undo copy must name none of them.
        for (const CEmitterType* type : NamedTemplates(*copy))
            if (type != nullptr && Contains(g.m_arrProjEmitterTypes, type))
                found.push_back(who + ": names a project template instead of its own copy");
        Lv_FindLibraryReferences(*copy, library, who, found);
    }
    return found;
}
