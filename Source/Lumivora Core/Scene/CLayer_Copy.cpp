// Duplicating a layer: the layers panel's copy command.
#include "CLayer.h"

#include "CBlocker.h"
#include "CDataKey.h"
#include "CDeflector.h"
#include "CEPoint.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CHostServices.h"
#include "CKey.h"
#include "CLvGlobal.h"
#include "LvFootageFiles.h"

#include <algorithm>
#include <string>

namespace
{
template <class TObject>
void CopyObjects(const CLvObArray& from, CLvObArray& to, CLayer* layer)
{
    for (int i = 0; i < from.GetSize(); ++i)
    {
        auto* copy = new TObject(static_cast<TObject*>(from[i]));
        copy->m_pLayer = layer;
        to.Add(copy);
    }
}

// A layer's emitters share nothing with the source: each gets a copy of its template (and a
// super emitter of each free-emitter template), kept among the project's templates.
CEmitter* CopyEmitter(CEmitter* src, CLayer* layer, CLvGlobal& app)
{
    auto* emitter = new CEmitter(CEmitter::kNoTemplate);
    // An emitter whose template was never bound has none to copy.
    CEmitterType* type = src->m_pEmitterType != nullptr ? new CEmitterType(src->m_pEmitterType, 0) : nullptr;
    emitter->SetPropsEqual(src);
    emitter->SetDataKeysEqual(src, kEmCopyAll);
    if (type != nullptr)
        app.m_arrProjEmitterTypes.Add(type);
    if (emitter->m_bSuperEmitter)
    {
        emitter->m_nSeed = Lv_NewSuperEmitterSeed(13711);
        emitter->SeedRand(emitter->m_nSeed, 0, 0);
        for (int i = 0; i < src->m_arrEmitterTypes.GetSize(); ++i)
        {
            auto* freeType = new CEmitterType(static_cast<CEmitterType*>(src->m_arrEmitterTypes[i]), 0);
            app.m_arrProjEmitterTypes.Add(freeType);
            app.AdjustLocalTextures(freeType);
            emitter->m_arrEmitterTypes.Add(freeType);
        }
    }
    if (type != nullptr)
        app.AdjustLocalTextures(type);
    emitter->m_bNoEmission = 0;
    emitter->m_pEmitterType = type;
    emitter->RebuildSingleArray();
    emitter->RebuildAddTimeArray();
    for (int i = 0; i < src->m_arrPoints.GetSize(); ++i)
        emitter->m_arrPoints.Add(new CEPoint(static_cast<CEPoint*>(src->m_arrPoints[i])));
    for (int i = 0; i < src->m_arrKeys.GetSize(); ++i)
        emitter->m_arrKeys.Add(new CKey(static_cast<CKey*>(src->m_arrKeys[i])));
    emitter->m_bInProject = 1;
    emitter->m_pLayer = layer;
    return emitter;
}

template <class T, size_t N>
void CopyArray(T (&to)[N], const T (&from)[N])
{
    std::copy(std::begin(from), std::end(from), std::begin(to));
}
} // namespace

CLayer::CLayer(CLayer* src)
{
    BasicInit();
    m_pApp = src->m_pApp;
    // A name at the length limit loses its end, as every stored string does.
    m_strName = (std::string("Copy of ") + static_cast<const char*>(src->m_strName)).c_str();

    for (int i = 0; i < src->m_arrEmitters.GetSize(); ++i)
        m_arrEmitters.Add(CopyEmitter(static_cast<CEmitter*>(src->m_arrEmitters[i]), this, *m_pApp));
    CopyObjects<CDeflector>(src->m_arrDeflectors, m_arrDeflectors, this);
    CopyObjects<CForce>(src->m_arrForces, m_arrForces, this);
    CopyObjects<CBlocker>(src->m_arrBlockers, m_arrBlockers, this);
    // A blocker filled from its own layer is filled from the copy's footage, which has
    // switches of its own; left on the source it would follow the source's film switch until
    // something looked for its layer again, and a saved copy is read back filled from itself.
    for (int i = 0; i < m_arrBlockers.GetSize(); ++i)
        if (auto* blocker = static_cast<CBlocker*>(m_arrBlockers[i]); !blocker->m_bUseLayerBelow)
            blocker->m_pImageLayer = this;
    for (int i = 0; i < src->m_arrOffsetKeys.GetSize(); ++i)
        m_arrOffsetKeys.Add(new CKey(static_cast<CKey*>(src->m_arrOffsetKeys[i])));
    for (int i = 0; i < src->m_arrAngleKeys.GetSize(); ++i)
        m_arrAngleKeys.Add(new CDataKey(static_cast<CDataKey*>(src->m_arrAngleKeys[i])));
    m_strBgFolder = src->m_strBgFolder;
    for (int i = 0; i < src->m_arrBgFiles.GetSize(); ++i)
        m_arrBgFiles.Add(src->m_arrBgFiles[i]);

    m_bBgLoaded = src->m_bBgLoaded;
    m_bKeying = src->m_bKeying;
    m_bEditable = src->m_bEditable;
    m_bShowObjects = src->m_bShowObjects;
    m_bShowBg = src->m_bShowBg;
    m_bBgHasAlpha = src->m_bBgHasAlpha;
    m_bUseBgAlpha = src->m_bUseBgAlpha;
    m_bBgNeedsLoad = src->m_bBgNeedsLoad;
    m_bBgHold = src->m_bBgHold;
    m_bUsesBgColor = src->m_bUsesBgColor;
    CopyArray(m_bKeyOn, src->m_bKeyOn);
    CopyArray(m_nKeyR, src->m_nKeyR);
    CopyArray(m_nKeyG, src->m_nKeyG);
    CopyArray(m_nKeyB, src->m_nKeyB);
    CopyArray(m_nKeyTol, src->m_nKeyTol);
    CopyArray(m_nKeyRHi, src->m_nKeyRHi);
    CopyArray(m_nKeyGHi, src->m_nKeyGHi);
    CopyArray(m_nKeyBHi, src->m_nKeyBHi);
    CopyArray(m_nKeyRLo, src->m_nKeyRLo);
    CopyArray(m_nKeyGLo, src->m_nKeyGLo);
    CopyArray(m_nKeyBLo, src->m_nKeyBLo);
    m_nSelEmitter = src->m_nSelEmitter;
    m_nSelDeflector = src->m_nSelDeflector;
    m_nSelBlocker = src->m_nSelBlocker;
    m_nBgFileCount = src->m_nBgFileCount;
    m_nBgImage = src->m_nBgImage;
    m_nBgWidth = src->m_nBgWidth;
    m_nBgHeight = src->m_nBgHeight;
    m_nBgStart = src->m_nBgStart;
    m_nBgIn = src->m_nBgIn;
    m_nBgOut = src->m_nBgOut;
    m_nBgHoldFrames = src->m_nBgHoldFrames;
    m_nBgFields = src->m_nBgFields;
    m_nSpare2 = src->m_nSpare2;
    m_nOffsetFrame = src->m_nOffsetFrame;
    m_nAngleFrame = src->m_nAngleFrame;
    m_bStencil = src->m_bStencil;
    // A copied mask must be built for the copy.
    m_bStencilDirty = src->m_bStencil;
    m_nSpare1 = 0;
    // The copy opens its own movie or loads its own image (CLayer_Footage.cpp).
    const bool movie = m_nBgFileCount > 0 && m_arrBgFiles.GetSize() > 0 &&
                       Lv_IsMovieFileName(static_cast<const char*>(m_arrBgFiles[0]));
    ReloadFootage();
    // A movie that cannot be opened any more (damaged or gone since the original opened it)
    // leaves the copy without footage: a person reads which file and why, as when a project
    // is opened; where nobody is asked, the log has it already. A still reports itself.
    if (movie && m_nBgFileCount == 0 && Lv_GetHostServices().CanAskUser())
        AfxMessageBox(FootageFailureText(), kMsgBoxOKOnly);
}
