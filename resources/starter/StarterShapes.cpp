#include "StarterShapes.h"

#include "CMultiTexture.h"
#include "CTexture.h"
#include "CTextureGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

namespace
{
// Coverage at a point of the shape's square, u and v from -1 to 1 across its width and height.
using ShapeFn = std::function<float(float u, float v)>;

float Clamp01(float x)
{
    return std::clamp(x, 0.0f, 1.0f);
}

float SmoothStep(float edge0, float edge1, float x)
{
    const float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// Fades every shape out before its border, so no particle shows the square it is drawn on.
float EdgeFade(float u, float v)
{
    return 1.0f - SmoothStep(0.86f, 1.0f, std::max(std::fabs(u), std::fabs(v)));
}

// Value noise from an integer hash: the same picture on every machine and every build.
float Hash(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

float ValueNoise(float x, float y, int seed)
{
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    const float fx = SmoothStep(0, 1, x - static_cast<float>(ix));
    const float fy = SmoothStep(0, 1, y - static_cast<float>(iy));
    const float a = Hash(ix, iy, seed) + (Hash(ix + 1, iy, seed) - Hash(ix, iy, seed)) * fx;
    const float b = Hash(ix, iy + 1, seed) + (Hash(ix + 1, iy + 1, seed) - Hash(ix, iy + 1, seed)) * fx;
    return a + (b - a) * fy;
}

float FractalNoise(float x, float y, int seed)
{
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int octave = 0; octave < 4; ++octave)
    {
        sum += amplitude * ValueNoise(x, y, seed + octave * 17);
        total += amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    return sum / total;
}

// Distance from (u, v) to the segment from the centre to (ex, ey).
float DistanceToSpoke(float u, float v, float ex, float ey)
{
    const float t = Clamp01((u * ex + v * ey) / (ex * ex + ey * ey));
    return std::hypot(u - ex * t, v - ey * t);
}

// A star of n rays of the given length and thickness around a glowing core.
float StarRays(float u, float v, int n, float length, float thickness)
{
    const float r = std::hypot(u, v);
    float a = std::exp(-r * r / 0.02f);
    for (int k = 0; k < n; ++k)
    {
        const float angle = static_cast<float>(k) * 2 * std::numbers::pi_v<float> / static_cast<float>(n);
        const float along = u * std::cos(angle) + v * std::sin(angle);
        const float across = -u * std::sin(angle) + v * std::cos(angle);
        if (along <= 0)
            continue;
        const float taper = Clamp01(1.0f - along / length);
        a = std::max(a, taper * taper * std::exp(-across * across / (thickness * thickness)));
    }
    return a;
}

// One alpha frame, each pixel the mean of 3 x 3 samples so hard edges come out smooth.
CTexture* DrawFrame(const char* name, int width, int height, const ShapeFn& fn)
{
    auto* frame = new CTexture;
    frame->m_strName = name;
    frame->AllocatePixels(width, height, 0);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            float sum = 0;
            for (int sy = 0; sy < 3; ++sy)
            {
                for (int sx = 0; sx < 3; ++sx)
                {
                    const float u =
                        (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 3) * 2 / width - 1;
                    const float v =
                        (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 3) * 2 / height - 1;
                    sum += Clamp01(fn(u, v)) * EdgeFade(u, v);
                }
            }
            frame->m_pPixels[y * width + x] = static_cast<unsigned char>(std::lround(sum / 9 * 255));
        }
    }
    return frame;
}

CMultiTexture* NewShape(CTextureGroup& folder, const char* name, int width, int height, const ShapeFn& fn)
{
    auto* shape = new CMultiTexture;
    shape->m_strName = name;
    shape->m_arrFrames.Add(DrawFrame(name, width, height, fn));
    folder.m_arrShapes.Add(shape);
    return shape;
}

// The rays of a twinkling star over its frames: a particle steps through them and back.
constexpr float TWINKLE_RAYS[] = {0.35f, 0.7f, 1.0f, 0.6f};

CMultiTexture* NewTwinkle(CTextureGroup& folder)
{
    auto* shape = new CMultiTexture;
    shape->m_strName = "Twinkle";
    for (const float length : TWINKLE_RAYS)
        shape->m_arrFrames.Add(DrawFrame(
            "Twinkle", 64, 64, [length](float u, float v) { return StarRays(u, v, 4, length, 0.05f); }));
    folder.m_arrShapes.Add(shape);
    return shape;
}

float Snowflake(float u, float v)
{
    float d = 10;
    for (int k = 0; k < 6; ++k)
    {
        const float angle = static_cast<float>(k) * std::numbers::pi_v<float> / 3;
        const float ex = std::cos(angle), ey = std::sin(angle);
        d = std::min(d, DistanceToSpoke(u, v, 0.85f * ex, 0.85f * ey));
        // Two short branches on every arm, halfway out.
        for (const float side : {-1.0f, 1.0f})
        {
            const float b = angle + side * std::numbers::pi_v<float> / 4;
            const float bx = 0.5f * ex, by = 0.5f * ey;
            d = std::min(d, DistanceToSpoke(u - bx, v - by, 0.28f * std::cos(b), 0.28f * std::sin(b)));
        }
    }
    return 1.0f - SmoothStep(0.04f, 0.09f, d);
}

// A jagged five-sided chip: the corners sit at uneven radii so tumbling pieces read as debris.
float Shard(float u, float v)
{
    constexpr float RADII[] = {0.9f, 0.55f, 0.8f, 0.45f, 0.7f};
    constexpr int kCorners = 5;
    float inside = 1;
    for (int k = 0; k < kCorners; ++k)
    {
        const float a0 = static_cast<float>(k) * 2 * std::numbers::pi_v<float> / kCorners;
        const float a1 = static_cast<float>(k + 1) * 2 * std::numbers::pi_v<float> / kCorners;
        const float x0 = RADII[k] * std::cos(a0), y0 = RADII[k] * std::sin(a0);
        const float x1 = RADII[(k + 1) % kCorners] * std::cos(a1),
                    y1 = RADII[(k + 1) % kCorners] * std::sin(a1);
        // Signed distance to the edge, positive inside (the corners run counter-clockwise).
        const float ex = x1 - x0, ey = y1 - y0;
        const float side = ((u - x0) * ey - (v - y0) * ex) / std::hypot(ex, ey);
        inside = std::min(inside, SmoothStep(0.0f, 0.06f, -side));
    }
    return inside;
}
} // namespace

SStarterShapes Lv_AddStarterShapes(CLvObArray& groups)
{
    SStarterShapes s;
    auto* basic = new CTextureGroup;
    basic->m_strName = "Basic Shapes";
    groups.Add(basic);
    auto* nature = new CTextureGroup;
    nature->m_strName = "Nature Shapes";
    groups.Add(nature);

    s.pSoftDot = NewShape(*basic, "Soft Dot", 64, 64, [](float u, float v) {
        const float r = std::hypot(u, v);
        return std::exp(-r * r / 0.18f);
    });
    s.pHardDot = NewShape(*basic, "Hard Dot", 32, 32,
                          [](float u, float v) { return 1.0f - SmoothStep(0.7f, 0.82f, std::hypot(u, v)); });
    s.pRing = NewShape(*basic, "Ring", 64, 64, [](float u, float v) {
        const float d = (std::hypot(u, v) - 0.72f) / 0.09f;
        return std::exp(-d * d);
    });
    s.pStar = NewShape(*basic, "Star", 64, 64, [](float u, float v) {
        // Four long rays and four short diagonal ones.
        return std::max(StarRays(u, v, 4, 1.0f, 0.06f), 0.6f * StarRays(u, v, 8, 0.45f, 0.04f));
    });
    s.pTwinkle = NewTwinkle(*basic);
    // Long along x: a particle aligned with its motion draws it as a streak behind its head.
    s.pSparkStreak = NewShape(*basic, "Spark Streak", 64, 16, [](float u, float v) {
        const float along = Clamp01((u + 1) / 2); // 0 at the tail, 1 at the head
        return std::pow(along, 1.5f) * std::exp(-v * v / 0.12f) *
               (1.0f - SmoothStep(0.85f, 1.0f, along) * 0.3f);
    });
    s.pConfetti = NewShape(*basic, "Confetti", 32, 16, [](float u, float v) {
        return (1.0f - SmoothStep(0.75f, 0.85f, std::fabs(u))) *
               (1.0f - SmoothStep(0.6f, 0.75f, std::fabs(v)));
    });

    s.pSmokePuff = NewShape(*nature, "Smoke Puff", 64, 64, [](float u, float v) {
        const float r = std::hypot(u, v);
        const float body = 1.0f - SmoothStep(0.2f, 0.95f, r);
        const float n = FractalNoise(u * 2.5f + 11, v * 2.5f + 5, 3);
        return body * Clamp01(0.15f + 1.3f * n * n);
    });
    // Taller than wide: flames stretched upwards without turning their particles.
    s.pFlameWisp = NewShape(*nature, "Flame Wisp", 32, 64, [](float u, float v) {
        const float r = std::hypot(u, v * 0.9f);
        const float n = FractalNoise(u * 2 + 3, v * 3 + 7, 5);
        return std::exp(-r * r / 0.22f) * (0.55f + 0.6f * n);
    });
    s.pSnowflake = NewShape(*nature, "Snowflake", 64, 64, Snowflake);
    s.pRainStreak = NewShape(*nature, "Rain Streak", 64, 8, [](float u, float v) {
        const float along = Clamp01((u + 1) / 2);
        return along * std::exp(-v * v / 0.2f);
    });
    s.pBubble = NewShape(*nature, "Bubble", 64, 64, [](float u, float v) {
        const float r = std::hypot(u, v);
        const float d = (r - 0.78f) / 0.07f;
        const float rim = std::exp(-d * d);
        const float hx = u + 0.35f, hy = v + 0.35f;
        const float highlight = std::exp(-(hx * hx + hy * hy) / 0.015f);
        const float fill = r < 0.8f ? 0.12f : 0.0f;
        return std::max({rim, highlight, fill});
    });
    s.pShard = NewShape(*nature, "Shard", 32, 32, Shard);
    return s;
}
