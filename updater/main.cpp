// swupdate: Lumivora starts it with an argument vector and waits for it (see SwUpdate.h).

#include "ProgramHelp.h"
#include "SwUpdate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

#include <clocale>
#include <cstdlib>
#include <memory>

namespace
{

// A variable that is set but empty counts as absent, so DISPLAY="" without WAYLAND_DISPLAY gives
// false and main runs without widgets.
bool HasDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

void ShowBox(const std::string& explanation, const std::string& message, bool notice)
{
    // message becomes the headline and explanation the smaller text under it, the reverse of the
    // parameter order.
    QMessageBox box(notice ? QMessageBox::Information : QMessageBox::Critical, QStringLiteral("swupdate"),
                    QString::fromStdString(message), QMessageBox::Ok);
    box.setInformativeText(QString::fromStdString(explanation));
    // Nobody may be at the machine: the notice gives up after ten minutes.
    if (notice)
        QTimer::singleShot(600 * 1000, &box, &QMessageBox::accept);
    // exec runs an event loop of its own, which also fires the notice's timer. The box is that
    // timer's context object, so when the user answers first the timer dies with the box.
    box.exec();
}

} // namespace

int main(int argc, char** argv)
{
    // Before the log opens and before any box: a person reading the use changes nothing.
    if (LvAsksForHelp(argc, argv))
        return LvPrintHelp(
            "usage: swupdate -aAPPFOLDER/ -dDOWNLOADFOLDER/ -nLumivora.app [-pPACKAGE.app ...]\n"
            "\n"
            "Installs program folders Lumivora has downloaded, checked and unpacked: each package\n"
            "(at most 4) in DOWNLOADFOLDER is swapped in for the one of that name in APPFOLDER, the\n"
            "installed one kept in DOWNLOADFOLDER/OldVersions. When Lumivora's own folder is among\n"
            "the packages, a running Lumivora is stopped first and started again at the end. Any\n"
            "failure puts every package back as it was. Lumivora starts it with these arguments; each\n"
            "step is logged in $XDG_DATA_HOME/sparkwright/swupdate/swupdate.log.\n"
            "\n"
            "  --help, -h   this text\n"
            "\n"
            "Exit status:\n"
            "  0  every package was installed\n"
            "  1  the arguments were wrong, the install failed and was rolled back, or Lumivora could\n"
            "     not be started again\n"
            "  2  a package was refused before anything was installed\n");
    std::setlocale(LC_ALL, "");
    // Held until main returns, because ShowBox can be called at any point of the run and a
    // QMessageBox needs a living QApplication.
    std::unique_ptr<QCoreApplication> app;
    if (HasDisplay())
    {
        app = std::make_unique<QApplication>(argc, argv);
        // Set only with a display: without a handler, MessageBox writes its text to standard
        // error.
        SetAlertHandler(ShowBox);
    }
    else
    {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    openLog("swupdate");
    SSwUpdate state;
    // Qt's constructors take argc by reference and remove the options they know, so the run parses
    // what is left.
    const int status = RunSwUpdate(state, argc, argv);
    closeLog();
    return status;
}
