// Frame bindings: panes stretch or move with their view as its size changes, in nested views
// and hidden windows, and come back whole after being squeezed below nothing.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>

#include "CPaneDivider.h"
#include "LWindow.h"
#include "UReanimator.h"
#include "support_qt.h"

namespace
{
SPaneSpec Bound(SPaneSpec spec, bool bLeft, bool bTop, bool bRight, bool bBottom)
{
    spec.frameBinding = SPaneBindings{bLeft, bTop, bRight, bBottom};
    return spec;
}

QRect Frame(LWindow& w, const char* id)
{
    return w.FindRequiredPane(LvFourCCFromString(id))->CalcPortFrameRect();
}

// A 400 x 200 window: a pane for each kind of binding, and a view whose pane fills it.
std::unique_ptr<LWindow> BuildWindow(bool bShow)
{
    SPaneSpec w = MakeSpec("wind", "", QRect(100, 100, 400, 200));
    w.arrSubPanes.push_back(MakeSpec("view", "none", QRect(10, 10, 50, 40)));
    w.arrSubPanes.push_back(Bound(MakeSpec("view", "wide", QRect(70, 10, 100, 40)), true, true, true, false));
    w.arrSubPanes.push_back(
        Bound(MakeSpec("view", "movr", QRect(300, 10, 50, 40)), false, true, true, false));
    w.arrSubPanes.push_back(
        Bound(MakeSpec("view", "movb", QRect(10, 150, 50, 40)), true, false, false, true));
    SPaneSpec all = Bound(MakeSpec("view", "fill", QRect(70, 60, 200, 100)), true, true, true, true);
    all.arrSubPanes.push_back(Bound(MakeSpec("view", "innr", QRect(5, 5, 190, 90)), true, true, true, true));
    all.arrSubPanes.push_back(
        Bound(MakeSpec("view", "corn", QRect(180, 80, 15, 15)), false, false, true, true));
    w.arrSubPanes.push_back(all);
    std::unique_ptr<LWindow> window(static_cast<LWindow*>(UReanimator::BuildPanes(w, nullptr)));
    if (bShow)
        window->Show();
    return window;
}
} // namespace

TEST(PaneBindings, PanesFollowTheWindowAsTheirBindingsSay)
{
    for (bool bShown : {false, true})
    {
        SCOPED_TRACE(bShown ? "shown" : "hidden");
        auto window = BuildWindow(bShown);
        window->ResizeFrameBy(100, 50, false);
        const struct
        {
            const char* id;
            QRect frame;
        } expected[] = {
            {"none", QRect(10, 10, 50, 40)},   {"wide", QRect(70, 10, 200, 40)},
            {"movr", QRect(400, 10, 50, 40)},  {"movb", QRect(10, 200, 50, 40)},
            {"fill", QRect(70, 60, 300, 150)}, {"innr", QRect(75, 65, 290, 140)},
            {"corn", QRect(350, 190, 15, 15)},
        };
        for (const auto& e : expected)
            EXPECT_EQ(Frame(*window, e.id), e.frame) << e.id;
    }
}

TEST(PaneBindings, TheUsersResizeMovesThePanesToo)
{
    auto window = BuildWindow(true);
    window->GetMainWindow()->resize(460, 230);
    EXPECT_EQ(Frame(*window, "movr"), QRect(360, 10, 50, 40));
    EXPECT_EQ(Frame(*window, "innr"), QRect(75, 65, 250, 120));
}

TEST(PaneBindings, SqueezedBelowNothingAndBackKeepsEveryFrame)
{
    auto window = BuildWindow(true);
    const char* ids[] = {"none", "wide", "movr", "movb", "fill", "innr", "corn"};
    std::vector<QRect> before;
    for (const char* id : ids)
        before.push_back(Frame(*window, id));
    window->ResizeFrameBy(-250, -120, false);
    EXPECT_EQ(window->FindRequiredPane(LvFourCC("innr"))->GetFrameSize(), QSize(0, 0)) << "shows nothing";
    EXPECT_EQ(window->FindRequiredPane(LvFourCC("innr"))->GetWantedFrameSize(), QSize(-60, -30));
    window->ResizeFrameBy(250, 120, false);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(Frame(*window, ids[i]), before[i]) << ids[i];
}

// A GL pane makes its view a window of its own, whose sizes come back from the window system
// late on a busy display. Between two resizes of the window the view's widget shows the size
// of the resize before, as an X configure event arriving late sets it.
TEST(PaneBindings, AViewWithItsOwnWindowFollowsWhatItWasAskedNotALateAnswer)
{
    auto window = BuildWindow(true);
    LPane* fill = window->FindRequiredPane(LvFourCC("fill"));
    fill->GetWidget()->winId();
    const QRect before = Frame(*window, "fill");
    window->ResizeFrameBy(0, 19, false);
    window->ResizeFrameBy(0, -19, false);
    fill->GetWidget()->resize(before.size() + QSize(0, 19));
    window->ResizeFrameBy(0, 19, false);
    window->ResizeFrameBy(0, -19, false);
    EXPECT_EQ(Frame(*window, "fill"), before);
    EXPECT_EQ(Frame(*window, "innr").bottom(), before.bottom() - 5);
}

// The same late answer, then the view given a size of its own (as the viewer fits its GL pane
// to the window): it gets that size, and what it holds follows.
TEST(PaneBindings, AViewWithItsOwnWindowResizedToASizeGetsItAfterALateAnswer)
{
    auto window = BuildWindow(true);
    LPane* fill = window->FindRequiredPane(LvFourCC("fill"));
    fill->GetWidget()->winId();
    const QSize before = fill->GetFrameSize();
    window->ResizeFrameBy(0, 21, false);
    fill->GetWidget()->resize(before);
    fill->ResizeFrameTo(140, 90, false);
    EXPECT_EQ(fill->GetFrameSize(), QSize(140, 90));
    EXPECT_EQ(fill->GetWantedFrameSize(), QSize(140, 90));
    EXPECT_EQ(Frame(*window, "innr").size(), QSize(130, 80));
}

// A window the user made larger stays as large when the program grows it by a step: the user's
// size is the one it grows from, not the one the program asked before.
TEST(PaneBindings, AWindowTheUserResizedGrowsFromTheUsersSize)
{
    auto window = BuildWindow(true);
    ASSERT_NE(window->GetWidget()->internalWinId(), 0u);
    window->ResizeFrameBy(10, 0, false);
    window->GetMainWindow()->resize(460, 230);
    window->ResizeFrameBy(0, 10, false);
    EXPECT_EQ(window->GetFrameSize(), QSize(460, 240));
    EXPECT_EQ(Frame(*window, "movr"), QRect(360, 10, 50, 40));
    EXPECT_EQ(Frame(*window, "innr"), QRect(75, 65, 250, 130));
}

TEST(PaneBindings, DividerMovedByItsBindingLeavesItsPanesToTheirOwn)
{
    // Left pane fixed, the divider and the right pane move with the right edge: the divider
    // must not push the right pane a second time.
    SPaneSpec w = MakeSpec("wind", "", QRect(100, 100, 400, 200));
    w.arrSubPanes.push_back(Bound(MakeSpec("view", "frst", QRect(0, 0, 200, 200)), true, true, true, true));
    SPaneSpec d = MakeSpec("pDiv", "divr", QRect(200, 0, 6, 200));
    d.arrValues = {CPaneDivider::kDefaultCursor, static_cast<std::int32_t>(LvFourCC("frst")),
                   static_cast<std::int32_t>(LvFourCC("secn")), 50, 60};
    w.arrSubPanes.push_back(Bound(d, false, true, true, true));
    w.arrSubPanes.push_back(
        Bound(MakeSpec("view", "secn", QRect(206, 0, 194, 200)), false, true, true, true));
    std::unique_ptr<LWindow> window(static_cast<LWindow*>(UReanimator::BuildPanes(w, nullptr)));
    window->Show();

    window->ResizeFrameBy(100, 20, false);
    EXPECT_EQ(Frame(*window, "frst"), QRect(0, 0, 300, 220));
    EXPECT_EQ(Frame(*window, "divr"), QRect(300, 0, 6, 220));
    EXPECT_EQ(Frame(*window, "secn"), QRect(306, 0, 194, 220));

    // The drag still stops where the right pane keeps its minimum, plus the drag's margin.
    auto* divider = window->FindRequiredPane<CPaneDivider>(LvFourCC("divr"));
    QTest::mousePress(divider->GetWidget(), Qt::LeftButton, {}, QPoint(3, 100));
    QTest::mouseMove(divider->GetWidget(), QPoint(1000, 100));
    QTest::mouseRelease(divider->GetWidget(), Qt::LeftButton, {}, QPoint(1000, 100));
    EXPECT_EQ(Frame(*window, "secn").width(), 60 + CPaneDivider::kDragMargin);
    EXPECT_EQ(Frame(*window, "secn").right(), 499);
    EXPECT_EQ(Frame(*window, "frst").right() + 1, Frame(*window, "divr").left());
}
