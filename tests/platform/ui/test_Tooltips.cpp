// Tooltips on the fake tick clock: the delay, the quick show after a tip hid, clicks,
// inactive windows, placement on the screen, the drawn tip and the window's life.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>

#include "LTooltipAttachment.h"
#include "LWindow.h"
#include "UThemes.h"
#include "UTickClock.h"
#include "support_qt.h"

namespace
{
constexpr std::uint32_t kDelay = 60;

struct Tooltips : ::testing::Test
{
    Tooltips()
    {
        LTooltipAttachment::ResetHideTime();
        LPane::SetLastPaneMoused(nullptr);
        tipA = new LTooltipAttachment("Play the animation", kDelay);
        tipB = new LTooltipAttachment("Stop", kDelay);
        a.AddAttachment(tipA);
        b.AddAttachment(tipB);
        window.Select();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.GetWidget()));
    }
    ~Tooltips() override { LPane::SetLastPaneMoused(nullptr); }

    // One idle pass of the tracker with the mouse over a point of a pane (or elsewhere).
    void MouseAt(const LPane& pane, QPoint local = QPoint(5, 5))
    {
        Pass(pane.GetWidget()->mapToGlobal(local));
    }
    void Pass(QPoint global)
    {
        EventRecord ev;
        ev.where = global;
        ev.when = UTickClock::TickCount();
        tracker.SpendTime(ev);
    }
    static bool Shown() { return UTooltip::IsTooltipVisible(); }
    static std::string ShownText() { return Shown() ? UTooltip::GetWindow()->GetText() : std::string(); }

    FakeTickClock clock;
    LTooltipMouseTracker tracker;
    LWindow window{MakeSpec("wind", "", QRect(100, 100, 300, 120)), nullptr};
    LView a{MakeSpec("view", "panA", QRect(10, 10, 100, 30)), &window};
    LView b{MakeSpec("view", "panB", QRect(150, 10, 100, 30)), &window};
    LTooltipAttachment* tipA = nullptr;
    LTooltipAttachment* tipB = nullptr;
};
} // namespace

TEST_F(Tooltips, ShownOnceTheMouseRestedForTheDelay)
{
    MouseAt(a); // enters: the delay starts now
    EXPECT_TRUE(tipA->IsWaiting());
    clock.Advance(kDelay - 1);
    MouseAt(a);
    EXPECT_FALSE(Shown());
    clock.Advance(1);
    MouseAt(a);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(ShownText(), "Play the animation");
    EXPECT_TRUE(tipA->IsShowing());

    // Below the pane, 5 pixels in from its left edge.
    const QRect pane(a.GetWidget()->mapToGlobal(QPoint(0, 0)), a.GetFrameSize());
    const QPoint tip = UTooltip::GetWindow()->GetWidget()->pos();
    EXPECT_EQ(tip, QPoint(pane.left() + 5, pane.top() + pane.height() + 5));

    MouseAt(window, QPoint(290, 110)); // off the pane
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(tipA->IsWaiting());
    EXPECT_FALSE(tipA->IsShowing());
}

TEST_F(Tooltips, NextPaneShowsAtOnceOnlyWithin44TicksOfTheLastHide)
{
    const struct
    {
        double gap; // ticks between the first tip hiding and the mouse settling on the next pane
        bool quick;
    } cases[] = {{0, true}, {44, true}, {45, false}, {200, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gap);
        LTooltipAttachment::ResetHideTime();
        MouseAt(a);
        clock.Advance(kDelay);
        MouseAt(a);
        ASSERT_TRUE(Shown());
        MouseAt(window, QPoint(290, 110)); // A's tip hides by the mouse leaving
        clock.Advance(c.gap);
        MouseAt(b); // enters B
        MouseAt(b); // the next idle pass
        EXPECT_EQ(Shown(), c.quick);
        clock.Advance(kDelay);
        MouseAt(b);
        EXPECT_EQ(ShownText(), "Stop") << "after the delay in any case";
        MouseAt(window, QPoint(290, 110));
        clock.Advance(1000);
    }
}

TEST_F(Tooltips, ClickHidesTheTipUntilTheMouseLeavesAndDoesNotArmTheQuickShow)
{
    MouseAt(a);
    clock.Advance(kDelay);
    MouseAt(a);
    ASSERT_TRUE(Shown());
    QTest::mouseClick(a.GetWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(tipA->IsHiddenByClick());
    clock.Advance(10 * kDelay);
    MouseAt(a);
    EXPECT_FALSE(Shown()) << "not again while the mouse stays";

    MouseAt(b); // leaving A: a click-hidden tip does not count as a recent hide
    MouseAt(b);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(tipA->IsHiddenByClick());
    MouseAt(a); // back on A: the whole delay again
    MouseAt(a);
    EXPECT_FALSE(Shown());
    clock.Advance(kDelay);
    MouseAt(a);
    EXPECT_EQ(ShownText(), "Play the animation");
}

TEST_F(Tooltips, PaneOfAnInactiveWindowShowsNoTip)
{
    LWindow other(MakeSpec("wind", "", QRect(500, 100, 200, 100)), nullptr);
    MouseAt(a);
    clock.Advance(kDelay);
    MouseAt(a);
    ASSERT_TRUE(Shown());
    other.Select();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.GetWidget()));
    MouseAt(a);
    EXPECT_FALSE(Shown()) << "hidden when its window went to the back";
    clock.Advance(kDelay);
    MouseAt(a);
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(tipA->IsShowing()) << "stays marked until the mouse leaves";
}

// A tip left under a resting mouse goes after its ten seconds and when a dialog comes up over
// the program (also one that did not take the activation from the pane's window); either way it
// comes back only after the mouse has left the pane and rested on it again.
TEST_F(Tooltips, TipGoesAfterItsTimeAndWhenADialogComesUp)
{
    struct SCase
    {
        const char* name;
        bool bDialog;
    };
    for (const SCase c : {SCase{"ten seconds", false}, SCase{"a dialog", true}})
    {
        SCOPED_TRACE(c.name);
        LTooltipAttachment::ResetHideTime();
        MouseAt(a);
        clock.Advance(kDelay);
        MouseAt(a);
        ASSERT_TRUE(Shown());
        std::unique_ptr<QDialog> dialog;
        if (c.bDialog)
        {
            dialog = std::make_unique<QDialog>();
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setAttribute(Qt::WA_ShowWithoutActivating);
            dialog->setGeometry(600, 400, 120, 80);
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
            EXPECT_FALSE(Shown()) << "gone as the dialog opened, before any mouse event";
            // A desktop may leave the pane's window active under the dialog (it shares the
            // activation with its dialogs): the tip must go all the same.
            window.GetWidget()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.GetWidget()));
            ASSERT_TRUE(a.IsActive());
            MouseAt(a);
            EXPECT_FALSE(Shown()) << "hidden at the next pass under the dialog";
        }
        else
        {
            clock.Advance(LTooltipAttachment::kShowTicks - 1);
            MouseAt(a);
            EXPECT_TRUE(Shown()) << "not before its time";
            clock.Advance(1);
            MouseAt(a);
            EXPECT_FALSE(Shown()) << "after ten seconds";
        }
        clock.Advance(10 * LTooltipAttachment::kShowTicks);
        MouseAt(a);
        EXPECT_FALSE(Shown()) << "not again while the mouse stays";
        if (dialog)
        {
            // The dialog closed: its window is the active one again.
            dialog.reset();
            window.Select();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.GetWidget()));
        }
        MouseAt(window, QPoint(290, 110)); // off the pane
        if (!c.bDialog)
        {
            MouseAt(b);
            MouseAt(b);
            EXPECT_FALSE(Shown()) << "a tip gone with its time arms no quick show";
        }
        clock.Advance(1000);
        MouseAt(a);
        clock.Advance(kDelay);
        MouseAt(a);
        EXPECT_EQ(ShownText(), "Play the animation") << "back after the mouse left and rested again";
        MouseAt(window, QPoint(290, 110));
        clock.Advance(1000);
    }
}

TEST(TooltipPlacement, BelowThePaneUnlessTheScreenEdgeIsNear)
{
    const QRect screen(0, 0, 800, 600);
    const QSize tip(60, 17);
    const struct
    {
        const char* name;
        QRect pane;
        QPoint expected;
    } cases[] = {
        {"below, 5 in", QRect(100, 100, 40, 20), QPoint(105, 125)},
        {"near the bottom: above", QRect(100, 570, 40, 20), QPoint(105, 570 - 17 - 5)},
        {"near the right: ends at the screen edge", QRect(770, 100, 40, 20), QPoint(800 - 60, 125)},
        {"straddling x 0: starts at 0", QRect(-30, 100, 40, 20), QPoint(0, 125)},
        {"bottom right corner", QRect(780, 590, 20, 10), QPoint(740, 590 - 17 - 5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LTooltipWindow::PlaceTip(c.pane, tip, screen), c.expected) << c.name;
}

TEST_F(Tooltips, TipIsItsTextPlusMarginsDrawnWithTheColours)
{
    const RGBColor face{0xFFFF, 0xEEEE, 0x8888}, hi{0xFFFF, 0xFFFF, 0xFFFF}, lo{0x3333, 0x3333, 0x0000};
    const QRect frame(50, 50, 40, 20);
    UTooltip::ShowTooltip(frame, 0, "Loop playback", face, hi, lo);
    ASSERT_TRUE(Shown());
    QWidget* top = UTooltip::GetWindow()->GetWidget();
    const QSize text =
        QFontMetrics(QApplication::font()).boundingRect(QRect(), Qt::TextExpandTabs, "Loop playback").size();
    EXPECT_EQ(top->size(), QSize(text.width() + 9, text.height() + 3));

    const QImage img = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int r = img.width() - 1, b = img.height() - 1;
    const auto rgb = [](const RGBColor& c) { return LvQColor(c).rgb() & 0xFFFFFF; };
    const auto at = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };
    const struct
    {
        int x, y;
        RGBColor colour;
        const char* what;
    } pixels[] = {
        {0, 0, hi, "top left"},           {r - 1, 0, hi, "top row"},          {0, b - 1, hi, "left column"},
        {r, 0, face, "top right corner"}, {0, b, face, "bottom left corner"}, {1, b, lo, "bottom row"},
        {r, 1, lo, "right column"},       {r, b, lo, "bottom right"},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(at(p.x, p.y), rgb(p.colour)) << p.what;
    int inked = 0;
    for (int y = 2; y < b - 1; ++y)
        for (int x = 2; x < r - 1; ++x)
            inked += at(x, y) != rgb(face);
    EXPECT_GT(inked, 20) << "the text is drawn";
    UTooltip::HideTooltip();
}

TEST(TooltipLife, LastAttachmentClosesTheWindowAndAFailedSetUpTriesAgain)
{
    FakeTickClock clock;
    LWindow window(MakeSpec("wind", "", QRect(100, 300, 200, 100)), nullptr);
    LView pane(MakeSpec("view", "panC", QRect(10, 10, 100, 30)), &window);
    window.Select();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.GetWidget()));
    ASSERT_EQ(LTooltipAttachment::GetCounter(), 0) << "another test left a tooltip behind";
    auto* tip = new LTooltipAttachment("Record", 0);
    pane.AddAttachment(tip);
    EXPECT_EQ(LTooltipAttachment::GetCounter(), 1);

    int tries = 0;
    UTooltip::SetWindowMaker([&]() -> LTooltipWindow* {
        ++tries;
        throw std::runtime_error("no window");
    });
    const QRect frame(pane.GetWidget()->mapToGlobal(QPoint(0, 0)), pane.GetFrameSize());
    EXPECT_FALSE(UTooltip::InitTooltip());
    UTooltip::ShowTooltip(frame, 0, "Record", tooltip_DefaultFace, tooltip_DefaultHighlight,
                          tooltip_DefaultShadow);
    EXPECT_EQ(UTooltip::GetWindow(), nullptr);
    EXPECT_EQ(tries, 2) << "every request tries again";
    EXPECT_TRUE(UTooltip::GetTooltipState()) << "tooltips stay wanted";
    UTooltip::SetWindowMaker({});

    tip->Execute(msg_MouseEntered, nullptr);
    tip->Execute(msg_MouseWithin, nullptr); // delay 0
    ASSERT_NE(UTooltip::GetWindow(), nullptr);
    EXPECT_TRUE(UTooltip::IsTooltipVisible());
    delete tip; // the last one: the window goes
    EXPECT_EQ(UTooltip::GetWindow(), nullptr);
    EXPECT_EQ(LTooltipAttachment::GetCounter(), 0);
}
