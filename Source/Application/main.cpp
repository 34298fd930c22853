// Lumivora, the authoring application. Project files named on the command line are opened
// (the first one; a desktop hands over one file at a time).
#include "CGlowmoteApp.h"
#include "CLumivoraHostServices.h"
#include "CLvGlobal.h"
#include "LvRegisterCoreClasses.h"
#include "UToolkit.h"

#include <QApplication>

#include <clocale>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    UToolkit::PrepareApplication();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Lumivora");
    // Qt sets the user's locale; numbers in files and fields are read and written the C way.
    std::setlocale(LC_NUMERIC, "C");

    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        files.emplace_back(argv[i]);

    CLumivoraHostServices host;
    Lv_SetHostServices(&host);
    CGlowmoteApp::InstallGlobalHooks();
    Lv_RegisterCoreClasses();
    CLvGlobal::Create();
    int status = 0;
    {
        CGlowmoteApp app;
        status = app.Run(files);
    }
    CLvGlobal::Destroy();
    Lv_SetHostServices(nullptr);
    return status;
}
