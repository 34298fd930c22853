// Moving a key array in time, for an emitter placed at a later frame or taken back to the
// library: the operations are shared by the emitter's own arrays and its templates' arrays.
#pragma once

#include "CLvObArray.h"
#include "LvFrameMath.h"

#include <algorithm>

// Keys from the second on move n frames later; a copy of the first key is put at the second
// place first, so the first value holds until the old timing starts. An array of one key is
// left alone.
void Lv_ShiftKeysLater(CLvObArray& keys, int n);

// Every key moves f frames earlier, stopping at frame 0; of keys that land on one frame only
// the last survives.
template <class TKey>
void Lv_ShiftKeysBack(CLvObArray& keys, int f)
{
    for (int i = 0; i < keys.GetSize(); ++i)
    {
        TKey* key = static_cast<TKey*>(keys[i]);
        key->m_nFrame = std::max(0, Lv_AddFrames(key->m_nFrame, -int64_t{f}));
    }
    for (int i = 0; i + 1 < keys.GetSize();)
    {
        if (static_cast<TKey*>(keys[i])->m_nFrame == static_cast<TKey*>(keys[i + 1])->m_nFrame)
        {
            delete keys[i];
            keys.RemoveAt(i);
        }
        else
        {
            ++i;
        }
    }
}
