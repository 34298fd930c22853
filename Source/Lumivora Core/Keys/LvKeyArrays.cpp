/*
 * Deletes, validates, sorts and edits arrays of key objects that the arrays hold as plain
 * pointers. A load goes through the class check first and the sort second, because the sort casts
 * elements without testing them. Lv_SetDataKey then relies on the ascending order when it looks
 * for its place.
 */
#include "LvKeyArrays.h"

#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CKey.h"
#include "CLvArchive.h"
#include "CLvObArray.h"
#include "CPointKey.h"

void Lv_DeleteObjects(CLvObArray& arr)
{
    for (int i = 0; i < arr.GetSize(); ++i)
        delete arr[i];
    arr.RemoveAll();
}

namespace
{
// Insertion sort: arrays are short and nearly always already in order, where it costs one
// comparison per key; it is stable and needs no memory.
template <class TKey, class TPos>
void SortBy(CLvObArray& keys, TPos TKey::*pos)
{
    for (int i = 1; i < keys.GetSize(); ++i)
    {
        // Held aside because the shifting below overwrites its slot: with frames 0, 20, 10 the 20
        // moves to the last slot and 10 drops into the middle.
        CLvObject* moving = keys[i];
        const TPos at = static_cast<TKey*>(moving)->*pos;
        int j = i;
        while (j > 0 && at < static_cast<TKey*>(keys[j - 1])->*pos)
        {
            keys.ElementAt(j) = keys[j - 1];
            --j;
        }
        keys.ElementAt(j) = moving;
    }
}
} // namespace

void Lv_CheckLoadedKeys(CLvArchive& ar, CLvObArray& keys, const CLvRuntimeClass* keyClass)
{
    for (int i = 0; i < keys.GetSize(); ++i)
    {
        if (keys[i] == nullptr || !keys[i]->IsKindOf(keyClass))
            ar.ThrowException(CLvArchiveException::kBadClass);
    }
    Lv_SortLoadedKeys(keys, keyClass);
}

// The class is matched by address, and an array of a class not listed here keeps its order.
void Lv_SortLoadedKeys(CLvObArray& keys, const CLvRuntimeClass* keyClass)
{
    if (keyClass == &CDataKey::classCDataKey)
        SortBy(keys, &CDataKey::m_nFrame);
    else if (keyClass == &CDataOverLifeKey::classCDataOverLifeKey)
        SortBy(keys, &CDataOverLifeKey::m_fTime);
    else if (keyClass == &CKey::classCKey)
        SortBy(keys, &CKey::m_nFrame);
    else if (keyClass == &CPointKey::classCPointKey)
        SortBy(keys, &CPointKey::m_nFrame);
    else if (keyClass == &CColorPoint::classCColorPoint)
        SortBy(keys, &CColorPoint::m_fPos);
    else if (keyClass == &CAlphaPoint::classCAlphaPoint)
        SortBy(keys, &CAlphaPoint::m_fPos);
}

int Lv_SetDataKey(CLvObArray& keys, int frame, float value)
{
    // Stays at the end unless a later key is found: frame 15 among 0, 10, 20 goes in at index 2.
    int at = keys.GetSize();
    for (int i = 0; i < keys.GetSize(); ++i)
    {
        auto* key = static_cast<CDataKey*>(keys[i]);
        if (key->m_nFrame == frame)
        {
            key->m_fValue = value;
            // The value was written through the key, past the array, so the change is marked here.
            keys.MarkChanged();
            return 0;
        }
        if (key->m_nFrame > frame)
        {
            at = i;
            break;
        }
    }
    auto* key = new CDataKey(value);
    key->m_nFrame = frame;
    keys.InsertAt(at, key);
    return 1;
}
