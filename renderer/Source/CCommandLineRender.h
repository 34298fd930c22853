// The renderer as a command-line run sees it: the steps start-up asks of the window, done
// without a display. Nothing here shows a box or waits for a person; every failure goes to
// standard error and to the log and ends the run with status 2.
#pragma once

#include "CRenderProject.h"
#include "CRenderLog.h"
#include "CRenderSettings.h"
#include "CRenderWindowModel.h"
#include "RenderRun.h"
#include "RenderStartUp.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

class CCommandLineRender : public IRenderWindow
{
public:
    CCommandLineRender(CRenderSettings& settings, CRenderLog& log, FrameSourceFactory makeSource,
                       std::FILE* pErr = stderr);

    bool LoadProjectFile(const std::filesystem::path& project) override;
    bool ChangeOutputFileName(const std::filesystem::path& output) override;
    void LoadDefaultSettings() override;
    // No window can open: the usage line and why nothing is rendered on standard error, status 4.
    int RunInteractive() override;
    int Render() override;

    // A flag a signal handler sets: the render stops after the current frame (status 1).
    void SetCancelFlag(const volatile std::sig_atomic_t* pCancel) { m_pCancel = pCancel; }

    CRenderProject& Document() { return m_doc; }

private:
    bool ReadProject();
    int Fail(const std::string& strMessage);

    CRenderSettings& m_settings;
    CRenderLog& m_log;
    CRenderWindowModel m_model;
    CRenderProject m_doc;
    FrameSourceFactory m_makeSource;
    std::FILE* m_pErr;
    const volatile std::sig_atomic_t* m_pCancel = nullptr;
    std::filesystem::path m_project;
    std::filesystem::path m_output;
};

// The one-line usage message of an interactive run.
extern const char* const kRenderUsage;
// What --help prints after the usage line: the switches and the exit statuses.
extern const char* const kRenderHelp;
