// Toolbar buttons: commands on release, toggles, hover redraws, the bevel and the icons.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include "LToolbarButton.h"
#include "LWindow.h"
#include "UPictures.h"
#include "UThemes.h"
#include "support_qt.h"

namespace
{
constexpr ResIDT kNormalIcon = 9501;
constexpr ResIDT kPushedIcon = 9502;
constexpr ResIDT kOverIcon = 9503;
constexpr MessageT cmd_Play = static_cast<MessageT>(LvFourCC("play"));
// Each icon is one solid colour, so a single sampled pixel tells which icon was drawn. The values
// carry no alpha, which is why the pixel helpers mask to 24 bits.
constexpr QRgb kNormalRgb = 0x2060C0, kPushedRgb = 0xC03020, kOverRgb = 0x30B040;

QImage Solid(QRgb rgb, int size = 16)
{
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(rgb);
    return img;
}

// Counts how often the button is drawn.
struct CountingButton : LToolbarButton
{
    using LToolbarButton::LToolbarButton;
    // Counts first and then draws as usual. Grabbing the widget also draws it, so a test that
    // counts must not sample pixels in between.
    void DrawSelf(QPainter& painter) override
    {
        ++nDraws;
        LToolbarButton::DrawSelf(painter);
    }
    int nDraws = 0;
};

SPaneSpec ButtonSpec(ResIDT over, bool flat)
{
    SPaneSpec s = MakeSpec("Btol", "play", QRect(10, 10, 32, 32));
    s.nMessage = cmd_Play;
    // The order matters: normal, pushed and hover icon, then the flat flag as 1 or 0.
    s.arrValues = {kNormalIcon, kPushedIcon, over, flat ? 1 : 0, 0};
    return s;
}

// Registers the three icons for the length of one test and shows an active window. Buttons made by
// Make are held by the test body, so they go before the window and the log they refer to.
struct ToolbarButtons : ::testing::Test
{
    ToolbarButtons()
    {
        UPictures::Register(kNormalIcon, Solid(kNormalRgb));
        UPictures::Register(kPushedIcon, Solid(kPushedRgb));
        UPictures::Register(kOverIcon, Solid(kOverRgb));
        window.Select();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.GetWidget()));
    }
    ~ToolbarButtons() override
    {
        for (ResIDT id : {kNormalIcon, kPushedIcon, kOverIcon})
            UPictures::Unregister(id);
    }

    // Passing kNormalIcon as the hover icon gives a button whose icon does not change under the
    // mouse.
    std::unique_ptr<CountingButton> Make(ResIDT over = kOverIcon, bool flat = false)
    {
        auto b = std::make_unique<CountingButton>(ButtonSpec(over, flat), &window);
        b->AddListener(&log);
        return b;
    }
    // Renders the pane afresh on each call and reads one point in its own coordinates, so
    // overlapping panes do not disturb the result. RGB32 pixels come back with alpha 0xFF, which
    // the mask removes.
    static QRgb At(LPane& pane, QPoint pt)
    {
        return pane.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(pt) & 0xFFFFFF;
    }
    static QRgb Brush(ThemeBrush brush) { return UThemes::GetBrushColor(brush).rgb() & 0xFFFFFF; }

    LWindow window{MakeSpec("wind", "", QRect(100, 100, 300, 80)), nullptr};
    MessageLog log;
};
} // namespace

TEST_F(ToolbarButtons, DragOutAndReleaseSendsTheCommandOnceAndLooksNormalAgain)
{
    auto button = Make();
    QWidget* w = button->GetWidget();
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_TRUE(button->IsPushed());
    // The button is 32 pixels wide, so x 60 is outside it and x 16 is its middle.
    QTest::mouseMove(w, QPoint(60, 16));
    EXPECT_FALSE(button->IsPushed()) << "out of the button while held";
    QTest::mouseMove(w, QPoint(16, 16));
    EXPECT_TRUE(button->IsPushed()) << "back in";
    QTest::mouseMove(w, QPoint(60, 16));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(60, 16));
    // A release outside still sends the command; leaving the button only changes its look. The
    // drags in and out add no further commands.
    EXPECT_EQ(log.m_arrHeard, std::vector<MessageT>{cmd_Play});
    EXPECT_FALSE(button->IsPushed());
    EXPECT_EQ(At(*button, QPoint(16, 16)), kNormalRgb);

    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(log.Count(cmd_Play), 2u);
    EXPECT_FALSE(button->IsPushed());
}

TEST_F(ToolbarButtons, ToggleFlipsOnPressAndKeepsThatAfterTheRelease)
{
    // Both starting states run, so the flip is checked in each direction; the shared log ends with
    // two commands, one per round.
    for (bool startPushed : {false, true})
    {
        SCOPED_TRACE(startPushed);
        auto button = Make();
        button->SetToggle(true);
        button->SetPushed(startPushed);
        QTest::mousePress(button->GetWidget(), Qt::LeftButton, {}, QPoint(16, 16));
        EXPECT_EQ(button->IsPushed(), !startPushed) << "while the mouse is down over it";
        QTest::mouseRelease(button->GetWidget(), Qt::LeftButton, {}, QPoint(16, 16));
        EXPECT_EQ(button->IsPushed(), !startPushed) << "after the release";
        // Point 17,17 lies inside the icon in both looks, at 8 to 23 when normal and at 9 to 24
        // when pushed.
        EXPECT_EQ(At(*button, QPoint(17, 17)), startPushed ? kNormalRgb : kPushedRgb);
    }
    EXPECT_EQ(log.Count(cmd_Play), 2u);
}

TEST_F(ToolbarButtons, HoverRedrawsOnlyWhenItChangesTheLook)
{
    // A different hover icon costs one redraw. With the same icon a raised button looks no
    // different and needs none, but a flat one must still draw its bevel.
    const struct
    {
        ResIDT over;
        bool flat;
        int drawsOnEnter;
    } cases[] = {{kOverIcon, false, 1}, {kNormalIcon, false, 0}, {kNormalIcon, true, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flat);
        auto button = Make(c.over, c.flat);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.GetWidget()));
        // Drops the draws made while the button came up, so that only hover redraws count.
        button->nDraws = 0;
        button->MouseEnter(QPoint(), EventRecord{});
        button->MouseEnter(QPoint(), EventRecord{}); // already inside: nothing
        // No events are processed after MouseEnter, so the redraw has to happen within the call
        // itself.
        EXPECT_EQ(button->nDraws, c.drawsOnEnter);
        EXPECT_TRUE(button->IsMouseInside());
        button->MouseLeave();
        // Leaving costs as much as entering: a total of 2 where entering drew once, and 0 where it
        // drew nothing.
        EXPECT_EQ(button->nDraws, 2 * c.drawsOnEnter);
    }
}

TEST_F(ToolbarButtons, FlatButtonShowsItsBevelOnlyUnderTheMouseInAnActiveWindow)
{
    auto flat = Make(kOverIcon, true);
    auto raised = Make(kOverIcon, false);
    const QRgb fill = Brush(kThemeBrushStaticAreaFill);
    const QRgb ring0 = Brush(kThemeBrushButtonActiveLightShadow);
    // Point 5,0 is on the outermost ring at the top: plain fill means no bevel, light shadow means
    // there is one.
    EXPECT_EQ(At(*flat, QPoint(5, 0)), fill);
    EXPECT_EQ(At(*raised, QPoint(5, 0)), ring0);
    flat->MouseEnter(QPoint(), EventRecord{});
    EXPECT_EQ(At(*flat, QPoint(5, 0)), ring0);
    EXPECT_EQ(At(*flat, QPoint(16, 16)), kOverRgb);

    // Takes the activation without sending MouseLeave to the flat button, so the mouse still
    // counts as inside it.
    LWindow other(MakeSpec("wind", "", QRect(500, 100, 100, 80)), nullptr);
    other.Select();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.GetWidget()));
    EXPECT_FALSE(flat->IsActive());
    EXPECT_EQ(At(*flat, QPoint(5, 0)), fill) << "inactive: no bevel even with the mouse inside";
    EXPECT_NE(At(*flat, QPoint(16, 16)), kOverRgb) << "the normal icon, dimmed";

    // A click in an inactive window does nothing.
    QTest::mouseClick(raised->GetWidget(), Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_TRUE(log.m_arrHeard.empty());
    EXPECT_FALSE(raised->IsPushed());
}

TEST_F(ToolbarButtons, BevelRingsAndPushedLook)
{
    auto button = Make();
    // Ring n lies n pixels in from the edge, at n on the left and top and at 31 - n on the right
    // and bottom: 5,29 is ring 2 at the bottom. The corners 31,0 and 0,31 of ring 0 take the right
    // and bottom colour.
    const struct
    {
        QPoint pt;
        ThemeBrush brush;
    } normal[] = {
        {{0, 5}, kThemeBrushButtonActiveLightShadow},     {{31, 5}, kThemeBrushButtonActiveLightHighlight},
        {{31, 0}, kThemeBrushButtonActiveLightHighlight}, {{0, 31}, kThemeBrushButtonActiveLightHighlight},
        {{1, 5}, kThemeBrushButtonFrameActive},           {{30, 5}, kThemeBrushButtonFrameActive},
        {{2, 5}, kThemeBrushButtonActiveDarkHighlight},   {{5, 29}, kThemeBrushButtonActiveDarkShadow},
        {{3, 5}, kThemeBrushButtonActiveLightHighlight},  {{28, 5}, kThemeBrushButtonActiveLightShadow},
    };
    for (const auto& p : normal)
        EXPECT_EQ(At(*button, p.pt), Brush(p.brush)) << p.pt.x() << "," << p.pt.y();
    EXPECT_EQ(At(*button, QPoint(8, 8)), kNormalRgb) << "a 16 pixel icon centred in 32";

    // A non-zero value draws the button pushed whatever its pushed flag says.
    button->SetMaxValue(1);
    button->SetValue(1);
    EXPECT_FALSE(button->IsPushed());
    EXPECT_EQ(At(*button, QPoint(2, 5)), Brush(kThemeBrushButtonFacePressed));
    EXPECT_EQ(At(*button, QPoint(8, 8)), Brush(kThemeBrushButtonFacePressed)) << "the icon moved one pixel";
    // The pushed icon covers 9 to 24 in both directions; these two samples are its opposite
    // corners.
    EXPECT_EQ(At(*button, QPoint(9, 9)), kPushedRgb);
    EXPECT_EQ(At(*button, QPoint(24, 24)), kPushedRgb);

    // A missing icon leaves the bevel and no icon.
    button->SetValue(0);
    button->SetNormalIconID(9599, true);
    EXPECT_EQ(At(*button, QPoint(16, 16)), Brush(kThemeBrushStaticAreaFill));
    EXPECT_EQ(At(*button, QPoint(0, 5)), Brush(kThemeBrushButtonActiveLightShadow));
}

TEST(ToolbarButtonIcons, IconIsCentredWithOffsetsTruncatedTowardZero)
{
    // In the second row (25 - 16) / 2 is 4.5, cut to 4, which gives x 10 + 4 = 14. In the third
    // the icon is larger than its frame: (10 - 13) / 2 is -1.5 and becomes -1, where rounding down
    // would give -2.
    const struct
    {
        QRect frame;
        QSize icon;
        QPoint topLeft;
    } cases[] = {
        {QRect(0, 0, 32, 32), QSize(16, 16), QPoint(8, 8)},
        {QRect(10, 20, 25, 24), QSize(16, 16), QPoint(14, 24)},
        {QRect(0, 0, 10, 10), QSize(13, 13), QPoint(-1, -1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LToolbarButton::GetIconRect(c.frame, c.icon), QRect(c.topLeft, c.icon));
}
