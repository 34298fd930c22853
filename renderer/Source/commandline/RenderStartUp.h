// How a run of the renderer starts and which exit status it ends with.
#pragma once

#include "CRenderLog.h"
#include "CRenderSettings.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

// Exit statuses. Callers read nothing else of a run: the authoring application shows what a
// status other than 0 means, and the batch front end stops its queue on any non-zero one.
enum ERenderExit
{
    kExitRendered = 0,  // rendered, or an interactive run ended normally
    kExitCancelled = 1, // the user confirmed cancelling the render
    kExitFailed = 2,    // not a project, an output that cannot be written, an exporter error
    kExitBadPath = 3,   // the -in, -out or -savecompressorsettings path does not resolve, names no file to
                      // write, or a file the render would write may not be replaced (write-protected, another
                      // user's, a folder, a device, a FIFO or a socket)
    // The line cannot be acted on: a switch's value is not a number where one is needed, or no
    // render was asked for where no window can open. Nothing is written.
    kExitBadValue = 4,
    // Every frame was written, but footage the project uses could not be read: frames were
    // drawn without it.
    kExitFootageMissing = 5,
};

// Ends every refusal of the command line: the usage line alone does not say what a switch does.
inline constexpr const char* kRenderHelpHint = "LvRender --help explains every switch";

// What start-up needs of the renderer window. Each step reports its own failure (standard
// error and the log); start-up only turns it into the exit status.
class IRenderWindow
{
public:
    virtual ~IRenderWindow() = default;
    // Reads the project: clears the project's override bytes (first, last frame, threshold),
    // takes the project's values into the settings. False: not a readable project.
    virtual bool LoadProjectFile(const std::filesystem::path& project) = 0;
    // The output is chosen: type, movie compressor settings, alpha possibility. False: the
    // output cannot be prepared.
    virtual bool ChangeOutputFileName(const std::filesystem::path& output) = 0;
    // The default render-settings file, for an interactive run that restores the last one.
    virtual void LoadDefaultSettings() = 0;
    // An interactive run: shows the window and returns the run's exit status.
    virtual int RunInteractive() = 0;
    // A render run: reads the project again (the override bytes keep the switches), saves
    // the default settings, renders and returns the exit status.
    virtual int Render() = 0;
};

// An -in path resolves when it names an existing regular file.
std::optional<std::filesystem::path> ResolveInputPath(const std::string& strPath);
// An -out path resolves when it has a file name and its folder exists. For a movie what is there,
// if anything, must be a regular file (a link followed to its end), and not a stream such as
// /dev/stdout; stills (bStills) never write the name as typed. The names written from it
// (numbered stills, a movie with its extension) are looked at once the range is known.
std::optional<std::filesystem::path> ResolveOutputPath(const std::string& strPath, bool bStills);

// Why an -in or -out path does not resolve, as a line naming the path ("the project /a/b does
// not exist"); empty when it resolves.
std::string DescribeBadInputPath(const std::string& strPath);
std::string DescribeBadOutputPath(const std::string& strPath, bool bStills);
// The same for -savecompressorsettings, whose file must not be there or be one the writers may
// replace (AtomicFile.h's WhyNotReplaceable), in a folder that exists.
std::string DescribeBadCompressorSavePath(const std::string& strPath);

// Reads the command line, and for a render run resolves the paths, reads the project,
// chooses the output, reads the command line again so that every switch wins over the
// project, and renders. Returns the exit status of the run. A path that does not resolve
// (status 3) is reported on pErr and in the log, with its cause.
int StartUp(int argc, const char* const* argv, CRenderSettings& settings, CRenderLog& log,
            IRenderWindow& window, std::FILE* pErr = stderr);
