/*
 * Chooses between a window run and a command-line run, and carries the window run from the Qt
 * application to its exit status. WithRenderState supplies the settings, log and preferences path
 * that both branches borrow. The window branch registers the layouts before creating the window,
 * then StartUp drives that window and yields the status.
 */
#include "LvRenderMain.h"

#include "CLVRender.h"
#include "CMessageDlg.h"
#include "RenderLayouts.h"
#include "RenderRun.h"
#include "RenderStartUp.h"
#include "UToolkit.h"

#include <QApplication>

#include <memory>
#include <string>

namespace
{
int RunWindow(int argc, char** argv, CRenderHostServices& host, CRenderSettings& settings, CRenderLog& log,
              const std::string& strPrefs, const volatile std::sig_atomic_t* pStop)
{
    // Declared before the window so that it is destroyed after it. It stays empty when the process
    // already has an application, which is then used as it is.
    std::unique_ptr<QApplication> pApp;
    // QApplication holds its argc by reference, so this count must stay valid as long as the
    // application exists.
    static int s_argc = 0;
    if (!QCoreApplication::instance())
    {
        UToolkit::PrepareApplication();
        s_argc = argc;
        pApp = std::make_unique<QApplication>(s_argc, argv);
    }
    UToolkit::SetProgramIcon("lvrender");
    RegisterRenderLayouts();
    // A person is there to read what the core reports.
    host.SetMessageBox([](const std::string& text, int type) { return AfxMessageBox(text.c_str(), type); });

    CLVRender::SContext context;
    context.pSettings = &settings;
    context.pLog = &log;
    context.makeSource = MakeProjectFrameSource;
    context.strPrefsPath = strPrefs;
    context.pStop = pStop;
    std::unique_ptr<CLVRender> pWindow(CLVRender::Create(context));
    const int nStatus = StartUp(argc, argv, settings, log, *pWindow);
    // The window writes the preferences as it goes.
    pWindow.reset();
    return nStatus;
}
} // namespace

int RunLvRender(int argc, char** argv, CRenderHostServices& host, const volatile std::sig_atomic_t* pStop)
{
    return WithRenderState(host,
                           [&](CRenderSettings& settings, CRenderLog& log, const std::string& strPrefs) {
                               if (!OpensRenderWindow(argc, argv))
                                   return RunCommandLine(argc, argv, settings, log, strPrefs, pStop);
                               return RunWindow(argc, argv, host, settings, log, strPrefs, pStop);
                           });
}
