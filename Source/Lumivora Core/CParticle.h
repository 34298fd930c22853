// One pooled particle of an emitter. Never stored and never copied: the emitter creates,
// reuses (a record whose life has run out) and deletes them.
#pragma once

#include "LvRandom.h"

#include <cstdint>

class CEmParticleType;

class CParticle
{
public:
    // Everything not set here is set by the emission before the particle is first stepped.
    CParticle() : m_fRandom(float(Lv_random(200)) / 100.0f - 1.0f) {}
    virtual ~CParticle() = default;
    CParticle(const CParticle&) = delete;
    CParticle& operator=(const CParticle&) = delete;

    void UpdateColorRates();
    void UpdateAlphaRates();
    void PickRandomColor();
    void UpdatePropsOverLife();

    int m_nColorCycles = 0;
    int m_nColorCyclesLeft = 0;
    int m_nAlphaCycles = 0;
    int m_nAlphaCyclesLeft = 0;
    int m_nSlot = -1; // ellipse single particle with fixed points: assigned by the first step
    float m_fVelX = 0, m_fVelY = 0;
    float m_fLife = 0;     // seconds, given at birth
    float m_fLifeLeft = 0; // <= 0: dead, the record may be reused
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
    float m_fOLWeight = 0; // over-life value minus 1
    float m_fOLMotionRand = 0, m_fOLBounce = 0;
    float m_fOLSpin = 0; // over-life value minus 1
    float m_fAttachAngle = 0;
    float m_fEmitParam = 0; // ellipse: emission angle in degrees; line: fraction along the segment
    float m_fSizeVar = 0, m_fSizeYVar = 0, m_fSpinVar = 0;
    float m_fPrevX = 0, m_fPrevY = 0, m_fPrevAngle = 0, m_fPrevSizeX = 0, m_fPrevSizeY = 0;
    float m_fRandom; // -1.0 .. 0.99 in steps of 0.01, read by the deflectors
    float m_fRateR = 0, m_fRateG = 0, m_fRateB = 0;
    float m_fRateA = 0;
    float m_fColorTime = 0;
    float m_fAlphaTime = 0;
    uint8_t m_nR = 0, m_nG = 0, m_nB = 0, m_nA = 0;
    uint8_t m_nBgR = 0, m_nBgG = 0, m_nBgB = 0, m_nBgA = 0;
    uint8_t m_nDrawR = 0, m_nDrawG = 0, m_nDrawB = 0, m_nDrawA = 0;
    uint8_t m_nColorIndex = 0, m_nColorLast = 0;
    uint8_t m_nAlphaIndex = 0, m_nAlphaLast = 0;
    CEmParticleType* m_pType = nullptr; // not owned
    int m_bSingle = 0;
    int m_bAttached = 0;
    int m_bDetached = 0;
    int m_bSkipDeflect = 0;
    int m_nFrame = 0;
    int m_nFrameHold = 0;
    int m_nSegment = 0;
};
