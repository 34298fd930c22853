#pragma once
// An icon button of the main window's toolbar: a colour icon in a themed bevel that lights
// up under the mouse, may act as a toggle, and sends its command (its value message) to
// its listeners on every release after a click on it.

#include "LPeriodical.h"
#include "LTrackingControl.h"

class LToolbarButton : public LTrackingControl, public LPeriodical
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("Btol");
    static constexpr int kBevelRings = 4;

    // Layout fields: nMessage the command; arrValues the normal, pushed and mouse-over icon
    // IDs (pictures), then the flat and animated flags.
    explicit LToolbarButton(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    void SetNormalIconID(ResIDT id, bool bRefresh);
    void SetPushedIconID(ResIDT id, bool bRefresh);
    void SetMouseOverIconID(ResIDT id, bool bRefresh);
    ResIDT GetNormalIconID() const { return mNormalIconID; }
    ResIDT GetPushedIconID() const { return mPushedIconID; }
    ResIDT GetMouseOverIconID() const { return mMouseOverIconID; }

    void SetPushed(bool bPushed) { mPushed = bPushed; }
    bool IsPushed() const { return mPushed; }
    void SetToggle(bool bToggle) { mToggle = bToggle; }
    bool IsToggle() const { return mToggle; }
    bool IsMouseInside() const { return mMouseInside; }
    bool IsFlat() const { return mFlat; }

    void MouseEnter(QPoint portPt, const EventRecord& event) override;
    void MouseLeave() override;
    void DrawSelf(QPainter& painter) override;
    void SpendTime(const EventRecord&) override {}

    // Where an icon of that size sits in a frame: centred, offsets truncated.
    static QRect GetIconRect(const QRect& frame, QSize iconSize);

protected:
    bool TrackHotSpot(std::int16_t hotSpot, QPoint localPt, std::uint16_t modifiers) override;
    void HotSpotAction(std::int16_t hotSpot, bool bInside, bool bWasInside) override;
    void DoneTracking(std::int16_t hotSpot, bool bGoodTrack) override;
    void ActivateSelf() override { Draw(); }
    void DeactivateSelf() override { Draw(); }
    virtual void StartAnimation() {}
    virtual void StopAnimation() {}
    virtual void DrawNormal(QPainter& painter);
    virtual void DrawPushed(QPainter& painter);

private:
    // Drawn with the active brushes and undimmed icons: in the active window, and enabled.
    bool IsDrawnActive() const;
    void SetIconID(ResIDT& member, ResIDT id, bool bRefresh);
    void DrawIcon(QPainter& painter, ResIDT id, QPoint shift, bool bDimmed);

    ResIDT mNormalIconID;
    ResIDT mPushedIconID;
    ResIDT mMouseOverIconID;
    bool mFlat;
    bool mAnimated;
    bool mPushed = false;
    bool mMouseInside = false;
    bool mToggle = false;
};

// One ring of a bevel at an inset of a frame: the top and left sides in one colour, the
// bottom and right sides (with the bottom-left and top-right corners) in the other.
void LvDrawBevelRing(QPainter& painter, const QRect& frame, int inset, const QColor& topLeft,
                     const QColor& bottomRight);
