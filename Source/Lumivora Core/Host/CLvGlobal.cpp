#include "CLvGlobal.h"

#include <algorithm>
#include <new>

#include "CHostServices.h"
#include "LvEmitterIcon.h"
#include "LvKeyArrays.h"

LvGlobalHooks CLvAppLinks::sm_hooks;
CMainFrame* CLvAppLinks::sm_pMainFrame = nullptr;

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
// Binding a reference to a non-virtual base reads nothing of the object, so the parts can be
// named before Create brings the whole to life, as m_app is.
CLvSettings& m_appSettings = gSlot.global;
CLvLibraryStore& m_appLibrary = gSlot.global;
CLvProjectStore& m_appProject = gSlot.global;
CLvTextureNames& m_appTextures = gSlot.global;
CLvUndoArrays& m_appUndo = gSlot.global;
CLvEditBuffers& m_appEdit = gSlot.global;
CLvAppLinks& m_appLinks = gSlot.global;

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

bool Lv_GlobalExists()
{
    return gExists;
}

CLvGlobal::CLvGlobal()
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

void CLvLibraryStore::DeleteGlobalData()
{
    Lv_DeleteObjects(m_arrTextureGroups);
    Lv_DeleteObjects(m_arrEmitterGroups);
}

void CLvLibraryStore::DeleteBrowseData()
{
    Lv_DeleteObjects(m_arrBrowseTextureGroups);
    Lv_DeleteObjects(m_arrBrowseEmitterGroups);
}

void CLvUndoArrays::ClearUndoArrays()
{
    for (int i = 0; i < m_arrUndoEmitters.GetSize(); ++i)
    {
        CLvObject* copy = m_arrUndoEmitters[i];
        if (copy == nullptr)
            continue;
        if (CLvAppLinks::sm_hooks.pfnDeleteUndoEmitter != nullptr)
            CLvAppLinks::sm_hooks.pfnDeleteUndoEmitter(copy);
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
    m_arrOpenRecords.clear();
    m_arrUndoListOrders.clear();
    m_nUndoPos = -1;
    m_nUndoEmitterPos = -1;
    m_nUndoDeflectorPos = -1;
    m_nUndoBlockerPos = -1;
    m_nUndoForcePos = -1;
    m_nUndoLayerPos = -1;
}

void CLvLibraryStore::SelectFirstEmitter()
{
    if (CLvAppLinks::sm_hooks.pfnFolderTemplateCount == nullptr)
        return;
    for (int i = 0; i < m_arrEmitterGroups.GetSize(); ++i)
    {
        const CLvObject* folder = m_arrEmitterGroups[i];
        if (folder != nullptr && CLvAppLinks::sm_hooks.pfnFolderTemplateCount(folder) > 0)
        {
            m_nSelGroup = i;
            m_nSelEmitter = 0;
            return;
        }
    }
}

CLvGlobal& CLvLibraryStore::Whole()
{
    return static_cast<CLvGlobal&>(*this);
}

const CLvGlobal& CLvLibraryStore::Whole() const
{
    return static_cast<const CLvGlobal&>(*this);
}

CLvGlobal& CLvProjectStore::Whole()
{
    return static_cast<CLvGlobal&>(*this);
}

CLvGlobal& CLvTextureNames::Whole()
{
    return static_cast<CLvGlobal&>(*this);
}
