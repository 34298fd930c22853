// Moving the keys of a scene object in time when it goes to or comes from the stage's object
// clipboard. Works on any key class with an m_nFrame and a copy constructor from a pointer.
#pragma once

#include "CLvObArray.h"

#include <algorithm>

// A copy pasted at frame n: the first key is repeated and everything from the repeat on
// starts n frames later, so the first value holds until the old timing begins. An array of
// one key has no timing to move.
template <class TKey>
void Lv_DelayKeys(CLvObArray& keys, int n)
{
    if (n == 0 || keys.GetSize() <= 1)
        return;
    keys.InsertAt(1, new TKey(static_cast<TKey*>(keys[0])));
    for (int i = 1; i < keys.GetSize(); ++i)
        static_cast<TKey*>(keys[i])->m_nFrame += n;
}

// A copy sent to the clipboard: every key moves first frames earlier (not below 0); of the
// keys that land on one frame the last survives.
template <class TKey>
void Lv_ShiftKeysToFrame0(CLvObArray& keys, int first)
{
    for (int i = 0; i < keys.GetSize(); ++i)
    {
        auto* key = static_cast<TKey*>(keys[i]);
        key->m_nFrame = std::max(0, key->m_nFrame - first);
    }
    int i = 0;
    while (i + 1 < keys.GetSize())
    {
        if (static_cast<TKey*>(keys[i])->m_nFrame == static_cast<TKey*>(keys[i + 1])->m_nFrame)
        {
            delete keys[i];
            keys.RemoveAt(i);
            continue;
        }
        ++i;
    }
}
