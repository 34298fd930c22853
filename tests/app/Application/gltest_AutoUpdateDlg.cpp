/*
 * Drives the auto-update dialog through one scripted session and checks what it shows and what it
 * leaves on disk. The steps are queued first, then the modal call plays them against the live
 * dialog, and their callbacks copy list rows, status texts and progress values into locals of the
 * test. Expectations on those copies run after the dialog has closed, followed by comparisons of
 * the files in the fixture's library, updates and app folders. Screenshots are a side output and
 * do not affect the result.
 */
#include "CAutoUpdateDlg.h"

#include "CDialog.h"
#include "CLvGlobal.h"
#include "LProgressBar.h"
#include "LvAppRules.h"
#include "UModalScript.h"
#include "support_UpdateFixture.h"
#include "support_ZipFixtures.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace
{

void Screenshot(LDialogBox& dialog, const char* name)
{
    // Without this variable nothing is written, and the result of save() is ignored, so a bad
    // folder does not fail the test.
    const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
    if (dir != nullptr)
        dialog.GetWidget()->window()->grab().save(QString::fromUtf8(dir) + "/" + name);
}

std::vector<std::string> Rows(LDialogBox& dialog, const char* id)
{
    auto* list = dialog.FindRequiredPane<CAUListBox>(LvFourCCFromString(id));
    std::vector<std::string> rows;
    // List rows count from 1, so the last valid index is the row count itself; an empty list gives
    // an empty vector.
    for (int i = 1; i <= list->GetRowCount(); ++i)
        rows.push_back(list->GetRowText(i));
    return rows;
}

std::string Text(LDialogBox& dialog, const char* id)
{
    return dialog.FindPaneByID(LvFourCCFromString(id))->GetDescriptor();
}

TEST(AutoUpdateDlg, ChecksDownloadsLibrariesWithProgressAndAProgramDownloadOnly)
{
    CUpdateFixture fixture;
    StModalScript script;
    std::vector<std::string> freeLibs, freeApps, paidLibs, paidApps;
    std::string statusAfterCheck, statusDuringDownload, statusAfterLibs, statusAfterApps;
    // Starting at -1 makes the later checks fail if the timer never catches the download in
    // progress.
    int barDuringDownload = -1;
    int barMax = -1;

    SModalAnswer answer;
    answer.nResID = kAutoUpdateDialogID;
    // The callbacks capture the test's locals by reference, so those must stay alive until the
    // dialog call returns.
    answer.arrSteps.push_back(
        {kPaneIDNone, msg_Nothing, [&](LDialogBox& d) {
             freeLibs = Rows(d, "lbfE");
             freeApps = Rows(d, "lbfA");
             paidLibs = Rows(d, "lbpE");
             paidApps = Rows(d, "lbpA");
             statusAfterCheck = Text(d, "stST");
             // Nothing is chosen for download until the user chooses.
             EXPECT_EQ(d.FindRequiredPane<CAUListBox>(LvFourCC("lbfE"))->NumCellsSelected(), 0);
             // With nothing selected the button is disabled; the script therefore runs pbEs before
             // it clicks pbEd.
             EXPECT_FALSE(d.FindRequiredPane<LControl>(LvFourCC("pbEd"))->IsEnabled());
             const int item = d.FindRequiredPane<LControl>(LvFourCC("list"))->GetValue();
             // The control value counts from 1 and the folder array from 0, so value 2 reads entry
             // 1. A value outside the array skips the folder check.
             if (item >= 1 && item <= m_app.m_arrLibraryFolders.GetSize())
             {
                 EXPECT_FALSE(Lv_IsInFolder(std::string(m_app.m_arrLibraryFolders[item - 1]),
                                            std::string(m_app.m_strAppFolder)))
                     << "downloads would go into the shipped content";
             }
             Screenshot(d, "autoupdate_check.png");
         }});
    answer.arrSteps.push_back({LvFourCC("pbEs"), msg_Nothing, {}});
    answer.arrSteps.push_back(
        {kPaneIDNone, msg_Nothing, [&](LDialogBox& d) { Screenshot(d, "autoupdate_selected.png"); }});
    answer.arrSteps.push_back({kPaneIDNone, msg_Nothing, [&](LDialogBox& d) {
                                   // Once the larger library is a good part in, the bar and status are
                                   // caught; the watch gives up by itself after 20 s.
                                   auto* watch = new QTimer(d.GetWidget());
                                   auto polls = std::make_shared<int>(0);
                                   // The timer and counter are captured by value because the
                                   // step's own locals end before the timer does. The dialog's
                                   // widget owns the timer, so it cannot outlive the dialog.
                                   QObject::connect(watch, &QTimer::timeout, watch, [&, watch, polls] {
                                       auto* bar = d.FindRequiredPane<LProgressBar>(LvFourCC("prst"));
                                       const std::string status = Text(d, "stST");
                                       // At 20 ms a tick, 1000 polls make the 20 s limit.
                                       if (++*polls > 1000)
                                       {
                                           watch->stop();
                                           return;
                                       }
                                       // Both conditions must hold on the same tick: a value of 14
                                       // keeps waiting, 15 is recorded.
                                       if (status.find("Downloading: Sparks.lv3") == std::string::npos ||
                                           bar->GetValue() < 15)
                                           return;
                                       watch->stop();
                                       barDuringDownload = bar->GetValue();
                                       barMax = bar->GetMaxValue();
                                       statusDuringDownload = status;
                                       Screenshot(d, "autoupdate_downloading.png");
                                   });
                                   // The timer has to start before the click, since the final
                                   // status is read as soon as the click returns; the ticks must
                                   // arrive while the click is still being handled.
                                   watch->start(20);
                                   d.FindRequiredPane<LControl>(LvFourCC("pbEd"))->SimulateHotSpotClick();
                                   statusAfterLibs = Text(d, "stST");
                               }});
    answer.arrSteps.push_back({LvFourCC("pbAs"), msg_Nothing, {}});
    answer.arrSteps.push_back({LvFourCC("cbdo"), msg_Nothing, {}});
    answer.arrSteps.push_back({LvFourCC("pbAd"), msg_Nothing, {}});
    answer.arrSteps.push_back({kPaneIDNone, msg_Nothing, [&](LDialogBox& d) {
                                   statusAfterApps = Text(d, "stST");
                                   Screenshot(d, "autoupdate_done.png");
                               }});
    // Closes the dialog with OK, which is the result the modal call is expected to return.
    answer.arrSteps.push_back({kPaneIDNone, msg_OK, {}});
    // Must be queued before the dialog opens, because the call below returns only once the dialog
    // is finished.
    UModalScript::PushAnswer(answer);

    EXPECT_EQ(RunAutoUpdateDialog(nullptr, false), kDialogOK);

    EXPECT_EQ(freeLibs, (std::vector<std::string>{"Sparks.lv3   (300 KB)", "Smoke.lv3   (1 KB)"}));
    EXPECT_EQ(freeApps, (std::vector<std::string>{"Lumiscope 3.0.1"}));
    EXPECT_EQ(paidLibs,
              (std::vector<std::string>{"Fireworks Pack  (40 emitters)", "Weather Pack  (25 emitters)"}));
    EXPECT_EQ(paidApps, (std::vector<std::string>{"Lumivora 4.0.0"}));
    EXPECT_EQ(statusAfterCheck, "Updates available.");
    EXPECT_NE(statusDuringDownload.find("Downloading: Sparks.lv3"), std::string::npos)
        << statusDuringDownload;
    EXPECT_GT(barDuringDownload, 0);
    EXPECT_GT(barMax, barDuringDownload);
    EXPECT_EQ(statusAfterLibs, "Download and install of libraries complete.");
    EXPECT_EQ(statusAfterApps, "Application updates complete.");

    // Whole contents are compared, so a truncated or altered download fails here even if the
    // status text reports completion.
    EXPECT_EQ(ReadWholeFile(fixture.LibraryFolder() + "/Sparks.lv3"), fixture.m_sparks.toStdString());
    EXPECT_EQ(ReadWholeFile(fixture.LibraryFolder() + "/Smoke.lv3"), fixture.m_smoke.toStdString());
    EXPECT_EQ(ReadWholeFile(fixture.UpdatesFolder() + "/Lumiscope.app/VERSION"), "3.0.1.0\n");
    EXPECT_EQ(ReadWholeFile(fixture.AppFolder() + "/Lumiscope.app/VERSION"), "3.0.0.0\n"); // download only
    EXPECT_FALSE(fs::exists(fixture.UpdatesFolder() + "/Lumiscope.zip"));
}

} // namespace
