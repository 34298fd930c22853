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
#include "CLayerData.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CStageModel.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr int kUndoBase[] = {kUndoEmitterAdded, kUndoDeflectorAdded, kUndoBlockerAdded, kUndoForceAdded};

// The role of an action within its kind: the deflector, blocker and force codes run in the
// order of the emitter's first five.
enum class Role
{
    Added,
    Deleted,
    Before,
    After,
    Moved,
    MovedIntoSuper,
    LayerBefore,
    LayerAfter
};

Role RoleOf(int action)
{
    if (action == kUndoLayerBefore)
        return Role::LayerBefore;
    if (action == kUndoLayerAfter)
        return Role::LayerAfter;
    if (action == kUndoSuperBefore)
        return Role::Before;
    if (action == kUndoSuperAfter)
        return Role::After;
    if (action == kUndoMovedIntoSuper)
        return Role::MovedIntoSuper;
    const int base = action >= kUndoForceAdded       ? kUndoForceAdded
                     : action >= kUndoBlockerAdded   ? kUndoBlockerAdded
                     : action >= kUndoDeflectorAdded ? kUndoDeflectorAdded
                                                     : kUndoEmitterAdded;
    return static_cast<Role>(action - base);
}

// An undo copy owns its templates and, through them, a shape per particle type: nothing of
// the project or the library can go away under it while it waits in the buffer. A copy that
// names one template twice (its own and a launched one) owns it once.
void DeleteUndoEmitter(CLvObject* object)
{
    auto* emitter = static_cast<CEmitter*>(object);
    if (emitter == nullptr)
        return;
    std::vector<CEmitterType*> owned{emitter->m_pEmitterType};
    for (int i = 0; i < emitter->m_arrEmitterTypes.GetSize(); ++i)
    {
        auto* type = static_cast<CEmitterType*>(emitter->m_arrEmitterTypes[i]);
        if (std::find(owned.begin(), owned.end(), type) == owned.end())
            owned.push_back(type);
    }
    for (CEmitterType* type : owned)
        Lv_DeleteTemplateWithShapes(type);
    emitter->m_pEmitterType = nullptr;
    emitter->m_arrEmitterTypes.RemoveAll();
    delete emitter;
}

} // namespace

void Lv_DeleteTemplateWithShapes(CEmitterType* type)
{
    if (type == nullptr)
        return;
    for (int i = 0; i < type->m_arrParticleTypes.GetSize(); ++i)
    {
        if (CEmParticleType* pt = type->GetParticleType(i))
        {
            delete pt->m_pShape;
            pt->m_pShape = nullptr;
        }
    }
    delete type;
}

void Lv_CopyEmitterPathAndPoints(CEmitter* to, CEmitter* from)
{
    // The generator's state is stored with the emitter: a copy put back must carry it, or
    // the scene it restores is not the one it was taken from.
    to->m_nRandA = from->m_nRandA;
    to->m_nRandB = from->m_nRandB;
    to->m_nRandC = from->m_nRandC;
    for (int i = 0; i < from->m_arrPoints.GetSize(); ++i)
        to->m_arrPoints.Add(new CEPoint(static_cast<CEPoint*>(from->m_arrPoints[i])));
    for (int i = 0; i < from->m_arrKeys.GetSize(); ++i)
        to->m_arrKeys.Add(new CKey(static_cast<CKey*>(from->m_arrKeys[i])));
}

namespace
{

// What the template copy leaves out but the project stores with each template: the
// identifier it was given and whether its free emitter was set up. A copy put back without
// them saves other bytes than the template it stands for. The undo tags go along too: a
// template or shape put back takes the place in the project's lists of the one it stands for.
// A shape already tagged is a project shape the template found there, which keeps its own.
void KeepStoredMarks(CEmitterType* to, const CEmitterType* from)
{
    if (to == nullptr || from == nullptr)
        return;
    to->m_nID = from->m_nID;
    to->m_free.m_bInitialized = from->m_free.m_bInitialized;
    to->m_nUndoTag = from->m_nUndoTag;
    for (int i = 0; i < to->m_arrParticleTypes.GetSize() && i < from->m_arrParticleTypes.GetSize(); ++i)
    {
        CMultiTexture* shape = to->GetParticleType(i)->m_pShape;
        const CMultiTexture* source = from->GetParticleType(i)->m_pShape;
        if (shape != nullptr && source != nullptr && shape->m_nUndoTag == 0)
            shape->m_nUndoTag = source->m_nUndoTag;
    }
}

// The same for each template of an emitter and of its copy, matched by place.
void KeepStoredMarks(CEmitter* to, const CEmitter* from)
{
    KeepStoredMarks(to->m_pEmitterType, from->m_pEmitterType);
    for (int i = 0; i < to->m_arrEmitterTypes.GetSize() && i < from->m_arrEmitterTypes.GetSize(); ++i)
        KeepStoredMarks(static_cast<CEmitterType*>(to->m_arrEmitterTypes[i]),
                        static_cast<const CEmitterType*>(from->m_arrEmitterTypes[i]));
}

CEmitter* MakeUndoEmitter(CEmitter* src)
{
    auto* copy = new CEmitter(CEmitter::kNoTemplate);
    copy->SetPropsEqual(src);
    copy->SetDataKeysEqual(src, kEmCopyAll);
    // A template the emitter names twice is copied once and named twice, as in the project:
    // two copies would put back two templates where there was one.
    std::vector<std::pair<CEmitterType*, CEmitterType*>> copied;
    const auto copyOf = [&copied](CEmitterType* type) -> CEmitterType* {
        if (type == nullptr)
            return nullptr;
        for (const auto& [from, to] : copied)
            if (from == type)
                return to;
        copied.emplace_back(type, new CEmitterType(type, 1));
        return copied.back().second;
    };
    copy->m_pEmitterType = copyOf(src->m_pEmitterType);
    copy->m_arrEmitterTypes.RemoveAll();
    for (int i = 0; i < src->m_arrEmitterTypes.GetSize(); ++i)
        copy->m_arrEmitterTypes.Add(copyOf(static_cast<CEmitterType*>(src->m_arrEmitterTypes[i])));
    KeepStoredMarks(copy, src);
    Lv_CopyEmitterPathAndPoints(copy, src);
    copy->m_bInProject = 1;
    copy->m_pLayer = nullptr;
    return copy;
}

template <class T>
T* At(CLvObArray& list, int i)
{
    return i >= 0 && i < list.GetSize() ? static_cast<T*>(list[i]) : nullptr;
}

void DeleteCopy(LvUndoKind kind, CLvObject* copy)
{
    if (kind == LvUndoKind::Emitter)
        DeleteUndoEmitter(copy);
    else
        delete copy;
}
} // namespace

LvUndoKind Lv_UndoKindOf(int action)
{
    if (action >= kUndoLayerBefore)
        return LvUndoKind::Layer;
    if (action >= kUndoForceAdded)
        return LvUndoKind::Force;
    if (action >= kUndoBlockerAdded)
        return LvUndoKind::Blocker;
    if (action >= kUndoDeflectorAdded)
        return LvUndoKind::Deflector;
    return LvUndoKind::Emitter;
}

CUndoBuffer::CUndoBuffer(CLvGlobal& app, CStageModel& stage, IUndoHost& host)
    : m_app(app), m_stage(stage), m_host(host)
{
    InstallEmitterCopyHook();
}

void CUndoBuffer::InstallEmitterCopyHook()
{
    CLvGlobal::sm_hooks.pfnDeleteUndoEmitter = DeleteUndoEmitter;
}

namespace
{
// Each kind's position and copies in the global state, in `LvUndoKind` order.
struct SUndoKindSlots
{
    int CLvGlobal::*pPos;
    CLvObArray CLvGlobal::*pCopies;
};
constexpr SUndoKindSlots UNDO_KIND_SLOTS[] = {
    {&CLvGlobal::m_nUndoEmitterPos, &CLvGlobal::m_arrUndoEmitters},
    {&CLvGlobal::m_nUndoDeflectorPos, &CLvGlobal::m_arrUndoDeflectors},
    {&CLvGlobal::m_nUndoBlockerPos, &CLvGlobal::m_arrUndoBlockers},
    {&CLvGlobal::m_nUndoForcePos, &CLvGlobal::m_arrUndoForces},
    {&CLvGlobal::m_nUndoLayerPos, &CLvGlobal::m_arrUndoLayers},
};
} // namespace

int& CUndoBuffer::KindPos(LvUndoKind kind)
{
    return m_app.*UNDO_KIND_SLOTS[static_cast<int>(kind)].pPos;
}

CLvObArray& CUndoBuffer::KindCopies(LvUndoKind kind)
{
    return m_app.*UNDO_KIND_SLOTS[static_cast<int>(kind)].pCopies;
}

int CUndoBuffer::RecordCount() const
{
    return m_app.m_arrUndoAction.GetSize();
}

// A record that Undo and Redo always take together with the one before it, whatever its
// step-start flag says: an after record, the emitter taken into a super emitter, the second
// half of a moved pair.
bool CUndoBuffer::JoinsPrevious(int record) const
{
    if (record <= 0)
        return false;
    const int action = static_cast<int>(m_app.m_arrUndoAction[record]);
    const Role role = RoleOf(action);
    if (role == Role::After || role == Role::LayerAfter || role == Role::MovedIntoSuper)
        return true;
    if (role != Role::Moved)
        return false;
    // Moved records come in pairs: count the moved records of the same kind that run up to
    // this one; the even ones in that run are second halves.
    int run = 0;
    for (int r = record - 1; r >= 0; --r)
    {
        const int a = static_cast<int>(m_app.m_arrUndoAction[r]);
        if (RoleOf(a) != Role::Moved || Lv_UndoKindOf(a) != Lv_UndoKindOf(action) ||
            m_app.m_arrUndoStepStart[r] != 1)
            break;
        ++run;
    }
    return run % 2 == 1;
}

bool CUndoBuffer::StartsStep(int record) const
{
    if (record == 0)
        return true;
    return m_app.m_arrUndoStepStart[record] == 1 && !JoinsPrevious(record);
}

int CUndoBuffer::CountSteps() const
{
    int steps = 0;
    for (int r = 0; r < RecordCount(); ++r)
        steps += StartsStep(r) ? 1 : 0;
    return steps;
}

void CUndoBuffer::DropLastCopy(LvUndoKind kind)
{
    CLvObArray& copies = KindCopies(kind);
    const int last = copies.GetSize() - 1;
    if (last < 0)
        return;
    DeleteCopy(kind, copies[last]);
    copies.RemoveAt(last);
}

void CUndoBuffer::RemoveRecordAt(int record)
{
    m_app.m_arrUndoAction.RemoveAt(record);
    m_app.m_arrUndoObject.RemoveAt(record);
    m_app.m_arrUndoLayer.RemoveAt(record);
    m_app.m_arrUndoStepStart.RemoveAt(record);
    m_app.m_arrUndoNames.RemoveAt(record);
    auto& orders = m_app.m_arrUndoListOrders;
    if (record < static_cast<int>(orders.size()))
        orders.erase(orders.begin() + record);
}

void CUndoBuffer::DropFirstRecord()
{
    const LvUndoKind kind = Lv_UndoKindOf(static_cast<int>(m_app.m_arrUndoAction[0]));
    CLvObArray& copies = KindCopies(kind);
    if (copies.GetSize() > 0)
    {
        DeleteCopy(kind, copies[0]);
        copies.RemoveAt(0);
    }
    --KindPos(kind);
    RemoveRecordAt(0);
    --m_app.m_nUndoPos;
    auto& open = m_app.m_arrOpenRecords;
    for (auto& o : open)
        --o.nRecord;
    std::erase_if(open, [](const CLvUndoArrays::SOpenRecord& o) { return o.nRecord < 0; });
}

void CUndoBuffer::PrepareForUndo(bool joinsStep)
{
    // A new step: the one before it is over.
    if (!joinsStep)
        EndCommand();
    DropRedoAndTrim(joinsStep);
}

void CUndoBuffer::DropRedoAndTrim(bool joinsStep)
{
    while (m_app.m_nUndoPos < RecordCount() - 1)
    {
        const int last = RecordCount() - 1;
        DropLastCopy(Lv_UndoKindOf(static_cast<int>(m_app.m_arrUndoAction[last])));
        RemoveRecordAt(last);
    }
    // Whole steps are counted, so an orphan after record or pair half can never be left at
    // the front to spoil the count; a depth lowered in the preferences trims here.
    const int depth = std::max(1, m_app.m_nUndoDepth);
    m_app.m_nUndoSteps = depth;
    if (joinsStep)
        return;
    while (RecordCount() > 0 && CountSteps() >= depth)
    {
        int end = 1;
        while (end < RecordCount() && !StartsStep(end))
            ++end;
        for (int k = 0; k < end; ++k)
            DropFirstRecord();
    }
}

static bool NewRecordJoins(const CLvGlobal& app, int action);

bool CUndoBuffer::Record(int action, int index, int stepStart, const CLvString& name, CLvObject* copy,
                         const void* object, int layer)
{
    const LvUndoKind kind = Lv_UndoKindOf(action);
    // The copies Redo puts back: they show the command's result, which may still change
    // before the command ends.
    const Role role = RoleOf(action);
    const bool showsResult = role == Role::After || role == Role::LayerAfter || role == Role::Added ||
                             (role == Role::Moved && !NewRecordJoins(m_app, action));
    if (showsResult)
        m_app.m_arrOpenRecords.push_back({RecordCount(), object});
    CLvObArray& copies = KindCopies(kind);
    copies.Add(copy);
    m_app.m_arrUndoAction.Add(static_cast<uint32_t>(action));
    m_app.m_arrUndoObject.Add(static_cast<uint32_t>(index));
    m_app.m_arrUndoLayer.Add(static_cast<uint32_t>(layer < 0 ? m_stage.m_nCurLayer : layer));
    m_app.m_arrUndoStepStart.Add(stepStart ? 1u : 0u);
    m_app.m_arrUndoNames.Add(name);
    m_app.m_arrUndoListOrders.resize(static_cast<size_t>(RecordCount()));
    if (StartsStep(RecordCount() - 1))
    {
        TakeListOrder(RecordCount() - 1, true);
        TakeListOrder(RecordCount() - 1, false);
    }
    ++m_app.m_nUndoPos;
    ++KindPos(kind);
    m_host.SetModified();
    m_host.UpdateToolbarButtons();
    return true;
}

// The record about to be made with this action goes with the newest record rather than
// beginning a step of its own.
static bool NewRecordJoins(const CLvGlobal& app, int action)
{
    const Role role = RoleOf(action);
    if (role == Role::After || role == Role::LayerAfter || role == Role::MovedIntoSuper)
        return true;
    if (role != Role::Moved)
        return false;
    int run = 0;
    for (int r = app.m_arrUndoAction.GetSize() - 1; r >= 0 && r <= app.m_nUndoPos; --r)
    {
        const int a = static_cast<int>(app.m_arrUndoAction[r]);
        if (RoleOf(a) != Role::Moved || Lv_UndoKindOf(a) != Lv_UndoKindOf(action) ||
            app.m_arrUndoStepStart[r] != 1)
            break;
        ++run;
    }
    return run % 2 == 1;
}

// Every recorder: an object of the action's kind, and a new step first when the record starts one.
bool CUndoBuffer::BeginRecord(const void* object, LvUndoKind kind, int action, int stepStart)
{
    if (object == nullptr || Lv_UndoKindOf(action) != kind)
        return false;
    // Before the copy is made, so that it carries the tags.
    TagProjectLists();
    if (stepStart)
        PrepareForUndo(NewRecordJoins(m_app, action));
    return true;
}

void CUndoBuffer::SaveEmitterForUndo(CEmitter* emitter, int action, int index, int stepStart,
                                     const CLvString& name)
{
    if (stepStart && action == kUndoEmitterAfter)
    {
        const int last = RecordCount() - 1;
        if (last < 0 || m_app.m_arrUndoAction[last] != kUndoEmitterBefore)
            return;
    }
    if (BeginRecord(emitter, LvUndoKind::Emitter, action, stepStart))
        Record(action, index, stepStart, name, MakeUndoEmitter(emitter), emitter);
}

void CUndoBuffer::SaveDeflectorForUndo(CDeflector* deflector, int action, int index, int stepStart,
                                       const CLvString& name)
{
    if (BeginRecord(deflector, LvUndoKind::Deflector, action, stepStart))
        Record(action, index, stepStart, name, new CDeflector(deflector), deflector);
}

void CUndoBuffer::SaveBlockerForUndo(CBlocker* blocker, int action, int index, int stepStart,
                                     const CLvString& name)
{
    if (BeginRecord(blocker, LvUndoKind::Blocker, action, stepStart))
        Record(action, index, stepStart, name, new CBlocker(blocker), blocker);
}

void CUndoBuffer::SaveForceForUndo(CForce* force, int action, int index, int stepStart, const CLvString& name)
{
    if (BeginRecord(force, LvUndoKind::Force, action, stepStart))
        Record(action, index, stepStart, name, new CForce(force), force);
}

void CUndoBuffer::SaveLayerForUndo(CLayer* layer, int action, int index, const CLvString& name)
{
    if (!BeginRecord(layer, LvUndoKind::Layer, action, 1))
        return;
    auto* snap = new CLayerData;
    layer->TransferToLayerData(snap);
    Record(action, index, 1, name, snap, layer);
}

namespace
{
template <class T>
void TagItems(const CLvObArray& list, uint32_t& last)
{
    for (int i = 0; i < list.GetSize(); ++i)
        if (auto* item = static_cast<T*>(list[i]); item != nullptr && item->m_nUndoTag == 0)
            item->m_nUndoTag = ++last;
}

// Tags taken by TagsOf given back to the same list's items, when the list still holds as many.
template <class T>
void GiveTags(CLvObArray& list, const std::vector<uint32_t>& tags)
{
    if (static_cast<size_t>(list.GetSize()) != tags.size())
        return;
    for (int i = 0; i < list.GetSize(); ++i)
        if (list[i] != nullptr)
            static_cast<T*>(list[i])->m_nUndoTag = tags[static_cast<size_t>(i)];
}

template <class T>
std::vector<uint32_t> TagsOf(const CLvObArray& list)
{
    std::vector<uint32_t> tags;
    for (int i = 0; i < list.GetSize(); ++i)
        tags.push_back(list[i] != nullptr ? static_cast<const T*>(list[i])->m_nUndoTag : 0);
    return tags;
}

// The items whose tags the order names take the places those items hold, in the order's
// sequence; the others stay where they are. True when anything moved.
template <class T>
bool SortByTags(CLvObArray& list, const std::vector<uint32_t>& order)
{
    if (order.empty())
        return false;
    std::vector<int> places;
    std::vector<std::pair<size_t, CLvObject*>> items;
    for (int i = 0; i < list.GetSize(); ++i)
    {
        const uint32_t tag = list[i] != nullptr ? static_cast<const T*>(list[i])->m_nUndoTag : 0;
        const auto at = tag == 0 ? order.end() : std::find(order.begin(), order.end(), tag);
        if (at == order.end())
            continue;
        places.push_back(i);
        items.emplace_back(static_cast<size_t>(at - order.begin()), list[i]);
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    bool moved = false;
    for (size_t k = 0; k < places.size(); ++k)
    {
        if (list[places[k]] != items[k].second)
            moved = true;
        list.ElementAt(places[k]) = items[k].second;
    }
    return moved;
}
} // namespace

struct CUndoBuffer::SHeld
{
    int nAction = 0;
    int nIndex = 0;
    int nLayer = 0;
    CLvString strName;
    CLvObject* pCopy = nullptr;
    const void* pObject = nullptr;
    CLvUndoArrays::SListOrder order;
};

CUndoBuffer::~CUndoBuffer()
{
    DropHeld();
}

void CUndoBuffer::Hold(int action, const void* object, CLvObject* copy, int index, const CLvString& name)
{
    DropHeld();
    m_pHeld = std::make_unique<SHeld>();
    m_pHeld->nAction = action;
    m_pHeld->nIndex = index;
    m_pHeld->nLayer = m_stage.m_nCurLayer;
    m_pHeld->strName = name;
    m_pHeld->pCopy = copy;
    m_pHeld->pObject = object;
    m_pHeld->order.arrTemplatesBefore = TagsOf<CEmitterType>(m_app.m_arrProjEmitterTypes);
    m_pHeld->order.arrShapesBefore = TagsOf<CMultiTexture>(m_app.m_arrProjShapes);
}

// The command before the held change ends here, as it would at a record: its copies are
// taken before the change can touch the objects.
void CUndoBuffer::HoldEmitterBefore(CEmitter* emitter, int index, const CLvString& name)
{
    if (emitter == nullptr)
        return;
    EndCommand();
    Hold(kUndoEmitterBefore, emitter, MakeUndoEmitter(emitter), index, name);
}

void CUndoBuffer::HoldDeflectorBefore(CDeflector* deflector, int index, const CLvString& name)
{
    if (deflector == nullptr)
        return;
    EndCommand();
    Hold(kUndoDeflectorBefore, deflector, new CDeflector(deflector), index, name);
}

void CUndoBuffer::HoldBlockerBefore(CBlocker* blocker, int index, const CLvString& name)
{
    if (blocker == nullptr)
        return;
    EndCommand();
    Hold(kUndoBlockerBefore, blocker, new CBlocker(blocker), index, name);
}

void CUndoBuffer::HoldForceBefore(CForce* force, int index, const CLvString& name)
{
    if (force == nullptr)
        return;
    EndCommand();
    Hold(kUndoForceBefore, force, new CForce(force), index, name);
}

void CUndoBuffer::CommitHeld()
{
    if (!m_pHeld)
        return;
    const std::unique_ptr<SHeld> held = std::move(m_pHeld);
    DropRedoAndTrim(false);
    Record(held->nAction, held->nIndex, 1, held->strName, held->pCopy, held->pObject, held->nLayer);
    // The lists as they stood when the change began, not as it left them.
    CLvUndoArrays::SListOrder& order = m_app.m_arrUndoListOrders.back();
    order.arrTemplatesBefore = held->order.arrTemplatesBefore;
    order.arrShapesBefore = held->order.arrShapesBefore;
}

void CUndoBuffer::DropHeld()
{
    if (!m_pHeld)
        return;
    DeleteCopy(Lv_UndoKindOf(m_pHeld->nAction), m_pHeld->pCopy);
    m_pHeld.reset();
}

void CUndoBuffer::CloseCommand()
{
    m_app.m_arrOpenRecords.clear();
}

void CUndoBuffer::EndCommand()
{
    TagProjectLists();
    // The lists as the newest step left them, while nothing of it is undone.
    if (RecordCount() > 0 && m_app.m_nUndoPos == RecordCount() - 1)
    {
        int first = RecordCount() - 1;
        while (first > 0 && !StartsStep(first))
            --first;
        TakeListOrder(first, false);
    }
    std::vector<CLvUndoArrays::SOpenRecord> open;
    open.swap(m_app.m_arrOpenRecords);
    for (const CLvUndoArrays::SOpenRecord& o : open)
        RetakeCopy(o.nRecord, o.pObject);
}

CUndoBuffer::SProjectTags CUndoBuffer::ProjectTags() const
{
    return {TagsOf<CEmitterType>(m_app.m_arrProjEmitterTypes), TagsOf<CMultiTexture>(m_app.m_arrProjShapes)};
}

void CUndoBuffer::GiveProjectTags(const SProjectTags& tags)
{
    GiveTags<CEmitterType>(m_app.m_arrProjEmitterTypes, tags.templates);
    GiveTags<CMultiTexture>(m_app.m_arrProjShapes, tags.shapes);
}

void CUndoBuffer::TagProjectLists()
{
    TagItems<CEmitterType>(m_app.m_arrProjEmitterTypes, m_app.m_nLastUndoTag);
    TagItems<CMultiTexture>(m_app.m_arrProjShapes, m_app.m_nLastUndoTag);
}

void CUndoBuffer::TakeListOrder(int record, bool before)
{
    auto& orders = m_app.m_arrUndoListOrders;
    if (record < 0 || record >= static_cast<int>(orders.size()))
        return;
    CLvUndoArrays::SListOrder& o = orders[static_cast<size_t>(record)];
    (before ? o.arrTemplatesBefore : o.arrTemplatesAfter) = TagsOf<CEmitterType>(m_app.m_arrProjEmitterTypes);
    (before ? o.arrShapesBefore : o.arrShapesAfter) = TagsOf<CMultiTexture>(m_app.m_arrProjShapes);
}

// The flat texture order follows the shape list: a shape moved in it needs the textures made
// again, or particle types draw with another shape's frames.
void CUndoBuffer::PutListsInOrder(int record, bool after)
{
    const auto& orders = m_app.m_arrUndoListOrders;
    if (record < 0 || record >= static_cast<int>(orders.size()))
        return;
    const CLvUndoArrays::SListOrder& o = orders[static_cast<size_t>(record)];
    SortByTags<CEmitterType>(m_app.m_arrProjEmitterTypes, after ? o.arrTemplatesAfter : o.arrTemplatesBefore);
    if (SortByTags<CMultiTexture>(m_app.m_arrProjShapes, after ? o.arrShapesAfter : o.arrShapesBefore))
    {
        m_host.MakeGLContextCurrent();
        m_app.BuildLocalTextures();
    }
}

// Only while the record still names the object it copied: a record whose object went away or
// moved keeps the copy it was made with.
void CUndoBuffer::RetakeCopy(int record, const void* object)
{
    if (record < 0 || record >= RecordCount() || record > m_app.m_nUndoPos)
        return;
    const int action = static_cast<int>(m_app.m_arrUndoAction[record]);
    const LvUndoKind kind = Lv_UndoKindOf(action);
    const int index = static_cast<int>(m_app.m_arrUndoObject[record]);
    CLvObArray& layers = m_stage.m_layers;
    auto* layer = At<CLayer>(
        layers, kind == LvUndoKind::Layer ? index : static_cast<int>(m_app.m_arrUndoLayer[record]));
    if (layer == nullptr)
        return;
    CLvObject* copy = nullptr;
    switch (kind)
    {
    case LvUndoKind::Emitter:
        if (auto* e = At<CEmitter>(layer->m_arrEmitters, index); e != nullptr && e == object)
            copy = MakeUndoEmitter(e);
        break;
    case LvUndoKind::Deflector:
        if (auto* d = At<CDeflector>(layer->m_arrDeflectors, index); d != nullptr && d == object)
            copy = new CDeflector(d);
        break;
    case LvUndoKind::Blocker:
        if (auto* b = At<CBlocker>(layer->m_arrBlockers, index); b != nullptr && b == object)
            copy = new CBlocker(b);
        break;
    case LvUndoKind::Force:
        if (auto* f = At<CForce>(layer->m_arrForces, index); f != nullptr && f == object)
            copy = new CForce(f);
        break;
    case LvUndoKind::Layer:
        if (layer == object)
        {
            auto* snap = new CLayerData;
            layer->TransferToLayerData(snap);
            copy = snap;
        }
        break;
    }
    if (copy == nullptr)
        return;
    // A record's copy is found by counting the records of its kind before it.
    int slot = 0;
    for (int r = 0; r < record; ++r)
        slot += Lv_UndoKindOf(static_cast<int>(m_app.m_arrUndoAction[r])) == kind ? 1 : 0;
    CLvObArray& copies = KindCopies(kind);
    if (slot >= copies.GetSize())
    {
        DeleteCopy(kind, copy);
        return;
    }
    // The hierarchy's rebuild marker belongs to the recording, not to the object.
    if (kind == LvUndoKind::Emitter)
        static_cast<CEmitter*>(copy)->m_bTreeChanged = static_cast<CEmitter*>(copies[slot])->m_bTreeChanged;
    DeleteCopy(kind, copies[slot]);
    copies.ElementAt(slot) = copy;
}

void CUndoBuffer::RemoveNewestStep(LvUndoKind kind)
{
    const int last = RecordCount() - 1;
    if (last < 0 || Lv_UndoKindOf(static_cast<int>(m_app.m_arrUndoAction[last])) != kind)
        return;
    for (int r = last; r >= 0; --r)
    {
        const bool first = StartsStep(r);
        const LvUndoKind k = Lv_UndoKindOf(static_cast<int>(m_app.m_arrUndoAction[r]));
        DropLastCopy(k);
        if (r <= m_app.m_nUndoPos)
        {
            --m_app.m_nUndoPos;
            --KindPos(k);
        }
        RemoveRecordAt(r);
        if (first)
            break;
    }
    std::erase_if(m_app.m_arrOpenRecords,
                  [this](const CLvUndoArrays::SOpenRecord& o) { return o.nRecord >= RecordCount(); });
    m_host.UpdateToolbarButtons();
}

bool CUndoBuffer::CanUndo() const
{
    return m_app.m_nUndoPos >= 0 && !m_app.m_bPlaying;
}

bool CUndoBuffer::CanRedo() const
{
    return m_app.m_nUndoPos < RecordCount() - 1 && !m_app.m_bPlaying;
}

CLvString CUndoBuffer::UndoText() const
{
    if (m_app.m_nUndoPos < 0 || m_app.m_nUndoPos >= RecordCount())
        return CLvString("Undo");
    return CLvString(
        (std::string("Undo ") + static_cast<const char*>(m_app.m_arrUndoNames[m_app.m_nUndoPos])).c_str());
}

void CUndoBuffer::FollowLayerMove(CLvGlobal& app, int from, int to)
{
    if (from == to)
        return;
    const auto moved = [from, to](uint32_t stored) {
        const int l = static_cast<int>(stored);
        if (l == from)
            return static_cast<uint32_t>(to);
        if (from < to && l > from && l <= to)
            return static_cast<uint32_t>(l - 1);
        if (to < from && l >= to && l < from)
            return static_cast<uint32_t>(l + 1);
        return stored;
    };
    for (int r = 0; r < app.m_arrUndoLayer.GetSize(); ++r)
    {
        app.m_arrUndoLayer[r] = moved(app.m_arrUndoLayer[r]);
        // A layer record's object is its layer.
        if (Lv_UndoKindOf(static_cast<int>(app.m_arrUndoAction[r])) == LvUndoKind::Layer)
            app.m_arrUndoObject[r] = moved(app.m_arrUndoObject[r]);
    }
}

CLvString CUndoBuffer::RedoText() const
{
    const int next = m_app.m_nUndoPos + 1;
    if (next < 0 || next >= RecordCount())
        return CLvString("Redo");
    return CLvString((std::string("Redo ") + static_cast<const char*>(m_app.m_arrUndoNames[next])).c_str());
}

// Records hold layer and object indices; one that names nothing (the scene was changed
// behind the buffer's back) must not be followed into another object or past a list.
bool CUndoBuffer::RecordIsValid(int record, bool forInsert) const
{
    if (record < 0 || record >= RecordCount())
        return false;
    const int layerIndex = static_cast<int>(m_app.m_arrUndoLayer[record]);
    auto* layer = At<CLayer>(const_cast<CStageModel&>(m_stage).m_layers, layerIndex);
    if (layer == nullptr)
        return false;
    const int action = static_cast<int>(m_app.m_arrUndoAction[record]);
    const int index = static_cast<int>(m_app.m_arrUndoObject[record]);
    int count = 0;
    switch (Lv_UndoKindOf(action))
    {
    case LvUndoKind::Emitter:
        count = layer->m_arrEmitters.GetSize();
        break;
    case LvUndoKind::Deflector:
        count = layer->m_arrDeflectors.GetSize();
        break;
    case LvUndoKind::Blocker:
        count = layer->m_arrBlockers.GetSize();
        break;
    case LvUndoKind::Force:
        count = layer->m_arrForces.GetSize();
        break;
    case LvUndoKind::Layer:
        return index == layerIndex;
    }
    return index >= 0 && index < count + (forInsert ? 1 : 0);
}

namespace
{
// The stage's and the layer's selected index of one kind.
void SelectIndex(CStageModel& stage, CLayer* layer, LvUndoKind kind, int index)
{
    switch (kind)
    {
    case LvUndoKind::Emitter:
        stage.SetCurEmitter(layer->m_nSelEmitter = index);
        break;
    case LvUndoKind::Deflector:
        stage.m_nCurDeflector = layer->m_nSelDeflector = index;
        break;
    case LvUndoKind::Blocker:
        stage.m_nCurBlocker = layer->m_nSelBlocker = index;
        break;
    case LvUndoKind::Force:
        stage.m_nCurForce = layer->m_nSelForce = index;
        break;
    case LvUndoKind::Layer:
        break;
    }
}
} // namespace

namespace
{
// The templates an emitter uses and, in the same order, the shapes of their particle types.
void UsedByEmitter(CEmitter* e, std::vector<CLvObject*>& templates, std::vector<CLvObject*>& shapes)
{
    templates.clear();
    shapes.clear();
    std::vector<CEmitterType*> types{e->m_pEmitterType};
    for (int i = 0; i < e->m_arrEmitterTypes.GetSize(); ++i)
        types.push_back(static_cast<CEmitterType*>(e->m_arrEmitterTypes[i]));
    for (CEmitterType* type : types)
    {
        templates.push_back(type);
        for (int p = 0; type != nullptr && p < type->m_arrParticleTypes.GetSize(); ++p)
            shapes.push_back(type->GetParticleType(p)->m_pShape);
    }
}

std::vector<CLvObject*> ListOf(const CLvObArray& list)
{
    std::vector<CLvObject*> items;
    for (int i = 0; i < list.GetSize(); ++i)
        items.push_back(list[i]);
    return items;
}

// A project list put back into the order it had before an emitter was replaced by its copy:
// what the replaced emitter took away, its copy's counterpart stands in for. The pointers of
// before are only compared, never followed: some went with the replaced emitter. True when the
// order changed.
bool KeepPlaces(CLvObArray& list, const std::vector<CLvObject*>& before,
                const std::vector<CLvObject*>& oldUsed, const std::vector<CLvObject*>& newUsed)
{
    const std::vector<CLvObject*> now = ListOf(list);
    std::vector<CLvObject*> order;
    const auto placeable = [&](CLvObject* o) {
        return o != nullptr && std::find(now.begin(), now.end(), o) != now.end() &&
               std::find(order.begin(), order.end(), o) == order.end();
    };
    for (CLvObject* o : before)
    {
        if (placeable(o))
        {
            order.push_back(o);
            continue;
        }
        for (size_t k = 0; k < oldUsed.size() && k < newUsed.size(); ++k)
            if (oldUsed[k] == o && placeable(newUsed[k]))
            {
                order.push_back(newUsed[k]);
                break;
            }
    }
    for (CLvObject* o : now)
        if (std::find(order.begin(), order.end(), o) == order.end())
            order.push_back(o);
    list.RemoveAll();
    for (CLvObject* o : order)
        list.Add(o);
    return order != now;
}

// Where an emitter's templates and shapes stand in the project's lists, kept through its
// replacement by an undo copy: a project saved after an undo and a redo then reads the same
// bytes as before them.
class StProjectPlaces
{
public:
    StProjectPlaces(CLvGlobal& app, CEmitter* replaced)
        : m_app(app), m_templates(ListOf(app.m_arrProjEmitterTypes)), m_shapes(ListOf(app.m_arrProjShapes))
    {
        if (replaced != nullptr)
            UsedByEmitter(replaced, m_usedTemplates, m_usedShapes);
    }
    void Restore(CEmitter* copy)
    {
        if (copy == nullptr || m_usedTemplates.empty())
            return;
        std::vector<CLvObject*> templates, shapes;
        UsedByEmitter(copy, templates, shapes);
        KeepPlaces(m_app.m_arrProjEmitterTypes, m_templates, m_usedTemplates, templates);
        // The textures were made for the list as the copy's insertion left it.
        if (KeepPlaces(m_app.m_arrProjShapes, m_shapes, m_usedShapes, shapes))
            m_app.BuildLocalTextures();
        for (int i = 0; i < copy->m_arrEmitterTypes.GetSize(); ++i)
            for (int t = 0; t < m_app.m_arrProjEmitterTypes.GetSize(); ++t)
                if (m_app.m_arrProjEmitterTypes[t] == copy->m_arrEmitterTypes[i])
                    static_cast<CEmitterType*>(copy->m_arrEmitterTypes[i])->m_nID = static_cast<uint32_t>(t);
    }

private:
    CLvGlobal& m_app;
    std::vector<CLvObject*> m_templates, m_shapes, m_usedTemplates, m_usedShapes;
};
} // namespace

struct CUndoBuffer::Walk
{
    CUndoBuffer& b;

    CLvObject* Copy(LvUndoKind kind, int pos) const
    {
        CLvObArray& copies = b.KindCopies(kind);
        return pos >= 0 && pos < copies.GetSize() ? copies[pos] : nullptr;
    }
    void Insert(LvUndoKind kind, CLvObject* copy, int index, int rebuild) const
    {
        switch (kind)
        {
        case LvUndoKind::Emitter:
            b.AddEmitter(static_cast<CEmitter*>(copy), index, rebuild);
            if (CLayer* layer = b.m_stage.GetCurrentLayer())
            {
                const int at = std::clamp(index, 0, layer->m_arrEmitters.GetSize() - 1);
                if (auto* e = At<CEmitter>(layer->m_arrEmitters, at))
                    KeepStoredMarks(e, static_cast<CEmitter*>(copy));
            }
            break;
        case LvUndoKind::Deflector:
            b.AddDeflector(static_cast<CDeflector*>(copy), index, rebuild);
            break;
        case LvUndoKind::Blocker:
            b.AddBlocker(static_cast<CBlocker*>(copy), index, rebuild);
            break;
        case LvUndoKind::Force:
            b.AddForce(static_cast<CForce*>(copy), index, rebuild);
            break;
        case LvUndoKind::Layer:
            break;
        }
    }
    void DeleteSelected(LvUndoKind kind, int reselect) const
    {
        switch (kind)
        {
        case LvUndoKind::Emitter:
            b.DeleteEmitter(reselect, 0);
            break;
        case LvUndoKind::Deflector:
            b.DeleteDeflector(reselect);
            break;
        case LvUndoKind::Blocker:
            b.DeleteBlocker(reselect);
            break;
        case LvUndoKind::Force:
            b.DeleteForce(reselect);
            break;
        case LvUndoKind::Layer:
            break;
        }
    }
    void Replace(LvUndoKind kind, CLayer* layer, CLvObject* copy, int index) const
    {
        SelectIndex(b.m_stage, layer, kind, index);
        const bool emitter = kind == LvUndoKind::Emitter;
        StProjectPlaces places(b.m_app, emitter ? At<CEmitter>(layer->m_arrEmitters, index) : nullptr);
        DeleteSelected(kind, 0);
        Insert(kind, copy, index, 0);
        if (emitter)
            places.Restore(At<CEmitter>(layer->m_arrEmitters, index));
        if (kind == LvUndoKind::Emitter && static_cast<CEmitter*>(copy)->m_bTreeChanged)
            b.m_host.RebuildTree();
        else
            b.m_host.DoSelect();
    }
    void TakeLayerKeys(CLayer* layer, CLvObject* snap) const
    {
        layer->UpdateLayerData(static_cast<CLayerData*>(snap));
        layer->GotoFrameOffset(b.m_app.m_nCurrentFrame);
        layer->GotoFrameAngle(b.m_app.m_nCurrentFrame);
        b.m_host.DoSelect();
    }
    bool LayerExists(int record) const
    {
        const int l = static_cast<int>(b.m_app.m_arrUndoLayer[record]);
        return l >= 0 && l < b.m_stage.m_layers.GetSize();
    }
    CLayer* MakeCurrent(int record) const
    {
        b.m_stage.SetCurLayer(static_cast<int>(b.m_app.m_arrUndoLayer[record]));
        return b.m_stage.GetCurrentLayer();
    }
    int Index(int record) const { return static_cast<int>(b.m_app.m_arrUndoObject[record]); }
    int Action(int record) const { return static_cast<int>(b.m_app.m_arrUndoAction[record]); }

    // Takes back record m_nUndoPos (both halves of a moved pair); first is the lowest record
    // it took. False when a record names nothing: the caller empties the buffer.
    bool UndoOne(int& first) const
    {
        int r = b.m_app.m_nUndoPos;
        first = r;
        const int action = Action(r);
        const LvUndoKind kind = Lv_UndoKindOf(action);
        const Role role = RoleOf(action);
        int& pos = b.KindPos(kind);
        const bool inserts = role == Role::Deleted || role == Role::Moved || role == Role::MovedIntoSuper;
        const bool usesCopy = inserts || role == Role::Before || role == Role::LayerBefore;
        if (role != Role::After && role != Role::LayerAfter && !b.RecordIsValid(r, inserts))
            return false;
        if (!LayerExists(r))
            return false;
        CLvObject* copy = Copy(kind, pos);
        if (usesCopy && copy == nullptr)
            return false;
        if (role == Role::Moved && r > 0 && !b.RecordIsValidAfterInsert(r - 1, r))
            return false;
        CLayer* layer = MakeCurrent(r);
        const int i = Index(r);
        switch (role)
        {
        case Role::Added:
            SelectIndex(b.m_stage, layer, kind, i);
            DeleteSelected(kind, 1);
            break;
        case Role::Deleted:
        case Role::MovedIntoSuper:
            Insert(kind, copy, i, 1);
            break;
        case Role::Before:
            Replace(kind, layer, copy, i);
            break;
        case Role::Moved:
            Insert(kind, copy, i, 1);
            --pos;
            if (--b.m_app.m_nUndoPos < 0)
                return true;
            r = first = b.m_app.m_nUndoPos;
            layer = MakeCurrent(r);
            SelectIndex(b.m_stage, layer, kind, Index(r));
            DeleteSelected(kind, 1);
            break;
        case Role::LayerBefore:
            TakeLayerKeys(layer, copy);
            break;
        case Role::After:
        case Role::LayerAfter:
            break;
        }
        --pos;
        --b.m_app.m_nUndoPos;
        return true;
    }

    bool RedoOne() const
    {
        int r = b.m_app.m_nUndoPos + 1;
        const int action = Action(r);
        const LvUndoKind kind = Lv_UndoKindOf(action);
        const Role role = RoleOf(action);
        int& pos = b.KindPos(kind);
        const bool inserts = role == Role::Added || role == Role::Moved;
        const bool usesCopy = inserts || role == Role::After || role == Role::LayerAfter;
        if (role != Role::Before && role != Role::LayerBefore && !b.RecordIsValid(r, inserts))
            return false;
        if (!LayerExists(r))
            return false;
        CLvObject* copy = Copy(kind, pos + 1);
        if (usesCopy && copy == nullptr)
            return false;
        const bool pair = role == Role::Moved && r + 1 < b.RecordCount();
        if (pair && !b.RecordIsValidAfterInsert(r + 1, r))
            return false;
        b.m_app.m_nUndoPos = r;
        ++pos;
        CLayer* layer = MakeCurrent(r);
        const int i = Index(r);
        switch (role)
        {
        case Role::Added:
            Insert(kind, copy, i, 1);
            break;
        case Role::Deleted:
        case Role::MovedIntoSuper:
            SelectIndex(b.m_stage, layer, kind, i);
            DeleteSelected(kind, 1);
            break;
        case Role::After:
            Replace(kind, layer, copy, i);
            break;
        case Role::Moved:
            Insert(kind, copy, i, 1);
            if (!pair)
                break;
            r = ++b.m_app.m_nUndoPos;
            ++pos;
            layer = MakeCurrent(r);
            SelectIndex(b.m_stage, layer, kind, Index(r));
            DeleteSelected(kind, 1);
            break;
        case Role::LayerAfter:
            TakeLayerKeys(layer, copy);
            break;
        case Role::Before:
        case Role::LayerBefore:
            break;
        }
        return true;
    }
};

// The other half of a moved pair once the first half's copy is in: its layer holds one more
// object of the kind when both halves name the same layer.
bool CUndoBuffer::RecordIsValidAfterInsert(int record, int inserted) const
{
    if (RecordIsValid(record, false))
        return true;
    return m_app.m_arrUndoLayer[record] == m_app.m_arrUndoLayer[inserted] && RecordIsValid(record, true);
}

void CUndoBuffer::Undo()
{
    EndCommand();
    if (m_app.m_nUndoPos < 0 || m_app.m_nUndoPos >= RecordCount())
        return;
    const int layerBefore = m_stage.m_nCurLayer;
    Walk walk{*this};
    while (m_app.m_nUndoPos >= 0)
    {
        int first = m_app.m_nUndoPos;
        if (!walk.UndoOne(first))
        {
            m_app.ClearUndoArrays();
            m_stage.SetCurLayer(layerBefore);
            break;
        }
        if (StartsStep(first) || m_app.m_nUndoPos < 0)
        {
            PutListsInOrder(first, false);
            break;
        }
    }
    Finish(layerBefore);
}

void CUndoBuffer::Redo()
{
    EndCommand();
    if (m_app.m_nUndoPos >= RecordCount() - 1)
        return;
    const int layerBefore = m_stage.m_nCurLayer;
    const int first = m_app.m_nUndoPos + 1;
    Walk walk{*this};
    while (m_app.m_nUndoPos < RecordCount() - 1)
    {
        if (!walk.RedoOne())
        {
            m_app.ClearUndoArrays();
            m_stage.SetCurLayer(layerBefore);
            break;
        }
        const int next = m_app.m_nUndoPos + 1;
        if (next >= RecordCount() || StartsStep(next))
        {
            PutListsInOrder(first, true);
            break;
        }
    }
    Finish(layerBefore);
}

void CUndoBuffer::Finish(int layerBefore)
{
    if (m_stage.m_nCurLayer != layerBefore)
        m_host.CheckCurrentOnlyStatus();
    m_host.SetModified();
    m_host.UpdateToolbarButtons();
    m_host.RedrawStage();
}
