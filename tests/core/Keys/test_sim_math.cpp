// The simulation's guarded conversions and random bounds.
#include "LvRandom.h"
#include "LvSimulation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

TEST(SimMath, TruncToIntNeverMeetsUndefinedConversions)
{
    // Converting NaN or a value outside int's range is undefined in C++, so these are caught
    // first: NaN gives 0, and values too large either way give the nearer limit.
    const std::pair<double, int> cases[] = {
        {2.9, 2},        {-2.9, -2},       {std::nan(""), 0}, {INFINITY, INT_MAX}, {-INFINITY, INT_MIN},
        {1e20, INT_MAX}, {-1e20, INT_MIN},
    };
    for (const auto& [v, expected] : cases)
        EXPECT_EQ(Lv_TruncToInt(v), expected) << v;
}

TEST(SimMath, RandomBoundsOutsideTheGeneratorsRangeNeverReachIt)
{
    for (double bound : {0.0, -5.0, 0.5, std::nan("")})
    {
        Lv_srand(7);
        // Lv_random uses up a draw even for bound 0, so the guard has to return without calling
        // it; otherwise next would be the second value after the seed.
        EXPECT_EQ(Lv_RandomBelow(bound), 0);
        const int next = Lv_random(1000);
        Lv_srand(7);
        EXPECT_EQ(Lv_random(1000), next) << "bound " << bound << " moved the generator";
    }
    Lv_srand(7);
    const int wide = Lv_RandomBelow(1e9);
    Lv_srand(7);
    EXPECT_EQ(wide, Lv_random(65535));
}

TEST(SimMath, VariationDrawSpansTheVariationInHundredths)
{
    Lv_srand(3);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 5000; ++i)
    {
        const float v = Lv_VariationDraw(10, 0.5f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // Half the variation lies on each side of the base, 10 - 0.25 and 10 + 0.25, with both ends
    // reachable.
    EXPECT_FLOAT_EQ(lo, 9.75f);
    EXPECT_FLOAT_EQ(hi, 10.25f);
    EXPECT_FLOAT_EQ(Lv_VariationDraw(4, 0), 4.0f);
}
