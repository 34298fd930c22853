// Lumiscope: shows the emitters of one emitter library, one at a time, playing in a loop.
#include "CBasicApp.h"
#include "CLvGlobal.h"
#include "CEmitterGroup.h"
#include "LvRegisterCoreClasses.h"
#include "UEventLoop.h"
#include "UToolkit.h"

#include <QApplication>
#include <QSurfaceFormat>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Lumiscope");
    UToolkit::Initialize();
    UToolkit::SetProgramIcon("lumiscope");
    CViewerHostServices host;
    Lv_SetHostServices(&host);
    Lv_RegisterCoreClasses();
    Lv_InstallEmitterGroupHooks();
    CLvGlobal::Create();
    int result = 0;
    {
        CBasicApp app;
        LvGuardEvent([&] { app.StartUp(); });
        result = QApplication::exec();
    }
    CLvGlobal::Destroy();
    Lv_SetHostServices(nullptr);
    return result;
}
