#pragma once
// Shared by the GL tests and benchmarks (no GoogleTest here).
#include "GLTestImage.h"
#include "LvGL.h"

// GL contexts here must never reach for a display server.
void ForgetDisplays();

// Projection in drawable pixels with the origin at the bottom left, as read-back counts.
void PixelProjection(int width, int height);

// Opaque rectangle of pixels x0 <= x < x1, y0 <= y < y1 with the current blending.
void DrawRect(int x0, int y0, int x1, int y1, RGBA colour);

// Sub-frame s of a small moving scene over a cleared drawable: translucent quads drawn
// with normal blending and glowing ones drawn additively, all shifted by s steps.
constexpr int kSceneSubFrames = 8;
void DrawMovingScene(int subFrame, int width, int height);
