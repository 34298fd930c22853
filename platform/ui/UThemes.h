#pragma once
// Theme colours, cursors and sounds. The desktop's theme here is the application palette;
// without it (or when told so) the plain fallbacks apply: grey levels of the colour ramp
// and the program's own cursor resources. StThemeState keeps a painter's pen, brush and
// font as they were around themed drawing.

#include <cstdint>
#include <functional>
#include <optional>

#include <QColor>
#include <QBrush>
#include <QCursor>
#include <QFont>
#include <QPen>

#include "LControls.h"
#include "LvUiTypes.h"

class QPainter;
class QWidget;

using ThemeBrush = std::int16_t;
using ThemeTextColor = std::int16_t;
using ThemeCursor = std::int16_t;
using ThemeSoundKind = FourCharCode;

// Brushes and text colours the program draws with.
constexpr ThemeBrush kThemeBrushStaticAreaFill = 25;
constexpr ThemeBrush kThemeBrushButtonFrameActive = 27;
constexpr ThemeBrush kThemeBrushButtonFrameInactive = 28;
constexpr ThemeBrush kThemeBrushButtonFacePressed = 31;
constexpr ThemeBrush kThemeBrushButtonActiveDarkShadow = 32;
constexpr ThemeBrush kThemeBrushButtonActiveDarkHighlight = 33;
constexpr ThemeBrush kThemeBrushButtonActiveLightShadow = 34;
constexpr ThemeBrush kThemeBrushButtonActiveLightHighlight = 35;
constexpr ThemeBrush kThemeBrushInactiveOffset = 4; // 36..39 are the inactive 32..35
constexpr ThemeTextColor kThemeTextColorInactive = 13;
constexpr ThemeTextColor kThemeTextColorWhite = 44;

constexpr ThemeCursor kThemeArrowCursor = 0;
constexpr ThemeCursor kThemePointingHandCursor = 10;

// Cursor resources of the program: the dividers' and the fallbacks of theme cursors.
constexpr ResIDT kCursorResizeUpDown = 128;
constexpr ResIDT kCursorResizeLeftRight = 129;

class UThemes
{
public:
    // Whether the theme (the palette) is used; on by default, off gives the fallbacks.
    static bool HasAppearance();
    static void SetAppearance(bool bUseTheme);

    static QColor GetBrushColor(ThemeBrush brush);
    static QColor GetTextColor(ThemeTextColor color);
    static void SetThemePen(QPainter& painter, ThemeBrush brush);
    static void SetThemeBackground(QPainter& painter, ThemeBrush brush);
    static void SetThemeTextColor(QPainter& painter, ThemeTextColor color);
    // The cursor shown over a widget; a theme cursor without a fallback leaves it as it is.
    static void SetThemeCursor(QWidget* widget, ThemeCursor cursor);

    // Theme sounds ('bevp', 'beve', 'bevx', 'bevr') have no sound of their own here; a
    // player can be set (tests listen to them this way).
    static void PlayThemeSound(ThemeSoundKind sound);
    static void SetSoundPlayer(std::function<void(ThemeSoundKind)> player);

    // The fallback grey levels.
    static RGBColor ThemeBrushToColor(ThemeBrush brush);
    static RGBColor ThemeTextColorToColor(ThemeTextColor color);
};

// A cursor resource of the program; none for an ID it does not have.
std::optional<QCursor> LvGetCursorResource(ResIDT id);

QColor LvQColor(const RGBColor& c);

class StThemeState
{
public:
    explicit StThemeState(QPainter& painter);
    ~StThemeState();
    StThemeState(const StThemeState&) = delete;
    StThemeState& operator=(const StThemeState&) = delete;

    void Save();
    void Restore();

private:
    QPainter& m_painter;
    QPen m_pen;
    QBrush m_brush;
    QBrush m_background;
    QFont m_font;
};
