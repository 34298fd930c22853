/*
 * Writes a template as key curves, stops and flags on CEmParticleType and CEmitter objects that
 * belong to others. Keyed particle properties are picked by number code and end in Lv_SetFrameKeys
 * or Lv_SetLifeKeys, while colours, alphas and switches go straight into the type. The emitter's
 * shape calls leave a rate factor behind, and Particles copies it into the recipe it returns, so a
 * shape set later does not reach recipes already handed out. Setters return the recipe itself, so
 * calls chain, and a later call for the same property replaces the earlier one.
 */
#include "CStarterRecipe.h"

#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CEmParticleType.h"
#include "CEmitterType.h"
#include "LvCurves.h"
#include "LvKeyArrays.h"

#include <cmath>

namespace
{
void StraightenSegments(CLvObArray& keys)
{
    // A straight segment depends on the keys at both its ends, so this runs only after the whole
    // list has been added.
    for (int i = 0; i < keys.GetSize(); ++i)
        Lv_UpdateLinearControls(&keys, keys[i]);
}

// The size pair follows its X half while the type keeps its aspect.
void FollowSizeX(CEmParticleType& type)
{
    type.CopySizeData(1, 1, 1, 1);
}
} // namespace

// Keys are added in the order of the list; nothing here sorts them or merges two on the same
// frame.
void Lv_SetFrameKeys(CLvObArray& keys, const std::vector<SKey>& list)
{
    Lv_DeleteObjects(keys);
    for (const SKey& k : list)
    {
        auto* key = new CDataKey(k.fValue);
        // Frames are whole numbers: the cast drops a fraction, so 12.9 lands on frame 12.
        key->m_nFrame = static_cast<int>(k.fAt);
        keys.Add(key);
    }
    StraightenSegments(keys);
}

void Lv_SetLifeKeys(CLvObArray& keys, const std::vector<SKey>& list)
{
    Lv_DeleteObjects(keys);
    // The position stays a fraction here, and the constructor takes the value first, the reverse
    // of SKey's order.
    for (const SKey& k : list)
        keys.Add(new CDataOverLifeKey(k.fValue, k.fAt));
    StraightenSegments(keys);
}

// Replaces both curves with one key at frame 0. The variation is written even when it is 0, so
// leaving it out clears a spread set earlier.
CParticleRecipe& CParticleRecipe::Value(int code, int variationCode, float value, float variation)
{
    Lv_SetFrameKeys(*m_type.GetArrayFromIndex(code), {{0, value}});
    Lv_SetFrameKeys(*m_type.GetArrayFromIndex(variationCode), {{0, variation}});
    m_type.GotoFrame(0);
    return *this;
}

CParticleRecipe& CParticleRecipe::Life(float seconds, float variation)
{
    return Value(100, 109, seconds, variation);
}

// The factor is divided out of the rate and its spread alike. After Area(200, 100) it is 200 * 100
// * 0.0003 = 6, so Number(60) stores 10. A factor of 0 cannot be divided out, so the shape needs a
// size.
CParticleRecipe& CParticleRecipe::Number(float perSecond, float variation)
{
    return Value(101, 110, perSecond / m_fRateFactor, variation / m_fRateFactor);
}

CParticleRecipe& CParticleRecipe::Size(float halfSize, float variation)
{
    Value(102, 111, halfSize, variation);
    FollowSizeX(m_type);
    // Value went to frame 0 before the size pair was copied, so the type is sent there again with
    // both halves in place.
    m_type.GotoFrame(0);
    return *this;
}

CParticleRecipe& CParticleRecipe::Velocity(float pixelsPerSecond, float variation)
{
    return Value(104, 113, pixelsPerSecond, variation);
}

CParticleRecipe& CParticleRecipe::Weight(float weight, float variation)
{
    return Value(105, 114, weight, variation);
}

CParticleRecipe& CParticleRecipe::Spin(float degreesPerSecond, float variation)
{
    return Value(106, 115, degreesPerSecond, variation);
}

CParticleRecipe& CParticleRecipe::Wander(float amount, float variation)
{
    return Value(107, 116, amount, variation);
}

CParticleRecipe& CParticleRecipe::Bounce(float bounce, float variation)
{
    return Value(108, 117, bounce, variation);
}

CParticleRecipe& CParticleRecipe::Visibility(float visibility)
{
    return OverFrames(118, {{0, visibility}});
}

CParticleRecipe& CParticleRecipe::Direction(float angle, float range)
{
    // Clearing this flag puts the type's own angle and range in force; no setter here hands
    // emission back to the emitter.
    m_type.m_bUseEmitterEmission = 0;
    OverFrames(120, {{0, angle}});
    return OverFrames(121, {{0, range}});
}

// Works on a copy of the keys, because rates are rescaled before they are stored.
CParticleRecipe& CParticleRecipe::OverFrames(int code, const std::vector<SKey>& keys)
{
    std::vector<SKey> values = keys;
    // Rate keys take the same unit as Number: with a factor of 6, a key of 30 is stored as 5.
    if (code == 101 || code == 110)
    {
        for (SKey& k : values)
            k.fValue /= m_fRateFactor;
    }
    Lv_SetFrameKeys(*m_type.GetArrayFromIndex(code), values);
    if (code == 102 || code == 111)
        FollowSizeX(m_type);
    m_type.GotoFrame(0);
    return *this;
}

// Stores the multipliers as given. Code 122 passed here directly changes only the X half of the
// size; SizeOverLife also brings the other half along.
CParticleRecipe& CParticleRecipe::OverLife(int code, const std::vector<SKey>& keys)
{
    Lv_SetLifeKeys(*m_type.GetArrayFromIndex(code), keys);
    return *this;
}

CParticleRecipe& CParticleRecipe::SizeOverLife(const std::vector<SKey>& keys)
{
    OverLife(122, keys);
    FollowSizeX(m_type);
    return *this;
}

CParticleRecipe& CParticleRecipe::VelocityOverLife(const std::vector<SKey>& keys)
{
    return OverLife(124, keys);
}

CParticleRecipe& CParticleRecipe::WeightOverLife(const std::vector<SKey>& keys)
{
    return OverLife(125, keys);
}

CParticleRecipe& CParticleRecipe::WanderOverLife(const std::vector<SKey>& keys)
{
    return OverLife(127, keys);
}

CParticleRecipe& CParticleRecipe::Colors(std::initializer_list<SColorStop> stops)
{
    // Also removes the white stop that Particles starts each type with, so the given stops are the
    // whole gradient.
    Lv_DeleteObjects(m_type.m_arrColorPoints);
    for (const SColorStop& s : stops)
    {
        auto* point = new CColorPoint(s.r, s.g, s.b);
        point->m_fPos = s.fPos;
        m_type.m_arrColorPoints.Add(point);
    }
    return *this;
}

CParticleRecipe& CParticleRecipe::Alphas(std::initializer_list<SAlphaStop> stops)
{
    Lv_DeleteObjects(m_type.m_arrAlphaPoints);
    for (const SAlphaStop& s : stops)
    {
        auto* point = new CAlphaPoint(s.a);
        point->m_fPos = s.fPos;
        m_type.m_arrAlphaPoints.Add(point);
    }
    // The alpha runs its own course over the life, not the colour's.
    m_type.m_bLinkAlpha = 0;
    return *this;
}

// Leaves the flag of TakeTurnsColor alone, so a recipe that calls both ends up with both set.
CParticleRecipe& CParticleRecipe::RandomColor(bool stopsOnly)
{
    m_type.m_bRandomColor = 1;
    m_type.m_bRandomStopOnly = stopsOnly ? 1 : 0;
    return *this;
}

CParticleRecipe& CParticleRecipe::TakeTurnsColor(int perColor)
{
    m_type.m_bKeyColors = 1;
    m_type.m_nPerKeyColor = perColor;
    return *this;
}

CParticleRecipe& CParticleRecipe::Additive(bool darkPass)
{
    m_type.m_bIntense = 1;
    m_type.m_bDarkPass = darkPass ? 1 : 0;
    return *this;
}

CParticleRecipe& CParticleRecipe::AlignToMotion(int offset)
{
    m_type.m_bAngleAlign = 1;
    m_type.m_bKeepAligned = 1;
    m_type.m_nAlignOffset = offset;
    return *this;
}

CParticleRecipe& CParticleRecipe::RandomAngle(int range)
{
    m_type.m_bAngleRandom = 1;
    m_type.m_nAngleRange = range;
    return *this;
}

CParticleRecipe& CParticleRecipe::Animate(int hold, bool randomStart)
{
    m_type.m_nFrameHold = hold;
    m_type.m_bRandomStartFrame = randomStart ? 1 : 0;
    return *this;
}

CEmitterRecipe::CEmitterRecipe(CEmitterType& type, CEmitter& emitter) : m_type(type), m_emitter(emitter)
{
    Set(kEmVisibility, 1.0f);
}

// The new type is added to the template's list and the recipe only refers to it, so the recipe
// must not be used after the type is deleted. The shape pointer is stored as given.
CParticleRecipe CEmitterRecipe::Particles(const char* name, CMultiTexture* shape)
{
    auto* type = new CEmParticleType;
    type->m_strName = name;
    type->m_pShape = shape;
    m_type.m_arrParticleTypes.Add(type);
    CParticleRecipe recipe(*type, m_fRateFactor);
    recipe.Colors({{0, 255, 255, 255}}).Alphas({{0, 255}});
    // Alphas has just cleared the link, so it is set again for the default; a later call to Alphas
    // by the recipe's writer clears it for good.
    type->m_bLinkAlpha = 1;
    return recipe;
}

CEmitterRecipe& CEmitterRecipe::Area(float width, float height)
{
    m_emitter.m_nShape = kShapeArea;
    // The rate grows with the surface: 100 x 100 gives a factor of 3.
    m_fRateFactor = width * height * 0.0003f;
    Set(kEmWidth, width);
    return Set(kEmHeight, height);
}

CEmitterRecipe& CEmitterRecipe::Ellipse(float rx, float ry, bool outwardsOnly)
{
    m_emitter.m_nShape = kShapeEllipse;
    // An exact comparison: radii that differ at all make an ellipse, not a circle.
    m_emitter.m_bCircle = rx == ry ? 1 : 0;
    m_emitter.m_bEmitIn = outwardsOnly ? 0 : 1;
    // The rate grows with the outline's length, taken as 2 pi times the root mean square of the
    // radii: exact for a circle, close for an ellipse. Radii of 100 and 100 give 628.319 * 0.03,
    // about 18.85.
    m_fRateFactor = std::sqrt((rx * rx + ry * ry) / 2) * 6.28319f * 0.03f;
    Set(kEmWidth, rx);
    return Set(kEmHeight, ry);
}

CEmitterRecipe& CEmitterRecipe::Direction(float angle, float range)
{
    Set(kEmEmitAngle, angle);
    return Set(kEmEmitRange, range);
}

CEmitterRecipe& CEmitterRecipe::Set(EmitterProperty property, float value)
{
    return Keys(property, {{0, value}});
}

// The property number selects both the curve and the stored current value, and the two must change
// together.
CEmitterRecipe& CEmitterRecipe::Keys(EmitterProperty property, const std::vector<SKey>& keys)
{
    CLvObArray& arr = *m_emitter.GetArrayFromIndex(property);
    Lv_SetFrameKeys(arr, keys);
    // The stored current value is the one at frame 0, as an emitter sent to frame 0 holds.
    *m_emitter.GetFloatFromIndex(property) = Lv_GetValue(&arr, 0, property);
    return *this;
}

CEmitterRecipe& CEmitterRecipe::PreRun(int frames)
{
    m_emitter.m_nPreRun = frames;
    return *this;
}
