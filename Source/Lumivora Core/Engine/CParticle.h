// One particle of an emitter's pool. The emitter creates, reuses and deletes the records; a
// record with m_fLifeLeft <= 0 is dead and waits in the pool for reuse. Particles are never
// archived and never copied: only live particles carry simulation state.
#pragma once

class CEmParticleType;

class CParticle
{
public:
    // Cycle counters, flags, shape frame and segment zero, no ellipse slot yet, and a fresh
    // random value. The emission sets everything else before the first step.
    CParticle();
    virtual ~CParticle() = default;
    CParticle(const CParticle&) = delete;
    CParticle& operator=(const CParticle&) = delete;

    // Steps to the next colour (alpha) stop of the type's gradient and sets the rate towards
    // the one after; at the last stop it wraps to stop 0 while cycles are left.
    void UpdateColorRates();
    void UpdateAlphaRates();
    // A colour (and, with the type's linked alpha, an alpha) picked at random from the type's
    // gradients, for types whose colour is chosen at random.
    void PickRandomColor();
    // The type's seven over-life curves at the particle's age.
    void UpdatePropsOverLife();

    // Age 0 at birth, 1 at death; a record without a positive, finite life counts as newborn.
    float GetAge() const;
    // Lv_random(200) / 100 - 1: -1.0 .. 0.99 in steps of 0.01.
    void DrawRandom();

    int m_nColorCycles = 0;
    int m_nColorCyclesLeft = 0;
    int m_nAlphaCycles = 0;
    int m_nAlphaCyclesLeft = 0;
    int m_nSlot = -1; // ellipse slot of a single particle; -1 until its first step
    float m_fVelX = 0, m_fVelY = 0;
    float m_fLife = 0;
    float m_fLifeLeft = 0;
    float m_fY = 0, m_fX = 0;
    float m_fAngle = 0;
    float m_fSpin = 0;
    float m_fSizeX = 0, m_fSizeY = 0;
    float m_fWeight = 0;
    float m_fMotionRand = 0;
    float m_fBounce = 0;
    float m_fBaseSizeX = 0, m_fBaseSizeY = 0;
    float m_fBaseVelX = 0, m_fBaseVelY = 0;
    float m_fBaseWeight = 0, m_fBaseSpin = 0, m_fBaseMotionRand = 0, m_fBaseBounce = 0;
    float m_fOLSizeX = 0, m_fOLSizeY = 0, m_fOLVelocity = 0;
    float m_fOLWeight = 0; // curve value minus 1
    float m_fOLMotionRand = 0, m_fOLBounce = 0;
    float m_fOLSpin = 0; // curve value minus 1
    float m_fAttachAngle = 0;
    float m_fEmitParam = 0; // ellipse: emission angle in degrees; line: fraction along the segment
    float m_fSizeVar = 0, m_fSizeYVar = 0, m_fSpinVar = 0;
    float m_fPrevX = 0, m_fPrevY = 0, m_fPrevAngle = 0, m_fPrevSizeX = 0, m_fPrevSizeY = 0;
    float m_fRandom = 0;
    float m_fRateR = 0, m_fRateG = 0, m_fRateB = 0;
    float m_fRateA = 0;
    float m_fColorTime = 0; // m_fLifeLeft at which the next colour stop is reached
    float m_fAlphaTime = 0;
    unsigned char m_nR = 0, m_nG = 0, m_nB = 0, m_nA = 0;
    unsigned char m_nBgR = 0, m_nBgG = 0, m_nBgB = 0, m_nBgA = 0;
    unsigned char m_nDrawR = 0, m_nDrawG = 0, m_nDrawB = 0, m_nDrawA = 0;
    unsigned char m_nColorIndex = 0, m_nColorLast = 0;
    unsigned char m_nAlphaIndex = 0, m_nAlphaLast = 0;
    CEmParticleType* m_pType = nullptr; // not owned
    int m_bSingle = 0;
    int m_bAttached = 0;
    int m_bDetached = 0;
    int m_bSkipDeflect = 0;
    int m_nFrame = 0;
    int m_nFrameHold = 0;
    int m_nSegment = 0;
};
