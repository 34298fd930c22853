// LvRender's run once the process is set up (host services, core classes, global state):
// a render run, or an interactive run without a display, goes through the command-line
// renderer; an interactive run on a display opens the window.
#pragma once

#include "CRenderHostServices.h"

#include <csignal>

// Whether a window can be shown: an X or Wayland display is named.
bool HasDisplay();

// pStop: set by a stop signal; the render ends after the current frame. Returns the exit status.
int RunLvRender(int argc, char** argv, CRenderHostServices& host, const volatile std::sig_atomic_t* pStop);
