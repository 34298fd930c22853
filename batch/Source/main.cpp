// LvRenderBatch: a queue of LvRender jobs in one window.
#include "BatchLayouts.h"
#include "CBatchApp.h"
#include "LvQuitSignals.h"
#include "URenderProgram.h"
#include "UToolkit.h"

#include <QApplication>

int main(int argc, char* argv[])
{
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
    return status;
}
