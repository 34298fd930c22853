// The gradient strip's rendering at the colour tab's strip size with 64 stops, beside a plain
// fill of the same buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "LvGradientStops.h"

namespace
{
// The strip of the tab's layout.
constexpr int kWidth = 330;
constexpr int kHeight = 28;

void BM_BuildGradientBitmap64Stops(benchmark::State& state)
{
    CGradientStops stops;
    for (int i = 0; i < 64; ++i)
        stops.AppendStop((i * 37) % 256, (i * 91) % 256, (i * 53) % 256, static_cast<float>(i) / 63.0f);
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        stops.Render(pixels.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildGradientBitmap64Stops);

void BM_PlainFillSameBuffer(benchmark::State& state)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    unsigned char v = 0;
    for (auto _ : state)
    {
        std::fill(pixels.begin(), pixels.end(), ++v);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainFillSameBuffer);
} // namespace

BENCHMARK_MAIN();
