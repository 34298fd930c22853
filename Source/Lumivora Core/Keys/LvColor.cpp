#include "LvColor.h"

#include "LvSimulation.h"

#include <algorithm>

namespace
{

// Channels read from a damaged file can be far outside 0..255; their scaled value must still
// convert to an int.
int ToChannel(float component)
{
    return Lv_TruncToInt(static_cast<double>(255.0f * component));
}

} // namespace

void HSVtoRGB(int h, float s, float v, int& r, int& g, int& b)
{
    if (s == 0.0f)
    {
        r = g = b = ToChannel(v);
        return;
    }
    // A hue from outside the picker's range would pick no sector and leave the channels
    // unset; wrapping keeps every input on the colour circle.
    h %= 360;
    if (h < 0)
        h += 360;
    const float hf = static_cast<float>(h) / 60.0f;
    const int sector = static_cast<int>(hf);
    const float f = hf - static_cast<float>(sector);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    float red, green, blue;
    switch (sector)
    {
    case 0:
        red = v;
        green = t;
        blue = p;
        break;
    case 1:
        red = q;
        green = v;
        blue = p;
        break;
    case 2:
        red = p;
        green = v;
        blue = t;
        break;
    case 3:
        red = p;
        green = q;
        blue = v;
        break;
    case 4:
        red = t;
        green = p;
        blue = v;
        break;
    default:
        red = v;
        green = p;
        blue = q;
        break;
    }
    r = ToChannel(red);
    g = ToChannel(green);
    b = ToChannel(blue);
}

void RGBtoIntHSV(int r, int g, int b, int& h, int& s, int& v)
{
    // Stored tints are not range-checked; a channel beyond 8 bits would scale past an int.
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    const float red = static_cast<float>(r) / 255.0f;
    const float green = static_cast<float>(g) / 255.0f;
    const float blue = static_cast<float>(b) / 255.0f;
    const float maxc = std::max({red, green, blue});
    const float minc = std::min({red, green, blue});
    if (maxc == 0.0f)
    {
        h = s = v = 0;
        return;
    }
    const float delta = maxc - minc;
    const float sat = delta / maxc;
    v = ToChannel(maxc);
    s = ToChannel(sat);
    if (sat == 0.0f)
        return;
    float hue;
    if (red == maxc)
        hue = (green - blue) / delta;
    else if (green == maxc)
        hue = 2.0f + (blue - red) / delta;
    else
        hue = 4.0f + (red - green) / delta;
    hue *= 60.0f;
    if (hue < 0.0f)
        hue += 360.0f;
    const int whole = static_cast<int>(hue);
    h = whole > 359 ? 360 : std::max(whole, 0);
}
