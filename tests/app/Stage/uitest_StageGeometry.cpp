// Where the stage sits in its pane, and the pacing of playback, without a window.
#include <gtest/gtest.h>

#include <random>

#include "CStageView.h"

TEST(StageGeometry, RectangleAndScissorTable)
{
    const struct
    {
        int viewW, viewH, stageW, stageH;
        float zoom, scrollX, scrollY;
        int centerX, centerY, halfH, left, top, right, bottom;
        int sx, sy, sw, sh;
    } cases[] = {
        // A 640 x 480 pane at zoom 1 with a 320 x 240 stage: the stage's rows start half its
        // height above the centre, as its columns start half its width left of it.
        {640, 480, 320, 240, 1.0f, 0, 0, 320, 240, 120, 160, 120, 480, 360, 160, 120, 320, 240},
        // Odd view height: the centre truncates and the box, counted from the view's bottom
        // edge, starts a row higher up from it.
        {640, 481, 320, 240, 1.0f, 0, 0, 320, 240, 120, 160, 120, 480, 360, 160, 121, 320, 240},
        // Odd stage height: half 120; the extra row lies below the centre, as the extra
        // column of an odd width lies right of it, so the top stays where an even height's is.
        {640, 480, 320, 241, 1.0f, 0, 0, 320, 240, 120, 160, 120, 480, 361, 160, 119, 320, 241},
        // Zoom 2: the pane shows a 320 x 240 view that the stage fills.
        {320, 240, 320, 240, 2.0f, 0, 0, 160, 120, 120, 0, 0, 320, 240, 0, 0, 640, 480},
        // Scrolled: the box moves left by scroll x times the zoom and up by scroll y times it.
        {320, 240, 320, 240, 2.0f, 10, 5, 160, 120, 120, 0, 0, 320, 240, -20, 10, 640, 480},
    };
    for (const auto& c : cases)
    {
        const SStageGeometry g =
            SStageGeometry::Compute(c.viewW, c.viewH, c.stageW, c.stageH, c.zoom, c.scrollX, c.scrollY);
        SCOPED_TRACE(testing::Message()
                     << c.viewW << "x" << c.viewH << " stage " << c.stageW << "x" << c.stageH << " zoom "
                     << c.zoom << " scroll " << c.scrollX << "," << c.scrollY);
        EXPECT_EQ(g.nCenterX, c.centerX);
        EXPECT_EQ(g.nCenterY, c.centerY);
        EXPECT_EQ(g.nHalfStageHeight, c.halfH);
        EXPECT_EQ(g.nStageLeft, c.left);
        EXPECT_EQ(g.nStageTop, c.top);
        EXPECT_EQ(g.nStageRight, c.right);
        EXPECT_EQ(g.nStageBottom, c.bottom);
        EXPECT_EQ(g.nScissorX, c.sx);
        EXPECT_EQ(g.nScissorY, c.sy);
        EXPECT_EQ(g.nScissorWidth, c.sw);
        EXPECT_EQ(g.nScissorHeight, c.sh);
    }
    // The scissor box is in device pixels.
    const SStageGeometry hi = SStageGeometry::Compute(640, 480, 320, 240, 1.0f, 0, 0, 2.0f);
    EXPECT_EQ(hi.nScissorX, 320);
    EXPECT_EQ(hi.nScissorY, 240);
    EXPECT_EQ(hi.nScissorWidth, 640);
}

TEST(StageTickGate, WholeTicksWithHalfATickOfSlack)
{
    // 30 and 25 fps both wait 2 ticks (60 / fps, whole).
    for (int fps : {30, 25})
    {
        EXPECT_FALSE(CStageView::PassesTickGate(101.0, 100.0, fps)) << fps;
        EXPECT_TRUE(CStageView::PassesTickGate(102.0, 100.0, fps)) << fps;
        EXPECT_TRUE(CStageView::PassesTickGate(101.6, 100.0, fps)) << "a little early still draws";
        EXPECT_FALSE(CStageView::PassesTickGate(101.4, 100.0, fps));
    }
    EXPECT_TRUE(CStageView::PassesTickGate(101.0, 100.0, 60));
    EXPECT_TRUE(CStageView::PassesTickGate(60.0, 0.0, 0)) << "a frame rate of 0 counts as 1";
}

TEST(StageTickGate, JitteryTimerLosesNoFrame)
{
    // The timer fires every 1 / fps seconds give or take 4 ms; every call draws.
    for (int fps : {30, 25})
    {
        std::mt19937 rng(static_cast<unsigned>(fps));
        std::uniform_real_distribution<double> jitter(-0.24, 0.24);
        const double interval = 60.0 / fps;
        double last = 0;
        int drawn = 0;
        for (int i = 1; i <= 300; ++i)
        {
            const double now = i * interval + jitter(rng);
            if (CStageView::PassesTickGate(now, last, fps))
            {
                last = now;
                ++drawn;
            }
        }
        EXPECT_EQ(drawn, 300) << fps;
    }
}
