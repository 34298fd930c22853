// Lumiscope: shows the emitters of one emitter library, one at a time, playing in a loop.
#include "CBasicApp.h"
#include "CLvGlobal.h"
#include "CEmitterGroup.h"
#include "LvQuitSignals.h"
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
        // A stop during the start-up's questions (the index to rebuild, the library to open)
        // ends the program with its preferences and index as they were.
        LvSetQuitAtOnce(true);
        LvGuardEvent([&] { app.StartUp(); });
        LvSetQuitAtOnce(false);
        result = QApplication::exec();
    }
    CLvGlobal::Destroy();
    Lv_SetHostServices(nullptr);
    return result;
}
