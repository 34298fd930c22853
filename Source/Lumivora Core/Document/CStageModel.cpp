/*
 * Keeps the stage's list of layers and turns a freshly read one into a scene standing at frame 0.
 * CompleteLoad first rejects foreign super emitter templates, then walks the layers, giving
 * emitters, blockers, deflectors and forces their layer and their state at frame 0. It needs the
 * project's templates to be in the global state already, because emitters are bound by index into
 * that array. Resetting, reordering and clamping work on the same members.
 */
#include "CStageModel.h"

#include "CBlocker.h"
#include "CDeflector.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CHostServices.h"
#include "CLayer.h"
#include "CLvArchiveException.h"
#include "CLvGlobal.h"
#include "LvKeyArrays.h"

#include <algorithm>
#include <set>

namespace
{
// The cast is unchecked: the caller must know what type the array holds and keep i in range.
template <class T>
T* At(const CLvObArray& arr, int i)
{
    return static_cast<T*>(arr[i]);
}

// Compares addresses, so an equal copy of a template does not count.
bool IsProjectTemplate(const CLvGlobal& g, const CLvObject* type)
{
    for (int i = 0; i < g.m_arrProjEmitterTypes.GetSize(); ++i)
    {
        if (g.m_arrProjEmitterTypes[i] == type)
            return true;
    }
    return false;
}

// A super emitter's templates are the project's own; a file that names any other object there
// would leave it owned by nobody. Such objects are deleted (once, however many emitters name
// them) and the read fails.
void CheckSuperTemplates(CLvGlobal& g, const CLvObArray& layers)
{
    // A set, as two emitters naming the same object must not lead to two deletes.
    std::set<CLvObject*> foreign;
    for (int l = 0; l < layers.GetSize(); ++l)
    {
        const CLayer* layer = At<CLayer>(layers, l);
        for (int e = 0; e < layer->m_arrEmitters.GetSize(); ++e)
        {
            const CEmitter* emitter = At<CEmitter>(layer->m_arrEmitters, e);
            for (int t = 0; t < emitter->m_arrEmitterTypes.GetSize(); ++t)
            {
                if (!IsProjectTemplate(g, emitter->m_arrEmitterTypes[t]))
                    foreign.insert(emitter->m_arrEmitterTypes[t]);
            }
        }
    }
    if (foreign.empty())
        return;
    // Every emitter's list is emptied, valid entries included, before the deletes, so none is left
    // holding a freed pointer when the exception leaves.
    for (int l = 0; l < layers.GetSize(); ++l)
    {
        const CLayer* layer = At<CLayer>(layers, l);
        for (int e = 0; e < layer->m_arrEmitters.GetSize(); ++e)
            At<CEmitter>(layer->m_arrEmitters, e)->m_arrEmitterTypes.RemoveAll();
    }
    for (CLvObject* ob : foreign)
        delete ob;
    LvThrowArchiveException(CLvArchiveException::kBadIndex, "");
}

void BindEmitter(CLvGlobal& g, CLayer& layer, CEmitter& emitter)
{
    // The stored index is checked before this emitter is touched: with 3 templates, 0 to 2 pass,
    // while -1 or 3 throws.
    const int index = emitter.m_nTypeIndex;
    if (index < 0 || index >= g.m_arrProjEmitterTypes.GetSize())
        LvThrowArchiveException(CLvArchiveException::kBadIndex, "");
    emitter.m_pLayer = &layer;
    emitter.m_pEmitterType = At<CEmitterType>(g.m_arrProjEmitterTypes, index);
    emitter.GotoFrame(0, 1, 1.0f);
    emitter.RebuildSingleArray();
    emitter.RebuildAddTimeArray();
}
} // namespace

CStageModel::~CStageModel()
{
    DeleteLayers();
}

void CStageModel::DeleteLayers()
{
    Lv_DeleteObjects(m_layers);
}

CLayer* CStageModel::GetCurrentLayer() const
{
    // SetCurLayer accepts any index, so the range is tested at each call here.
    if (m_nCurLayer < 0 || m_nCurLayer >= m_layers.GetSize())
        return nullptr;
    return At<CLayer>(m_layers, m_nCurLayer);
}

void CStageModel::ResetForNewProject(const CLvGlobal& g)
{
    DeleteLayers();
    auto* layer = new CLayer;
    layer->m_strName = "Layer 0";
    m_layers.Add(layer);
    SetCurLayer(0);
    ClearCurObjects();
    m_bBlur = 0;
    m_bHQBlur = 0;
    m_nBlurFrames = 4;
    m_bUpperFieldFirst = g.m_bDefUpperFirst;
    m_bTrails = 0;
    m_nStageWidth = g.m_nDefStageWidth;
    m_nStageHeight = g.m_nDefStageHeight;
    // The preferences' stage size passes the same limits as one read from a file.
    ClampAfterRead();
}

void CStageModel::ClampAfterRead()
{
    // Kept for the warning: a stored 10000 x 1 becomes 8192 x 2, and the message names both sizes.
    const int storedWidth = m_nStageWidth;
    const int storedHeight = m_nStageHeight;
    m_nStageWidth = std::clamp(m_nStageWidth, kMinStageSide, kMaxStageSide);
    m_nStageHeight = std::clamp(m_nStageHeight, kMinStageSide, kMaxStageSide);
    // A damaged project with a huge stage would otherwise render for minutes at the largest size
    // and report success.
    if (m_nStageWidth != storedWidth || m_nStageHeight != storedHeight)
        Lv_GetHostServices().Log(
            LvLogLevel::kWarning,
            "the stage size of " + std::to_string(storedWidth) + " x " + std::to_string(storedHeight) +
                " is outside " + std::to_string(kMinStageSide) + " to " + std::to_string(kMaxStageSide) +
                "; " + std::to_string(m_nStageWidth) + " x " + std::to_string(m_nStageHeight) + " is used");
    // Raised without a log line: 0 becomes 2, 4 stays.
    m_nBlurFrames = std::max(m_nBlurFrames, kMinBlurFrames);
}

bool CStageModel::MoveLayer(int from, int to)
{
    const int count = m_layers.GetSize();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return false;
    CLvObject* moving = m_layers[from];
    m_layers.RemoveAt(from);
    // The target index counts positions after the removal: moving 0 to 2 in A, B, C, D first
    // leaves B, C, D, then gives B, C, A, D.
    m_layers.InsertAt(to, moving);
    RebindBlockers();
    return true;
}

void CStageModel::RebindBlockers()
{
    for (int l = 0; l < m_layers.GetSize(); ++l)
    {
        CLayer& layer = *At<CLayer>(m_layers, l);
        for (int i = 0; i < layer.m_arrBlockers.GetSize(); ++i)
        {
            CBlocker& blocker = *At<CBlocker>(layer.m_arrBlockers, i);
            blocker.DigForImage(m_layers);
            if (blocker.m_bUseLayerBelow)
                blocker.UpdateImage();
        }
    }
}

void CStageModel::CompleteLoad(CLvGlobal& g)
{
    // Comes before any binding, since it may delete objects that emitters still list.
    CheckSuperTemplates(g, m_layers);
    g.m_nCurrentFrame = 0;
    for (int l = 0; l < m_layers.GetSize(); ++l)
    {
        CLayer& layer = *At<CLayer>(m_layers, l);
        layer.m_pApp = &g;
        layer.GotoFrameOffset(0);
        layer.GotoFrameAngle(0);
        for (int i = 0; i < layer.m_arrEmitters.GetSize(); ++i)
            BindEmitter(g, layer, *At<CEmitter>(layer.m_arrEmitters, i));
        for (int i = 0; i < layer.m_arrBlockers.GetSize(); ++i)
        {
            CBlocker& blocker = *At<CBlocker>(layer.m_arrBlockers, i);
            blocker.m_pLayer = &layer;
            blocker.GotoFrame(0);
            blocker.m_bImageDirty = 1;
            blocker.DigForImage(m_layers);
        }
        // A simulation's first step meets deflectors and forces as they stand before it moves
        // them: as read, they would hold the defaults of a new object, not frame 0.
        for (int i = 0; i < layer.m_arrDeflectors.GetSize(); ++i)
        {
            CDeflector& deflector = *At<CDeflector>(layer.m_arrDeflectors, i);
            deflector.m_pLayer = &layer;
            deflector.GotoFrame(0);
        }
        for (int i = 0; i < layer.m_arrForces.GetSize(); ++i)
        {
            CForce& force = *At<CForce>(layer.m_arrForces, i);
            force.m_pLayer = &layer;
            force.GotoFrame(0);
        }
        // Runs once the layer's emitters have their types from BindEmitter.
        layer.CheckUsesGetColorParticles();
    }
    // In a list without layers index 0 names nothing either, and GetCurrentLayer returns null.
    if (m_nCurLayer < 0 || m_nCurLayer >= m_layers.GetSize())
        SetCurLayer(0);
    ClearCurObjects();
}

void CStageModel::SetThumbnail(int width, int height, std::vector<uint8_t> pixels)
{
    // The size is not compared with the pixels here. HasThumbnail looks at the pixels alone, so an
    // empty vector means no thumbnail whatever the size says.
    m_nThumbWidth = width;
    m_nThumbHeight = height;
    m_arrThumbPixels = std::move(pixels);
}
