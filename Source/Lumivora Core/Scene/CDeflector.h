// A deflector of a layer: an open polyline that particles and free emitters bounce off. The
// polyline moves along a motion path and turns; each point can move on its own keys. Active
// and Angle (graph codes 30 and 31) are keyed over frames. The points, keys, handles and hit
// test it shares with the blocker are CKeyedPolygon's.
#pragma once

#include "CKeyedPolygon.h"

class CEmitter;
class CParticle;

enum DeflectorProperty : int
{
    kDeflectorActive = 30,
    kDeflectorAngle = 31,
};

// What the bounce needs of a moving object, a particle or a free emitter, and what it
// changes.
struct SDeflectBody
{
    float fX = 0, fY = 0;               // where the object is now; a bounce moves it
    float fVelX = 0, fVelY = 0;         // its current velocity
    float fRandom = 0;                  // -1 .. 0.99: where in the deflector's band it bounces
    float fBounce = 1.0f;               // its own bounce factor
    float fBaseVelX = 0, fBaseVelY = 0; // set by a bounce
    int bSkipDeflect = 0;               // set by a bounce
};

class CDeflector : public CKeyedPolygon
{
    LV_DECLARE_SERIAL(CDeflector)

public:
    static constexpr int kSchema = 4;

    CDeflector();
    CDeflector(float x, float y);
    // Deep copy, unselected and in no layer yet.
    explicit CDeflector(CDeflector* src);

    void BasicInit();
    CLvObArray* GetArrayFromIndex(int code);
    float* GetFloatFromIndex(int code);

    // Origin, points (with how far each moved over the last frame) and properties at frame.
    void GotoFrame(int frame);

    // Whether the move from (ox, oy) to (x, y) of an object with this random value crosses a
    // segment other than skip: 1 and the crossing point (hx, hy), else 0.
    int CheckDeflect(float x, float y, float random, float ox, float oy, int skip, float& hx,
                     float& hy) const;
    // Bounces the object when its move from (ox, oy) to where it is now crosses the polyline.
    // Returns the number of bounces.
    int Deflect(SDeflectBody& body, float ox, float oy);

    // The same for a particle and for a free emitter of a super emitter (whose bounce factor is
    // a percentage). The last argument of DeflectParticle has no effect.
    int CheckDeflectParticle(CParticle* p, float ox, float oy, int skip, float& hx, float& hy) const;
    void DeflectParticle(CParticle* p, float ox, float oy, int unused = -1);
    int CheckDeflectEmitter(CEmitter* e, float ox, float oy, int skip, float& hx, float& hy) const;
    void DeflectEmitter(CEmitter* e, float ox, float oy);

    // The polyline (a visible deflector).
    void DrawGL(int ox, int oy);
    void ShowGL(int currentLayer, int ox, int oy, float zoom);

    float m_fBounce = 1.0f;
    float m_fProbability = 1.0f;
    float m_fThickness = 0;
    int m_bVisible = 0;

private:
    struct SHit
    {
        float ua;    // fraction of the move at the crossing
        float theta; // direction of the segment
        float nu;    // its normal
    };
    // The bounce test of segment i (1 .. points - 1) for the move from (ox, oy) by (dx, dy),
    // with the band offset d: where the segment was a frame ago, where it is, and half-way.
    bool HitSegment(int i, float ox, float oy, float dx, float dy, float d, SHit& hit) const;
};
