// The window program's run once the process is set up (host services, core classes, global
// state): an interactive run on a display opens the window; any other run goes through the
// command-line renderer, as LvRender's own does.
#pragma once

#include "CRenderHostServices.h"
#include "RenderMain.h"

#include <csignal>

// pStop: set by a stop signal; the render ends after the current frame. Returns the exit status.
int RunLvRender(int argc, char** argv, CRenderHostServices& host, const volatile std::sig_atomic_t* pStop);
