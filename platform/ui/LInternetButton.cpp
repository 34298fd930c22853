/*
 * Draws a text link and follows a press on it through to opening its address. TrackHotSpot starts
 * the tracking in LTrackingControl, HotSpotAction swaps the traits as the pointer crosses the
 * edge, and HotSpotResult does the work of a release. DrawSelf takes font and colour from
 * mCurrentTraits, so a new look needs that field set and then a redraw.
 */
#include "LInternetButton.h"

#include <QEvent>
#include <QPainter>

#include "UInternetConfig2.h"
#include "UTextTraits.h"
#include "UThemes.h"

namespace
{
constexpr ThemeSoundKind kSoundPress = LvFourCC("bevp");
constexpr ThemeSoundKind kSoundEnter = LvFourCC("beve");
constexpr ThemeSoundKind kSoundExit = LvFourCC("bevx");
constexpr ThemeSoundKind kSoundRelease = LvFourCC("bevr");

ResIDT ValueAt(const SPaneSpec& spec, std::size_t i)
{
    // A spec with fewer than two values leaves the absent traits at kResIDNone.
    return i < spec.arrValues.size() ? static_cast<ResIDT>(spec.arrValues[i]) : kResIDNone;
}
} // namespace

LInternetButton::LInternetButton(const SPaneSpec& spec, LView* super)
    : LTrackingControl(spec, super, new LPaneWidget),
      mURL(spec.arrItems.empty() ? std::string() : spec.arrItems[0].substr(0, 255)),
      mLabel(spec.strText.substr(0, 255)), mNormalTraits(ValueAt(spec, 0)), mPressedTraits(ValueAt(spec, 1)),
      mCurrentTraits(mNormalTraits)
{
    UThemes::SetThemeCursor(GetWidget(), kThemePointingHandCursor);
}

void LInternetButton::SetDescriptor(const std::string& text)
{
    mLabel = text.substr(0, 255);
    Refresh();
}

void LInternetButton::DrawSelf(QPainter& painter)
{
    const QRect frame = GetWidget()->rect();
    painter.fillRect(frame, GetWidget()->palette().color(QPalette::Window));
    const STextTraits traits = UTextTraits::Get(mCurrentTraits);
    painter.setFont(traits.font);
    painter.setPen(IsActive() && IsEnabled() ? traits.color : UThemes::GetTextColor(kThemeTextColorInactive));
    painter.drawText(frame, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     QString::fromStdString(LvTextFromResource(mLabel)));
}

bool LInternetButton::TrackHotSpot(std::int16_t hotSpot, QPoint localPt, std::uint16_t modifiers)
{
    if (!IsActive())
        return false;
    UThemes::PlayThemeSound(kSoundPress);
    // Cleared before the base class starts tracking, so the first crossing of this press stays
    // silent.
    mTracked = false;
    return LTrackingControl::TrackHotSpot(hotSpot, localPt, modifiers);
}

void LInternetButton::HotSpotAction(std::int16_t, bool bInside, bool bWasInside)
{
    if (bInside == bWasInside)
        return;
    // Press, drag out, drag back: pressed traits without a crossing sound, normal traits with
    // kSoundExit, pressed traits with kSoundEnter.
    mCurrentTraits = bInside ? mPressedTraits : mNormalTraits;
    Draw();
    // The first crossing is the press itself, which has its own sound.
    if (mTracked)
        UThemes::PlayThemeSound(bInside ? kSoundEnter : kSoundExit);
    mTracked = true;
}

void LInternetButton::HotSpotResult(std::int16_t)
{
    UThemes::PlayThemeSound(kSoundRelease);
    // The broadcast follows whatever Launch returns, so listeners hear of the click even when no
    // page opened.
    UInternetConfig2::Launch(mURL); // a link that cannot open is not worth a message
    BroadcastValueMessage();
}

void LInternetButton::DoneTracking(std::int16_t hotSpot, bool bGoodTrack)
{
    mTracked = false;
    LTrackingControl::DoneTracking(hotSpot, bGoodTrack);
}
