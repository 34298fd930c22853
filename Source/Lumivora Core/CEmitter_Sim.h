// Shared by the simulation's sources of CEmitter (emission, step, super emitters, masks):
// the factors a free emitter's template and parent put on its particles, and small helpers.
#pragma once

#include <cstdint>

class CEmitter;
class CEmParticleType;
class CParticle;
class CParticleScene;

// Multipliers on a particle's birth values beyond the emitter's own. All 1 (and the
// emitter's emission angle and range) for an ordinary emitter.
struct LvEmissionFactors
{
    float fLife = 1;
    float fSpeed = 1;
    float fSizeX = 1;
    float fSizeY = 1;
    float fSpin = 1;
    float fBounce = 1;
    float fMotionRand = 1;
    float fWeight = 1;
    float fEmitAngle = 0;
    float fEmitRange = 0;
};

LvEmissionFactors Lv_EmissionFactors(const CEmitter& emitter);

// The particle's drawn colour and alpha from its colour, the background samples and the blend
// b; every channel goes through a NaN-safe conversion.
unsigned char Lv_BlendChannel(float c, float bg, float b);

// Warns the host once per emitter that a limit stopped it.
void Lv_WarnLimit(CEmitter& emitter, const char* what, int limit);
