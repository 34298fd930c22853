// The model tests' share of the helpers in support_app.h: the global state of one test and
// the shipped files' paths, without a widget. A widget program's helpers prepare the program
// their own way (support_app.cpp); a model program gets the core's classes and scripted host
// services.
#include "support_app.h"

#include <clocale>

#include "CGlowmoteDoc.h"
#include "CLvGlobal.h"
#include "CLvStringArray.h"
#include "CScriptedHostServices.h"
#include "Folders.h"
#include "LvRegisterCoreClasses.h"
#include "LvTestFolders.h"

namespace
{
void (*gPrepareProgram)() = nullptr;

void PrepareModelProgram()
{
    std::setlocale(LC_NUMERIC, "C");
    static CScriptedHostServices host;
    Lv_SetHostServices(&host);
    CLvGlobal::sm_hooks.pfnNewDocument = []() -> CGlowmoteDoc* { return new CGlowmoteDoc; };
    CLvGlobal::sm_hooks.pfnDeleteDocument = [](CGlowmoteDoc* doc) { delete doc; };
    Lv_RegisterCoreClasses();
}

// Once per program.
void PrepareProgramOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    (gPrepareProgram != nullptr ? gPrepareProgram : &PrepareModelProgram)();
}
} // namespace

void LvSetTestProgramPreparation(void (*prepare)())
{
    gPrepareProgram = prepare;
}

CAppTestState::CAppTestState()
    : m_pConfig(std::make_unique<StTempXdgHome>("XDG_CONFIG_HOME", "lvapp-config")),
      m_pData(std::make_unique<StTempXdgHome>("XDG_DATA_HOME", "lvapp-data"))
{
    PrepareProgramOnce();
    CLvGlobal::Create();
    // No update server answers in a test: the automatic check would ask about it at start-up.
    m_app.m_bAutoUpdate = 0;
}

CAppTestState::~CAppTestState()
{
    CLvGlobal::Destroy();
}

const std::string& CAppTestState::ConfigHome() const
{
    return m_pConfig->Path();
}
const std::string& CAppTestState::DataHome() const
{
    return m_pData->Path();
}

std::string StarterLibraryPath()
{
    return DataFolder() + "/Emitter Libraries/Starter.lv3";
}
std::string DemoProjectPath()
{
    return DataFolder() + "/Emitter Libraries/Demo.lp3";
}

std::vector<std::string> LvEntries(const CLvStringArray& a)
{
    std::vector<std::string> out;
    for (int i = 0; i < a.GetSize(); ++i)
        out.emplace_back(a[i]);
    return out;
}
