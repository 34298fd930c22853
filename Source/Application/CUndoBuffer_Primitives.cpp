// The add and delete primitives on the stage's current layer: Undo and Redo put their copies
// back through them, and the edit operations and the stage's cut and replace use them too.
#include "CUndoBuffer.h"

#include "CBlocker.h"
#include "CDeflector.h"
#include "CEPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CStageModel.h"

#include <algorithm>
#include <vector>

namespace
{
template <class T>
T* InsertCopy(CLvObArray& list, T* copy, int index)
{
    index = std::clamp(index, 0, list.GetSize());
    list.InsertAt(index, copy);
    return copy;
}
} // namespace

// Every destroying primitive is followed by a reselection that graphs a row again, so the
// graphed keys are simply let go rather than traced into the object's templates.
void CUndoBuffer::ForgetGraphKeysOf(const void* object)
{
    (void)object;
    m_app.m_pGraphKeys = nullptr;
    m_host.SetGraphKeyIndex(-1);
}

void CUndoBuffer::AddEmitter(CEmitter* src, int index, int rebuild)
{
    CLayer* layer = m_stage.GetCurrentLayer();
    if (layer == nullptr || src == nullptr)
        return;
    auto* e = new CEmitter(CEmitter::kNoTemplate);
    e->SetPropsEqual(src);
    e->SetDataKeysEqual(src, kEmCopyAll);
    e->m_arrEmitterTypes.RemoveAll();
    // One project template for each template of the source, however often it names it (a
    // super emitter may launch its own).
    std::vector<std::pair<CEmitterType*, CEmitterType*>> added;
    const auto projectCopy = [&](CEmitterType* from, bool launched) -> CEmitterType* {
        for (const auto& [source, type] : added)
            if (source == from)
                return type;
        auto* type = new CEmitterType(from, 0);
        m_app.m_arrProjEmitterTypes.Add(type);
        m_app.AdjustLocalTextures(type);
        if (launched)
            type->m_nID = static_cast<uint32_t>(m_app.m_arrProjEmitterTypes.GetSize() - 1);
        added.emplace_back(from, type);
        return type;
    };
    e->m_pEmitterType = src->m_pEmitterType != nullptr ? projectCopy(src->m_pEmitterType, false) : nullptr;
    for (int i = 0; i < src->m_arrEmitterTypes.GetSize(); ++i)
        e->m_arrEmitterTypes.Add(projectCopy(static_cast<CEmitterType*>(src->m_arrEmitterTypes[i]), true));
    e->m_bInProject = 1;
    e->m_bTreeChanged = 0;
    e->m_pLayer = layer;
    Lv_CopyEmitterPathAndPoints(e, src);
    e->RebuildSingleArray();
    e->RebuildAddTimeArray();
    index = std::clamp(index, 0, layer->m_arrEmitters.GetSize());
    layer->m_arrEmitters.InsertAt(index, e);
    layer->m_nSelEmitter = index;
    if (rebuild)
    {
        m_host.RebuildTree();
        m_host.SelectLayer(m_stage.m_nCurLayer, -1);
    }
    e->GotoFrame(m_app.m_nCurrentFrame, 1, 1.0f);
    layer->CheckUsesGetColorParticles();
}

void CUndoBuffer::AddDeflector(CDeflector* src, int index, int rebuild)
{
    CLayer* layer = m_stage.GetCurrentLayer();
    if (layer == nullptr || src == nullptr)
        return;
    auto* d = InsertCopy(layer->m_arrDeflectors, new CDeflector(src), index);
    layer->m_nSelDeflector = std::clamp(index, 0, layer->m_arrDeflectors.GetSize() - 1);
    d->m_pLayer = layer;
    if (rebuild)
        m_host.RebuildTree();
    d->GotoFrame(m_app.m_nCurrentFrame);
}

void CUndoBuffer::AddBlocker(CBlocker* src, int index, int rebuild)
{
    CLayer* layer = m_stage.GetCurrentLayer();
    if (layer == nullptr || src == nullptr)
        return;
    auto* bl = InsertCopy(layer->m_arrBlockers, new CBlocker(src), index);
    layer->m_nSelBlocker = std::clamp(index, 0, layer->m_arrBlockers.GetSize() - 1);
    // The copy may come from the undo buffer, whose layer pointers are not kept up to date.
    bl->m_pLayer = layer;
    if (rebuild)
        m_host.RebuildTree();
    bl->GotoFrame(m_app.m_nCurrentFrame);
    const int pos = m_app.m_nUndoPos;
    if (pos >= 0 && pos < m_app.m_arrUndoAction.GetSize() &&
        (m_app.m_arrUndoAction[pos] == kUndoBlockerBefore || m_app.m_arrUndoAction[pos] == kUndoBlockerAfter))
    {
        bl->DigForImage();
        bl->UpdateImage();
    }
}

void CUndoBuffer::AddForce(CForce* src, int index, int rebuild)
{
    CLayer* layer = m_stage.GetCurrentLayer();
    if (layer == nullptr || src == nullptr)
        return;
    auto* f = InsertCopy(layer->m_arrForces, new CForce(src), index);
    layer->m_nSelForce = std::clamp(index, 0, layer->m_arrForces.GetSize() - 1);
    f->m_pLayer = layer;
    if (rebuild)
        m_host.RebuildTree();
    f->GotoFrame(m_app.m_nCurrentFrame);
}

namespace
{
void RememberSelection(CLayer* layer, const CStageModel& stage)
{
    layer->m_nSelEmitter = stage.m_nCurEmitter;
    layer->m_nSelDeflector = stage.m_nCurDeflector;
    layer->m_nSelBlocker = stage.m_nCurBlocker;
    layer->m_nSelForce = stage.m_nCurForce;
}
} // namespace

// An object list of the current layer and which of the stage's current indices points into it.
struct SUndoObjectKind
{
    CLvObArray CLayer::*pList;
    LvUndoKind kind;

    int Current(const CStageModel& stage) const
    {
        return kind == LvUndoKind::Emitter     ? stage.m_nCurEmitter
               : kind == LvUndoKind::Deflector ? stage.m_nCurDeflector
               : kind == LvUndoKind::Blocker   ? stage.m_nCurBlocker
                                               : stage.m_nCurForce;
    }
    void SetCurrent(CStageModel& stage, int index) const
    {
        if (kind == LvUndoKind::Emitter)
            stage.SetCurEmitter(index);
        else
            (kind == LvUndoKind::Deflector ? stage.m_nCurDeflector
             : kind == LvUndoKind::Blocker ? stage.m_nCurBlocker
                                           : stage.m_nCurForce) = index;
    }
};

namespace
{
using Kind = SUndoObjectKind;
constexpr Kind kEmitters{&CLayer::m_arrEmitters, LvUndoKind::Emitter};
constexpr Kind kDeflectors{&CLayer::m_arrDeflectors, LvUndoKind::Deflector};
constexpr Kind kBlockers{&CLayer::m_arrBlockers, LvUndoKind::Blocker};
constexpr Kind kForces{&CLayer::m_arrForces, LvUndoKind::Force};
} // namespace

// The stage's current object of one kind goes. With reselect, object 0 of that kind becomes
// current, or else object 0 of the next kind that has one, or of the last.
void CUndoBuffer::DeleteCurrentObject(const SUndoObjectKind& kind, const SUndoObjectKind& next,
                                      const SUndoObjectKind& last, int reselect, bool bRedrawGraph)
{
    CLayer* layer = m_stage.GetCurrentLayer();
    if (layer == nullptr)
        return;
    CLvObArray& list = layer->*kind.pList;
    const int current = kind.Current(m_stage);
    if (current < 0 || current >= list.GetSize())
        return;
    CLvObject* doomed = list[current];
    ForgetGraphKeysOf(doomed);
    delete doomed;
    list.RemoveAt(current);
    m_host.ClearDragState();
    for (const Kind& other : {kEmitters, kDeflectors, kBlockers, kForces})
        if (other.kind != kind.kind)
            other.SetCurrent(m_stage, -1);
    if (reselect)
    {
        const bool left = list.GetSize() > 0;
        kind.SetCurrent(m_stage, left ? 0 : -1);
        if (!left && (layer->*next.pList).GetSize() > 0)
            next.SetCurrent(m_stage, 0);
        else if (!left && (layer->*last.pList).GetSize() > 0)
            last.SetCurrent(m_stage, 0);
    }
    else if (bRedrawGraph)
        m_host.InvalidateGraph();
    RememberSelection(layer, m_stage);
    if (reselect)
        m_host.RebuildTree();
}

void CUndoBuffer::DeleteForce(int reselect)
{
    DeleteCurrentObject(kForces, kEmitters, kDeflectors, reselect, false);
}

void CUndoBuffer::DeleteBlocker(int reselect)
{
    DeleteCurrentObject(kBlockers, kEmitters, kDeflectors, reselect, true);
}

void CUndoBuffer::DeleteDeflector(int reselect)
{
    DeleteCurrentObject(kDeflectors, kEmitters, kBlockers, reselect, true);
}

void CUndoBuffer::DeleteEmitter(int reselect, int refreshGraph)
{
    m_host.MakeGLContextCurrent();
    CLayer* layer = m_stage.GetCurrentLayer();
    if (layer == nullptr || layer->m_arrEmitters.GetSize() == 0 || m_stage.m_nCurEmitter < 0)
        return;
    if (m_stage.m_nCurEmitter >= layer->m_arrEmitters.GetSize())
        m_stage.SetCurEmitter(layer->m_arrEmitters.GetSize() - 1);
    auto* e = static_cast<CEmitter*>(layer->m_arrEmitters[m_stage.m_nCurEmitter]);
    ForgetGraphKeysOf(e);
    e->Purge();
    // A super emitter's free-emitter templates are its own copies: they go with it, or the
    // project would keep templates that no emitter uses. A template that the emitter names
    // twice (its own and a launched one, or two launch slots) is removed once: the second
    // removal would read the template the first one deleted.
    std::vector<CEmitterType*> templates;
    const auto keep = [&templates](CEmitterType* t) {
        if (t != nullptr && std::find(templates.begin(), templates.end(), t) == templates.end())
            templates.push_back(t);
    };
    keep(e->m_pEmitterType);
    for (int i = 0; i < e->m_arrEmitterTypes.GetSize(); ++i)
        keep(static_cast<CEmitterType*>(e->m_arrEmitterTypes[i]));
    e->m_pEmitterType = nullptr;
    e->m_arrEmitterTypes.RemoveAll();
    for (CEmitterType* t : templates)
        m_app.RemoveLocalEmitterType(t);
    delete e;
    layer->m_arrEmitters.RemoveAt(m_stage.m_nCurEmitter);
    m_host.ClearDragState();
    m_stage.m_nCurDeflector = m_stage.m_nCurBlocker = m_stage.m_nCurForce = -1;
    if (reselect)
    {
        m_stage.SetCurEmitter(layer->m_arrEmitters.GetSize() >= 2 ? 0 : -1);
        if (m_stage.m_nCurEmitter < 0 && layer->m_arrDeflectors.GetSize() > 0)
            m_stage.m_nCurDeflector = 0;
        else if (m_stage.m_nCurEmitter < 0 && layer->m_arrBlockers.GetSize() > 0)
            m_stage.m_nCurBlocker = 0;
    }
    else if (refreshGraph)
        m_host.InvalidateGraph();
    RememberSelection(layer, m_stage);
    layer->CheckUsesGetColorParticles();
    if (reselect)
    {
        m_host.RebuildTree();
        m_host.SelectLayer(m_stage.m_nCurLayer, -1);
    }
}
