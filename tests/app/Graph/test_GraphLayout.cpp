// The graph editor's axes without a window: transforms per zoom level, the scroll rules of
// both bars, bringing the first key into view, the value bar's room and the frame line's
// paging.
#include <gtest/gtest.h>

#include "CGraphLayout.h"

namespace
{
// A 600 x 316 pane: a plot 300 high (584 wide while the value bar shows).
CGraphLayout MakeLayout(int code = 0, bool bKeys = true)
{
    CGraphLayout L;
    L.SetPaneSize(600, 316);
    L.SetShown(code, bKeys);
    L.ComputeLayout();
    return L;
}

void Zoom(CGraphLayout& L, int x, int y)
{
    L.m_nXZoomLevel = x;
    L.m_nYZoomLevel = y;
    L.AfterZoom();
    L.ComputeLayout();
}
} // namespace

TEST(GraphLayout, TransformsPerZoomLevel)
{
    const struct
    {
        int level, frame, x, backFrame;
    } cases[] = {
        {0, 10, 250, 10},  {1, 10, 74, 10},  {2, 10, 52, 10},   {3, 10, 41, 10},
        {4, 100, 85, 100}, {5, 100, 57, 98}, {6, 100, 41, 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        CGraphLayout L = MakeLayout();
        Zoom(L, c.level, c.level);
        EXPECT_EQ(L.m_nFrameStep, CGraphLayout::FRAME_STEP[c.level]);
        EXPECT_EQ(L.FrameToX(c.frame), c.x);
        // In single precision 22 / 2.2f is exactly 10; double would give 9.
        EXPECT_EQ(L.XToFrame(c.x), c.backFrame);
    }
    CGraphLayout L = MakeLayout();
    EXPECT_EQ(L.FrameToX(10), 52);
    EXPECT_EQ(L.XToFrame(52), 10);
    EXPECT_EQ(L.ValueToY(0), L.m_nOriginY);
    EXPECT_EQ(L.ValueToY(100), L.m_nOriginY - 130);
    EXPECT_FLOAT_EQ(L.YToValue(L.m_nOriginY - 130, 100.0f), 1.0f);
    EXPECT_EQ(L.SliderValueToY(3.0f, 0, 0.2f), L.m_nOriginY - 19);
    EXPECT_EQ(L.SliderValueToY(3.0f, -1, 0.2f), L.m_nOriginY + 0);
    EXPECT_FLOAT_EQ(L.YToSliderValue(L.m_nOriginY - 26, 0.2f), 4.0f);
    // Frame 0 sits at the axis start, frame k at k + 1.
    EXPECT_EQ(L.KeyFrameToX(0), 30);
    EXPECT_EQ(L.KeyFrameToX(1), L.FrameToX(2));
}

TEST(GraphLayout, LifeAxisAndNarrowPane)
{
    CGraphLayout L = MakeLayout(122);
    EXPECT_EQ(L.m_nGraphMode, 4);
    EXPECT_EQ(L.PosToX(0.0f), 30);
    EXPECT_EQ(L.PosToX(1.0f), L.m_nWidth - 10);
    EXPECT_FLOAT_EQ(L.XToPos(L.m_nWidth - 10), 1.0f);
    // A plot narrower than its margins counts as one pixel, never a division by 0 or less.
    L.SetPaneSize(20, 316);
    EXPECT_FLOAT_EQ(L.XToPos(31), 1.0f);
}

TEST(GraphLayout, FrameBarParts)
{
    CGraphLayout L = MakeLayout();
    const int span = L.m_nFrameSpan;
    ASSERT_GT(span, 0);
    EXPECT_EQ(L.OnHScroll(CGraphLayout::kPartUp, 0), CGraphLayout::EBarUpdate::kValue);
    EXPECT_EQ(L.m_nFirstFrame, 0);
    L.OnHScroll(CGraphLayout::kPartDown, 0);
    EXPECT_EQ(L.m_nFirstFrame, 10);
    L.OnHScroll(CGraphLayout::kPartPageUp, 0);
    EXPECT_EQ(L.m_nFirstFrame, 0);
    // Paging right has no bound.
    for (int i = 0; i < 10; ++i)
        L.OnHScroll(CGraphLayout::kPartPageDown, 0);
    EXPECT_EQ(L.m_nFirstFrame, 10 * span);
    EXPECT_GT(L.m_nFirstFrame, L.m_nMaxFrame);
    // The right arrow past the end grows the range by one step each time.
    CGraphLayout R = MakeLayout();
    R.m_nFirstFrame = R.m_nMaxFrame - R.m_nFrameSpan;
    const int max = R.m_nMaxFrame;
    EXPECT_EQ(R.OnHScroll(CGraphLayout::kPartDown, 0), CGraphLayout::EBarUpdate::kAll);
    EXPECT_EQ(R.m_nMaxFrame, max + 10);
    EXPECT_EQ(R.OnHScroll(CGraphLayout::kPartDown, 0), CGraphLayout::EBarUpdate::kAll);
    EXPECT_EQ(R.m_nMaxFrame, max + 20);
    // The thumb snaps to a grid line and leaves the bar where the user put it.
    EXPECT_EQ(R.OnHScroll(CGraphLayout::kPartThumb, 57), CGraphLayout::EBarUpdate::kNone);
    EXPECT_EQ(R.m_nFirstFrame, 50);
    EXPECT_EQ(R.OnHScroll(24, 0), CGraphLayout::EBarUpdate::kNone);
    EXPECT_EQ(R.m_nFirstFrame, 50);
}

TEST(GraphLayout, ValueBarPartsSignedAndUnsigned)
{
    for (const int code : {0, 13})
    {
        SCOPED_TRACE(code);
        const bool bSigned = code == 13;
        CGraphLayout L = MakeLayout(code);
        const int lower = bSigned ? -3000 : 0;
        EXPECT_EQ(L.GetLowerValue(), lower);
        const int span = L.m_nTopValue - L.m_nFirstValue;
        ASSERT_GT(span, 0);
        L.OnVScroll(CGraphLayout::kPartUp, 0);
        EXPECT_EQ(L.m_nFirstValue, 10);
        L.OnVScroll(CGraphLayout::kPartDown, 0);
        L.OnVScroll(CGraphLayout::kPartDown, 0);
        EXPECT_EQ(L.m_nFirstValue, bSigned ? -10 : 0);
        L.m_nFirstValue = 0;
        L.ComputeLayout();
        L.OnVScroll(CGraphLayout::kPartPageDown, 0);
        EXPECT_EQ(L.m_nFirstValue, bSigned ? -span : 0);
        L.m_nFirstValue = 0;
        L.ComputeLayout();
        L.OnVScroll(CGraphLayout::kPartPageUp, 0);
        EXPECT_EQ(L.m_nFirstValue, span);
        // The thumb: the bar is inverted, its top is the highest values.
        L.OnVScroll(CGraphLayout::kPartThumb, 1005);
        EXPECT_EQ(L.m_nFirstValue, lower + 3000 - 1000);
        L.OnVScroll(CGraphLayout::kPartThumb, 3000 + 3000 + 50);
        EXPECT_EQ(L.m_nFirstValue, lower);
        // Paging up stops once the axis top is in view.
        L.m_nFirstValue = 2900;
        L.ComputeLayout();
        L.OnVScroll(CGraphLayout::kPartPageUp, 0);
        EXPECT_EQ(L.m_nFirstValue, 2900);
    }
}

TEST(GraphLayout, BringFirstKeyIntoView)
{
    const struct
    {
        int first, key, expectFirst;
    } cases[] = {
        {0, 100, 0},   // inside: nothing moves
        {0, 900, 0},   // above: one step below the top, bottom on the grid (filled below)
        {500, 20, 10}, // below: one step above the bottom
        {500, -40, 0}, // below an unsigned axis: stops at 0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        CGraphLayout L = MakeLayout();
        L.m_nFirstValue = c.first;
        L.ComputeLayout();
        const int span = L.m_nTopValue - L.m_nFirstValue;
        EXPECT_TRUE(L.UpdateVScroll(true, c.key));
        if (c.key >= c.first + span)
        {
            EXPECT_EQ(L.m_nFirstValue, (c.key - span + 10) / 10 * 10);
            EXPECT_LT(c.key, L.m_nTopValue + 10);
            EXPECT_GE(c.key, L.m_nTopValue - 10);
        }
        else
        {
            EXPECT_EQ(L.m_nFirstValue, c.expectFirst);
        }
        EXPECT_EQ(L.m_nFirstValue % 10, 0);
    }
}

TEST(GraphLayout, ValueBarRoomChangesWidthOnce)
{
    CGraphLayout L = MakeLayout(0, true);
    L.UpdateVScroll(false, 0);
    EXPECT_TRUE(L.m_bVScrollShown);
    EXPECT_EQ(L.m_nWidth, 584);
    // Everything up to the top fits (axis top 100 at 1.3 px a unit in 300 px): no bar.
    L.SetShown(10, true);
    L.UpdateVScroll(false, 0);
    EXPECT_FALSE(L.m_bVScrollShown);
    EXPECT_EQ(L.m_nWidth, 600);
    L.UpdateVScroll(false, 0);
    EXPECT_EQ(L.m_nWidth, 600);
    L.SetShown(0, true);
    L.UpdateVScroll(false, 0);
    L.UpdateVScroll(false, 0);
    EXPECT_EQ(L.m_nWidth, 584);
    // No key array: no bar either.
    L.SetShown(0, false);
    L.UpdateVScroll(false, 0);
    EXPECT_EQ(L.m_nWidth, 600);
}

TEST(GraphLayout, FrameLinePagesForward)
{
    CGraphLayout L = MakeLayout();
    EXPECT_FALSE(L.PageToFrame(100));
    EXPECT_EQ(L.m_nFirstFrame, 0);
    EXPECT_TRUE(L.PageToFrame(263));
    // The grid line at or below the current frame goes to the left edge.
    EXPECT_EQ(L.m_nFirstFrame, 260);
    CGraphLayout Life = MakeLayout(122);
    EXPECT_FALSE(Life.PageToFrame(5000));
}

TEST(GraphLayout, AxisResetsAboveItsTopAndSliderZoomRestores)
{
    CGraphLayout L = MakeLayout(10);
    L.m_nFirstValue = 500;
    L.ComputeLayout();
    EXPECT_TRUE(L.ValueAxisWasReset());
    EXPECT_EQ(L.m_nFirstValue, 0);
    Zoom(L, 2, 5);
    L.ZoomToSliderLevel();
    L.ZoomToSliderLevel();
    EXPECT_EQ(L.m_nValueStep, 10);
    EXPECT_FLOAT_EQ(L.m_fYZoom, 1.3f);
    L.ZoomToNormalLevel();
    EXPECT_EQ(L.m_nValueStep, 100);
    EXPECT_FLOAT_EQ(L.m_fYZoom, 0.1625f);
    // A zoom change puts the bottom of the value axis on the new grid.
    L.m_nFirstValue = -170;
    Zoom(L, 2, 5);
    EXPECT_EQ(L.m_nFirstValue, -100);
}
