// Lumivora, the authoring application. Project files named on the command line are opened
// (the first one; a desktop hands over one file at a time).
#include "CGlowmoteApp.h"
#include "CLumivoraHostServices.h"
#include "CLvGlobal.h"
#include "LvRegisterCoreClasses.h"
#include "ProgramHelp.h"
#include "UToolkit.h"

#include <QApplication>

#include <clocale>
#include <string>
#include <vector>

namespace
{
const char* const kHelp =
    "usage: Lumivora [PROJECT]\n"
    "\n"
    "Opens Lumivora's window, the authoring tool for particle effects; with a project file\n"
    "(.lp3), that project (only the first one named). Without one, an untitled project opens.\n"
    "Settings are kept in $XDG_CONFIG_HOME/sparkwright (~/.config/sparkwright). Needs a display.\n"
    "\n"
    "  --help, -h   this text\n"
    "\n"
    "Exit status: 0 once the program quits (Quit, SIGTERM, SIGINT or SIGHUP).\n";
} // namespace

int main(int argc, char** argv)
{
    // Before anything looks for a display: help is read on terminals without one too.
    if (LvAsksForHelp(argc, argv))
        return LvPrintHelp(kHelp);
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
