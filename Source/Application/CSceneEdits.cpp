/*
 * Changes the layers of a stage and the objects in them, and keeps the selection in step. Each
 * edit checks its indices first and returns false with nothing changed if one does not fit. A
 * selection lives in two places, the layer's m_nSel values and the stage's current indices, and
 * the edits update both. Moves are recorded for undo as a pair, each record made with the layer it
 * belongs to as the current one. That is why SetCurLayer is called several times within one edit,
 * and why the order of those calls matters.
 */
#include "CSceneEdits.h"

#include "CBlocker.h"
#include "CDeflector.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CStageModel.h"
#include "CUndoBuffer.h"
#include "LvUiTypes.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
CLayer* LayerOf(CStageModel& stage, int index)
{
    // Turns an index into a layer, or null when it is negative or past the end, so callers need
    // one null test instead of a range check.
    return index >= 0 && index < stage.m_layers.GetSize() ? static_cast<CLayer*>(stage.m_layers[index])
                                                          : nullptr;
}

bool NamesObject(const CLvObArray& list, int index)
{
    // -1 is accepted because it means that nothing of the kind is selected; an empty list accepts
    // only that.
    return index >= -1 && index < list.GetSize();
}

// The layer's objects of a kind, null for no kind.
CLvObArray* ListsOf(CLayer& layer, int kind)
{
    switch (kind)
    {
    case CSceneEdits::kEmitter:
        return &layer.m_arrEmitters;
    case CSceneEdits::kDeflector:
        return &layer.m_arrDeflectors;
    case CSceneEdits::kBlocker:
        return &layer.m_arrBlockers;
    case CSceneEdits::kForce:
        return &layer.m_arrForces;
    default:
        return nullptr;
    }
}

// Every kind's current and remembered object, and its selected flag.
void Apply(CStageModel& stage, CLayer& layer, const int (&objects)[4], const int (&exclusive)[4])
{
    // Runs after the caller has made this layer current. The kinds serve as indices into both
    // arrays, so they must stay within 0 to 3.
    layer.SelectEmitter(objects[CSceneEdits::kEmitter], exclusive[CSceneEdits::kEmitter]);
    layer.SelectDeflector(objects[CSceneEdits::kDeflector], exclusive[CSceneEdits::kDeflector]);
    layer.SelectBlocker(objects[CSceneEdits::kBlocker], exclusive[CSceneEdits::kBlocker]);
    layer.SelectForce(objects[CSceneEdits::kForce], exclusive[CSceneEdits::kForce]);
    layer.m_nSelEmitter = objects[CSceneEdits::kEmitter];
    layer.m_nSelDeflector = objects[CSceneEdits::kDeflector];
    layer.m_nSelBlocker = objects[CSceneEdits::kBlocker];
    layer.m_nSelForce = objects[CSceneEdits::kForce];
    stage.SetCurEmitter(layer.m_nSelEmitter);
    stage.m_nCurDeflector = layer.m_nSelDeflector;
    stage.m_nCurBlocker = layer.m_nSelBlocker;
    stage.m_nCurForce = layer.m_nSelForce;
}
} // namespace

CSceneEdits::CSceneEdits(CStageModel& stage, CLvGlobal* app, CUndoBuffer* undo)
    : m_stage(stage), m_pApp(app), m_pUndo(undo)
{
}

bool CSceneEdits::IsLayer(int layer) const
{
    return LayerOf(m_stage, layer) != nullptr;
}

bool CSceneEdits::AddLayer()
{
    auto layer = std::make_unique<CLayer>();
    if (m_pApp != nullptr)
        layer->m_pApp = m_pApp;
    char name[32];
    // The number is the count before the new layer is added, so a stage with two layers gets
    // "Layer 2".
    std::snprintf(name, sizeof(name), "Layer %d", m_stage.m_layers.GetSize());
    layer->m_strName = name;
    // The list holds a plain pointer from here on, and DeleteLayer is what frees it.
    m_stage.m_layers.Add(layer.release());
    return SelectLayer(m_stage.m_layers.GetSize() - 1);
}

bool CSceneEdits::DuplicateLayer()
{
    CLayer* source = LayerOf(m_stage, m_stage.m_nCurLayer);
    if (source == nullptr)
        return false;
    auto copy = std::make_unique<CLayer>(source);
    m_stage.m_layers.Add(copy.release());
    return SelectLayer(m_stage.m_layers.GetSize() - 1);
}

bool CSceneEdits::DeleteLayer()
{
    const int current = m_stage.m_nCurLayer;
    // The last layer cannot be deleted, so there is one left to select afterwards.
    if (m_stage.m_layers.GetSize() <= 1 || !IsLayer(current))
        return false;
    // The undo records are dropped before the layer is freed, as this edit cannot be undone and
    // their layer numbers would no longer match.
    if (m_pApp != nullptr)
        m_pApp->ClearUndoArrays();
    CLvObject* gone = m_stage.m_layers[current];
    m_stage.m_layers.RemoveAt(current);
    delete gone;
    // Selects the layer before the deleted one: after layer 2 goes, layer 1 is current. After
    // layer 0 it is the new layer 0. This comes before RebindBlockers, so that the blockers are
    // bound with a valid current layer.
    SelectLayer(std::max(0, current - 1));
    m_stage.RebindBlockers();
    return true;
}

bool CSceneEdits::MoveLayer(int from, int to)
{
    if (!IsLayer(from) || !IsLayer(to) || from == to)
        return false;
    // Current before the blockers look for their footage layer, which they search from the
    // current layer down.
    m_stage.SetCurLayer(to);
    m_stage.MoveLayer(from, to);
    // Undo records made earlier refer to layers by number, so they are adjusted to the new order.
    if (m_pApp != nullptr)
        CUndoBuffer::FollowLayerMove(*m_pApp, from, to);
    return true;
}

bool CSceneEdits::RenameLayer(int layer, const std::string& name)
{
    CLayer* named = LayerOf(m_stage, layer);
    if (named == nullptr)
        return false;
    // The name is cut to kMaxLayerName without splitting a UTF-8 character.
    named->m_strName = LvCutUtf8(name, kMaxLayerName).c_str();
    return true;
}

bool CSceneEdits::MoveEmitter(int fromLayer, int from, int toLayer, int to)
{
    CLayer* source = LayerOf(m_stage, fromLayer);
    CLayer* target = LayerOf(m_stage, toLayer);
    // The target index is a gap in the list as it stands, so it may equal the size, which means
    // the end. Within one layer, the gaps just before and just after the emitter would leave it
    // where it is and are refused.
    if (source == nullptr || target == nullptr || from < 0 || from >= source->m_arrEmitters.GetSize() ||
        to < 0 || to > target->m_arrEmitters.GetSize() ||
        (source == target && (to == from || to == from + 1)))
        return false;
    auto* em = static_cast<CEmitter*>(source->m_arrEmitters[from]);
    const CLvString name(LvUndoNames::kMoveEmitterInHierarchy);
    // Each record is made with its own layer current, as the walks put it back there.
    if (source == target)
    {
        // Inserted at to of the list as it stands, then taken out of its old place. The pair
        // of records keeps the indices of that order (the insertion into the list before the
        // removal, the removal from the list after the insertion), since Undo puts the old
        // copy back first and then deletes by the first record's index, and Redo inserts
        // first and then deletes by the second's: both then name the right objects. The final
        // index would not: after the old copy is back, the moved emitter has shifted past it.
        const int removedAt = to <= from ? from + 1 : from;
        // Taking the emitter out shifts the later ones down by one. Moving B in A B C D from 1 to
        // gap 3 gives final index 2, A C B D, with removedAt 1. Moving D from 3 to gap 1 gives
        // final index 1, A D B C, with removedAt 4.
        const int finalIndex = to > from ? to - 1 : to;
        m_stage.SetCurLayer(fromLayer);
        if (m_pUndo != nullptr)
            m_pUndo->SaveEmitterForUndo(em, kUndoEmitterMoved, to, 1, name);
        source->m_arrEmitters.RemoveAt(from);
        source->m_arrEmitters.InsertAt(finalIndex, em);
        if (m_pUndo != nullptr)
            m_pUndo->SaveEmitterForUndo(em, kUndoEmitterMoved, removedAt, 1, name);
        source->m_nSelEmitter = finalIndex;
        m_stage.SetCurEmitter(finalIndex);
        return true;
    }
    // Between two layers no index shifts, so both are used as given. Each record is taken with its
    // own layer current, and both before the lists change.
    m_stage.SetCurLayer(toLayer);
    if (m_pUndo != nullptr)
        m_pUndo->SaveEmitterForUndo(em, kUndoEmitterMoved, to, 1, name);
    m_stage.SetCurLayer(fromLayer);
    if (m_pUndo != nullptr)
        m_pUndo->SaveEmitterForUndo(em, kUndoEmitterMoved, from, 1, name);
    source->m_arrEmitters.RemoveAt(from);
    target->m_arrEmitters.InsertAt(to, em);
    // The emitter keeps a pointer to its layer, which must follow the move.
    em->m_pLayer = target;
    source->m_nSelEmitter = -1;
    m_stage.SetCurLayer(toLayer);
    target->m_nSelEmitter = to;
    target->m_nSelDeflector = target->m_nSelBlocker = target->m_nSelForce = -1;
    // Cleared before the moved emitter is made current, so that it ends up as the only current
    // object.
    m_stage.ClearCurObjects();
    m_stage.SetCurEmitter(to);
    return true;
}

bool CSceneEdits::MoveObjectToLayer(int kind, int fromLayer, int index, int toLayer)
{
    CLayer* source = LayerOf(m_stage, fromLayer);
    CLayer* target = LayerOf(m_stage, toLayer);
    // Emitters are refused here because they have a position to choose and go through MoveEmitter.
    // Other kinds are appended at the end.
    if (source == nullptr || target == nullptr || source == target || kind == kEmitter)
        return false;
    CLvObArray* from = ListsOf(*source, kind);
    CLvObArray* to = ListsOf(*target, kind);
    if (from == nullptr || index < 0 || index >= from->GetSize())
        return false;
    CLvObject* obj = (*from)[index];
    const int newIndex = to->GetSize();
    // Saves one half of the move in the form its kind needs. It is called once for the arrival and
    // once for the departure, each time with that layer current.
    const auto record = [&](int at) {
        if (m_pUndo == nullptr)
            return;
        if (kind == kDeflector)
            m_pUndo->SaveDeflectorForUndo(static_cast<CDeflector*>(obj), kUndoDeflectorMoved, at, 1,
                                          LvUndoNames::kMoveDeflectorInHierarchy);
        else if (kind == kBlocker)
            m_pUndo->SaveBlockerForUndo(static_cast<CBlocker*>(obj), kUndoBlockerMoved, at, 1,
                                        LvUndoNames::kMoveBlockerInHierarchy);
        else
            m_pUndo->SaveForceForUndo(static_cast<CForce*>(obj), kUndoForceMoved, at, 1,
                                      LvUndoNames::kMoveForceInHierarchy);
    };
    m_stage.SetCurLayer(toLayer);
    // Added to the target before it leaves the source, so the arrival is recorded first. The
    // object itself is neither copied nor freed.
    to->Add(obj);
    record(newIndex);
    from->RemoveAt(index);
    m_stage.SetCurLayer(fromLayer);
    record(index);
    m_stage.SetCurLayer(toLayer);
    if (kind == kDeflector)
    {
        static_cast<CDeflector*>(obj)->m_pLayer = target;
        source->m_nSelDeflector = -1;
        target->m_nSelDeflector = m_stage.m_nCurDeflector = newIndex;
    }
    else if (kind == kBlocker)
    {
        static_cast<CBlocker*>(obj)->m_pLayer = target;
        // The blocker looks for its image again from its new place, so its layer pointer and the
        // current layer must both be set before this.
        static_cast<CBlocker*>(obj)->DigForImage();
        source->m_nSelBlocker = -1;
        target->m_nSelBlocker = m_stage.m_nCurBlocker = newIndex;
    }
    else
    {
        static_cast<CForce*>(obj)->m_pLayer = target;
        source->m_nSelForce = -1;
        target->m_nSelForce = m_stage.m_nCurForce = newIndex;
    }
    return true;
}

bool CSceneEdits::AddToSuperEmitter(int superLayer, int superIndex)
{
    // The emitter to be absorbed is the stage's current one. Both indices are kept now because the
    // calls below change the current layer.
    const int sourceLayer = m_stage.m_nCurLayer;
    const int movingIndex = m_stage.m_nCurEmitter;
    CLayer* source = LayerOf(m_stage, sourceLayer);
    CLayer* target = LayerOf(m_stage, superLayer);
    const auto emitterAt = [](CLayer* layer, int index) {
        return layer != nullptr && index >= 0 && index < layer->m_arrEmitters.GetSize()
                   ? static_cast<CEmitter*>(layer->m_arrEmitters[index])
                   : nullptr;
    };
    CEmitter* super = emitterAt(target, superIndex);
    CEmitter* moving = emitterAt(source, movingIndex);
    if (m_pApp == nullptr || super == nullptr || moving == nullptr || !super->m_bSuperEmitter ||
        moving == super || moving->m_bSuperEmitter || moving->m_pEmitterType == nullptr)
        return false;
    const CLvString name(LvUndoNames::kAddToSuperEmitter);
    if (m_pUndo != nullptr)
    {
        m_stage.SetCurLayer(superLayer);
        // Undoing puts the super emitter back without the moved one: its rows must be rebuilt.
        const unsigned char treeChanged = super->m_bTreeChanged;
        // The flag is raised only while the record is made and then put back, since the super
        // emitter itself has not changed yet.
        super->m_bTreeChanged = 1;
        m_pUndo->SaveEmitterForUndo(super, kUndoSuperBefore, superIndex, 1, name);
        super->m_bTreeChanged = treeChanged;
        m_stage.SetCurLayer(sourceLayer);
        m_pUndo->SaveEmitterForUndo(moving, kUndoMovedIntoSuper, movingIndex, 1, name);
    }
    auto* copy = new CEmitterType(moving->m_pEmitterType, 0);
    // The same object goes into the project's list and the super emitter's list; its ID is its
    // position in the former.
    m_pApp->m_arrProjEmitterTypes.Add(copy);
    copy->m_nID = static_cast<uint32_t>(m_pApp->m_arrProjEmitterTypes.GetSize() - 1);
    super->m_arrEmitterTypes.Add(copy);
    moving->CopyArraysToEmitterType(copy);
    copy->InitFreeEmitter();
    // The old free emitters do not include the new type, so they are deleted and the list is
    // emptied before the add times are rebuilt.
    for (int i = 0; i < super->m_arrFreeEmitters.GetSize(); ++i)
        delete super->m_arrFreeEmitters[i];
    super->m_arrFreeEmitters.RemoveAll();
    super->RebuildFEAddTimeArray();
    source->m_arrEmitters.RemoveAt(movingIndex);
    // Freed only after its type and arrays have been copied and the undo record made.
    delete moving;
    // If the removed emitter came before the super emitter in the same layer, the latter moves
    // down by one: super 3 with moving 1 becomes 2. The layer's remembered emitter is corrected in
    // the same way below.
    const int superNow = target == source && movingIndex < superIndex ? superIndex - 1 : superIndex;
    if (source->m_nSelEmitter == movingIndex)
        source->m_nSelEmitter = -1;
    else if (source->m_nSelEmitter > movingIndex)
        --source->m_nSelEmitter;
    m_stage.SetCurLayer(superLayer);
    m_stage.SetCurEmitter(superNow);
    target->m_nSelEmitter = superNow;
    target->m_nSelDeflector = target->m_nSelBlocker = target->m_nSelForce = -1;
    if (m_pUndo != nullptr)
    {
        super->m_bTreeChanged = 1;
        m_pUndo->SaveEmitterForUndo(super, kUndoSuperAfter, superNow, 1, name);
        super->m_bTreeChanged = 0;
    }
    return true;
}

bool CSceneEdits::SelectLayer(int layer)
{
    CLayer* chosen = LayerOf(m_stage, layer);
    if (chosen == nullptr)
        return false;
    m_stage.SetCurLayer(layer);
    // Each layer remembers its own selection, so returning to a layer brings back the objects that
    // were chosen there.
    m_stage.SetCurEmitter(chosen->m_nSelEmitter);
    m_stage.m_nCurDeflector = chosen->m_nSelDeflector;
    m_stage.m_nCurBlocker = chosen->m_nSelBlocker;
    m_stage.m_nCurForce = chosen->m_nSelForce;
    return true;
}

bool CSceneEdits::SelectObject(int layer, int kind, int index, bool add)
{
    CLayer* chosen = LayerOf(m_stage, layer);
    const CLvObArray* list = chosen != nullptr ? ListsOf(*chosen, kind) : nullptr;
    if (list == nullptr || !NamesObject(*list, index))
        return false;
    // The other kinds start at -1 and exclusive, so choosing one object drops the selection of the
    // rest. With add, only the chosen kind keeps what it had selected.
    int objects[4] = {-1, -1, -1, -1};
    int exclusive[4] = {1, 1, 1, 1};
    objects[kind] = index;
    exclusive[kind] = add ? 0 : 1;
    m_stage.SetCurLayer(layer);
    Apply(m_stage, *chosen, objects, exclusive);
    return true;
}

bool CSceneEdits::SelectObjects(int layer, int emitter, int deflector, int blocker, int force, bool exclusive)
{
    CLayer* chosen = LayerOf(m_stage, layer);
    const int objects[4] = {emitter, deflector, blocker, force};
    if (chosen == nullptr)
        return false;
    // All four indices are checked before anything changes, so one bad index leaves the whole
    // selection as it was. The array above must list the kinds in the order of their values.
    for (int kind = kEmitter; kind <= kForce; ++kind)
        if (!NamesObject(*ListsOf(*chosen, kind), objects[kind]))
            return false;
    const int flag = exclusive ? 1 : 0;
    m_stage.SetCurLayer(layer);
    Apply(m_stage, *chosen, objects, {flag, flag, flag, flag});
    return true;
}
