/*
 * Translates theme numbers for brushes, text colours and cursors into Qt colours and shapes.
 * HasAppearance decides on each call between the application palette and fixed tables of grey
 * levels and cursor resources, so a switch affects later calls but not what is already drawn. The
 * painter setters build on the two colour getters, and StThemeState puts back what they change.
 * The theme flag and the sound player are process-wide.
 */
#include "UThemes.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace
{
bool gUseTheme = true;

std::function<void(ThemeSoundKind)>& SoundPlayer()
{
    static std::function<void(ThemeSoundKind)> player;
    return player;
}

// One grey level per key, used for all three colour channels. The key is a brush number in
// BRUSH_GREYS but a text colour number in TEXT_GREYS, so the two tables must not be mixed.
struct SGreyEntry
{
    ThemeBrush nBrush;
    std::uint16_t nGrey;
};

// The fallback ramp; brushes not listed are black.
constexpr SGreyEntry BRUSH_GREYS[] = {
    {-2, 0xFFFF}, {12, 0xFFFF}, {35, 0xFFFF}, {44, 0xFFFF}, {10, 0xEEEE}, {5, 0xDDDD},
    {6, 0xDDDD},  {9, 0xDDDD},  {29, 0xDDDD}, {30, 0xDDDD}, {33, 0xDDDD}, {36, 0xDDDD},
    {37, 0xDDDD}, {38, 0xDDDD}, {39, 0xDDDD}, {46, 0xDDDD}, {47, 0xDDDD}, {34, 0x9999},
    {28, 0x8888}, {45, 0x8888}, {32, 0x7777}, {31, 0x6666}, {18, 0x5555},
};

constexpr SGreyEntry TEXT_GREYS[] = {{kThemeTextColorInactive, 0x7777}, {kThemeTextColorWhite, 0xFFFF}};

template <std::size_t N>
RGBColor Grey(const SGreyEntry (&table)[N], std::int16_t key)
{
    // The first match wins, so a second entry with the same key would have no effect.
    for (const SGreyEntry& e : table)
        if (e.nBrush == key)
            return {e.nGrey, e.nGrey, e.nGrey};
    return {};
}

// Maps a brush to a palette group and role. The inactive button brushes are the active ones plus
// the offset: 32 + 4 = 36 takes the Dark role from the Disabled group. In the grey ramp 36 to 39
// all share 0xDDDD, so without the theme the inactive edges cannot be told apart.
struct SPaletteEntry
{
    ThemeBrush nBrush;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The brushes the program draws with, as the palette's roles.
constexpr SPaletteEntry BRUSH_ROLES[] = {
    {kThemeBrushStaticAreaFill, QPalette::Active, QPalette::Window},
    {kThemeBrushButtonFrameActive, QPalette::Active, QPalette::Shadow},
    {kThemeBrushButtonFrameInactive, QPalette::Disabled, QPalette::Mid},
    {kThemeBrushButtonFacePressed, QPalette::Active, QPalette::Mid},
    {kThemeBrushButtonActiveDarkShadow, QPalette::Active, QPalette::Dark},
    {kThemeBrushButtonActiveDarkHighlight, QPalette::Active, QPalette::Midlight},
    {kThemeBrushButtonActiveLightShadow, QPalette::Active, QPalette::Mid},
    {kThemeBrushButtonActiveLightHighlight, QPalette::Active, QPalette::Light},
    {kThemeBrushButtonActiveDarkShadow + kThemeBrushInactiveOffset, QPalette::Disabled, QPalette::Dark},
    {kThemeBrushButtonActiveDarkHighlight + kThemeBrushInactiveOffset, QPalette::Disabled,
     QPalette::Midlight},
    {kThemeBrushButtonActiveLightShadow + kThemeBrushInactiveOffset, QPalette::Disabled, QPalette::Mid},
    {kThemeBrushButtonActiveLightHighlight + kThemeBrushInactiveOffset, QPalette::Disabled, QPalette::Light},
};

// The meaning of the number depends on the table: a theme cursor in THEME_CURSORS, a resource ID
// in CURSOR_RESOURCES.
struct SCursorEntry
{
    std::int16_t nID;
    Qt::CursorShape shape;
};

constexpr SCursorEntry THEME_CURSORS[] = {
    {0, Qt::ArrowCursor},      {1, Qt::DragCopyCursor}, {2, Qt::DragLinkCursor},      {3, Qt::ArrowCursor},
    {4, Qt::IBeamCursor},      {5, Qt::CrossCursor},    {6, Qt::CrossCursor},         {7, Qt::WaitCursor},
    {8, Qt::ClosedHandCursor}, {9, Qt::OpenHandCursor}, {10, Qt::PointingHandCursor}, {17, Qt::SizeHorCursor},
    {18, Qt::SizeHorCursor},   {19, Qt::SizeHorCursor}, {20, Qt::ForbiddenCursor},
};

// Without the theme, these theme cursors come from the program's cursor resources.
struct SFallbackCursor
{
    ThemeCursor nCursor;
    ResIDT nResID;
};
// The second number must also be listed in CURSOR_RESOURCES, or the widget keeps its cursor. Theme
// cursor 17 leads to resource 203 and so to the horizontal size shape.
constexpr SFallbackCursor FALLBACK_CURSORS[] = {{1, 202},  {2, 201},  {3, 200},
                                                {15, 204}, {16, 205}, {17, 203}};

constexpr SCursorEntry CURSOR_RESOURCES[] = {
    {kCursorResizeUpDown, Qt::SplitVCursor},
    {kCursorResizeLeftRight, Qt::SplitHCursor},
    {200, Qt::ArrowCursor},
    {201, Qt::DragLinkCursor},
    {202, Qt::DragCopyCursor},
    {203, Qt::SizeHorCursor},
    {204, Qt::PointingHandCursor},
    {205, Qt::PointingHandCursor},
    // The stage's tools.
    {130, Qt::CrossCursor},
    {131, Qt::ArrowCursor},
    {132, Qt::OpenHandCursor},
    {409, Qt::SizeAllCursor},
    {408, Qt::PointingHandCursor},
    {133, Qt::ClosedHandCursor},
    // The graph editor's key drags: alone, and with Command (all keys move).
    {134, Qt::SizeAllCursor},
    {135, Qt::DragMoveCursor},
    {137, Qt::SizeHorCursor},
    {138, Qt::SizeVerCursor},
    {139, Qt::UpArrowCursor},
};

// Returns a pointer into the constant table, valid for the whole run, or null for an unknown
// number.
template <std::size_t N>
const SCursorEntry* FindCursor(const SCursorEntry (&table)[N], std::int16_t id)
{
    for (const SCursorEntry& e : table)
        if (e.nID == id)
            return &e;
    return nullptr;
}
} // namespace

bool UThemes::HasAppearance()
{
    // Without an application object the fallbacks apply even while the flag is on.
    return gUseTheme && qApp != nullptr;
}
void UThemes::SetAppearance(bool bUseTheme)
{
    gUseTheme = bUseTheme;
}

QColor LvQColor(const RGBColor& c)
{
    // Keeps the full 16 bits of each channel; alpha is left at its default, opaque.
    return QColor::fromRgba64(c.red, c.green, c.blue);
}

RGBColor UThemes::ThemeBrushToColor(ThemeBrush brush)
{
    return Grey(BRUSH_GREYS, brush);
}
RGBColor UThemes::ThemeTextColorToColor(ThemeTextColor color)
{
    return Grey(TEXT_GREYS, color);
}

QColor UThemes::GetBrushColor(ThemeBrush brush)
{
    // A brush missing from BRUSH_ROLES drops through to the grey ramp even with the theme on:
    // brush 5 is 0xDDDD either way.
    if (HasAppearance())
        for (const SPaletteEntry& e : BRUSH_ROLES)
            if (e.nBrush == brush)
                return QApplication::palette().color(e.group, e.role);
    return LvQColor(ThemeBrushToColor(brush));
}

QColor UThemes::GetTextColor(ThemeTextColor color)
{
    if (!HasAppearance())
        return LvQColor(ThemeTextColorToColor(color));
    const QPalette palette = QApplication::palette();
    if (color == kThemeTextColorInactive)
        return palette.color(QPalette::Disabled, QPalette::WindowText);
    if (color == kThemeTextColorWhite)
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    // Text colours other than the two above get the normal window text colour here, where the
    // fallback table gives black.
    return palette.color(QPalette::Active, QPalette::WindowText);
}

void UThemes::SetThemePen(QPainter& painter, ThemeBrush brush)
{
    // Setting a pen from a colour replaces the whole pen with a solid one of width 1, so a custom
    // width or dash style has to be set afterwards.
    painter.setPen(GetBrushColor(brush));
}
void UThemes::SetThemeBackground(QPainter& painter, ThemeBrush brush)
{
    painter.setBackground(GetBrushColor(brush));
}
void UThemes::SetThemeTextColor(QPainter& painter, ThemeTextColor color)
{
    // Text is drawn with the pen, so this and SetThemePen overwrite each other; call the one
    // needed right before drawing.
    painter.setPen(GetTextColor(color));
}

void UThemes::SetThemeCursor(QWidget* widget, ThemeCursor cursor)
{
    if (widget == nullptr)
        return;
    if (HasAppearance())
    {
        if (const SCursorEntry* e = FindCursor(THEME_CURSORS, cursor))
            widget->setCursor(e->shape);
        // With the theme on, an unlisted cursor such as 15 leaves the widget as it is; the
        // fallback table is not tried, though it has an entry for 15.
        return;
    }
    if (cursor == kThemeArrowCursor)
    {
        // The arrow has no entry in FALLBACK_CURSORS, so it is set directly; otherwise a widget
        // could not return to it without the theme.
        widget->setCursor(Qt::ArrowCursor);
        return;
    }
    for (const SFallbackCursor& e : FALLBACK_CURSORS)
        if (e.nCursor == cursor)
            if (const auto c = LvGetCursorResource(e.nResID))
                widget->setCursor(*c);
}

void UThemes::PlayThemeSound(ThemeSoundKind sound)
{
    // Without a player the request is dropped silently; setting an empty function turns sounds off
    // again.
    if (SoundPlayer())
        SoundPlayer()(sound);
}

void UThemes::SetSoundPlayer(std::function<void(ThemeSoundKind)> player)
{
    SoundPlayer() = std::move(player);
}

std::optional<QCursor> LvGetCursorResource(ResIDT id)
{
    if (const SCursorEntry* e = FindCursor(CURSOR_RESOURCES, id))
        return QCursor(e->shape);
    return std::nullopt;
}

// Holds the painter by reference, so the painter must outlive this object.
StThemeState::StThemeState(QPainter& painter) : m_painter(painter)
{
    Save();
}

StThemeState::~StThemeState()
{
    Restore();
}

// There is one snapshot, not a stack: a second call replaces the first, and the destructor then
// restores the newer state.
void StThemeState::Save()
{
    m_pen = m_painter.pen();
    m_brush = m_painter.brush();
    m_background = m_painter.background();
    m_font = m_painter.font();
}

// The snapshot is kept, so this can be called repeatedly between drawing steps. Clip, transform
// and background mode are not part of it.
void StThemeState::Restore()
{
    m_painter.setPen(m_pen);
    m_painter.setBrush(m_brush);
    m_painter.setBackground(m_background);
    m_painter.setFont(m_font);
}
