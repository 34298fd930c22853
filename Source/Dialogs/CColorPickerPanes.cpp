#include "CColorPickerPanes.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "CColorsTab.h"
#include "LvColorPicker.h"

// ---- Tracking -----------------------------------------------------------------------------

CPickerTrackPane::CPickerTrackPane(const SPaneSpec& spec, LView* super) : LPane(spec, super, new LPaneWidget) {}

void CPickerTrackPane::Redraw()
{
    Draw();
}

void CPickerTrackPane::BuildIfNeeded()
{
    if (!m_bNeedsBuild)
        return;
    m_bNeedsBuild = false;
    BuildBitmap();
}

void CPickerTrackPane::ClickSelf(const SMouseDownEvent& event)
{
    m_bTracking = true;
    m_ptLast = event.whereLocal;
    MouseDown(event.whereLocal);
    Redraw();
}

bool CPickerTrackPane::HandleWidgetEvent(QEvent* event)
{
    switch (event->type())
    {
    case QEvent::MouseMove: {
        if (!m_bTracking)
            return false;
        const QPoint pt = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (pt != m_ptLast)
        {
            m_ptLast = pt;
            MouseDrag(pt);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_bTracking || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        m_bTracking = false;
        MouseUp();
        return true;
    default:
        return LPane::HandleWidgetEvent(event);
    }
}

// ---- Hue and saturation -------------------------------------------------------------------

CHSBitmapWnd::CHSBitmapWnd(const SPaneSpec& spec, LView* super) : CPickerTrackPane(spec, super) {}

void CHSBitmapWnd::BuildBitmap()
{
    const QSize size = GetFrameSize();
    m_nWidth = size.width();
    m_nHeight = size.height();
    m_arrPixels.assign(static_cast<size_t>(std::max(m_nWidth, 0)) * static_cast<size_t>(std::max(m_nHeight, 0)) * 4, 0);
    Lv_BuildHueSatPixels(m_arrPixels.data(), m_nWidth, m_nHeight);
}

void CHSBitmapWnd::RecalcHueSat(QPoint pt)
{
    const QSize size = GetFrameSize();
    Lv_RecalcHueSat(pt.x(), pt.y(), size.width(), size.height(), m_nHue, m_nSat);
}

void CHSBitmapWnd::MouseDown(QPoint pt)
{
    // The picker on the alpha gradient edits only the value.
    if (m_pOwner == nullptr || m_pOwner->EditsAlpha())
        return;
    m_bDragging = true;
    RecalcHueSat(pt);
    Redraw();
    m_pOwner->UpdateRGBWindow(true);
    m_pOwner->UpdateEditBoxes();
}

void CHSBitmapWnd::MouseDrag(QPoint pt)
{
    if (!m_bDragging)
        return;
    RecalcHueSat(pt);
    Redraw();
    m_pOwner->UpdateRGBWindow(true);
    m_pOwner->UpdateEditBoxes();
}

void CHSBitmapWnd::MouseUp()
{
    if (!m_bDragging)
        return;
    m_bDragging = false;
    m_pOwner->DoUpdate();
    m_pOwner->DoUpdateAlpha();
}

void CHSBitmapWnd::DrawSelf(QPainter& painter)
{
    BuildIfNeeded();
    Lv_DrawPanePixels(painter, m_arrPixels.data(), m_nWidth, m_nHeight);
    const QSize size = GetFrameSize();
    Lv_DrawPaneBevel(painter, size.width(), size.height());
    painter.setClipRect(QRect(QPoint(0, 0), size));
    const QPoint m = Lv_HueSatMarker(m_nHue, m_nSat, size.width(), size.height());
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(m.x() - 2, m.y() - 2, 4, 4));
}

// ---- Value --------------------------------------------------------------------------------

CVBitmapWnd::CVBitmapWnd(const SPaneSpec& spec, LView* super) : CPickerTrackPane(spec, super) {}

void CVBitmapWnd::BuildBitmap()
{
    const QSize size = GetFrameSize();
    m_nWidth = size.width();
    m_nHeight = size.height();
    m_arrPixels.assign(static_cast<size_t>(std::max(m_nWidth, 0)) * static_cast<size_t>(std::max(m_nHeight, 0)) * 4, 0);
    Lv_BuildValuePixels(m_arrPixels.data(), m_nWidth, m_nHeight);
}

void CVBitmapWnd::RecalcVal(int y)
{
    m_nValue = Lv_RecalcVal(y, GetFrameSize().height());
}

void CVBitmapWnd::MouseDown(QPoint pt)
{
    // The bar works in both picker modes: on the alpha gradient it sets the alpha.
    if (m_pOwner == nullptr)
        return;
    m_bDragging = true;
    RecalcVal(pt.y());
    Redraw();
    m_pOwner->UpdateRGBWindow(true);
    m_pOwner->UpdateEditBoxes();
}

void CVBitmapWnd::MouseDrag(QPoint pt)
{
    if (!m_bDragging)
        return;
    RecalcVal(pt.y());
    Redraw();
    m_pOwner->UpdateRGBWindow(true);
    m_pOwner->UpdateEditBoxes();
}

void CVBitmapWnd::MouseUp()
{
    if (!m_bDragging)
        return;
    m_bDragging = false;
    m_pOwner->DoUpdate();
    m_pOwner->DoUpdateAlpha();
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
