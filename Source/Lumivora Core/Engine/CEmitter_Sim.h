// Shared by the simulation's sources of CEmitter (emission, step, super emitters, masks):
// the factors a free emitter's template and parent put on its particles, and small helpers.
#pragma once

#include <cstdint>
#include <functional>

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

// Where on the emitter's shape a birth lands, relative to the emitter and before the
// emitter's rotation: the offset, a line's segment (index and vector, for the direction;
// segment -1 elsewhere) and the ellipse's angle or the line's fraction.
struct LvShapeOffset
{
    float ox = 0, oy = 0;
    float sx = 1, sy = 0;
    float param = 0;
    int segment = -1;
};

// Advances the emitter's point cursors as it goes. drawReduction(bound) draws below bound for
// the ellipse's radius reductions (the spread between last step's and this step's outline);
// without it there are none.
LvShapeOffset Lv_ShapeOffset(CEmitter& emitter, const std::function<float(double)>& drawReduction);

// What the direction of a birth depends on besides the emitter: the emission angle and range
// in degrees, the line segment's vector, the birth point, and its place k among count births.
struct LvBirthDirection
{
    float fEmitAngle, fEmitRange;
    float sx, sy;
    float x, y;
    int k, count;
};

// The direction in radians. On a line or ellipse drawSpread(bound) spreads it over the range
// and each second birth (or a rand() coin for a lone one) may turn inside; on a point or an
// area drawRange(bound) picks a tenth of a degree within the range.
float Lv_BirthDirection(const CEmitter& emitter, const LvBirthDirection& d,
                        const std::function<float(double)>& drawSpread,
                        const std::function<float(double)>& drawRange);

// The particle's drawn colour and alpha from its colour, the background samples and the blend
// b; every channel goes through a NaN-safe conversion.
unsigned char Lv_BlendChannel(float c, float bg, float b);

// Warns the host once per emitter that a limit stopped it.
void Lv_WarnLimit(CEmitter& emitter, const char* what, int limit);
