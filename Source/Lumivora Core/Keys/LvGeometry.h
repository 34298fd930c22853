// Plane geometry shared by emission, the stage handles and the layer transform.
#pragma once

// Degrees to radians with the short constant the engine has always used; a more exact one
// would move re-simulated particles of existing projects.
constexpr double kLvDegToRad = 0.017453292;

// Turns (x, y) by angle degrees in the stage's y-down frame:
// rx = x cos a + y sin a, ry = y cos a - x sin a.
void Lv_RotatePoint(float x, float y, float angle, float& rx, float& ry);

// The points at angles a0 and a1 (degrees) of the ellipse with radii rx, ry about the origin:
// x = rx cos a, y = ry sin a.
void Lv_EllipseArc(float rx, float ry, float a0, float a1, float& x0, float& y0, float& x1, float& y1);
