// The colour picker's arithmetic without a window: where a point of the hue/saturation field
// and of the value bar puts the picker, where the markers stand, and the pixels of both. The
// picker's drawing lives with the colour tab, so these run in the widget program.
#include <gtest/gtest.h>

#include <vector>

#include <QPoint>

#include "LvColorPicker.h"

namespace
{
// The R, G, B of a column of a rendered strip (every row holds the same).
std::vector<int> Column(const std::vector<unsigned char>& px, int width, int x, int y = 0)
{
    const unsigned char* p = px.data() + (static_cast<size_t>(y) * width + x) * 4;
    return {p[1], p[2], p[3]};
}
} // namespace

TEST(ColorPicker, RecalcClampsAndMarkersStandWhereTheValuesPutThem)
{
    const struct
    {
        int x, y;
        int hue, sat;
    } hs[] = {
        {0, 0, 0, 255},  {200, 0, 360, 255},   {100, 50, 180, 128}, // 255 - 255*50/100 = 128
        {-9, 150, 0, 0}, {260, -20, 360, 255},
    };
    for (const auto& c : hs)
    {
        int hue = -1, sat = -1;
        Lv_RecalcHueSat(c.x, c.y, 200, 100, hue, sat);
        EXPECT_EQ(hue, c.hue) << c.x << "," << c.y;
        EXPECT_EQ(sat, c.sat) << c.x << "," << c.y;
    }
    EXPECT_EQ(Lv_RecalcVal(0, 120), 255);
    EXPECT_EQ(Lv_RecalcVal(120, 120), 0);
    EXPECT_EQ(Lv_RecalcVal(60, 120), 128);
    EXPECT_EQ(Lv_RecalcVal(-5, 120), 255);
    EXPECT_EQ(Lv_RecalcVal(500, 120), 0);
    EXPECT_EQ(Lv_HueSatMarker(90, 255, 200, 100), QPoint(50, 0));
    EXPECT_EQ(Lv_HueSatMarker(360, 0, 200, 100), QPoint(200, 100));
    EXPECT_EQ(Lv_ValueMarkerY(255, 120), 0);
    EXPECT_EQ(Lv_ValueMarkerY(0, 120), 120);
}

TEST(ColorPicker, FieldAndBarPixels)
{
    const int w = 37, h = 5;
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    Lv_BuildHueSatPixels(px.data(), w, h);
    EXPECT_EQ(Column(px, w, 0), (std::vector<int>{255, 0, 0})) << "top left: red at full saturation";
    EXPECT_EQ(Column(px, w, w - 1), Column(px, w, 0)) << "hue 360 is the red of hue 0";
    EXPECT_EQ(Column(px, w, 12, h - 1), (std::vector<int>{255, 255, 255})) << "the bottom row is white";
    std::vector<unsigned char> one(static_cast<size_t>(w) * 4);
    Lv_BuildHueSatPixels(one.data(), w, 1);
    EXPECT_EQ(Column(one, w, 0), (std::vector<int>{255, 127, 127})) << "one row: saturation 0.5";
    Lv_BuildValuePixels(px.data(), w, h);
    EXPECT_EQ(Column(px, w, 3, 0), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(Column(px, w, 3, h - 1), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Column(px, w, 3, 2), (std::vector<int>{127, 127, 127}));
}
