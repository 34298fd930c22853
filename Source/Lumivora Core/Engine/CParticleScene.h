// What a simulation step needs from the layer an emitter lives in: the push of its forces,
// the bounce off its deflectors and the colour of its footage. The layer implements it; the
// step reaches it through the emitter's m_pLayer by the resolver installed here, so the
// particle engine compiles and runs (with no forces, deflectors or footage) without knowing
// the layer class.
#pragma once

#include <cstdint>

class CEmitter;
class CLayer;
class CParticle;

class CParticleScene
{
public:
    virtual ~CParticleScene() = default;

    // Whether any force or deflector can act; a step skips the per-particle calls otherwise.
    virtual bool HasForces() const { return false; }
    virtual bool HasDeflectors() const { return false; }
    // Sum of every force's velocity change at a point for one step.
    virtual void ComputeVelocity(float x, float y, float& fx, float& fy)
    {
        (void)x;
        (void)y;
        fx = fy = 0;
    }
    // Runs every deflector on a particle that moved from (px, py), or on a free emitter that
    // moved from its previous position.
    virtual void DeflectParticle(CParticle& particle, float px, float py)
    {
        (void)particle;
        (void)px;
        (void)py;
    }
    virtual void DeflectEmitter(CEmitter& emitter, float px, float py)
    {
        (void)emitter;
        (void)px;
        (void)py;
    }
    // Footage colour under a point: red in bits 0-7, green 8-15, blue 16-23; *alpha its alpha.
    virtual uint32_t GetColorAtPoint(float x, float y, unsigned char* alpha)
    {
        (void)x;
        (void)y;
        *alpha = 0;
        return 0;
    }
};

// The scene of a layer, null for no layer or while no resolver is installed.
CParticleScene* Lv_GetParticleScene(CLayer* layer);
// Installs the layer class's resolver (null removes it).
void Lv_SetParticleSceneResolver(CParticleScene* (*resolver)(CLayer* layer));
