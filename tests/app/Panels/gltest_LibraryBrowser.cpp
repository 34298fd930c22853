// The library browser in the running main window: drops that reorder folders and emitters
// (both arrays of a folder kept in step), clicks, a failed load that keeps everything, the
// Cancel-safe wrappers, thumbnails from the preview, the open dialog's preview, and the
// scenario with a picture of the window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CDialog.h"
#include "CGlowmoteApp.h"
#include "CLibraryTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CPreviewView.h"
#include "LControls.h"
#include "LDialogBox.h"
#include "LvLibraryFile.h"
#include "UModalScript.h"
#include "UModifiers.h"
#include "support_DemoWindow.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
// The cast is unchecked, so the index must lie inside the array. Fetch the folder again after a
// drop, a rebuild or a cancelled dialog instead of keeping the pointer, since these move or
// replace folders.
CEmitterGroup* Folder(int i)
{
    return static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[i]);
}

// Reads the template array alone, in its order, and copies the names so that they can be compared
// after the library has changed. Whether the emitter array followed is left to ExpectArraysInStep.
// An empty folder gives an empty list.
std::vector<std::string> Names(int folder)
{
    std::vector<std::string> names;
    for (int t = 0; t < Folder(folder)->m_arrEmitterTypes.GetSize(); ++t)
        names.emplace_back(Folder(folder)->GetEmitterType(t)->m_strName);
    return names;
}

// Copies the folder names in array order. A test takes the list before an operation and compares
// it afterwards, so it must not refer to the folders themselves.
std::vector<std::string> FolderNames()
{
    std::vector<std::string> names;
    for (int f = 0; f < m_app.m_arrEmitterGroups.GetSize(); ++f)
        names.emplace_back(Folder(f)->m_strName);
    return names;
}

// Each test starts on a copy of the starter library in the main window. Tests that need exact
// names, row numbers or counts replace it with MakeSmallLibrary; the others use whatever the
// starter copy holds and look up their positions.
class LibraryBrowser : public LibraryPanelTest
{
protected:
    void SetUp() override
    {
        LibraryPanelTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function. Without
        // this check the code below would go on to load a library although the set-up had not
        // finished.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_strDir = (fs::path(m_state.DataHome()) / "libs").string();
        m_strLibrary = m_strDir + "/Starter Copy.lv3";
        LoadStarterCopy(m_strLibrary);
    }
    void TearDown() override
    {
        // The two runners are static, so one installed by a test would still be there for the
        // next. Empty functions clear them before the base class takes its own state down.
        CLibraryTable::SetPropertiesDialogRunner({});
        CLibraryTable::SetManagerRunner({});
        LibraryPanelTest::TearDown();
    }

    // Folders A (a0 a1 a2), B (b0 b1) and an empty C, all open, with a0 current.
    void MakeSmallLibrary()
    {
        // The preview gives up its library textures before the library is deleted, while the data
        // they belong to is still there. LibraryChanged below tells it about the new content once
        // that is complete.
        m_pPreview->ReleaseLibraryTextures();
        m_app.DeleteGlobalData();
        const std::vector<std::pair<const char*, std::vector<const char*>>> spec = {
            {"A", {"a0", "a1", "a2"}}, {"B", {"b0", "b1"}}, {"C", {}}};
        for (const auto& [name, templates] : spec)
        {
            auto* folder = new CEmitterGroup();
            folder->m_strName = name;
            // Every folder is open, so all eight rows are shown and the line numbers in the drop
            // cases hold: A is 1, a0 to a2 are 2 to 4, B is 5, b0 and b1 are 6 and 7, C is 8.
            folder->m_bExpanded = 1;
            for (const char* t : templates)
            {
                auto* type = new CEmitterType();
                type->m_strName = t;
                auto* emitter = new CEmitter();
                // A template and its emitter belong together only by having the same index in two
                // arrays, so both are added in the same pass.
                folder->m_arrEmitterTypes.Add(type);
                folder->m_arrEmitters.Add(emitter);
                // Remembers the partner by address, independently of the arrays. Entries from an
                // earlier small library stay in the map, but a new template at a reused address
                // overwrites the old entry here, before anything looks it up.
                m_pairs[type] = emitter;
            }
            m_app.m_arrEmitterGroups.Add(folder);
        }
        // The selection is set before the tree is rebuilt, as its old values may point past the
        // end of the new, smaller arrays.
        m_app.m_nSelGroup = 0;
        m_app.m_nSelEmitter = 0;
        m_pPreview->LibraryChanged();
        m_pTable->RebuildTree(true);
        // Cleared last, so that nothing done while building counts as a change and a test sees
        // only what its own action sets.
        mainWindow->m_bLibraryModified = 0;
    }

    // Every template still sits at the index of its own library emitter.
    void ExpectArraysInStep()
    {
        for (int f = 0; f < m_app.m_arrEmitterGroups.GetSize(); ++f)
        {
            // Equal sizes are required before the loop, because it uses the index of one array in
            // the other. A failure here leaves only this helper; the calling test carries on with
            // its next check.
            ASSERT_EQ(Folder(f)->m_arrEmitterTypes.GetSize(), Folder(f)->m_arrEmitters.GetSize());
            // Looks up each template's original partner and compares it with the emitter now at
            // the same index. A template that MakeSmallLibrary did not create gets a null entry
            // from the map and fails the comparison.
            for (int t = 0; t < Folder(f)->m_arrEmitterTypes.GetSize(); ++t)
                EXPECT_EQ(m_pairs[Folder(f)->GetEmitterType(t)], Folder(f)->GetEmitter(t))
                    << Folder(f)->GetEmitterType(t)->m_strName;
        }
    }

    // Searches the shown rows from the top, counting from 1, and returns the first match, folder
    // or emitter. The result is a shown position, which callers turn into a wide-open index before
    // asking for a cell; 0 means that no shown row has the name.
    int ShownRowNamed(const std::string& name)
    {
        for (int shown = 1; shown <= m_pTable->Rows().CountShownRows(); ++shown)
        {
            STableItem item;
            m_pTable->GetItem(m_pTable->Rows().GetWideOpenIndex(shown), item);
            if (item.GetName() == name)
                return shown;
        }
        return 0;
    }

    std::string m_strDir;
    std::string m_strLibrary;
    // Template to emitter as they were created, the reference ExpectArraysInStep checks against.
    std::map<CEmitterType*, CEmitter*> m_pairs;
};
} // namespace

// Every case builds its own library, clicks the source row and drops on a line. ReceiveDrop is
// given only the line, so the click is what decides which row moves.
TEST_F(LibraryBrowser, DropsReorderBothArraysAndKeepTheDroppedRowCurrent)
{
    using V = std::vector<std::string>;
    struct Case
    {
        const char* what;
        const char* source;
        int line; // shown rows: 1 A, 2 a0, 3 a1, 4 a2, 5 B, 6 b0, 7 b1, 8 C
        // The lists a and b are the contents of the first and second folder after the drop, not of
        // the folders named A and B. With A moved behind C the order is B C A, so a holds b0 b1
        // and b is empty.
        V folders, a, b;
        // Where the selection must be afterwards. It follows the moved item: a1 dropped on the row
        // of B becomes emitter 0 of folder 1.
        int group, emitter;
        bool changed;
    } cases[] = {
        {"down within a folder", "a0", 4, {"A", "B", "C"}, {"a1", "a2", "a0"}, {"b0", "b1"}, 0, 2, true},
        {"up within a folder, onto its folder row",
         "a2",
         1,
         {"A", "B", "C"},
         {"a2", "a0", "a1"},
         {"b0", "b1"},
         0,
         0,
         true},
        {"onto another folder's row", "a1", 5, {"A", "B", "C"}, {"a0", "a2"}, {"a1", "b0", "b1"}, 1, 0, true},
        {"after an emitter of another folder",
         "a0",
         7,
         {"A", "B", "C"},
         {"a1", "a2"},
         {"b0", "b1", "a0"},
         1,
         2,
         true},
        {"onto the line under itself",
         "a1",
         3,
         {"A", "B", "C"},
         {"a0", "a1", "a2"},
         {"b0", "b1"},
         0,
         1,
         false},
        {"an emitter above the first row",
         "b0",
         0,
         {"A", "B", "C"},
         {"a0", "a1", "a2"},
         {"b0", "b1"},
         1,
         0,
         false},
        {"a folder to the top", "B", 0, {"B", "A", "C"}, {"b0", "b1"}, {"a0", "a1", "a2"}, 0, 0, true},
        {"a folder onto itself", "B", 5, {"A", "B", "C"}, {"a0", "a1", "a2"}, {"b0", "b1"}, 1, 0, false},
        {"a folder down after another", "A", 8, {"B", "C", "A"}, {"b0", "b1"}, {}, 2, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MakeSmallLibrary();
        // Cells are addressed by wide-open index and ShownRowNamed gives a shown position, hence
        // the conversion. The index is taken anew in each case because the tree has just been
        // rebuilt.
        const int source = m_pTable->Rows().GetWideOpenIndex(ShownRowNamed(c.source));
        m_pTable->ClickAt(m_pTable->GetCellRect(source).center(), 1);
        m_pTable->ReceiveDrop(c.line);
        EXPECT_EQ(FolderNames(), c.folders);
        EXPECT_EQ(Names(0), c.a);
        EXPECT_EQ(Names(1), c.b);
        ExpectArraysInStep();
        EXPECT_EQ(m_app.m_nSelGroup, c.group);
        EXPECT_EQ(m_app.m_nSelEmitter, c.emitter);
        // A drop that leaves the order as it was must not mark the library as modified.
        EXPECT_EQ(mainWindow->m_bLibraryModified, c.changed ? 1 : 0);
        // The selected row is the current one after the rebuild.
        STableItem selected;
        ASSERT_TRUE(m_pTable->GetItem(m_pTable->GetSelectedRow(), selected));
        // Compares the folder index of the selected row; the emitter index was checked above
        // through the application's own selection.
        EXPECT_EQ(selected.object, c.group);
    }
}

// Sends real mouse events to the viewport, so the widget's own click handling is covered, unlike
// the drop test, which calls ClickAt directly.
TEST_F(LibraryBrowser, ClickOnAnEmptyFolderMakesItCurrentWithNoEmitterAndPlayingIgnoresClicks)
{
    MakeSmallLibrary();
    // A template of another folder clicked first, then the empty folder.
    const int b1 = m_pTable->Rows().GetWideOpenIndex(ShownRowNamed("b1"));
    QTest::mouseClick(m_pTable->GetViewport(), Qt::LeftButton, {}, m_pTable->GetCellRect(b1).center());
    // Required first: the selection must be a real emitter in another folder, or the later change
    // to folder 2 with no emitter would prove little.
    ASSERT_EQ(m_app.m_nSelGroup, 1);
    ASSERT_EQ(m_app.m_nSelEmitter, 1);
    const int c = m_pTable->Rows().GetWideOpenIndex(ShownRowNamed("C"));
    // Waits out the double-click interval, so that the next press counts as a single click and not
    // as the second half of a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    QTest::mouseClick(m_pTable->GetViewport(), Qt::LeftButton, {}, m_pTable->GetCellRect(c).center());
    EXPECT_EQ(m_app.m_nSelGroup, 2);
    // An empty folder has no emitter to select, and -1 stands for that. Index 0 would point past
    // the end of its arrays.
    EXPECT_EQ(m_app.m_nSelEmitter, -1);
    EXPECT_EQ(m_app.m_bPreviewDirty, 1);

    // While playing a click on the widget leaves the library and its selection alone.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    m_app.m_bPlaying = 1;
    QTest::mouseClick(m_pTable->GetViewport(), Qt::LeftButton, {},
                      m_pTable->GetCellRect(m_pTable->Rows().GetWideOpenIndex(ShownRowNamed("b1"))).center());
    // The flag lives in the global application object, so it is set only around the call under
    // test and put back before the checks.
    m_app.m_bPlaying = 0;
    EXPECT_EQ(m_app.m_nSelGroup, 2);
    SCommandStatus status;
    m_app.m_bPlaying = 1;
    // Playing disables the library-changing command here, while the quick-load item asked about
    // next must remain enabled.
    m_pTable->FindCommandStatus(static_cast<CommandT>(LvFourCC("nwlf")), status);
    EXPECT_FALSE(status.bEnabled);
    m_pTable->FindCommandStatus(static_cast<CommandT>(LvFourCC("L000")), status);
    EXPECT_TRUE(status.bEnabled) << "quick-load items stay available";
    m_app.m_bPlaying = 0;
}

// Covers both kinds of load with the same unreadable file: an optional one, which leaves the
// program as it was, and a required one, whose cancelled file chooser sets the flag to quit.
TEST_F(LibraryBrowser, AFailedLoadKeepsLibraryTexturesAndSelectionAndAsksAgain)
{
    // Textures in place and a selection that is not the first emitter.
    m_pPreview->DrawNow();
    // Records whether textures exist instead of demanding them; what matters is that the failed
    // load does not change the answer.
    const bool textures = m_pPreview->HasLibraryTextures();
    m_app.m_nSelGroup = m_app.m_arrEmitterGroups.GetSize() - 1;
    m_app.m_nSelEmitter = 0;
    const std::vector<std::string> folders = FolderNames();
    // A snapshot of the whole library, so that a change the folder names would not show is noticed
    // too.
    const std::vector<uint8_t> bytes = m_app.SnapshotLibrary();
    const int group = m_app.m_nSelGroup;

    const std::string damaged = m_strDir + "/damaged.lv3";
    {
        std::ofstream out(damaged, std::ios::binary);
        out << "not a library at all";
    }
    StModalScript script;
    // The failed load reports the damage and then asks for another file. This queued Cancel
    // answers that chooser, so it has to be in place before the load.
    UModalScript::PushFileCancel();
    EXPECT_FALSE(m_pTable->LoadLibraryFile(damaged, false));
    const std::vector<std::string> shown = LvMessagesShown();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find("damaged.lv3"), std::string::npos) << shown.back();
    EXPECT_NE(shown.back().find("cannot be read"), std::string::npos) << shown.back();
    ASSERT_FALSE(UModalScript::Shown().empty());
    EXPECT_EQ(UModalScript::Shown().back().nResID, kFileChooserResID) << "another file was asked for";
    EXPECT_EQ(FolderNames(), folders);
    EXPECT_EQ(m_app.SnapshotLibrary(), bytes);
    EXPECT_EQ(m_pPreview->HasLibraryTextures(), textures);
    EXPECT_EQ(m_app.m_nSelGroup, group);
    // The load was not required, so cancelling the chooser must not end the program.
    EXPECT_EQ(m_app.m_bQuitAtStartup, 0);

    // A required load that is cancelled ends the start-up.
    UModalScript::PushFileCancel();
    EXPECT_FALSE(m_pTable->LoadLibraryFile(damaged, true));
    EXPECT_EQ(LvMessagesShown().back(), "Without an emitter library loaded, Lumivora cannot open.");
    EXPECT_EQ(m_app.m_bQuitAtStartup, 1);
    // Put back at once, because the flag is global and this test only wanted to see it set.
    m_app.m_bQuitAtStartup = 0;
    EXPECT_EQ(FolderNames(), folders);
}

TEST_F(LibraryBrowser, CancelInBothWrappersLeavesTheLibraryByteIdentical)
{
    // Current: the second emitter of the first folder holding two, so a rename and a deletion
    // both have something to change.
    int folder = 0;
    // Relies on the starter library having a folder with at least two emitters; the loop has no
    // other end.
    while (Folder(folder)->m_arrEmitterTypes.GetSize() < 2)
        ++folder;
    m_app.m_nSelGroup = folder;
    m_app.m_nSelEmitter = 1;
    m_pTable->RebuildTree(true);
    // Starts as modified, so that the check after Cancel can tell a restored flag from one that
    // was merely cleared.
    mainWindow->m_bLibraryModified = 1;
    const std::vector<uint8_t> before = m_app.SnapshotLibrary();
    const int folders = m_app.m_arrEmitterGroups.GetSize();

    // What a dialog might do before its Cancel: delete a folder, rename an emitter.
    const auto edit = [](CLibraryTable&) {
        // The folder is deleted while the array still holds its pointer, then its slot is removed.
        // Indices of the later folders shift down by one, so the wrapper has to restore the
        // selection as well as the data.
        delete static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[0]);
        m_app.m_arrEmitterGroups.RemoveAt(0);
        m_app.m_nSelGroup = 0;
        m_app.m_nSelEmitter = 0;
        if (m_app.m_arrEmitterGroups.GetSize() > 0 && Folder(0)->m_arrEmitterTypes.GetSize() > 0)
            Folder(0)->GetEmitterType(0)->m_strName = "Renamed by the dialog";
        // A false result is how a runner reports Cancel, which makes the wrapper bring back the
        // library from before the edit.
        return false;
    };
    // The start-up installs the emitter dialog; without it the command has nothing to run.
    CLibraryTable::SetPropertiesDialogRunner({});
    EXPECT_EQ(mainWindow->GetLibrary()->HasPropertiesDialog(), false);
    CLibraryTable::SetPropertiesDialogRunner(edit);
    CLibraryTable::SetManagerRunner(edit);
    SCommandStatus status;
    m_pTable->FindCommandStatus(static_cast<CommandT>(LvFourCC("lprp")), status);
    EXPECT_TRUE(status.bEnabled);

    // The second pass starts from what the first one restored, so an incomplete restore in the
    // properties wrapper would show up in both.
    for (const char* wrapper : {"properties", "manager"})
    {
        SCOPED_TRACE(wrapper);
        if (std::string(wrapper) == "properties")
            m_pTable->DoPropertiesDialog();
        else
            EXPECT_TRUE(mainWindow->HandleKeyPress(SKeyEvent{Qt::Key_M, "m", kCommandKey}));
        EXPECT_EQ(m_app.SnapshotLibrary(), before);
        EXPECT_EQ(m_app.m_arrEmitterGroups.GetSize(), folders);
        EXPECT_EQ(m_app.m_nSelGroup, folder);
        EXPECT_EQ(m_app.m_nSelEmitter, 1);
        EXPECT_EQ(mainWindow->m_bLibraryModified, 1);
        EXPECT_EQ(m_pTable->m_bManagerRunning, 0);
        // The row is asked for after the wrapper returns: it must exist and be the one selected in
        // the table, not just match the indices in the application.
        const int row = m_pTable->GetCurrentItem();
        EXPECT_NE(row, 0);
        EXPECT_EQ(m_pTable->GetSelectedRow(), row);
    }
}

TEST_F(LibraryBrowser, ThumbnailOfAPreviewClearedToAKnownColourHoldsIt)
{
    m_pPreview->StopAnimating();
    // Three clearly different channel values, so that a swap of red and blue in the thumbnail
    // cannot go unnoticed.
    m_app.m_nPreviewBgRed = 30;
    m_app.m_nPreviewBgGreen = 140;
    m_app.m_nPreviewBgBlue = 220;
    // No emitter drawn: the frame is only the background.
    m_pPreview->m_bAnimating = 0;
    m_pPreview->m_bForceDraw = 1;
    m_pPreview->DrawNow();
    m_pTable->UpdateThumb(true);
    CEmitterType* type = Folder(m_app.m_nSelGroup)->GetEmitterType(m_app.m_nSelEmitter);
    ASSERT_NE(type->m_pThumbnail, nullptr);
    // Pixel indices in a 48 by 48 picture: the first pixel, the end of the first row, row 24
    // column 24 (index 1176) and the last pixel (2303). Each pixel takes four bytes, so the offset
    // is four times the index.
    for (int i : {0, 47, 48 * 24 + 24, 48 * 48 - 1})
    {
        const unsigned char* p = type->m_pThumbnail + i * 4;
        EXPECT_NEAR(p[0], 220, 1) << "blue first";
        EXPECT_NEAR(p[1], 140, 1);
        EXPECT_NEAR(p[2], 30, 1);
    }
    EXPECT_EQ(mainWindow->m_bLibraryModified, 1);
    // The row shows the new picture at once.
    const QImage* picture = m_pTable->RowPicture(m_pTable->GetCurrentItem());
    ASSERT_NE(picture, nullptr);
    const QRgb c = picture->pixel(24, 24);
    EXPECT_NEAR(qRed(c), 30, 1);
    EXPECT_NEAR(qBlue(c), 220, 1);

    // Every thumbnail: No changes nothing; Yes counts "n of N" and keeps the selection.
    MakeSmallLibrary();
    m_app.m_nSelGroup = 1;
    m_app.m_nSelEmitter = 1;
    StModalScript script;
    // The question's No is answered with the Cancel result. The progress text must then stay empty
    // and no thumbnail may be created.
    UModalScript::PushResult(kDialogCancel);
    m_pTable->UpdateAllThumbs();
    EXPECT_EQ(m_pTable->GetProgressText(), "");
    EXPECT_EQ(Folder(0)->GetEmitterType(0)->m_pThumbnail, nullptr);
    UModalScript::PushResult(kDialogOK);
    m_pTable->UpdateAllThumbs();
    // Folder A has three templates, B two and C none, which makes five.
    EXPECT_EQ(m_pTable->GetProgressText(), "5 of 5");
    EXPECT_EQ(LvMessagesShown().back(), "Update all thumbnail images?");
    for (int f = 0; f < 2; ++f)
        for (int t = 0; t < Folder(f)->m_arrEmitterTypes.GetSize(); ++t)
            ASSERT_NE(Folder(f)->GetEmitterType(t)->m_pThumbnail, nullptr);
    // The first byte is the blue of the first pixel, which still shows the background colour set
    // at the top of the test.
    EXPECT_NEAR(Folder(1)->GetEmitterType(1)->m_pThumbnail[0], 220, 1);
    EXPECT_EQ(m_app.m_nSelGroup, 1);
    EXPECT_EQ(m_app.m_nSelEmitter, 1);
}

TEST_F(LibraryBrowser, OpenDialogPreviewRowBreakDatePlaceAndFilesWithoutThumbnails)
{
    MakeSmallLibrary();
    auto* folder = Folder(2);
    // Fills folder C up to the given count and saves the whole library. It only adds, so calls
    // must come with rising counts to give the size asked for. Only the templates added here get a
    // thumbnail; the five from the small library have none.
    const auto writeWith = [&](int count, const std::string& name) {
        while (folder->m_arrEmitterTypes.GetSize() < count)
        {
            auto* type = new CEmitterType();
            type->m_pThumbnail = new unsigned char[48 * 48 * 4];
            for (int i = 0; i < 48 * 48; ++i)
            {
                type->m_pThumbnail[i * 4] = 200; // blue
                type->m_pThumbnail[i * 4 + 1] = 10;
                type->m_pThumbnail[i * 4 + 2] = 20;
                type->m_pThumbnail[i * 4 + 3] = 255;
            }
            folder->m_arrEmitterTypes.Add(type);
            // The partner emitter goes in with the template, so that the arrays of the folder keep
            // equal length when the library is saved.
            folder->m_arrEmitters.Add(new CEmitter());
        }
        m_app.SaveLibrary((m_strDir + "/" + name).c_str());
        return m_strDir + "/" + name;
    };
    // The small library holds 5 templates; 3 and 4 more make 8 and 9.
    const std::string eight = writeWith(3, "eight.lv3");
    const std::string nine = writeWith(4, "nine.lv3");
    const SLibraryPreview p8 = Lv_MakeLibraryPreview(eight, kLibraryPreviewWidth);
    const SLibraryPreview p9 = Lv_MakeLibraryPreview(nine, kLibraryPreviewWidth);
    ASSERT_TRUE(p8.bShown);
    ASSERT_TRUE(p9.bShown);
    // Nine cells fit across the preview's width.
    EXPECT_EQ(p8.nCell, kLibraryPreviewWidth / 9);
    EXPECT_EQ(p8.nCount, 8);
    EXPECT_EQ(p9.nCount, 9);
    // Eight templates leave the first row of nine incomplete, so the text starts one cell down.
    // The ninth completes it, and the text starts two cells down.
    EXPECT_EQ(p8.nTextTop, p8.nCell);
    EXPECT_EQ(p9.nTextTop, 2 * p9.nCell) << "a completed row moves the dates down a cell";
    // The ninth cell of the first row holds a thumbnail only with nine.
    const QPoint ninth(8 * p9.nCell + p9.nCell / 2, p9.nCell / 2);
    EXPECT_EQ(qBlue(p9.image.pixel(ninth)), 200);
    EXPECT_EQ(qBlue(p8.image.pixel(ninth)), 255) << "an empty cell stays white";
    // The date lines: the modification date always, the creation date where the file system
    // keeps it, each at its place below the thumbnails.
    struct statx sx
    {
    };
    // The creation time is only a request to statx; the returned mask says whether the file system
    // supplied it, and the expected lines depend on that.
    ASSERT_EQ(statx(AT_FDCWD, eight.c_str(), 0, STATX_BTIME, &sx), 0);
    const bool birth = (sx.stx_mask & STATX_BTIME) != 0;
    ASSERT_EQ(p8.arrLines.size(), birth ? 2u : 1u);
    EXPECT_EQ(p8.arrLines.back().rfind(" Modified: ", 0), 0u);
    // Lines are 15 pixels apart, the first 16 below the text top. With a creation date the
    // modification date is second, at 16 + 15 = 31; without one it moves up to 16.
    EXPECT_EQ(p8.arrLineY.back(), p8.nTextTop + (birth ? 31 : 16));
    if (birth)
    {
        EXPECT_EQ(p8.arrLines.front().rfind(" Created: ", 0), 0u);
        EXPECT_EQ(p8.arrLineY.front(), p8.nTextTop + 16);
    }

    // An older-format file and a folder show nothing.
    m_app.m_bOldFormat = 1;
    // Folder C already holds four added templates, so asking for three adds nothing and the file
    // is saved with all nine. Only the format matters here.
    const std::string old = writeWith(3, "old.lv3");
    m_app.m_bOldFormat = 0;
    EXPECT_FALSE(Lv_MakeLibraryPreview(old, kLibraryPreviewWidth).bShown);
    EXPECT_FALSE(Lv_MakeLibraryPreview(m_strDir, kLibraryPreviewWidth).bShown);
    SFilePreview shown;
    EXPECT_TRUE(CLibraryTable::LibraryPreview(nine, shown));
    EXPECT_FALSE(shown.image.isNull());
}

// One continuous session: each step works on the emitter and the selection the previous step left,
// so the order of the blocks matters.
TEST_F(LibraryBrowser, ScenarioStarterWithThumbnailsPlayRenameDragAndCtrlT)
{
    QWidget* window = mainWindow->GetWidget()->window();
    window->show();
    QApplication::processEvents();
    // The drag further down needs a second folder as its target.
    ASSERT_GT(m_app.m_arrEmitterGroups.GetSize(), 1);
    // The starter library's first folder open with its thumbnails, its first emitter current.
    EXPECT_EQ(m_app.m_nSelEmitter, 0);
    EXPECT_NE(m_pTable->GetCurrentItem(), 0);
    ASSERT_NE(m_pTable->RowPicture(m_pTable->GetCurrentItem()), nullptr);
    const auto* button = dynamic_cast<LPushButton*>(mainWindow->FindPaneByID(CLibraryButton::kPaneID));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetDescriptor(), "Starter Copy.lv3");

    // Play the second emitter in the preview for a few frames.
    const int row = m_pTable->GetCurrentItem() + 1;
    // The first emitter is current, so the next row is the second emitter of the same folder.
    m_pTable->ClickAt(m_pTable->GetCellRect(row).center(), 1);
    EXPECT_EQ(m_app.m_nSelEmitter, 1);
    m_pPreview->StartAnimating();
    // Draws thirty frames directly, each one forced, so that the emitter produces particles
    // without waiting for the window's own timing.
    for (int i = 0; i < 30; ++i)
    {
        m_pPreview->m_bForceDraw = 1;
        m_pPreview->DrawNow();
    }
    ASSERT_NE(m_pPreview->GetEmitter(), nullptr);
    EXPECT_GT(m_pPreview->GetEmitter()->m_arrParticles.GetSize(), 0);

    // Rename it.
    StModalScript script;
    SModalStep type;
    type.action = [](LDialogBox& d) {
        d.FindRequiredPane<LEditText>(LvFourCC("name"))->SetText("Comet Tail");
    };
    SModalStep ok;
    ok.nClickPane = LvFourCC("okay");
    // Queued before the command runs, because the rename dialog takes its answer when it opens:
    // first the new text, then the OK button.
    UModalScript::PushAnswer(SModalAnswer{CLibraryTable::kRenameDlgID, {type, ok}});
    m_pTable->ObeyCommand(static_cast<CommandT>(LvFourCC("rnle")), nullptr);
    const int group = m_app.m_nSelGroup;
    EXPECT_EQ(std::string(Folder(group)->GetEmitterType(1)->m_strName), "Comet Tail");
    EXPECT_EQ(mainWindow->m_bLibraryModified, 1);

    // Drag it onto the second folder's row: it becomes that folder's first emitter.
    int second = 0;
    for (int shown = 1; shown <= m_pTable->Rows().CountShownRows(); ++shown)
    {
        STableItem item;
        m_pTable->GetItem(m_pTable->Rows().GetWideOpenIndex(shown), item);
        // Finds the target by kind and folder index, as the names in the starter library are not
        // known to this test.
        if (item.kind == CLibraryTable::kKindFolder && item.object == group + 1)
            second = shown;
    }
    ASSERT_NE(second, 0);
    m_pTable->ReceiveDrop(second);
    // The selection follows the dragged emitter into the next folder, and the folder-row drop
    // makes it index 0 there.
    EXPECT_EQ(m_app.m_nSelGroup, group + 1);
    EXPECT_EQ(m_app.m_nSelEmitter, 0);
    EXPECT_EQ(std::string(Folder(group + 1)->GetEmitterType(0)->m_strName), "Comet Tail");

    // Ctrl+T with the right column active makes its thumbnail from the preview.
    for (int i = 0; i < 20; ++i)
    {
        m_pPreview->m_bForceDraw = 1;
        m_pPreview->DrawNow();
    }
    // The shortcut reaches the library's thumbnail command when the right column is the active
    // one.
    m_app.m_bRightColumnActive = 1;
    // Copies the 48 * 48 * 4 bytes, since the update may overwrite or replace the buffer. The
    // emitter must already have a thumbnail, as the pointer is read without a check.
    std::vector<unsigned char> old(Folder(group + 1)->GetEmitterType(0)->m_pThumbnail,
                                   Folder(group + 1)->GetEmitterType(0)->m_pThumbnail + 48 * 48 * 4);
    EXPECT_TRUE(mainWindow->HandleKeyPress(SKeyEvent{Qt::Key_T, "t", kCommandKey}));
    // Reads the pointer again after the update and compares contents, so it makes no difference
    // whether the buffer was reused.
    EXPECT_NE(std::vector<unsigned char>(Folder(group + 1)->GetEmitterType(0)->m_pThumbnail,
                                         Folder(group + 1)->GetEmitterType(0)->m_pThumbnail + 48 * 48 * 4),
              old);
    m_pPreview->m_bForceDraw = 1;
    m_pPreview->DrawNow();
    QApplication::processEvents();
    QTest::qWait(50);
    SaveDialogPicture(window->grab().toImage(), "library_browser.png");
}
