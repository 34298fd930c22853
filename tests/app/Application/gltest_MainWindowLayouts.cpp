// The main window's layouts, its saved placement, its panes as the window changes size and
// the recent-files menu, on the real window after start-up.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CGlowmoteApp.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CPaneDivider.h"
#include "LMenu.h"
#include "LvMainToolbar.h"
#include "LvAppMenus.h"
#include "UModalScript.h"
#include "UModifiers.h"
#include "support_DemoWindow.h"
#include "support_app.h"
#include "support_qt.h"

namespace
{
// Checks where the main window's panes and dividers stand after layouts are loaded, the window is
// resized, bars are dragged and the program is restarted. Frames takes a snapshot of the pane
// rectangles, ResizeContentTo and Drag change the window as a user would, and ExpectFollowed
// compares the result with the snapshot through the kFollow table. Layouts are kept as thousandths
// of the window and come back within a pixel or two, while the saved placement is kept in pixels
// and must come back exactly. Tests index positions in the order of this array, so the left
// divider has to stay first.
const PaneIDT kDividers[] = {kDividerLeft, kDividerRight, kDividerLeftColumn, kDividerMiddleColumn,
                             kDividerRightColumn};

// Takes the window as an argument because one test has two main windows open at once. Port below
// looks in mainWindow instead.
QPoint Place(CMainFrame* frame, PaneIDT id)
{
    return frame->FindPaneByID(id)->CalcPortFrameRect().topLeft();
}

// The content size in which the panes are built. ExpectFollowed measures growth from it, so a
// snapshot given to that function must be taken at this size.
const QSize kBuilt(1280, 800);

// Which way each pane follows a change of the window's content size: moves right, moves
// down, grows wider, grows taller.
struct SFollow
{
    // The flags apply the whole change in size or none of it; no pane takes a part. From 1280 x
    // 800 to 1920 x 1200 a pane with bWider gains 640 pixels of width, and one with bDown moves
    // 400 pixels lower.
    PaneIDT id;
    bool bRight, bDown, bWider, bTaller;
};
// Across the window the middle column takes all the extra width and what lies right of it shifts.
// Down the window the stage takes the extra height in the middle column, while in the side columns
// the bottom view does. A pane added to the window needs a row here to be checked.
const SFollow kFollow[] = {
    {kPaneToolbar, false, false, true, false},        {kPaneLeftColumn, false, false, false, true},
    {kDividerLeft, false, false, false, true},        {kPaneMiddleColumn, false, false, true, true},
    {kDividerRight, true, false, false, true},        {kPaneRightColumn, true, false, false, true},
    {kPaneLeftTop, false, false, false, false},       {kDividerLeftColumn, false, false, false, false},
    {kPaneLeftBottom, false, false, false, true},     {kPaneStage, false, false, true, true},
    {kDividerMiddleColumn, false, true, true, false}, {kPaneMiddleBottom, false, true, true, false},
    {kPanePreview, true, false, false, false},        {kDividerRightColumn, true, false, false, false},
    {kPaneRightBottom, true, false, false, true},
};

// Each panel and the view that holds it.
const std::pair<PaneIDT, PaneIDT> kHeld[] = {{kPaneLayers, kPaneLeftTop},
                                             {kPaneHierarchy, kPaneLeftBottom},
                                             {kPaneGraph, kPaneMiddleBottom},
                                             {kPaneLibrary, kPaneRightBottom}};

QRect Port(PaneIDT id)
{
    return mainWindow->FindPaneByID(id)->CalcPortFrameRect();
}

// Holds the panes of kFollow and the panels of kHeld, so comparing two snapshots also covers the
// panels, which have no row in kFollow.
std::map<PaneIDT, QRect> Frames()
{
    std::map<PaneIDT, QRect> frames;
    for (const SFollow& f : kFollow)
        frames[f.id] = Port(f.id);
    for (auto [inner, holder] : kHeld)
        frames[inner] = Port(inner);
    return frames;
}

QSize Content()
{
    return mainWindow->GetContentWidget()->size();
}

// Resizes the window as its frame would, once, so that the content gets this size: the menu bar
// and the panes under it have settled (the fixture waits for them), so what the window holds
// besides its content stays as it is.
void ResizeContentTo(QSize content)
{
    QMainWindow* main = mainWindow->GetMainWindow();
    // Adding the difference to the outer size leaves the menu bar's share untouched: going from
    // 1280 x 800 to 1920 x 1200 adds 640 x 400 to whatever the window measures.
    main->resize(main->size() + content - Content());
    // The wait ends when the size is right and the panes have reached the edges. QRect::right()
    // and bottom() give the last pixel inside, hence the 1 taken off the width and height.
    EXPECT_TRUE(WaitedFor(
        [&] {
            // The panes follow the content from its own resize event, after it has the size.
            return Content() == content && Port(kPaneMiddleColumn).bottom() == content.height() - 1 &&
                   Port(kPaneRightColumn).right() == content.width() - 1;
        },
        "the window's content to be " + std::to_string(content.width()) + " x " +
            std::to_string(content.height())))
        << "; it is " << Content().width() << " x " << Content().height();
}

// The distance is in pixels from a grab point just inside the bar, with negative values going left
// or up. The move has to come between press and release for the bar to see a drag.
void Drag(PaneIDT id, QPoint by)
{
    QWidget* bar = mainWindow->FindPaneByID(id)->GetWidget();
    const QPoint from(3, 3);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(bar, from + by);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, from + by);
}

// The size may be smaller than kBuilt, which makes dw and dh negative. At 1024 x 700 they are -256
// and -100, so the right column moves 256 pixels left and loses 100 of its height.
void ExpectFollowed(const std::map<PaneIDT, QRect>& built, QSize content)
{
    const int dw = content.width() - kBuilt.width();
    const int dh = content.height() - kBuilt.height();
    for (const SFollow& f : kFollow)
    {
        const QRect b = built.at(f.id);
        const QRect expected(b.left() + (f.bRight ? dw : 0), b.top() + (f.bDown ? dh : 0),
                             b.width() + (f.bWider ? dw : 0), b.height() + (f.bTaller ? dh : 0));
        EXPECT_EQ(Port(f.id), expected) << LvFourCCToString(f.id);
    }
    EXPECT_EQ(Port(kPaneRightColumn).right(), content.width() - 1) << "the right column keeps to the edge";
    EXPECT_EQ(Port(kPaneMiddleColumn).bottom(), content.height() - 1);
    // Panels are compared with their holder's present width and bottom edge, not with the
    // snapshot, because they have to fill the holder wherever it ends up.
    for (auto [inner, holder] : kHeld)
    {
        EXPECT_EQ(Port(inner).width(), Port(holder).width()) << LvFourCCToString(inner);
        EXPECT_EQ(Port(inner).bottom(), Port(holder).bottom()) << LvFourCCToString(inner);
    }
}

void SaveShot(const char* name)
{
    // Gives the window time to repaint at its new size before the picture is taken.
    QTest::qWait(300);
    LvSaveScreenshot(mainWindow->GetMainWindow()->grab().toImage(), name);
}

// Starts a fresh application for each test and holds the test back until the window has settled.
// Sizes read earlier could still change by the menu bar's height and spoil the sums in
// ResizeContentTo.
class MainWindowLayouts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pApp = LvStartedApp();
        ASSERT_NE(mainWindow, nullptr);
        // On a busy display the menu bar and the panes under it settle after the window shows.
        ASSERT_TRUE(WaitedFor(LvMainWindowSettled, "the main window's menu bar and panes to settle"));
    }
    void TearDown() override { m_pApp.reset(); }

    CAppTestState m_state;
    // Declared after m_state so that the application is destroyed before the state it runs on,
    // even if TearDown is not reached.
    std::unique_ptr<CGlowmoteApp> m_pApp;
};
} // namespace

TEST_F(MainWindowLayouts, SavedLayoutComesBackWithinAPixel)
{
    StModalScript script;
    mainWindow->LoadLayout(3);
    std::vector<QPoint> saved;
    for (PaneIDT id : kDividers)
        saved.push_back(Place(mainWindow, id));
    mainWindow->SaveLayout(7);
    // Layout 0 moves the dividers away first; without it, loading slot 7 would pass even if it did
    // nothing.
    mainWindow->LoadLayout(0);
    EXPECT_NE(Place(mainWindow, kDividerLeft), saved[0]) << "layout 0 puts 'ver1' elsewhere";
    mainWindow->LoadLayout(7);
    for (size_t i = 0; i < saved.size(); ++i)
    {
        const QPoint now = Place(mainWindow, kDividers[i]);
        // Whole thousandths lose a little in each direction. With a width + 1 of 1281, share 160
        // is pixel 204, which is saved as 204 * 1000 / 1281 = 159 and comes back as pixel 203.
        EXPECT_LE(std::abs(now.x() - saved[i].x()), 1) << LvFourCCToString(kDividers[i]);
        EXPECT_LE(std::abs(now.y() - saved[i].y()), 1) << LvFourCCToString(kDividers[i]);
    }
    // The list holds exactly one message, so loading layouts shows none and saving shows one, with
    // the slot's name in it.
    EXPECT_EQ(LvMessagesShown(), std::vector<std::string>{"Layout 'All Preview' updated."});
}

TEST_F(MainWindowLayouts, LayoutTwoThenZeroMoveTheDividers)
{
    const QSize size = mainWindow->GetFrameSize();
    mainWindow->LoadLayout(2); // "Full-screen Stage": 'ver1' at 3, 'midh' at 968
    // A share of 3 thousandths would put the bar about 3 pixels from the edge of a 1280-pixel
    // window, so the column's minimum of 60 decides the place.
    EXPECT_LE(Place(mainWindow, kDividerLeft).x(), 60 + 1) << "cut short at the left column's minimum";
    EXPECT_GT(Place(mainWindow, kDividerMiddleColumn).y(), size.height() * 800 / 1000);
    mainWindow->LoadLayout(0);
    // Shares are taken of the size plus one: a frame 1280 wide gives 1281 * 160 / 1000 = 204. The
    // tests that work out positions have to use the same sum.
    EXPECT_NEAR(Place(mainWindow, kDividerLeft).x(), (size.width() + 1) * 160 / 1000, 2);
    EXPECT_NEAR(Place(mainWindow, kDividerRight).x(), (size.width() + 1) * 810 / 1000, 2);
    EXPECT_NEAR(Place(mainWindow, kDividerMiddleColumn).y(), (size.height() + 1) * 664 / 1000, 2);
    // What a column holds is fitted to it.
    mainWindow->LoadLayout(3);
    // Checked after another layout change, because moving a bar resizes the column and what is
    // inside has to be resized along with it.
    for (auto [column, inner] :
         {std::pair{kPaneLeftColumn, kPaneLayers}, std::pair{kPaneLeftColumn, kPaneHierarchy},
          std::pair{kPaneMiddleColumn, kPaneStage}, std::pair{kPaneMiddleColumn, kPaneGraph},
          std::pair{kPaneRightColumn, kPaneLibrary}})
        EXPECT_EQ(mainWindow->FindPaneByID(inner)->GetFrameSize().width(),
                  mainWindow->FindPaneByID(column)->GetFrameSize().width())
            << LvFourCCToString(inner);
    // The picture is extra output for when the variable is set; the checks above do not depend on
    // it.
    if (const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR"))
    {
        QTest::qWait(300);
        mainWindow->GetWidget()->window()->grab().save(
            QString::fromStdString(std::string(dir) + "/lumivora_layout3.png"));
    }
}

TEST_F(MainWindowLayouts, LayoutElevenIsSavedWithoutAMessage)
{
    StModalScript script;
    mainWindow->SaveLayout(11);
    EXPECT_TRUE(LvMessagesShown().empty());
    // The stored value is the divider's position in thousandths of the width plus one, rounded
    // down. This is the reverse of the sum used when a layout is loaded.
    EXPECT_EQ(static_cast<int>(m_app.m_arrLayoutLeftWidth[11]),
              Place(mainWindow, kDividerLeft).x() * 1000 / (mainWindow->GetFrameSize().width() + 1));
}

TEST_F(MainWindowLayouts, PlacementSavedIsRestoredInANewWindow)
{
    mainWindow->LoadLayout(4);
    mainWindow->SaveWindowPositions();
    std::vector<QPoint> saved;
    for (PaneIDT id : kDividers)
        saved.push_back(Place(mainWindow, id));
    EXPECT_EQ(m_app.m_nWinPos[2], mainWindow->GetFrameSize().width());
    const auto* ver1 = dynamic_cast<CPaneDivider*>(mainWindow->FindPaneByID(kDividerLeft));
    // The placement keeps how far the divider stands from its home location, not its position in
    // the window, so 0 means that it was never moved.
    EXPECT_EQ(m_app.m_nWinPos[5], saved[0].x() - ver1->GetHomeLocation().x());
    // Guards the test itself: if layout 4 left the bar at home, a new window would match without
    // restoring anything.
    EXPECT_NE(m_app.m_nWinPos[5], 0) << "layout 4 moved 'ver1' from where it was built";

    // Kept so that mainWindow and m_pMainFrame can be set back to a live window after the second
    // one is deleted, before TearDown runs.
    CMainFrame* first = mainWindow;
    // Marks the stored numbers as usable, so that the window created next takes its place from
    // them.
    m_app.m_bWinPosValid = 1;
    auto* second = dynamic_cast<CMainFrame*>(LWindow::CreateWindow(kMainWindowID, m_pApp.get()));
    ASSERT_NE(second, nullptr);
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(Place(second, kDividers[i]), saved[i]) << LvFourCCToString(kDividers[i]);
    delete second;
    mainWindow = first;
    m_app.m_pMainFrame = first;
}

TEST_F(MainWindowLayouts, RecentMenuFollowsTheList)
{
    // With room for two entries the list goes {One}, {One, Two}, {Two, One}, {One, Three}. Adding
    // One again moves it to the newest place, so Three pushes out Two and not One.
    m_app.m_nMaxRecent = 2;
    mainWindow->AddRecentFile("/p/One.lp3", true);
    mainWindow->AddRecentFile("/p/Two.lp3", true);
    mainWindow->AddRecentFile("/p/One.lp3", true);
    mainWindow->AddRecentFile("/p/Three.lp3", true);
    const LMenu* menu = LMenu::Find(kRecentFilesMenuID);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->CountItems(), 2);
    EXPECT_EQ(menu->GetItems()[0].strText, "Three");
    EXPECT_EQ(menu->GetItems()[1].strText, "One");
    // Menu positions count from 1 while GetItems counts from 0, so position 2 is the item "One"
    // checked above.
    EXPECT_EQ(menu->CommandFromIndex(2), Lv_Cmd("RF0B"));
    m_app.m_arrRecentFiles.RemoveAll();
    // An empty name adds no entry but still brings the menu in line with the list, which was
    // emptied directly and so left the menu out of date.
    mainWindow->AddRecentFile("", false);
    EXPECT_EQ(LMenu::Find(kRecentFilesMenuID)->CountItems(), 0);
}

// The window made larger and smaller the way a user does it: the stage's column takes the room,
// the side columns keep their widths, the dividers still drag, and the layouts and the saved
// placement still come back.
TEST_F(MainWindowLayouts, LargerAndSmallerWindowMovesThePanesAndBackLosesNothing)
{
    ASSERT_EQ(Content(), kBuilt);
    const std::map<PaneIDT, QRect> built = Frames();
    // The window goes straight from the larger size to the smaller one, and both are measured
    // against the built snapshot, so an error left by the first step shows up in the second.
    for (QSize size : {QSize(1920, 1200), QSize(1024, 700)})
    {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        ResizeContentTo(size);
        ASSERT_EQ(Content(), size);
        ExpectFollowed(built, size);
        if (size.width() == 1920)
            SaveShot("lumivora_window_1920.png");
        else
            SaveShot("lumivora_window_1024.png");
    }
    ResizeContentTo(kBuilt);
    // Compares whole rectangles with no tolerance, so even a pixel lost on the way out and back
    // fails.
    EXPECT_EQ(Frames(), built);
}

TEST_F(MainWindowLayouts, DividersDragInTheLargerWindow)
{
    ResizeContentTo(QSize(1920, 1200));
    const QRect middle = Port(kPaneMiddleColumn);
    const QRect right = Port(kPaneRightColumn);
    Drag(kDividerRight, QPoint(-200, 0));
    EXPECT_EQ(Port(kPaneMiddleColumn).width(), middle.width() - 200);
    // Only the left edge moves: the column gains the 200 pixels that the middle column gave up and
    // still reaches the window's right edge.
    EXPECT_EQ(Port(kPaneRightColumn), right.adjusted(-200, 0, 0, 0));
    EXPECT_EQ(Port(kPaneLibrary).width(), right.width() + 200) << "the library widens with its column";

    const QRect stage = Port(kPaneStage);
    Drag(kDividerMiddleColumn, QPoint(0, 150));
    EXPECT_EQ(Port(kPaneStage).height(), stage.height() + 150);
    // The bottom edge stays at the last content row, 1199, so the 150 pixels the stage gained came
    // from the view below it.
    EXPECT_EQ(Port(kPaneMiddleBottom).bottom(), 1200 - 1);
    EXPECT_EQ(Port(kPaneGraph).height(), Port(kPaneMiddleBottom).height());

    // Dragged far left, the bar stops where the stage's column keeps its minimum.
    Drag(kDividerRight, QPoint(-3000, 0));
    EXPECT_GE(Port(kPaneMiddleColumn).width(), 60);
    // The bar may stop a little before the minimum, by up to kDragMargin, so the width is checked
    // as a range and not as one value.
    EXPECT_LE(Port(kPaneMiddleColumn).width(), 60 + CPaneDivider::kDragMargin);
}

TEST_F(MainWindowLayouts, LayoutsComeBackInTheLargerWindow)
{
    StModalScript script;
    ResizeContentTo(QSize(1920, 1200));
    mainWindow->LoadLayout(3);
    std::vector<QPoint> saved;
    for (PaneIDT id : kDividers)
        saved.push_back(Port(id).topLeft());
    mainWindow->SaveLayout(7);
    mainWindow->LoadLayout(0);
    const QSize size = mainWindow->GetFrameSize() + QSize(1, 1);
    // The same share lands further right in a wider window: 160 thousandths gives 1921 * 160 /
    // 1000 = 307 at a frame width of 1920, against 204 at 1280.
    EXPECT_NEAR(Port(kDividerLeft).left(), size.width() * 160 / 1000, 2)
        << "layouts are shares of the window";
    EXPECT_NEAR(Port(kDividerRight).left(), size.width() * 810 / 1000, 2);
    mainWindow->LoadLayout(7);
    for (std::size_t i = 0; i < saved.size(); ++i)
    {
        EXPECT_LE(std::abs(Port(kDividers[i]).left() - saved[i].x()), 1) << LvFourCCToString(kDividers[i]);
        EXPECT_LE(std::abs(Port(kDividers[i]).top() - saved[i].y()), 1) << LvFourCCToString(kDividers[i]);
    }
    for (auto [inner, holder] : kHeld)
        EXPECT_EQ(Port(inner).width(), Port(holder).width()) << LvFourCCToString(inner);
}

TEST_F(MainWindowLayouts, PlacementOfALargerWindowComesBackAtTheNextStart)
{
    ASSERT_EQ(Content(), kBuilt);
    ResizeContentTo(QSize(1600, 1000));
    // Both bars are moved off the places that resizing alone gives them, so the restart has to
    // bring back the dividers as well as the window's size.
    Drag(kDividerLeft, QPoint(40, 0));
    Drag(kDividerMiddleColumn, QPoint(0, -30));
    const QSize window = mainWindow->GetFrameSize();
    std::vector<QRect> placed;
    for (PaneIDT id : kDividers)
        placed.push_back(Port(id));
    {
        StModalScript script;
        // Nothing in this test saves the placement itself, so quitting has to store it even when
        // told not to ask.
        ASSERT_TRUE(m_pApp->DoQuit(CGlowmoteApp::kQuitNo));
    }
    // The first application must be gone before the second starts. m_state stays alive across
    // both, so the new one finds what the old one stored.
    m_pApp.reset();
    ASSERT_EQ(mainWindow, nullptr);

    m_pApp = LvStartedApp();
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_EQ(m_app.m_bWinPosValid, 1);
    EXPECT_EQ(mainWindow->GetFrameSize(), window) << "the menu bar is not added a second time";
    EXPECT_EQ(Content(), QSize(1600, 1000));
    // On a busy machine the new window's menu bar and the layout under it settle after it shows.
    const auto back = [&] {
        // Used only as the condition to wait for. The loop after the wait repeats the comparison
        // so that a failure names the divider and shows both rectangles.
        for (std::size_t i = 0; i < placed.size(); ++i)
            if (Port(kDividers[i]) != placed[i])
                return false;
        return true;
    };
    EXPECT_TRUE(WaitedFor(back, "the dividers to come back where they were placed"));
    for (std::size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(Port(kDividers[i]), placed[i]) << LvFourCCToString(kDividers[i]);
}
