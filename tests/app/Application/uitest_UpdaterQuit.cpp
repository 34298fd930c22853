// swupdate asks the program to quit while the program waits for swupdate: the wait must end
// with the quit, not hold both processes until swupdate kills the program.
#include <gtest/gtest.h>

#include <chrono>

#include <QCoreApplication>
#include <QTimer>

#include "CAutoUpdateDlg.h"
#include "CDialog.h"
#include "CMessageDlg.h"

TEST(UpdaterQuit, QuitDuringTheWaitReturnsWithoutWaitingForSwupdate)
{
    const auto start = std::chrono::steady_clock::now();
    QTimer::singleShot(200, [] { QCoreApplication::exit(0); });
    const int status = CAutoUpdateDlg::RunUpdater({"/bin/sh", "-c", "exec sleep 4 >/dev/null 2>&1"});
    const auto waited = std::chrono::steady_clock::now() - start;
    // Event loops after this one run again.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_EQ(status, CAutoUpdateDlg::kUpdaterStillRunning);
    EXPECT_LT(waited, std::chrono::seconds(3));

    // A swupdate that ends by itself is still waited for and its status returned.
    EXPECT_EQ(CAutoUpdateDlg::RunUpdater({"/bin/sh", "-c", "exit 3"}), 3 * 256);
}

// The update dialog and its questions are modal: a quit while one is up ends it.
TEST(UpdaterQuit, QuitDuringAModalQuestionCancelsIt)
{
    const auto start = std::chrono::steady_clock::now();
    QTimer::singleShot(200, [] { QCoreApplication::exit(0); });
    const int answer = AfxMessageBox("Open AutoUpdate dialog anyway?", 1);
    const auto waited = std::chrono::steady_clock::now() - start;
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_NE(answer, kDialogOK);
    EXPECT_LT(waited, std::chrono::seconds(5));
}
