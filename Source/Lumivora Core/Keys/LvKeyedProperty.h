// One row per keyed property of a class: the graph code that names it everywhere, its display
// name, the key array and current value it lives in, how its curve value becomes the current
// value, and the keys a fresh object starts with. Evaluation, key copies, key deletion, the
// archive and the graph editor all walk the same table, so a property is described once.
#pragma once

#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CLvObArray.h"
#include "LvCurves.h"
#include "LvGraphColumns.h"
#include "LvKeyArrays.h"

#include <cstddef>

template <class TOwner>
struct LvKeyedProperty
{
    int nCode;
    const char* pszName;
    CLvObArray TOwner::*pKeys;
    // Null for a property keyed over a particle's life: its owner keeps no current value.
    float TOwner::*pValue;
    bool bOverLife;
    // GotoFrame stores the curve value times this.
    float fScale;
    // A fresh object holds one key of fFirstKey at frame 0 (over life: one at life 0 and one
    // at life 1, both fFirstKey), unless bFirstKeys is false.
    bool bFirstKeys;
    float fFirstKey;
    SLvGraphColumns graph;
};

// The codes of a table run without gaps from its first row, so a code finds its row by
// subtraction.
template <class TOwner, size_t N>
const LvKeyedProperty<TOwner>* Lv_FindProperty(const LvKeyedProperty<TOwner> (&table)[N], int code)
{
    const int i = code - table[0].nCode;
    if (i < 0 || i >= static_cast<int>(N))
        return nullptr;
    return &table[i];
}

template <class TOwner, size_t N>
constexpr bool Lv_CodesAreContiguous(const LvKeyedProperty<TOwner> (&table)[N])
{
    for (size_t i = 0; i < N; ++i)
    {
        if (table[i].nCode != table[0].nCode + static_cast<int>(i))
            return false;
    }
    return true;
}

// Deletes the keys of every property that passes pick (a predicate on the row).
template <class TOwner, size_t N, class TPick>
void Lv_DeletePropertyKeys(TOwner& owner, const LvKeyedProperty<TOwner> (&table)[N], TPick pick)
{
    for (const auto& p : table)
    {
        if (!pick(p))
            continue;
        if (p.bOverLife)
            Lv_DeleteKeys<CDataOverLifeKey>(owner.*p.pKeys);
        else
            Lv_DeleteKeys<CDataKey>(owner.*p.pKeys);
    }
}

// Replaces every key array of dst with copies of src's keys.
template <class TOwner, size_t N>
void Lv_CopyPropertyKeys(TOwner& dst, const TOwner& src, const LvKeyedProperty<TOwner> (&table)[N])
{
    for (const auto& p : table)
    {
        auto* from = const_cast<CLvObArray*>(&(src.*p.pKeys));
        if (p.bOverLife)
            Lv_CopyDataOLArray(from, &(dst.*p.pKeys));
        else
            Lv_CopyDataArray(from, &(dst.*p.pKeys));
    }
}

// Appends the first keys of every property that has them.
template <class TOwner, size_t N>
void Lv_AddFirstKeys(TOwner& owner, const LvKeyedProperty<TOwner> (&table)[N])
{
    for (const auto& p : table)
    {
        if (!p.bFirstKeys)
            continue;
        if (p.bOverLife)
        {
            (owner.*p.pKeys).Add(new CDataOverLifeKey(p.fFirstKey));
            (owner.*p.pKeys).Add(new CDataOverLifeKey(p.fFirstKey, 1.0f));
        }
        else
        {
            (owner.*p.pKeys).Add(new CDataKey(p.fFirstKey));
        }
    }
}

// Current value of every frame-keyed property at a frame, in table order.
template <class TOwner, size_t N>
void Lv_EvaluateProperties(TOwner& owner, const LvKeyedProperty<TOwner> (&table)[N], int frame)
{
    CLvObArray* arrays[N];
    int count = 0;
    for (const auto& p : table)
        if (!p.bOverLife && p.pValue != nullptr)
            arrays[count++] = &(owner.*p.pKeys);
    Lv_PrefetchKeys(arrays, count);
    for (const auto& p : table)
    {
        if (!p.bOverLife && p.pValue != nullptr)
            owner.*p.pValue = Lv_GetValue(&(owner.*p.pKeys), frame, p.nCode) * p.fScale;
    }
}

// Makes one axis of a size pair a copy of the other: Y from X when bToY, else X from Y.
inline void Lv_CopySizePair(CLvObArray& x, CLvObArray& y, int bToY, bool bOverLife)
{
    CLvObArray* from = bToY ? &x : &y;
    CLvObArray* to = bToY ? &y : &x;
    if (bOverLife)
        Lv_CopyDataOLArray(from, to);
    else
        Lv_CopyDataArray(from, to);
}
