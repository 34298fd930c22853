// Colour conversions of the colour widgets and the gradient editor.
#pragma once

// Hexcone HSV to 8-bit RGB. h is whole degrees (360 is 0; other values outside 0..359 are
// wrapped into that range), s and v are 0..1. Channels are 255 x the component, truncated.
void HSVtoRGB(int h, float s, float v, int& r, int& g, int& b);

// 8-bit RGB to whole-degree hue and 0..255 saturation and value. For a grey (saturation 0)
// the hue is left as the caller passed it, so a colour picker keeps its hue while the user
// drags through the greys; black gives 0, 0, 0. Channels outside 0..255 count as the nearest end.
void RGBtoIntHSV(int r, int g, int b, int& h, int& s, int& v);
