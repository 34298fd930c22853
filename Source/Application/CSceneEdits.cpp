#include "CSceneEdits.h"

#include "CBlocker.h"
#include "CDeflector.h"
#include "CEmitter.h"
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
    return index >= 0 && index < stage.m_layers.GetSize() ? static_cast<CLayer*>(stage.m_layers[index]) : nullptr;
}

bool NamesObject(const CLvObArray& list, int index)
{
    return index >= -1 && index < list.GetSize();
}

// The layer's objects of each kind, in EKind order.
const CLvObArray* ListsOf(const CLayer& layer, int kind)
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

// The stacking decides which footage lies below a blocker, so every blocker looks again after
// the layer list changed.
void RebindBlockers(CStageModel& stage)
{
    for (int l = 0; l < stage.m_layers.GetSize(); ++l)
    {
        CLayer& layer = *static_cast<CLayer*>(stage.m_layers[l]);
        for (int b = 0; b < layer.m_arrBlockers.GetSize(); ++b)
        {
            auto& blocker = *static_cast<CBlocker*>(layer.m_arrBlockers[b]);
            blocker.DigForImage();
            if (blocker.m_bUseLayerBelow)
                blocker.UpdateImage();
        }
    }
}

// Every kind's current and remembered object, and its selected flag.
void Apply(CStageModel& stage, CLayer& layer, const int (&objects)[4], const int (&exclusive)[4])
{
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

CSceneEdits::CSceneEdits(CStageModel& stage, CLvGlobal* app) : m_stage(stage), m_pApp(app) {}

bool CSceneEdits::IsLayer(int layer) const
{
    return layer >= 0 && layer < m_stage.m_layers.GetSize();
}

bool CSceneEdits::AddLayer()
{
    auto layer = std::make_unique<CLayer>();
    if (m_pApp != nullptr)
        layer->m_pApp = m_pApp;
    char name[32];
    std::snprintf(name, sizeof(name), "Layer %d", m_stage.m_layers.GetSize());
    layer->m_strName = name;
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
    if (m_stage.m_layers.GetSize() <= 1 || !IsLayer(current))
        return false;
    if (m_pApp != nullptr)
        m_pApp->ClearUndoArrays();
    CLvObject* gone = m_stage.m_layers[current];
    m_stage.m_layers.RemoveAt(current);
    delete gone;
    SelectLayer(std::max(0, current - 1));
    RebindBlockers(m_stage);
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
    if (m_pApp != nullptr)
        CUndoBuffer::FollowLayerMove(*m_pApp, from, to);
    return true;
}

bool CSceneEdits::RenameLayer(int layer, const std::string& name)
{
    CLayer* named = LayerOf(m_stage, layer);
    if (named == nullptr)
        return false;
    named->m_strName = LvCutUtf8(name, kMaxLayerName).c_str();
    return true;
}

bool CSceneEdits::SelectLayer(int layer)
{
    CLayer* chosen = LayerOf(m_stage, layer);
    if (chosen == nullptr)
        return false;
    m_stage.SetCurLayer(layer);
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
    for (int kind = kEmitter; kind <= kForce; ++kind)
        if (!NamesObject(*ListsOf(*chosen, kind), objects[kind]))
            return false;
    const int flag = exclusive ? 1 : 0;
    m_stage.SetCurLayer(layer);
    Apply(m_stage, *chosen, objects, {flag, flag, flag, flag});
    return true;
}
