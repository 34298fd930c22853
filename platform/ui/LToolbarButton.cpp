#include "LToolbarButton.h"

#include <QEvent>
#include <QPainter>

#include "UPictures.h"
#include "UThemes.h"

namespace
{
ResIDT ValueAt(const SPaneSpec& spec, std::size_t i)
{
    return i < spec.arrValues.size() ? static_cast<ResIDT>(spec.arrValues[i]) : kResIDNone;
}

struct SRing
{
    ThemeBrush nTopLeft;
    ThemeBrush nBottomRight;
};

// The four rings of the bevel of an active button, outermost first. An inactive button
// takes the brushes 32 to 35 four higher and the inactive frame.
constexpr SRing BEVEL_RINGS[LToolbarButton::kBevelRings] = {
    {kThemeBrushButtonActiveLightShadow, kThemeBrushButtonActiveLightHighlight},
    {kThemeBrushButtonFrameActive, kThemeBrushButtonFrameActive},
    {kThemeBrushButtonActiveDarkHighlight, kThemeBrushButtonActiveDarkShadow},
    {kThemeBrushButtonActiveLightHighlight, kThemeBrushButtonActiveLightShadow},
};

ThemeBrush ForState(ThemeBrush brush, bool bActive)
{
    if (bActive)
        return brush;
    if (brush == kThemeBrushButtonFrameActive)
        return kThemeBrushButtonFrameInactive;
    if (brush >= kThemeBrushButtonActiveDarkShadow && brush <= kThemeBrushButtonActiveLightHighlight)
        return static_cast<ThemeBrush>(brush + kThemeBrushInactiveOffset);
    return brush;
}

void DrawRing(QPainter& painter, const QRect& frame, int inset, const SRing& ring, bool bActive)
{
    LvDrawBevelRing(painter, frame, inset, UThemes::GetBrushColor(ForState(ring.nTopLeft, bActive)),
                    UThemes::GetBrushColor(ForState(ring.nBottomRight, bActive)));
}
} // namespace

void LvDrawBevelRing(QPainter& painter, const QRect& frame, int inset, const QColor& topLeft,
                     const QColor& bottomRight)
{
    const QRect r = frame.adjusted(inset, inset, -inset, -inset);
    if (r.width() < 2 || r.height() < 2)
        return;
    const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    painter.fillRect(QRect(QPoint(l, t), QPoint(rt - 1, t)), topLeft);
    painter.fillRect(QRect(QPoint(l, t), QPoint(l, b - 1)), topLeft);
    painter.fillRect(QRect(QPoint(l, b), QPoint(rt, b)), bottomRight);
    painter.fillRect(QRect(QPoint(rt, t), QPoint(rt, b)), bottomRight);
}

LToolbarButton::LToolbarButton(const SPaneSpec& spec, LView* super)
    : LTrackingControl(spec, super, new LPaneWidget), mNormalIconID(ValueAt(spec, 0)),
      mPushedIconID(ValueAt(spec, 1)), mMouseOverIconID(ValueAt(spec, 2)), mFlat(ValueAt(spec, 3) != 0),
      mAnimated(ValueAt(spec, 4) != 0)
{
}

void LToolbarButton::SetIconID(ResIDT& member, ResIDT id, bool bRefresh)
{
    const bool changed = member != id;
    member = id;
    if (bRefresh && changed)
        Refresh();
}

void LToolbarButton::SetNormalIconID(ResIDT id, bool bRefresh)
{
    SetIconID(mNormalIconID, id, bRefresh);
}
void LToolbarButton::SetPushedIconID(ResIDT id, bool bRefresh)
{
    SetIconID(mPushedIconID, id, bRefresh);
}
void LToolbarButton::SetMouseOverIconID(ResIDT id, bool bRefresh)
{
    SetIconID(mMouseOverIconID, id, bRefresh);
}

void LToolbarButton::MouseEnter(QPoint, const EventRecord&)
{
    if (mMouseInside)
        return;
    mMouseInside = true;
    if (mAnimated)
        StartAnimation();
    else if (mFlat || (mMouseOverIconID != mNormalIconID && IsDrawnActive()))
        Draw();
}

void LToolbarButton::MouseLeave()
{
    if (!mMouseInside)
        return;
    mMouseInside = false;
    if (mAnimated)
        StopAnimation();
    else if (mFlat || mMouseOverIconID != mNormalIconID)
        Draw();
}

bool LToolbarButton::TrackHotSpot(std::int16_t hotSpot, QPoint localPt, std::uint16_t modifiers)
{
    // A disabled button still hears the press through its pane: it must neither look pushed
    // nor send a command whose menu item is disabled.
    if (!IsActive() || !IsEnabled())
        return false;
    return LTrackingControl::TrackHotSpot(hotSpot, localPt, modifiers);
}

void LToolbarButton::HotSpotAction(std::int16_t, bool bInside, bool bWasInside)
{
    if (bInside == bWasInside)
        return;
    if (!bInside)
    {
        if (!mToggle)
            mPushed = false;
    }
    else
    {
        mPushed = !(mToggle && mPushed);
    }
    Draw();
}

void LToolbarButton::DoneTracking(std::int16_t hotSpot, bool bGoodTrack)
{
    // Released over the button or not, the owner hears the command.
    BroadcastValueMessage();
    LTrackingControl::DoneTracking(hotSpot, bGoodTrack);
}

QRect LToolbarButton::GetIconRect(const QRect& frame, QSize iconSize)
{
    const int dx = (frame.width() - iconSize.width()) / 2;
    const int dy = (frame.height() - iconSize.height()) / 2;
    return {frame.topLeft() + QPoint(dx, dy), iconSize};
}

void LToolbarButton::DrawIcon(QPainter& painter, ResIDT id, QPoint shift, bool bDimmed)
{
    const QImage* icon = UPictures::Get(id);
    if (icon == nullptr)
        return;
    const QRect where = GetIconRect(GetWidget()->rect(), icon->size()).translated(shift);
    painter.save();
    if (bDimmed)
        painter.setOpacity(0.5);
    painter.drawImage(where.topLeft(), *icon);
    painter.restore();
}

void LToolbarButton::DrawSelf(QPainter& painter)
{
    StThemeState state(painter);
    if (mPushed || GetValue() != 0)
        DrawPushed(painter);
    else
        DrawNormal(painter);
}

bool LToolbarButton::IsDrawnActive() const
{
    // A disabled button takes no press, so it looks as one in an inactive window does: its
    // command's menu item is disabled too, and a full-colour icon would promise a press.
    return IsActive() && IsEnabled();
}

void LToolbarButton::DrawNormal(QPainter& painter)
{
    const QRect frame = GetWidget()->rect();
    const bool active = IsDrawnActive();
    painter.fillRect(frame, UThemes::GetBrushColor(kThemeBrushStaticAreaFill));
    if ((active && mMouseInside) || !mFlat)
        for (int i = 0; i < kBevelRings; ++i)
            DrawRing(painter, frame, i, BEVEL_RINGS[i], active);
    DrawIcon(painter, mMouseInside && active ? mMouseOverIconID : mNormalIconID, QPoint(), !active);
}

void LToolbarButton::DrawPushed(QPainter& painter)
{
    const QRect frame = GetWidget()->rect();
    painter.fillRect(frame.adjusted(1, 1, -1, -1), UThemes::GetBrushColor(kThemeBrushButtonFacePressed));
    // An inactive window leaves a pushed button as it is; a disabled one (an add mode kept while
    // its tool cannot be used) is dimmed.
    const bool enabled = IsEnabled();
    for (int i = 0; i < 2; ++i)
        DrawRing(painter, frame, i, BEVEL_RINGS[i], enabled);
    DrawIcon(painter, mPushedIconID, QPoint(1, 1), !enabled);
}
