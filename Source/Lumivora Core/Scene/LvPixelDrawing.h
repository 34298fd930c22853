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

// The grid on which a picture centred on a point lies: footage, a blocker's copy of it, a
// stage-sized picture and so the output frame itself. Its first column starts width / 2 left
// of the centre and its top row height / 2 above it: pixel (x, y) of a stage-sized picture is
// the unit square whose top-left corner is the stage point (x, y), counted from the stage's
// top-left corner, and a click anywhere in that square reads (x, y).
inline int Lv_PictureLeft(int centerX, int width)
{
    return centerX - width / 2;
}

// The bottom edge (y down) of a picture height rows high centred on centerY, on that grid.
inline int Lv_PictureBottom(int centerY, int height)
{
    return centerY - height / 2 + height;
}

// The centre row of a drawable that is exactly a frame of this height (a render's): the one
// whose stage-sized picture fills it, so the frame's top row is its first.
inline int Lv_FrameCenterY(int height)
{
    return height / 2;
}
