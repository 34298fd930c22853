#include "LvCurves.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CLvObArray.h"
#include "LvKeyArrays.h"
#include "LvSettings.h"

namespace
{
// Properties whose values may be negative (offsets, angles, spins, strengths) or exceed any
// bound; every other property is kept at 0 or above.
constexpr int UNLIMITED_PROPERTIES[] = {13, 16, 31, 41, 52, 64, 65, 66, 105, 106, 120, 203, 204};
// Angles in degrees, kept within 0..360.
constexpr int ANGLE_PROPERTIES[] = {14, 121};

struct PTScale
{
    int nId;
    float fFactor;
};
constexpr PTScale PT_SCALES[] = {
    {100, 0.2f},  {101, 3.0f},  {104, 2.0f},        {113, 2.0f}, {105, 0.1f}, {114, 0.1f},
    {106, 20.0f}, {115, 20.0f}, {108, 0.06666667f}, {109, 0.5f}, {110, 4.0f}, {117, 0.033333335f},
};

float KeyPos(const CDataKey* key)
{
    return static_cast<float>(key->m_nFrame);
}

float KeyPos(const CDataOverLifeKey* key)
{
    return key->m_fTime;
}

template <class TKey>
TKey* KeyAt(const CLvObArray* keys, int i)
{
    return static_cast<TKey*>((*keys)[i]);
}

// The value at position t of keys that are known to be of class TKey and ascending. found
// tells whether a key lies after t; when none does the caller decides the value.
template <class TKey>
float SegmentValue(const CLvObArray* keys, int i, float t);

template <class TKey>
float ValueAt(const CLvObArray* keys, float t, bool* found)
{
    const int count = keys->GetSize();
    int i = 1;
    while (i < count && !(KeyPos(KeyAt<TKey>(keys, i)) > t))
        ++i;
    *found = i < count;
    if (!*found)
        return KeyAt<TKey>(keys, count - 1)->m_fValue;
    return SegmentValue<TKey>(keys, i, t);
}

// The value at t on the segment that ends at key i (the first key after t).
template <class TKey>
float SegmentValue(const CLvObArray* keys, int i, float t)
{
    const TKey* b = KeyAt<TKey>(keys, i - 1);
    const TKey* a = KeyAt<TKey>(keys, i);
    const float bx = KeyPos(b);
    const float ax = KeyPos(a);
    // Only before the first key can both ends lie after t; when they share a position too
    // (a damaged file) there is no segment to walk, and the first key's value holds.
    if (!(ax > bx))
        return b->m_fValue;
    const LvBezierSegment seg = {
        {bx, bx + b->m_fOutX, ax + a->m_fInX, ax},
        {b->m_fValue, b->m_fValue + b->m_fOutY, a->m_fValue + a->m_fInY, a->m_fValue},
    };
    return Lv_SolveSegment(seg, t);
}

bool StartsWith(const CLvObArray* keys, const CLvRuntimeClass* keyClass)
{
    if (keys == nullptr || keys->GetSize() == 0)
        return false;
    const CLvObject* first = (*keys)[0];
    return first != nullptr && first->IsKindOf(keyClass);
}

const CLvRuntimeClass* const kDataKeyClass = &CDataKey::classCDataKey;
const CLvRuntimeClass* const kLifeKeyClass = &CDataOverLifeKey::classCDataOverLifeKey;

int IndexOf(const CLvObArray* keys, const CLvObject* key)
{
    for (int i = 0; i < keys->GetSize(); ++i)
        if ((*keys)[i] == key)
            return i;
    return -1;
}

// Tangents that follow the neighbours point a third of the way to them.
constexpr float kLinearReach = 0.333f;

// key's tangent on the side of other (x, y) and other's tangent on the side of key
// (otherX, otherY), each where that key follows its neighbours.
template <class TKey>
void AimPair(TKey* key, TKey* other, float TKey::*x, float TKey::*y, float TKey::*otherX, float TKey::*otherY)
{
    const float dx = KeyPos(key) - KeyPos(other);
    const float dy = key->m_fValue - other->m_fValue;
    if (key->m_bLinear)
    {
        key->*x = dx * -kLinearReach;
        key->*y = dy * -kLinearReach;
    }
    if (other->m_bLinear)
    {
        other->*otherX = dx * kLinearReach;
        other->*otherY = dy * kLinearReach;
    }
}

template <class TKey>
void AimLinear(CLvObArray* keys, int at)
{
    TKey* key = KeyAt<TKey>(keys, at);
    if (at > 0)
        AimPair(key, KeyAt<TKey>(keys, at - 1), &TKey::m_fInX, &TKey::m_fInY, &TKey::m_fOutX, &TKey::m_fOutY);
    if (at < keys->GetSize() - 1)
        AimPair(key, KeyAt<TKey>(keys, at + 1), &TKey::m_fOutX, &TKey::m_fOutY, &TKey::m_fInX, &TKey::m_fInY);
}

template <class TKey>
void SetTangents(TKey* key, float outX, float outY)
{
    key->m_fOutX = outX;
    key->m_fOutY = outY;
    key->m_fInX = -outX;
    key->m_fInY = -outY;
}

// Direction from the previous to the next key, scaled to length; keys that coincide (a
// damaged file) give a flat direction instead of a division by zero.
template <class TKey>
void NeighbourDirection(const CLvObArray* keys, int at, float length, float* dx, float* dy)
{
    const TKey* prev = KeyAt<TKey>(keys, at - 1);
    const TKey* next = KeyAt<TKey>(keys, at + 1);
    const float x = KeyPos(next) - KeyPos(prev);
    const float y = next->m_fValue - prev->m_fValue;
    const float norm = std::sqrt(x * x + y * y);
    if (!(norm > 0))
    {
        *dx = length;
        *dy = 0;
        return;
    }
    *dx = x * length / norm;
    *dy = y * length / norm;
}

template <class TKey>
int CopyKeys(CLvObArray* src, CLvObArray* dst, const CLvRuntimeClass* keyClass)
{
    const int count = src->GetSize();
    if (src == dst)
        return count;
    Lv_DeleteObjects(*dst);
    for (int i = 0; i < count; ++i)
    {
        CLvObject* key = (*src)[i];
        if (key != nullptr && key->IsKindOf(keyClass))
            dst->Add(new TKey(static_cast<TKey*>(key)));
    }
    return count;
}
} // namespace

float Lv_SolveSegment(const LvBezierSegment& seg, float t, int* pSteps)
{
    float s = (t - seg.x[0]) / (seg.x[3] - seg.x[0]);
    float bestDistance = std::numeric_limits<float>::infinity();
    float bestValue = seg.y[0];
    int sinceCloser = 0;
    int step = 0;
    for (;;)
    {
        ++step;
        const float u = 1.0f - s;
        const float w0 = u * u * u;
        const float w1 = 3.0f * u * u * s;
        const float w2 = 3.0f * u * s * s;
        const float w3 = s * s * s;
        const float x = w0 * seg.x[0] + w1 * seg.x[1] + w2 * seg.x[2] + w3 * seg.x[3];
        const float y = w0 * seg.y[0] + w1 * seg.y[1] + w2 * seg.y[2] + w3 * seg.y[3];
        const float distance = std::fabs(x - t);
        if (distance <= 0.5f)
        {
            bestValue = y;
            break;
        }
        if (distance < bestDistance && s >= 0.0f && s <= 1.0f)
        {
            bestDistance = distance;
            bestValue = y;
            sinceCloser = 0;
        }
        else if (++sinceCloser >= kLvSearchNoGainSteps)
        {
            break;
        }
        if (step >= kLvSearchMaxSteps)
            break;
        s = x > t ? s - 0.03f : s + 0.034f;
    }
    if (pSteps != nullptr)
        *pSteps = step;
    return bestValue;
}

float Lv_ClampProperty(float value, int propertyId)
{
    if (std::find(std::begin(UNLIMITED_PROPERTIES), std::end(UNLIMITED_PROPERTIES), propertyId) !=
        std::end(UNLIMITED_PROPERTIES))
        return value;
    if (std::find(std::begin(ANGLE_PROPERTIES), std::end(ANGLE_PROPERTIES), propertyId) !=
            std::end(ANGLE_PROPERTIES) &&
        value > 360.0f)
        return 360.0f;
    // Written so that a NaN passes: it fails every comparison.
    return value < 0.0f ? 0.0f : value;
}

float Lv_GetValue(CLvObArray* keys, int frame, int propertyId)
{
    if (!StartsWith(keys, kDataKeyClass))
        return 0;
    float t = static_cast<float>(frame);
    if (m_appSettings.m_bHalfFrame)
        t += 0.5f;
    bool found = false;
    return Lv_ClampProperty(ValueAt<CDataKey>(keys, t, &found), propertyId);
}

void Lv_PrefetchKeys(CLvObArray* const* arrays, int count)
{
    // Two rounds: the elements of one array are found only once its own fields are in.
    for (int i = 0; i < count; ++i)
        if (arrays[i]->GetSize() > 0)
            __builtin_prefetch(arrays[i]->GetData());
    for (int i = 0; i < count; ++i)
    {
        const int size = arrays[i]->GetSize();
        CLvObject* const* keys = arrays[i]->GetData();
        if (size > 0)
            __builtin_prefetch(keys[0]);
        if (size > 1)
            __builtin_prefetch(keys[1]);
    }
}

void Lv_GetValues(CLvObArray* keys, int firstFrame, int count, int propertyId, float* values)
{
    if (!StartsWith(keys, kDataKeyClass))
    {
        std::fill(values, values + std::max(0, count), 0.0f);
        return;
    }
    const int size = keys->GetSize();
    const float half = m_appSettings.m_bHalfFrame ? 0.5f : 0.0f;
    // The first key after t never moves back while t grows, whatever the keys' order, so the
    // walk finds Lv_GetValue's segment at every frame.
    int i = 1;
    for (int k = 0; k < count; ++k)
    {
        float t = static_cast<float>(firstFrame + k);
        t += half;
        while (i < size && !(KeyPos(KeyAt<CDataKey>(keys, i)) > t))
            ++i;
        const float value =
            i < size ? SegmentValue<CDataKey>(keys, i, t) : KeyAt<CDataKey>(keys, size - 1)->m_fValue;
        values[k] = Lv_ClampProperty(value, propertyId);
    }
}

float Lv_GetValueOL(CLvObArray* keys, float lifePos)
{
    if (!StartsWith(keys, kLifeKeyClass))
        return 0;
    bool found = false;
    float value = ValueAt<CDataOverLifeKey>(keys, lifePos, &found);
    if (!found)
        return 0;
    if (value > 2.0f)
        value = 2.0f;
    return value < 0.0f ? 0.0f : value;
}

float Lv_GetPTScale(int propertyId)
{
    for (const PTScale& entry : PT_SCALES)
        if (entry.nId == propertyId)
            return entry.fFactor;
    return 1.0f;
}

namespace
{
void UpdateLinearControlsAt(CLvObArray* keys, int at)
{
    keys->MarkChanged();
    if (StartsWith(keys, kDataKeyClass))
    {
        if (keys->GetSize() == 1)
        {
            SetTangents(KeyAt<CDataKey>(keys, 0), 10.0f, 0.0f);
            return;
        }
        AimLinear<CDataKey>(keys, at);
        return;
    }
    if (!StartsWith(keys, kLifeKeyClass))
        return;
    AimLinear<CDataOverLifeKey>(keys, at);
    // Over life the curve has no flat extension past its ends, so the end keys stay
    // symmetric about themselves.
    CDataOverLifeKey* first = KeyAt<CDataOverLifeKey>(keys, 0);
    first->m_fInX = -first->m_fOutX;
    first->m_fInY = -first->m_fOutY;
    CDataOverLifeKey* last = KeyAt<CDataOverLifeKey>(keys, keys->GetSize() - 1);
    last->m_fOutX = -last->m_fInX;
    last->m_fOutY = -last->m_fInY;
}
} // namespace

void Lv_UpdateLinearControls(CLvObArray* keys, CLvObject* key)
{
    const int at = keys == nullptr ? -1 : IndexOf(keys, key);
    if (at >= 0)
        UpdateLinearControlsAt(keys, at);
}

namespace
{
// Every pair of neighbours once, as the call for the later key of the pair leaves it.
template <class TKey>
void AimAllLinear(CLvObArray& keys)
{
    for (int i = 1; i < keys.GetSize(); ++i)
        AimPair(KeyAt<TKey>(&keys, i), KeyAt<TKey>(&keys, i - 1), &TKey::m_fInX, &TKey::m_fInY,
                &TKey::m_fOutX, &TKey::m_fOutY);
}
} // namespace

// The same tangents as UpdateLinearControlsAt for each key in turn: the key class is looked at
// once, and each pair is aimed once instead of from both of its keys.
void Lv_UpdateAllLinearControls(CLvObArray& keys)
{
    const int n = keys.GetSize();
    if (n == 0)
        return;
    keys.MarkChanged();
    if (StartsWith(&keys, kDataKeyClass))
    {
        if (n == 1)
            SetTangents(KeyAt<CDataKey>(&keys, 0), 10.0f, 0.0f);
        else
            AimAllLinear<CDataKey>(keys);
        return;
    }
    if (!StartsWith(&keys, kLifeKeyClass))
        return;
    AimAllLinear<CDataOverLifeKey>(keys);
    CDataOverLifeKey* first = KeyAt<CDataOverLifeKey>(&keys, 0);
    first->m_fInX = -first->m_fOutX;
    first->m_fInY = -first->m_fOutY;
    CDataOverLifeKey* last = KeyAt<CDataOverLifeKey>(&keys, n - 1);
    last->m_fOutX = -last->m_fInX;
    last->m_fOutY = -last->m_fInY;
}

void Lv_MakeControlsNonlinear(CLvObArray* keys, CLvObject* key)
{
    const int at = keys == nullptr ? -1 : IndexOf(keys, key);
    if (at < 0)
        return;
    keys->MarkChanged();
    const bool inside = at > 0 && at < keys->GetSize() - 1;
    float dx = 0;
    float dy = 0;
    if (StartsWith(keys, kDataKeyClass))
    {
        if (!inside)
        {
            SetTangents(KeyAt<CDataKey>(keys, at), 10.0f, 0.0f);
            return;
        }
        // The handle reaches at least 5 frames forward, so that on a steep curve it stays
        // clear of the key and can still be grabbed.
        NeighbourDirection<CDataKey>(keys, at, 10.0f, &dx, &dy);
        SetTangents(KeyAt<CDataKey>(keys, at), std::fmax(dx, 5.0f), dy);
        return;
    }
    if (!StartsWith(keys, kLifeKeyClass))
        return;
    if (!inside)
    {
        SetTangents(KeyAt<CDataOverLifeKey>(keys, at), 0.1f, 0.0f);
        return;
    }
    NeighbourDirection<CDataOverLifeKey>(keys, at, 0.1f, &dx, &dy);
    SetTangents(KeyAt<CDataOverLifeKey>(keys, at), dx, dy);
}

int Lv_CopyDataArray(CLvObArray* src, CLvObArray* dst)
{
    return CopyKeys<CDataKey>(src, dst, kDataKeyClass);
}

int Lv_CopyDataOLArray(CLvObArray* src, CLvObArray* dst)
{
    return CopyKeys<CDataOverLifeKey>(src, dst, kLifeKeyClass);
}
