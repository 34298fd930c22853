/*
 * Draws the picker's field, value bar and swatch, and turns presses and drags into hue, saturation
 * and value. While the mouse moves, just the pane's own numbers change, and the owner tab is asked
 * to bring its swatch and number boxes in line with them. The owner stores the colour at the
 * release. The pixels are built once, at the first drawing, and the marker is painted over them
 * each time.
 */
#include "CColorPickerPanes.h"

#include <algorithm>

#include <QPainter>

#include "CColorsTab.h"
#include "LvColorPicker.h"

// ---- Field and bar ------------------------------------------------------------------------

CPickerBitmapPane::CPickerBitmapPane(const SPaneSpec& spec, LView* super) : CTrackingPane(spec, super) {}

void CPickerBitmapPane::BuildIfNeeded()
{
    if (!m_bNeedsBuild)
        return;
    m_bNeedsBuild = false;
    BuildBitmap();
}

void CPickerBitmapPane::MakePixels(void (*build)(unsigned char*, int, int))
{
    const QSize size = GetFrameSize();
    // The clamp keeps a negative frame size from becoming a huge size_t in the product below. A
    // pane of 180 by 120 takes 180 * 120 * 4 = 86400 bytes.
    m_nWidth = std::max(size.width(), 0);
    m_nHeight = std::max(size.height(), 0);
    m_arrPixels.assign(static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight) * 4, 0);
    build(m_arrPixels.data(), m_nWidth, m_nHeight);
}

void CPickerBitmapPane::Follow(QPoint pt)
{
    // Recalc comes first, because the owner's two updates read the hue, saturation and value it
    // writes. The owner is used without a test, so AcceptsPress has to have passed before.
    Recalc(pt);
    Redraw();
    m_pOwner->UpdateRGBWindow(true);
    m_pOwner->UpdateEditBoxes();
}

void CPickerBitmapPane::MouseDown(QPoint pt)
{
    if (!AcceptsPress())
        return;
    m_bDragging = true;
    Follow(pt);
}

void CPickerBitmapPane::MouseDrag(QPoint pt)
{
    if (m_bDragging)
        Follow(pt);
}

void CPickerBitmapPane::MouseUp()
{
    if (!m_bDragging)
        return;
    // The stop and the particle type change once, here.
    m_bDragging = false;
    // A linked alpha is derived from the type's colour stops, so DoUpdate has to store the colour
    // before DoUpdateAlpha runs.
    m_pOwner->DoUpdate();
    m_pOwner->DoUpdateAlpha();
}

// ---- Hue and saturation -------------------------------------------------------------------

CHSBitmapWnd::CHSBitmapWnd(const SPaneSpec& spec, LView* super) : CPickerBitmapPane(spec, super) {}

bool CHSBitmapWnd::AcceptsPress() const
{
    // The picker on the alpha gradient edits only the value.
    return m_pOwner != nullptr && !m_pOwner->EditsAlpha();
}

void CHSBitmapWnd::BuildBitmap()
{
    MakePixels(Lv_BuildHueSatPixels);
}

void CHSBitmapWnd::RecalcHueSat(QPoint pt)
{
    const QSize size = GetFrameSize();
    Lv_RecalcHueSat(pt.x(), pt.y(), size.width(), size.height(), m_nHue, m_nSat);
}

void CHSBitmapWnd::DrawSelf(QPainter& painter)
{
    BuildIfNeeded();
    Lv_DrawPanePixels(painter, m_arrPixels.data(), m_nWidth, m_nHeight);
    const QSize size = GetFrameSize();
    Lv_DrawPaneBevel(painter, size.width(), size.height());
    // The clip cuts off the part of the marker that would pass the pane's edge.
    painter.setClipRect(QRect(QPoint(0, 0), size));
    const QPoint m = Lv_HueSatMarker(m_nHue, m_nSat, size.width(), size.height());
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(m.x() - 2, m.y() - 2, 4, 4));
}

// ---- Value --------------------------------------------------------------------------------

// The bar works in both picker modes: on the alpha gradient it sets the alpha.
CVBitmapWnd::CVBitmapWnd(const SPaneSpec& spec, LView* super) : CPickerBitmapPane(spec, super) {}

void CVBitmapWnd::BuildBitmap()
{
    MakePixels(Lv_BuildValuePixels);
}

void CVBitmapWnd::RecalcVal(int y)
{
    m_nValue = Lv_RecalcVal(y, GetFrameSize().height());
}

void CVBitmapWnd::DrawSelf(QPainter& painter)
{
    BuildIfNeeded();
    const QSize size = GetFrameSize();
    painter.setClipRect(QRect(QPoint(0, 0), size));
    Lv_DrawPanePixels(painter, m_arrPixels.data(), m_nWidth, m_nHeight);
    const int y = Lv_ValueMarkerY(m_nValue, size.height());
    painter.setPen(Qt::red);
    painter.setBrush(Qt::NoBrush);
    // In a bar 18 wide the rectangle is 15 wide from x 1; the max keeps it at least 1 wide in a
    // very narrow one.
    painter.drawRect(QRect(1, y - 2, std::max(size.width() - 3, 1), 4));
    Lv_DrawPaneBevel(painter, size.width(), size.height());
}

// ---- Swatch -------------------------------------------------------------------------------

CRGBWnd::CRGBWnd(const SPaneSpec& spec, LView* super) : LPane(spec, super, new LPaneWidget) {}

void CRGBWnd::DrawSelf(QPainter& painter)
{
    const QSize size = GetFrameSize();
    painter.fillRect(QRect(QPoint(0, 0), size), QColor::fromRgba64(m_Color.red, m_Color.green, m_Color.blue));
    Lv_DrawPaneBevel(painter, size.width(), size.height());
}
