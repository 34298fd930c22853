#include "LvRenderMain.h"

#include "CCommandLineRender.h"
#include "CLVRender.h"
#include "CMessageDlg.h"
#include "CRenderPrefs.h"
#include "RenderLayouts.h"
#include "CCmdLine.h"
#include "RenderStartUp.h"
#include "UToolkit.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>

bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

namespace
{
// Whether the command line asks for a render (both -in and -out), read without acting on any
// switch: -log would open a log.
bool IsRenderRun(int argc, const char* const* argv)
{
    CCmdLine cmdLine;
    return cmdLine.SplitLine(argc, argv) > 0 && cmdLine.HasSwitch("-in") && cmdLine.HasSwitch("-out");
}

// The half of a render command that is missing (-in or -out) when only the other half is
// given; empty otherwise.
std::string MissingHalfOfARender(int argc, const char* const* argv)
{
    CCmdLine cmdLine;
    if (cmdLine.SplitLine(argc, argv) == 0)
        return {};
    const bool bIn = cmdLine.HasSwitch("-in");
    const bool bOut = cmdLine.HasSwitch("-out");
    if (bIn == bOut)
        return {};
    return bIn ? DescribeBadOutputPath("") : DescribeBadInputPath("");
}
} // namespace

int RunLvRender(int argc, char** argv, CRenderHostServices& host, const volatile std::sig_atomic_t* pStop)
{
    CRenderSettings settings;
    const std::string strPrefs = DefaultRenderPrefsPath();
    std::string strError;
    if (!strPrefs.empty() && !LoadRenderPrefs(strPrefs, settings, strError))
        std::fprintf(stderr, "LvRender: %s; the default preferences are used\n", strError.c_str());

    CRenderLog log(settings);
    host.SetLog(&log);
    struct StHostLog
    {
        CRenderHostServices& host;
        ~StHostLog()
        {
            host.SetLog(nullptr);
            host.SetMessageBox({});
        }
    } hostLog{host};

    if (IsRenderRun(argc, argv) || !HasDisplay())
    {
        // Without a window nobody can supply the other half: a script that forgot it must
        // not read the usage text as a finished render.
        if (const std::string strMissing = MissingHalfOfARender(argc, argv); !strMissing.empty())
        {
            std::fprintf(stderr, "LvRender: %s\n%s\n", strMissing.c_str(), kRenderUsage);
            return kExitBadPath;
        }
        CCommandLineRender window(settings, log, MakeProjectFrameSource);
        window.SetCancelFlag(pStop);
        const int nStatus = StartUp(argc, argv, settings, log, window);
        if (!strPrefs.empty())
            SaveRenderPrefs(strPrefs, settings, strError);
        return nStatus;
    }

    std::unique_ptr<QApplication> pApp;
    static int s_argc = 0;
    if (!QCoreApplication::instance())
    {
        UToolkit::PrepareApplication();
        s_argc = argc;
        pApp = std::make_unique<QApplication>(s_argc, argv);
    }
    UToolkit::SetProgramIcon("lvrender");
    RegisterRenderLayouts();
    // A person is there to read what the core reports.
    host.SetMessageBox([](const std::string& text, int type) { return AfxMessageBox(text.c_str(), type); });

    CLVRender::SContext context;
    context.pSettings = &settings;
    context.pLog = &log;
    context.makeSource = MakeProjectFrameSource;
    context.strPrefsPath = strPrefs;
    context.pStop = pStop;
    std::unique_ptr<CLVRender> pWindow(CLVRender::Create(context));
    const int nStatus = StartUp(argc, argv, settings, log, *pWindow);
    // The window writes the preferences as it goes.
    pWindow.reset();
    return nStatus;
}
