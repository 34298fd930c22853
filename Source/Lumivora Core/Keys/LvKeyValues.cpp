/*
 * Reads an ascending key array at a frame, either holding values or joining them with straight
 * lines. Both functions scan from the second key, stop at the first one on or after the frame, and
 * fall back to the last key.
 */
#include "LvKeyValues.h"

#include "CDataKey.h"
#include "CLvObArray.h"
#include "LvFrameMath.h"

namespace
{
const CDataKey* DataKeyAt(const CLvObArray& keys, int i)
{
    return static_cast<const CDataKey*>(keys[i]);
}
} // namespace

bool Lv_SteppedValue(const CLvObArray& keys, int frame, float& value)
{
    value = DataKeyAt(keys, keys.GetSize() - 1)->m_fValue;
    if (frame < DataKeyAt(keys, 0)->m_nFrame)
    {
        value = 0;
        return false;
    }
    for (int i = 1; i < keys.GetSize(); ++i)
    {
        if (frame == DataKeyAt(keys, i)->m_nFrame)
        {
            value = DataKeyAt(keys, i)->m_fValue;
            break;
        }
        // The first later key ends the scan, so its predecessor is in force: with keys at 10 and
        // 20, frame 12 reads the key at 10.
        if (frame < DataKeyAt(keys, i)->m_nFrame)
        {
            value = DataKeyAt(keys, i - 1)->m_fValue;
            break;
        }
    }
    return true;
}

float Lv_LinearValue(const CLvObArray& keys, int frame)
{
    for (int i = 1; i < keys.GetSize(); ++i)
    {
        const CDataKey* key = DataKeyAt(keys, i);
        if (frame == key->m_nFrame)
            return key->m_fValue;
        if (frame < key->m_nFrame)
        {
            const CDataKey* prev = DataKeyAt(keys, i - 1);
            const int64_t span = Lv_FrameSpan(prev->m_nFrame, key->m_nFrame);
            // Values 1 at frame 10 and 3 at frame 20 give 1 + 2 * 5 / 10 = 2 at frame 15.
            return span == 0 ? prev->m_fValue
                             : prev->m_fValue + (key->m_fValue - prev->m_fValue) *
                                                    static_cast<float>(Lv_FrameSpan(prev->m_nFrame, frame)) /
                                                    static_cast<float>(span);
        }
    }
    return DataKeyAt(keys, keys.GetSize() - 1)->m_fValue;
}
