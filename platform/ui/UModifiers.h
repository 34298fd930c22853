#pragma once
// The one place where the program's modifier keys meet the keyboard of this platform:
// Command -> Ctrl, Option -> Alt, Shift -> Shift, Control -> Meta.

#include <cstdint>
#include <functional>

#include <Qt>

#include "UModifierKeys.h"

struct SModifierMapping
{
    std::uint16_t nMacKey;
    Qt::KeyboardModifier qtModifier;
    const char* pszName;
};

class UModifiers
{
public:
    static const SModifierMapping MODIFIER_TABLE[4];

    static std::uint16_t FromQt(Qt::KeyboardModifiers mods);
    static Qt::KeyboardModifiers ToQt(std::uint16_t keys);
    // Modifier keys held right now (the keyboard state, not the last event's).
    static std::uint16_t Current();
    static bool IsPressed(std::uint16_t key) { return (Current() & key) != 0; }
    // Whether the modifier key of a virtual key code is held: the codes the core asks about
    // (55 Command, 56 Shift, 58 Option, 59 Control); any other code is never held.
    static bool IsKeyCodePressed(unsigned short keyCode);
    // Tests replace the keyboard; an empty function restores it.
    static void SetSource(std::function<std::uint16_t()> source);
};
