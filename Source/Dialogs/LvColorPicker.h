// The colour picker of the colour tab without a window: the pixels of the hue/saturation
// field and the value bar, where a point of them puts the picker, and where their markers
// stand. Pixels are 4 bytes, 0, R, G, B, rows from the top.
#pragma once

#include <QPoint>

class QPainter;

// Hue from 0 at the left to 360 at the right, saturation from 255 at the top to 0 at the
// bottom, at full value.
void Lv_BuildHueSatPixels(unsigned char* pixels, int width, int height);
// A grey ramp from white at the top to black at the bottom.
void Lv_BuildValuePixels(unsigned char* pixels, int width, int height);

// The hue and saturation of a point of the field, clamped to 0..360 and 0..255 (points outside
// the field while the button is held give the nearest edge).
void Lv_RecalcHueSat(int x, int y, int width, int height, int& hue, int& sat);
// The value of a height in the bar, clamped to 0..255.
int Lv_RecalcVal(int y, int height);

// The centre of the field's marker and the middle height of the bar's, from the frame's
// top-left corner.
QPoint Lv_HueSatMarker(int hue, int sat, int width, int height);
int Lv_ValueMarkerY(int value, int height);

// Draws pixels of the bytes 0, R, G, B at the pane's top-left corner.
void Lv_DrawPanePixels(QPainter& painter, const unsigned char* pixels, int width, int height);
// The bitmap panes' bevel: dark grey along the left and top edges, light grey along the right
// and bottom edges.
void Lv_DrawPaneBevel(QPainter& painter, int width, int height);
