#include "CLvGlobal.h"

#include <algorithm>
#include <new>

#include "CHostServices.h"
#include "LvEmitterIcon.h"
#include "LvKeyArrays.h"

LvGlobalHooks CLvGlobal::sm_hooks;
CMainFrame* CLvGlobal::sm_pMainFrame = nullptr;

namespace
{
// Storage for m_app. The reference below names it from the start, but the object only comes
// to life in CLvGlobal::Create: a static constructor would run before the toolkit can say
// which modifier keys are held.
union GlobalSlot {
    constexpr GlobalSlot() : unused() {}
    ~GlobalSlot() {}
    char unused;
    CLvGlobal global;
};

constinit GlobalSlot gSlot;
bool gExists = false;
} // namespace

CLvGlobal& m_app = gSlot.global;

void CLvGlobal::Create()
{
    if (gExists)
        return;
    new (&gSlot.global) CLvGlobal;
    gExists = true;
}

void CLvGlobal::Destroy()
{
    if (!gExists)
        return;
    gExists = false;
    gSlot.global.~CLvGlobal();
}

bool CLvGlobal::Exists()
{
    return gExists;
}

CLvGlobal::CLvGlobal() : m_strProjectName("untitled")
{
    m_pDefaultIcon = new unsigned char[kEmitterIconBytes];
    std::copy(EMITTER_ICON.begin(), EMITTER_ICON.end(), m_pDefaultIcon);
    if (sm_hooks.pfnNewDocument != nullptr)
        m_pDoc = sm_hooks.pfnNewDocument();
    m_bShiftAtLaunch = IsPressed(kShiftKeyCode) ? 1 : 0;
    m_bAutoUpdate = IsPressed(kOptionKeyCode) ? 0 : 1;
}

CLvGlobal::~CLvGlobal()
{
    DeleteGlobalData();
    Lv_DeleteObjects(m_arrProjShapes);
    Lv_DeleteObjects(m_arrProjEmitterTypes);
    Lv_DeleteObjects(m_arrRefCurveA);
    Lv_DeleteObjects(m_arrRefCurveB);
    Lv_DeleteObjects(m_arrRefCurveLifeA);
    Lv_DeleteObjects(m_arrRefCurveLifeB);
    m_arrRecentFiles.RemoveAll();
    Lv_DeleteObjects(m_arrGradientCopy);
    delete m_pColorCopy;
    m_pColorCopy = nullptr;
    ClearUndoArrays();
    // The browse library is normally gone by now (it lives only while the library manager
    // browses a file); one left behind is still owned here.
    DeleteBrowseData();
    if (m_pDoc != nullptr && sm_hooks.pfnDeleteDocument != nullptr)
        sm_hooks.pfnDeleteDocument(m_pDoc);
    m_pDoc = nullptr;
    delete[] m_pDefaultIcon;
    m_pDefaultIcon = nullptr;
}

void CLvGlobal::DeleteGlobalData()
{
    Lv_DeleteObjects(m_arrTextureGroups);
    Lv_DeleteObjects(m_arrEmitterGroups);
}

void CLvGlobal::DeleteBrowseData()
{
    Lv_DeleteObjects(m_arrBrowseTextureGroups);
    Lv_DeleteObjects(m_arrBrowseEmitterGroups);
}

void CLvGlobal::ClearUndoArrays()
{
    for (int i = 0; i < m_arrUndoEmitters.GetSize(); ++i)
    {
        CLvObject* copy = m_arrUndoEmitters[i];
        if (copy == nullptr)
            continue;
        if (sm_hooks.pfnDeleteUndoEmitter != nullptr)
            sm_hooks.pfnDeleteUndoEmitter(copy);
        else
            delete copy;
    }
    m_arrUndoEmitters.RemoveAll();
    Lv_DeleteObjects(m_arrUndoDeflectors);
    Lv_DeleteObjects(m_arrUndoBlockers);
    Lv_DeleteObjects(m_arrUndoForces);
    Lv_DeleteObjects(m_arrUndoLayers);
    m_arrUndoAction.RemoveAll();
    m_arrUndoObject.RemoveAll();
    m_arrUndoLayer.RemoveAll();
    m_arrUndoStepStart.RemoveAll();
    m_arrUndoNames.RemoveAll();
    m_nUndoPos = -1;
    m_nUndoEmitterPos = -1;
    m_nUndoDeflectorPos = -1;
    m_nUndoBlockerPos = -1;
    m_nUndoForcePos = -1;
    m_nUndoLayerPos = -1;
}

void CLvGlobal::SelectFirstEmitter()
{
    if (sm_hooks.pfnFolderTemplateCount == nullptr)
        return;
    for (int i = 0; i < m_arrEmitterGroups.GetSize(); ++i)
    {
        const CLvObject* folder = m_arrEmitterGroups[i];
        if (folder != nullptr && sm_hooks.pfnFolderTemplateCount(folder) > 0)
        {
            m_nSelGroup = i;
            m_nSelEmitter = 0;
            return;
        }
    }
}
