#include "RenderMain.h"

#include "CCmdLine.h"
#include "CCommandLineRender.h"
#include "CLvGlobal.h"
#include "CRenderLoop.h"
#include "CRenderPrefs.h"
#include "LvRegisterCoreClasses.h"
#include "RenderRun.h"
#include "RenderStartUp.h"
#include "RenderSwitches.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

const char* const kRenderWindowProgram = "LvRenderWindow";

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
    CCmdLine cmdLine(RenderSwitchNames());
    return cmdLine.SplitLine(argc, argv) > 0 && cmdLine.HasSwitch("-in") && cmdLine.HasSwitch("-out");
}

// The half of a render command that is missing (-in or -out) when only the other half is
// given; empty otherwise.
std::string MissingHalfOfARender(int argc, const char* const* argv)
{
    CCmdLine cmdLine(RenderSwitchNames());
    if (cmdLine.SplitLine(argc, argv) == 0)
        return {};
    const bool bIn = cmdLine.HasSwitch("-in");
    const bool bOut = cmdLine.HasSwitch("-out");
    if (bIn == bOut)
        return {};
    return bIn ? DescribeBadOutputPath("", false) : DescribeBadInputPath("");
}
} // namespace

bool AsksForHelp(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

void PrintHelp(std::FILE* out)
{
    std::fprintf(out, "%s\n\n%s", kRenderUsage, kRenderHelp);
    std::fflush(out);
}

bool OpensRenderWindow(int argc, const char* const* argv)
{
    return !IsRenderRun(argc, argv) && HasDisplay();
}

int WithRenderState(CRenderHostServices& host,
                    const std::function<int(CRenderSettings&, CRenderLog&, const std::string&)>& run)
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
    return run(settings, log, strPrefs);
}

int RunCommandLine(int argc, char** argv, CRenderSettings& settings, CRenderLog& log,
                   const std::string& strPrefs, const volatile std::sig_atomic_t* pStop)
{
    // Without a window nobody can supply the other half: as with no render asked for at all,
    // nothing is rendered and a script must not read the usage text as a finished render. No
    // path was refused, so it is not the status of a path that cannot be used.
    if (const std::string strMissing = MissingHalfOfARender(argc, argv); !strMissing.empty())
    {
        std::fprintf(stderr,
                     "%s\nLvRender: nothing to render: %s; a render needs -in PROJECT and -out OUTPUT, and "
                     "without a display the window cannot open (%s); exit status %d\n",
                     kRenderUsage, strMissing.c_str(), kRenderHelpHint, kExitBadValue);
        return kExitBadValue;
    }
    CCommandLineRender window(settings, log, MakeProjectFrameSource);
    window.SetCancelFlag(pStop);
    const int nStatus = StartUp(argc, argv, settings, log, window);
    std::string strError;
    if (!strPrefs.empty())
        SaveRenderPrefs(strPrefs, settings, strError);
    return nStatus;
}

int RunLvRenderCommandLine(int argc, char** argv, CRenderHostServices& host,
                           const volatile std::sig_atomic_t* pStop)
{
    return WithRenderState(host,
                           [&](CRenderSettings& settings, CRenderLog& log, const std::string& strPrefs) {
                               return RunCommandLine(argc, argv, settings, log, strPrefs, pStop);
                           });
}

std::string RenderWindowProgram()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Never a bare name: exec would look for it in the working folder.
    if (ec || self.empty())
        return {};
    return (self.parent_path() / kRenderWindowProgram).string();
}

namespace
{
volatile std::sig_atomic_t gCancelRender = 0;

void OnStopSignal(int)
{
    gCancelRender = 1;
}
} // namespace

int RunRenderProcess(int argc, char** argv,
                     int (*run)(int, char**, CRenderHostServices&, const volatile std::sig_atomic_t*))
{
    RenderKeepsFreedMemory();
    CRenderHostServices host;
    Lv_SetHostServices(&host);
    Lv_RegisterCoreClasses();
    CLvGlobal::Create();
    // A stop request ends the render after the current frame, the way a confirmed Cancel does.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    const int nStatus = run(argc, argv, host, &gCancelRender);

    CLvGlobal::Destroy();
    Lv_SetHostServices(nullptr);
    return nStatus;
}
