// Runs LvRender on a render the stage hands off, and waits for it without freezing the
// window: a modal progress dialog shows LvRender's progress lines (so no command can start
// meanwhile) and its Cancel asks LvRender to stop with SIGTERM, which it honours after the
// frame it is drawing. The program gets its arguments as a list, never through a shell.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QProgressDialog;
class QWidget;

class CRenderHandOff
{
public:
    struct SOutcome
    {
        bool bStarted = false;
        bool bCrashed = false;   // ended by a signal rather than an exit
        bool bCancelled = false; // the user pressed Cancel
        int nExitStatus = -1;    // ERenderExit when it exited
        std::string strErrors;   // what LvRender wrote to its standard error, progress lines left out
    };

    // Runs program with the arguments; frames is the count the progress bar runs up to.
    static SOutcome Run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        int frames, QWidget* parent = nullptr);

    // What the user is told of an outcome; empty for a finished render.
    static std::string Describe(const SOutcome& outcome);

    // Whether a line of LvRender's standard error is a progress line; its frame numbers.
    static bool ParseProgress(const std::string& line, int& done, int& total);

    // Called with the progress dialog once it shows (tests press its Cancel from here).
    static std::function<void(QProgressDialog&)>& ShownHook();
};
