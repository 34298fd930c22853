// Pane dividers: dragging within the panes' minimum sizes, MoveBy from code, the bar's look.
#include <gtest/gtest.h>

#include <QTest>

#include "CPaneDivider.h"
#include "LWindow.h"
#include "UReanimator.h"
#include "UThemes.h"
#include "support_qt.h"

namespace
{
// The two minimums differ so that a divider applying one to the wrong side fails the tests. Each
// test builds a fresh window split by a divider, moves the bar by mouse or by call, and compares
// the frames of both panes and the bar afterwards.
constexpr int kFirstMin = 50;
constexpr int kSecondMin = 60;

SPaneSpec Divider(QRect frame, const char* first, const char* second)
{
    SPaneSpec d = MakeSpec("pDiv", "divr", frame);
    // The values go by position: cursor, first pane's ID, second pane's ID, then the two minimum
    // sizes in the same order.
    d.arrValues = {CPaneDivider::kDefaultCursor, static_cast<std::int32_t>(LvFourCCFromString(first)),
                   static_cast<std::int32_t>(LvFourCCFromString(second)), kFirstMin, kSecondMin};
    return d;
}

// A 400 x 200 window split left and right (vertical bar) or top and bottom. The divider
// comes before the second pane in the layout, so it is built before that pane exists.
std::unique_ptr<LWindow> Build(bool horizontal)
{
    SPaneSpec w = MakeSpec("wind", "", QRect(100, 100, 400, 200));
    if (horizontal)
    {
        w.arrSubPanes.push_back(MakeSpec("view", "frst", QRect(0, 0, 400, 100)));
        // The three frames tile the window exactly, here 100 + 7 + 93 = 200 high and in the other
        // split 200 + 6 + 194 = 400 wide. The expected frames below are worked out from these
        // sums.
        w.arrSubPanes.push_back(Divider(QRect(0, 100, 400, 7), "frst", "secn"));
        w.arrSubPanes.push_back(MakeSpec("view", "secn", QRect(0, 107, 400, 93)));
    }
    else
    {
        w.arrSubPanes.push_back(MakeSpec("view", "frst", QRect(0, 0, 200, 200)));
        w.arrSubPanes.push_back(Divider(QRect(200, 0, 6, 200), "frst", "secn"));
        w.arrSubPanes.push_back(MakeSpec("view", "secn", QRect(206, 0, 194, 200)));
    }
    std::unique_ptr<LWindow> window(static_cast<LWindow*>(UReanimator::BuildPanes(w, nullptr)));
    window->Show();
    return window;
}

struct Frames
{
    QRect first, divider, second;
    // Lets a test compare a whole layout with an earlier one in a single check.
    bool operator==(const Frames&) const = default;
};

// Takes the frames in port coordinates, so the three can be compared with each other. All three
// panes must be in the window, as the lookups are used without a null check.
Frames Read(LWindow& w)
{
    return {w.FindPaneByID(LvFourCC("frst"))->CalcPortFrameRect(),
            w.FindPaneByID(LvFourCC("divr"))->CalcPortFrameRect(),
            w.FindPaneByID(LvFourCC("secn"))->CalcPortFrameRect()};
}

// Both points are relative to the divider's widget as it lies before the drag, so only their
// difference counts: from x 3 to x 43 asks for a move of 40.
void Drag(CPaneDivider& d, QPoint from, QPoint to)
{
    QTest::mousePress(d.GetWidget(), Qt::LeftButton, {}, from);
    QTest::mouseMove(d.GetWidget(), to);
    QTest::mouseRelease(d.GetWidget(), Qt::LeftButton, {}, to);
}
} // namespace

TEST(PaneDivider, DragStopsWherePanesKeepTheirMinimumPlusTheMargin)
{
    const struct
    {
        const char* name;
        int toX;
        int dividerLeft;
    } cases[] = {
        {"far left", -1000, kFirstMin + CPaneDivider::kDragMargin},
        {"far right", 1000, 400 - kSecondMin - CPaneDivider::kDragMargin - 6},
        {"a little", 3 + 40, 240},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto window = Build(false);
        auto* d = window->FindRequiredPane<CPaneDivider>(LvFourCC("divr"));
        // The pointer also goes 40 down, which a vertical bar has to ignore.
        Drag(*d, QPoint(3, 100), QPoint(c.toX, 140));
        EXPECT_NE(d->GetSecondPane(), nullptr) << "found though built after the divider";
        const Frames f = Read(*window);
        EXPECT_EQ(f.divider, QRect(c.dividerLeft, 0, 6, 200));
        EXPECT_EQ(f.first, QRect(0, 0, c.dividerLeft, 200));
        // The second pane keeps its right edge at 400 and gives up what the first gains: with the
        // bar at 240 it starts at 246 and is 154 wide.
        EXPECT_EQ(f.second, QRect(c.dividerLeft + 6, 0, 400 - c.dividerLeft - 6, 200));
        EXPECT_FALSE(d->IsDragging());
    }
}

TEST(PaneDivider, ReleaseWithoutMovingChangesNothing)
{
    auto window = Build(false);
    auto* d = window->FindRequiredPane<CPaneDivider>(LvFourCC("divr"));
    const Frames before = Read(*window);
    // A press and release at one point still starts and ends a drag, so this catches a bar that
    // jumps to the pointer.
    QTest::mouseClick(d->GetWidget(), Qt::LeftButton, {}, QPoint(3, 100));
    EXPECT_EQ(Read(*window), before);
}

TEST(PaneDivider, HorizontalBarFollowsOnlyVerticalMovement)
{
    auto window = Build(true);
    auto* d = window->FindRequiredPane<CPaneDivider>(LvFourCC("divr"));
    ASSERT_TRUE(d->IsHorizontal());
    const Frames before = Read(*window);
    Drag(*d, QPoint(100, 3), QPoint(160, 3));
    EXPECT_EQ(Read(*window), before) << "sideways only";
    // Of this move only the 20 down count: the bar goes from 100 to 120, and the second pane
    // shrinks from 93 to 73.
    Drag(*d, QPoint(100, 3), QPoint(160, 23));
    const Frames f = Read(*window);
    EXPECT_EQ(f.divider, QRect(0, 120, 400, 7));
    EXPECT_EQ(f.first, QRect(0, 0, 400, 120));
    EXPECT_EQ(f.second, QRect(0, 127, 400, 73));
}

TEST(PaneDivider, MoveByKeepsTheMinimumsAndAdjustsOnlyPanesThatExist)
{
    auto window = Build(false);
    auto* d = window->FindRequiredPane<CPaneDivider>(LvFourCC("divr"));
    d->MoveBy(-1000, 0, true);
    Frames f = Read(*window);
    EXPECT_EQ(f.divider.left(), kFirstMin) << "MoveBy has no drag margin";
    EXPECT_EQ(f.first.width(), kFirstMin);
    EXPECT_EQ(f.second.left(), kFirstMin + 6);
    // Starting from 50, the bar stops at 400 - 60 - 6 = 334, which leaves the second pane its 60.
    d->MoveBy(1000, 0, true);
    f = Read(*window);
    EXPECT_EQ(f.second.width(), kSecondMin);
    EXPECT_EQ(f.divider.right() + 1, f.second.left());

    // Without a second pane only the first one follows, and nothing limits the far side.
    LPane* second = d->GetSecondPane();
    const QRect secondBefore = second->CalcPortFrameRect();
    // The second pane stays in the window and is only unknown to the divider now, so its pointer
    // had to be fetched before this call.
    d->InstallPanes(d->GetFirstPane(), nullptr);
    d->MoveBy(30, 0, true);
    f = Read(*window);
    // The bar goes from 334 to 364, past the old limit and over the second pane, which still
    // starts at 340.
    EXPECT_EQ(f.divider.left(), 400 - kSecondMin - 6 + 30);
    EXPECT_EQ(f.first.width(), f.divider.left());
    EXPECT_EQ(second->CalcPortFrameRect(), secondBefore);
}

TEST(PaneDivider, BarLinesCursorAndThickBars)
{
    auto window = Build(false);
    auto* d = window->FindRequiredPane<CPaneDivider>(LvFourCC("divr"));
    EXPECT_EQ(d->GetWidget()->cursor().shape(), Qt::SplitHCursor) << "moves left and right";
    d->ResizeFrameBy(1, 0, false); // 7 wide: one column per grey
    const QImage img = d->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int x = 0; x < 7; ++x)
    {
        const std::uint16_t g = CPaneDivider::BAR_GREYS[x];
        // The mask drops the alpha byte, leaving only the colour to compare.
        EXPECT_EQ(img.pixel(x, 50) & 0xFFFFFF, LvQColor({g, g, g}).rgb() & 0xFFFFFF) << x;
    }
    // The bar is now 12 wide, so columns 0 and 11 are its edges and column 6 lies in the stretched
    // middle.
    d->ResizeFrameBy(5, 0, false); // thicker: edges kept, a wider middle
    const QImage wide = d->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(wide.pixel(0, 5) & 0xFFFFFF, 0xBBBBBBu);
    EXPECT_EQ(wide.pixel(6, 5) & 0xFFFFFF, 0xDDDDDDu);
    EXPECT_EQ(wide.pixel(11, 5) & 0xFFFFFF, 0x555555u);

    auto across = Build(true);
    EXPECT_EQ(across->FindRequiredPane(LvFourCC("divr"))->GetWidget()->cursor().shape(), Qt::SplitVCursor);
}
