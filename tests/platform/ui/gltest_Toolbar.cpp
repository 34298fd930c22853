// A toolbar with one button in each state, and the tip of the hovered one, captured from
// the display into "toolbar_screenshot.png" for a person to look at; the checks here only
// make sure each state is drawn as it should be.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include "CPaneDivider.h"
#include "LControls.h"
#include "LToolbarButton.h"
#include "LTooltipAttachment.h"
#include "LWindow.h"
#include "UPictures.h"
#include "UReanimator.h"
#include "UThemes.h"
#include "support_qt.h"

namespace
{
constexpr ResIDT kToolbarWindowID = 9402;
constexpr int kButton = 36;

enum class Glyph
{
    Play,
    Stop,
    Record,
    Loop,
    Output,
    Move,
    Grid
};

// Toolbar icons are drawn here, not shipped: 24 x 24, one glyph in one colour.
QImage Icon(Glyph glyph, QColor colour)
{
    QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2.5));
    p.setBrush(colour);
    switch (glyph)
    {
    case Glyph::Play:
        p.drawPolygon(QPolygonF({QPointF(7, 4), QPointF(20, 12), QPointF(7, 20)}));
        break;
    case Glyph::Stop:
        p.drawRect(QRectF(6, 6, 12, 12));
        break;
    case Glyph::Record:
        p.drawEllipse(QPointF(12, 12), 7, 7);
        break;
    case Glyph::Loop:
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(4, 5, 16, 14), 30 * 16, 300 * 16);
        p.setBrush(colour);
        p.drawPolygon(QPolygonF({QPointF(17, 2), QPointF(22, 8), QPointF(15, 9)}));
        break;
    case Glyph::Output:
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4, 6, 16, 12));
        p.drawLine(QPointF(9, 6), QPointF(9, 18));
        p.drawLine(QPointF(15, 6), QPointF(15, 18));
        break;
    case Glyph::Move:
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    case Glyph::Grid:
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                p.drawRect(QRectF(5 + 6 * i, 5 + 6 * j, 2, 2));
        break;
    }
    return img;
}

struct SButton
{
    const char* id;
    const char* label;
    Glyph glyph;
    bool flat;
};

// Normal, hover, pushed, toggled on, value on, flat, flat under the mouse.
constexpr SButton BUTTONS[] = {
    {"nrml", "normal", Glyph::Play, false},    {"hovr", "hover", Glyph::Stop, false},
    {"push", "pushed", Glyph::Record, false},  {"togl", "toggle on", Glyph::Loop, false},
    {"valu", "value 1", Glyph::Output, false}, {"flat", "flat", Glyph::Move, true},
    {"flho", "flat hover", Glyph::Grid, true},
};

ResIDT IconID(std::size_t button, int kind)
{
    return static_cast<ResIDT>(9700 + 3 * button + kind);
}

SPaneSpec ToolbarLayout()
{
    SPaneSpec w = MakeSpec("wind", "", QRect(40, 40, 7 * 76 + 16, 230), "Toolbar");
    for (std::size_t i = 0; i < std::size(BUTTONS); ++i)
    {
        const int x = 8 + static_cast<int>(i) * 76 + (76 - kButton) / 2;
        SPaneSpec b = MakeSpec("Btol", BUTTONS[i].id, QRect(x, 8, kButton, kButton));
        b.nMessage = static_cast<MessageT>(LvFourCCFromString(BUTTONS[i].id));
        b.nMax = 1;
        b.arrValues = {IconID(i, 0), IconID(i, 1), IconID(i, 2), BUTTONS[i].flat ? 1 : 0, 0};
        SPaneSpec tip = MakeSpec("Tatc", "", QRect(), std::string("Button ") + BUTTONS[i].label);
        tip.nValue = 30;
        b.arrAttachments.push_back(tip);
        w.arrSubPanes.push_back(b);
        SPaneSpec label =
            MakeSpec("stxt", "", QRect(8 + static_cast<int>(i) * 76, 48, 76, 18), BUTTONS[i].label);
        w.arrSubPanes.push_back(label);
    }
    // Two panes under the toolbar with a divider between them.
    w.arrSubPanes.push_back(MakeSpec("view", "left", QRect(8, 110, 250, 110)));
    SPaneSpec divider = MakeSpec("pDiv", "divr", QRect(258, 110, 7, 110));
    divider.arrValues = {CPaneDivider::kDefaultCursor, static_cast<std::int32_t>(LvFourCC("left")),
                         static_cast<std::int32_t>(LvFourCC("rght")), 40, 40};
    w.arrSubPanes.push_back(divider);
    w.arrSubPanes.push_back(MakeSpec("view", "rght", QRect(265, 110, 275, 110)));
    return w;
}

QRgb Px(const QImage& img, QPoint pt)
{
    return img.pixel(pt) & 0xFFFFFF;
}
} // namespace

TEST(ToolbarScreenshot, EachButtonStateIsDrawn)
{
    for (std::size_t i = 0; i < std::size(BUTTONS); ++i)
    {
        UPictures::Register(IconID(i, 0), Icon(BUTTONS[i].glyph, QColor(60, 60, 60)));
        UPictures::Register(IconID(i, 1), Icon(BUTTONS[i].glyph, QColor(20, 20, 20)));
        UPictures::Register(IconID(i, 2), Icon(BUTTONS[i].glyph, QColor(30, 110, 220)));
    }
    UReanimator::RegisterLayout(kToolbarWindowID, ToolbarLayout);
    FakeTickClock clock;
    std::unique_ptr<LWindow> window(LWindow::CreateWindow(kToolbarWindowID, nullptr));
    const auto button = [&](const char* id) {
        return window->FindRequiredPane<LToolbarButton>(LvFourCCFromString(id));
    };
    // The tip and the bevels are drawn only in the active window, and another program on the
    // same display takes the X focus whenever it raises a window of its own, at times for
    // longer than a test can wait to get it back. So the window is made Qt's active one right
    // before each step that reads it: until the next event turn nothing takes that away.
    const auto activate = [&] {
        QApplication::setActiveWindow(window->GetWidget());
        return window->GetWidget()->isActiveWindow();
    };
    window->Select();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->GetWidget()));
    ASSERT_TRUE(activate());

    button("push")->SetPushed(true);
    button("togl")->SetToggle(true);
    button("togl")->SimulateHotSpotClick();
    button("valu")->SetValue(1);
    button("flho")->MouseEnter(QPoint(), EventRecord{});

    // The hovered button's tip, through the tooltip tracker and its delay.
    LPane::SetLastPaneMoused(nullptr);
    LTooltipMouseTracker tracker;
    EventRecord ev;
    ev.where = button("hovr")->GetWidget()->mapToGlobal(QPoint(10, 10));
    // The pane under the pointer is found in the display's real stacking, where a window of a
    // test running beside this one may lie over the button for a moment: the pointer is then
    // over that window, and the tip waits until the button is uncovered.
    for (int tries = 0; tries < 50 && !UTooltip::IsTooltipVisible(); ++tries)
    {
        window->GetWidget()->raise();
        ASSERT_TRUE(activate());
        tracker.SpendTime(ev);
        clock.Advance(30);
        tracker.SpendTime(ev);
        if (!UTooltip::IsTooltipVisible())
            QTest::qWait(20);
    }
    ASSERT_TRUE(UTooltip::IsTooltipVisible());
    EXPECT_TRUE(button("hovr")->IsMouseInside());
    for (auto* p : {"push", "togl", "valu", "flho", "hovr"})
        button(p)->Refresh();
    QTest::qWait(300);

    ASSERT_TRUE(activate());
    QImage shot = window->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    {
        // The tip is a window of its own: put it where it sits on the screen.
        QWidget* tip = UTooltip::GetWindow()->GetWidget();
        QPainter p(&shot);
        p.drawImage(window->GetWidget()->mapFromGlobal(tip->pos()), tip->grab().toImage());
    }
    const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
    const QString path = QString::fromUtf8(dir != nullptr ? dir : ".") + "/toolbar_screenshot.png";
    ASSERT_TRUE(shot.save(path)) << path.toStdString();

    const QPoint content = window->GetContentWidget()->mapTo(window->GetWidget(), QPoint());
    const auto origin = [&](const char* id) { return button(id)->CalcPortFrameRect().topLeft() + content; };
    const QRgb fill = UThemes::GetBrushColor(kThemeBrushStaticAreaFill).rgb() & 0xFFFFFF;
    const QRgb ring0 = UThemes::GetBrushColor(kThemeBrushButtonActiveLightShadow).rgb() & 0xFFFFFF;
    const QRgb pressed = UThemes::GetBrushColor(kThemeBrushButtonFacePressed).rgb() & 0xFFFFFF;
    EXPECT_EQ(Px(shot, origin("nrml") + QPoint(0, 10)), ring0) << "raised buttons have a bevel";
    EXPECT_EQ(Px(shot, origin("flat") + QPoint(0, 10)), fill) << "a flat button has none";
    EXPECT_EQ(Px(shot, origin("flho") + QPoint(0, 10)), ring0) << "until the mouse is over it";
    for (const char* id : {"push", "togl", "valu"})
        EXPECT_EQ(Px(shot, origin(id) + QPoint(3, 3)), pressed) << id << " is drawn pushed";
    EXPECT_EQ(Px(shot, origin("nrml") + QPoint(3, 3)),
              UThemes::GetBrushColor(kThemeBrushButtonActiveLightHighlight).rgb() & 0xFFFFFF);
    EXPECT_TRUE(button("togl")->IsPushed());
}
