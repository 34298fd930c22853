// The steps of a render that the command-line run and the window share: read the project
// again, save the default settings, open the output, run the frame loop, log and finish. What
// differs between the two (where progress, errors and the cancel question go) comes in as hooks.
#pragma once

#include "CRenderLog.h"
#include "CRenderProject.h"
#include "CRenderSettings.h"
#include "IFrameSource.h"
#include "MediaTypes.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Makes the frame source of a render from the project just read (the programs draw the
// project's layers through the frame composer; tests may draw anything).
using FrameSourceFactory =
    std::function<std::unique_ptr<IFrameSource>(CRenderProject& project, const CRenderSettings& settings)>;

// The project's layers drawn through the frame composer with the settings' look.
std::unique_ptr<IFrameSource> MakeProjectFrameSource(CRenderProject& project,
                                                     const CRenderSettings& settings);

struct SRenderHooks
{
    // After each written frame: frames written and the frames to write.
    std::function<void(int nDone, int nTotal)> progress;
    // Now and then while the project is stepped towards the first frame to write, and once when
    // it is there: frames stepped and the frames to step (the first frame to write, 0-based).
    std::function<void(int nStepped, int nToStep)> stepping;
    // A value of the run taken other than as asked (the range adjusted), as a line for a person.
    std::function<void(const std::string&)> warning;
    // Asked after each written frame; true stops the render there (status 1).
    std::function<bool()> cancelled;
    // Why the render failed or could not start; the status is 2.
    std::function<void(const std::string&)> error;
    // Sees each frame on its way to the output, on whichever thread encodes it (may be null).
    std::function<void(const lvmedia::RgbaView& frame, int nNumber)> frame;
    // The render went to its end, but footage could not be read (status 5): what was said, once
    // each, of the files dropped while the project was read and of those that failed while the
    // frames were drawn (a mask image gone, a movie's frames that cannot be decoded). Null: a line
    // saying so goes to error.
    std::function<void(const std::vector<std::string>& arrDropped)> footageMissing;
    // Called once the output is open and the loop is about to start.
    std::function<void()> started;
    // After a stop: what became of the output when it is not simply the frames written (an
    // earlier movie kept in place of the part rendered). Null: the line goes to standard error.
    std::function<void(const std::string&)> stopped;
};

struct SRenderJob
{
    std::filesystem::path project;
    std::filesystem::path output;
    FrameSourceFactory makeSource;
};

// For a process that ends with its render: the drawing context and the rasterizer behind it are
// left for the process's exit to free at once, rather than taken apart piece by piece.
void RenderLeavesContextToExit();

// Reads the project into doc (the override bytes keep the run's choices), saves the default
// render-settings file, renders the output range and finishes the output, also after a cancel
// or an error so that what was written stays usable (a cancel keeps an earlier movie rather
// than put the part rendered in its place). Returns 0 rendered, 1 cancelled, 2 failed,
// 5 rendered without footage that could not be read.
int RenderProjectFile(const SRenderJob& job, CRenderProject& doc, CRenderSettings& settings, CRenderLog& log,
                      const SRenderHooks& hooks);
