// LvRender: renders a project file to numbered stills or a movie from the command line,
// without a display.
#include "CCommandLineRender.h"
#include "CRenderHostServices.h"
#include "CLvGlobal.h"
#include "CProjectFrameSource.h"
#include "CRenderLoop.h"
#include "CRenderPrefs.h"
#include "LvRegisterCoreClasses.h"

#include <csignal>
#include <cstdio>

namespace
{
volatile std::sig_atomic_t gCancelRender = 0;

void OnStopSignal(int)
{
    gCancelRender = 1;
}

std::unique_ptr<IFrameSource> MakeFrameSource(CRenderProject& project, const CRenderSettings& settings)
{
    const SProjectValues& values = project.Values();
    SProjectLook look;
    look.nBgRed = values.nBgRed;
    look.nBgGreen = values.nBgGreen;
    look.nBgBlue = values.nBgBlue;
    look.bNoErase = values.nNoErase != 0;
    look.bMotionBlur = settings.m_nMotionBlur != 0;
    look.bHQBlur = settings.m_nHQBlur != 0;
    look.nBlurSubFrames = settings.m_nBlurSubFrames;
    look.fBlurLength = values.fBlurLength;
    look.fAlphaThreshold = settings.m_fAlphaThreshold;
    look.bAlphaOver = settings.m_bAlphaOver;
    return std::make_unique<CProjectFrameSource>(project.Model().m_layers, look);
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

    CRenderSettings settings;
    const std::string strPrefs = DefaultRenderPrefsPath();
    std::string strError;
    if (!strPrefs.empty() && !LoadRenderPrefs(strPrefs, settings, strError))
        std::fprintf(stderr, "LvRender: %s; the default preferences are used\n", strError.c_str());

    int nStatus = kExitRendered;
    {
        CRenderLog log(settings);
        host.SetLog(&log);
        CCommandLineRender window(settings, log, MakeFrameSource);
        window.SetCancelFlag(&gCancelRender);
        nStatus = StartUp(argc, argv, settings, log, window);
        if (!strPrefs.empty())
            SaveRenderPrefs(strPrefs, settings, strError);
        host.SetLog(nullptr);
    }
    CLvGlobal::Destroy();
    Lv_SetHostServices(nullptr);
    return nStatus;
}
