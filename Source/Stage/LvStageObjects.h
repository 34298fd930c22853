// The four kinds of scene object as the stage's mouse, its clipboard and the edit commands
// treat them alike: each has a position, a motion path, a selected flag, a layer list, a
// current index in the stage and undo records of its own. LvKind<T> is the one place that
// says how each class spells these; the helpers below read it for code that holds the kind
// as a number.
#pragma once

#include <array>

#include "CBlocker.h"
#include "CDeflector.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CHostServices.h"
#include "CLayer.h"
#include "CStageModel.h"
#include "CStageMouse.h"
#include "CUndoBuffer.h"
#include "LvMotionPath.h"

template <class T>
struct LvKind;

template <>
struct LvKind<CEmitter>
{
    using Type = CEmitter;
    static constexpr int kKind = CStageMouse::kKindEmitter;
    static constexpr bool kHasPoints = true;
    // The hierarchy's row of the emitter's shape points.
    static constexpr int kPointRow = 55;
    static constexpr int kAdded = kUndoEmitterAdded, kDeleted = kUndoEmitterDeleted,
                         kBefore = kUndoEmitterBefore, kAfter = kUndoEmitterAfter;
    static constexpr const char* kNudge = LvUndoNames::kNudgeEmitter;
    static constexpr const char* kMove = LvUndoNames::kMoveEmitter;
    static constexpr const char* kDelete = LvUndoNames::kDeleteEmitter;
    static constexpr const char* kCut = LvUndoNames::kCutEmitter;
    static constexpr const char* kPaste = LvUndoNames::kPasteEmitter;
    static CLvObArray& List(CLayer& l) { return l.m_arrEmitters; }
    static CLvObArray& Path(CEmitter& o) { return o.m_arrKeys; }
    static int Current(const CStageModel& s) { return s.m_nCurEmitter; }
    static void SetCurrent(CStageModel& s, int i) { s.SetCurEmitter(i); }
    static int& Remembered(CLayer& l) { return l.m_nSelEmitter; }
    static void Select(CLayer& l, int i, int exclusive) { l.SelectEmitter(i, exclusive); }
    static void GotoFrame(CEmitter& o, int frame) { o.GotoFrame(frame, 1, 1.0f); }
    static void ShapeChanged(CEmitter&) {}
    static void Save(CUndoBuffer& u, CEmitter* o, int action, int index, int start, const CLvString& name)
    {
        u.SaveEmitterForUndo(o, action, index, start, name);
    }
    static void Delete(CUndoBuffer& u) { u.DeleteEmitter(1, 1); }
};

template <>
struct LvKind<CDeflector>
{
    using Type = CDeflector;
    static constexpr int kKind = CStageMouse::kKindDeflector;
    static constexpr bool kHasPoints = true;
    // The hierarchy's row of a polygon's points.
    static constexpr int kPointRow = 56;
    // Fewer points would no longer make a line.
    static constexpr int kMinPoints = 2;
    static constexpr int kAdded = kUndoDeflectorAdded, kDeleted = kUndoDeflectorDeleted,
                         kBefore = kUndoDeflectorBefore, kAfter = kUndoDeflectorAfter;
    static constexpr const char* kNudge = LvUndoNames::kNudgeDeflector;
    static constexpr const char* kMove = LvUndoNames::kMoveDeflector;
    static constexpr const char* kDelete = LvUndoNames::kDeleteDeflector;
    static constexpr const char* kCut = LvUndoNames::kCutDeflector;
    static constexpr const char* kPaste = LvUndoNames::kPasteDeflector;
    static CLvObArray& List(CLayer& l) { return l.m_arrDeflectors; }
    static CLvObArray& Path(CDeflector& o) { return o.m_arrPath; }
    static int Current(const CStageModel& s) { return s.m_nCurDeflector; }
    static void SetCurrent(CStageModel& s, int i) { s.m_nCurDeflector = i; }
    static int& Remembered(CLayer& l) { return l.m_nSelDeflector; }
    static void Select(CLayer& l, int i, int exclusive) { l.SelectDeflector(i, exclusive); }
    static void GotoFrame(CDeflector& o, int frame) { o.GotoFrame(frame); }
    static void ShapeChanged(CDeflector&) {}
    static void Save(CUndoBuffer& u, CDeflector* o, int action, int index, int start, const CLvString& name)
    {
        u.SaveDeflectorForUndo(o, action, index, start, name);
    }
    static void Delete(CUndoBuffer& u) { u.DeleteDeflector(1); }
};

template <>
struct LvKind<CBlocker>
{
    using Type = CBlocker;
    static constexpr int kKind = CStageMouse::kKindBlocker;
    static constexpr bool kHasPoints = true;
    static constexpr int kPointRow = LvKind<CDeflector>::kPointRow;
    // Fewer points would no longer enclose an area.
    static constexpr int kMinPoints = 3;
    static constexpr int kAdded = kUndoBlockerAdded, kDeleted = kUndoBlockerDeleted,
                         kBefore = kUndoBlockerBefore, kAfter = kUndoBlockerAfter;
    static constexpr const char* kNudge = LvUndoNames::kNudgeBlocker;
    static constexpr const char* kMove = LvUndoNames::kMoveBlocker;
    static constexpr const char* kDelete = LvUndoNames::kDeleteBlocker;
    static constexpr const char* kCut = LvUndoNames::kCutBlocker;
    static constexpr const char* kPaste = LvUndoNames::kPasteBlocker;
    static CLvObArray& List(CLayer& l) { return l.m_arrBlockers; }
    static CLvObArray& Path(CBlocker& o) { return o.m_arrPath; }
    static int Current(const CStageModel& s) { return s.m_nCurBlocker; }
    static void SetCurrent(CStageModel& s, int i) { s.m_nCurBlocker = i; }
    static int& Remembered(CLayer& l) { return l.m_nSelBlocker; }
    static void Select(CLayer& l, int i, int exclusive) { l.SelectBlocker(i, exclusive); }
    static void GotoFrame(CBlocker& o, int frame) { o.GotoFrame(frame); }
    // A blocker's bitmap follows its shape and place; the other kinds draw from their keys.
    static void ShapeChanged(CBlocker& o) { o.UpdateImage(); }
    static void Save(CUndoBuffer& u, CBlocker* o, int action, int index, int start, const CLvString& name)
    {
        u.SaveBlockerForUndo(o, action, index, start, name);
    }
    static void Delete(CUndoBuffer& u) { u.DeleteBlocker(1); }
};

template <>
struct LvKind<CForce>
{
    using Type = CForce;
    static constexpr int kKind = CStageMouse::kKindForce;
    static constexpr bool kHasPoints = false;
    static constexpr int kAdded = kUndoForceAdded, kDeleted = kUndoForceDeleted, kBefore = kUndoForceBefore,
                         kAfter = kUndoForceAfter;
    static constexpr const char* kNudge = LvUndoNames::kNudgeForce;
    static constexpr const char* kMove = LvUndoNames::kMoveForce;
    static constexpr const char* kDelete = LvUndoNames::kDeleteForce;
    static constexpr const char* kCut = LvUndoNames::kCutForce;
    static constexpr const char* kPaste = LvUndoNames::kPasteForce;
    static CLvObArray& List(CLayer& l) { return l.m_arrForces; }
    static CLvObArray& Path(CForce& o) { return o.m_arrPath; }
    static int Current(const CStageModel& s) { return s.m_nCurForce; }
    static void SetCurrent(CStageModel& s, int i) { s.m_nCurForce = i; }
    static int& Remembered(CLayer& l) { return l.m_nSelForce; }
    static void Select(CLayer& l, int i, int exclusive) { l.SelectForce(i, exclusive); }
    static void GotoFrame(CForce& o, int frame) { o.GotoFrame(frame); }
    static void ShapeChanged(CForce&) {}
    static void Save(CUndoBuffer& u, CForce* o, int action, int index, int start, const CLvString& name)
    {
        u.SaveForceForUndo(o, action, index, start, name);
    }
    static void Delete(CUndoBuffer& u) { u.DeleteForce(1); }
};

// Calls fn with LvKind<T>{} for each kind in the order of the kind codes.
template <class Fn>
constexpr void Lv_ForEachKind(Fn&& fn)
{
    fn(LvKind<CEmitter>{});
    fn(LvKind<CDeflector>{});
    fn(LvKind<CBlocker>{});
    fn(LvKind<CForce>{});
}

// Calls fn with LvKind<T>{} of the kind code; nothing for a code of no kind.
template <class Fn>
void Lv_VisitKind(int kind, Fn&& fn)
{
    Lv_ForEachKind([&](auto k) {
        if (decltype(k)::kKind == kind)
            fn(k);
    });
}

// One fact of every kind, indexed by kind code, for code that holds the kind as a number.
template <class Get>
constexpr auto Lv_KindTable(Get get)
{
    return std::array{get(LvKind<CEmitter>{}), get(LvKind<CDeflector>{}), get(LvKind<CBlocker>{}),
                      get(LvKind<CForce>{})};
}
static_assert(Lv_KindTable([](auto k) { return decltype(k)::kKind; }) == std::array{0, 1, 2, 3},
              "the kind codes index the kind tables");

// The layer's list of kind; the forces for a code of no kind.
inline CLvObArray& Lv_StageObjects(CLayer& layer, int kind)
{
    CLvObArray* list = &LvKind<CForce>::List(layer);
    Lv_VisitKind(kind, [&](auto k) { list = &decltype(k)::List(layer); });
    return *list;
}

// Calls fn with the object cast to its class; objects of no kind are skipped.
template <class Fn>
void Lv_VisitStageObject(int kind, CLvObject* object, Fn&& fn)
{
    if (object == nullptr)
        return;
    Lv_VisitKind(kind, [&](auto k) { fn(*static_cast<typename decltype(k)::Type*>(object)); });
}

// The object at index of kind, null when the index names none.
inline CLvObject* Lv_StageObjectAt(CLayer* layer, int kind, int index)
{
    if (layer == nullptr || kind < 0)
        return nullptr;
    CLvObArray& list = Lv_StageObjects(*layer, kind);
    return index >= 0 && index < list.GetSize() ? list[index] : nullptr;
}

template <class T>
CLvObArray& Lv_PathOf(T& o)
{
    return LvKind<T>::Path(o);
}

template <class T>
void Lv_GotoFrameOf(T& o, int frame)
{
    LvKind<T>::GotoFrame(o, frame);
}

template <class T>
void Lv_ShapeChanged(T& o)
{
    LvKind<T>::ShapeChanged(o);
}

// Points of the kinds that have them (emitters, deflectors, blockers); null for a force.
inline CLvObArray* Lv_PointsOf(int kind, CLvObject* object)
{
    CLvObArray* points = nullptr;
    Lv_VisitStageObject(kind, object, [&](auto& o) {
        if constexpr (LvKind<std::decay_t<decltype(o)>>::kHasPoints)
            points = &o.m_arrPoints;
    });
    return points;
}
inline int* Lv_SelPointOf(int kind, CLvObject* object)
{
    int* sel = nullptr;
    Lv_VisitStageObject(kind, object, [&](auto& o) {
        if constexpr (LvKind<std::decay_t<decltype(o)>>::kHasPoints)
            sel = &o.m_nSelPoint;
    });
    return sel;
}
