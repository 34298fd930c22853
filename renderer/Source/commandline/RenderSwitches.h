// The renderer's switches and how a command line is applied to the render settings.
//
// Only a line with both -in and -out is a render run; without them nothing else is read.
// Switches are applied in one fixed order (the switch table), not in the order they were
// typed, so "-blurhq -noblur" ends with high-quality blur on. Each switch that is applied sets its
// override bytes, so that a project read later in the run keeps these choices.
#pragma once

#include "CCmdLine.h"
#include "CRenderLog.h"
#include "CRenderSettings.h"

#include <string>
#include <vector>

// Reads the command line into the settings; true for a render run (-in and -out present).
// It runs twice in a render run: before the project is read and again after, so that every
// switch wins over the project. Warnings go to the log, which -log opens at once; what the
// switches corrected (a value clamped, -alpha for a type without alpha, extra values) also
// goes to pCorrections, a line each, when it is given.
bool ParseCommandLine(int argc, const char* const* argv, CRenderSettings& settings, CRenderLog& log,
                      std::vector<std::string>* pCorrections = nullptr);

// The switches on the line that the renderer does not know, each once, in the order typed
// (--help and -h are known).
std::vector<std::string> UnknownSwitches(int argc, const char* const* argv);
// What is said of such a switch: "-strat is not a switch LvRender knows; it was left out".
std::string UnknownSwitchWarning(const std::string& strSwitch);

// The frames a render writes, 0-based, from the range asked for. A first frame below 0 becomes
// 0. A last frame below the first becomes the first + 1 in an unattended run (the log's "start
// frame + 1"), but for the farthest frame a switch gives (2147483646, counted from 1), which has
// none after it; the window's own range only ever lacks the first frame there, so it ends at it.
struct SRenderRange
{
    int nFirst = 0;
    int nLast = 0;
    bool bFirstMoved = false;
    bool bLastMoved = false;
};
SRenderRange RenderRangeOf(int nFirst, int nLast, bool bBatch);

// What the render says of a range it adjusted, a line each: in the words typed with -start
// and -end when those gave the frames asked for (nAskedFirst, nAskedLast, 0-based), naming the
// switch, the value typed and the frames rendered instead; an -end taken from the project is
// never named as typed.
std::vector<std::string> RangeWarnings(const SRenderRange& range, int nAskedFirst, int nAskedLast,
                                       const CRenderSettings& settings);

// What -single says of a range of more than one frame, of which it renders the first: the range
// typed (-end given), or the project's range when neither -start nor -end was typed; empty when
// -start alone was typed, which asked for the one frame rendered.
std::string SingleStillWarning(const SRenderRange& range, int nAskedFirst, int nAskedLast,
                               const CRenderSettings& settings);

// Why the render run's command line cannot be acted on: a switch whose value must be a number
// and is not ("-start needs a frame number, counted from 1; \"abc\" is not one"). Empty when
// every value can be taken, and for a line that is no render run. Numbers out of range are not
// refused here: they are clamped as each switch says.
std::string RefusedSwitchValue(int argc, const char* const* argv);

// The output's extension: the text after the last dot of the file name (never of a folder
// name); empty when the name has none or is a dot file.
std::string OutputExtension(const std::string& strPath);

// Every switch the parser acts on, in the order it applies them (the manual's list is checked
// against this).
std::vector<std::string> RenderSwitchNames();
