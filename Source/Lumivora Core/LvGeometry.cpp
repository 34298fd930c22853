/*
 * Rotates a point in double precision, rounding last: 90 degrees takes (1, 0) to about (0, -1).
 */
#include "LvGeometry.h"

#include <cmath>

void Lv_RotatePoint(float x, float y, float angle, float& rx, float& ry)
{
    const double a = angle * kLvDegToRad;
    const double c = std::cos(a);
    const double s = std::sin(a);
    rx = static_cast<float>(x * c + y * s);
    ry = static_cast<float>(y * c - x * s);
}
