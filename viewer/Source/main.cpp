// Lumiscope: shows the emitters of one emitter library, one at a time, playing in a loop.
#include "CBasicApp.h"
#include "CLvGlobal.h"
#include "CEmitterGroup.h"
#include "LvQuitSignals.h"
#include "LvRegisterCoreClasses.h"
#include "UEventLoop.h"
#include "ProgramHelp.h"
#include "UToolkit.h"

#include <QApplication>
#include <QSurfaceFormat>

namespace
{
const char* const kHelp =
    "usage: Lumiscope\n"
    "\n"
    "Opens a window that plays the emitters of one emitter library (.lv3), one at a time, in a\n"
    "loop, with a keyword search over the libraries indexed. It opens the library of the last\n"
    "run, or asks for one. Needs a display.\n"
    "\n"
    "  --help, -h   this text\n"
    "\n"
    "Exit status: 0 once the program quits (Quit, SIGTERM, SIGINT or SIGHUP).\n";
} // namespace

int main(int argc, char** argv)
{
    // Before anything looks for a display: help is read on terminals without one too.
    if (LvAsksForHelp(argc, argv))
        return LvPrintHelp(kHelp);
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
