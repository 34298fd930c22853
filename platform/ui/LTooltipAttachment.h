#pragma once
// Tooltips: the idle-time tracker tells the pane under the mouse (and its attachments)
// that the mouse entered, is still within or left it; a tooltip attachment on a pane
// turns that into showing and hiding the one tip window after the mouse has rested.

#include <cstdint>
#include <string>

#include "LAttachment.h"
#include "LControls.h"
#include "LPaneSpec.h"
#include "LPeriodical.h"
#include "UTooltip.h"

constexpr MessageT msg_MouseEntered = 817;
constexpr MessageT msg_MouseLeft = 818;
constexpr MessageT msg_MouseWithin = 819;

class LTooltipMouseTracker : public LPeriodical
{
public:
    void SpendTime(const EventRecord& event) override;
};

// The pointer is now on pane (null: over no pane): the pane it was on and that pane's
// attachments hear that it left, the new one and its attachments that it entered. Nothing
// happens when the record already names pane. The tracker calls it at idle time; a pane that
// learns of the pointer sooner (a click that came before the tracker looked) calls it then.
void LvPointerArrived(LPane* pane, QPoint portPt, const EventRecord& event);

class LTooltipAttachment : public LAttachment
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("Tatc");
    // A tip hidden by the mouse leaving its pane lets the next pane's tip show at once
    // within this many ticks.
    static constexpr std::uint32_t kQuickShowTicks = 44;
    // A tip goes after this many ticks (ten seconds) on screen, as the desktop's own tips do,
    // and comes back only after the mouse has left its pane.
    static constexpr std::uint32_t kShowTicks = 600;

    // Layout fields: strText the text, nValue the delay in ticks, nResID the text traits,
    // arrValues the face, highlight and shadow colours (red, green, blue each; missing
    // colours keep the defaults).
    explicit LTooltipAttachment(const SPaneSpec& spec);
    LTooltipAttachment(const std::string& text, std::uint32_t delayTicks, ResIDT traitsID = 0,
                       const RGBColor& face = tooltip_DefaultFace,
                       const RGBColor& highlight = tooltip_DefaultHighlight,
                       const RGBColor& shadow = tooltip_DefaultShadow);
    ~LTooltipAttachment() override;

    const std::string& GetText() const { return mText; }
    std::uint32_t GetDelay() const { return mDelay; }
    bool IsWaiting() const { return mWaiting; }
    bool IsShowing() const { return mShowing; }
    bool IsHiddenByClick() const { return mHiddenByClick; }

    static std::uint16_t GetCounter() { return sCounter; }
    // Forgets when a tip last hid (each test starts from a calm mouse).
    static void ResetHideTime() { sHideTime = 0; }

protected:
    void ExecuteSelf(MessageT message, void* ioParam) override;

private:
    void MouseOver();
    void MouseLeft();

    ResIDT mTraitsID;
    std::string mText;
    std::uint32_t mDelay;
    RGBColor mFaceColor;
    RGBColor mHighlightColor;
    RGBColor mShadowColor;
    std::uint32_t mStartTicks = 0;
    std::uint32_t mShownTicks = 0;
    bool mWaiting = false;
    bool mShowing = false;
    bool mHiddenByClick = false;

    static std::uint16_t sCounter;
    static std::uint32_t sHideTime;
};
