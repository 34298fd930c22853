// The words a starter template is written in. A recipe fills one library template (its
// particle types) and the library emitter beside it (the emitter-level keys), in the units
// the engine simulates in: seconds, pixels, pixels per second, degrees; frames at the
// project's rate. Every setter replaces the property's keys, so a recipe reads top to bottom
// as the template's description.
#pragma once

#include "CEmitter.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

class CEmParticleType;
class CEmitterType;
class CLvObArray;
class CMultiTexture;

// A key of a curve: a frame (over frames) or a fraction of the life, 0 to 1 (over life).
struct SKey
{
    float fAt;
    float fValue;
};

struct SColorStop
{
    float fPos;
    uint8_t r, g, b;
};

struct SAlphaStop
{
    float fPos;
    uint8_t a;
};

// Replaces a curve's keys and gives them straight segments, as a file read back gives them.
void Lv_SetFrameKeys(CLvObArray& keys, const std::vector<SKey>& list);
void Lv_SetLifeKeys(CLvObArray& keys, const std::vector<SKey>& list);

class CParticleRecipe
{
public:
    // rateFactor: how much the emitter's shape multiplies the particle rate (its size for an
    // area or ellipse), taken out again so that Number says what the whole emitter emits.
    CParticleRecipe(CEmParticleType& type, float rateFactor) : m_type(type), m_fRateFactor(rateFactor) {}

    // Each base value with the full width of its random spread (value +- variation / 2).
    // Number is particles a second from the whole emitter.
    CParticleRecipe& Life(float seconds, float variation = 0);
    CParticleRecipe& Number(float perSecond, float variation = 0);
    CParticleRecipe& Size(float halfSize, float variation = 0);
    CParticleRecipe& Velocity(float pixelsPerSecond, float variation = 0);
    // 1 pulls down at 100 pixels per second squared; negative values rise.
    CParticleRecipe& Weight(float weight, float variation = 0);
    CParticleRecipe& Spin(float degreesPerSecond, float variation = 0);
    // A random kick of up to this many pixels per second at every step.
    CParticleRecipe& Wander(float amount, float variation = 0);
    CParticleRecipe& Bounce(float bounce, float variation = 0);
    CParticleRecipe& Visibility(float visibility);
    // The type's own emission direction (degrees, 90 up) and spread instead of the emitter's.
    CParticleRecipe& Direction(float angle, float range);

    // Any property keyed over frames (codes 100-121) or over life (122-128).
    CParticleRecipe& OverFrames(int code, const std::vector<SKey>& keys);
    CParticleRecipe& OverLife(int code, const std::vector<SKey>& keys);
    // Over-life multipliers (0 to 2); size keeps its aspect.
    CParticleRecipe& SizeOverLife(const std::vector<SKey>& keys);
    CParticleRecipe& VelocityOverLife(const std::vector<SKey>& keys);
    // Weight over life is the multiplier plus 1: 2 keeps the weight, 0 turns it around.
    CParticleRecipe& WeightOverLife(const std::vector<SKey>& keys);
    CParticleRecipe& WanderOverLife(const std::vector<SKey>& keys);

    CParticleRecipe& Colors(std::initializer_list<SColorStop> stops);
    CParticleRecipe& Alphas(std::initializer_list<SAlphaStop> stops);
    // Each particle keeps one colour picked from the gradient (its stops only, when asked).
    CParticleRecipe& RandomColor(bool stopsOnly);
    // Each particle keeps one stop's colour, the stops taking turns every perColor particles.
    CParticleRecipe& TakeTurnsColor(int perColor);

    // Drawn by adding light; with darkPass each particle first darkens what is behind it.
    CParticleRecipe& Additive(bool darkPass = false);
    CParticleRecipe& AlignToMotion(int offset = 0);
    CParticleRecipe& RandomAngle(int range = 360);
    // Multi-frame shapes: each frame held for hold + 1 steps.
    CParticleRecipe& Animate(int hold, bool randomStart);

private:
    CParticleRecipe& Value(int code, int variationCode, float value, float variation);

    CEmParticleType& m_type;
    float m_fRateFactor;
};

class CEmitterRecipe
{
public:
    // Starts a template at full visibility: a library emitter's keys begin at the engine's
    // defaults, whose visibility is one half.
    CEmitterRecipe(CEmitterType& type, CEmitter& emitter);

    // A new particle type: white, opaque, the given shape, at the engine's other defaults.
    // Set the emitter's shape first: the particle rates depend on it.
    CParticleRecipe Particles(const char* name, CMultiTexture* shape);

    CEmitterRecipe& Area(float width, float height);
    // An ellipse of radii rx, ry; ring emits on its outline only outwards.
    CEmitterRecipe& Ellipse(float rx, float ry, bool outwardsOnly);
    // Emission direction (degrees, 90 up) and spread.
    CEmitterRecipe& Direction(float angle, float range);
    CEmitterRecipe& Set(EmitterProperty property, float value);
    CEmitterRecipe& Keys(EmitterProperty property, const std::vector<SKey>& keys);
    // Frames simulated before the emitter's first frame, so it starts already full.
    CEmitterRecipe& PreRun(int frames);

    CEmitterType& Template() { return m_type; }
    CEmitter& Emitter() { return m_emitter; }

private:
    CEmitterType& m_type;
    CEmitter& m_emitter;
    float m_fRateFactor = 1.0f;
};
