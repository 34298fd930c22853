// The zoom readout beside the frame fields, after each way a person changes the stage's zoom on
// the shown main window: Z and a drag on the stage, the mouse wheel over the stage, and the
// stage menu's Zoom to Fit and Zoom 100%. The readout gives the zoom the stage is drawn at,
// measured on the screen between the two sides of the stage's border.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CStageView.h"
#include "GLPaneWidget.h"
#include "LvMainToolbar.h"
#include "support_ContextMenu.h"
#include "support_DemoWindow.h"
#include "support_app.h"

// Named: the test programs are built in batches of sources, and other files have helpers of
// these names.
namespace stage_zoom_by_hand
{
// The stage's width as the screen shows it: the pixels between the left and right lines of its
// border, the columns with the most pixels of the border's grey.
int StageWidthOnScreen(QWidget* pane)
{
    const QImage shot = LvOnScreen(pane);
    std::vector<int> grey(static_cast<size_t>(shot.width()), 0);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            grey[static_cast<size_t>(x)] += shot.pixel(x, y) == qRgb(64, 64, 64) ? 1 : 0;
    const int most = *std::max_element(grey.begin(), grey.end());
    if (most < 20)
        return -1;
    int left = -1, right = -1;
    for (int x = 0; x < shot.width(); ++x)
        if (grey[static_cast<size_t>(x)] >= most / 2)
        {
            left = left < 0 ? x : left;
            right = x;
        }
    return right - left - 1;
}

class StageZoomByHand : public DemoWindowTest
{
protected:
    StageZoomByHand() : DemoWindowTest({.bShow = true, .bFrameZero = true}) {}

    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Small enough to show whole in the pane from 100 % down.
        ResizeStage(400, 300);
    }

    QWidget* Pane() { return stage->GetGLWidget(); }
    // Near the pane's bottom left corner, where the demo has nothing to pick.
    QPoint Corner() { return QPoint(16, Pane()->height() - 16); }

    int ReadoutPercent()
    {
        auto* label = qobject_cast<QLabel*>(mainWindow->FindPaneByID(kPaneZoom)->GetWidget());
        return label->text().remove('%').trimmed().toInt();
    }

    // Z, then a drag by dx on the stage: the keyboard is the stage's after a click on it.
    void ZoomDrag(int dx)
    {
        QTest::mouseClick(Pane(), Qt::LeftButton, {}, Corner());
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        QTest::keyClick(Pane()->window()->windowHandle(), Qt::Key_Z);
        const QPoint from = Corner() + QPoint(dx < 0 ? -dx : 0, 0);
        QTest::mousePress(Pane(), Qt::LeftButton, {}, from, 10);
        QTest::mouseMove(Pane(), from + QPoint(dx / 2, 0), 10);
        QTest::mouseMove(Pane(), from + QPoint(dx, 0), 10);
        QTest::mouseRelease(Pane(), Qt::LeftButton, {}, from + QPoint(dx, 0), 10);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }

    void Wheel(int notches) { LvTurnWheel(Pane(), QPoint(0, 120 * notches)); }
};
} // namespace stage_zoom_by_hand

using stage_zoom_by_hand::StageZoomByHand;

TEST_F(StageZoomByHand, ReadoutGivesTheZoomTheStageIsDrawnAt)
{
    using namespace stage_zoom_by_hand;
    const struct
    {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"Zoom to Fit from the stage menu",
         [&] { EXPECT_TRUE(ChooseFromStageMenu(LvFourCC("ztof")).bClicked); }},
        {"Z and a drag to the left", [&] { ZoomDrag(-90); }},
        {"the wheel turned up over the stage", [&] { Wheel(1); }},
        {"Z and a drag to the right", [&] { ZoomDrag(40); }},
        {"the wheel turned down twice", [&] { Wheel(-2); }},
        {"Zoom 100% from the stage menu",
         [&] { EXPECT_TRUE(ChooseFromStageMenu(LvFourCC("z100")).bClicked); }},
    };
    const int stageWidth = Model().m_nStageWidth;
    int lastWidth = StageWidthOnScreen(Pane());
    ASSERT_EQ(lastWidth, stageWidth) << "the stage starts at 100 %";
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        const int width = StageWidthOnScreen(Pane());
        ASSERT_GT(width, 0) << "the stage's border is not on the screen";
        EXPECT_NE(width, lastWidth) << "the zoom did not change";
        EXPECT_NEAR(ReadoutPercent(), 100.0 * width / stageWidth, 1.0);
        lastWidth = width;
    }
}
