// LvRenderBatch: a queue of LvRender jobs in one window.
#include "BatchLayouts.h"
#include "CBatchApp.h"
#include "LvQuitSignals.h"
#include "URenderProgram.h"
#include "UToolkit.h"
#include "ProgramHelp.h"

#include <QApplication>

namespace
{
const char* const kHelp =
    "usage: LvRenderBatch\n"
    "\n"
    "Opens a window holding a queue of LvRender jobs (a project, an output and the render's\n"
    "switches each) that it renders one after another, running the LvRender beside it once per\n"
    "job. A queue is saved to and loaded from a file (.lrb). A stop signal (SIGTERM, SIGINT,\n"
    "SIGHUP) keeps an unsaved queue in $XDG_CONFIG_HOME/sparkwright for the next start. Needs a\n"
    "display.\n"
    "\n"
    "  --help, -h   this text\n"
    "\n"
    "Exit status:\n"
    "  0  quit\n"
    "  1  stopped by a signal while the unsaved queue could not be kept (the reason is printed)\n";
} // namespace

int main(int argc, char* argv[])
{
    // Before anything looks for a display: help is read on terminals without one too.
    if (LvAsksForHelp(argc, const_cast<const char* const*>(argv)))
        return LvPrintHelp(kHelp);
    QApplication qt(argc, argv);
    QApplication::setApplicationName("LvRenderBatch");
    UToolkit::Initialize();
    UToolkit::SetProgramIcon("lvrenderbatch");
    RegisterBatchLayouts();
    CBatchApp app(FindRenderProgram());
    app.m_strOptionsPath = CBatchApp::DefaultOptionsPath();
    app.LoadOptions();
    LCommander::SetDefaultCommander(&app);
    app.HandleNew();
    // A session's end or a Ctrl-C keeps an unsaved queue for the next start.
    LvInstallQuitSignals([&app] { app.QuitOnSignal(); });
    // A stop while the kept queue is offered leaves its file for the next start.
    LvSetQuitAtOnce(true);
    app.OfferRecovery();
    LvSetQuitAtOnce(false);
    const int status = QApplication::exec();
    LvRemoveQuitSignals();
    return status != 0 ? status : app.ExitStatus();
}
