// LvRenderBatch: a queue of LvRender jobs in one window.
#include "BatchLayouts.h"
#include "CBatchApp.h"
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
    LCommander::SetDefaultCommander(&app);
    app.HandleNew();
    return QApplication::exec();
}
