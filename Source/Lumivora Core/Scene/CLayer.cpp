/*
 * Moves a layer along its keyed offset path and angle, marks its objects as selected and lets its
 * forces and deflectors act on the simulation. The offset keys, in frame order, form segments that
 * open at a joined key: SegmentStartAt finds the segment, Correction sums the travel before it,
 * and OffsetAt combines both with the path position. GotoFrameOffset and GotoFrameAngle store the
 * results in the layer, where Select later reads the offset, so a key edit does not show there
 * until the next such call. The path helpers need at least one key.
 */
#include "CLayer.h"

#include "CBlocker.h"
#include "CDataKey.h"
#include "CDeflector.h"
#include "CEmitter.h"
#include "CParticle.h"
#include "CForce.h"
#include "CHostServices.h"
#include "CKey.h"
#include "CLayerData.h"
#include "CLvGlobal.h"
#include "LvCurves.h"
#include "LvFrameMath.h"
#include "LvKeyArrays.h"
#include "LvMotionPath.h"

#include <algorithm>
#include <cstdlib>

LV_IMPLEMENT_SERIAL(CLayer, CLvObject, CLayer::kSchema)

namespace
{
// Graph code of the layer angle: its curve may go negative.
constexpr int kLayerAngleCode = 52;
// The offset handle is bigger than the objects' position handles: it moves everything.
constexpr int kOffsetHandleRadius = 8;

// The cast is unchecked, so each list must hold only its own class, a rule Serialize enforces on
// load. Without exclusive, an index that matches no object changes nothing.
template <class TObject>
void SelectIn(CLvObArray& objects, int index, int exclusive)
{
    for (int i = 0; i < objects.GetSize(); ++i)
    {
        auto* object = static_cast<TObject*>(objects[i]);
        if (exclusive)
            object->m_bSelected = i == index ? 1 : 0;
        else if (i == index)
            object->m_bSelected = 1;
    }
}

template <class TKey>
void CopyKeys(const CLvObArray& from, CLvObArray& to)
{
    // The target is emptied first, so both arrays must be distinct or the source would be gone
    // before it is copied. Pointers to the target's old keys are invalid afterwards.
    Lv_DeleteKeys<TKey>(to);
    for (int i = 0; i < from.GetSize(); ++i)
        to.Add(new TKey(static_cast<TKey*>(from[i])));
}

// Simulation steps find a layer's scene through this; a layer is its own scene.
CParticleScene* LayerScene(CLayer* layer)
{
    // The implicit conversion matters: CParticleScene is the second base of CLayer, so the pointer
    // may have to be adjusted, which a reinterpreting cast would not do.
    return layer;
}
} // namespace

CLayer::CLayer()
{
    BasicInit();
    AddKey(0, 0, 0);
    AddAngleKey(0, 0);
}

CLayer::~CLayer()
{
    // Only the objects and keys need deleting by hand; the movie, the images and the pixels belong
    // to unique_ptr members.
    DeleteContents();
}

void CLayer::DeleteContents()
{
    m_arrBgFiles.RemoveAll();
    for (CLvObArray* list : {&m_arrEmitters, &m_arrDeflectors, &m_arrBlockers, &m_arrForces})
        Lv_DeleteObjects(*list);
    Lv_DeleteKeys<CKey>(m_arrOffsetKeys);
    Lv_DeleteKeys<CDataKey>(m_arrAngleKeys);
}

void CLayer::BasicInit()
{
    Lv_SetParticleSceneResolver(&LayerScene);
    m_pApp = &m_app;
    m_bBgLoaded = 0;
    m_bKeying = 0;
    m_bEditable = 1;
    m_bShowObjects = 1;
    m_bShowBg = 0;
    m_bBgHasAlpha = 0;
    std::fill(std::begin(m_bKeyOn), std::end(m_bKeyOn), 0);
    m_bUseBgAlpha = 0;
    m_bBgNeedsLoad = 0;
    m_bStencil = 0;
    m_bStencilDirty = 0;
    m_bBgHold = 1;
    for (unsigned char* channel : {m_nKeyR, m_nKeyG, m_nKeyB, m_nKeyTol})
        std::fill(channel, channel + 3, 0);
    m_nSelEmitter = m_nSelDeflector = m_nSelBlocker = m_nSelForce = -1;
    m_nBgFileCount = 0;
    m_nBgImage = -1;
    m_nBgWidth = m_nBgHeight = 0;
    m_nBgStart = 0;
    // No frame visited yet. Frame 0 then counts as one step away, so GotoFrameOffset takes its
    // previous offset from the fields, which start at 0.
    m_nOffsetFrame = -1;
    m_nAngleFrame = -1;
    m_nBgIn = -1;
    m_nBgOut = 0;
    m_nBgHoldFrames = 0;
    m_nBgCenterX = m_nBgCenterY = -10000;
    m_nSpare2 = -1;
    m_nBgFields = 0;
    m_fAngle = 0;
}

int CLayer::AddKey(int frame, float x, float y)
{
    bool created = false;
    CKey* key = Lv_PathPutKey(m_arrOffsetKeys, frame, x, y, created);
    // The flags below are set only on a new key, so moving an existing segment start does not turn
    // it into an ordinary key here.
    if (!created)
        return 0;
    key->m_bLinear = 1;
    key->m_bJoined = frame == 0 ? 1 : 0;
    return 1;
}

int CLayer::AddKey2(int frame, float dx, float dy)
{
    const int count = m_arrOffsetKeys.GetSize();
    int at = count;
    for (int i = 0; i < count; ++i)
    {
        CKey* key = Lv_PathKey(m_arrOffsetKeys, i);
        if (key->m_nFrame == frame)
        {
            key->m_fX += dx;
            key->m_fY += dy;
            return 0;
        }
        if (key->m_nFrame > frame)
        {
            // Keys are in frame order, so the new one goes before the first later key. If there is
            // none, at stays equal to count and the key is appended.
            at = i;
            break;
        }
    }
    float x = 0;
    float y = 0;
    if (at > 0)
    {
        // Past the last key the path stands still, so that key's position is the base. Between x 0
        // at frame 0 and x 100 at frame 10, a key at frame 4 gets f = 0.4 and x = 40, and a dx of
        // 5 makes it 45. The divisor is not zero, since a key on the same frame has already
        // returned above.
        const CKey* prev = Lv_PathKey(m_arrOffsetKeys, at - 1);
        x = prev->m_fX;
        y = prev->m_fY;
        if (at < count)
        {
            const CKey* next = Lv_PathKey(m_arrOffsetKeys, at);
            const float f = static_cast<float>(Lv_FrameSpan(prev->m_nFrame, frame)) /
                            static_cast<float>(Lv_FrameSpan(prev->m_nFrame, next->m_nFrame));
            x += (next->m_fX - x) * f;
            y += (next->m_fY - y) * f;
        }
    }
    else if (count > 0)
    {
        // Only a damaged path lacks its key at frame 0: the new first key takes the old one's
        // place.
        const CKey* next = Lv_PathKey(m_arrOffsetKeys, 0);
        x = next->m_fX;
        y = next->m_fY;
    }
    auto* key = new CKey;
    key->m_nFrame = frame;
    key->m_fX = x + dx;
    key->m_fY = y + dy;
    key->m_bLinear = 1;
    key->m_bJoined = frame == 0 ? 1 : 0;
    m_arrOffsetKeys.InsertAt(at, key);
    return 1;
}

int CLayer::AddAngleKey(int frame, float angle)
{
    return Lv_SetDataKey(m_arrAngleKeys, frame, angle);
}

CKey* CLayer::GetKey(int frame)
{
    return Lv_PathGetKey(m_arrOffsetKeys, -1, frame);
}

CKey* CLayer::GetKeyBeforeCurrent(int bySegment, int& index)
{
    // The index is 0 even when there is no key, so callers must test the returned pointer, not the
    // index.
    index = 0;
    if (m_arrOffsetKeys.GetSize() == 0)
        return nullptr;
    if (bySegment)
        index = SegmentStartAt(m_pApp->m_nCurrentFrame);
    return Lv_PathKey(m_arrOffsetKeys, index);
}

void CLayer::UpdateLinearControls()
{
    Lv_PathUpdateLinearControls(m_arrOffsetKeys, true);
}

void CLayer::MakeControlsNonlinear()
{
    Lv_PathMakeControlsNonlinear(m_arrOffsetKeys, true);
}

// Key 0 opens the first segment whatever its joined flag says, and a frame before it also yields
// 0. The early break relies on the keys being in frame order.
int CLayer::SegmentStartAt(int frame) const
{
    int start = 0;
    for (int i = 1; i < m_arrOffsetKeys.GetSize(); ++i)
    {
        const CKey* key = Lv_PathKey(m_arrOffsetKeys, i);
        if (key->m_nFrame > frame)
            break;
        if (key->m_bJoined)
            start = i;
    }
    return start;
}

// The argument must be a segment start, as SegmentStartAt returns. Take x 0 at frame 0, x 100 at
// frame 10 and a joined key with x 300 at frame 11: for start 2, c.x is 100 + 100 / 10 = 110.
CLayer::SOffset CLayer::Correction(int start) const
{
    SOffset c{0, 0};
    int first = 0;
    while (first < start)
    {
        int last = first;
        while (last + 1 < m_arrOffsetKeys.GetSize() && !Lv_PathKey(m_arrOffsetKeys, last + 1)->m_bJoined)
            ++last;
        const CKey* a = Lv_PathKey(m_arrOffsetKeys, first);
        const CKey* e = Lv_PathKey(m_arrOffsetKeys, last);
        const int64_t span = Lv_FrameSpan(a->m_nFrame, e->m_nFrame);
        // A segment of one key has no average motion and adds nothing. The span test also prevents
        // a division by zero.
        if (last > first && span > 0)
        {
            // The next segment carries on where this one ended, plus one frame of its
            // average motion.
            const float dx = e->m_fX - a->m_fX;
            const float dy = e->m_fY - a->m_fY;
            c.x += dx + dx / static_cast<float>(span);
            c.y += dy + dy / static_cast<float>(span);
        }
        first = last + 1;
    }
    return c;
}

CLayer::SOffset CLayer::PathPositionAt(int frame) const
{
    const int count = m_arrOffsetKeys.GetSize();
    const CKey* last = Lv_PathKey(m_arrOffsetKeys, count - 1);
    if (count == 1 || frame >= last->m_nFrame)
        return {last->m_fX, last->m_fY};
    const CKey* first = Lv_PathKey(m_arrOffsetKeys, 0);
    if (frame <= first->m_nFrame)
        return {first->m_fX, first->m_fY};
    // The search needs no bound: the last key lies after frame, or the function would have
    // returned above.
    int k = 1;
    while (Lv_PathKey(m_arrOffsetKeys, k)->m_nFrame < frame)
        ++k;
    const CKey* next = Lv_PathKey(m_arrOffsetKeys, k);
    const CKey* prev = Lv_PathKey(m_arrOffsetKeys, k - 1);
    if (frame < next->m_nFrame && next->m_bJoined && !prev->m_bJoined)
        return {prev->m_fX, prev->m_fY}; // the path holds until the jump
    float t = static_cast<float>(frame);
    if (m_pApp->m_bHalfFrame)
    {
        // Field rendering reads half a frame later, but not past a jump.
        t += 0.5f;
        // On a key's own frame the half frame carries f past 1, for example 10.5 / 10 = 1.05, so
        // the motion runs on along its line. At a segment start it is taken back, f is 1 and the
        // key's exact position results.
        if (frame == next->m_nFrame && next->m_bJoined)
            t -= 0.5f;
    }
    const int64_t span = Lv_FrameSpan(prev->m_nFrame, next->m_nFrame);
    if (span <= 0)
        return {next->m_fX, next->m_fY};
    const float f = (t - static_cast<float>(prev->m_nFrame)) / static_cast<float>(span);
    return {prev->m_fX + (next->m_fX - prev->m_fX) * f, prev->m_fY + (next->m_fY - prev->m_fY) * f};
}

// Measures the path from its segment's start and adds the travel before it, which hides the jump.
// With the keys of the example at Correction, and no half frame, frame 10 gives 100 + 0 - 0 = 100
// and frame 11 gives 300 + 110 - 300 = 110.
CLayer::SOffset CLayer::OffsetAt(int frame) const
{
    // The segment comes from the frame asked for, not from the project's current frame: the
    // previous offset after a jump is then that of the frame before, and no false motion
    // streak is drawn across a segment boundary.
    const int start = SegmentStartAt(frame);
    const CKey* s = Lv_PathKey(m_arrOffsetKeys, start);
    const SOffset c = Correction(start);
    const SOffset p = PathPositionAt(frame);
    return {p.x + c.x - s->m_fX, p.y + c.y - s->m_fY};
}

void CLayer::GotoFrameOffset(int frame)
{
    if (m_arrOffsetKeys.GetSize() == 0)
        return;
    // Within one frame of the last call, the stored offset becomes the previous one, so it must be
    // saved before the new one overwrites it. After a longer move the frame before is computed
    // afresh, with frame 0 standing in for its own predecessor.
    if (std::abs(frame - m_nOffsetFrame) <= 1)
    {
        m_fPrevOffsetX = m_fOffsetX;
        m_fPrevOffsetY = m_fOffsetY;
    }
    else
    {
        const SOffset prev = OffsetAt(frame > 0 ? frame - 1 : 0);
        m_fPrevOffsetX = prev.x;
        m_fPrevOffsetY = prev.y;
    }
    const SOffset now = OffsetAt(frame);
    const SOffset c = Correction(SegmentStartAt(frame));
    m_fOffsetX = now.x;
    m_fOffsetY = now.y;
    m_fOffsetCorrX = c.x;
    m_fOffsetCorrY = c.y;
    m_nOffsetFrame = frame;
}

void CLayer::GotoFrameAngle(int frame)
{
    if (m_arrAngleKeys.GetSize() == 0)
        return;
    // The same rule as for the offset, but with its own frame counter, so the two can be moved
    // independently.
    if (std::abs(frame - m_nAngleFrame) <= 1)
        m_fPrevAngle = m_fAngle;
    else
        m_fPrevAngle = Lv_GetValue(&m_arrAngleKeys, frame > 0 ? frame - 1 : 0, kLayerAngleCode);
    m_fAngle = Lv_GetValue(&m_arrAngleKeys, frame, kLayerAngleCode);
    m_nAngleFrame = frame;
}

int CLayer::Select(CLvPoint pt)
{
    if (m_arrOffsetKeys.GetSize() == 0)
        return kHitNone;
    const int frame = m_nOffsetFrame < 0 ? 0 : m_nOffsetFrame;
    const int start = SegmentStartAt(frame);
    const CKey* s = Lv_PathKey(m_arrOffsetKeys, start);
    const SOffset c = Correction(start);
    // Undoes the sum made in OffsetAt, which puts the handle on the path itself: 300 - 110 + 110 =
    // 300 at the jump in the example. Start and correction must belong to m_nOffsetFrame, the
    // frame of the stored offset; those of another segment would misplace the handle.
    const float hx = s->m_fX - c.x + static_cast<float>(Lv_HandleCoord(m_fOffsetX));
    const float hy = s->m_fY - c.y + static_cast<float>(Lv_HandleCoord(m_fOffsetY));
    if (!Lv_HandleHit(hx, hy, pt, kOffsetHandleRadius))
        return kHitNone;
    return IsPressed(kLvOptionKey) ? kHitOption : kHitPosition;
}

void CLayer::SelectEmitter(int index, int exclusive)
{
    SelectIn<CEmitter>(m_arrEmitters, index, exclusive);
}

void CLayer::SelectDeflector(int index, int exclusive)
{
    SelectIn<CDeflector>(m_arrDeflectors, index, exclusive);
}

void CLayer::SelectForce(int index, int exclusive)
{
    SelectIn<CForce>(m_arrForces, index, exclusive);
}

void CLayer::SelectBlocker(int index, int exclusive)
{
    SelectIn<CBlocker>(m_arrBlockers, index, exclusive);
}

void CLayer::KillFreeEmitters()
{
    for (int i = 0; i < m_arrEmitters.GetSize(); ++i)
        static_cast<CEmitter*>(m_arrEmitters[i])->KillFreeEmitters(0);
}

void CLayer::TransferToLayerData(CLayerData* snap)
{
    CopyKeys<CKey>(m_arrOffsetKeys, snap->m_arrOffsetKeys);
    CopyKeys<CDataKey>(m_arrAngleKeys, snap->m_arrAngleKeys);
}

// The snapshot must have been filled before: an empty one would leave the layer without keys. The
// current offset and angle keep their old values until the next GotoFrameOffset and
// GotoFrameAngle.
void CLayer::UpdateLayerData(CLayerData* snap)
{
    CopyKeys<CKey>(snap->m_arrOffsetKeys, m_arrOffsetKeys);
    CopyKeys<CDataKey>(snap->m_arrAngleKeys, m_arrAngleKeys);
}

int CLayer::GetColorIndex() const
{
    // Serialize loads this field without a range check, so a stored 9, say, is reported as no
    // colour.
    return m_nSpare2 >= 0 && m_nSpare2 <= 7 ? m_nSpare2 : -1;
}

void CLayer::SetColorIndex(int index)
{
    m_nSpare2 = index >= 0 && index <= 7 ? index : -1;
}

bool CLayer::HasForces() const
{
    return m_arrForces.GetSize() > 0;
}

bool CLayer::HasDeflectors() const
{
    return m_arrDeflectors.GetSize() > 0;
}

void CLayer::ComputeVelocity(float x, float y, float& fx, float& fy)
{
    fx = fy = 0;
    for (int i = 0; i < m_arrForces.GetSize(); ++i)
    {
        float vx = 0;
        float vy = 0;
        static_cast<CForce*>(m_arrForces[i])->ComputeVelocity(x, y, vx, vy);
        fx += vx;
        fy += vy;
    }
}

void CLayer::DeflectParticle(CParticle& particle, float px, float py)
{
    // Each deflector receives the same starting point, while the particle itself is passed on with
    // whatever the earlier ones did to it, so the list order can matter.
    for (int i = 0; i < m_arrDeflectors.GetSize(); ++i)
        static_cast<CDeflector*>(m_arrDeflectors[i])->DeflectParticle(&particle, px, py);
}

void CLayer::DeflectEmitter(CEmitter& emitter, float px, float py)
{
    for (int i = 0; i < m_arrDeflectors.GetSize(); ++i)
        static_cast<CDeflector*>(m_arrDeflectors[i])->DeflectEmitter(&emitter, px, py);
}
