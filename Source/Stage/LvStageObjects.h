// The four kinds of scene object as the stage's mouse code treats them alike: each has a
// position, a motion path, a selected flag and a layer list; these helpers give one name to
// what each class spells its own way.
#pragma once

#include "CBlocker.h"
#include "CDeflector.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CHostServices.h"
#include "CLayer.h"
#include "CStageMouse.h"
#include "LvMotionPath.h"

inline CLvObArray& Lv_StageObjects(CLayer& layer, int kind)
{
    switch (kind)
    {
    case CStageMouse::kKindEmitter:
        return layer.m_arrEmitters;
    case CStageMouse::kKindDeflector:
        return layer.m_arrDeflectors;
    case CStageMouse::kKindBlocker:
        return layer.m_arrBlockers;
    default:
        return layer.m_arrForces;
    }
}

// Calls fn with the object cast to its class; objects of no kind are skipped.
template <class Fn>
void Lv_VisitStageObject(int kind, CLvObject* object, Fn&& fn)
{
    if (object == nullptr)
        return;
    switch (kind)
    {
    case CStageMouse::kKindEmitter:
        fn(*static_cast<CEmitter*>(object));
        break;
    case CStageMouse::kKindDeflector:
        fn(*static_cast<CDeflector*>(object));
        break;
    case CStageMouse::kKindBlocker:
        fn(*static_cast<CBlocker*>(object));
        break;
    case CStageMouse::kKindForce:
        fn(*static_cast<CForce*>(object));
        break;
    default:
        break;
    }
}

// The object at index of kind, null when the index names none.
inline CLvObject* Lv_StageObjectAt(CLayer* layer, int kind, int index)
{
    if (layer == nullptr || kind < 0)
        return nullptr;
    CLvObArray& list = Lv_StageObjects(*layer, kind);
    return index >= 0 && index < list.GetSize() ? list[index] : nullptr;
}

inline CLvObArray& Lv_PathOf(CEmitter& e)
{
    return e.m_arrKeys;
}
inline CLvObArray& Lv_PathOf(CKeyedPolygon& p)
{
    return p.m_arrPath;
}
inline CLvObArray& Lv_PathOf(CForce& f)
{
    return f.m_arrPath;
}

inline void Lv_GotoFrameOf(CEmitter& e, int frame)
{
    e.GotoFrame(frame, 1, 1.0f);
}
inline void Lv_GotoFrameOf(CDeflector& d, int frame)
{
    d.GotoFrame(frame);
}
inline void Lv_GotoFrameOf(CBlocker& b, int frame)
{
    b.GotoFrame(frame);
}
inline void Lv_GotoFrameOf(CForce& f, int frame)
{
    f.GotoFrame(frame);
}

// A blocker's bitmap follows its shape and place; the other kinds draw from their keys.
inline void Lv_ShapeChanged(CBlocker& b)
{
    b.UpdateImage();
}
template <class T>
void Lv_ShapeChanged(T&)
{
}

// Points of the kinds that have them (emitters, deflectors, blockers); null for a force.
inline CLvObArray* Lv_PointsOf(int kind, CLvObject* object)
{
    if (object == nullptr)
        return nullptr;
    if (kind == CStageMouse::kKindEmitter)
        return &static_cast<CEmitter*>(object)->m_arrPoints;
    if (kind == CStageMouse::kKindDeflector || kind == CStageMouse::kKindBlocker)
        return &static_cast<CKeyedPolygon*>(object)->m_arrPoints;
    return nullptr;
}
inline int* Lv_SelPointOf(int kind, CLvObject* object)
{
    if (object == nullptr)
        return nullptr;
    if (kind == CStageMouse::kKindEmitter)
        return &static_cast<CEmitter*>(object)->m_nSelPoint;
    if (kind == CStageMouse::kKindDeflector || kind == CStageMouse::kKindBlocker)
        return &static_cast<CKeyedPolygon*>(object)->m_nSelPoint;
    return nullptr;
}
