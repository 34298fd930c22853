#pragma once
// The program's modifier-key mask, as events and key tables carry it; UModifiers maps it to
// the keyboard. Free of the toolkit, so that key rules are tested without one.

#include <cstdint>

enum : std::uint16_t
{
    kCommandKey = 0x0100,
    kShiftKey = 0x0200,
    kOptionKey = 0x0800,
    kControlKey = 0x1000,
};
