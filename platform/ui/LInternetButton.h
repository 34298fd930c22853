#pragma once
// A text link: its label drawn in the normal traits, in the pressed traits while a press
// is over it; a release over it opens its web address and broadcasts the value message.

#include <string>

#include "LTrackingControl.h"

class LInternetButton : public LTrackingControl
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("Itxt");

    // Layout fields: strText the label, arrItems[0] the address, arrValues the normal and
    // pressed text traits.
    explicit LInternetButton(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    const std::string& GetURL() const { return mURL; }
    const std::string& GetLabel() const { return mLabel; }
    ResIDT GetCurrentTraits() const { return mCurrentTraits; }
    std::string GetDescriptor() const override { return mLabel; }
    void SetDescriptor(const std::string& text) override;

    void DrawSelf(QPainter& painter) override;

protected:
    bool TrackHotSpot(std::int16_t hotSpot, QPoint localPt, std::uint16_t modifiers) override;
    void HotSpotAction(std::int16_t hotSpot, bool bInside, bool bWasInside) override;
    void HotSpotResult(std::int16_t hotSpot) override;
    void DoneTracking(std::int16_t hotSpot, bool bGoodTrack) override;
    void ActivateSelf() override { Draw(); }
    void DeactivateSelf() override { Draw(); }

private:
    std::string mURL;
    std::string mLabel;
    ResIDT mNormalTraits;
    ResIDT mPressedTraits;
    ResIDT mCurrentTraits;
    bool mTracked = false;
};
