// A program package whose links climb out of the unpacking folder, downloaded through the
// update dialog from a loopback server: refused with its reason, and nothing written outside.

#include "CAutoUpdateDlg.h"

#include "CMessageDlg.h"
#include "LControls.h"
#include "UModalScript.h"
#include "support_QtApp.h"
#include "support_UpdateFixture.h"
#include "support_ZipFixtures.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QListWidget>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace
{

// Keeps only the "mesg" text of message boxes from the script's record of shown dialogs. The count
// check comes first because at() throws on a missing key.
std::vector<std::string> MessagesShown()
{
    std::vector<std::string> texts;
    for (const SShownDialog& shown : UModalScript::Shown())
    {
        if (shown.nResID == kMessageDialogID && shown.mapTexts.count(LvFourCC("mesg")) != 0)
            texts.push_back(shown.mapTexts.at(LvFourCC("mesg")));
    }
    return texts;
}

TEST(UpdateHostilePackage, LinkChainOutOfTheUpdatesFolder_RefusedWithItsReasonNothingOutside)
{
    CUpdateFixture fixture;
    // The unpacking folder is Updates/.unpack-XXXXXX: four links up is the home folder.
    const std::string zipPath = fixture.Home() + "/hostile.zip";
    // d/up leads back to the unpacking folder itself, so L1 is its parent, Updates, and L2, L3 and
    // L4 each go one folder higher. No link alone climbs more than one step, but a last entry
    // written through L4 would land in the home folder.
    ASSERT_TRUE(MakeZip(zipPath, {{"Lumiscope.app/", "", S_IFDIR | 0755},
                                  {"Lumiscope.app/VERSION", "3.0.1.0\n", 0},
                                  {"d/up", "..", S_IFLNK | 0777},
                                  {"L1", "d/up/..", S_IFLNK | 0777},
                                  {"L2", "L1/..", S_IFLNK | 0777},
                                  {"L3", "L2/..", S_IFLNK | 0777},
                                  {"L4", "L3/..", S_IFLNK | 0777},
                                  {"./L4/.bash_profile", "echo hello\n", 0}}));
    const QByteArray zip = QByteArray::fromStdString(ReadWholeFile(zipPath));
    fs::remove(zipPath);
    fixture.Server().Route("/dl/Lumiscope.zip", Reply(200, zip));
    // Size and SHA-256 are computed from the bytes served, so the list matches the package and the
    // refusal expected below comes from its entries.
    fixture.Server().Route(
        "/updatecheck/APM.dat",
        Reply(200, "https://127.0.0.1/upgrades\nxV\t3.0.1.0\t3.0.0.0\t/dl/Lumiscope.zip\t" +
                       QByteArray::number(zip.size()) + "\t" +
                       QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex() + "\n"));

    const fs::path updates = fixture.UpdatesFolder();
    const std::set<std::string> before = PathsBelow(fixture.Home(), updates.string());
    std::string status;
    StModalScript script;
    // The steps are queued before the dialog opens, since they run while RunAutoUpdateDialog has
    // control: select the only update, press the button, then copy the status text out while the
    // pane still exists.
    LvScriptDialog(kAutoUpdateDialogID,
                   {[](LDialogBox& d) {
                        auto* list = qobject_cast<QListWidget*>(
                            d.FindRequiredPane<LPane>(LvFourCC("lbfA"))->GetWidget());
                        // A failed ASSERT returns from this lambda only, not from the test.
                        ASSERT_NE(list, nullptr);
                        ASSERT_EQ(list->count(), 1);
                        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                          list->visualItemRect(list->item(0)).center());
                    },
                    [](LDialogBox& d) { LvClickPane(d, LvFourCC("pbAd")); },
                    [&status](LDialogBox& d) { status = d.FindPaneByID(LvFourCC("stST"))->GetDescriptor(); }},
                   msg_OK);
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    RunAutoUpdateDialog(nullptr, false);

    const std::vector<std::string> messages = MessagesShown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("an entry's name has an empty, \".\" or \"..\" part: ./L4/.bash_profile"),
              std::string::npos)
        << messages[0];
    EXPECT_EQ(status, "Application updates: 1 of 1 failed.");
    EXPECT_FALSE(fs::exists(fixture.Home() + "/.bash_profile"));
    // Only the updates folder, and the folders above it, may be new.
    std::set<std::string> after = PathsBelow(fixture.Home(), updates.string());
    // Folders that existed before stay in both sets; those created on the way to Updates are
    // dropped from after. The walk ends only because Updates lies below the home folder:
    // parent_path of the root is the root again.
    for (fs::path p = updates; p != fs::path(fixture.Home()); p = p.parent_path())
    {
        if (before.count(p.string()) == 0)
            after.erase(p.string());
    }
    EXPECT_EQ(after, before);
    // is_empty throws when the folder is missing, so Updates itself has to remain.
    EXPECT_TRUE(fs::is_empty(updates)) << "neither the package nor its unpacking folder stays";
}

} // namespace
