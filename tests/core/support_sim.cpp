/*
 * Builds the inputs of a simulation test and condenses the outcome into a count or a hash.
 * SimFixture fixes the frame settings and random seeds first, so that runs start alike. Templates
 * come next, then emitters bound to them, and both stay owned by the fixture while tests work with
 * raw pointers. Hash and LiveCount walk particles and nested free emitters in array order.
 */
#include "support_sim.h"

#include "LvCurves.h"
#include "LvKeyArrays.h"
#include "LvRandom.h"

#include <cstring>

void SimSetConstant(CLvObArray& keys, float value)
{
    Lv_DeleteObjects(keys);
    keys.Add(new CDataKey(value));
}

void SimSetKeys(CLvObArray& keys, const std::vector<std::pair<int, float>>& frameValues)
{
    Lv_DeleteObjects(keys);
    for (const auto& [frame, value] : frameValues)
    {
        auto* key = new CDataKey(value);
        key->m_nFrame = frame;
        keys.Add(key);
    }
    // A second pass, so that each key's controls are worked out with all the keys in the array.
    for (int i = 0; i < keys.GetSize(); ++i)
        Lv_UpdateLinearControls(&keys, keys[i]);
}

void SimSetLifeKeys(CLvObArray& keys, const std::vector<std::pair<float, float>>& posValues)
{
    Lv_DeleteObjects(keys);
    for (const auto& [pos, value] : posValues)
        keys.Add(new CDataOverLifeKey(value, pos));
    for (int i = 0; i < keys.GetSize(); ++i)
        Lv_UpdateLinearControls(&keys, keys[i]);
}

CEmParticleType* SimNewParticleType()
{
    auto* type = new CEmParticleType;
    type->m_arrColorPoints.Add(new CColorPoint(255, 255, 255));
    type->m_arrAlphaPoints.Add(new CAlphaPoint(255));
    return type;
}

// The limits are saved before the body runs and put back by the destructor, so a test may change
// them freely.
SimFixture::SimFixture() : m_savedLimits(Lv_GetSimulationLimits())
{
    m_app.m_nFps = 30;
    m_app.m_nFields = 0;
    m_app.m_bHalfFrame = 0;
    Lv_srand(1);
    Lv_csrand(0);
}

SimFixture::~SimFixture()
{
    // Emitters go first because they hold raw pointers to the templates.
    m_emitters.clear();
    m_templates.clear();
    Lv_SetSimulationLimits(m_savedLimits);
}

CEmitterType* SimFixture::NewTemplate(int nTypes)
{
    auto tmpl = std::make_unique<CEmitterType>();
    for (int i = 0; i < nTypes; ++i)
        tmpl->m_arrParticleTypes.Add(SimNewParticleType());
    m_templates.push_back(std::move(tmpl));
    // The pointer stays valid when the vector grows, since only the unique_ptr moves and not the
    // template.
    return m_templates.back().get();
}

CEmitter* SimFixture::NewEmitter(CEmitterType* tmpl, float x, float y)
{
    auto e = std::make_unique<CEmitter>(x, y);
    e->m_pEmitterType = tmpl;
    e->m_bInProject = 1;
    // The arrays are rebuilt only once the template is set. A super emitter passes null here and
    // takes its templates afterwards.
    e->RebuildSingleArray();
    e->RebuildAddTimeArray();
    m_emitters.push_back(std::move(e));
    return m_emitters.back().get();
}

CEmitter* SimFixture::NewSuperEmitter(const std::vector<CEmitterType*>& templates, float x, float y)
{
    CEmitter* e = NewEmitter(nullptr, x, y);
    e->m_bSuperEmitter = 1;
    for (CEmitterType* t : templates)
    {
        t->InitFreeEmitter();
        e->CopyArraysToEmitterType(t);
        e->m_arrEmitterTypes.Add(t);
    }
    // Runs after the loop, when every template is in m_arrEmitterTypes.
    e->RebuildFEAddTimeArray();
    return e;
}

int SimFixture::LiveCount(const CEmitter& e)
{
    int n = 0;
    // Dead particles can still sit in the array, so its size is not the count.
    for (int i = 0; i < e.m_arrParticles.GetSize(); ++i)
        n += ParticleAt(e, i)->m_fLifeLeft > 0 ? 1 : 0;
    for (int i = 0; i < e.m_arrFreeEmitters.GetSize(); ++i)
        n += LiveCount(*static_cast<const CEmitter*>(e.m_arrFreeEmitters[i]));
    return n;
}

namespace
{
void Mix(uint64_t& h, const void* data, size_t n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i)
    {
        // FNV-1a: the xor comes before the multiplication, and the order of the bytes matters.
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
}

template <class T>
void MixValue(uint64_t& h, const T& v)
{
    Mix(h, &v, sizeof v);
}

void HashEmitter(uint64_t& h, const CEmitter& e)
{
    MixValue(h, e.m_fX);
    MixValue(h, e.m_fY);
    MixValue(h, e.m_fe.m_fLifeLeft);
    for (int i = 0; i < e.m_arrParticles.GetSize(); ++i)
    {
        const CParticle* p = SimFixture::ParticleAt(e, i);
        // Written as a negation so that a NaN life is skipped as well.
        if (!(p->m_fLifeLeft > 0))
            continue;
        // Chosen fields are copied into plain arrays, so neither padding nor pointers reach the
        // hash and equal states hash alike. Adding a field here changes every hash.
        const float floats[] = {p->m_fX,        p->m_fY,      p->m_fVelX,  p->m_fVelY,  p->m_fLife,
                                p->m_fLifeLeft, p->m_fAngle,  p->m_fSpin,  p->m_fSizeX, p->m_fSizeY,
                                p->m_fWeight,   p->m_fRandom, p->m_fPrevX, p->m_fPrevY};
        Mix(h, floats, sizeof floats);
        const unsigned char bytes[] = {p->m_nR,     p->m_nG,     p->m_nB,     p->m_nA,
                                       p->m_nDrawR, p->m_nDrawG, p->m_nDrawB, p->m_nDrawA};
        Mix(h, bytes, sizeof bytes);
        MixValue(h, p->m_nFrame);
    }
    for (int i = 0; i < e.m_arrFreeEmitters.GetSize(); ++i)
    {
        const auto* fe = static_cast<const CEmitter*>(e.m_arrFreeEmitters[i]);
        // A free emitter whose own life has run out still counts while any of its particles live.
        if (fe->m_fe.m_fLifeLeft > 0 || SimFixture::LiveCount(*fe) > 0)
            HashEmitter(h, *fe);
    }
}
} // namespace

uint64_t SimFixture::Hash(const std::vector<CEmitter*>& emitters)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (const CEmitter* e : emitters)
        HashEmitter(h, *e);
    return h;
}
