// The library manager in the running program: Ctrl+M on the starter library, a library the
// test wrote browsed from the file list, a browse folder copied across, a template renamed in
// place and dragged, Cancel refused once and then taken (the library comes back byte for
// byte), OK keeping an edit, and a picture of the dialog with both sides filled and the
// preview playing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include "CDialog.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CGlowmoteApp.h"
#include "CLibMgrTreeTable.h"
#include "CLibraryListTree.h"
#include "CLibraryManagerDlg.h"
#include "CLibraryTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CPreviewView.h"
#include "CTextureGroup.h"
#include "LControls.h"
#include "LInPlaceEditField.h"
#include "UModalScript.h"
#include "UModifiers.h"
#include "support_LibraryFixture.h"
#include "support_QtApp.h"
#include "support_DemoWindow.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
// The reference to an array of five chars takes a literal of exactly four characters plus its
// closing null, so a pane code that is too short or too long does not compile.
constexpr PaneIDT Pane(const char (&code)[5])
{
    return static_cast<PaneIDT>(LvFourCC(code));
}

// A failed cast throws instead of using ASSERT, since gtest's fatal assertions only work in
// functions that return void and this one has to return a reference.
CLibraryManagerDlg& Manager(LDialogBox& dlg)
{
    auto* mgr = dynamic_cast<CLibraryManagerDlg*>(&dlg);
    if (mgr == nullptr)
        throw std::runtime_error("not the library manager");
    return *mgr;
}

// Searches the rows on show from the top and returns the first match as a wide-open index, the
// numbering that EditTableItem, GetCellRect and m_nDragRow are given below. A name inside a closed
// folder is not found. Rows count from 1, so 0 means no match.
int RowNamed(CLibMgrTreeTable& tree, const std::string& name)
{
    for (int s = 1; s <= tree.Rows().CountShownRows(); ++s)
    {
        STableItem item;
        tree.Tree().GetItem(tree.Rows().GetWideOpenIndex(s), item);
        if (item.GetName() == name)
            return tree.Rows().GetWideOpenIndex(s);
    }
    return 0;
}

// Gives each test a scratch copy of the starter library as the current library and one browse
// folder holding a small second library. Both live under the test's own data folder, so the tests
// can edit and cancel freely.
class LibraryManagerWindow : public LibraryPanelTest
{
protected:
    void SetUp() override
    {
        LibraryPanelTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before its members are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_dir = fs::path(m_state.DataHome()) / "manager";
        fs::create_directories(m_dir / "browse");
        m_strStarter = (m_dir / "Starter Copy.lv3").string();
        // This has to come before the starter copy is loaded: it empties the program's current
        // library to build the small one, and the load then puts the starter folders in its place.
        WriteBrowseLibrary();
        LoadStarterCopy(m_strStarter);
        m_app.m_arrLibraryFolders.Add(CLvString((m_dir / "browse").string().c_str()));
        // The tests start from an unmodified library, because the flag decides whether Cancel asks
        // its question and they check its value afterwards.
        mainWindow->m_bLibraryModified = 0;
    }
    // "Test Sky.lv3": folder "Test Sky" with Rain and Snow on shapes of their own.
    void WriteBrowseLibrary()
    {
        // The preview lets go of its library textures before the data is deleted, and is told of
        // the new library once it is complete and saved.
        m_pPreview->ReleaseLibraryTextures();
        m_app.DeleteGlobalData();
        CMultiTexture* drop = LvTestShape(60, 2);
        CMultiTexture* flake = LvTestShape(90);
        LvAddShapeFolder(m_app.m_arrTextureGroups, {drop, flake});
        CEmitterGroup* sky = LvAddFolder(m_app.m_arrEmitterGroups, "Test Sky");
        LvAddTemplate(*sky, "Rain", {drop});
        // Snow uses both shapes and shares drop with Rain, so the saved file holds a shape that
        // two templates refer to.
        LvAddTemplate(*sky, "Snow", {flake, drop});
        // Index 0 exists for both folder and template in the library just built, whatever was
        // selected in the one deleted above.
        m_app.m_nSelGroup = 0;
        m_app.m_nSelEmitter = 0;
        m_app.SaveLibrary((m_dir / "browse" / "Test Sky.lv3").string().c_str());
        m_pPreview->LibraryChanged();
    }

    fs::path m_dir;
    std::string m_strStarter;
};
} // namespace

TEST_F(LibraryManagerWindow, ScenarioBrowseCopyRenameDragCancelAndPicture)
{
    const std::vector<uint8_t> before = m_app.SnapshotLibrary();
    // The count doubles as the index of the next folder added: with 5 folders at 0 to 4, the
    // copied one lands at 5. The later steps reach it as folder number folders.
    const int folders = m_app.m_arrEmitterGroups.GetSize();
    ASSERT_GT(folders, 1);
    const std::string firstFolder(static_cast<const char*>(LvFolder(m_app.m_arrEmitterGroups, 0)->m_strName));
    StModalScript script;
    bool reached = false;
    // The steps run in order on the same open dialog, so each builds on the library and selection
    // the one before left. An ASSERT inside a step leaves only that step, not the test. The script
    // ends with msg_Nothing because the last step closes the dialog itself.
    LvScriptDialog(CLibraryManagerDlg::kResID,
                   {
                       [&](LDialogBox& d) {
                           CLibraryManagerDlg& dlg = Manager(d);
                           // The left side is the starter library; the right one is empty.
                           EXPECT_GT(dlg.LeftTree()->Rows().CountAllRows(), folders);
                           EXPECT_EQ(dlg.RightTree()->Rows().CountAllRows(), 0);
                           EXPECT_TRUE(dlg.IsButtonShown(Pane("bnaf")));
                           EXPECT_FALSE(dlg.IsButtonShown(Pane("bnLd")));
                           // The file list shows the test's folder with its library; choosing it browses it.
                           CLibraryListTree& list = *dlg.PathList();
                           int fileRow = 0;
                           for (int r = 1; r <= list.Rows().CountAllRows(); ++r)
                           {
                               SLibTableItem item;
                               if (list.GetItem(r, item) && list.NameOf(item) == "Test Sky.lv3")
                                   fileRow = r;
                           }
                           ASSERT_NE(fileRow, 0);
                           list.SelectRow(fileRow);
                           EXPECT_EQ(dlg.Manager().m_bBrowseLoaded, 1);
                           EXPECT_EQ(dlg.FindRequiredPane<LStaticText>(Pane("txlr"))->GetDescriptor(),
                                     "Test Sky.lv3");
                           EXPECT_EQ(dlg.RightTree()->Rows().CountShownRows(), 3); // Test Sky, Rain, Snow
                           EXPECT_TRUE(dlg.IsButtonShown(Pane("bnLd")));
                           // The browse folder copied across.
                           dlg.RightTree()->SelectItem(0, -1, -1, -1);
                           EXPECT_TRUE(dlg.IsButtonShown(Pane("bnAd")));
                           LvClickPane(d, Pane("bnAd"));
                           EXPECT_EQ(m_app.m_arrEmitterGroups.GetSize(), folders + 1);
                           EXPECT_EQ(mainWindow->m_bLibraryModified, 1);
                       },
                       [&](LDialogBox& d) {
                           CLibraryManagerDlg& dlg = Manager(d);
                           CLibMgrTreeTable& left = *dlg.LeftTree();
                           // Rename Snow in place.
                           left.SelectItem(folders, 1, -1, -1);
                           const int snow = RowNamed(left, "Snow");
                           ASSERT_NE(snow, 0);
                           left.EditTableItem(snow);
                           ASSERT_NE(left.GetEditField(), nullptr);
                           EXPECT_TRUE(gFocusLocked);
                           left.GetEditField()->setText("Blizzard");
                           // Passing true keeps the typed text, and the new name has to reach the
                           // library's own template, not just the row.
                           left.GetEditField()->StopEditing(true);
                           CEmitterGroup* copied = LvFolder(m_app.m_arrEmitterGroups, folders);
                           EXPECT_STREQ(copied->GetEmitterType(1)->m_strName, "Blizzard");
                           // Drag Blizzard above Rain, onto the line under the folder row.
                           const int blizzard = RowNamed(left, "Blizzard");
                           const int folderRow = RowNamed(left, "Test Sky");
                           ASSERT_NE(blizzard, 0);
                           // The drag handlers are called directly, with no mouse press to start
                           // the drag, so the test has to name the dragged row itself.
                           left.m_nDragRow = blizzard;
                           QMimeData mime;
                           mime.setData(LDragAndDrop::MimeTypeOf(CLibMgrTreeTable::kFlavor), "Blizzard");
                           const QRect under = left.GetCellRect(folderRow);
                           // Two pixels above the row's last pixel line is near enough to the edge
                           // to mean below the row. For a row with top 40 and height 18, QRect's
                           // bottom is 57 and the point lies at 55.
                           const QPoint at(under.center().x(), under.bottom() - 2);
                           ASSERT_TRUE(left.HandleDragEnter(&mime, left.GetDragSource()));
                           left.HandleDragMove(at);
                           // The drop line counts shown rows, while folderRow is a wide-open
                           // index, so it is converted before comparing.
                           EXPECT_EQ(left.GetDropLine(), left.Rows().GetShownIndex(folderRow));
                           ASSERT_TRUE(left.HandleDrop(&mime, left.GetDragSource(), at));
                           EXPECT_STREQ(copied->GetEmitterType(0)->m_strName, "Blizzard");
                           EXPECT_STREQ(copied->GetEmitterType(1)->m_strName, "Rain");
                           EXPECT_TRUE(LvLibraryConsistent());
                           // The right tree takes no drop.
                           EXPECT_FALSE(dlg.RightTree()->HandleDragEnter(&mime, left.GetDragSource()));
                       },
                       [&](LDialogBox& d) {
                           CLibraryManagerDlg& dlg = Manager(d);
                           // Both sides filled, the preview playing the starter's first emitter.
                           dlg.RightTree()->SelectItem(0, 1, -1, -1);
                           dlg.LeftTree()->SelectItem(0, -1, -1, -1);
                           EXPECT_EQ(dlg.Preview()->GetEmitter(), nullptr);
                           dlg.LeftTree()->SelectItem(0, 0, -1, -1);
                           EXPECT_EQ(dlg.Manager().m_left, (SLibSelection{0, 0, -1, -1}));
                           EXPECT_EQ(dlg.Preview()->GetEmitter(), dlg.Manager().GetPreviewEmitter());
                           EXPECT_TRUE(dlg.Preview()->IsAnimating());
                           // The readout comes once a second's worth of frames has been drawn.
                           auto* readout = dlg.FindRequiredPane<LStaticText>(Pane("txfr"));
                           EXPECT_TRUE(WaitedFor([&] { return !readout->GetDescriptor().empty(); },
                                                 "the preview's frame-rate readout", 10000));
                           EXPECT_GT(dlg.Preview()->GetEmitter()->m_arrParticles.GetSize(), 0);
                           const std::string rate = readout->GetDescriptor();
                           EXPECT_NE(rate.find(" fps"), std::string::npos) << rate;
                           SaveDialogPicture(d.GetWidget()->grab().toImage(), "LibraryManager.png");
                           // Cancel with a modified library asks; No keeps the dialog open.
                           LvClickPane(d, Pane("canc"));
                           // The first queued answer, kDialogCancel, is used up by this click.
                           EXPECT_EQ(dlg.Manager().m_bKeepOpen, 1);
                       },
                       [&](LDialogBox& d) {
                           // Set only if the dialog was still open after the refused Cancel, which
                           // is what the check after the run relies on.
                           reached = true;
                           LvClickPane(d, Pane("canc"));
                       },
                   },
                   msg_Nothing);
    // The answers are queued before the key press because the dialog runs inside it. They are
    // taken in order: the first refuses the exit in the third step, the second allows it in the
    // fourth. Swapped, the dialog would close one step early.
    UModalScript::PushResult(kDialogCancel, kMessageDialogID);
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    EXPECT_TRUE(mainWindow->HandleKeyPress(SKeyEvent{Qt::Key_M, "m", kCommandKey}));
    EXPECT_TRUE(reached);
    const std::vector<std::string> shown = LvMessagesShown();
    // Only the last two messages are compared, so earlier ones do no harm. The size check must be
    // fatal: with fewer than two entries the unsigned subtraction below would wrap round.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 1], "Really want to exit without saving changes?");
    EXPECT_EQ(shown[shown.size() - 2], "Really want to exit without saving changes?");
    // Cancel brings the library back byte for byte, unmodified.
    EXPECT_EQ(m_app.SnapshotLibrary(), before);
    // The copy in the first step set this flag to 1, so Cancel has to clear it as well as restore
    // the data.
    EXPECT_EQ(mainWindow->m_bLibraryModified, 0);
    EXPECT_EQ(m_pTable->m_bManagerRunning, 0);
    EXPECT_FALSE(gFocusLocked);
    // The browse library stays after the dialog.
    EXPECT_EQ(m_app.m_arrBrowseEmitterGroups.GetSize(), 1);
    EXPECT_STREQ(LvFolder(m_app.m_arrEmitterGroups, 0)->m_strName, firstFolder.c_str());
}

TEST_F(LibraryManagerWindow, OkKeepsANewFolderAndCancelOfACleanLibraryAsksNothing)
{
    StModalScript script;
    const int folders = m_app.m_arrEmitterGroups.GetSize();
    const std::vector<uint8_t> before = m_app.SnapshotLibrary();
    // No answer is queued for the first run. Comparing the message count before and after shows
    // that Cancel on an unmodified library closes without a question.
    const std::size_t messages = LvMessagesShown().size();
    LvScriptDialog(CLibraryManagerDlg::kResID, {[](LDialogBox& d) { LvClickPane(d, Pane("canc")); }},
                   msg_Nothing);
    m_pTable->Manage();
    EXPECT_EQ(LvMessagesShown().size(), messages);
    EXPECT_EQ(m_app.SnapshotLibrary(), before);

    LvScriptDialog(CLibraryManagerDlg::kResID, {[](LDialogBox& d) {
                       LvClickPane(d, Pane("bnaf"));
                       // The new folder itself is selected, with no template in it, hence -1.
                       EXPECT_EQ(Manager(d).Manager().m_left.emitter, -1);
                   }},
                   msg_OK);
    m_pTable->Manage();
    // Fatal, because the next line reads the folder at index folders, which exists only if one was
    // added.
    ASSERT_EQ(m_app.m_arrEmitterGroups.GetSize(), folders + 1);
    EXPECT_STREQ(LvFolder(m_app.m_arrEmitterGroups, folders)->m_strName, "New Folder");
    EXPECT_EQ(mainWindow->m_bLibraryModified, 1);
}

TEST_F(LibraryManagerWindow, FileListKeepsAnUnreadableFolderRereadsAChosenFileAndShowFlagsReadNothing)
{
    StModalScript script;
    m_app.m_arrLibraryFolders.Add(CLvString((m_dir / "no such folder").string().c_str()));
    LvScriptDialog(CLibraryManagerDlg::kResID, {[&](LDialogBox& d) {
                       CLibraryManagerDlg& dlg = Manager(d);
                       CLibraryListTree& list = *dlg.PathList();
                       // Looks the row up afresh at each use, since rebuilding the list or
                       // removing a path can shift row numbers. Folder rows go by their full path,
                       // files by the file name alone.
                       auto rowNamed = [&](const std::string& name) {
                           for (int r = 1; r <= list.Rows().CountAllRows(); ++r)
                           {
                               SLibTableItem item;
                               if (list.GetItem(r, item) && list.NameOf(item) == name)
                                   return r;
                           }
                           return 0;
                       };
                       const int missing = rowNamed((m_dir / "no such folder").string());
                       ASSERT_NE(missing, 0);
                       EXPECT_FALSE(list.Rows().HasChildren(missing));
                       const int browseFolder = rowNamed((m_dir / "browse").string());
                       ASSERT_NE(browseFolder, 0);
                       // A folder row reads nothing and offers its removal.
                       list.SelectRow(browseFolder);
                       // Nothing has been browsed yet, so a count above 0 would mean that
                       // selecting the folder row had read a file.
                       EXPECT_EQ(m_app.m_arrBrowseEmitterGroups.GetSize(), 0);
                       EXPECT_TRUE(dlg.IsButtonShown(Pane("BNdf")));
                       // The file, chosen twice, is read twice.
                       list.SelectRow(rowNamed("Test Sky.lv3"));
                       ASSERT_EQ(m_app.m_arrBrowseEmitterGroups.GetSize(), 1);
                       // A mark on what was read: a second read replaces it.
                       LvFolder(m_app.m_arrBrowseEmitterGroups, 0)->m_strName = "marked";
                       // Going to the folder row and back makes the second choice a real change of
                       // selection.
                       list.SelectRow(browseFolder);
                       list.SelectRow(rowNamed("Test Sky.lv3"));
                       ASSERT_EQ(m_app.m_arrBrowseEmitterGroups.GetSize(), 1);
                       EXPECT_STREQ(LvFolder(m_app.m_arrBrowseEmitterGroups, 0)->m_strName, "Test Sky");
                       // Hiding version-3 files rebuilds the list and reads nothing.
                       LvFolder(m_app.m_arrBrowseEmitterGroups, 0)->m_strName = "marked";
                       LvClickPane(d, Pane("blv3"));
                       EXPECT_EQ(list.m_bShowV3, 0);
                       EXPECT_EQ(rowNamed("Test Sky.lv3"), 0);
                       EXPECT_STREQ(LvFolder(m_app.m_arrBrowseEmitterGroups, 0)->m_strName, "marked");
                       // Removing the missing folder from the list, answered Yes.
                       list.SelectRow(rowNamed((m_dir / "no such folder").string()));
                       LvClickPane(d, Pane("BNdf"));
                       EXPECT_EQ(rowNamed((m_dir / "no such folder").string()), 0);
                   }},
                   msg_Cancel);
    // Answers the question asked when the path is removed.
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    // Counted after the missing folder was added, so removing it leaves one fewer. The dialog ends
    // with Cancel, yet the removal stays: the path list is not among the things Cancel restores.
    const int paths = m_app.m_arrLibraryFolders.GetSize();
    m_pTable->Manage();
    EXPECT_EQ(m_app.m_arrLibraryFolders.GetSize(), paths - 1);
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the message and leaves the rest unchecked.
    EXPECT_EQ(LvMessagesShown().back().rfind("Remove the library path:", 0), 0u);
}
