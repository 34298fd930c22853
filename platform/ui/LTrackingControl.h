#pragma once
// A control that follows a click the class library's way: TrackHotSpot when the button
// goes down, HotSpotAction whenever the mouse crosses the control's edge, DoneTracking on
// the release, then HotSpotResult when the release was over the control. Qt delivers the
// moves and the release to the pressed widget, so tracking is driven by its events.

#include "LControl.h"

class LTrackingControl : public LControl
{
public:
    static constexpr std::int16_t kHotSpot = 1;

    LTrackingControl(const SPaneSpec& spec, LView* super, QWidget* widget);

    // The steps of one click, in local coordinates; the widget's mouse events call them.
    void PressAt(QPoint localPt, std::uint16_t modifiers = 0);
    void MoveTo(QPoint localPt);
    void ReleaseAt(QPoint localPt);
    bool IsTracking() const { return m_bTracking; }

    // A whole click over the control.
    void SimulateHotSpotClick(std::int16_t hotSpot = kHotSpot) override;
    bool HandleWidgetEvent(QEvent* event) override;

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    virtual bool PointInHotSpot(QPoint localPt) const;
    // Starts the tracking (the first HotSpotAction, with the mouse inside); false: the
    // click is ignored.
    virtual bool TrackHotSpot(std::int16_t hotSpot, QPoint localPt, std::uint16_t modifiers);
    virtual void HotSpotAction(std::int16_t hotSpot, bool bInside, bool bWasInside) {}
    virtual void HotSpotResult(std::int16_t hotSpot) {}
    // The default takes the control back to how it looks with the mouse outside.
    virtual void DoneTracking(std::int16_t hotSpot, bool bGoodTrack);

private:
    bool m_bTracking = false;
    bool m_bInside = false;
};
