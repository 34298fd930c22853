#include "LTooltipAttachment.h"

#include <QApplication>
#include <QGuiApplication>

#include "CMouseTracker.h"
#include "LPane.h"
#include "UTickClock.h"

std::uint16_t LTooltipAttachment::sCounter = 0;
std::uint32_t LTooltipAttachment::sHideTime = 0;

void LTooltipMouseTracker::SpendTime(const EventRecord& event)
{
    // Tips wait while a button is down: the click's own tracking owns the mouse.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    QPoint port;
    LPane* pane = LvPaneUnderMouse(event.where, &port);
    EventRecord copy = event;
    if (pane != LPane::GetLastPaneMoused())
        LvPointerArrived(pane, port, event);
    else if (pane != nullptr && pane->ExecuteAttachments(msg_MouseWithin, &copy))
        pane->MouseWithin(port, event);
}

void LvPointerArrived(LPane* pane, QPoint portPt, const EventRecord& event)
{
    LPane* last = LPane::GetLastPaneMoused();
    if (pane == last)
        return;
    // The record changes first, so a pane that goes away on leaving is not called again.
    LPane::SetLastPaneMoused(pane);
    EventRecord copy = event;
    if (last != nullptr && last->ExecuteAttachments(msg_MouseLeft, nullptr))
        last->MouseLeave();
    if (pane != nullptr && pane->ExecuteAttachments(msg_MouseEntered, &copy))
        pane->MouseEnter(portPt, event);
}

namespace
{
// A dialog or file chooser that holds the program's input: the panes of the windows under it
// (without a window manager they can still count as active) show no tip.
bool IsBehindAModalWindow(const LPane& pane)
{
    const QWidget* modal = QApplication::activeModalWidget();
    const QWidget* widget = pane.GetWidget();
    return modal != nullptr && widget != nullptr && widget->window() != modal && !modal->isAncestorOf(widget);
}

RGBColor ColourAt(const std::vector<std::int32_t>& values, std::size_t first, const RGBColor& fallback)
{
    if (values.size() < first + 3)
        return fallback;
    const auto c = [&](std::size_t i) { return static_cast<std::uint16_t>(values[first + i]); };
    return {c(0), c(1), c(2)};
}
} // namespace

LTooltipAttachment::LTooltipAttachment(const SPaneSpec& spec)
    : LTooltipAttachment(spec.strText, static_cast<std::uint32_t>(spec.nValue), spec.nResID,
                         ColourAt(spec.arrValues, 0, tooltip_DefaultFace),
                         ColourAt(spec.arrValues, 3, tooltip_DefaultHighlight),
                         ColourAt(spec.arrValues, 6, tooltip_DefaultShadow))
{
}

LTooltipAttachment::LTooltipAttachment(const std::string& text, std::uint32_t delayTicks, ResIDT traitsID,
                                       const RGBColor& face, const RGBColor& highlight,
                                       const RGBColor& shadow)
    : LAttachment(msg_AnyMessage, true), mTraitsID(traitsID), mText(text.substr(0, LTooltipWindow::kMaxText)),
      mDelay(delayTicks), mFaceColor(face), mHighlightColor(highlight), mShadowColor(shadow)
{
    ++sCounter;
}

LTooltipAttachment::~LTooltipAttachment()
{
    --sCounter;
    if (sCounter == 0)
        UTooltip::DestroyTooltip();
    else if (mShowing)
        UTooltip::HideTooltip();
}

void LTooltipAttachment::ExecuteSelf(MessageT message, void*)
{
    switch (message)
    {
    case msg_Click:
    case msg_KeyPress:
        if (mShowing)
        {
            UTooltip::HideTooltip();
            mHiddenByClick = true;
        }
        break;
    case msg_MouseEntered:
    case msg_MouseWithin:
        MouseOver();
        break;
    case msg_MouseLeft:
        MouseLeft();
        break;
    default:
        break;
    }
}

void LTooltipAttachment::MouseOver()
{
    auto* pane = dynamic_cast<LPane*>(GetOwnerHost());
    if (pane == nullptr || !UTooltip::GetTooltipState())
        return;
    if (!pane->IsActive() || IsBehindAModalWindow(*pane))
    {
        // mShowing stays set: the tip comes back only after the mouse has left the pane.
        if (mShowing)
            UTooltip::HideTooltip();
        return;
    }
    const std::uint32_t now = UTickClock::TickCount();
    if (!mWaiting)
    {
        mWaiting = true;
        mStartTicks = now;
        return;
    }
    if (mShowing)
    {
        // Hidden as by a click: the mouse resting on after the tip's time arms no quick show.
        if (!mHiddenByClick && now - mShownTicks >= kShowTicks)
        {
            UTooltip::HideTooltip();
            mHiddenByClick = true;
        }
        return;
    }
    // sHideTime 0 means no tip has hidden yet, not a hide at the clock's start.
    const bool quick = sHideTime != 0 && now - sHideTime <= kQuickShowTicks;
    if (now - mStartTicks >= mDelay || quick)
    {
        const QWidget* widget = pane->GetWidget();
        const QRect globalFrame(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        UTooltip::ShowTooltip(globalFrame, mTraitsID, mText, mFaceColor, mHighlightColor, mShadowColor);
        mShowing = true;
        mShownTicks = now;
    }
}

void LTooltipAttachment::MouseLeft()
{
    if (mShowing)
    {
        UTooltip::HideTooltip();
        mShowing = false;
        if (!mHiddenByClick)
            sHideTime = UTickClock::TickCount();
        mHiddenByClick = false;
    }
    mWaiting = false;
}
