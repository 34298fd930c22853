// A small window with a few controls and an OpenGL pane, rendered on the display and
// compared loosely: the controls are drawn, and the pane shows what DrawGL drew. The window
// renders itself into the picture, so other windows on the same display cannot cover it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include <QTest>

#include <GL/gl.h>

#include "GLView.h"
#include "LControls.h"
#include "LWindow.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "support_qt.h"

namespace
{
constexpr ResIDT kShotWindowID = 9401;

// A dark stage with a soft orange spot made of a fan of triangles.
struct SpotView : GLView
{
    explicit SpotView(const SPaneSpec& spec) : GLView(spec) {}
    void DrawGL() override
    {
        glClearColor(0.05f, 0.05f, 0.15f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_TRIANGLE_FAN);
        glColor3f(1.0f, 0.6f, 0.1f);
        glVertex2f(static_cast<float>(m_nCenterX), static_cast<float>(m_nCenterY));
        glColor3f(0.05f, 0.05f, 0.15f);
        for (int i = 0; i <= 36; ++i)
        {
            const float a = static_cast<float>(i) * 3.14159265f / 18.0f;
            glVertex2f(m_nCenterX + 60.0f * std::cos(a), m_nCenterY + 60.0f * std::sin(a));
        }
        glEnd();
    }
};

SPaneSpec ShotLayout()
{
    SPaneSpec w = MakeSpec("wind", "", QRect(60, 60, 460, 240), "Lumivora");
    w.arrSubPanes.push_back(MakeSpec("stxt", "txfr", QRect(12, 12, 200, 20), "Frame 1 of 100"));
    w.arrSubPanes.push_back(MakeSpec("push", "play", QRect(12, 40, 90, 28), "Play"));
    SPaneSpec loop = MakeSpec("cbox", "chlp", QRect(12, 78, 120, 22), "Loop");
    loop.nValue = 1;
    w.arrSubPanes.push_back(loop);
    SPaneSpec popup = MakeSpec("popb", "stls", QRect(12, 108, 180, 26));
    popup.arrItems = {"QuickTime Movie", "PNG", "Targa"};
    popup.nValue = 2;
    w.arrSubPanes.push_back(popup);
    SPaneSpec slider = MakeSpec("slid", "slbn", QRect(12, 146, 180, 24));
    slider.nMax = 30;
    slider.nValue = 20;
    w.arrSubPanes.push_back(slider);
    w.arrSubPanes.push_back(MakeSpec("spot", "mid1", QRect(230, 12, 218, 216), "RGBA DOUBLEBUFFER"));
    return w;
}

int Distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}
} // namespace

TEST(Screenshot, WindowWithControlsAndGLPaneIsDrawn)
{
    URegistrar::RegisterClass<SpotView>(LvFourCC("spot"));
    UReanimator::RegisterLayout(kShotWindowID, ShotLayout);
    std::unique_ptr<LWindow> window(LWindow::CreateWindow(kShotWindowID, nullptr));
    auto* spot = window->FindRequiredPane<SpotView>(LvFourCC("mid1"));
    window->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->GetWidget()));
    ASSERT_TRUE(WaitedFor([&] { return spot->m_bContextReady; }, "the GL pane's context"));
    QTest::qWait(300); // let the compositor put the pane's frame on screen

    const QImage shot = window->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
    const QString path = QString::fromUtf8(dir != nullptr ? dir : ".") + "/ui_screenshot.png";
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
    ASSERT_FALSE(shot.isNull());

    // Not blank: the controls bring many colours.
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y) & 0xFFFFFF);
    EXPECT_GT(colours.size(), 20u) << "see " << path.toStdString();

    // The pane: orange at its centre, the dark clear colour in its corner.
    const QRect pane = spot->CalcPortFrameRect().translated(
        window->GetContentWidget()->mapTo(window->GetWidget(), QPoint()));
    const QRgb centre = shot.pixel(pane.center());
    const QRgb corner = shot.pixel(pane.topLeft() + QPoint(4, 4));
    EXPECT_LT(Distance(centre, qRgb(255, 153, 26)), 40) << std::hex << centre;
    EXPECT_LT(Distance(corner, qRgb(13, 13, 38)), 30) << std::hex << corner;

    // The controls: the Play button's area is not one flat colour.
    const QRect play = window->FindRequiredPane(LvFourCC("play"))
                           ->CalcPortFrameRect()
                           .translated(window->GetContentWidget()->mapTo(window->GetWidget(), QPoint()));
    std::set<QRgb> buttonColours;
    for (int y = play.top(); y <= play.bottom(); ++y)
        for (int x = play.left(); x <= play.right(); ++x)
            buttonColours.insert(shot.pixel(x, y) & 0xFFFFFF);
    EXPECT_GT(buttonColours.size(), 3u);
}
