/*
 * Checks point rotation and colour conversion between RGB and HSV against tables of hand-worked
 * results. The functions return their answers through reference parameters, so the tests fill
 * those with values that no correct answer uses, except where the incoming value itself matters.
 * The colour cases also pin down truncation and the treatment of inputs outside the normal range.
 */
#include "LvColor.h"
#include "LvGeometry.h"

#include <climits>
#include <gtest/gtest.h>

#include <limits>

TEST(LvRotatePoint, TurnsClockwiseOnTheYDownStage)
{
    struct Case
    {
        float x, y, angle, rx, ry;
    };
    // The rows follow rx = x cos a + y sin a and ry = y cos a - x sin a: (2, 3) turned by -90
    // gives (-3, 2).
    const Case cases[] = {
        {1, 0, 90, 0, -1},  {0, 1, 90, 1, 0},   {1, 0, 0, 1, 0},
        {1, 0, 180, -1, 0}, {2, 3, -90, -3, 2}, {3, 4, 360, 3, 4},
    };
    for (const Case& c : cases)
    {
        float rx = 99, ry = 99;
        Lv_RotatePoint(c.x, c.y, c.angle, rx, ry);
        EXPECT_NEAR(rx, c.rx, 1e-5) << c.x << "," << c.y << " by " << c.angle;
        EXPECT_NEAR(ry, c.ry, 1e-5) << c.x << "," << c.y << " by " << c.angle;
    }
}

TEST(HSVtoRGB, HexconeSectorsAndTruncation)
{
    struct Case
    {
        int h;
        float s, v;
        int r, g, b;
    };
    // Channels are truncated, not rounded: hue 30 puts green at 0.5 x 255 = 127.5, which becomes
    // 127, and half saturation at half value gives 63.75, which becomes 63.
    const Case cases[] = {
        {0, 1, 1, 255, 0, 0},
        {120, 1, 1, 0, 255, 0},
        {240, 1, 1, 0, 0, 255},
        {360, 1, 1, 255, 0, 0},
        {60, 1, 1, 255, 255, 0},
        {180, 1, 1, 0, 255, 255},
        {300, 1, 1, 255, 0, 255},
        {30, 1, 1, 255, 127, 0},
        {200, 0, 0.5f, 127, 127, 127},
        {0, 0.5f, 0.5f, 127, 63, 63},
        // Out-of-range hues wrap onto the circle instead of leaving channels unset.
        {-60, 1, 1, 255, 0, 255},
        {420, 1, 1, 255, 255, 0},
    };
    for (const Case& c : cases)
    {
        int r = -1, g = -1, b = -1;
        HSVtoRGB(c.h, c.s, c.v, r, g, b);
        EXPECT_EQ(r, c.r) << "h " << c.h << " s " << c.s << " v " << c.v;
        EXPECT_EQ(g, c.g) << "h " << c.h << " s " << c.s << " v " << c.v;
        EXPECT_EQ(b, c.b) << "h " << c.h << " s " << c.s << " v " << c.v;
    }
}

TEST(RGBtoIntHSV, HueSaturationValue)
{
    struct Case
    {
        int r, g, b;
        int hIn;
        int h, s, v;
    };
    // Results are cut down to whole numbers: (255, 127, 0) has hue 60 x 127 / 255 = 29.9, giving
    // 29, and (200, 100, 100) has saturation 127.5, giving 127. The column hIn is the hue passed
    // in, which matters because h is both read and written.
    const Case cases[] = {
        {255, 0, 0, -5, 0, 255, 255},
        {0, 255, 0, -5, 120, 255, 255},
        {0, 0, 255, -5, 240, 255, 255},
        {255, 0, 255, -5, 300, 255, 255},
        {255, 0, 1, -5, 359, 255, 255},
        {255, 127, 0, -5, 29, 255, 255},
        {200, 100, 100, -5, 0, 127, 200},
        // A grey keeps the caller's hue; black resets everything.
        {128, 128, 128, 77, 77, 0, 128},
        {0, 0, 0, 77, 0, 0, 0},
        // Channels outside 0..255, as a project file may hold, count as the nearest end.
        {std::numeric_limits<int>::max(), 0, 0, -5, 0, 255, 255},
        {-7, 300, std::numeric_limits<int>::min(), -5, 120, 255, 255},
        {-1, -1, -1, 77, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        int h = c.hIn, s = -1, v = -1;
        RGBtoIntHSV(c.r, c.g, c.b, h, s, v);
        EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(s, c.s) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(v, c.v) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(RGBtoIntHSV, ChannelsFromADamagedFileStayNumbers)
{
    for (const int big : {INT_MAX, INT_MAX / 2, 1 << 24})
    {
        int h = 0, s = 0, v = 0;
        // Only red is set, so hue 0 and full saturation must hold however large the channel is.
        RGBtoIntHSV(big, 0, 0, h, s, v);
        EXPECT_GE(v, 255) << big;
        EXPECT_EQ(h, 0) << big;
        EXPECT_EQ(s, 255) << big;
    }
}

TEST(RGBtoIntHSV, EveryChannelValueSurvivesAsValue)
{
    // 255 x (c / 255) must not truncate to c - 1 anywhere on the scale.
    for (int c = 0; c < 256; ++c)
    {
        int h = 0, s = 0, v = 0;
        // With the other channels at zero, red is the largest and therefore decides the value.
        RGBtoIntHSV(c, 0, 0, h, s, v);
        ASSERT_EQ(v, c);
    }
}
