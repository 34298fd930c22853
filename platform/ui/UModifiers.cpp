/*
 * Translates modifier masks both ways through one table and reads the keys held now, from the
 * keyboard or a replacement source. Each query goes through Current, so a source set by SetSource
 * governs IsPressed and IsKeyCodePressed too.
 */
#include "UModifiers.h"

#include <QGuiApplication>

const SModifierMapping UModifiers::MODIFIER_TABLE[4] = {
    {kCommandKey, Qt::ControlModifier, "Command"},
    {kOptionKey, Qt::AltModifier, "Option"},
    {kShiftKey, Qt::ShiftModifier, "Shift"},
    {kControlKey, Qt::MetaModifier, "Control"},
};

namespace
{
std::function<std::uint16_t()>& Source()
{
    static std::function<std::uint16_t()> source;
    return source;
}
} // namespace

std::uint16_t UModifiers::FromQt(Qt::KeyboardModifiers mods)
{
    std::uint16_t keys = 0;
    // Qt modifiers without a row, such as the keypad flag, are dropped.
    for (const auto& m : MODIFIER_TABLE)
        if (mods.testFlag(m.qtModifier))
            keys |= m.nMacKey;
    return keys;
}

Qt::KeyboardModifiers UModifiers::ToQt(std::uint16_t keys)
{
    Qt::KeyboardModifiers mods;
    // Bits without a row are ignored: 0x0300 gives Ctrl and Shift, and so does 0x0301.
    for (const auto& m : MODIFIER_TABLE)
        if (keys & m.nMacKey)
            mods |= m.qtModifier;
    return mods;
}

std::uint16_t UModifiers::Current()
{
    // Asked anew on each call, so a source can change its answer between queries.
    if (Source())
        return Source()();
    return FromQt(QGuiApplication::queryKeyboardModifiers());
}

void UModifiers::SetSource(std::function<std::uint16_t()> source)
{
    Source() = std::move(source);
}

bool UModifiers::IsKeyCodePressed(unsigned short keyCode)
{
    switch (keyCode)
    {
    case 55:
        return IsPressed(kCommandKey);
    case 56:
        return IsPressed(kShiftKey);
    case 58:
        return IsPressed(kOptionKey);
    case 59:
        return IsPressed(kControlKey);
    default:
        return false;
    }
}
