/*
 * Turns computed doubles into bounded ints and generator draws, and holds the process-wide limits;
 * Lv_VariationDraw passes its width through Lv_TruncToInt and then Lv_RandomBelow.
 */
#include "LvSimulation.h"

#include <climits>
#include <cmath>

#include "LvRandom.h"

namespace
{
LvSimulationLimits g_limits;
} // namespace

int Lv_TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

int Lv_RandomBelow(double n)
{
    if (!(n >= 1.0))
        return 0;
    const int bound = n > 65535.0 ? 65535 : static_cast<int>(n);
    return Lv_random(static_cast<unsigned short>(bound));
}

float Lv_VariationDraw(float base, float w)
{
    // The product is a float, as it always was: in double, 0.29 * 100 truncates to 28.
    const float scaled = w * 100.0f;
    // One is added as a double, so a result of INT_MAX cannot overflow. A width of 0.5 gives bound
    // 51; a width of 0 gives bound 1, which still steps the generator.
    const double bound = static_cast<double>(Lv_TruncToInt(scaled)) + 1.0;
    return base + static_cast<float>(Lv_RandomBelow(bound)) / 100.0f - 0.5f * w;
}

const LvSimulationLimits& Lv_GetSimulationLimits()
{
    return g_limits;
}

void Lv_SetSimulationLimits(const LvSimulationLimits& limits)
{
    g_limits = limits;
}
