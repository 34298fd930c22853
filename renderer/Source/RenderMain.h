// LvRender's run once the process is set up (host services, core classes, global state), the
// part that needs no window: a render run, or an interactive run without a display, goes
// through the command-line renderer. The window lives in a program of its own, so a render
// from a script never loads the window toolkit.
#pragma once

#include "CRenderHostServices.h"
#include "CRenderLog.h"
#include "CRenderSettings.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

// Whether a window can be shown: an X or Wayland display is named.
bool HasDisplay();

// Whether the command line asks for the help text (--help or -h anywhere): it is printed on
// standard output and nothing else is done, display or not.
bool AsksForHelp(int argc, const char* const* argv);
// The usage line and the help text, on out.
void PrintHelp(std::FILE* out);

// Whether this command line opens the window: no render is asked for and a display is there.
bool OpensRenderWindow(int argc, const char* const* argv);

// The preferences read (or the defaults, said on standard error), the log made and handed to
// the host for the length of run; the run gets the preferences' path ("" when there is no
// configuration folder).
int WithRenderState(CRenderHostServices& host,
                    const std::function<int(CRenderSettings&, CRenderLog&, const std::string&)>& run);

// The command-line run with the state WithRenderState gives; writes the preferences at the end.
int RunCommandLine(int argc, char** argv, CRenderSettings& settings, CRenderLog& log,
                   const std::string& strPrefs, const volatile std::sig_atomic_t* pStop);

// pStop: set by a stop signal; the render ends after the current frame. Returns the exit status.
int RunLvRenderCommandLine(int argc, char** argv, CRenderHostServices& host,
                           const volatile std::sig_atomic_t* pStop);

// The window program's file: beside this program's own; "" when that is not known.
std::string RenderWindowProgram();

// The whole of a renderer process around run: the memory policy, host services, core classes and
// global state, stop signals. Returns the exit status.
int RunRenderProcess(int argc, char** argv,
                     int (*run)(int, char**, CRenderHostServices&, const volatile std::sig_atomic_t*));
