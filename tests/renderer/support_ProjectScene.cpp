#include "support_ProjectScene.h"

#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CDataKey.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CStageModel.h"
#include "CTexture.h"
#include "LvRegisterCoreClasses.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kDot = 16;

CMultiTexture* MakeDotShape()
{
    auto* frame = new CTexture;
    frame->AllocatePixels(kDot, kDot, 1);
    for (int y = 0; y < kDot; ++y)
        for (int x = 0; x < kDot; ++x)
        {
            const float d = std::hypot(x - 7.5f, y - 7.5f) / 8.0f;
            unsigned char* p = frame->m_pPixels + (y * kDot + x) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<unsigned char>(255.0f * std::max(0.0f, 1.0f - d));
        }
    auto* shape = new CMultiTexture;
    shape->m_arrFrames.Add(frame);
    return shape;
}

void SetConstant(CLvObArray& keys, float value)
{
    for (int i = 0; i < keys.GetSize(); ++i)
        delete keys[i];
    keys.RemoveAll();
    keys.Add(new CDataKey(value));
}

void DeleteAll(CLvObArray& arr)
{
    for (int i = 0; i < arr.GetSize(); ++i)
        delete arr[i];
    arr.RemoveAll();
}
} // namespace

CSceneProject::CSceneProject(const SSceneSpec& spec)
{
    if (!CLvGlobal::Exists())
    {
        Lv_RegisterCoreClasses();
        CLvGlobal::Create();
        m_bOwnGlobal = true;
    }
    CMultiTexture* shape = MakeDotShape();
    m_app.m_arrProjShapes.Add(shape);

    auto* layer = new CLayer;
    layer->m_bShowObjects = spec.bLayerShown ? 1 : 0;
    m_arrLayers.Add(layer);
    for (int i = 0; i < spec.nEmitters; ++i)
    {
        // Colours differ from emitter to emitter; every particle is opaque.
        auto* type = new CEmParticleType;
        type->m_pShape = shape;
        type->m_arrColorPoints.Add(new CColorPoint(255, 128 + 60 * (i % 2), 40 * (i % 3)));
        type->m_arrAlphaPoints.Add(new CAlphaPoint(255));
        type->m_bIntense = (spec.bSecondAdditive && i == 1) || (spec.bFirstAdditive && i == 0) ? 1 : 0;
        SetConstant(type->m_arrNumber, spec.fParticlesPerSecond);
        SetConstant(type->m_arrLife, spec.fLifeSeconds);
        SetConstant(type->m_arrVelocity, spec.fVelocity);
        SetConstant(type->m_arrSizeX, spec.fSize);
        SetConstant(type->m_arrSizeY, spec.fSize);
        auto* tmpl = new CEmitterType;
        tmpl->m_arrParticleTypes.Add(type);
        m_app.m_arrProjEmitterTypes.Add(tmpl);

        // Spread over the middle row, relative to the stage centre.
        const float x = (float(i) + 0.5f) / float(spec.nEmitters) * float(spec.nStageWidth) -
                        float(spec.nStageWidth) / 2.0f;
        auto* e = new CEmitter(x, 0.0f);
        e->m_pEmitterType = tmpl;
        e->m_bInProject = 1;
        e->m_pLayer = layer;
        e->m_nSeed = uint32_t(1000 + i);
        e->m_nPreRun = spec.nPreRun;
        e->RebuildSingleArray();
        e->RebuildAddTimeArray();
        layer->m_arrEmitters.Add(e);
    }
}

CSceneProject::~CSceneProject()
{
    DeleteAll(m_arrLayers);
    if (!CLvGlobal::Exists())
        return;
    DeleteAll(m_app.m_arrProjEmitterTypes);
    DeleteAll(m_app.m_arrProjShapes);
    if (m_bOwnGlobal)
        CLvGlobal::Destroy();
}

bool CSceneProject::Write(const std::filesystem::path& path, const SProjectFixture& f)
{
    CLvGlobal& g = m_app;
    g.m_nBgRed = f.nBgRed;
    g.m_nBgGreen = f.nBgGreen;
    g.m_nBgBlue = f.nBgBlue;
    g.m_nPlayStart = f.nPlayFirst;
    g.m_nPlayEnd = f.nPlayLast;
    g.m_nOutputStart = f.nOutputFirst;
    g.m_nOutputEnd = f.nOutputLast;
    g.m_nFps = f.nFps;
    g.m_nFpsHundredths = f.nFpsHundredths;
    g.m_fAlphaThreshold = f.fAlphaThreshold;
    g.m_fBlurLength = 1.0f;
    g.m_fBlurAlpha = 0.5f;
    g.m_nFields = f.nFieldRender;
    CStageModel model;
    model.m_nStageWidth = f.nWidth;
    model.m_nStageHeight = f.nHeight;
    model.m_nBlurFrames = f.nBlurSubFrames;
    model.m_bBlur = f.nMotionBlur;
    model.m_bHQBlur = f.nHQBlur;
    model.m_bUpperFieldFirst = f.nUpperFirst;
    model.m_bTrails = f.nNoErase;
    // The model owns what it holds: the layers go there for the save and come back.
    for (int i = 0; i < m_arrLayers.GetSize(); ++i)
        model.m_layers.Add(m_arrLayers[i]);
    CGlowmoteDoc doc;
    doc.SetModel(&model);
    const bool bSaved = doc.Save(path.string());
    model.m_layers.RemoveAll();
    return bSaved;
}
