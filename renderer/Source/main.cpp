// LvRender: renders a project file to numbered stills or a movie. A command line naming the
// project and the output renders without a display; without one the window opens.
#include "CLvGlobal.h"
#include "CRenderHostServices.h"
#include "CRenderLoop.h"
#include "LvRegisterCoreClasses.h"
#include "LvRenderMain.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t gCancelRender = 0;

void OnStopSignal(int)
{
    gCancelRender = 1;
}
} // namespace

int main(int argc, char** argv)
{
    RenderKeepsFreedMemory();
    CRenderHostServices host;
    Lv_SetHostServices(&host);
    Lv_RegisterCoreClasses();
    CLvGlobal::Create();
    // A stop request ends the render after the current frame, the way a confirmed Cancel does.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    const int nStatus = RunLvRender(argc, argv, host, &gCancelRender);

    CLvGlobal::Destroy();
    Lv_SetHostServices(nullptr);
    return nStatus;
}
