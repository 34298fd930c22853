/*
 * Maps between points and colours for a hue/saturation field and a value bar, and paints both
 * panes. The build functions fill a buffer of width * height * 4 bytes owned by the caller, which
 * Lv_DrawPanePixels then copies into an image and draws. The recalc functions turn a point into
 * values and the marker functions turn values into a point; both use integer division, so a round
 * trip can be off by a little. No state is kept between calls.
 */
#include "LvColorPicker.h"

#include <algorithm>

#include <QImage>
#include <QPainter>

#include "LvColor.h"

namespace
{
// The row's share of the height, 1 at the top and 0 at the bottom; a single row is the middle.
float RowLevel(int y, int height)
{
    return height < 2 ? 0.5f : static_cast<float>(height - 1 - y) / static_cast<float>(height - 1);
}

void Put(unsigned char* p, int r, int g, int b)
{
    p[0] = 0;
    p[1] = static_cast<unsigned char>(r);
    p[2] = static_cast<unsigned char>(g);
    p[3] = static_cast<unsigned char>(b);
}
} // namespace

void Lv_BuildHueSatPixels(unsigned char* pixels, int width, int height)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    for (int y = 0; y < height; ++y)
    {
        const float s = RowLevel(y, height);
        unsigned char* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x)
        {
            // Dividing by width - 1 makes the last column exactly 360: at width 181, x = 90 gives
            // 180. A single column would divide by zero, so it takes the middle hue.
            const int hue = width == 1 ? 180 : 360 * x / (width - 1);
            int r, g, b;
            HSVtoRGB(hue, s, 1.0f, r, g, b);
            Put(row + static_cast<size_t>(x) * 4, r, g, b);
        }
    }
}

void Lv_BuildValuePixels(unsigned char* pixels, int width, int height)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    for (int y = 0; y < height; ++y)
    {
        int r, g, b;
        HSVtoRGB(0, 0.0f, RowLevel(y, height), r, g, b);
        unsigned char* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x)
            Put(row + static_cast<size_t>(x) * 4, r, g, b);
    }
}

void Lv_RecalcHueSat(int x, int y, int width, int height, int& hue, int& sat)
{
    // Here the divisor is the full width, so 360 is reached only at x = width, one past the last
    // column: at width 200, x = 199 gives 358.
    hue = width > 0 ? 360 * x / width : 0;
    sat = height > 0 ? 255 - 255 * y / height : 0;
    hue = std::clamp(hue, 0, 360);
    sat = std::clamp(sat, 0, 255);
}

int Lv_RecalcVal(int y, int height)
{
    return std::clamp(height > 0 ? 255 - 255 * y / height : 0, 0, 255);
}

QPoint Lv_HueSatMarker(int hue, int sat, int width, int height)
{
    // Saturation 0 gives y = height, just below the last row. In a 200 x 100 field, hue 180 and
    // saturation 51 give the point (100, 80).
    return QPoint(width * hue / 360, height - height * sat / 255);
}

int Lv_ValueMarkerY(int value, int height)
{
    return height - height * value / 255;
}

void Lv_DrawPanePixels(QPainter& painter, const unsigned char* pixels, int width, int height)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    QImage world(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
    {
        const unsigned char* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        // Format_RGB32 holds one QRgb per pixel, so a scan line can be written through a QRgb
        // pointer.
        auto* dst = reinterpret_cast<QRgb*>(world.scanLine(y));
        for (int x = 0; x < width; ++x, src += 4)
            dst[x] = qRgb(src[1], src[2], src[3]);
    }
    painter.drawImage(0, 0, world);
}

void Lv_DrawPaneBevel(QPainter& painter, int width, int height)
{
    const int r = width - 1;
    const int b = height - 1;
    painter.setPen(QColor(0x77, 0x77, 0x77));
    painter.drawLine(0, b, 0, 0);
    painter.drawLine(0, 0, r, 0);
    // The light lines come second, so the top-right and bottom-left corner pixels, which both pens
    // touch, end up light.
    painter.setPen(QColor(0xCC, 0xCC, 0xCC));
    painter.drawLine(r, 0, r, b);
    painter.drawLine(r, b, 0, b);
}
