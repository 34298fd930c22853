// The search windows on the display: a first start that builds the index of three libraries
// in two listed folders with its progress window, a keyword search with thumbnails, the icon
// sizes, a double click that opens the emitter, and the windows' smaller rules.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

#include "app_start.h"
#include "CViewer.h"
#include "CViewerPrefs.h"
#include "GLPane.h"
#include "LvTestFolders.h"
#include "SearchWindow.h"
#include "UModalScript.h"
#include "support_qt.h"
#include "support_viewer.h"

namespace
{
// Runs a CBasicApp over a scratch folder with three small libraries, seven emitters in all, and
// has the index built during SetUp. gtest makes a new fixture for each test, so a test may change
// the paths, the boxes or the open library without affecting the next one.
class SearchWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_files.File("A/sub"));
        std::filesystem::create_directories(m_files.File("B"));
        std::filesystem::create_directories(m_files.File("index"));
        m_camp = m_files.File("A/Camp.lv3");
        m_sparks = m_files.File("A/sub/Sparks.lvl");
        m_water = m_files.File("B/Water.lv3");
        // Names are dealt out in library order, so {2} with two names gives one folder that holds
        // Campfire and Smoke Column.
        WriteTestLibrary(m_camp, {2}, -1, {"Campfire", "Smoke Column"});
        // Folder 0 is empty, so Fire Sparks and Glitter are in folder 1; a test that opens one of
        // them must expect group 1, not 0.
        WriteTestLibrary(m_sparks, {0, 2}, -1, {"Fire Sparks", "Glitter"});
        WriteTestLibrary(m_water, {3}, -1, {"Rain", "Bonfire Glow", "Mist 2"});
        // The list has to be written before the app starts, because the index is built during
        // start-up. Sparks is not listed: it gets into the index because it lies below the folder
        // of Camp, which is searched with its subfolders.
        Search paths;
        paths.SetPath(m_files.File("index/"));
        paths.AddPath(m_camp);
        paths.AddPath(m_water);

        m_pApp = std::make_unique<CBasicApp>();
        m_bAlertShown = StartOnStarter(*m_pApp, m_files, {}, &m_alert);
        m_pSearch = m_pApp->GetSearchWindow();
        // When an ASSERT fails here, gtest skips the test body but still runs TearDown, so the
        // tests can use m_pSearch without checking it.
        ASSERT_NE(m_pSearch, nullptr);
        ASSERT_TRUE(m_pSearch->IsInitialized());
        m_pApp->GetPane()->StopRepeating();
    }
    void TearDown() override
    {
        // The target and the default commander are set through static calls and are not tied to
        // the app's lifetime. Both are cleared first, so that neither can still name an object
        // that goes with the app.
        LCommander::SwitchTarget(nullptr);
        LCommander::SetDefaultCommander(nullptr);
        m_pApp.reset();
    }
    // Sets the text in one go, without key events, and clicks the search button. QTest delivers
    // the click before it returns, so the row count is already that of the new search.
    long Find(const char* text)
    {
        m_pSearch->m_pField->setText(text);
        QTest::mouseClick(m_pSearch->m_pSearchButton, Qt::LeftButton);
        return m_pSearch->m_pList->rowCount();
    }
    // Column 1 holds the name, column 0 the thumbnail. The names come in row order, so comparing
    // the whole vector checks the order of the results too.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int r = 0; r < m_pSearch->m_pList->rowCount(); ++r)
            names.push_back(m_pSearch->m_pList->item(r, 1)->text().toStdString());
        return names;
    }

    // Members are built in this order and destroyed in reverse: the temporary XDG homes are in
    // place before the core's global object and the app exist, and outlast both.
    StTempXdgHome m_config{"XDG_CONFIG_HOME", "lvsearchconfig"};
    StTempXdgHome m_data{"XDG_DATA_HOME", "lvsearchdata"};
    StViewerGlobal m_global;
    StScratchFolder m_files;
    FakeTickClock m_clock;
    std::string m_camp, m_sparks, m_water;
    std::unique_ptr<CBasicApp> m_pApp;
    // Borrowed from m_pApp in SetUp and not to be used after TearDown has reset the app.
    SearchWindow* m_pSearch = nullptr;
    bool m_bAlertShown = false;
    SAlertSeen m_alert;
};
} // namespace

TEST_F(SearchWindowTest, FirstStartBuildsTheIndexAndADoubleClickOpensTheEmitter)
{
    EXPECT_TRUE(m_bAlertShown);
    // The alert's one answer is its one button: no Cancel that would rebuild all the same.
    EXPECT_TRUE(m_alert.bSeen);
    EXPECT_EQ(m_alert.strTitle, "Rebuild Index");
    EXPECT_EQ(m_alert.strText, "The emitter search index needs to be rebuilt.");
    EXPECT_EQ(m_alert.strOK, "Rebuild Index");
    EXPECT_FALSE(m_alert.bCancelVisible);
    // The progress window is gone by now, so this counter is what still tells that it was shown.
    EXPECT_GE(m_pSearch->m_nProgressShown, 1);
    EXPECT_EQ(m_pSearch->m_pProgress, nullptr) << "closed after the build";
    EXPECT_EQ(m_pApp->Viewer().m_strIndexState, "YES");
    // Camp and Sparks from folder A and Water from folder B. The viewer's own Starter.lv3 is not
    // counted here.
    EXPECT_EQ(m_pSearch->m_search.m_nLoads, 3);
    EXPECT_EQ(static_cast<const char*>(m_pApp->Viewer().m_state.m_strLibraryName), std::string("Starter.lv3"))
        << "the viewer's library is opened after the index";

    SCommandStatus status = LCommander::ProcessCommandStatus(kCmdSearch);
    EXPECT_TRUE(status.bEnabled);
    LCommander::ProcessCommand(kCmdSearch);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pSearch->m_pWindow));
    EXPECT_EQ(m_pApp->Viewer().m_state.m_SearchVisible, 1);

    // The match ignores case and may lie inside a word, so "fire" finds three of the seven names.
    EXPECT_EQ(Find("fire"), 3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Campfire", "Fire Sparks", "Bonfire Glow"}));
    EXPECT_EQ(m_pSearch->m_pCount->text(), "3 Emitters Found");
    EXPECT_FALSE(m_pSearch->m_pList->item(0, 0)->icon().isNull());
    // Entry 2 of m_results belongs to row 2, and its nThumb picks the image.
    const QImage thumb = m_pSearch->ThumbnailImage(m_pSearch->m_results[2].nThumb);
    EXPECT_EQ(thumb.size(), QSize(48, 48));
    // WriteTestLibrary gives this template v = 16 * 0 + 1 + 1 = 2, so blue is 20, green 255 - 20 =
    // 235 and red 120. Red and blue differ, so swapped channels would fail here.
    EXPECT_EQ(thumb.pixelColor(10, 10), QColor(120, 235, 20)) << "Bonfire Glow's: folder 0, template 1";

    m_pSearch->m_pSlider->setValue(2);
    EXPECT_EQ(m_pSearch->m_pList->rowHeight(0), 68);
    EXPECT_EQ(m_pSearch->m_pList->columnWidth(0), 102);
    QTest::qWait(100);
    const QImage shot = m_pSearch->m_pWindow->grab().toImage();
    // Without the variable the picture goes to the working directory. The folder must exist, since
    // a failed save ends the test.
    const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
    ASSERT_TRUE(shot.save(QString::fromUtf8(dir != nullptr ? dir : ".") + "/lumiscope_search.png"));

    // visualItemRect answers in viewport coordinates, so the clicks go to the viewport and not to
    // the table. Row 1 is Fire Sparks.
    const QRect cell = m_pSearch->m_pList->visualItemRect(m_pSearch->m_pList->item(1, 1));
    QTest::mouseClick(m_pSearch->m_pList->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(m_pSearch->m_pList->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(static_cast<const char*>(m_pApp->Viewer().m_state.m_strEmitterName),
              std::string("Fire Sparks"));
    EXPECT_EQ(m_pApp->Viewer().m_state.lastOpenFile, m_sparks);
    EXPECT_EQ(m_pApp->Viewer().m_state.lastEmitterGroup, 1);

    // One command toggles the window: it hides a visible one and shows a hidden one.
    // m_SearchVisible has to follow, also when the window is closed without the command, as at the
    // end.
    LCommander::ProcessCommand(kCmdSearch);
    EXPECT_FALSE(m_pSearch->IsVisible());
    EXPECT_EQ(m_pApp->Viewer().m_state.m_SearchVisible, 0);
    LCommander::ProcessCommand(kCmdSearch);
    EXPECT_EQ(m_pApp->Viewer().m_state.m_SearchVisible, 1);
    m_pSearch->m_pWindow->close(); // the close box
    EXPECT_EQ(m_pApp->Viewer().m_state.m_SearchVisible, 0);
}

TEST_F(SearchWindowTest, BoxesAnyAllEmptyFieldAndBusy)
{
    m_pSearch->ShowSearchWindow();
    // An empty field matches all of 2 + 2 + 3 emitters.
    EXPECT_EQ(Find(""), 7) << "every name has a letter or digit";
    m_pSearch->m_pLv3->setChecked(false);
    EXPECT_EQ(Find(""), 2) << "only the lvl library";
    // With both boxes off no file type is left, so even a word that is in the index finds nothing.
    m_pSearch->m_pLvlElc->setChecked(false);
    EXPECT_EQ(Find("fire"), 0);
    EXPECT_EQ(m_pSearch->m_pCount->text(), "0 Emitters Found");
    m_pSearch->m_pLv3->setChecked(true);
    m_pSearch->m_pLvlElc->setChecked(true);
    // Of the three names with "fire", Bonfire Glow alone also has "glow".
    EXPECT_EQ(Find("fire,glow"), 1) << "all words";
    // The blank after a comma is no part of the next word, and an empty word asks for nothing.
    EXPECT_EQ(Find("glow, bonfire"), 1);
    EXPECT_EQ(Names(), std::vector<std::string>{"Bonfire Glow"});
    EXPECT_EQ(Find(", fire"), 3);
    // Unlike the empty field, a query of blanks and commas finds nothing.
    EXPECT_EQ(Find(" , "), 0);
    m_pSearch->m_pAndOr->setCurrentIndex(1);
    // The name with "glow" is already among the three with "fire" and is listed once.
    EXPECT_EQ(Find("fire,glow"), 3) << "any word";

    // The flag is set by hand to stand for a running search. StartSearch must answer -1 and leave
    // the three rows of the last search in place; the flag is cleared again afterwards.
    m_pSearch->m_bBusy = true;
    EXPECT_EQ(m_pSearch->StartSearch(), -1);
    EXPECT_EQ(m_pSearch->m_pList->rowCount(), 3) << "a search while one runs is ignored";
    m_pSearch->m_bBusy = false;
}

TEST_F(SearchWindowTest, RowSizesKeepTheTopRowAndCompletion)
{
    m_pSearch->ShowSearchWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pSearch->m_pWindow));
    m_pSearch->m_pWindow->resize(620, 220); // fewer rows than results in view
    QTest::qWait(50);
    Find("");
    QTest::qWait(50); // the table lays its rows out late and would undo an earlier scroll
    m_pSearch->m_pList->verticalScrollBar()->setValue(2);
    const int top = m_pSearch->m_pList->rowAt(0);
    // Guards the check below: if the list had not scrolled, row 0 would stay on top whatever the
    // slider did.
    ASSERT_GT(top, 0);
    // The slider value is an index into SEARCH_ROWS. The rows grow and shrink again, and the top
    // row must survive both; a scroll position kept in pixels would land on another row once the
    // heights change.
    for (int value : {0, 2, 0})
    {
        m_pSearch->m_pSlider->setValue(value);
        EXPECT_TRUE(WaitedFor([&] { return m_pSearch->m_pList->rowHeight(top) == SEARCH_ROWS[value]; },
                              "the rows to take the slider's height"))
            << m_pSearch->m_pList->rowHeight(top) << " for " << value;
        EXPECT_EQ(m_pSearch->m_pList->rowAt(0), top) << value;
    }

    QLineEdit* field = m_pSearch->m_pField;
    field->clear();
    field->setFocus();
    // The keyword comes from Bonfire Glow. The added "fire" is left selected, so the next key
    // typed replaces it.
    QTest::keyClicks(field, "bon");
    EXPECT_EQ(field->text(), "bonfire");
    EXPECT_EQ(field->selectedText(), "fire");
    field->setText("bonf");
    field->setCursorPosition(4);
    // Completing after a deletion would put back what was just removed, and the word could not be
    // shortened.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "bon") << "no completion after backspace";
}

TEST_F(SearchWindowTest, EditPathsRemovesTheClickedPath)
{
    m_pSearch->ShowEditPathWindow();
    ASSERT_EQ(m_pSearch->m_pPathList->count(), 2);
    // Row 1 is Water, the second path SetUp listed. Removing it must change both the list on
    // display and the paths of the index.
    m_pSearch->m_pPathList->setCurrentRow(1);
    m_pSearch->RemoveSelectedPath();
    ASSERT_EQ(m_pSearch->m_pPathList->count(), 1);
    EXPECT_EQ(m_pSearch->m_pPathList->item(0)->text().toStdString(), m_camp);
    EXPECT_EQ(m_pSearch->m_search.Paths(), std::vector<std::string>{m_camp});

    // The script must be in place, with its file queued, before AddNewPath asks for one; no one is
    // there to answer a real dialog.
    StModalScript script;
    UModalScript::PushFile(m_sparks);
    m_pSearch->AddNewPath();
    // The new path goes to the end. Sparks is accepted although the folder of Camp already covers
    // it.
    EXPECT_EQ(m_pSearch->m_search.Paths(), (std::vector<std::string>{m_camp, m_sparks}));
    EXPECT_EQ(m_pSearch->m_pPathList->count(), 2);
}

// Does without the fixture, since that one has the index built at start-up. Here the index must
// still be missing while an emitter is shown, so that the first search command has to build it.
TEST(SearchWindowFirstShow, IndexingWhilePlayingReopensTheShownEmitter)
{
    StTempXdgHome config{"XDG_CONFIG_HOME", "lvsearchconfig"};
    StTempXdgHome data{"XDG_DATA_HOME", "lvsearchdata"};
    StViewerGlobal global;
    StScratchFolder files;
    FakeTickClock clock;
    auto app = std::make_unique<CBasicApp>();
    // Has to be set before StartUp, so that the start looks for its index in the scratch folder.
    app->m_strIndexFolder = files.File("index/");
    StModalScript script; // the open dialog at start-up and the rebuild alert get no one
    app->StartUp(files.File("none.prefs"), LV_VIEWER_PICTURE);
    ASSERT_FALSE(app->GetSearchWindow()->IsInitialized());
    ASSERT_EQ(app->Viewer().OpenEmitterLib(LV_STARTER_LIBRARY, 1, 1), 1);
    const std::string shown = static_cast<const char*>(app->Viewer().m_state.m_strEmitterName);
    app->GetPane()->StopRepeating();

    LCommander::ProcessCommand(kCmdSearch);
    EXPECT_TRUE(app->GetSearchWindow()->IsInitialized());
    EXPECT_GT(app->GetSearchWindow()->m_search.m_nLoads, 0) << "the index loaded libraries";
    // Indexing loads other libraries in between, so the one on show has to be opened again at the
    // same group and type. Group 1, type 1 is used because a fallback to the first emitter would
    // then be noticed.
    EXPECT_EQ(app->Viewer().m_state.mHaveOpenLib, 1);
    EXPECT_EQ(static_cast<const char*>(app->Viewer().m_state.m_strEmitterName), shown);
    EXPECT_EQ(app->Viewer().m_state.lastEmitterGroup, 1);
    EXPECT_EQ(app->Viewer().m_state.lastEmitterType, 1);
    app->GetPane()->ReadPixels(); // draws with the reopened library's textures
    // The app is declared after the global object and so is destroyed before it; the commanders
    // are cleared ahead of both, as in TearDown.
    LCommander::SwitchTarget(nullptr);
    LCommander::SetDefaultCommander(nullptr);
}

TEST_F(SearchWindowTest, CtrlASelectsTheWholeQueryWhicheverKeyComesUpFirst)
{
    m_pSearch->ShowSearchWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pSearch->m_pWindow));
    QLineEdit* field = m_pSearch->m_pField;
    field->setFocus();
    // A person lets go of Ctrl and A in either order, and the keyboard reports the key let go
    // last without the modifier.
    for (const bool bCtrlUpFirst : {true, false})
    {
        SCOPED_TRACE(bCtrlUpFirst ? "Ctrl up first" : "A up first");
        field->clear();
        QTest::keyClicks(field, "fir");
        ASSERT_EQ(field->text(), "fire") << "completed from the keywords";
        // Press and release are sent separately, because the order of the two releases is what the
        // loop varies.
        QTest::keyPress(field, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyPress(field, Qt::Key_A, Qt::ControlModifier);
        if (bCtrlUpFirst)
        {
            QTest::keyRelease(field, Qt::Key_Control);
            // This release of A arrives without Ctrl and looks like that of a plainly typed
            // letter. If it started a completion, the selection of the whole query would be lost.
            QTest::keyRelease(field, Qt::Key_A);
        }
        else
        {
            QTest::keyRelease(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyRelease(field, Qt::Key_Control);
        }
        // All four letters, not just the completed "e", which was selected before Ctrl+A.
        EXPECT_EQ(field->selectedText(), "fire");
        // The next query replaces the old one, and completes as typing does.
        QTest::keyClicks(field, "smo");
        EXPECT_EQ(field->text(), "smoke");
        EXPECT_EQ(field->selectedText(), "ke");
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(Names(), std::vector<std::string>{"Smoke Column"});
    }
    // Keys that change nothing leave the user's own selection alone too.
    field->setText("fire");
    field->setCursorPosition(4);
    // Selects backwards from the end of the text to its start.
    QTest::keyClick(field, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(field->selectedText(), "fire");
}

TEST_F(SearchWindowTest, WindowsOpenOverTheWindowTheyBelongTo)
{
    QWidget* viewer = m_pApp->GetWindow()->GetWidget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    // Away from the screen's corner, so a window that opens at a fixed spot near it fails the
    // check.
    viewer->move(700, 420);
    QTest::qWait(50);
    // Over it: its top-left corner and its middle on the owner.
    auto over = [](const QWidget* window, const QWidget* owner) {
        // Frames include the title bar. The right and bottom edges are not checked, so a window
        // larger than its owner can still pass.
        const QRect frame = window->frameGeometry();
        const QRect under = owner->frameGeometry();
        return under.contains(frame.topLeft()) && under.contains(frame.center());
    };

    // The search window over the viewer...
    LCommander::ProcessCommand(kCmdSearch);
    QWidget* search = m_pSearch->m_pWindow;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(search));
    EXPECT_TRUE(over(search, viewer)) << search->frameGeometry().x() << "," << search->frameGeometry().y();

    // ...and the Library Paths window over the search window, wherever that was moved.
    QPushButton* paths = nullptr;
    // The button is looked up by its label, so a changed label ends the test at the ASSERT below.
    for (QPushButton* b : search->findChildren<QPushButton*>())
        if (b->text() == "Library Paths...")
            paths = b;
    ASSERT_NE(paths, nullptr);
    // The second round shows that the place is worked out anew at each opening and not kept from
    // the first.
    for (const QPoint& to : {QPoint(150, 120), QPoint(900, 500)})
    {
        search->move(to);
        QTest::qWait(50);
        QTest::mouseClick(paths, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pSearch->m_pEditPaths));
        EXPECT_TRUE(over(m_pSearch->m_pEditPaths, search))
            << m_pSearch->m_pEditPaths->frameGeometry().x() << ","
            << m_pSearch->m_pEditPaths->frameGeometry().y();
        if (to.x() == 150)
        {
            const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
            // Taken from the screen and not from one widget, so that both windows are in the
            // picture.
            const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1400, 1100).toImage();
            EXPECT_TRUE(
                shot.save(QString::fromUtf8(dir != nullptr ? dir : ".") + "/lumiscope_library_paths.png"));
        }
        m_pSearch->m_pEditPaths->close();
        QTest::qWait(20);
    }
}
