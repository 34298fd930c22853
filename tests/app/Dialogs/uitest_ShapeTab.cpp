// The shape tab, its browser and the users dialog as widgets (off-screen): which buttons show,
// drops with the selection they leave, renaming in place, deletions with their questions, a
// new folder and the export of frames to files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include "CChangeShapeTab.h"
#include "CDialog.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "CMessageDlg.h"
#include "CMultiTexture.h"
#include "CShapeTable.h"
#include "CShapeUsedDlg.h"
#include "CShapeWnd.h"
#include "CTexture.h"
#include "CTextureGroup.h"
#include "ImageReader.h"
#include "LControls.h"
#include "LFileDialogs.h"
#include "LInPlaceEditField.h"
#include "LWindow.h"
#include "LvEmitterDialogClasses.h"
#include "UReanimator.h"
#include "support_QtApp.h"
#include "support_ShapeLibrary.h"
#include "support_app.h"

namespace fs = std::filesystem;

namespace
{
// Drives the shape tab through its widgets and checks the application state, the messages and the
// files that result. SetUp fills a library of two folders; Build, called by each test, then puts a
// window, a host and the tab around it. Answers to modal boxes are queued before the click that
// opens them and are used in order. A test that writes the selection straight into the application
// state calls OnChangeSelection afterwards to bring the tab up to date. The window is taken down
// before the library it shows.
class ShapeTab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!LvHasQtApp())
            GTEST_SKIP() << "needs the widgets";
        Lv_RegisterEmitterDialogClasses();
        m_app.m_strLibraryName = "Test Library";
        m_pA = LvMakeShape("a", 1, 8, 8, true);
        m_pB = LvMakeShape("b", 3, 16, 8, false);
        m_pC = LvMakeShape("c", 1, 4, 4, true);
        m_pD = LvMakeShape("d", 1, 4, 4, true);
        m_lib.AddShapeFolder("Folder A", {m_pA, m_pB, m_pC});
        m_lib.AddShapeFolder("Folder B", {m_pD});
        CEmitterGroup* emitters = m_lib.AddEmitterFolder("Emitters");
        // b ends up with two users, the type of Sparks and the first type of Smoke; d has one, a
        // and c none. The button strings and the counts in the deletion questions rest on this.
        m_pTemplate = m_lib.AddTemplate(emitters, "Sparks", {m_pB});
        m_lib.AddTemplate(emitters, "Smoke", {m_pB, m_pD});
        m_app.m_nSelTextureGroup = 0;
        m_app.m_nSelTexture = -1;
    }
    void TearDown() override { m_pWindow.reset(); }

    // Works from the outside in: window, host, tab. The tab has its particle type before the
    // window is shown and the selection is read, and pending events are handled last, so a test
    // can look at the widgets at once.
    void Build(bool library = true)
    {
        m_pWindow =
            std::make_unique<LWindow>(LvMakePaneSpec(LvFourCC("wind"), 1, QRect(0, 0, 660, 400), "Shapes"));
        m_pHost = new CShapeTestHost(
            LvMakePaneSpec(LvFourCC("view"), LvFourCC("host"), QRect(0, 0, 660, 400)), m_pWindow.get());
        m_pHost->m_bLibrary = library;
        m_pHost->m_pEmitter = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[0])->GetEmitter(0);
        m_pTab = UReanimator::CreateView<CChangeShapeTab>(LvEmitterDialogLayouts::kShapeTabID,
                                                          &m_pHost->m_commander, m_pHost);
        // This type uses b. While a folder row is selected the tab shows this type's shape, which
        // is why the frame buttons are visible in the first button case.
        m_pTab->SetParticleType(m_lib.Type(m_pTemplate, 0));
        m_pWindow->Show();
        m_pTab->SelectRoot();
        m_pTab->OnChangeSelection();
        QApplication::processEvents();
    }
    bool Shown(PaneIDT id) { return m_pTab->FindRequiredPane<LPane>(id)->IsVisible(); }
    std::string Text(PaneIDT id) { return m_pTab->FindRequiredPane<LPane>(id)->GetDescriptor(); }
    void Click(PaneIDT id) { LvClickShownButton(*m_pTab, id); }
    // The row is numbered as FindRow numbers it, which can differ from its shown position when a
    // folder is closed. A count of 2 opens the name for editing.
    void ClickRow(int wideOpen, int count = 1) { LvClickShapeRow(*m_pTab->GetTable(), wideOpen, count); }
    CTextureGroup* Folder(int f) { return static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[f]); }

    CAppTestState m_state;
    StModalScript m_script;
    CShapeLibraryFixture m_lib;
    std::unique_ptr<LWindow> m_pWindow;
    CShapeTestHost* m_pHost = nullptr;
    CChangeShapeTab* m_pTab = nullptr;
    CEmitterType* m_pTemplate = nullptr;
    CMultiTexture *m_pA = nullptr, *m_pB = nullptr, *m_pC = nullptr, *m_pD = nullptr;
};
} // namespace

TEST_F(ShapeTab, ButtonsAndTextsFollowTheSelectionAndTheLibrary)
{
    Build();
    EXPECT_EQ(Text(CChangeShapeTab::kPaneLibrary), "Shapes in library: Test Library");
    using T = CChangeShapeTab;
    // The order here gives the digits in the cases their meaning, so a pane added to this list
    // needs a digit in each case.
    const PaneIDT panes[] = {T::kButtonUse,          T::kPaneNotUsed,       T::kButtonDeleteFolder,
                             T::kButtonAddShape,     T::kButtonDeleteShape, T::kButtonPrevFrame,
                             T::kButtonProjectShape, T::kButtonUsers,       T::kButtonExport,
                             T::kButtonAddFolder};
    const struct
    {
        const char* what;
        bool library;
        int folder, shape;
        // Changes the library for good, so the case that sets it must stay last: the earlier ones
        // need two folders and an unused a.
        bool removeFolderB; // leaves one folder and three shapes
        const char* shown;  // one letter per pane above
    } cases[] = {
        // use, not used, delete folder, add shape, delete shape, frames, project, users, export, add folder
        {"folder row, library: the type's animated shape", true, 0, -1, false, "0011010011"},
        {"used animated shape", true, 0, 1, false, "1011110111"},
        {"unused shape", true, 0, 0, false, "1111100011"},
        {"stage emitter", false, 0, 0, false, "1111101011"},
        {"one folder", true, 0, 2, true, "1101100011"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.removeFolderB)
        {
            m_app.m_nSelTextureGroup = 1;
            m_app.m_nSelTexture = -1;
            // Smoke's second type moves from d to a first, so that Folder B has no users when it
            // is deleted.
            m_lib.Type(static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[0])->GetEmitterType(1), 1)
                ->m_pShape = m_pA;
            UModalScript::PushResult(kDialogOK, kMessageDialogID);
            UModalScript::PushResult(kDialogOK, kMessageDialogID);
            UModalScript::PushResult(kDialogOK, kMessageDialogID);
            m_pTab->DeleteFolder();
            ASSERT_EQ(m_app.m_arrTextureGroups.GetSize(), 1);
        }
        m_pHost->m_bLibrary = c.library;
        m_app.m_nSelTextureGroup = c.folder;
        m_app.m_nSelTexture = c.shape;
        m_pTab->OnChangeSelection();
        std::string shown;
        for (PaneIDT id : panes)
            shown += Shown(id) ? '1' : '0';
        EXPECT_EQ(shown, c.shown);
    }
    // Shape b: 3 alpha frames of 16 x 8: 384 texels x 8 / 8192 = 0, 384 / 1024 = 0.
    m_app.m_nSelTexture = 1;
    m_pTab->OnChangeSelection();
    EXPECT_EQ(Text(CChangeShapeTab::kPaneSize), "16 x 8        0 KB");
    EXPECT_EQ(Text(CChangeShapeTab::kPaneFrame), "1 of 3");
    Click(CChangeShapeTab::kButtonNextFrame);
    Click(CChangeShapeTab::kButtonNextFrame);
    Click(CChangeShapeTab::kButtonNextFrame);
    EXPECT_EQ(Text(CChangeShapeTab::kPaneFrame), "3 of 3") << "stepping stops at the last frame";
    // Frames count from 0 in the shape but from 1 in the text.
    EXPECT_EQ(m_pTab->GetShapeWnd()->GetTexture(), m_pB->GetFrame(2));
    Click(CChangeShapeTab::kButtonPrevFrame);
    EXPECT_EQ(Text(CChangeShapeTab::kPaneFrame), "2 of 3");

    // A click on the display lays the frame out again over the checkerboard.
    CShapeWnd* display = m_pTab->GetShapeWnd();
    const QRgb plain = display->GetPicture().pixel(1, 1);
    QTest::mouseClick(display->GetWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(display->IsCheckerboard());
    EXPECT_NE(display->GetPicture().pixel(1, 1), plain);
    // The click changes the background and not the frame: index 1 is still the second frame,
    // reached by the step back above.
    EXPECT_EQ(display->GetTexture(), m_pB->GetFrame(1));
}

// ReceiveDrop takes the number of shown rows above the drop line: 0 is above the first row, and 5
// is under the last one at the start. The selection in the application state and the one in the
// table must both follow the moved row.
TEST_F(ShapeTab, ClicksSelectRowsAndDropsMoveThemWithTheSelection)
{
    Build();
    CShapeTable* table = m_pTab->GetTable();
    // Rows: 1 Folder A (open, selected), 2 a, 3 b, 4 c, 5 Folder B (closed).
    ASSERT_EQ(table->Rows().CountShownRows(), 5);
    ClickRow(3);
    EXPECT_EQ(m_app.m_nSelTextureGroup, 0);
    EXPECT_EQ(m_app.m_nSelTexture, 1);
    EXPECT_EQ(m_pTab->GetShapeWnd()->GetTexture(), m_pB->GetFrame(0));

    // b dropped under Folder B's row: first of folder B, which opens.
    table->ReceiveDrop(5);
    EXPECT_EQ(Folder(1)->GetShape(0), m_pB);
    EXPECT_EQ(m_app.m_nSelTextureGroup, 1);
    EXPECT_EQ(m_app.m_nSelTexture, 0);
    EXPECT_EQ(table->GetSelectedRow(), table->FindRow(1, 0));
    EXPECT_EQ(m_app.m_bLibraryShapesChanged, 1);
    EXPECT_EQ(m_lib.Type(m_pTemplate, 0)->m_pShape, m_pB) << "a moved shape keeps its users";

    // The line right under the source row changes nothing.
    const int row = table->GetSelectedRow();
    // GetSelectedRow numbers the rows with closed folders counted as open, while a drop goes by
    // shown rows, hence the conversion. The result is the line at the lower edge of b's own row.
    table->ReceiveDrop(table->Rows().GetShownIndex(row));
    EXPECT_EQ(Folder(1)->GetShape(0), m_pB);

    // Folder B dropped above the first row becomes the first folder.
    ClickRow(table->FindRow(1, -1));
    table->ReceiveDrop(0);
    EXPECT_EQ(std::string(Folder(0)->m_strName), "Folder B");
    EXPECT_EQ(m_app.m_nSelTextureGroup, 0);
    EXPECT_EQ(m_app.m_nSelTexture, -1);
    EXPECT_EQ(table->GetSelectedRow(), 1);
    // A shape dropped above the first row stays.
    ClickRow(table->FindRow(0, 0));
    table->ReceiveDrop(0);
    EXPECT_EQ(Folder(0)->GetShape(0), m_pB);
}

// A double click opens an edit field over the name. Return writes the text into the shape and
// closes the field; Escape drops what was typed.
TEST_F(ShapeTab, RenamingInPlaceNamesTheShape)
{
    Build();
    CShapeTable* table = m_pTab->GetTable();
    ClickRow(2, 2);
    LInPlaceEditField* field = table->GetEditField();
    ASSERT_NE(field, nullptr);
    // Selected first so that the typing replaces the old name instead of adding to it.
    field->selectAll();
    QTest::keyClicks(field, "Spark dot");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(std::string(m_pA->m_strName), "Spark dot");
    EXPECT_EQ(table->GetEditField(), nullptr);
    // Escape keeps the name.
    ClickRow(1, 2);
    ASSERT_NE(table->GetEditField(), nullptr);
    QTest::keyClicks(table->GetEditField(), "Gone");
    QTest::keyClick(table->GetEditField(), Qt::Key_Escape);
    EXPECT_EQ(std::string(Folder(0)->m_strName), "Folder A");
}

// The stages build on one another: b goes and its users move to a, then the unused c goes, then
// Folder A with a alone in it is deleted and the users move on to d. Another order would change
// the counts and indexes expected.
TEST_F(ShapeTab, DeletionsAskTheirQuestionsAndRedirectUsers)
{
    Build();
    // b has three library users (Sparks, Smoke): the counting question; No changes nothing.
    m_app.m_nSelTexture = 1;
    m_pTab->OnChangeSelection();
    // Queued before the click, because the click does not return until the box has been answered.
    UModalScript::PushResult(kDialogCancel, kMessageDialogID);
    Click(CChangeShapeTab::kButtonDeleteShape);
    ASSERT_EQ(LvMessagesShown().size(), 1u);
    // rfind from position 0 matches only at the very beginning, so this tests how the message
    // starts and leaves its remaining text open.
    EXPECT_EQ(LvMessagesShown()[0].rfind("2 Particle Types in the Library use this shape", 0), 0u);
    EXPECT_EQ(Folder(0)->m_arrShapes.GetSize(), 3);

    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    Click(CChangeShapeTab::kButtonDeleteShape);
    EXPECT_EQ(Folder(0)->m_arrShapes.GetSize(), 2);
    EXPECT_EQ(m_lib.Type(m_pTemplate, 0)->m_pShape, m_pA) << "the shape before";
    EXPECT_EQ(m_app.m_bLibraryShapesChanged, 1);
    EXPECT_GE(m_pHost->m_nShapeShown, 1) << "the particles page shows the redirected shape";
    // Index 1 is kept and now names c, which moved up.
    EXPECT_EQ(m_pTab->GetTable()->GetSelectedRow(), m_pTab->GetTable()->FindRow(0, 1));

    // An unused shape: the plain question.
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    Click(CChangeShapeTab::kButtonDeleteShape);
    EXPECT_EQ(LvMessagesShown().back(),
              "Delete this Texture from the Library?\n\n(There is no UNDO of this deletion)");
    EXPECT_EQ(m_app.m_nSelTexture, 0) << "back in range";

    // Folder A: three questions; a No at the last keeps it.
    m_app.m_nSelTexture = -1;
    m_pTab->OnChangeSelection();
    // Folder deletion asks three times, and a refusal at the last question must leave the folder
    // as it was, so nothing may be deleted before that answer.
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    UModalScript::PushResult(kDialogCancel, kMessageDialogID);
    Click(CChangeShapeTab::kButtonDeleteFolder);
    EXPECT_EQ(LvMessagesShown().back().rfind("2 Particle types in the Library use these shapes", 0), 0u);
    EXPECT_EQ(m_app.m_arrTextureGroups.GetSize(), 2);
    for (int i = 0; i < 3; ++i)
        UModalScript::PushResult(kDialogOK, kMessageDialogID);
    Click(CChangeShapeTab::kButtonDeleteFolder);
    ASSERT_EQ(m_app.m_arrTextureGroups.GetSize(), 1);
    EXPECT_EQ(m_lib.Type(m_pTemplate, 0)->m_pShape, m_pD);
    EXPECT_EQ(m_app.m_nSelTextureGroup, 0);
    EXPECT_FALSE(Shown(CChangeShapeTab::kButtonDeleteFolder)) << "one folder left";
}

TEST_F(ShapeTab, AddingAFolderAddsARowAndTheUsersDialogListsTemplates)
{
    Build();
    const int rows = m_pTab->GetTable()->Rows().CountAllRows();
    Click(CChangeShapeTab::kButtonAddFolder);
    EXPECT_EQ(m_app.m_arrTextureGroups.GetSize(), 3);
    EXPECT_EQ(std::string(Folder(2)->m_strName), "New Shape Folder");
    // CountAllRows includes rows inside closed folders, so the one extra row is the new, empty
    // folder and not a folder that opened.
    EXPECT_EQ(m_pTab->GetTable()->Rows().CountAllRows(), rows + 1);

    // Only the shape index is written, so this relies on Folder A still being the selected folder
    // after the new one was added; index 1 is then b.
    m_app.m_nSelTexture = 1;
    m_pTab->OnChangeSelection();
    std::vector<std::string> rowsShown;
    // The first step runs while the dialog is open and copies its rows out; the second closes it.
    // The rows have to be read there, because the dialog is finished when the click returns.
    SModalAnswer answer;
    answer.nResID = CShapeUsedDlg::kResID;
    answer.arrSteps = {LvAct([&](LDialogBox& dlg) {
                           auto* table = dlg.FindRequiredPane<CShapeUsedTable>(CShapeUsedDlg::kPaneTable);
                           for (int r = 1; r <= table->Rows().CountAllRows(); ++r)
                           {
                               STableItem item;
                               table->GetItem(r, item);
                               rowsShown.push_back(std::to_string(item.kind) + " " + item.GetName());
                           }
                           EXPECT_EQ(dlg.FindRequiredPane<LPane>(CShapeUsedDlg::kPaneTotal)->GetDescriptor(),
                                     "2 total");
                       }),
                       LvPress(true)};
    UModalScript::PushAnswer(answer);
    Click(CChangeShapeTab::kButtonUsers);
    EXPECT_EQ(rowsShown, (std::vector<std::string>{"1 Emitters", "0 Sparks", "0 Smoke"}));
}

// Frames of an animated shape go to separate files numbered from 0000 by their position. Existing
// names are asked about before the first file is written; frames without pixels are skipped and
// reported at the end.
TEST_F(ShapeTab, ExportWritesEachFrameAtItsOwnSizeAndAsksOnceBeforeReplacing)
{
    Build();
    const fs::path folder = fs::path(m_state.DataHome()) / "export";
    fs::create_directories(folder);
    // b: three alpha frames; the second of another size, the third without pixels.
    for (int i = 1; i < 3; ++i)
        delete static_cast<CTexture*>(m_pB->m_arrFrames[i]);
    auto* other = new CTexture;
    other->AllocatePixels(4, 2, 0);
    auto* empty = new CTexture;
    // The header describes a 16 x 8 alpha frame but no pixels are allocated: a size alone must not
    // make it count as an image.
    empty->m_nWidth = 16;
    empty->m_nHeight = 8;
    empty->m_nRowBytes = 16;
    empty->m_nDepth = 8;
    m_pB->m_arrFrames.SetAtGrow(1, other);
    m_pB->m_arrFrames.SetAtGrow(2, empty);
    m_app.m_nSelTexture = 1;
    m_pTab->OnChangeSelection();

    // The type dialog, the file, then the answers to the message boxes in order.
    auto exportAs = [&](int type, const std::string& name, std::vector<int> answers = {}) {
        SModalAnswer answer;
        answer.nResID = CChangeShapeTab::kExportTypeID;
        answer.arrSteps = {
            LvAct([type](LDialogBox& dlg) { LvPickPopupItem(dlg, CChangeShapeTab::kPaneExportType, type); }),
            LvPress(true)};
        UModalScript::PushAnswer(answer);
        UModalScript::PushFile((folder / name).string());
        for (int a : answers)
            UModalScript::PushResult(a, kMessageDialogID);
        Click(CChangeShapeTab::kButtonExport);
    };
    // The number goes before the last dot, as in every other numbered output.
    std::ofstream(folder / "spark.v20001.png") << "old";
    exportAs(1, "spark.v2.png", {kDialogCancel});
    EXPECT_EQ(LvMessagesShown().back(), "\"spark.v20001.png\" already exists in this folder.\n\nReplace it?");
    EXPECT_FALSE(fs::exists(folder / "spark.v20000.png")) << "No writes nothing";

    // Replace, then the note on the frame without an image.
    exportAs(1, "spark.v2.png", {kDialogOK, kDialogOK});
    lvmedia::RgbaImage first = lvmedia::ImageReader::Read((folder / "spark.v20000.png").string());
    lvmedia::RgbaImage second = lvmedia::ImageReader::Read((folder / "spark.v20001.png").string());
    EXPECT_EQ(first.m_nWidth, 16);
    EXPECT_EQ(first.m_nHeight, 8);
    EXPECT_EQ(second.m_nWidth, 4);
    EXPECT_EQ(second.m_nHeight, 2);
    EXPECT_EQ(first.m_arrPixels[0], 200);
    EXPECT_EQ(first.m_arrPixels[3], 200) << "an alpha frame's byte in all four";
    EXPECT_FALSE(fs::exists(folder / "spark.v20002.png"));
    EXPECT_EQ(LvMessagesShown().back(), "1 of the shape's 3 frames hold no image and were not written.");
    EXPECT_EQ(std::string(m_app.m_strFolder3), (folder / "spark.v2.png").string());

    // A one-frame shape as Targa takes the name without the number; the extension is appended.
    m_app.m_nSelTexture = 0;
    m_pTab->OnChangeSelection();
    exportAs(2, "dot");
    EXPECT_EQ(lvmedia::ImageReader::Read((folder / "dot.tga").string()).m_nWidth, 8);

    // A name past what a file name holds is refused by the save dialog, before anything is
    // written.
    const size_t before = LvMessagesShown().size();
    // 256 letters are already one more than the 255 bytes that common file systems allow in a
    // name, before the extension is added.
    exportAs(1, std::string(256, 'n'), {kDialogOK});
    ASSERT_EQ(LvMessagesShown().size(), before + 1);
    EXPECT_NE(LvMessagesShown().back().find("too long to take the extension .png"), std::string::npos)
        << LvMessagesShown().back();
}

// A numbered name of the export that is the user's link to a file elsewhere: the question names
// the file at the link's end, the one replaced; No writes nothing, Replace writes that file
// through the link, which stays a link.
TEST_F(ShapeTab, ExportAsksAboutTheFileAtTheEndOfALink)
{
    Build();
    const fs::path folder = fs::path(m_state.DataHome()) / "export linked";
    const fs::path end = fs::path(m_state.DataHome()) / "elsewhere" / "real.png";
    fs::create_directories(folder);
    fs::create_directories(end.parent_path());
    // The content is no image, so reading one from this path later shows that the file was really
    // rewritten.
    std::ofstream(end) << "old";
    // The link has the name of frame 1, so frame 0 would be written first if the question came too
    // late.
    fs::create_symlink(end, folder / "spark0001.png");
    m_app.m_nSelTexture = 1;
    m_pTab->OnChangeSelection();
    auto exportAs = [&](int answer) {
        SModalAnswer type;
        type.nResID = CChangeShapeTab::kExportTypeID;
        type.arrSteps = {
            LvAct([](LDialogBox& dlg) { LvPickPopupItem(dlg, CChangeShapeTab::kPaneExportType, 1); }),
            LvPress(true)};
        UModalScript::PushAnswer(type);
        UModalScript::PushFile((folder / "spark.png").string());
        // One answer is enough: b keeps its three frames with pixels here, so no note on skipped
        // frames follows.
        UModalScript::PushResult(answer, kMessageDialogID);
        Click(CChangeShapeTab::kButtonExport);
    };
    const std::string question = "\"spark0001.png\" (a link to \"" + end.string() +
                                 "\") already exists in this folder.\n\nReplace it?";
    exportAs(kDialogCancel);
    ASSERT_FALSE(LvMessagesShown().empty());
    EXPECT_EQ(LvMessagesShown().back(), question);
    EXPECT_FALSE(fs::exists(folder / "spark0000.png")) << "No writes nothing";

    exportAs(kDialogOK);
    EXPECT_NE(std::find(LvMessagesShown().begin(), LvMessagesShown().end(), question),
              LvMessagesShown().end());
    std::error_code ec;
    // With an error code, a name that is no longer a link gives an empty path instead of an
    // exception, and the comparison then fails with its message.
    EXPECT_EQ(fs::read_symlink(folder / "spark0001.png", ec), end) << "the link was replaced";
    EXPECT_GT(lvmedia::ImageReader::Read(end.string()).m_nWidth, 0)
        << "the file at the link's end was not written";
    EXPECT_TRUE(fs::is_regular_file(folder / "spark0000.png"));
}
