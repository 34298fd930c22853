// The built-in thumbnail of a library emitter that has none of its own.
#pragma once

#include <array>

constexpr int kEmitterIconSize = 48;
constexpr int kEmitterIconBytes = kEmitterIconSize * kEmitterIconSize * 4;

// 48 x 48 pixels, 4 bytes each in the byte order of every library thumbnail (blue, green,
// red, alpha), top row first.
extern const std::array<unsigned char, kEmitterIconBytes> EMITTER_ICON;
