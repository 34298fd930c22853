// The main window made larger and smaller the way a user does it: the stage's column takes
// the room, the side columns keep their widths, the dividers still drag, and the layouts and
// the saved placement still come back.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "CGlowmoteApp.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CPaneDivider.h"
#include "LvMainToolbar.h"
#include "UModalScript.h"
#include "support_app.h"

namespace
{
// These tests start the app, resize its main window, and compare where the panes end up with where
// they began. The fixture records each listed pane's rectangle at the starting content size of
// 1280 by 800, and the tests derive expected rectangles from that record or from ones taken just
// before a drag. A table of flags says how each pane should answer a change of size, and panels
// are checked against the view that holds them. The later tests drag dividers, swap layouts and
// restart the app, checking the divider positions each time.
const QSize kBuilt(1280, 800);

// Which way each pane follows a change of the window's content size: moves right, moves
// down, grows wider, grows taller.
struct SFollow
{
    PaneIDT id;
    bool bRight, bDown, bWider, bTaller;
};
// Along each axis the extra room goes to one pane in a row or stack, and those after it only move.
// At 1920 wide the middle column gains 640 pixels and the right column shifts right by 640 with
// its width unchanged.
const SFollow kFollow[] = {
    {kPaneToolbar, false, false, true, false},
    {kPaneLeftColumn, false, false, false, true},
    {kDividerLeft, false, false, false, true},
    {kPaneMiddleColumn, false, false, true, true},
    {kDividerRight, true, false, false, true},
    {kPaneRightColumn, true, false, false, true},
    {kPaneLeftTop, false, false, false, false},
    {kDividerLeftColumn, false, false, false, false},
    {kPaneLeftBottom, false, false, false, true},
    {kPaneStage, false, false, true, true},
    {kDividerMiddleColumn, false, true, true, false},
    {kPaneMiddleBottom, false, true, true, false},
    {kPanePreview, true, false, false, false},
    {kDividerRightColumn, true, false, false, false},
    {kPaneRightBottom, true, false, false, true},
};

// Each panel and the view that holds it.
const std::pair<PaneIDT, PaneIDT> kHeld[] = {{kPaneLayers, kPaneLeftTop},
                                             {kPaneHierarchy, kPaneLeftBottom},
                                             {kPaneGraph, kPaneMiddleBottom},
                                             {kPaneLibrary, kPaneRightBottom}};

// The layout and placement tests store positions in this order and read them back by the same
// index.
const PaneIDT kDividers[] = {kDividerLeft, kDividerRight, kDividerLeftColumn, kDividerMiddleColumn,
                             kDividerRightColumn};

// The pane is used without a null check, so the id must belong to a pane of the open window.
QRect Port(PaneIDT id)
{
    return mainWindow->FindPaneByID(id)->CalcPortFrameRect();
}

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

// Resizes the window as its frame would, so that the content gets this size.
void ResizeContentTo(QSize content)
{
    QMainWindow* main = mainWindow->GetMainWindow();
    // The difference between window and content, such as the menu bar, stays constant, so adding
    // the wanted change in content to the window's size gives the right outer size. The wait lets
    // the resize events and layout run before anything is measured.
    main->resize(main->size() + content - Content());
    QTest::qWait(50);
}

// The offset is in pixels from a grip point just inside the bar's corner; negative values drag
// left or up.
void Drag(PaneIDT id, QPoint by)
{
    QWidget* bar = mainWindow->FindPaneByID(id)->GetWidget();
    const QPoint from(3, 3);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(bar, from + by);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, from + by);
}

// The rectangles passed in must have been taken at the starting size, because the change is
// measured from there and not from the previous size. For 1024 by 700 the changes are -256 and
// -100, so the same flags also describe shrinking.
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
    // QRect's right() and bottom() are the last pixel inside the rectangle, hence the minus one.
    EXPECT_EQ(Port(kPaneRightColumn).right(), content.width() - 1) << "the right column keeps to the edge";
    EXPECT_EQ(Port(kPaneMiddleColumn).bottom(), content.height() - 1);
    for (auto [inner, holder] : kHeld)
    {
        // Only width and bottom edge are compared, so a panel may start below the top of its
        // holder.
        EXPECT_EQ(Port(inner).width(), Port(holder).width()) << LvFourCCToString(inner);
        EXPECT_EQ(Port(inner).bottom(), Port(holder).bottom()) << LvFourCCToString(inner);
    }
}

void SaveShot(const char* name)
{
    QTest::qWait(300);
    LvSaveScreenshot(mainWindow->GetMainWindow()->grab().toImage(), name);
}

class MainWindowResize : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping or failing an assertion here keeps the test body from running, so the bodies
        // can rely on a live window of the starting size.
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display";
        m_pApp = LvStartedApp();
        ASSERT_NE(mainWindow, nullptr);
        ASSERT_EQ(Content(), kBuilt);
        m_built = Frames();
    }
    void TearDown() override { m_pApp.reset(); }

    CAppTestState m_state;
    std::unique_ptr<CGlowmoteApp> m_pApp;
    std::map<PaneIDT, QRect> m_built;
};
} // namespace

TEST_F(MainWindowResize, LargerAndSmallerWindowMovesThePanesAndBackLosesNothing)
{
    // The second size is reached from the first, so the window really shrinks by 896 by 500, while
    // the expectations still count from the starting size.
    for (QSize size : {QSize(1920, 1200), QSize(1024, 700)})
    {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        ResizeContentTo(size);
        ASSERT_EQ(Content(), size);
        ExpectFollowed(m_built, size);
        if (size.width() == 1920)
            SaveShot("lumivora_window_1920.png");
        else
            SaveShot("lumivora_window_1024.png");
    }
    ResizeContentTo(kBuilt);
    // The comparison is exact, so even one pixel of rounding kept from the two resizes would fail
    // it.
    EXPECT_EQ(Frames(), m_built);
}

TEST_F(MainWindowResize, DividersDragInTheLargerWindow)
{
    ResizeContentTo(QSize(1920, 1200));
    const QRect middle = Port(kPaneMiddleColumn);
    const QRect right = Port(kPaneRightColumn);
    Drag(kDividerRight, QPoint(-200, 0));
    EXPECT_EQ(Port(kPaneMiddleColumn).width(), middle.width() - 200);
    // Only the left edge moves: the column gains the 200 pixels that the middle one gave up, and
    // its right edge stays put.
    EXPECT_EQ(Port(kPaneRightColumn), right.adjusted(-200, 0, 0, 0));
    EXPECT_EQ(Port(kPaneLibrary).width(), right.width() + 200) << "the library widens with its column";

    const QRect stage = Port(kPaneStage);
    Drag(kDividerMiddleColumn, QPoint(0, 150));
    EXPECT_EQ(Port(kPaneStage).height(), stage.height() + 150);
    // The pane below the divider shrinks by what the stage gained, so its bottom remains the last
    // row of the content.
    EXPECT_EQ(Port(kPaneMiddleBottom).bottom(), 1200 - 1);
    EXPECT_EQ(Port(kPaneGraph).height(), Port(kPaneMiddleBottom).height());

    // Dragged far left, the bar stops where the stage's column keeps its minimum.
    Drag(kDividerRight, QPoint(-3000, 0));
    EXPECT_GE(Port(kPaneMiddleColumn).width(), 60);
    EXPECT_LE(Port(kPaneMiddleColumn).width(), 60 + CPaneDivider::kDragMargin);
}

TEST_F(MainWindowResize, LayoutsComeBackInTheLargerWindow)
{
    StModalScript script;
    ResizeContentTo(QSize(1920, 1200));
    mainWindow->LoadLayout(3);
    std::vector<QPoint> saved;
    for (PaneIDT id : kDividers)
        saved.push_back(Port(id).topLeft());
    mainWindow->SaveLayout(7);
    // Loading another layout in between moves the dividers to that layout's places, so finding
    // them at the saved ones afterwards is the work of slot 7.
    mainWindow->LoadLayout(0);
    const QSize size = mainWindow->GetFrameSize() + QSize(1, 1);
    // Shares are in thousandths: for a width of 1920 the two dividers belong near 307 and 1555,
    // give or take 2 pixels.
    EXPECT_NEAR(Port(kDividerLeft).left(), size.width() * 160 / 1000, 2) << "layouts are shares of the window";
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

TEST_F(MainWindowResize, PlacementOfALargerWindowComesBackAtTheNextStart)
{
    ResizeContentTo(QSize(1600, 1000));
    // Moving two dividers makes the placement differ from what resizing alone would give, so the
    // restart has to restore the drags as well.
    Drag(kDividerLeft, QPoint(40, 0));
    Drag(kDividerMiddleColumn, QPoint(0, -30));
    const QSize window = mainWindow->GetFrameSize();
    std::vector<QRect> placed;
    for (PaneIDT id : kDividers)
        placed.push_back(Port(id));
    {
        StModalScript script;
        ASSERT_TRUE(m_pApp->DoQuit(CGlowmoteApp::kQuitNo));
    }
    // The first app must be gone before the second starts; the null window confirms that what is
    // measured next belongs to the new one.
    m_pApp.reset();
    ASSERT_EQ(mainWindow, nullptr);

    m_pApp = LvStartedApp();
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_EQ(m_app.m_bWinPosValid, 1);
    // Window and content sizes are both checked, since confusing one with the other on saving or
    // restoring would change the size by the height of the menu bar.
    EXPECT_EQ(mainWindow->GetFrameSize(), window) << "the menu bar is not added a second time";
    EXPECT_EQ(Content(), QSize(1600, 1000));
    for (std::size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(Port(kDividers[i]), placed[i]) << LvFourCCToString(kDividers[i]);
}
