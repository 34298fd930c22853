/*
 * Edits, evaluates and hit-tests a motion path: an array of CKey in frame order whose tangents are
 * stored as offsets from their key. Lv_PathAddKey inserts through Lv_PathPutKey, sets the key's
 * flags and then has one of the two control functions aim the tangents. Those functions find their
 * key by the current frame in m_appSettings, not by an argument, and turn to the last key when
 * none is there. Lv_PathPosition picks the segment and leaves the curve itself to CKey::GetValues.
 */
#include "LvMotionPath.h"

#include "CEPoint.h"
#include "CKey.h"
#include "CPointKey.h"
#include "LvFrameMath.h"
#include "LvSettings.h"

#include <cmath>

namespace
{
// The reach of a linear tangent towards its neighbour. Stored paths were aimed with 0.33, not
// a third, and a different factor would bend every existing path.
constexpr float kLinearReach = 0.33f;
// Length of a curved tangent, and of the flat pair an end key gets.
constexpr float kCurvedReach = 30.0f;
// The out-tangent end and the key itself are small targets; the in-tangent end's radius is
// the object's own.
constexpr int kOutRadius = 3;
constexpr int kKeyRadius = 3;
// Beyond this a squared distance would overflow; no stage is anywhere near this large.
constexpr int kCoordLimit = 1 << 20;

// Horizontal tangents 30 pixels to either side, for a key with no direction to follow.
void SetFlat(CKey* key)
{
    key->m_fInX = -kCurvedReach;
    key->m_fInY = 0;
    key->m_fOutX = kCurvedReach;
    key->m_fOutY = 0;
}

// The first key and joined keys begin a segment; the linear update uses this to stay within one
// segment when asked to.
bool StartsSegment(const CLvObArray& path, int i)
{
    return i == 0 || Lv_PathKey(path, i)->m_bJoined != 0;
}
} // namespace

CKey* Lv_PathKey(const CLvObArray& path, int i)
{
    return static_cast<CKey*>(path[i]);
}

// Matches the exact frame only, so a frame between two keys gives -1; of two keys on one frame the
// first is found.
int Lv_PathIndexAt(const CLvObArray& path, int frame)
{
    for (int i = 0; i < path.GetSize(); ++i)
    {
        if (Lv_PathKey(path, i)->m_nFrame == frame)
            return i;
    }
    return -1;
}

// A key already on the frame is only moved and keeps its tangents and flags. A new one is inserted
// before the first later key, which keeps the path ascending, and the path holds the pointer from
// then on.
CKey* Lv_PathPutKey(CLvObArray& path, int frame, float x, float y, bool& created)
{
    int at = path.GetSize();
    for (int i = 0; i < path.GetSize(); ++i)
    {
        CKey* key = Lv_PathKey(path, i);
        if (key->m_nFrame == frame)
        {
            key->m_fX = x;
            key->m_fY = y;
            created = false;
            return key;
        }
        if (key->m_nFrame > frame)
        {
            at = i;
            break;
        }
    }
    auto* key = new CKey;
    key->m_nFrame = frame;
    key->m_fX = x;
    key->m_fY = y;
    path.InsertAt(at, key);
    created = true;
    return key;
}

int Lv_PathAddKey(CLvObArray& path, int frame, float x, float y)
{
    bool created = false;
    CKey* key = Lv_PathPutKey(path, frame, x, y, created);
    if (!created)
        return 0;
    // The flags are set before the controls are updated, because the linear update writes only to
    // the tangents of keys marked linear.
    if (m_appSettings.m_bPathKeysCurved)
    {
        key->m_bLinear = 0;
        key->m_bJoined = 1;
        Lv_PathMakeControlsNonlinear(path);
    }
    else
    {
        key->m_bLinear = 1;
        key->m_bJoined = 0;
        Lv_PathUpdateLinearControls(path);
    }
    return 1;
}

// Re-aims the tangents between the current frame's key and its neighbours, writing to the
// neighbours' facing tangents too, since moving a key changes the direction of both adjoining
// segments.
void Lv_PathUpdateLinearControls(CLvObArray& path, bool bySegment)
{
    const int count = path.GetSize();
    if (count == 0)
        return;
    if (count == 1)
    {
        SetFlat(Lv_PathKey(path, 0));
        return;
    }
    const int at = Lv_PathIndexAt(path, m_appSettings.m_nCurrentFrame);
    if (at < 0)
    {
        // With no key on the current frame, only the last key is touched: its in-tangent becomes
        // the mirror of its out-tangent.
        CKey* last = Lv_PathKey(path, count - 1);
        last->m_fInX = -last->m_fOutX;
        last->m_fInY = -last->m_fOutY;
        return;
    }
    CKey* key = Lv_PathKey(path, at);
    // With bySegment, a key that starts a segment ignores its predecessor, and a key whose
    // successor starts one ignores that successor.
    const bool withPrev = at > 0 && !(bySegment && StartsSegment(path, at));
    const bool withNext = at < count - 1 && !(bySegment && StartsSegment(path, at + 1));
    if (withPrev)
    {
        CKey* prev = Lv_PathKey(path, at - 1);
        // This difference points from the previous key to this one: from (0, 0) to (100, 0) the
        // previous key's out-tangent becomes (33, 0) and this key's in-tangent (-33, 0).
        const float dx = key->m_fX - prev->m_fX;
        const float dy = key->m_fY - prev->m_fY;
        if (key->m_bLinear)
        {
            key->m_fInX = dx * -kLinearReach;
            key->m_fInY = dy * -kLinearReach;
        }
        if (prev->m_bLinear)
        {
            prev->m_fOutX = dx * kLinearReach;
            prev->m_fOutY = dy * kLinearReach;
        }
    }
    if (withNext)
    {
        CKey* next = Lv_PathKey(path, at + 1);
        // Here the difference points backwards, from the next key to this one, so the signs are
        // the reverse of the block above.
        const float dx = key->m_fX - next->m_fX;
        const float dy = key->m_fY - next->m_fY;
        if (key->m_bLinear)
        {
            key->m_fOutX = dx * -kLinearReach;
            key->m_fOutY = dy * -kLinearReach;
        }
        if (next->m_bLinear)
        {
            next->m_fInX = dx * kLinearReach;
            next->m_fInY = dy * kLinearReach;
        }
    }
    // A side without a neighbour mirrors the opposite tangent, so this has to follow both blocks
    // above. With neither neighbour, the in-tangent mirrors the out-tangent and the out-tangent
    // keeps its value.
    if (!withPrev)
    {
        key->m_fInX = -key->m_fOutX;
        key->m_fInY = -key->m_fOutY;
    }
    if (!withNext)
    {
        key->m_fOutX = -key->m_fInX;
        key->m_fOutY = -key->m_fInY;
    }
}

// Aims the current key's tangents along the line between its two neighbours and leaves the
// neighbours alone. End keys get the flat pair, and keepSingle spares the only key of a path.
void Lv_PathMakeControlsNonlinear(CLvObArray& path, bool keepSingle)
{
    const int count = path.GetSize();
    if (count == 0 || (keepSingle && count == 1))
        return;
    const int at = Lv_PathIndexAt(path, m_appSettings.m_nCurrentFrame);
    if (at < 0)
    {
        SetFlat(Lv_PathKey(path, count - 1));
        return;
    }
    CKey* key = Lv_PathKey(path, at);
    if (at == 0 || at == count - 1)
    {
        SetFlat(key);
        return;
    }
    const CKey* prev = Lv_PathKey(path, at - 1);
    const CKey* next = Lv_PathKey(path, at + 1);
    const float dx = next->m_fX - prev->m_fX;
    const float dy = next->m_fY - prev->m_fY;
    // Dividing by the chord length makes each tangent 30 long at any key spacing: neighbours at
    // (0, 0) and (60, 80) give length 100, out-tangent (18, 24) and in-tangent (-18, -24).
    const float length = std::sqrt(dx * dx + dy * dy);
    // Neighbours on one spot leave no chord to follow: the flat pair of an end key.
    if (!(length > 0))
    {
        SetFlat(key);
        return;
    }
    key->m_fInX = dx * (-kCurvedReach / length);
    key->m_fInY = dy * (-kCurvedReach / length);
    key->m_fOutX = dx * (kCurvedReach / length);
    key->m_fOutY = dy * (kCurvedReach / length);
}

// Returns false and leaves x and y untouched only for an empty path.
bool Lv_PathPosition(const CLvObArray& path, int frame, float& x, float& y)
{
    const int count = path.GetSize();
    if (count == 0)
        return false;
    // The last key's position is the answer past the end, and for a path of one key at any frame.
    const CKey* last = Lv_PathKey(path, count - 1);
    x = last->m_fX;
    y = last->m_fY;
    for (int i = 1; i < count; ++i)
    {
        CKey* key = Lv_PathKey(path, i);
        if (frame == key->m_nFrame)
        {
            x = key->m_fX;
            y = key->m_fY;
            return true;
        }
        if (frame < key->m_nFrame)
        {
            CKey* prev = Lv_PathKey(path, i - 1);
            const int64_t span = Lv_FrameSpan(prev->m_nFrame, key->m_nFrame);
            // Two keys on one frame (a damaged file) leave no time between them: the earlier
            // key holds.
            const float t = span == 0 ? 0.0f
                                      : (1.0f / static_cast<float>(span)) *
                                            static_cast<float>(Lv_FrameSpan(prev->m_nFrame, frame));
            // The later key evaluates the segment from its predecessor: between frames 10 and 30,
            // frame 15 gives t = 0.25. A frame before the first key gives a negative t on the
            // first segment.
            key->GetValues(prev, t, &x, &y);
            return true;
        }
    }
    return true;
}

// A valid selection wins over the frame; an index outside the path falls back to the key exactly
// on the frame, or null.
CKey* Lv_PathGetKey(const CLvObArray& path, int selKey, int frame)
{
    if (selKey >= 0 && selKey < path.GetSize())
        return Lv_PathKey(path, selKey);
    const int at = Lv_PathIndexAt(path, frame);
    return at < 0 ? nullptr : Lv_PathKey(path, at);
}

int Lv_HandleCoord(float v)
{
    // NaN has to go first: it fails both limit comparisons and would reach the cast, whose result
    // is then undefined.
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<float>(kCoordLimit))
        return kCoordLimit;
    if (v <= -static_cast<float>(kCoordLimit))
        return -kCoordLimit;
    return static_cast<int>(v);
}

// Both points are cut to whole pixels and the distance is rounded down, so an offset of (3, 2),
// about 3.6 pixels, still hits a radius of 3.
bool Lv_HandleHit(float hx, float hy, CLvPoint pt, int radius)
{
    const long long dx =
        static_cast<long long>(Lv_HandleCoord(hx)) - Lv_HandleCoord(static_cast<float>(pt.x));
    const long long dy =
        static_cast<long long>(Lv_HandleCoord(hy)) - Lv_HandleCoord(static_cast<float>(pt.y));
    const auto distance = static_cast<long long>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    return distance <= radius;
}

// The first hit in path order wins, and within a key the in-tangent is tried before the
// out-tangent and the key itself. Without a hit selKey is unchanged.
int Lv_PathSelect(const CLvObArray& path, CLvPoint pt, int inRadius, bool option, int& selKey)
{
    for (int i = 0; i < path.GetSize(); ++i)
    {
        const CKey* key = Lv_PathKey(path, i);
        const bool current = key->m_nFrame == m_appSettings.m_nCurrentFrame;
        // A zero tangent ends on its own key and would take the click meant for the key, so it is
        // skipped.
        if (!key->m_bLinear && (key->m_fInX != 0 || key->m_fInY != 0) &&
            Lv_HandleHit(key->m_fX + key->m_fInX, key->m_fY + key->m_fInY, pt, inRadius))
        {
            // Grabbing a tangent of the current frame's key leaves the selection as it was;
            // hitting the key itself always selects it.
            if (!current)
                selKey = i;
            return option ? kHitInTangentOption : kHitInTangent;
        }
        if (!key->m_bLinear && (key->m_fOutX != 0 || key->m_fOutY != 0) &&
            Lv_HandleHit(key->m_fX + key->m_fOutX, key->m_fY + key->m_fOutY, pt, kOutRadius))
        {
            if (!current)
                selKey = i;
            return option ? kHitOutTangentOption : kHitOutTangent;
        }
        if (Lv_HandleHit(key->m_fX, key->m_fY, pt, kKeyRadius))
        {
            selKey = i;
            return option ? kHitOption : kHitPathKey;
        }
    }
    return kHitNone;
}

// Moves the origin to the average of the points and takes the same amount off the points: at x =
// 100, points at 0 and 10 become -5 and 5 and x becomes 105, so their sums are unchanged.
void Lv_RecenterPoints(CLvObArray& points, CLvObArray& path, float& x, float& y)
{
    const int count = points.GetSize();
    if (count == 0)
        return;
    float cx = 0;
    float cy = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto* point = static_cast<CEPoint*>(points[i]);
        // A keyed point counts with its first key's position, not with its current one.
        if (point->m_arrKeys.GetSize() > 0)
        {
            const auto* key = static_cast<CPointKey*>(point->m_arrKeys[0]);
            cx += key->m_fX;
            cy += key->m_fY;
        }
        else
        {
            cx += point->m_fX;
            cy += point->m_fY;
        }
    }
    cx /= static_cast<float>(count);
    cy /= static_cast<float>(count);
    x += cx;
    y += cy;
    if (path.GetSize() > 0)
    {
        CKey* first = Lv_PathKey(path, 0);
        first->m_fX = x;
        first->m_fY = y;
    }
    for (int i = 0; i < count; ++i)
    {
        auto* point = static_cast<CEPoint*>(points[i]);
        point->m_fX -= cx;
        point->m_fY -= cy;
        // Every key of the point gets the same shift, which keeps the shape of its motion.
        for (int k = 0; k < point->m_arrKeys.GetSize(); ++k)
        {
            auto* key = static_cast<CPointKey*>(point->m_arrKeys[k]);
            key->m_fX -= cx;
            key->m_fY -= cy;
        }
    }
}
