#include "LvEmitterIcon.h"

namespace
{
// A soft warm glow: white at the centre, fading through orange to clear at the rim, drawn
// from a radial falloff so the image needs no stored artwork.
constexpr std::array<unsigned char, kEmitterIconBytes> DrawEmitterIcon()
{
    std::array<unsigned char, kEmitterIconBytes> pixels{};
    constexpr double centre = (kEmitterIconSize - 1) / 2.0;
    constexpr double radius = 21.0;
    for (int row = 0; row < kEmitterIconSize; ++row)
    {
        for (int col = 0; col < kEmitterIconSize; ++col)
        {
            const double dx = col - centre;
            const double dy = row - centre;
            const double fall = 1.0 - (dx * dx + dy * dy) / (radius * radius);
            const double glow = fall > 0 ? fall * fall : 0.0;
            const double core = glow * glow;
            unsigned char* px = &pixels[(row * kEmitterIconSize + col) * 4];
            px[0] = static_cast<unsigned char>(255.0 * (0.15 * glow + 0.85 * core)); // blue
            px[1] = static_cast<unsigned char>(255.0 * (0.55 * glow + 0.45 * core)); // green
            px[2] = static_cast<unsigned char>(255.0 * glow);                        // red
            px[3] = static_cast<unsigned char>(255.0 * glow);                        // alpha
        }
    }
    return pixels;
}
} // namespace

constinit const std::array<unsigned char, kEmitterIconBytes> EMITTER_ICON = DrawEmitterIcon();
