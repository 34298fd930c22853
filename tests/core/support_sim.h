// Fixtures of the particle-simulation tests: templates, particle types and emitters built in
// code, the global state, and scripted host services that record warnings.
#pragma once

#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CParticle.h"
#include "CScriptedHostServices.h"
#include "LvSimulation.h"
#include "support_global.h"

#include <cstdint>
#include <memory>
#include <vector>

// Replaces a key array's keys by one key of value at frame 0.
void SimSetConstant(CLvObArray& keys, float value);
// Replaces a frame-keyed array by keys (frame, value), linear tangents.
void SimSetKeys(CLvObArray& keys, const std::vector<std::pair<int, float>>& frameValues);
// Replaces an over-life array by keys (life position, value).
void SimSetLifeKeys(CLvObArray& keys, const std::vector<std::pair<float, float>>& posValues);

// A particle type as the program makes one for use: one white colour stop and one opaque
// alpha stop, no shape.
CEmParticleType* SimNewParticleType();

class SimFixture
{
public:
    SimFixture();
    ~SimFixture();
    SimFixture(const SimFixture&) = delete;
    SimFixture& operator=(const SimFixture&) = delete;

    // A template owned by the fixture, with nTypes particle types.
    CEmitterType* NewTemplate(int nTypes = 1);
    // A project emitter at (x, y) bound to tmpl (owned by the fixture).
    CEmitter* NewEmitter(CEmitterType* tmpl, float x = 100, float y = 100);
    // A super emitter launching free emitters of the templates.
    CEmitter* NewSuperEmitter(const std::vector<CEmitterType*>& templates, float x = 100, float y = 100);

    // Live particles of an emitter (and of a super emitter's free emitters).
    static int LiveCount(const CEmitter& e);
    static CParticle* ParticleAt(const CEmitter& e, int i)
    {
        return static_cast<CParticle*>(e.m_arrParticles[i]);
    }
    // A hash of every live particle's state (and every free emitter's) of the emitters.
    static uint64_t Hash(const std::vector<CEmitter*>& emitters);

    CScriptedHostServices m_host;

private:
    StTestGlobal m_global;
    StHostServices m_hostScope{m_host};
    LvSimulationLimits m_savedLimits;
    std::vector<std::unique_ptr<CEmitterType>> m_templates;
    std::vector<std::unique_ptr<CEmitter>> m_emitters;
};
