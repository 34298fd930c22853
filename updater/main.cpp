// swupdate: Lumivora starts it with an argument vector and waits for it (see SwUpdate.h).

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

bool HasDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

void ShowBox(const std::string& explanation, const std::string& message, bool notice)
{
    QMessageBox box(notice ? QMessageBox::Information : QMessageBox::Critical, QStringLiteral("swupdate"),
                    QString::fromStdString(message), QMessageBox::Ok);
    box.setInformativeText(QString::fromStdString(explanation));
    // Nobody may be at the machine: the notice gives up after ten minutes.
    if (notice)
        QTimer::singleShot(600 * 1000, &box, &QMessageBox::accept);
    box.exec();
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    std::unique_ptr<QCoreApplication> app;
    if (HasDisplay())
    {
        app = std::make_unique<QApplication>(argc, argv);
        SetAlertHandler(ShowBox);
    }
    else
    {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    openLog("swupdate");
    SSwUpdate state;
    const int status = RunSwUpdate(state, argc, argv);
    closeLog();
    return status;
}
