/*
 * Runs the update dialog without a user and checks what it returns, shows and leaves on disk. A
 * test sets up a CUpdateFixture with its server and folders, queues answers and results in
 * UModalScript, and then calls RunAutoUpdateDialog. The queue has to be filled before that call,
 * because it returns only when the dialog is over. The steps of an answer run in order: clicks,
 * actions that read panes while the dialog still exists, and last the message that closes it.
 * Afterwards the helpers look through UModalScript::Shown() for the dialogs that came up.
 */
#include "CAutoUpdateDlg.h"

#include "CDialog.h"
#include "CLvGlobal.h"
#include "CMessageDlg.h"
#include "UInternetConfig2.h"
#include "UModalScript.h"
#include "support_UpdateFixture.h"
#include "support_ZipFixtures.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{

// Works only while the dialog exists, so the tests call it from a Do step and keep the returned
// string for checks after the run.
std::string Text(LDialogBox& dialog, const char* id)
{
    return dialog.FindPaneByID(LvFourCCFromString(id))->GetDescriptor();
}

// Collects the message dialogs in the order they were shown. One without a "mesg" text adds an
// empty string, so the size of the result is still the number of messages.
std::vector<std::string> MessagesShown()
{
    std::vector<std::string> texts;
    for (const SShownDialog& shown : UModalScript::Shown())
    {
        if (shown.nResID == kMessageDialogID)
            texts.push_back(shown.mapTexts.count(LvFourCC("mesg")) != 0 ? shown.mapTexts.at(LvFourCC("mesg"))
                                                                        : "");
    }
    return texts;
}

// Needed beside the return value, since kDialogCancel comes back both when the dialog was
// cancelled and when it never appeared.
bool DialogShown()
{
    for (const SShownDialog& shown : UModalScript::Shown())
    {
        if (shown.nResID == kAutoUpdateDialogID)
            return true;
    }
    return false;
}

// A step with no pane and no message does nothing but run the action on the open dialog.
SModalStep Do(std::function<void(LDialogBox&)> action)
{
    return {kPaneIDNone, msg_Nothing, std::move(action)};
}
SModalStep Click(const char* id)
{
    return {LvFourCCFromString(id), msg_Nothing, {}};
}

TEST(AutoUpdateDlgUi, NoServer_AsksAndShowsTheDialogOnlyOnOK)
{
    CUpdateFixture fixture;
    fixture.Server().StopListening();
    {
        // The inner block ends this script before the second one is made, so the two runs do not
        // overlap.
        StModalScript script;
        // The dialog's own answer is taken when it is built, before its check asks anything.
        UModalScript::PushAnswer({kAutoUpdateDialogID, {}});
        // Cancel in the connection message ends the run at once, and the answer queued for the
        // dialog is left unused.
        UModalScript::PushResult(kDialogCancel, kMessageDialogID);
        EXPECT_EQ(RunAutoUpdateDialog(nullptr, true), kDialogCancel);
        ASSERT_EQ(MessagesShown().size(), 1u);
        EXPECT_NE(MessagesShown()[0].find("Could not connect to server."), std::string::npos);
        EXPECT_FALSE(DialogShown());
    }
    StModalScript script;
    std::string status;
    UModalScript::PushAnswer(
        {kAutoUpdateDialogID,
         {Do([&](LDialogBox& d) { status = Text(d, "stST"); }), {kPaneIDNone, msg_Cancel, {}}}});
    // This time the message is answered with OK, so the dialog does open; the kDialogCancel below
    // comes from its closing step.
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    EXPECT_EQ(RunAutoUpdateDialog(nullptr, false), kDialogCancel);
    EXPECT_EQ(status, "Could not connect to server.") << "the dialog says why its lists are empty";
    // The time of the last check is set although no server answered.
    EXPECT_GT(m_app.m_tLastCheck, 0.0);
}

TEST(AutoUpdateDlgUi, AutomaticCheck_NothingFree_ShowsNothing)
{
    CUpdateFixture fixture;
    // The content is not a real library: a file of the right name is enough for it to count as
    // present. Where the file system tells case apart, the two spellings of Smoke are two files,
    // otherwise one.
    std::ofstream(fixture.LibraryFolder() + "/Sparks.lv3") << "have it";
    std::ofstream(fixture.LibraryFolder() + "/smoke.lv3") << "have it";
    std::ofstream(fixture.LibraryFolder() + "/Smoke.lv3") << "have it";
    std::ofstream(fixture.AppFolder() + "/Lumiscope.app/VERSION") << "3.0.1.0\n";
    StModalScript script;
    EXPECT_EQ(RunAutoUpdateDialog(nullptr, true), kDialogCancel);
    EXPECT_TRUE(MessagesShown().empty());
    EXPECT_FALSE(DialogShown());
}

TEST(AutoUpdateDlgUi, OneBrokenLibrary_OthersInstalledAndTheStatusCountsTheFailure)
{
    CUpdateFixture fixture;
    // The transfer itself succeeds with status 200, so the failure arises only when the reply is
    // unpacked.
    fixture.Server().Route("/dl/Smoke.zip", Reply(200, "this is no zip archive"));
    StModalScript script;
    std::string status;
    UModalScript::PushAnswer({kAutoUpdateDialogID,
                              {Click("pbEs"),
                               Click("pbEd"),
                               Do([&](LDialogBox& d) { status = Text(d, "stST"); }),
                               {kPaneIDNone, msg_OK, {}}}});
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    m_app.m_nUpdateDays = 5;
    EXPECT_EQ(RunAutoUpdateDialog(nullptr, false), kDialogOK);
    // Both libraries were tried: Smoke failed and Sparks was installed, which makes 1 of 2.
    EXPECT_EQ(status, "Download and install of libraries: 1 of 2 failed.");
    ASSERT_EQ(MessagesShown().size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test; the reason
    // after the colon is left open.
    EXPECT_EQ(MessagesShown()[0].rfind("The download of Smoke.zip could not be unpacked: ", 0), 0u)
        << MessagesShown()[0];
    EXPECT_TRUE(fs::exists(fixture.LibraryFolder() + "/Sparks.lv3"));
    EXPECT_FALSE(fs::exists(fixture.LibraryFolder() + "/Smoke.lv3"));
    EXPECT_EQ(m_app.m_nUpdateDays, 5);
    // The download folder joined the library folders.
    EXPECT_EQ(m_app.m_arrLibraryFolders.GetSize(), 2);
}

TEST(AutoUpdateDlgUi, AlteredDownload_SaysSoAndKeepsNothing)
{
    CUpdateFixture fixture;
    // The size the list gives, one bit changed: only the checksum can tell.
    QByteArray altered = fixture.m_sparksZip;
    // XOR with 1 flips the lowest bit of the middle byte, for example 0x41 to 0x40, and leaves the
    // length as it was. Only the copy changes, not the fixture's own archive.
    altered[altered.size() / 2] = static_cast<char>(altered[altered.size() / 2] ^ 1);
    fixture.Server().Route("/dl/Sparks.zip", Reply(200, altered));
    StModalScript script;
    UModalScript::PushAnswer(
        {kAutoUpdateDialogID, {Click("pbEs"), Click("pbEd"), {kPaneIDNone, msg_OK, {}}}});
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    RunAutoUpdateDialog(nullptr, false);
    ASSERT_EQ(MessagesShown().size(), 1u);
    const std::string text = MessagesShown()[0];
    EXPECT_NE(text.find("Sparks.zip arrived damaged or altered"), std::string::npos) << text;
    EXPECT_NE(text.find("Nothing of it was kept."), std::string::npos) << text;
    EXPECT_EQ(text.find("Error #"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(fixture.LibraryFolder() + "/Sparks.lv3"));
    EXPECT_TRUE(fs::exists(fixture.LibraryFolder() + "/Smoke.lv3")) << "the other library still comes";
    // Looks for the name anywhere inside each file name, so a partial file such as
    // "Sparks.zip.part" would be found as well.
    for (const auto& entry : fs::recursive_directory_iterator(fixture.Home()))
        EXPECT_EQ(entry.path().filename().string().find("Sparks.zip"), std::string::npos) << entry.path();
}

TEST(AutoUpdateDlgUi, CancelDuringDownload_AsksThenLeavesNothing)
{
    CUpdateFixture fixture;
    StModalScript script;
    std::string status;
    UModalScript::PushAnswer({kAutoUpdateDialogID,
                              {Click("pbEs"),
                               Do([&](LDialogBox& d) {
                                   // Queued before the download starts, because the pbEd click
                                   // below does not return until the download is over. The timer
                                   // fires from the events handled meanwhile, so the download must
                                   // still be running after 300 ms.
                                   QTimer::singleShot(300, [&d] {
                                       d.FindRequiredPane<LControl>(LvFourCC("canx"))->SimulateHotSpotClick();
                                   });
                                   d.FindRequiredPane<LControl>(LvFourCC("pbEd"))->SimulateHotSpotClick();
                                   status = Text(d, "stST");
                               }),
                               {kPaneIDNone, msg_Cancel, {}}}});
    UModalScript::PushResult(kDialogOK, kMessageDialogID); // "Do you want to cancel the download?" Yes
    EXPECT_EQ(RunAutoUpdateDialog(nullptr, false), kDialogCancel);
    EXPECT_EQ(status, "Download and install cancelled.");
    ASSERT_EQ(MessagesShown().size(), 1u);
    EXPECT_EQ(MessagesShown()[0], "Do you want to cancel the download?");
    EXPECT_FALSE(fs::exists(fixture.LibraryFolder() + "/Sparks.lv3"));
    EXPECT_FALSE(fs::exists(fixture.LibraryFolder() + "/Smoke.lv3"));
    // Being empty rules out partial files too, and is_empty throws if the folder does not exist.
    EXPECT_TRUE(fs::is_empty(fixture.Home() + "/sparkwright/Lumivora/Emitter Libraries"));
}

TEST(AutoUpdateDlgUi, ProgramUpdate_SavesThenStartsSwupdateWithAnArgumentVector)
{
    CUpdateFixture fixture;
    // A stand-in swupdate that notes its arguments and fails, as a real one does on a bad run.
    const std::string updater = fixture.AppFolder() + "/swupdate.app/swupdate";
    fs::create_directories(fs::path(updater).parent_path());
    // Writes each argument on a line of its own, so the check below sees where one ends and the
    // next begins. The quoted "$@" keeps a path with spaces in one piece.
    std::ofstream(updater) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << fixture.Home()
                           << "/args\"\nexit 1\n";
    // A file written through ofstream is not executable, and the script could not be started
    // without this.
    fs::permissions(updater, fs::perms::owner_all);
    int saves = 0;
    // Returning true lets the installation go ahead; the counter shows that the hook ran exactly
    // once.
    CAutoUpdateDlg::SetBeforeInstall([&saves] {
        ++saves;
        return true;
    });
    StModalScript script;
    std::string status;
    UModalScript::PushAnswer({kAutoUpdateDialogID,
                              {Click("pbAs"),
                               Click("pbAd"),
                               Do([&](LDialogBox& d) { status = Text(d, "stST"); }),
                               {kPaneIDNone, msg_OK, {}}}});
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    EXPECT_EQ(RunAutoUpdateDialog(nullptr, false), kDialogOK);
    // The hook holds a reference to the local counter and would outlive it, so it is cleared
    // before the test ends.
    CAutoUpdateDlg::SetBeforeInstall({});
    EXPECT_EQ(saves, 1);
    // Each option and its value form a single argument: -A with the program folder, -D with the
    // updates folder, then the two bundle names.
    EXPECT_EQ(ReadWholeFile(fixture.Home() + "/args"), "-A" + fixture.AppFolder() + "/\n-D" +
                                                           fixture.UpdatesFolder() +
                                                           "/\n-NLumivora.app\n-PLumiscope.app\n");
    // swupdate says why in its own alert: no second message without a reason.
    EXPECT_EQ(MessagesShown(), std::vector<std::string>{});
    // swupdate failed: nothing was installed, and the status does not say otherwise. Its alert
    // after a failed move asks the user to move the package by hand, so the package stays.
    EXPECT_EQ(status, "Application updates: 1 of 1 failed.");
    EXPECT_TRUE(fs::exists(fixture.UpdatesFolder() + "/Lumiscope.app/VERSION"));
}

} // namespace

namespace
{

TEST(AutoUpdateDlgUi, Pages_OpenOnlyOverHttpsOnTheServersHost)
{
    CUpdateFixture fixture;
    // The list's first line names a page on a host other than the fixture's server.
    fixture.Server().Route("/updatecheck/APM.dat",
                           Reply(200, "https://evil.example.com/upgrades\nxL\t4.0.0.0\t4.0.0.0\tNA\n"));
    std::vector<std::string> opened;
    // Records each address instead of opening a browser. It refers to the local vector, so it is
    // taken out again right after the run.
    UInternetConfig2::SetOpener([&opened](const QUrl& url) {
        opened.push_back(url.toString().toStdString());
        return true;
    });
    StModalScript script;
    UModalScript::PushAnswer(
        {kAutoUpdateDialogID, {Click("pbPm"), Click("pbAm"), Click("pbsi"), {kPaneIDNone, msg_Cancel, {}}}});
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    RunAutoUpdateDialog(nullptr, false);
    UInternetConfig2::SetOpener({});
    // Three buttons are clicked but only one address is opened, on the server's own host and over
    // https; the page on the other host is not among them.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://127.0.0.1/paid"}));
    ASSERT_EQ(MessagesShown().size(), 1u);
    EXPECT_NE(MessagesShown()[0].find(fixture.LibraryFolder()), std::string::npos);
}

} // namespace
