// The render log: a plain-text account of one run, written only when the log flag is on,
// into a new numbered file in the user's state folder. Nothing reads it back, and nothing
// about it reaches the user or the exit status: a log that cannot be created stays closed.
#pragma once

#include "CRenderSettings.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>

// Message codes of the log; their texts live in one table in CRenderLog.cpp.
enum ERenderLogCode
{
    kLogTotalTime = -1,        // end of a render: total and average time, the final entry
    kLogExtraArguments = 2,    // a switch came with more than one argument
    kLogBadInputFile = 3,      // the -in path does not resolve
    kLogBadStartFrame = 4,     // batch run, first frame below 0
    kLogBadEndFrame = 5,       // batch run, last frame below the first
    kLogCancelled = 6,         // the user cancelled
    kLogRenderStarted = 10,    // notes the start time
    kLogRenderFinished = 11,   // notes the finish time
    kLogRenderFacts = 12,      // what is rendered, with which options
    kLogAlphaNotPossible = 13, // -alpha with a type that cannot carry alpha
};

// $XDG_STATE_HOME/sparkwright, or ~/.local/state/sparkwright; empty when neither is known.
std::filesystem::path RenderLogFolder();

class CRenderLog
{
public:
    using Clock = std::function<std::time_t()>;

    // The log reads the flag and the facts it reports from the settings at each call.
    explicit CRenderLog(const CRenderSettings& settings, Clock clock = {});

    // Creates the next free "com.sparkwright.rlogNNNN.txt" and writes the header; does
    // nothing unless the log flag is on and no log is open.
    void OpenLog();
    // The window's log box turned off: the next OpenLog starts a new numbered file.
    void CloseLog();
    // Appends the entry of the code; nothing unless the log flag is on and a log is open.
    // kLogCancelled reports the output's last frame, which the render loop sets to the
    // current frame when it is cancelled.
    void Log(int code);
    // Appends a line of its own (an output or project error); nothing unless the log flag is
    // on and a log is open.
    void LogText(const std::string& strText);

    bool IsOpen() const { return m_pFile != nullptr; }
    const std::filesystem::path& GetPath() const { return m_path; }

private:
    struct SFileCloser
    {
        void operator()(std::FILE* p) const { std::fclose(p); }
    };

    void Write(const std::string& strText);

    const CRenderSettings& m_settings;
    Clock m_clock;
    std::unique_ptr<std::FILE, SFileCloser> m_pFile;
    std::filesystem::path m_path;
    std::time_t m_tStarted = 0;
    std::time_t m_tFinished = 0;
};
