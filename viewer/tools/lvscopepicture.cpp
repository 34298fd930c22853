// Makes Lumiscope's background picture "image.raw": 400 x 400 R, G, B bytes, bottom row
// first. A dusk sky over dark hills with a few stars and a moon, drawn by code so that the
// build always has it and every build writes the same bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
constexpr int kSide = 400;

float Smooth(float edge0, float edge1, float x)
{
    const float t = std::fmin(1.0f, std::fmax(0.0f, (x - edge0) / (edge1 - edge0)));
    return t * t * (3.0f - 2.0f * t);
}

// Fixed integer hash: the same stars on every machine.
uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: lvscopepicture OUTPUT\n");
        return 2;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 3);
    for (int row = 0; row < kSide; ++row)
    {
        const int y = kSide - 1 - row; // y counted from the top
        const float v = static_cast<float>(y) / kSide;
        for (int x = 0; x < kSide; ++x)
        {
            // Sky: deep blue at the top to a warm glow at the horizon.
            float r = 0.05f + 0.55f * v * v, g = 0.06f + 0.25f * v * v, b = 0.22f + 0.18f * v;
            const uint32_t h = Hash(static_cast<uint32_t>(y * kSide + x));
            if (v < 0.6f && (h & 0x3FF) == 0)
                r = g = b = 0.7f + 0.3f * static_cast<float>((h >> 10) & 0xFF) / 255.0f;
            const float mx = x - 290.0f, my = y - 90.0f;
            const float moon = 1.0f - Smooth(26.0f, 29.0f, std::sqrt(mx * mx + my * my));
            r += (0.95f - r) * moon;
            g += (0.92f - g) * moon;
            b += (0.80f - b) * moon;
            // Two layers of hills.
            const float far = 300.0f - 22.0f * std::sin(x * 0.021f) - 12.0f * std::sin(x * 0.057f + 1.0f);
            const float near = 340.0f - 18.0f * std::sin(x * 0.013f + 2.0f) - 8.0f * std::sin(x * 0.071f);
            if (y > far)
                r = 0.10f, g = 0.08f, b = 0.16f;
            if (y > near)
                r = 0.04f, g = 0.04f, b = 0.07f;
            uint8_t* p = &pixels[(static_cast<size_t>(row) * kSide + x) * 3];
            p[0] = static_cast<uint8_t>(std::lround(std::fmin(1.0f, r) * 255.0f));
            p[1] = static_cast<uint8_t>(std::lround(std::fmin(1.0f, g) * 255.0f));
            p[2] = static_cast<uint8_t>(std::lround(std::fmin(1.0f, b) * 255.0f));
        }
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr)
    {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
    if (std::fclose(f) != 0 || !ok)
    {
        std::fprintf(stderr, "lvscopepicture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
