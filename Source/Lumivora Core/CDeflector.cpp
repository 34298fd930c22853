/*
 * Bounces moving objects off an open polyline that can itself move, turn, change shape and be
 * switched on and off by keys. GotoFrame evaluates the keys for a frame and records how far each
 * point moved; Deflect then tests an object's step against the segments through HitSegment and
 * rewrites its position and base velocity. The frame must therefore be set before objects are
 * tested. Points, path keys and data keys are heap objects owned by their arrays, so copying,
 * loading and destruction handle them one by one.
 */
#include "CDeflector.h"

#include "CDataKey.h"
#include "CEPoint.h"
#include "CKey.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "LvCurves.h"
#include "LvGeometry.h"
#include "LvKeyArrays.h"
#include "LvOwnedObjects.h"
#include "LvKeyLayouts.h"
#include "LvKeyShift.h"
#include "LvMotionPath.h"
#include "LvRandom.h"

#include <cmath>

LV_IMPLEMENT_SERIAL(CDeflector, CLvObject, CDeflector::kSchema)

namespace
{
// The bounce has always used these short forms of pi / 2 and 2 pi; a more exact one would
// move every re-simulated particle of an existing project.
constexpr float kQuarterTurn = 1.5708f;
constexpr float kFullTurn = 6.2813f;
// A move parallel to a segment has no crossing; this keeps the division finite.
constexpr float kParallelDenominator = 0.0000001f;
// After a bounce the object moves on for a twentieth of a second.
constexpr float kBounceStep = 0.05f;
// A second segment in that short way stops the object at nine tenths of the way to it.
constexpr float kShortOfSecondSegment = 0.9f;

CDataKey* DataKeyAt(const CLvObArray& keys, int i)
{
    return static_cast<CDataKey*>(keys[i]);
}

CEPoint* PointAt(const CLvObArray& points, int i)
{
    return static_cast<CEPoint*>(points[i]);
}
}

CDeflector::CDeflector()
{
    BasicInit();
}

CDeflector::CDeflector(float x, float y) : CDeflector()
{
    m_fX = x;
    m_fY = y;
}

// Makes its own copies of the points, path keys and data keys. The destructor deletes whatever the
// arrays hold, so sharing pointers with src would delete the same objects twice.
CDeflector::CDeflector(CDeflector* src)
    : m_pApp(src->m_pApp), m_fX(src->m_fX), m_fY(src->m_fY), m_fBounce(src->m_fBounce),
      m_fProbability(src->m_fProbability), m_fThickness(src->m_fThickness), m_fActive(src->m_fActive),
      m_fAngle(src->m_fAngle), m_nSelPoint(src->m_nSelPoint), m_nSelKey(src->m_nSelKey),
      m_strName(src->m_strName), m_bVisible(src->m_bVisible)
{
    for (int i = 0; i < src->m_arrPoints.GetSize(); ++i)
        m_arrPoints.Add(new CEPoint(PointAt(src->m_arrPoints, i)));
    for (int i = 0; i < src->m_arrPath.GetSize(); ++i)
        m_arrPath.Add(new CKey(Lv_PathKey(src->m_arrPath, i)));
    SetDataKeysEqual(src);
}

CDeflector::~CDeflector()
{
    Lv_DeleteObjects(m_arrPoints);
    Lv_DeleteObjects(m_arrPath);
    DeleteDataKeys();
}

// Clears the data keys before adding the defaults, so each of the two arrays ends up with exactly
// one key however often this runs. Points and path are left as they are.
void CDeflector::BasicInit()
{
    m_pApp = &m_app;
    m_fBounce = 1.0f;
    m_fProbability = 1.0f;
    m_fThickness = 0;
    m_fActive = 1.0f;
    m_fAngle = 0;
    m_nSelPoint = -1;
    m_nSelKey = -1;
    m_bVisible = 0;
    m_bSelected = 0;
    m_pLayer = nullptr;
    DeleteDataKeys();
    m_arrActive.Add(new CDataKey(1.0f));
    m_arrAngle.Add(new CDataKey(0.0f));
}

void CDeflector::DeleteDataKeys()
{
    Lv_DeleteObjects(m_arrActive);
    Lv_DeleteObjects(m_arrAngle);
}

// Returns the deflector's own array, not a copy, and null for a code that has no keys here.
// GetFloatFromIndex takes the same codes and gives the value that GotoFrame last worked out from
// that array.
CLvObArray* CDeflector::GetArrayFromIndex(int code)
{
    switch (code)
    {
    case kDeflectorActive: return &m_arrActive;
    case kDeflectorAngle: return &m_arrAngle;
    default: return nullptr;
    }
}

float* CDeflector::GetFloatFromIndex(int code)
{
    switch (code)
    {
    case kDeflectorActive: return &m_fActive;
    case kDeflectorAngle: return &m_fAngle;
    default: return nullptr;
    }
}

void CDeflector::SetDataKeysEqual(CDeflector* src)
{
    Lv_CopyDataArray(&src->m_arrActive, &m_arrActive);
    Lv_CopyDataArray(&src->m_arrAngle, &m_arrAngle);
}

void CDeflector::AdjustFirstFrame(int n)
{
    if (n == 0)
        return;
    Lv_ShiftKeysLater(m_arrActive, n);
    Lv_ShiftKeysLater(m_arrAngle, n);
}

// Moves the keys so that the first active key lands on frame 0. The angle and path keys move by
// the same amount, which keeps their timing relative to the active keys: with active keys at 30
// and 50 and a path key at 40, the shift is 30 and they end at 0, 20 and 10.
void CDeflector::AdjustToFrame0()
{
    if (m_arrActive.GetSize() == 0)
        return;
    const int first = DataKeyAt(m_arrActive, 0)->m_nFrame;
    if (first == 0)
        return;
    Lv_ShiftKeysBack<CDataKey>(m_arrActive, first);
    Lv_ShiftKeysBack<CDataKey>(m_arrAngle, first);
    Lv_ShiftKeysBack<CKey>(m_arrPath, first);
}

int CDeflector::AddKey(int frame, float x, float y)
{
    return Lv_PathAddKey(m_arrPath, frame, x, y);
}

CKey* CDeflector::GetKey(int frame)
{
    return Lv_PathGetKey(m_arrPath, -1, frame);
}

void CDeflector::UpdateLinearControls()
{
    Lv_PathUpdateLinearControls(m_arrPath);
}

void CDeflector::MakeControlsNonlinear()
{
    Lv_PathMakeControlsNonlinear(m_arrPath);
}

void CDeflector::UpdateCenter()
{
    Lv_RecenterPoints(m_arrPoints, m_arrPath, m_fX, m_fY);
}

// Sets position, point shape, activity and angle for the frame. The position is compared with the
// one left by the previous call, so the movement stored in the points spans one frame when frames
// are visited in order. The searches below expect keys sorted by frame.
void CDeflector::GotoFrame(int frame)
{
    const float oldX = m_fX;
    const float oldY = m_fY;
    Lv_PathPosition(m_arrPath, frame, m_fX, m_fY);
    for (int i = 0; i < m_arrPoints.GetSize(); ++i)
    {
        CEPoint* point = PointAt(m_arrPoints, i);
        float dx = m_fX - oldX;
        float dy = m_fY - oldY;
        if (frame >= 1)
        {
            // The point is evaluated at the earlier frame first and at the wanted one last, so
            // that it is left in the right shape. If the origin goes from 10 to 13 and the point's
            // own x from 5 to 6, dx becomes 3 + 1 = 4.
            point->GotoFrame(frame - 1);
            const float px = point->m_fX;
            const float py = point->m_fY;
            point->GotoFrame(frame);
            dx += point->m_fX - px;
            dy += point->m_fY - py;
        }
        else
        {
            point->GotoFrame(frame);
        }
        point->m_fDX = dx;
        point->m_fDY = dy;
    }

    if (m_arrActive.GetSize() > 0)
    {
        // Activity is a step function: a key's value holds until the next key, and the last one
        // holds from then on. With keys 0 -> 1 and 50 -> 0, frame 49 gives 1 and frame 50 gives 0.
        m_fActive = DataKeyAt(m_arrActive, m_arrActive.GetSize() - 1)->m_fValue;
        if (frame < DataKeyAt(m_arrActive, 0)->m_nFrame)
        {
            // Before its first active key the deflector is off. The angle is not evaluated on this
            // path and keeps its earlier value; Deflect returns at once while m_fActive is 0.
            m_fActive = 0;
            return;
        }
        for (int i = 1; i < m_arrActive.GetSize(); ++i)
        {
            if (frame == DataKeyAt(m_arrActive, i)->m_nFrame)
            {
                m_fActive = DataKeyAt(m_arrActive, i)->m_fValue;
                break;
            }
            if (frame < DataKeyAt(m_arrActive, i)->m_nFrame)
            {
                m_fActive = DataKeyAt(m_arrActive, i - 1)->m_fValue;
                break;
            }
        }
    }
    if (m_arrAngle.GetSize() > 0)
    {
        // The last key's value is the default, which covers a single key and frames past the end.
        // Between keys 10 -> 0 and 20 -> 90, frame 15 gives 0 + 90 * 5 / 10 = 45.
        m_fAngle = DataKeyAt(m_arrAngle, m_arrAngle.GetSize() - 1)->m_fValue;
        for (int i = 1; i < m_arrAngle.GetSize(); ++i)
        {
            const CDataKey* key = DataKeyAt(m_arrAngle, i);
            if (frame == key->m_nFrame)
            {
                m_fAngle = key->m_fValue;
                break;
            }
            if (frame < key->m_nFrame)
            {
                const CDataKey* prev = DataKeyAt(m_arrAngle, i - 1);
                // Straight lines between the keys: the deflector never followed the key
                // curves. Two keys on one frame (a damaged file) hold the earlier value.
                const int span = key->m_nFrame - prev->m_nFrame;
                m_fAngle = span == 0 ? prev->m_fValue
                                     : prev->m_fValue + (key->m_fValue - prev->m_fValue) *
                                                            static_cast<float>(frame - prev->m_nFrame) /
                                                            static_cast<float>(span);
                break;
            }
        }
    }
}

// Segment i runs between points i and i - 1, so i must be from 1 to the point count minus 1. The
// first and last points are not joined.
void CDeflector::SegmentEnds(int i, float& ax, float& ay, float& bx, float& by) const
{
    const CEPoint* a = PointAt(m_arrPoints, i);
    const CEPoint* b = PointAt(m_arrPoints, i - 1);
    Lv_RotatePoint(a->m_fX, a->m_fY, m_fAngle, ax, ay);
    Lv_RotatePoint(b->m_fX, b->m_fY, m_fAngle, bx, by);
    ax += m_fX;
    ay += m_fY;
    bx += m_fX;
    by += m_fY;
}

// Tests the step (dx, dy) from (ox, oy) against segment i, pushed d along its normal. On a hit it
// fills in the fraction of the step travelled, the segment's direction and its normal; otherwise
// hit stays untouched.
bool CDeflector::HitSegment(int i, float ox, float oy, float dx, float dy, float d, SHit& hit) const
{
    const CEPoint* pa = PointAt(m_arrPoints, i);
    const CEPoint* pb = PointAt(m_arrPoints, i - 1);
    // Where the segment was one frame ago, where it is now, and half-way: a moving segment
    // must not let an object slip through between two samples.
    constexpr float kBack[3] = {1.0f, 0.0f, 0.5f};
    for (const float back : kBack)
    {
        float ax = 0, ay = 0, bx = 0, by = 0;
        Lv_RotatePoint(pa->m_fX - back * pa->m_fDX, pa->m_fY - back * pa->m_fDY, m_fAngle, ax, ay);
        Lv_RotatePoint(pb->m_fX - back * pb->m_fDX, pb->m_fY - back * pb->m_fDY, m_fAngle, bx, by);
        const float theta = std::atan2(ay - by, ax - bx);
        ax += m_fX;
        ay += m_fY;
        bx += m_fX;
        by += m_fY;
        const float nu = theta + kQuarterTurn;
        const auto nx = static_cast<float>(std::cos(static_cast<double>(nu)) * d);
        const auto ny = static_cast<float>(std::sin(static_cast<double>(nu)) * d);
        const float px = bx + nx, py = by + ny;
        const float qx = ax + nx, qy = ay + ny;
        // Solves for the crossing of two lines: ua is the fraction along the step, ub the fraction
        // along the segment from p to q. For a step (10, 0) from (0, 0) and a segment from (5, -5)
        // to (5, 5), denom is 100 and both fractions are 50 / 100 = 0.5. Both must lie within 0 to
        // 1.
        float denom = dx * (qy - py) - dy * (qx - px);
        if (denom == 0)
            denom = kParallelDenominator;
        const float ua = ((oy - py) * (qx - px) - (qy - py) * (ox - px)) / denom;
        const float ub = (dx * (oy - py) - (ox - px) * dy) / denom;
        if (ua >= 0 && ua <= 1 && ub >= 0 && ub <= 1)
        {
            hit = {ua, theta, nu};
            return true;
        }
    }
    return false;
}

// A pure query: it draws no random number and changes nothing but hx and hy, and those only on a
// hit. The lowest-numbered segment that is crossed is reported, not the nearest. Segments count
// from 1, so a skip of 0 leaves none out.
int CDeflector::CheckDeflect(float x, float y, float random, float ox, float oy, int skip, float& hx, float& hy) const
{
    const float dx = x - ox;
    const float dy = y - oy;
    const float d = random * m_fThickness;
    for (int i = 1; i < m_arrPoints.GetSize(); ++i)
    {
        SHit hit{};
        if (i == skip || !HitSegment(i, ox, oy, dx, dy, d, hit))
            continue;
        hx = ox + dx * hit.ua;
        hy = oy + dy * hit.ua;
        return 1;
    }
    return 0;
}

int CDeflector::Deflect(SDeflectBody& body, float ox, float oy)
{
    // Leaves before any random draw, so a deflector that is off does not disturb the sequence of
    // Lv_random.
    if (m_fActive == 0 || m_fProbability == 0)
        return 0;
    // This step is not updated after a bounce: later segments are tested against the move as it
    // came in, and the last one hit decides the final position and base velocity.
    const float dx = body.fX - ox;
    const float dy = body.fY - oy;
    const float d = body.fRandom * m_fThickness;
    int bounces = 0;
    for (int i = 1; i < m_arrPoints.GetSize(); ++i)
    {
        SHit hit{};
        if (!HitSegment(i, ox, oy, dx, dy, d, hit))
            continue;
        const int r = Lv_random(100);
        // A failed draw lets the object through the whole polyline.
        if (static_cast<float>(r) / 100.0f >= m_fProbability)
            return bounces;
        ++bounces;
        body.bSkipDeflect = 1;
        const float hx = ox + dx * hit.ua;
        const float hy = oy + dy * hit.ua;

        // The tangential part of the velocity stays; the normal part turns round, scaled by
        // the two bounce factors.
        const float phi = std::atan2(body.fVelY, body.fVelX);
        // Apart from whole turns, psi is 2 theta - phi, the direction mirrored at the segment.
        // With theta 0 and a velocity of (3, -4), vt is about 3 and vn about 4; bounce factors of
        // 1 and 0.25 scale vn by sqrt(0.25) = 0.5, so the result is close to (3, 2).
        const float psi = kFullTurn - phi + 2 * hit.theta;
        const float s = std::sqrt(body.fVelX * body.fVelX + body.fVelY * body.fVelY);
        const auto vn = static_cast<float>(std::cos(static_cast<double>(hit.nu - psi)) * s);
        const auto vt = static_cast<float>(std::cos(static_cast<double>(psi - hit.theta)) * s);
        const float vnOut = std::sqrt(m_fBounce * body.fBounce) * vn;
        body.fBaseVelX = static_cast<float>(vt * std::cos(static_cast<double>(hit.theta)) +
                                            vnOut * std::cos(static_cast<double>(hit.nu)));
        body.fBaseVelY = static_cast<float>(vt * std::sin(static_cast<double>(hit.theta)) +
                                            vnOut * std::sin(static_cast<double>(hit.nu)));

        const float stepX = kBounceStep * body.fBaseVelX;
        const float stepY = kBounceStep * body.fBaseVelY;
        body.fX = hx + stepX;
        body.fY = hy + stepY;
        float cx = 0;
        float cy = 0;
        // The segment just hit is skipped, since the new position starts on it and would otherwise
        // count as a second hit.
        if (CheckDeflect(body.fX, body.fY, body.fRandom, hx, hy, i, cx, cy))
        {
            const float step = std::sqrt(stepX * stepX + stepY * stepY);
            const float toSecond = std::sqrt((cx - hx) * (cx - hx) + (cy - hy) * (cy - hy));
            // Being longer than a distance, step cannot be 0 in the division below. With a step of
            // 10 and the second segment 4 away, f is 0.4 * 0.9 * 0.05 = 0.018, which moves the
            // object 3.6.
            if (step > toSecond)
            {
                const float f = toSecond / step * kShortOfSecondSegment * kBounceStep;
                body.fX = hx + f * body.fBaseVelX;
                body.fY = hy + f * body.fBaseVelY;
            }
        }
    }
    return bounces;
}

// Both branches must keep the same order of fields and arrays. Position, angle and activity are
// not stored, as GotoFrame derives them from the keys.
void CDeflector::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strName << m_fBounce << m_fProbability << m_fThickness << static_cast<int32_t>(m_bVisible);
        m_arrPath.Serialize(ar);
        m_arrPoints.Serialize(ar);
        m_arrActive.Serialize(ar);
        m_arrAngle.Serialize(ar);
        return;
    }
    const int schema = Lv_KeyLayout(ar, kSchema);
    // A new deflector already holds the two default keys from BasicInit; they have to go before
    // the stored ones are read.
    DeleteDataKeys();
    if (schema != kSchema)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    int32_t visible = 0;
    ar >> m_strName >> m_fBounce >> m_fProbability >> m_fThickness >> visible;
    m_bVisible = visible;
    Lv_DeleteObjects(m_arrPath);
    Lv_ReadOwnedObjects(ar, m_arrPath, &CKey::classCKey);
    Lv_DeleteObjects(m_arrPoints);
    Lv_ReadOwnedObjects(ar, m_arrPoints, &CEPoint::classCEPoint);
    Lv_ReadOwnedObjects(ar, m_arrActive, &CDataKey::classCDataKey);
    Lv_ReadOwnedObjects(ar, m_arrAngle, &CDataKey::classCDataKey);
}
