/*
 * Builds a small two-layer stage in memory and turns its layers into text, so that a test can
 * compare the scene before and after an edit. Templates and their shapes go into the project
 * arrays of the shared m_app, while emitters go into the stage's current layer. The global state
 * is created before the undo buffer that refers to it and destroyed after the layers are deleted.
 * Since that state is shared, the tests keep one scene alive at a time.
 */
#include "support_ClipScene.h"

#include "CBlocker.h"
#include "CDeflector.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CTexture.h"
#include "CKey.h"
#include "support_StageScene.h"

#include <sstream>

namespace
{
// The path comes as a pointer to member because emitters keep their keys in m_arrKeys and the
// other kinds in m_arrPath. Each object gives one line: a force A at (10, 5) with one key at frame
// 0 gives "F:A@10,5 k0=10,5".
template <class T>
void Describe(std::ostringstream& out, char kind, const CLvObArray& list, CLvObArray T::*path)
{
    for (int i = 0; i < list.GetSize(); ++i)
    {
        auto* o = static_cast<T*>(list[i]);
        out << kind << ':' << static_cast<const char*>(o->m_strName) << '@' << o->m_fX << ',' << o->m_fY;
        const CLvObArray& keys = o->*path;
        for (int k = 0; k < keys.GetSize(); ++k)
        {
            auto* key = static_cast<CKey*>(keys[k]);
            out << " k" << key->m_nFrame << '=' << key->m_fX << ',' << key->m_fY;
        }
        // The branch is dropped at compile time for the other kinds, so they need not have these
        // members. Active and life keys enter as counts, so a changed value alone does not show.
        if constexpr (std::is_same_v<T, CEmitter>)
        {
            if (o->m_pEmitterType != nullptr)
                out << " t=" << static_cast<const char*>(o->m_pEmitterType->m_strName);
            for (int t = 0; t < o->m_arrEmitterTypes.GetSize(); ++t)
                out << " f="
                    << static_cast<const char*>(
                           static_cast<CEmitterType*>(o->m_arrEmitterTypes[t])->m_strName);
            out << " active=" << o->m_arrActive.GetSize() << " life=" << o->m_arrLife.GetSize();
        }
        out << '\n';
    }
}
} // namespace

std::string LvStageSignature(const CLvObArray& layers)
{
    std::ostringstream out;
    for (int l = 0; l < layers.GetSize(); ++l)
    {
        auto* layer = static_cast<CLayer*>(layers[l]);
        out << "layer " << l << '\n';
        Describe<CEmitter>(out, 'E', layer->m_arrEmitters, &CEmitter::m_arrKeys);
        Describe<CDeflector>(out, 'D', layer->m_arrDeflectors, &CDeflector::m_arrPath);
        Describe<CBlocker>(out, 'B', layer->m_arrBlockers, &CBlocker::m_arrPath);
        Describe<CForce>(out, 'F', layer->m_arrForces, &CForce::m_arrPath);
    }
    return out.str();
}

// The comma expression runs Create() before m_app is named as the first argument. The members
// stage and host are declared earlier, so both exist by the time undo receives them.
CClipScene::CClipScene() : undo((CLvGlobal::Create(), m_app), stage, host)
{
    for (int i = 0; i < 2; ++i)
    {
        auto* layer = new CLayer;
        layer->m_pApp = &m_app;
        stage.m_layers.Add(layer);
    }
    stage.SetCurLayer(0);
}

CClipScene::~CClipScene()
{
    // The members are destroyed after this body, thus after Destroy(); whatever needs m_app has to
    // be released here first.
    m_app.ClearUndoArrays();
    stage.DeleteLayers();
    CLvGlobal::Destroy();
}

CMultiTexture* CClipScene::Shape(int seed)
{
    auto* frame = new CTexture;
    frame->AllocatePixels(4, 4, 1);
    // The first byte is seed * 7, cut to 8 bits: seed 1 gives 7, 8, 9 and so on, seed 2 starts at
    // 14. Equal seeds give equal but separate shapes.
    for (size_t i = 0; i < frame->GetImageBytes(); ++i)
        frame->m_pPixels[i] = static_cast<unsigned char>((static_cast<size_t>(seed) * 7 + i) & 0xFF);
    auto* shape = new CMultiTexture;
    shape->m_arrFrames.Add(frame);
    return shape;
}

CEmitterType* CClipScene::ProjectTemplate(const char* name, std::vector<int> seeds)
{
    auto* type = new CEmitterType;
    type->m_strName = name;
    for (int seed : seeds)
    {
        auto* pt = new CEmParticleType;
        pt->m_pShape = Shape(seed);
        m_app.m_arrProjShapes.Add(pt->m_pShape);
        type->m_arrParticleTypes.Add(pt);
    }
    m_app.m_arrProjEmitterTypes.Add(type);
    return type;
}

CEmitter* CClipScene::AddEmitter(const char* name, float x, float y, std::vector<CEmitterType*> types,
                                 bool super)
{
    CLayer* layer = stage.GetCurrentLayer();
    auto* e = new CEmitter(x, y);
    e->m_strName = name;
    e->m_pLayer = layer;
    e->m_pApp = &m_app;
    e->m_bInProject = 1;
    e->m_bSuperEmitter = super ? 1 : 0;
    // A super emitter gets the list and no template of its own here; an ordinary one takes the
    // first type and ignores the rest.
    if (super)
    {
        for (CEmitterType* t : types)
            e->m_arrEmitterTypes.Add(t);
    }
    else if (!types.empty())
        e->m_pEmitterType = types.front();
    e->AddKey(0, x, y);
    e->AddKey(10, x + 40, y + 20);
    // Only the flag is set; the caller still makes the emitter current with SetCurEmitter.
    e->m_bSelected = 1;
    layer->m_arrEmitters.Add(e);
    e->GotoFrame(0, 1, 1.0f);
    return e;
}

CLayer* CClipScene::Layer(int i) const
{
    return static_cast<CLayer*>(stage.m_layers[i]);
}

CEmitter* CClipScene::Emitter(int i, int layer) const
{
    return static_cast<CEmitter*>(Layer(layer)->m_arrEmitters[i]);
}

std::string CClipScene::Signature()
{
    return LvStageSignature(stage.m_layers);
}

void CClipScene::Deselect()
{
    for (int l = 0; l < stage.m_layers.GetSize(); ++l)
    {
        CLayer* layer = Layer(l);
        for (int i = 0; i < layer->m_arrEmitters.GetSize(); ++i)
            static_cast<CEmitter*>(layer->m_arrEmitters[i])->m_bSelected = 0;
        for (int i = 0; i < layer->m_arrDeflectors.GetSize(); ++i)
            static_cast<CDeflector*>(layer->m_arrDeflectors[i])->m_bSelected = 0;
        for (int i = 0; i < layer->m_arrBlockers.GetSize(); ++i)
            static_cast<CBlocker*>(layer->m_arrBlockers[i])->m_bSelected = 0;
        for (int i = 0; i < layer->m_arrForces.GetSize(); ++i)
            static_cast<CForce*>(layer->m_arrForces[i])->m_bSelected = 0;
    }
    // The current indices are kept apart from the flags, so both have to be cleared.
    stage.ClearCurObjects();
}
