/*
 * Turns points and finds ellipse points in double precision, rounding to float only when a result
 * is stored.
 */
#include "LvGeometry.h"

#include <cmath>

void Lv_RotatePoint(float x, float y, float angle, float& rx, float& ry)
{
    const double a = angle * kLvDegToRad;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // With y down, (1, 0) turned by 90 degrees lands near (0, -1), straight up.
    rx = static_cast<float>(x * c + y * s);
    ry = static_cast<float>(y * c - x * s);
}

void Lv_EllipseArc(float rx, float ry, float a0, float a1, float& x0, float& y0, float& x1, float& y1)
{
    const double r0 = a0 * kLvDegToRad;
    const double r1 = a1 * kLvDegToRad;
    x0 = static_cast<float>(rx * std::cos(r0));
    y0 = static_cast<float>(ry * std::sin(r0));
    x1 = static_cast<float>(rx * std::cos(r1));
    y1 = static_cast<float>(ry * std::sin(r1));
}
