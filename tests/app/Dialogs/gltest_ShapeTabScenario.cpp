// The shape tab of a library emitter in a stand-in for the emitter properties dialog with a
// real preview: assign a shape, drag it into a new folder, list its users, export it, delete
// it, save the library and read it back; and the project-shape assignment of a stage emitter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>

#include "CChangeShapeTab.h"
#include "CDialog.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CGlowmoteApp.h"
#include "CLibraryTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CMultiTexture.h"
#include "CPreviewView.h"
#include "CShapeTable.h"
#include "CShapeUsedDlg.h"
#include "CShapeWnd.h"
#include "CTexture.h"
#include "CTextureGroup.h"
#include "ImageReader.h"
#include "LInPlaceEditField.h"
#include "LWindow.h"
#include "LvEmitterDialogClasses.h"
#include "LvKeyArrays.h"
#include "UReanimator.h"
#include "support_QtApp.h"
#include "support_ShapeLibrary.h"
#include "support_app.h"

namespace fs = std::filesystem;

namespace
{
// Fixture for the shape tab tests. SetUp prepares the global state and the script that answers
// modal dialogs, and a test then fills m_app with a library and calls Build to get a window, a
// host and the tab. Click and ClickRow drive the tab's real controls, so the tests check what a
// user's action leaves in m_app, in the particle type and in the host.
class ShapeTabScenario : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display";
        // The started program brings its own global state, and its start-up ends any script
        // begun before it.
        m_pState = std::make_unique<CAppTestState>();
        if (m_bWithMainWindow)
            m_pApp = LvStartedApp();
        m_pScript = std::make_unique<StModalScript>();
        Lv_RegisterEmitterDialogClasses();
    }
    void TearDown() override
    {
        // The window goes first, while the script, the program and the global state its views work
        // with still exist. The resets are spelled out because the members' own destruction, in
        // reverse order of declaration, would end m_pState before m_pApp. After a skipped SetUp
        // the pointers are empty and the resets do nothing.
        m_pWindow.reset();
        m_pScript.reset();
        m_pApp.reset();
        m_pState.reset();
    }
    // Valid only between SetUp and TearDown, as it reads m_pState.
    std::string DataHome() const { return m_pState->DataHome(); }

    // The tab and a preview side by side in a host; the preview plays emitter. Without a
    // preview the host edits emitter itself.
    void Build(CEmitter* emitter, bool library, bool withPreview = true)
    {
        // Assigning a new window destroys one left from an earlier Build, so the raw pointers to
        // host, preview and tab are good only until the next Build or reset of m_pWindow.
        m_pWindow =
            std::make_unique<LWindow>(LvMakePaneSpec(LvFourCC("wind"), 1, QRect(0, 0, 860, 390), "Shapes"));
        m_pHost = new CShapeTestHost(
            LvMakePaneSpec(LvFourCC("view"), LvFourCC("host"), QRect(0, 0, 860, 390)), m_pWindow.get());
        m_pHost->m_bLibrary = library;
        if (!withPreview)
        {
            // This path reads emitter's type straight away, so a null emitter is allowed only
            // together with a preview.
            m_pHost->m_pEmitter = emitter;
            m_pTab = UReanimator::CreateView<CChangeShapeTab>(LvEmitterDialogLayouts::kShapeTabID,
                                                              &m_pHost->m_commander, m_pHost);
            m_pTab->SetParticleType(emitter->m_pEmitterType->GetParticleType(0));
            m_pWindow->Show();
            // Texture -1 stands for the folder's own row, so the tab starts on folder 0 with no
            // shape chosen. The indices are set before the tree is rebuilt, and OnChangeSelection
            // comes last so that the tab takes up the final selection.
            m_app.m_nSelTextureGroup = 0;
            m_app.m_nSelTexture = -1;
            m_pTab->GetTable()->RebuildTree();
            m_pTab->SelectRoot();
            m_pTab->OnChangeSelection();
            return;
        }
        m_pPreview = new CPreviewView(LvMakePaneSpec(CPreviewView::class_ID, LvFourCC("rit1"),
                                                     QRect(650, 10, 200, 160), "AGL_RGBA AGL_DOUBLEBUFFER"),
                                      m_pHost);
        m_pHost->m_pPreview = m_pPreview;
        m_pPreview->m_bInDialog = 1;
        m_pPreview->m_bLibraryTextures = library ? 1 : 0;
        // A given emitter is played directly, as the stage test does with its local one.
        if (emitter != nullptr)
            m_pPreview->SetEmitter(emitter);
        else
        {
            // A library emitter is edited through the preview's own emitter, which plays the
            // library's template.
            m_app.m_nSelGroup = 0;
            // Group 0, emitter 0 is fixed here, so a test that passes null has to look for its
            // results in the first template of the first group.
            m_app.m_nSelEmitter = 0;
            m_app.m_bPreviewDirty = 1;
            m_pWindow->Show();
            QApplication::processEvents();
            // The preview's emitter is read only after a forced draw with m_bPreviewDirty set. The
            // window has to be shown and its events handled before that, so that there is
            // something to draw into.
            m_pPreview->m_bForceDraw = 1;
            m_pPreview->DrawNow();
            emitter = m_pPreview->GetEmitter();
            ASSERT_NE(emitter, nullptr);
        }
        m_pHost->m_pEmitter = emitter;
        m_pTab = UReanimator::CreateView<CChangeShapeTab>(LvEmitterDialogLayouts::kShapeTabID,
                                                          &m_pHost->m_commander, m_pHost);
        m_pTab->SetParticleType(emitter->m_pEmitterType->GetParticleType(0));
        m_pWindow->Show();
        QApplication::processEvents();
        // Playback stops before the test begins, so frames do not run between its steps; a test
        // that wants particles starts it again itself.
        m_pPreview->StopAnimating();
        m_app.m_nSelTextureGroup = 0;
        m_app.m_nSelTexture = -1;
        m_pTab->GetTable()->RebuildTree();
        m_pTab->SelectRoot();
        m_pTab->OnChangeSelection();
    }
    void Click(PaneIDT id) { LvClickShownButton(*m_pTab, id); }
    // wideOpen is a row as FindRow gives it, not the shown index that ReceiveDrop takes. A count
    // of 2 makes a double click, which opens the row's name for editing.
    void ClickRow(int wideOpen, int count = 1) { LvClickShapeRow(*m_pTab->GetTable(), wideOpen, count); }
    // Looks the folder up afresh on each call, so after LoadLibrary it gives the folder just read.
    // The index f is not checked here.
    CTextureGroup* Folder(int f) { return static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[f]); }

    // SetUp reads this, so a derived fixture has to set it in its constructor; in the test body it
    // would come too late.
    bool m_bWithMainWindow = false;
    std::unique_ptr<CGlowmoteApp> m_pApp;
    std::unique_ptr<CAppTestState> m_pState;
    std::unique_ptr<StModalScript> m_pScript;
    std::unique_ptr<LWindow> m_pWindow;
    // The host, preview and tab are built inside the window and are not deleted by the fixture.
    CShapeTestHost* m_pHost = nullptr;
    CPreviewView* m_pPreview = nullptr;
    CChangeShapeTab* m_pTab = nullptr;
};
} // namespace

// One long pass in which each step builds on the one before: the shape assigned first is the one
// that is moved, listed, exported and deleted. The counts taken at the start are the measure for
// the end, one folder more and one shape fewer.
TEST_F(ShapeTabScenario, LibraryEmitterAssignMoveListExportDeleteSaveAndReload)
{
    ASSERT_EQ(m_app.LoadLibrary(StarterLibraryPath().c_str()), 1);
    auto* emitters = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[0]);
    // Copied as text, because the template object is not to be relied on once the library is
    // loaded again. The pointer type below is likewise used only up to that reload.
    const std::string templateName(emitters->GetEmitterType(0)->m_strName);
    CEmParticleType* type = emitters->GetEmitterType(0)->GetParticleType(0);
    ASSERT_GE(Folder(0)->m_arrShapes.GetSize(), 2);
    Build(nullptr, true);
    // The preview has to share the library's own template, otherwise the tab's edits would not
    // show up in type.
    ASSERT_EQ(m_pHost->m_pEmitter->m_pEmitterType, emitters->GetEmitterType(0));
    const int shapesBefore = Lv_LibraryShapeCount(m_app);
    const int foldersBefore = m_app.m_arrTextureGroups.GetSize();

    // Assign the second shape of the first folder.
    CShapeTable* table = m_pTab->GetTable();
    ClickRow(table->FindRow(0, 1));
    CMultiTexture* chosen = Folder(0)->GetShape(1);
    // The name is kept apart from the shape, as it is needed after the shape has been deleted.
    const std::string chosenName(chosen->m_strName);
    Click(CChangeShapeTab::kButtonUse);
    EXPECT_EQ(type->m_pShape, chosen);
    EXPECT_EQ(m_pHost->m_nShapeShown, 1);

    // A new folder, and the shape dragged under its row.
    Click(CChangeShapeTab::kButtonAddFolder);
    ASSERT_EQ(m_app.m_arrTextureGroups.GetSize(), foldersBefore + 1);
    ClickRow(table->FindRow(0, 1));
    // The click before this selects the shape being dragged, and the drop only names the target.
    // The new folder is the last one, so its index equals the old count: with 3 folders before, it
    // is folder 3. The -1 asks for the folder's row, and GetShownIndex turns it into the index
    // among the rows now visible.
    table->ReceiveDrop(table->Rows().GetShownIndex(table->FindRow(foldersBefore, -1)));
    ASSERT_EQ(Folder(foldersBefore)->m_arrShapes.GetSize(), 1);
    // The same pointer is expected, not an equal shape: a move keeps the object, so the type that
    // uses it needs no change. The selection follows the shape to its new place, index 0 of the
    // new folder.
    EXPECT_EQ(Folder(foldersBefore)->GetShape(0), chosen);
    EXPECT_EQ(type->m_pShape, chosen);
    EXPECT_EQ(m_app.m_nSelTextureGroup, foldersBefore);
    EXPECT_EQ(m_app.m_nSelTexture, 0);
    EXPECT_EQ(m_pTab->GetShapeWnd()->GetTexture(), chosen->GetFrame(0));
    // The preview plays a moment so the picture shows particles of the new shape.
    m_pPreview->StartAnimating();
    // qWait keeps handling events, which a plain sleep would not, so the animation can advance
    // before the picture is taken.
    QTest::qWait(800);
    m_pPreview->StopAnimating();
    const QImage shot = m_pWindow->GetWidget()->grab().toImage();
    LvSaveScreenshot(shot, "ShapeTab.png");

    // Its users.
    std::string total;
    std::vector<std::string> names;
    SModalAnswer users;
    users.nResID = CShapeUsedDlg::kResID;
    // The dialog is modal, so its answer is queued before the click that opens it. The steps run
    // inside that click and fill total and names by reference; the last one presses OK so that the
    // click can return.
    users.arrSteps = {LvAct([&](LDialogBox& dlg) {
                          total = dlg.FindRequiredPane<LPane>(CShapeUsedDlg::kPaneTotal)->GetDescriptor();
                          auto* list = dlg.FindRequiredPane<CShapeUsedTable>(CShapeUsedDlg::kPaneTable);
                          // Table rows count from 1, so the last row equals the count and is
                          // included.
                          for (int r = 1; r <= list->Rows().CountAllRows(); ++r)
                          {
                              STableItem item;
                              list->GetItem(r, item);
                              names.push_back(item.GetName());
                          }
                          SaveDialogPicture(dlg.GetWidget()->grab().toImage(), "ShapeUsersDialog.png");
                      }),
                      LvPress(true)};
    UModalScript::PushAnswer(users);
    Click(CChangeShapeTab::kButtonUsers);
    const std::vector<SShapeUser> expected = Lv_ListShapeUsers(m_app, chosen);
    EXPECT_EQ(total, std::to_string(expected.size()) + " total");
    // Only the first 31 characters are compared: a template name of 40 characters is looked up by
    // its first 31, a shorter one in full.
    EXPECT_NE(std::find(names.begin(), names.end(), templateName.substr(0, 31)), names.end());
    EXPECT_EQ(m_app.m_arrProjShapes.GetSize(), 0) << "a library emitter takes the library's shape itself";

    // Exported as PNG.
    const fs::path folder = fs::path(DataHome()) / "shapes";
    fs::create_directories(folder);
    SModalAnswer type1;
    type1.nResID = CChangeShapeTab::kExportTypeID;
    type1.arrSteps = {LvPress(true)};
    // Two answers are queued for one click, the export type dialog and then the file name.
    UModalScript::PushAnswer(type1);
    UModalScript::PushFile((folder / "moved.png").string());
    Click(CChangeShapeTab::kButtonExport);
    // A shape with one frame keeps the given name. With more frames each file gets a four-digit
    // number, and the first, 0000, is the one read back.
    const std::string first = chosen->GetFrameCount() == 1 ? "moved.png" : "moved0000.png";
    const lvmedia::RgbaImage image = lvmedia::ImageReader::Read((folder / first).string());
    EXPECT_EQ(image.m_nWidth, chosen->GetFrame(0)->m_nWidth);

    // Deleted: the type goes to the first shape of the first other folder.
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    Click(CChangeShapeTab::kButtonDeleteShape);
    EXPECT_EQ(Folder(foldersBefore)->m_arrShapes.GetSize(), 0);
    EXPECT_EQ(type->m_pShape, m_app.FindFirstTexture(foldersBefore));
    EXPECT_EQ(m_app.m_nSelTexture, -1) << "the emptied folder's row";
    // Taken before the reload, since afterwards only names can link the old objects to the new
    // ones.
    const std::string redirected(type->m_pShape->m_strName);

    // Saved and read back.
    const std::string path = (fs::path(DataHome()) / "Shapes.lel").string();
    m_app.SaveLibrary(path.c_str());
    ASSERT_EQ(m_app.LoadLibrary(path.c_str()), 1);
    EXPECT_EQ(m_app.m_arrTextureGroups.GetSize(), foldersBefore + 1);
    EXPECT_EQ(std::string(Folder(foldersBefore)->m_strName), "New Shape Folder");
    EXPECT_EQ(Lv_LibraryShapeCount(m_app), shapesBefore - 1);
    auto* reloaded = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[0])->GetEmitterType(0);
    EXPECT_EQ(std::string(reloaded->GetParticleType(0)->m_pShape->m_strName), redirected);
    // Searches all folders, as the shape could return in its old folder as well as in the new one.
    // The test goes by name, so it needs a starter library in which no other shape bears the
    // chosen name.
    for (int f = 0; f < m_app.m_arrTextureGroups.GetSize(); ++f)
        for (int s = 0; s < Folder(f)->m_arrShapes.GetSize(); ++s)
            if (Folder(f)->GetShape(s)->m_strName == chosenName.c_str())
                ADD_FAILURE() << "the deleted shape came back";
}

// Runs the same assignment twice, first with an old project shape used by the edited template
// alone, then with one that a second template uses too. Both rounds must end with an equal copy of
// the library shape in the project; only the second may keep the old shape.
TEST_F(ShapeTabScenario, StageEmitterTakesAProjectCopyAndReleasesItsUnsharedShape)
{
    CShapeLibraryFixture lib;
    CMultiTexture* libraryShape = LvMakeShape("library dot", 1, 8, 8, true, true, 90);
    lib.AddShapeFolder("Shapes", {libraryShape, LvMakeShape("other", 1, 4, 4, false)});
    for (const bool shared : {false, true})
    {
        SCOPED_TRACE(shared ? "shared" : "unshared");
        CMultiTexture* old = LvMakeShape("old project shape", 1, 4, 4, true, true, 10);
        m_app.m_arrProjShapes.Add(old);
        CEmitterType* edited = lib.AddProjectTemplate({old});
        // The second template is never edited. It only holds on to old, which is why old has to
        // survive this round.
        if (shared)
            lib.AddProjectTemplate({old});
        CEmitter emitter;
        emitter.m_pEmitterType = edited;
        emitter.m_bInProject = 1;
        Build(&emitter, false);
        ClickRow(m_pTab->GetTable()->FindRow(0, 0));
        Click(CChangeShapeTab::kButtonUse);
        CMultiTexture* now = edited->GetParticleType(0)->m_pShape;
        EXPECT_NE(now, libraryShape) << "a stage emitter draws project shapes";
        ASSERT_NE(now, nullptr);
        // Together with the check above this demands a copy: a different object with equal
        // content.
        EXPECT_TRUE(now->IsEqual(*libraryShape));
        bool oldKept = false, nowListed = false;
        for (int i = 0; i < m_app.m_arrProjShapes.GetSize(); ++i)
        {
            // old is compared by address and not read, because in the unshared round it should be
            // gone by now.
            oldKept |= m_app.m_arrProjShapes[i] == old;
            nowListed |= m_app.m_arrProjShapes[i] == now;
        }
        EXPECT_EQ(oldKept, shared);
        EXPECT_TRUE(nowListed);
        EXPECT_EQ(m_pHost->m_nShapeShown, 1);
        // The emitter lives for one round only, while the project arrays in m_app outlast it. So
        // the preview and the emitter first let go of the template, then the window closes, and
        // only then are the templates and the shapes they use deleted.
        m_pPreview->SetEmitter(nullptr);
        emitter.m_pEmitterType = nullptr;
        m_pWindow.reset();
        Lv_DeleteObjects(m_app.m_arrProjEmitterTypes);
        Lv_DeleteObjects(m_app.m_arrProjShapes);
    }
}

class ShapeTabInMainWindow : public ShapeTabScenario
{
protected:
    // The fixture is constructed before its SetUp runs, so the flag is in place when SetUp decides
    // whether to start the program.
    ShapeTabInMainWindow() { m_bWithMainWindow = true; }
};

TEST_F(ShapeTabInMainWindow, EveryLibraryChangeMarksTheMainWindowsLibraryModified)
{
    ASSERT_NE(mainWindow, nullptr);
    // The main window opens a copy in the test's own data folder, so the starter library itself is
    // not the file being edited.
    const std::string copy = (fs::path(DataHome()) / "Starter Copy.lv3").string();
    fs::copy_file(StarterLibraryPath(), copy, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(mainWindow->GetLibrary()->LoadLibraryFile(copy, false));
    ASSERT_GE(m_app.m_arrTextureGroups.GetSize(), 1);
    ASSERT_GE(Folder(0)->m_arrShapes.GetSize(), 2);
    // The main window's own preview is the only one here.
    Build(static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[0])->GetEmitter(0), true, false);
    // A reference to the live flag. It is cleared before each edit, so that each check proves its
    // own edit and not an earlier one.
    unsigned char& modified = mainWindow->m_bLibraryModified;
    CShapeTable* table = m_pTab->GetTable();

    modified = 0;
    Click(CChangeShapeTab::kButtonAddFolder);
    EXPECT_EQ(modified, 1) << "a new folder";

    modified = 0;
    m_app.m_bLibraryShapesChanged = 0;
    ClickRow(table->FindRow(0, 0));
    // Source and target lie in the same folder, which makes this drop a change of order and not a
    // move between folders.
    table->ReceiveDrop(table->Rows().GetShownIndex(table->FindRow(0, 1)));
    EXPECT_EQ(modified, 1) << "a reordering drop";
    EXPECT_EQ(m_app.m_bLibraryShapesChanged, 1);

    modified = 0;
    ClickRow(table->FindRow(0, 0), 2);
    // Without the field there would be nothing to type into, so the test stops here if the double
    // click did not open it. Return then ends the edit, and the flag is checked after that.
    ASSERT_NE(table->GetEditField(), nullptr);
    QTest::keyClicks(table->GetEditField(), "Renamed");
    QTest::keyClick(table->GetEditField(), Qt::Key_Return);
    EXPECT_EQ(modified, 1) << "a rename";

    modified = 0;
    UModalScript::PushResult(kDialogOK, kMessageDialogID);
    Click(CChangeShapeTab::kButtonDeleteShape);
    EXPECT_EQ(modified, 1) << "a deletion";
    // The program quits without asking to save the library.
    modified = 0;
}
