// glDrawPixels of a bottom-row-first RGBA picture at a raster position that may lie outside
// the view: a raster position outside it would draw nothing, so the columns left of the view
// and the rows below it are skipped and the rest drawn from the first visible pixel.
#pragma once

// Draws width x height pixels whose bottom-left pixel belongs at (x, y) (the stage's
// top-down frame: y is the picture's bottom row), at zoom. xLimit and yLimit are the view's
// left and bottom edges: columns at or left of xLimit and rows at or below yLimit are skipped.
// Blending and the blend function are the caller's.
void Lv_DrawPixelsClipped(const unsigned char* pixels, int width, int height, int x, int y, int xLimit,
                          int yLimit, float zoom);
