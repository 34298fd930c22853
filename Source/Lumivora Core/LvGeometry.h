// Plane geometry shared by emission, the stage handles and the layer transform.
#pragma once

// Degrees to radians as the engine has always converted them; the short constant is kept so
// that positions computed here match stored projects to the last bit that matters.
constexpr double kLvDegToRad = 0.017453292;

// Turns (x, y) by angle degrees in the stage's y-down frame:
// rx = x cos a + y sin a, ry = y cos a - x sin a.
void Lv_RotatePoint(float x, float y, float angle, float& rx, float& ry);
