// LvRender: renders a project file to numbered stills or a movie. A command line naming the
// project and the output renders without a display; without one the window opens, in the
// window program beside this one, so that a render never pays for loading the window toolkit.
#include "MediaTypes.h"
#include "RenderRun.h"
#include "RenderMain.h"
#include "RenderStartUp.h"
#include "RenderSwitches.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (AsksForHelp(argc, argv))
    {
        PrintHelp(stdout);
        return kExitRendered;
    }
    // Left out as ever, but said: "-strat 50" must not pass for a render of the project's range
    // that was asked for.
    for (const std::string& strSwitch : UnknownSwitches(argc, argv))
        std::fprintf(stderr, "warning: %s\n", UnknownSwitchWarning(strSwitch).c_str());
    if (OpensRenderWindow(argc, argv))
    {
        // The same arguments, the same name in argv[0]: the window program sees the run this
        // program was started for.
        const std::string strWindow = RenderWindowProgram();
        if (!strWindow.empty())
            execv(strWindow.c_str(), argv);
        std::fprintf(stderr, "LvRender: the window cannot be opened: %s: %s\n",
                     strWindow.empty() ? "this program's folder is unknown" : strWindow.c_str(),
                     std::strerror(errno));
        return kExitFailed;
    }
    // Everything is written and closed by the time the run returns: what the exit handlers
    // would still do (the rasterizer's and the GL driver's teardown, the global state) frees
    // memory the process's end frees anyway. The image library is the exception: it removes its
    // temporary files only in its own clean-up.
    RenderLeavesContextToExit();
    const int nStatus = RunRenderProcess(argc, argv, RunLvRenderCommandLine);
    if (lvmedia::ImageLibraryStarted())
        return nStatus;
    std::fflush(nullptr);
    _exit(nStatus);
}
