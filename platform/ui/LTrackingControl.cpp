/*
 * Turns mouse events into one tracked click. The press comes in through ClickSelf, moves and
 * release through HandleWidgetEvent, and they end in PressAt, MoveTo and ReleaseAt, which share
 * m_bTracking and m_bInside. Moves and releases without an accepted press do nothing.
 */
#include "LTrackingControl.h"

#include <QMouseEvent>

LTrackingControl::LTrackingControl(const SPaneSpec& spec, LView* super, QWidget* widget)
    : LControl(spec, super, widget)
{
}

bool LTrackingControl::PointInHotSpot(QPoint localPt) const
{
    return GetWidget()->rect().contains(localPt);
}

bool LTrackingControl::TrackHotSpot(std::int16_t hotSpot, QPoint, std::uint16_t)
{
    HotSpotAction(hotSpot, true, false);
    return true;
}

// After a release outside, MoveTo has already sent the same (false, true) pair, so a HotSpotAction
// override can get it twice in a row.
void LTrackingControl::DoneTracking(std::int16_t hotSpot, bool)
{
    HotSpotAction(hotSpot, false, true);
}

void LTrackingControl::PressAt(QPoint localPt, std::uint16_t modifiers)
{
    if (m_bTracking || !PointInHotSpot(localPt))
        return;
    // Set first: a HotSpotAction that runs a modal loop must not start a second track.
    m_bTracking = true;
    m_bInside = true;
    if (!TrackHotSpot(kHotSpot, localPt, modifiers))
        m_bTracking = false;
}

void LTrackingControl::MoveTo(QPoint localPt)
{
    if (!m_bTracking)
        return;
    const bool inside = PointInHotSpot(localPt);
    // Only a crossing is reported: inside, inside, outside gives one call, with (false, true).
    if (inside != m_bInside)
    {
        const bool was = m_bInside;
        m_bInside = inside;
        HotSpotAction(kHotSpot, inside, was);
    }
}

void LTrackingControl::ReleaseAt(QPoint localPt)
{
    if (!m_bTracking)
        return;
    // Must run while m_bTracking is still set, or MoveTo would return early and m_bInside would
    // miss the release point.
    MoveTo(localPt);
    m_bTracking = false;
    // Copied because a handler below may start a new press, which overwrites m_bInside.
    const bool good = m_bInside;
    DoneTracking(kHotSpot, good);
    if (good)
        HotSpotResult(kHotSpot);
}

void LTrackingControl::SimulateHotSpotClick(std::int16_t)
{
    const QPoint centre = GetWidget()->rect().center();
    PressAt(centre);
    ReleaseAt(centre);
}

void LTrackingControl::ClickSelf(const SMouseDownEvent& event)
{
    PressAt(event.whereLocal, event.macEvent.modifiers);
}

bool LTrackingControl::HandleWidgetEvent(QEvent* event)
{
    switch (event->type())
    {
    case QEvent::MouseMove:
        MoveTo(static_cast<QMouseEvent*>(event)->position().toPoint());
        return m_bTracking;
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        ReleaseAt(me->position().toPoint());
        return true;
    }
    // Panes hear of their window's activation through their widgets.
    case QEvent::WindowActivate:
        ActivateSelf();
        return false;
    case QEvent::WindowDeactivate:
        DeactivateSelf();
        return false;
    default:
        return LControl::HandleWidgetEvent(event);
    }
}
