/*
 * Delays a key array while its first value holds: frames 0 and 10 shifted by 5 become 0, 5, 15.
 */
#include "LvKeyShift.h"

#include "CDataKey.h"

void Lv_ShiftKeysLater(CLvObArray& keys, int n)
{
    if (keys.GetSize() < 2)
        return;
    keys.InsertAt(1, new CDataKey(static_cast<CDataKey*>(keys[0])));
    for (int i = 1; i < keys.GetSize(); ++i)
    {
        auto* key = static_cast<CDataKey*>(keys[i]);
        key->m_nFrame = Lv_AddFrames(key->m_nFrame, n);
    }
    keys.MarkChanged();
}
