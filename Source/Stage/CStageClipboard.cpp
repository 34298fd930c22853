/*
 * Copies the selected objects of the current layer into lists the clipboard owns, and builds new
 * layer objects from them at a paste. Copy fills the list of one kind and runs AdjustToFrame0 on
 * each copy; Paste moves the path keys by the current frame, selects the new objects and saves
 * each for undo. Emitters go a separate way because they refer to templates: the clipboard holds
 * copies of these, and a pasted emitter is given project copies in turn. Cut is a Copy followed by
 * the removal of the selection.
 */
#include "CStageClipboard.h"

#include "CBlocker.h"
#include "CDataKey.h"
#include "CDeflector.h"
#include "CEPoint.h"
#include "CEditOperations.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CStageLibraryExchange.h"
#include "CStageModel.h"
#include "CUndoBuffer.h"
#include "LvStageObjects.h"
#include "LvUiTypes.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace
{
// Answers null for an index outside the list, so callers can ask for element 0 of a list that may
// be empty. The cast is unchecked: T must be the type the list really holds.
template <class T>
T* At(const CLvObArray& list, int i)
{
    return i >= 0 && i < list.GetSize() ? static_cast<T*>(list[i]) : nullptr;
}

// The objects are deleted through their real type T, and the list is emptied afterwards so that it
// keeps no dangling pointers.
template <class T>
void DeleteAll(CLvObArray& list)
{
    for (int i = 0; i < list.GetSize(); ++i)
        delete static_cast<T*>(list[i]);
    list.RemoveAll();
}

// Takes only the names in front of end. A paste passes the new object's own index, so its name is
// not compared with itself but is compared with those pasted just before it.
template <class T>
std::vector<std::string> NamesBefore(const CLvObArray& list, int end)
{
    std::vector<std::string> names;
    for (int i = 0; i < std::min(end, list.GetSize()); ++i)
        names.emplace_back(static_cast<const char*>(At<T>(list, i)->m_strName));
    return names;
}

// Runs ClearCurObjects before setting the one index, then mirrors the stage's four current indexes
// into the layer, so that the two agree.
template <class T>
void SelectOnly(CStageModel& stage, CLayer& layer, int index)
{
    stage.ClearCurObjects();
    LvKind<T>::SetCurrent(stage, index);
    layer.m_nSelEmitter = stage.m_nCurEmitter;
    layer.m_nSelDeflector = stage.m_nCurDeflector;
    layer.m_nSelBlocker = stage.m_nCurBlocker;
    layer.m_nSelForce = stage.m_nCurForce;
}

// The pasted objects become the selection, so the next edit acts on them and not on the
// objects they were copied from.
void DeselectAll(CLayer& layer)
{
    for (int i = 0; i < layer.m_arrEmitters.GetSize(); ++i)
        At<CEmitter>(layer.m_arrEmitters, i)->m_bSelected = 0;
    for (int i = 0; i < layer.m_arrDeflectors.GetSize(); ++i)
        At<CDeflector>(layer.m_arrDeflectors, i)->m_bSelected = 0;
    for (int i = 0; i < layer.m_arrBlockers.GetSize(); ++i)
        At<CBlocker>(layer.m_arrBlockers, i)->m_bSelected = 0;
    for (int i = 0; i < layer.m_arrForces.GetSize(); ++i)
        At<CForce>(layer.m_arrForces, i)->m_bSelected = 0;
}

// Changes the first data key only; an empty list is left as it is.
void StartActiveAt(CLvObArray& active, int frame)
{
    if (auto* first = At<CDataKey>(active, 0))
        first->m_nFrame = frame;
}

// The move of a pasted object's path: to the clicked point for the first object, the same
// move for the others, so a multi-object paste keeps its spacing.
struct SPasteMove
{
    float dx = 0, dy = 0;

    // Sets the move only for object 0, and only with a clicked point and a path key; otherwise dx
    // and dy stay as they were. A click at (100, 50) with a first key at (80, 60) gives the move
    // (20, -10), so a second object whose path starts at (90, 60) lands at (110, 50). Without a
    // point the move stays (0, 0) and the objects keep their positions.
    void Take(const std::optional<SClipPoint>& at, int i, const CLvObArray& path, float& x, float& y)
    {
        const CKey* first = At<CKey>(path, 0);
        if (!at || i != 0 || first == nullptr)
            return;
        dx = static_cast<float>(at->x) - first->m_fX;
        dy = static_cast<float>(at->y) - first->m_fY;
        x = static_cast<float>(at->x);
        y = static_cast<float>(at->y);
    }
};

// The copy constructor does the copying, and LvKind<T> supplies the list, selection and undo call
// that differ between deflectors, blockers and forces. The object joins the list first, because
// the selection and the name check work with its index there.
template <class T>
void PasteObjects(CUndoBuffer& undo, CLayer& layer, CLvObArray& clip, const std::optional<SClipPoint>& at)
{
    CStageModel& stage = undo.m_stage;
    CLvObArray& list = LvKind<T>::List(layer);
    const int f = undo.m_app.m_nCurrentFrame;
    // The size before the paste, so m + i is the index of pasted object i: with 4 objects present,
    // two pasted ones are saved as 4 and 5.
    const int m = list.GetSize();
    SPasteMove move;
    for (int i = 0; i < clip.GetSize(); ++i)
    {
        auto* c = static_cast<T*>(clip[i]);
        auto* n = new T(c);
        list.Add(n);
        const int index = list.GetSize() - 1;
        SelectOnly<T>(stage, layer, index);
        // A blocker's copy keeps the clipboard's layer links: it belongs to this layer now.
        n->m_pLayer = &layer;
        n->m_pApp = &undo.m_app;
        n->m_bSelected = 1;
        CStageClipboard::MakeNameUnique(n->m_strName, NamesBefore<T>(list, index));
        move.Take(at, i, c->m_arrPath, n->m_fX, n->m_fY);
        for (int k = 0; k < n->m_arrPath.GetSize(); ++k)
        {
            CKey* key = At<CKey>(n->m_arrPath, k);
            key->m_fX += move.dx;
            key->m_fY += move.dy;
            // A key at frame 12 pasted at current frame 30 goes to frame 42.
            key->m_nFrame += f;
        }
        // Runs after the loop, so the key for frame 0 gets the position already moved; a path
        // without keys gets none.
        if (const CKey* first = At<CKey>(n->m_arrPath, 0))
            n->AddKey(0, first->m_fX, first->m_fY);
        n->AdjustFirstFrame(f);
        StartActiveAt(n->m_arrActive, f);
        undo.m_host.RebuildTree();
        n->GotoFrame(f);
        // Copy left the blocker's m_pImageLayer null. These calls run once the object has its
        // layer, its keys and the current frame; if constexpr keeps them from being compiled for
        // the other kinds.
        if constexpr (std::is_same_v<T, CBlocker>)
        {
            n->DigForImage();
            n->UpdateImage();
        }
        // Saved last, when the object is complete; only the first object of a paste passes 1.
        LvKind<T>::Save(undo, n, LvKind<T>::kAdded, m + i, i == 0 ? 1 : 0, LvKind<T>::kPaste);
    }
}

// An emitter is not copied by its constructor as the other kinds are: a bare one is made and then
// given properties, data keys, templates, points and path keys in turn. The arrays are rebuilt
// only after these and the shift in time are in place, and GotoFrame runs on the finished emitter.
void PasteEmitters(CUndoBuffer& undo, CLayer& layer, CLvObArray& clip, const std::optional<SClipPoint>& at)
{
    CStageModel& stage = undo.m_stage;
    CLvGlobal& app = undo.m_app;
    const int f = app.m_nCurrentFrame;
    const int m = layer.m_arrEmitters.GetSize();
    undo.m_host.MakeGLContextCurrent();
    SPasteMove move;
    for (int i = 0; i < clip.GetSize(); ++i)
    {
        auto* c = static_cast<CEmitter*>(clip[i]);
        auto* n = new CEmitter(CEmitter::kNoTemplate, c->m_fX, c->m_fY);
        layer.m_arrEmitters.Add(n);
        const int index = layer.m_arrEmitters.GetSize() - 1;
        SelectOnly<CEmitter>(stage, layer, index);
        n->m_pLayer = &layer;
        n->m_pApp = &app;
        n->m_bInProject = 1;
        n->SetPropsEqual(c);
        n->SetDataKeysEqual(c, kEmCopyAll);
        n->m_bSelected = 1;
        CStageClipboard::MakeNameUnique(n->m_strName, NamesBefore<CEmitter>(layer.m_arrEmitters, index));

        // The clipboard emitter points at its own clipboard templates; the pasted one gets
        // project copies of them, of its own template as well as of the ones it launches.
        Lv_GiveProjectTemplates(app, *n, c->m_pEmitterType,
                                c->m_bSuperEmitter ? &c->m_arrEmitterTypes : nullptr);
        if (c->m_bSuperEmitter)
        {
            // Not the engine's C-library generator: every re-simulation reseeds that, so
            // every paste would draw the same seeds.
            const uint32_t s = Lv_NewSuperEmitterSeed(13711);
            // One seed s is stored and given to the emitter; each launched template draws a first
            // seed of its own and takes s for the other two.
            n->m_nSeed = s;
            n->SeedRand(s, s, s);
            for (int t = 0; t < n->m_arrEmitterTypes.GetSize(); ++t)
                static_cast<CEmitterType*>(n->m_arrEmitterTypes[t])
                    ->SeedRand(Lv_NewSuperEmitterSeed(1222), s, s);
        }

        for (int p = 0; p < c->m_arrPoints.GetSize(); ++p)
            n->m_arrPoints.Add(new CEPoint(static_cast<CEPoint*>(c->m_arrPoints[p])));
        move.Take(at, i, c->m_arrKeys, n->m_fX, n->m_fY);
        // The first key keeps its frame and the later ones move by f: keys at 0 and 10 pasted at
        // frame 25 are stored at 0 and 35, and AddKey is called for frame 25 with the first key's
        // position. The loop walks the clipboard's list, so changes AddKey makes to the new
        // emitter's list do not disturb it.
        for (int k = 0; k < c->m_arrKeys.GetSize(); ++k)
        {
            auto* key = new CKey(At<CKey>(c->m_arrKeys, k));
            key->m_fX += move.dx;
            key->m_fY += move.dy;
            if (k > 0)
                key->m_nFrame += f;
            n->m_arrKeys.Add(key);
            if (k == 0)
                n->AddKey(f, key->m_fX, key->m_fY);
        }

        n->UpdateLinearControls();
        n->AdjustFirstFrame(f);
        StartActiveAt(n->m_arrActive, f);
        n->m_bNoEmission = 0;
        n->RebuildSingleArray();
        n->RebuildAddTimeArray();
        undo.m_host.RebuildTree();
        n->GotoFrame(f, 1, 1.0f);
        undo.SaveEmitterForUndo(n, kUndoEmitterAdded, m + i, i == 0 ? 1 : 0, LvUndoNames::kPasteEmitter);
    }
    // Once after the loop, since it is asked of the layer and not of a single emitter.
    layer.CheckUsesGetColorParticles();
}

// The name with its last one or two characters counted up, as the part kept and the new end.
void CountUp(const std::string& name, std::string& kept, std::string& end)
{
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    const size_t n = name.size();
    if (n == 0 || !digit(name[n - 1]))
    {
        // No digit at the end: "Smoke" becomes "Smoke 1". The test for n == 0 also keeps name[n -
        // 1] from reading before an empty name.
        kept = name;
        end = " 1";
    }
    else if (name[n - 1] < '9')
    {
        // "Smoke 1" becomes "Smoke 2", and "Smoke 12" becomes "Smoke 13".
        kept = name.substr(0, n - 1);
        end = std::string(1, static_cast<char>(name[n - 1] + 1));
    }
    else if (n < 2 || !digit(name[n - 2]))
    {
        // A single 9 grows by a place: "Smoke 9" becomes "Smoke 10".
        kept = name.substr(0, n - 1);
        end = "10";
    }
    else if (name[n - 2] < '9')
    {
        // The 9 carries into the digit before it: "Smoke 19" becomes "Smoke 20".
        kept = name.substr(0, n - 2);
        end = std::string(1, static_cast<char>(name[n - 2] + 1)) + "0";
    }
    else
    {
        // Both digits are 9: "Smoke 99" becomes "Smoke 100".
        kept = name.substr(0, n - 2);
        end = "100";
    }
}
} // namespace

CStageClipboard::~CStageClipboard()
{
    Empty();
}

void CStageClipboard::Empty()
{
    // The clipboard emitters only point at their templates; the templates own their shapes.
    for (int i = 0; i < m_clipEmitters.GetSize(); ++i)
    {
        auto* e = static_cast<CEmitter*>(m_clipEmitters[i]);
        // Both links are cut before the delete, so the emitter takes no template with it. One
        // template can be its own and a launched one at once, while m_clipEmitterTypes lists it a
        // single time and so deletes it once.
        e->m_pEmitterType = nullptr;
        e->m_arrEmitterTypes.RemoveAll();
        delete e;
    }
    m_clipEmitters.RemoveAll();
    for (int i = 0; i < m_clipEmitterTypes.GetSize(); ++i)
        Lv_DeleteTemplateWithShapes(static_cast<CEmitterType*>(m_clipEmitterTypes[i]));
    m_clipEmitterTypes.RemoveAll();
    DeleteAll<CDeflector>(m_clipDeflectors);
    DeleteAll<CBlocker>(m_clipBlockers);
    DeleteAll<CForce>(m_clipForces);
}

bool CStageClipboard::IsEmpty() const
{
    // The templates need no test, as they are added only along with an emitter.
    return m_clipEmitters.GetSize() == 0 && m_clipDeflectors.GetSize() == 0 &&
           m_clipBlockers.GetSize() == 0 && m_clipForces.GetSize() == 0;
}

void CStageClipboard::Copy(const CStageModel& stage)
{
    // The old contents go first, so a copy without a current layer or object leaves the clipboard
    // empty.
    Empty();
    CLayer* layer = stage.GetCurrentLayer();
    if (layer == nullptr)
        return;
    // The kinds are tried in the order emitter, deflector, blocker, force, and the first with a
    // current index is the one copied. Within it, the objects marked m_bSelected are taken, not
    // just the current one.
    if (stage.m_nCurEmitter != -1)
    {
        for (int i = 0; i < layer->m_arrEmitters.GetSize(); ++i)
        {
            auto* e = At<CEmitter>(layer->m_arrEmitters, i);
            if (!e->m_bSelected)
                continue;
            auto* c = new CEmitter(CEmitter::kNoTemplate);
            m_clipEmitters.Add(c);
            c->SetPropsEqual(e);
            c->SetDataKeysEqual(e, kEmCopyAll);
            // A super emitter draws with a template of its own too (its sizes' lock is read from
            // it): the copy takes it along, or it would keep whatever the library offered.
            // A template named twice (its own and a launched one) is copied once.
            std::vector<std::pair<CEmitterType*, CEmitterType*>> copied;
            // The list of copies made lasts for one emitter, so two emitters sharing a template
            // get separate copies of it.
            const auto copyOf = [&](CEmitterType* type) -> CEmitterType* {
                if (type == nullptr)
                    return nullptr;
                for (const auto& [from, to] : copied)
                    if (from == type)
                        return to;
                auto* copy = new CEmitterType(type, 1);
                m_clipEmitterTypes.Add(copy);
                copied.emplace_back(type, copy);
                return copy;
            };
            c->m_pEmitterType = copyOf(e->m_pEmitterType);
            // Drops the pointers held so far, so that only clipboard copies end up in the list.
            c->m_arrEmitterTypes.RemoveAll();
            if (e->m_bSuperEmitter)
                for (int t = 0; t < e->m_arrEmitterTypes.GetSize(); ++t)
                    c->m_arrEmitterTypes.Add(copyOf(static_cast<CEmitterType*>(e->m_arrEmitterTypes[t])));
            for (int p = 0; p < e->m_arrPoints.GetSize(); ++p)
                c->m_arrPoints.Add(new CEPoint(static_cast<CEPoint*>(e->m_arrPoints[p])));
            for (int k = 0; k < e->m_arrKeys.GetSize(); ++k)
                c->m_arrKeys.Add(new CKey(At<CKey>(e->m_arrKeys, k)));
            c->AdjustToFrame0();
        }
        return;
    }
    // The tag is a null pointer passed only for its type, from which T is taken; a CLvObArray does
    // not tell what it holds.
    auto copyKind = [](CLvObArray& from, CLvObArray& to, auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        for (int i = 0; i < from.GetSize(); ++i)
        {
            auto* o = At<T>(from, i);
            if (!o->m_bSelected)
                continue;
            auto* c = new T(o);
            // The layer may be gone by the time of a paste.
            c->m_pLayer = nullptr;
            if constexpr (std::is_same_v<T, CBlocker>)
                c->m_pImageLayer = nullptr;
            c->AdjustToFrame0();
            to.Add(c);
        }
    };
    if (stage.m_nCurDeflector != -1)
        copyKind(layer->m_arrDeflectors, m_clipDeflectors, static_cast<CDeflector*>(nullptr));
    else if (stage.m_nCurBlocker != -1)
        copyKind(layer->m_arrBlockers, m_clipBlockers, static_cast<CBlocker*>(nullptr));
    else if (stage.m_nCurForce != -1)
        copyKind(layer->m_arrForces, m_clipForces, static_cast<CForce*>(nullptr));
}

void CStageClipboard::Cut(CUndoBuffer& undo)
{
    CStageModel& stage = undo.m_stage;
    // Must come before the cut, because it reads the selected objects that the cut takes out of
    // the layer.
    Copy(stage);
    CEditOperations ops(undo.m_app, stage, undo, undo.m_host);
    const int kind = ops.CutSelectedObjects();
    if (CLayer* layer = stage.GetCurrentLayer(); layer != nullptr && kind >= 0)
    {
        // The selection left: the second emitter, or the first object of the other kinds,
        // while two or more remain; none otherwise.
        CLvObArray* lists[] = {&layer->m_arrEmitters, &layer->m_arrDeflectors, &layer->m_arrBlockers,
                               &layer->m_arrForces};
        // kind is used as the index into lists, so their order must match its numbering. Three
        // emitters left select index 1, three forces select index 0, and a single object left
        // gives -1.
        const int left = lists[kind]->GetSize();
        Lv_VisitKind(kind,
                     [&](auto k) { decltype(k)::SetCurrent(stage, left >= 2 ? (kind == 0 ? 1 : 0) : -1); });
        layer->m_nSelEmitter = stage.m_nCurEmitter;
        layer->m_nSelDeflector = stage.m_nCurDeflector;
        layer->m_nSelBlocker = stage.m_nCurBlocker;
        layer->m_nSelForce = stage.m_nCurForce;
    }
    undo.m_host.RedrawStage();
    undo.m_host.SetModified();
}

void CStageClipboard::Paste(CUndoBuffer& undo, const std::optional<SClipPoint>& at)
{
    CLayer* layer = undo.m_stage.GetCurrentLayer();
    if (layer != nullptr && !IsEmpty())
    {
        DeselectAll(*layer);
        // Copy fills the list of one kind at most, so the first one with objects is the whole
        // clipboard.
        if (m_clipEmitters.GetSize() > 0)
            PasteEmitters(undo, *layer, m_clipEmitters, at);
        else if (m_clipDeflectors.GetSize() > 0)
            PasteObjects<CDeflector>(undo, *layer, m_clipDeflectors, at);
        else if (m_clipBlockers.GetSize() > 0)
            PasteObjects<CBlocker>(undo, *layer, m_clipBlockers, at);
        else
            PasteObjects<CForce>(undo, *layer, m_clipForces, at);
    }
    undo.m_host.SetModified();
    undo.m_host.RedrawStage();
}

void CStageClipboard::MakeNameUnique(CLvString& name, const std::vector<std::string>& taken)
{
    std::string current(static_cast<const char*>(name));
    std::string kept, end;
    // Counts on until the name is free: with "Fire" and "Fire 1" taken, "Fire" becomes "Fire 1"
    // and then "Fire 2".
    while (std::find(taken.begin(), taken.end(), current) != taken.end())
    {
        CountUp(current, kept, end);
        // When the new name would be too long, the kept text is shortened and the number stays
        // whole. LvCutUtf8 gets the room left after the one to three characters of end.
        const size_t room = static_cast<size_t>(CLvString::kMaxLength);
        if (kept.size() + end.size() > room)
            kept = LvCutUtf8(kept, room - end.size());
        current = kept + end;
    }
    name = current.c_str();
}
