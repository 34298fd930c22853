/*
 * Moves emitters between the stage and the emitter library by copying, so neither side ends up
 * holding the other's emitters or templates. Both interactive entry points resolve the current
 * selection first, then ask through callbacks, and copy or delete nothing until the required
 * answers are in. Towards the library, a template and its emitter are added as a pair at the same
 * folder index, and the template's shapes are matched to library shapes. Towards the stage, a new
 * emitter is assembled from the library's data, overlaid with what the old one keeps, and swapped
 * in between a before and an after undo record.
 */
#include "CStageLibraryExchange.h"

#include "CEPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CStageModel.h"
#include "CTextureGroup.h"
#include "CUndoBuffer.h"
#include "LvUiTypes.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// The range check covers an index of -1 as well as a stale one past the end. The cast is
// unchecked, so T must be the type the list really holds.
template <class T>
T* At(const CLvObArray& list, int i)
{
    return i >= 0 && i < list.GetSize() ? static_cast<T*>(list[i]) : nullptr;
}

// Every particle type of type pointed at a library shape: an equal one the library holds, or
// a copy put into the current shape folder. True when a copy was made.
bool FitShapesToLibrary(CLvGlobal& app, CEmitterType& type)
{
    bool added = false;
    for (int i = 0; i < type.m_arrParticleTypes.GetSize(); ++i)
    {
        CEmParticleType* pt = type.GetParticleType(i);
        if (pt == nullptr || pt->m_pShape == nullptr)
            continue;
        int folder = -1, index = -1;
        // The indices found are resolved again through ShapeAt; if that gives null, the code falls
        // through to making a copy.
        if (app.GlobalTextureExists(pt->m_pShape, folder, index))
        {
            if (CMultiTexture* shape = CTextureGroup::ShapeAt(app.m_arrTextureGroups, folder, index))
            {
                pt->m_pShape = shape;
                continue;
            }
        }
        // A library without shape folders gets one, or the copy would belong to nothing.
        if (app.m_arrTextureGroups.GetSize() == 0)
            app.m_arrTextureGroups.Add(new CTextureGroup);
        // The remembered folder may be -1 or past the end: with three folders, -1 gives 0 and 5
        // gives 2. The folder made above keeps the upper bound from dropping below 0, which
        // std::clamp requires.
        const int target = std::clamp(app.m_nSelTextureGroup, 0, app.m_arrTextureGroups.GetSize() - 1);
        auto* copy = new CMultiTexture(pt->m_pShape);
        // Added inside the loop, so the lookup for the next particle type already runs against a
        // library that holds this copy.
        At<CTextureGroup>(app.m_arrTextureGroups, target)->m_arrShapes.Add(copy);
        pt->m_pShape = copy;
        added = true;
    }
    return added;
}

} // namespace

CEmitterType* Lv_ProjectTemplateCopy(CLvGlobal& app, CEmitterType* type)
{
    auto* copy = new CEmitterType(type, 0);
    app.m_arrProjEmitterTypes.Add(copy);
    // The ID is the copy's index in the project list, so it can be set only after the Add: the
    // first template gets 0.
    copy->m_nID = static_cast<uint32_t>(app.m_arrProjEmitterTypes.GetSize() - 1);
    app.AdjustLocalTextures(copy);
    return copy;
}

// With own A and launched A, B, A, two copies are made and the list becomes A', B', A'. A null
// entry stays null in its place, so positions match the source list. launched must not be the
// emitter's own list, which is emptied before it is read.
void Lv_GiveProjectTemplates(CLvGlobal& app, CEmitter& emitter, CEmitterType* own, const CLvObArray* launched)
{
    std::vector<std::pair<CEmitterType*, CEmitterType*>> copied;
    const auto copyOf = [&](CEmitterType* type) -> CEmitterType* {
        if (type == nullptr)
            return nullptr;
        for (const auto& [from, to] : copied)
            if (from == type)
                return to;
        copied.emplace_back(type, Lv_ProjectTemplateCopy(app, type));
        return copied.back().second;
    };
    emitter.m_pEmitterType = copyOf(own);
    emitter.m_arrEmitterTypes.RemoveAll();
    for (int i = 0; launched != nullptr && i < launched->GetSize(); ++i)
        emitter.m_arrEmitterTypes.Add(copyOf(static_cast<CEmitterType*>((*launched)[i])));
}

// A folder's emitters and templates are read with one shared index, which is why code adding to a
// folder must add to both lists.
SLibrarySelection SLibrarySelection::Of(CLvGlobal& app, CStageModel& stage)
{
    SLibrarySelection s;
    if (auto* folder = At<CEmitterGroup>(app.m_arrEmitterGroups, app.m_nSelGroup))
    {
        s.pLibraryEmitter = folder->GetEmitter(app.m_nSelEmitter);
        s.pLibraryTemplate = folder->GetEmitterType(app.m_nSelEmitter);
    }
    s.pLayer = stage.GetCurrentLayer();
    // The layer keeps its own selected index, which counts only while the stage has a current
    // emitter.
    if (s.pLayer != nullptr && stage.m_nCurEmitter != -1)
    {
        s.pStageEmitter = At<CEmitter>(s.pLayer->m_arrEmitters, s.pLayer->m_nSelEmitter);
        s.nStageIndex = s.pStageEmitter != nullptr ? s.pLayer->m_nSelEmitter : -1;
    }
    return s;
}

SAddToLibraryResult Lv_AddStageEmitterToLibrary(CLvGlobal& app, CStageModel& stage,
                                                const SLibraryExchangeAsk& ask)
{
    const SLibrarySelection sel = SLibrarySelection::Of(app, stage);
    CEmitter* e = sel.pStageEmitter;
    // Checked before the name is asked for, so no dialog appears when there is nothing to add or
    // no folder to take it.
    if (e == nullptr || At<CEmitterGroup>(app.m_arrEmitterGroups, app.m_nSelGroup) == nullptr)
        return {};
    CLvString name = e->m_pEmitterType != nullptr ? e->m_pEmitterType->m_strName : CLvString("unnamed");
    // An unset callback counts as Cancel.
    if (!ask.libraryName || !ask.libraryName(name))
        return {};
    return Lv_AddEmitterToLibrary(app, *e, name, app.m_nSelGroup);
}

SAddToLibraryResult Lv_AddEmitterToLibrary(CLvGlobal& app, CEmitter& emitter, const CLvString& name,
                                           int folderIndex)
{
    SAddToLibraryResult result;
    auto* folder = At<CEmitterGroup>(app.m_arrEmitterGroups, folderIndex);
    CEmitter* e = &emitter;
    if (folder == nullptr)
        return result;

    // A template without a library emitter beside it would break the folder's pairing.
    auto addPair = [&](CEmitterType* source) {
        auto* type = new CEmitterType(source, 0);
        folder->m_arrEmitterTypes.Add(type);
        auto* libraryEmitter = new CEmitter;
        folder->m_arrEmitters.Add(libraryEmitter);
        libraryEmitter->m_pEmitterType = type;
        // The call stands left of the || so that it runs for each template; the other way round,
        // shapes would stop being fitted after the first copy.
        result.bShapesAdded = FitShapesToLibrary(app, *type) || result.bShapesAdded;
        return std::make_pair(type, libraryEmitter);
    };

    CEmitterType* source = e->m_pEmitterType;
    // An emitter without a template of its own lends its first launched one to the main library
    // entry.
    if (source == nullptr && e->m_arrEmitterTypes.GetSize() > 0)
        source = static_cast<CEmitterType*>(e->m_arrEmitterTypes[0]);
    if (source == nullptr)
        return result;
    auto [type, b] = addPair(source);
    type->m_strName = name;
    // Own template S with list A, B gives three pairs: S under the new name, then A and B under
    // their own. Without S, A is added twice, once as the named main entry and once for the list.
    // Repeated list entries are not merged here.
    if (e->m_bSuperEmitter)
    {
        // Each template of the list is the folder's too (with a library emitter of its own),
        // so the library owns and stores it; the super emitter's list only refers to it.
        for (int i = 0; i < e->m_arrEmitterTypes.GetSize(); ++i)
            b->m_arrEmitterTypes.Add(addPair(static_cast<CEmitterType*>(e->m_arrEmitterTypes[i])).first);
    }
    b->SetPropsEqual(e);
    b->SetDataKeysEqual(e, kEmCopyAll);
    b->m_bSelected = 0;
    b->AdjustPreviewShape(1.0f);
    b->AdjustToFrame0();
    b->ClearMaskData();
    result.bAdded = true;
    return result;
}

std::string Lv_ReplaceQuestion(const char* stageName, const char* libraryName)
{
    return std::string("Replace emitter:   ") + stageName + "\r\rwith library emitter:   " + libraryName +
           " ?";
}

CEmitter* Lv_ReplaceStageEmitter(CUndoBuffer& undo, const SLibraryExchangeAsk& ask)
{
    CLvGlobal& app = undo.m_app;
    CStageModel& stage = undo.m_stage;
    const SLibrarySelection sel = SLibrarySelection::Of(app, stage);
    if (sel.pLibraryEmitter == nullptr || sel.pLibraryTemplate == nullptr || sel.pStageEmitter == nullptr)
        return nullptr;
    CLayer& layer = *sel.pLayer;
    CEmitter* e = sel.pStageEmitter;
    CEmitter* b = sel.pLibraryEmitter;
    CEmitterType* s = sel.pLibraryTemplate;
    const int index = sel.nStageIndex;
    // The destructor runs at each return below, cancelled ones included, so the layer's check also
    // follows the finished swap.
    struct StCheckColour
    {
        CLayer& layer;
        ~StCheckColour() { layer.CheckUsesGetColorParticles(); }
    } checkColour{layer};

    if (!ask.confirm || !ask.confirm(Lv_ReplaceQuestion(e->m_strName, s->m_strName)))
        return nullptr;
    if (!ask.replaceOptions || !ask.replaceOptions(e->m_nShape, e->m_bCircle != 0))
        return nullptr;
    // Read only after the options dialog, which stores its choice there.
    const auto mask = static_cast<unsigned>(app.m_nReplaceMask);
    const CLvString stepName(LvUndoNames::kReplaceEmitter);
    // The flag is raised just while the record is taken, here and again for the after record.
    e->m_bTreeChanged = 1;
    undo.SaveEmitterForUndo(e, kUndoEmitterBefore, index, 1, stepName);
    e->m_bTreeChanged = 0;

    undo.m_host.MakeGLContextCurrent();
    auto* n = new CEmitter(CEmitter::kNoTemplate);
    n->m_bInProject = 1;
    n->m_pLayer = &layer;
    n->m_pApp = &app;
    // This writes to the library's own template, before the project copy is made from it.
    for (int i = 0; i < s->m_arrParticleTypes.GetSize(); ++i)
        s->GetParticleType(i)->m_bEnabled = 1;
    n->SetPropsEqual(b);
    n->SetDataKeysEqual(b, kEmCopyAll);
    // A super emitter draws with its own template too: a copy, not the library's.
    Lv_GiveProjectTemplates(app, *n, s, b->m_bSuperEmitter ? &b->m_arrEmitterTypes : nullptr);

    // The stage emitter's properties are laid over the library's next, so the library's tint and
    // super flag are put aside to be restored.
    const int tintR = n->m_nTintR, tintG = n->m_nTintG, tintB = n->m_nTintB;
    const int super = n->m_bSuperEmitter;
    n->m_bNoEmission = 0;
    n->SetPropsEqual(e);
    n->m_bSuperEmitter = super;
    n->SetDataKeysEqual(e, mask);
    // With bit 0x8000 set the stage emitter's tint stays; mask 0x0001, for example, brings the
    // library's back.
    if (!(mask & 0x8000u))
    {
        n->m_nTintR = tintR;
        n->m_nTintG = tintG;
        n->m_nTintB = tintB;
    }
    if (super)
    {
        // A seed of its own, from the generator that re-simulations do not reseed; the
        // library emitter keeps its seed.
        n->m_nSeed = Lv_NewSuperEmitterSeed(0xFFFF);
        n->SeedRand(n->m_nSeed, 0, 0);
    }
    // Keys and line points are duplicated because the old emitter is deleted below while the new
    // one lives on.
    for (int i = 0; i < e->m_arrKeys.GetSize(); ++i)
        n->m_arrKeys.Add(new CKey(At<CKey>(e->m_arrKeys, i)));
    if (e->m_nShape == kShapeLine)
    {
        for (int i = 0; i < e->m_arrPoints.GetSize(); ++i)
            n->m_arrPoints.Add(new CEPoint(At<CEPoint>(e->m_arrPoints, i)));
    }
    n->RebuildSingleArray();
    n->RebuildAddTimeArray();
    if (super)
        n->RebuildFEAddTimeArray();

    // Cancelling here keeps the name but does not stop the replacement, whose before record is
    // already taken.
    std::string newName(static_cast<const char*>(n->m_strName));
    if (ask.stageName && ask.stageName("New Stage Emitter Name", newName))
        n->m_strName = LvCutUtf8(newName, CLvString::kMaxLength).c_str();

    // DeleteEmitter is given no emitter, so the old one must be current first. Inserting at the
    // same index leaves the neighbours in place: index 2 of five goes to four emitters, then back
    // to five. The selection is then set again for the new emitter, and the old pointer must not
    // be used after this.
    stage.SetCurEmitter(index);
    undo.DeleteEmitter(0, 0);
    layer.m_arrEmitters.InsertAt(index, n);
    stage.SetCurEmitter(index);
    layer.m_nSelEmitter = index;
    n->m_bTreeChanged = 1;
    undo.SaveEmitterForUndo(n, kUndoEmitterAfter, index, 1, stepName);
    n->m_bTreeChanged = 0;
    n->GotoFrame(app.m_nCurrentFrame, 1, 1.0f);
    undo.m_host.RedrawStage();
    undo.m_host.RebuildTree();
    undo.m_host.DoSelect();
    return n;
}
