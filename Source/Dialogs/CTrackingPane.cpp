/*
 * Turns a click and the widget's later mouse events into MouseDown, MouseDrag and MouseUp calls,
 * with m_bTracking set from press to release so that moves and releases outside a press are left
 * unhandled.
 */
#include "CTrackingPane.h"

#include <QMouseEvent>

CTrackingPane::CTrackingPane(const SPaneSpec& spec, LView* super) : LPane(spec, super, new LPaneWidget) {}

void CTrackingPane::ClickSelf(const SMouseDownEvent& event)
{
    m_bTracking = true;
    m_ptLast = event.whereLocal;
    MouseDown(m_ptLast);
    if (m_bDragOnPress)
        MouseDrag(m_ptLast);
    Redraw();
}

bool CTrackingPane::HandleWidgetEvent(QEvent* event)
{
    switch (event->type())
    {
    case QEvent::MouseMove: {
        if (!m_bTracking)
            return false;
        const QPoint pt = static_cast<QMouseEvent*>(event)->position().toPoint();
        // A move that rounds to the last point gives no second drag.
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
        // Cleared before MouseUp, so moves that arrive while it runs do not drag again.
        m_bTracking = false;
        MouseUp();
        return true;
    default:
        return LPane::HandleWidgetEvent(event);
    }
}
