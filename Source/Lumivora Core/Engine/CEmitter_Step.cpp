// Frame stepping: the keyed state at a frame (GotoFrame) and the advance of free emitters and
// particles by whole frames (Update).
#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CEPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CEmitter_Sim.h"
#include "CKey.h"
#include "CMultiTexture.h"
#include "CParticle.h"
#include "CParticleScene.h"
#include "LvCurves.h"
#include "LvFrameMath.h"
#include "LvGeometry.h"
#include "LvRandom.h"
#include "LvSettings.h"
#include "LvSimulation.h"

#include <algorithm>
#include <cmath>

namespace
{
// Scales a raw Lv_crand() draw for the random kicks below: a draw of 2^30 becomes 0.5, which the
// 0.5 offset there cancels, so it gives no kick at all.
constexpr float kCRandScale = 4.656613e-10f;

// The cast is unchecked, as in the two helpers below: the index must be in range and the array
// must hold this type.
CParticle* ParticleAt(const CEmitter& e, int i)
{
    return static_cast<CParticle*>(e.m_arrParticles[i]);
}

CEmParticleType* TypeAt(const CEmitterType& t, int i)
{
    return static_cast<CEmParticleType*>(t.m_arrParticleTypes[i]);
}

const CDataKey* DataKeyAt(const CLvObArray& keys, int i)
{
    return static_cast<const CDataKey*>(keys[i]);
}

// Active is a step function, not a curve: off before its first key, on each key's frame the
// key's value, and between keys the value of the key before; an emitter switched off
// between keys loses its particles at each such frame.
float ActiveAt(CEmitter& e, int frame, bool* kill)
{
    const CLvObArray& keys = e.m_arrActive;
    const int n = keys.GetSize();
    *kill = false;
    if (n == 0)
        return e.m_fActive;
    if (frame < DataKeyAt(keys, 0)->m_nFrame)
        return 0;
    int j = 0;
    while (j + 1 < n && DataKeyAt(keys, j + 1)->m_nFrame <= frame)
        ++j;
    const CDataKey* key = DataKeyAt(keys, j);
    // The last key returns before the kill test, so an emitter whose final key is 0 stops without
    // its particles being removed.
    if ((j > 0 && key->m_nFrame == frame) || j == n - 1)
        return key->m_fValue;
    *kill = key->m_fValue == 0;
    return key->m_fValue;
}

// Needs at least one key; GotoFrame checks that. The last key's position is set first, so it
// stands for a single key and for frames past the end.
void MoveAlongPath(CEmitter& e, int frame)
{
    const CLvObArray& keys = e.m_arrKeys;
    const int n = keys.GetSize();
    const auto* last = static_cast<const CKey*>(keys[n - 1]);
    e.m_fX = last->m_fX;
    e.m_fY = last->m_fY;
    if (frame == last->m_nFrame)
        return;
    // The half-frame pass aims between two frames: with keys on 10 and 20, frame 15 gives t = 0.5,
    // or 0.55 on the half frame.
    const float f = static_cast<float>(frame) + (m_appSettings.m_bHalfFrame ? 0.5f : 0.0f);
    for (int k = 1; k < n; ++k)
    {
        auto* key = static_cast<CKey*>(keys[k]);
        if (key->m_nFrame >= frame)
        {
            auto* prev = static_cast<CKey*>(keys[k - 1]);
            const int64_t span = Lv_FrameSpan(prev->m_nFrame, key->m_nFrame);
            // Two keys on one frame (a damaged file) would divide by zero: take the later.
            const float t =
                span == 0 ? 1.0f : (f - static_cast<float>(prev->m_nFrame)) / static_cast<float>(span);
            key->GetValues(prev, t, &e.m_fX, &e.m_fY);
            return;
        }
    }
}

// Places a line's points for the frame and records how far each moved since the frame before.
void MovePoints(CEmitter& e, int frame, float scale)
{
    for (int i = 0; i < e.m_arrPoints.GetSize(); ++i)
    {
        auto* pt = static_cast<CEPoint*>(e.m_arrPoints[i]);
        if (frame >= 1)
        {
            // The previous frame is evaluated first and the wanted one last, so the point is left
            // at the wanted frame. The differences use unscaled positions and are scaled once: a
            // move from 10 to 14 at scale 0.5 gives a delta of 2 and a position of 7.
            pt->GotoFrame(frame - 1);
            const float ox = pt->m_fX;
            const float oy = pt->m_fY;
            pt->GotoFrame(frame);
            pt->m_fDX = (pt->m_fX - ox) * scale;
            pt->m_fDY = (pt->m_fY - oy) * scale;
        }
        else
        {
            pt->GotoFrame(frame);
            pt->m_fDX = pt->m_fDY = 0;
        }
        pt->m_fX *= scale;
        pt->m_fY *= scale;
    }
}

// Adding 0.5 before truncation rounds to the nearest step, and the clamp keeps a channel from
// wrapping: 250 with h 0.5 and rate 20 comes to 260 and is stored as 255.
unsigned char StepChannel(unsigned char c, float h, float rate)
{
    const int v = Lv_TruncToInt(static_cast<float>(c) + h * rate + 0.5f);
    return static_cast<unsigned char>(std::clamp(v, 0, 255));
}

// Everything of one step that is the same for every particle.
struct StepContext
{
    CEmitter& e;
    CParticleScene* scene;
    const LvEmissionFactors& fx;
    float h;
};

// Step 3 of the particle loop: a single particle stays on its emitter (or its fixed point)
// and follows the emitter's size and spin.
void FollowEmitter(StepContext& c, CParticle& p)
{
    CEmitter& e = c.e;
    const CEmParticleType& type = *p.m_pType;
    // Without fixed points the particle sits on the emitter's centre. With them, a line's particle
    // turns with the line, an ellipse's is placed afresh from its slot, and on another shape the
    // position is left alone.
    const bool fixedPoints = e.m_nPointsX > 0 && e.m_nShape != kShapePoint;
    if (!fixedPoints)
    {
        p.m_fX = e.m_fX;
        p.m_fY = e.m_fY;
    }
    else if (e.m_nShape == kShapeLine)
    {
        float rx, ry;
        Lv_RotatePoint(p.m_fX - e.m_fX, p.m_fY - e.m_fY, e.m_fAngleStep, rx, ry);
        p.m_fX = e.m_fX + rx;
        p.m_fY = e.m_fY + ry;
    }
    else if (e.m_nShape == kShapeEllipse)
    {
        // A particle without a slot takes the next one and keeps it, so later steps return it to
        // the same place on the outline. With 12 points, slot 3 lies at 3 * 360 / 12 = 90 degrees;
        // the division is in integers, so slot 1 of 7 lies at 51.
        if (p.m_nSlot == -1)
        {
            p.m_nSlot = e.m_nPointCursor;
            e.m_nPointCursor = (e.m_nPointCursor + 1) % e.m_nPointsX;
        }
        const float a = static_cast<float>(static_cast<int64_t>(p.m_nSlot) * 360 / e.m_nPointsX);
        float ox, oy, x1, y1;
        Lv_EllipseArc(e.m_fWidth + 0.5f, e.m_fHeight + 0.5f, a, a, ox, oy, x1, y1);
        float rx, ry;
        Lv_RotatePoint(ox, oy, e.m_fAngle, rx, ry);
        p.m_fX = e.m_fX + rx;
        p.m_fY = e.m_fY + ry;
    }
    // The previous size is saved before the size is overwritten, which is why StepParticle does
    // not save it again for single particles. The result also becomes the base size, which
    // StepParticle then multiplies by the over-life factor.
    p.m_fPrevSizeX = p.m_fSizeX;
    p.m_fSizeX = std::max(0.0f, type.m_fSizeX + p.m_fSizeVar) * e.m_fSizeX * e.m_fZoom * c.fx.fSizeX;
    p.m_fBaseSizeX = p.m_fSizeX;
    p.m_fPrevSizeY = p.m_fSizeY;
    // With the size locked, both axes get the same random variation.
    const float yVar = type.m_bSizeLocked ? p.m_fSizeVar : p.m_fSizeYVar;
    p.m_fSizeY = std::max(0.0f, type.m_fSizeY + yVar) * e.m_fSizeY * e.m_fZoom * c.fx.fSizeY;
    p.m_fBaseSizeY = p.m_fSizeY;
    p.m_fBaseSpin = (type.m_fSpin + p.m_fSpinVar) * e.m_fSpin * c.fx.fSpin;
}

// Advances the particle's own colour and alpha, then derives the drawn values from them. The
// background blend goes only into the drawn channels, so it does not build up from step to step.
void StepColor(StepContext& c, CParticle& p)
{
    const CEmParticleType& type = *p.m_pType;
    if (!(type.m_bRandomColor || type.m_bKeyColors))
    {
        // The rates are renewed once the remaining life has come down to the stored time.
        // StepParticle has already taken this step off the life, so the test sees the new value.
        if (p.m_fColorTime >= p.m_fLifeLeft)
            p.UpdateColorRates();
        p.m_nR = StepChannel(p.m_nR, c.h, p.m_fRateR);
        p.m_nG = StepChannel(p.m_nG, c.h, p.m_fRateG);
        p.m_nB = StepChannel(p.m_nB, c.h, p.m_fRateB);
    }
    if (p.m_fAlphaTime >= p.m_fLifeLeft)
        p.UpdateAlphaRates();
    p.m_nA = StepChannel(p.m_nA, c.h, p.m_fRateA);

    const float b = type.m_fBgBlend * c.e.m_fBgBlend;
    if (type.m_bUpdateColor && c.scene != nullptr)
    {
        unsigned char alpha = 0;
        // The sample is taken where the particle is after its move. Red is in the low byte:
        // 0xFF8000 reads as red 0, green 128, blue 255.
        const uint32_t bg = c.scene->GetColorAtPoint(p.m_fX, p.m_fY, &alpha);
        p.m_nDrawR = Lv_BlendChannel(p.m_nR, static_cast<float>(bg & 0xFF), b);
        p.m_nDrawG = Lv_BlendChannel(p.m_nG, static_cast<float>((bg >> 8) & 0xFF), b);
        p.m_nDrawB = Lv_BlendChannel(p.m_nB, static_cast<float>((bg >> 16) & 0xFF), b);
    }
    else if (type.m_bColorFromLayer)
    {
        p.m_nDrawR = Lv_BlendChannel(p.m_nR, p.m_nBgR, b);
        p.m_nDrawG = Lv_BlendChannel(p.m_nG, p.m_nBgG, b);
        p.m_nDrawB = Lv_BlendChannel(p.m_nB, p.m_nBgB, b);
    }
    else
    {
        p.m_nDrawR = p.m_nR;
        p.m_nDrawG = p.m_nG;
        p.m_nDrawB = p.m_nB;
    }
    if (type.m_bUpdateAlpha && c.scene != nullptr)
    {
        // Only the sample's alpha is used here; it replaces the stored background alpha and is
        // drawn without blending.
        c.scene->GetColorAtPoint(p.m_fX, p.m_fY, &p.m_nBgA);
        p.m_nDrawA = p.m_nBgA;
    }
    else if (type.m_bAlphaFromLayer)
    {
        p.m_nDrawA = p.m_nBgA;
    }
    else
    {
        p.m_nDrawA = p.m_nA;
    }
}

// One step of a living particle. It moves with the velocity left by the previous step; forces,
// weight and random motion change the base velocity, from which the next velocities are made. Keep
// this order: moving a block shifts its effect by a step.
void StepParticle(StepContext& c, CParticle& p)
{
    CEmitter& e = c.e;
    const CEmParticleType& type = *p.m_pType;
    const float h = c.h;

    p.m_fPrevAngle = p.m_fAngle;
    float px = p.m_fX;
    float py = p.m_fY;
    if (!p.m_bAttached && !p.m_bSingle)
    {
        p.m_fPrevX = px;
        p.m_fPrevY = py;
    }
    const bool attached = p.m_bAttached && !p.m_bDetached;
    if (attached)
    {
        float rx, ry;
        Lv_RotatePoint(p.m_fX - e.m_fX, p.m_fY - e.m_fY, e.m_fAngleStep * type.m_fAttachAmount, rx, ry);
        p.m_fX = e.m_fX + rx;
        p.m_fY = e.m_fY + ry;
        // The start of the move is taken after the turn with the emitter, so DeflectParticle gets
        // only the particle's own flight as its path, not the swing around the emitter.
        px = p.m_fX;
        py = p.m_fY;
    }
    if (p.m_bSingle)
    {
        FollowEmitter(c, p);
    }
    else
    {
        float fx = 0, fy = 0;
        // Forces are sampled before the move, at the position the particle is leaving.
        if (c.scene != nullptr && c.scene->HasForces())
            c.scene->ComputeVelocity(p.m_fX, p.m_fY, fx, fy);
        p.m_fX += h * p.m_fVelX;
        p.m_fY += h * p.m_fVelY;
        p.m_fBaseVelX += fx;
        p.m_fBaseVelY += fy;
    }
    if (c.scene != nullptr)
    {
        if (!p.m_bSkipDeflect && c.scene->HasDeflectors())
            c.scene->DeflectParticle(p, px, py);
        // The skip lasts for one step: it is cleared whether or not the scene has deflectors.
        p.m_bSkipDeflect = 0;
    }

    // Life is reduced first, so the over-life factors used below belong to the particle's new age.
    p.m_fLifeLeft -= h;
    p.UpdatePropsOverLife();

    float vx = p.m_fBaseVelX;
    float vy = p.m_fBaseVelY;
    // Only the local copy is turned, by the whole angle since attachment, so the base velocity
    // does not collect the rotation again each step. Attached at 30 degrees with the emitter now
    // at 50 and an amount of 0.5, the velocity turns by 10.
    if (p.m_bAttached)
        Lv_RotatePoint(vx, vy, (e.m_fAngle - p.m_fAttachAngle) * type.m_fAttachAmount, vx, vy);
    p.m_fVelX = p.m_fOLVelocity * vx;
    p.m_fVelY = p.m_fOLVelocity * vy;

    if (!p.m_bSingle)
    {
        p.m_fPrevSizeX = p.m_fSizeX;
        p.m_fPrevSizeY = p.m_fSizeY;
    }
    // Each value is made afresh from its base and over-life factor; writing a result back to the
    // base would compound the factor every step.
    p.m_fSizeX = p.m_fBaseSizeX * p.m_fOLSizeX;
    p.m_fSizeY = p.m_fBaseSizeY * p.m_fOLSizeY;
    p.m_fMotionRand = p.m_fBaseMotionRand * p.m_fOLMotionRand;
    p.m_fWeight = p.m_fBaseWeight * p.m_fOLWeight;
    p.m_fSpin = p.m_fBaseSpin * p.m_fOLSpin;
    p.m_fBounce = p.m_fBaseBounce * p.m_fOLBounce;

    // Added after the velocity was set, so weight first shows in the next step's movement. With h
    // 0.04 and weight 0.5 it adds 2.
    p.m_fBaseVelY += h * p.m_fWeight * 100;

    const float m = p.m_fMotionRand;
    if (m > 0)
    {
        const float oldX = p.m_fBaseVelX;
        const float oldY = p.m_fBaseVelY;
        p.m_fBaseVelX += m * 0.5f - m * static_cast<float>(Lv_crand()) * kCRandScale;
        p.m_fBaseVelY += m * 0.5f - m * static_cast<float>(Lv_crand()) * kCRandScale;
        if (type.m_bKeepAligned)
        {
            const float turn = std::atan2(p.m_fBaseVelY, p.m_fBaseVelX) * 57.295f +
                               static_cast<float>(type.m_nAlignOffset) - p.m_fPrevAngle;
            // A kick that would swing an aligned particle more than 90 degrees from its angle at
            // the start of the step is undone. Its two random draws are still used up.
            if (std::fabs(turn) > 90)
            {
                p.m_fBaseVelX = oldX;
                p.m_fBaseVelY = oldY;
            }
        }
    }

    StepColor(c, p);

    if (p.m_bAttached)
        p.m_fAngle -= e.m_fAngleStep * type.m_fAttachAmount;
    else if (p.m_bSingle)
        p.m_fAngle -= e.m_fAngleStep;
    // Order matters: an aligned particle that is not single takes its angle from its velocity,
    // replacing the turn applied just above. An aligned single particle keeps that turn and gets
    // no spin.
    if (!type.m_bKeepAligned)
        p.m_fAngle += h * p.m_fSpin;
    else if (!p.m_bSingle)
        p.m_fAngle = std::atan2(p.m_fVelY, p.m_fVelX) * 57.295f + static_cast<float>(type.m_nAlignOffset);

    const int frames = type.m_pShape != nullptr ? type.m_pShape->GetFrameCount() : 0;
    // A hold of -1 freezes the image. Otherwise the counter runs down to 0 before the next image,
    // so a hold of 2 shows each image for three steps.
    if (frames > 1 && p.m_nFrameHold != -1)
    {
        if (p.m_nFrameHold == 0)
        {
            p.m_nFrameHold = type.m_nFrameHold;
            if (++p.m_nFrame >= frames)
                p.m_nFrame = 0;
        }
        else
        {
            --p.m_nFrameHold;
        }
    }
}

// The free emitter's own flight, while it lives (steps 3.1 - 3.11 of the update).
void StepFreeEmitter(CEmitter& e, CParticleScene* scene, float h)
{
    auto& fe = e.m_fe;
    e.m_fPrevX = e.m_fX;
    e.m_fPrevY = e.m_fY;
    if (scene != nullptr && scene->HasForces())
    {
        float fx = 0, fy = 0;
        scene->ComputeVelocity(e.m_fX, e.m_fY, fx, fy);
        fe.m_fBaseVelX += fx;
        fe.m_fBaseVelY += fy;
    }
    e.m_fX += h * fe.m_fVelX;
    e.m_fY += h * fe.m_fVelY;
    if (scene != nullptr)
    {
        if (!e.m_bSkipDeflect && scene->HasDeflectors())
            scene->DeflectEmitter(e, e.m_fPrevX, e.m_fPrevY);
        e.m_bSkipDeflect = 0;
    }
    bool anyAttached = false;
    if (e.m_pEmitterType != nullptr)
    {
        for (int i = 0; i < e.m_pEmitterType->m_arrParticleTypes.GetSize(); ++i)
            anyAttached = anyAttached || TypeAt(*e.m_pEmitterType, i)->m_bAttached;
    }
    // Runs after the move but before life is reduced; the last argument is 1 when this step uses
    // up the remaining life.
    if (anyAttached)
        e.PositionAttachedParticles(e.m_fPrevX, e.m_fPrevY, h >= fe.m_fLifeLeft ? 1 : 0);
    fe.m_fLifeLeft -= h;
    // Life can run out here only once, since Update stops calling this afterwards, so the parent's
    // count drops once per emitter. The negated test also treats a NaN life as ended, and the
    // count cannot go below zero.
    if (!(fe.m_fLifeLeft > 0) && fe.m_pParent != nullptr && fe.m_pParent->m_nFreeEmitterCount > 0)
        --fe.m_pParent->m_nFreeEmitterCount;
    e.UpdatePropsOverLife();
    fe.m_fPrevSizeX = fe.m_fSizeX;
    fe.m_fPrevSizeY = fe.m_fSizeY;
    fe.m_fVelX = fe.m_fBaseVelX * fe.m_fOLVelocity;
    fe.m_fVelY = fe.m_fBaseVelY * fe.m_fOLVelocity;
    fe.m_fSizeX = fe.m_fBaseSizeX * fe.m_fOLSizeX;
    fe.m_fSizeY = fe.m_fBaseSizeY * fe.m_fOLSizeY;
    fe.m_fWeight = fe.m_fBaseWeight * fe.m_fOLWeight;
    fe.m_fSpin = fe.m_fBaseSpin * fe.m_fOLSpin;
    fe.m_fBounce = fe.m_fBaseBounce * fe.m_fOLBounce;
    fe.m_fNumber = fe.m_fBaseNumber * fe.m_fOLNumber;
    fe.m_fMotionRand = fe.m_fBaseMotionRand * fe.m_fOLMotionRand;
    fe.m_fZoom = fe.m_fBaseZoom * fe.m_fOLZoom;
    fe.m_fBaseVelY += h * fe.m_fWeight * 100;
    if (fe.m_fMotionRand > 0)
    {
        const float m = fe.m_fMotionRand;
        fe.m_fBaseVelX += m * (0.5f - static_cast<float>(Lv_crand()) * kCRandScale);
        fe.m_fBaseVelY += m * (0.5f - static_cast<float>(Lv_crand()) * kCRandScale);
    }
    e.m_fAngle += h * fe.m_fSpin;
}
} // namespace

// Sets the keyed state for a frame without ageing anything, except for the one-time pre-run at the
// end. Old position, angle and size are kept along the way because the step deltas and attached
// particles need the change, not just the new values.
void CEmitter::GotoFrame(int frame, int usePath, float scale)
{
    if (m_bSuperEmitter)
    {
        for (int i = 0; i < m_arrFreeEmitters.GetSize(); ++i)
            static_cast<CEmitter*>(m_arrFreeEmitters[i])->GotoFrame(frame, usePath, scale);
        for (int i = 0; i < m_arrEmitterTypes.GetSize(); ++i)
            static_cast<CEmitterType*>(m_arrEmitterTypes[i])->GotoFrame(frame);
    }
    // StepMask may count calls to time its images, so the half-frame pass must not advance it a
    // second time.
    if (m_bMask && !m_appSettings.m_bHalfFrame)
        StepMask(frame);

    int activation = -1;
    if (m_bInProject && !m_bPreview && m_arrActive.GetSize() > 0)
        activation = DataKeyAt(m_arrActive, 0)->m_nFrame;

    bool anyAttachedOrSingle = false;
    if (!m_bSuperEmitter && m_pEmitterType != nullptr)
    {
        const bool keepKeyColors = m_bFreeEmitter && m_fe.m_pParent != nullptr && m_fe.m_pParent->m_bPreview;
        for (int i = 0; i < m_pEmitterType->m_arrParticleTypes.GetSize(); ++i)
        {
            CEmParticleType* type = TypeAt(*m_pEmitterType, i);
            type->GotoFrame(frame);
            // Key colours start over when the emitter reaches its first activity key, unless it is
            // a free emitter whose parent is being previewed.
            if (frame == activation && !keepKeyColors)
            {
                type->m_nKeyColorIndex = 0;
                type->m_nKeyColorCount = 0;
            }
            anyAttachedOrSingle = anyAttachedOrSingle || type->m_bAttached || type->m_bSingle;
        }
    }

    const float oldX = m_fX;
    const float oldY = m_fY;
    if (usePath && m_arrKeys.GetSize() > 0 && !m_bFreeEmitter)
        MoveAlongPath(*this, frame);
    if (m_nShape == kShapeLine)
        MovePoints(*this, frame, scale);

    const float oldAngle = m_fAngle;
    const float oldWidth = m_fWidth;
    const float oldHeight = m_fHeight;
    CLvObArray* arrays[kEmPropertyCount];
    for (int id = 0; id < kEmPropertyCount; ++id)
        arrays[id] = GetArrayFromIndex(id);
    Lv_PrefetchKeys(arrays, kEmPropertyCount);
    for (int id = 0; id < kEmPropertyCount; ++id)
    {
        // A free emitter's angle is advanced by its own spin in StepFreeEmitter; reading the keys
        // here would overwrite it.
        if (id == kEmAngle && m_bFreeEmitter)
            continue;
        float* value = GetFloatFromIndex(id);
        if (id == kEmActive)
        {
            bool kill = false;
            *value = ActiveAt(*this, frame, &kill);
            if (kill)
                KillAllParticles();
            continue;
        }
        *value = Lv_GetValue(arrays[id == kEmHeight && m_bCircle ? kEmWidth : id], frame, id);
    }
    if (!m_bSuperEmitter && m_pEmitterType != nullptr && m_pEmitterType->m_bOwnDrawOrder)
        m_bDrawAscending = m_pEmitterType->m_bDrawReversed ? 0 : 1;
    // The floor is applied before the deltas are taken, so a width keyed from 0.4 to 0.8 counts as
    // 1 throughout and gives a step of 0.
    m_fWidth = std::max(m_fWidth, 1.0f);
    m_fHeight = std::max(m_fHeight, 1.0f);
    m_fAngleStep = m_fAngle - oldAngle;
    m_fWidthStep = (m_fWidth - oldWidth) * scale;
    m_fHeightStep = (m_fHeight - oldHeight) * scale;

    if (anyAttachedOrSingle)
        PositionAttachedParticles(oldX, oldY, 0);

    // Runs the simulation ahead once, so the emitter appears with particles already in flight.
    if (!m_bPreRunDone && frame == m_nActivateFrame)
    {
        if (frame == activation)
        {
            m_nPointCursor = 0;
            m_nRowCursor = 0;
        }
        const float angleStep = m_fAngleStep;
        const float widthStep = m_fWidthStep;
        const float heightStep = m_fHeightStep;
        // The deltas describe the move into this frame. They are zeroed so that the pre-run steps
        // do not each repeat that turn and growth, and put back afterwards for the regular step.
        m_fAngleStep = m_fWidthStep = m_fHeightStep = 0;
        int steps = m_nPreRun;
        const int limit = Lv_GetSimulationLimits().m_nMaxPreRun;
        if (steps > limit)
        {
            Lv_WarnLimit(*this, "pre-run steps", limit);
            steps = limit;
        }
        for (int i = 0; i < steps; ++i)
            Update(1, 0);
        m_fAngleStep = angleStep;
        m_fWidthStep = widthStep;
        m_fHeightStep = heightStep;
        m_nActivateFrame = -1;
        m_bPreRunDone = 1;
    }
}

void CEmitter::Update(int frames, int noHalfStep)
{
    // Guards the division below; the corrected rate is written to the shared settings, so it stays
    // in force for others too.
    if (m_appSettings.m_nFps < 1)
        m_appSettings.m_nFps = 1;
    const float dt = static_cast<float>(frames) * (1.0f / static_cast<float>(m_appSettings.m_nFps));
    // With fields on, movement takes half a frame per call: at 25 frames a second dt is 0.04 and h
    // is 0.02. Births use the full dt but are skipped on the half-frame pass, so a frame's two
    // halves do not emit twice.
    const float h = m_appSettings.m_nFields != 0 && !noHalfStep ? dt / 2 : dt;
    CParticleScene* scene = Lv_GetParticleScene(m_pLayer);

    if (m_bSuperEmitter)
    {
        // Existing free emitters are stepped before new ones are added, so this loop does not age
        // an emitter in the update that creates it.
        for (int i = 0; i < m_arrFreeEmitters.GetSize(); ++i)
            static_cast<CEmitter*>(m_arrFreeEmitters[i])->Update(frames, noHalfStep);
        if (!m_bNoEmission && !m_appSettings.m_bHalfFrame)
            AddFreeEmitters(dt);
        m_fPrevX = m_fX;
        m_fPrevY = m_fY;
        return;
    }

    if (m_bFreeEmitter)
    {
        // A free emitter whose life is over no longer moves, but its remaining particles are still
        // stepped below.
        if (m_fe.m_fLifeLeft > 0)
            StepFreeEmitter(*this, scene, h);
        const CEmitter* parent = m_fe.m_pParent;
        if (m_pEmitterType != nullptr && parent != nullptr)
            m_fTint = m_pEmitterType->m_free.m_fEmTint * parent->m_fTint;
    }

    const LvEmissionFactors fx = Lv_EmissionFactors(*this);
    StepContext c{*this, scene, fx, h};
    // The particle loop runs before AddParticles, so newborn particles are not moved by it. Dead
    // ones stay in the array and are passed over.
    const int n = m_arrParticles.GetSize();
    for (int i = 0; i < n; ++i)
    {
        CParticle* p = ParticleAt(*this, i);
        if (p->m_fLifeLeft > 0 && p->m_pType != nullptr)
            StepParticle(c, *p);
    }

    if (!m_bNoEmission && !m_appSettings.m_bHalfFrame)
        AddParticles(dt);
    // Moved up last, so AddParticles still sees the earlier position beside the current one.
    m_fPrevX = m_fX;
    m_fPrevY = m_fY;
}

void CEmitter::UpdatePropsOverLife()
{
    if (m_pEmitterType == nullptr)
        return;
    CEmitterType& t = *m_pEmitterType;
    const float life = m_fe.m_fLife;
    // Age as a fraction of life: life 2 with 1.5 left gives 0.25. A zero, negative or infinite
    // life counts as age 0, and the final step can go slightly past 1.
    const float age = life > 0 && std::isfinite(life) ? (life - m_fe.m_fLifeLeft) / life : 0.0f;
    m_fe.m_fOLNumber = Lv_GetValueOL(t.GetArrayFromIndex(233), age);
    m_fe.m_fOLSizeX = Lv_GetValueOL(t.GetArrayFromIndex(234), age);
    m_fe.m_fOLSizeY = Lv_GetValueOL(t.GetArrayFromIndex(235), age);
    m_fe.m_fOLVelocity = Lv_GetValueOL(t.GetArrayFromIndex(236), age);
    // Weight and spin curves are stored shifted by one, so a curve value of 1 means none, 2 the
    // full base value and 0 its reverse.
    m_fe.m_fOLWeight = Lv_GetValueOL(t.GetArrayFromIndex(237), age) - 1.0f;
    m_fe.m_fOLSpin = Lv_GetValueOL(t.GetArrayFromIndex(238), age) - 1.0f;
    m_fe.m_fOLMotionRand = Lv_GetValueOL(t.GetArrayFromIndex(239), age);
    m_fe.m_fOLBounce = Lv_GetValueOL(t.GetArrayFromIndex(240), age);
    m_fe.m_fOLZoom = Lv_GetValueOL(t.GetArrayFromIndex(241), age);
}

// Deletes the free emitters, each with its own particles first, and then this emitter's particles;
// the emitter types are not touched. Clearing the flag permits another pre-run, but GotoFrame also
// needs m_nActivateFrame set again, since it resets that to -1.
void CEmitter::Purge()
{
    for (int i = 0; i < m_arrFreeEmitters.GetSize(); ++i)
    {
        auto* fe = static_cast<CEmitter*>(m_arrFreeEmitters[i]);
        if (fe != nullptr)
        {
            fe->Purge();
            delete fe;
        }
    }
    m_arrFreeEmitters.RemoveAll();
    for (int i = 0; i < m_arrParticles.GetSize(); ++i)
        delete ParticleAt(*this, i);
    m_arrParticles.RemoveAll();
    m_nPoolCursor = 0;
    m_bPreRunDone = 0;
}

void CEmitter::KillFreeEmitters(int kill)
{
    if (!m_bSuperEmitter)
        return;
    // Reset here because emitters with no life left skip StepFreeEmitter, where the count is
    // otherwise lowered. They stay in the array; unless kill is set, their particles live on and
    // Update keeps stepping them.
    m_nFreeEmitterCount = 0;
    for (int i = 0; i < m_arrFreeEmitters.GetSize(); ++i)
    {
        auto* fe = static_cast<CEmitter*>(m_arrFreeEmitters[i]);
        fe->m_fe.m_fLifeLeft = 0;
        if (kill)
            fe->KillAllParticles();
    }
}

// Copies pointers only, so both emitters then refer to the same types. The other emitter must not
// be this one, because the list is emptied before it is read.
void CEmitter::UpdateEmitterTypeArray(CEmitter* other)
{
    m_arrEmitterTypes.RemoveAll();
    for (int i = 0; i < other->m_arrEmitterTypes.GetSize(); ++i)
        m_arrEmitterTypes.Add(other->m_arrEmitterTypes[i]);
}
