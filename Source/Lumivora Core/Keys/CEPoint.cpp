/*
 * Keeps an emission point's keys and works out its position at a frame from them. AddKey inserts
 * in frame order and moves an existing key instead of adding a second one on its frame; GotoFrame
 * relies on that order when it takes the first key at or past the frame as the end of its segment.
 * Adding or deleting a key leaves the current position as it was until the next GotoFrame.
 */
#include "CEPoint.h"

#include "CPointKey.h"
#include "LvFrameMath.h"
#include "LvKeyArrays.h"
#include "LvOwnedObjects.h"
#include "LvKeyLayouts.h"

LV_IMPLEMENT_SERIAL(CEPoint, CLvObject, 3)

namespace
{
CPointKey* KeyAt(const CLvObArray& keys, int i)
{
    return static_cast<CPointKey*>(keys[i]);
}
} // namespace

CEPoint::CEPoint(float x, float y) : m_fX(x), m_fY(y) {}

CEPoint::CEPoint(CEPoint* other) : m_fX(other->m_fX), m_fY(other->m_fY)
{
    for (int i = 0; i < other->m_arrKeys.GetSize(); ++i)
        m_arrKeys.Add(new CPointKey(KeyAt(other->m_arrKeys, i)));
}

CEPoint::~CEPoint()
{
    Lv_DeleteKeys<CPointKey>(m_arrKeys);
}

void CEPoint::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_fX << m_fY;
        m_arrKeys.Serialize(ar);
        return;
    }
    if (Lv_KeyLayout(ar, 3) != 3)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    ar >> m_fX >> m_fY;
    // The point owns the keys it already holds, so they are deleted before the stored ones are
    // read in.
    Lv_DeleteKeys<CPointKey>(m_arrKeys);
    Lv_ReadOwnedObjects(ar, m_arrKeys, &CPointKey::classCPointKey);
}

void CEPoint::GotoFrame(int frame)
{
    const int count = m_arrKeys.GetSize();
    if (count == 0)
        return;
    // The last key's position is the default: it stands when no later key reaches the frame, and
    // also when there is a single key.
    const CPointKey* last = KeyAt(m_arrKeys, count - 1);
    m_fX = last->m_fX;
    m_fY = last->m_fY;
    for (int i = 1; i < count; ++i)
    {
        const CPointKey* key = KeyAt(m_arrKeys, i);
        if (key->m_nFrame == frame)
        {
            m_fX = key->m_fX;
            m_fY = key->m_fY;
            return;
        }
        if (key->m_nFrame > frame)
        {
            const CPointKey* prev = KeyAt(m_arrKeys, i - 1);
            const int64_t span = Lv_FrameSpan(prev->m_nFrame, key->m_nFrame);
            // Two keys on one frame (a damaged file) would divide by zero: the earlier holds.
            const float f = span == 0 ? 0.0f : float(Lv_FrameSpan(prev->m_nFrame, frame)) / float(span);
            // With keys at frames 10 and 20 and x at 0 and 100, frame 15 gives f = 0.5 and x = 50.
            m_fX = prev->m_fX + (key->m_fX - prev->m_fX) * f;
            m_fY = prev->m_fY + (key->m_fY - prev->m_fY) * f;
            return;
        }
    }
}

int CEPoint::AddKey(int frame, float x, float y)
{
    const int count = m_arrKeys.GetSize();
    int at = count;
    for (int i = 0; i < count; ++i)
    {
        CPointKey* key = KeyAt(m_arrKeys, i);
        if (key->m_nFrame == frame)
        {
            key->m_fX = x;
            key->m_fY = y;
            return 0;
        }
        if (key->m_nFrame > frame)
        {
            at = i;
            break;
        }
    }
    auto* key = new CPointKey;
    // The first key of an empty list goes to frame 0 whatever frame was asked for, so AddKey(25,
    // x, y) then sets the rest position.
    key->m_nFrame = count == 0 ? 0 : frame;
    key->m_fX = x;
    key->m_fY = y;
    m_arrKeys.InsertAt(at, key);
    return 1;
}

void CEPoint::DeleteKey(int frame)
{
    for (int i = 1; i < m_arrKeys.GetSize(); ++i)
    {
        if (KeyAt(m_arrKeys, i)->m_nFrame == frame)
        {
            delete m_arrKeys[i];
            m_arrKeys.RemoveAt(i);
            return;
        }
    }
}
