// Cost of one keyed-value evaluation, the innermost call of every simulation step. Each run
// also counts heap allocations made inside the timed loop; evaluation must make none.
#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "LvCurves.h"
#include "LvKeyArrays.h"
#include "support_global.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<long> gAllocations{0};
}

// The replacements pair malloc with free; GCC cannot see that once it inlines them into
// new/delete expressions and reports a mismatch that is not there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace
{
constexpr int kFramesPerKey = 12;

// count keys, kFramesPerKey frames (or 1/count of the life) apart, values zig-zagging so
// that curved tangents bend every segment.
void FillKeys(CLvObArray& keys, int count, bool overLife, bool curved)
{
    for (int i = 0; i < count; ++i)
    {
        const float value = (i % 2) ? 40.0f : 10.0f;
        CLvObject* key = nullptr;
        if (overLife)
            key = new CDataOverLifeKey(value / 40.0f, float(i) / float(count - 1));
        else
        {
            auto* data = new CDataKey(value);
            data->m_nFrame = i * kFramesPerKey;
            key = data;
        }
        keys.Add(key);
    }
    for (int i = 0; i < count; ++i)
    {
        if (curved)
            Lv_MakeControlsNonlinear(&keys, keys[i]);
        else
            Lv_UpdateLinearControls(&keys, keys[i]);
    }
}

void Report(benchmark::State& state, long allocations)
{
    state.counters["allocs"] = double(allocations);
    // Setting up the keys allocated: a zero total means the counting operator new is not the
    // one in use and a zero above would prove nothing.
    if (gAllocations.load() == 0)
        state.SkipWithError("allocation counter is not in use");
    else if (allocations != 0)
        state.SkipWithError("evaluation allocated memory");
}

void BM_GetValue(benchmark::State& state)
{
    StTestGlobal global;
    CLvObArray keys;
    FillKeys(keys, int(state.range(0)), false, state.range(1) != 0);
    const int frames = (int(state.range(0)) - 1) * kFramesPerKey;
    int frame = 0;
    const long before = gAllocations.load();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Lv_GetValue(&keys, frame, 0));
        frame = frame + 1 < frames ? frame + 1 : 0;
    }
    Report(state, gAllocations.load() - before);
    Lv_DeleteObjects(keys);
}

void BM_GetValueOL(benchmark::State& state)
{
    StTestGlobal global;
    CLvObArray keys;
    FillKeys(keys, int(state.range(0)), true, state.range(1) != 0);
    float pos = 0;
    const long before = gAllocations.load();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Lv_GetValueOL(&keys, pos));
        pos += 0.0037f;
        if (pos >= 1.0f)
            pos = 0;
    }
    Report(state, gAllocations.load() - before);
    Lv_DeleteObjects(keys);
}
} // namespace

// Arguments: number of keys, curved (1) or linear (0) tangents.
BENCHMARK(BM_GetValue)->ArgNames({"keys", "curved"})->ArgsProduct({{2, 50}, {0, 1}});
BENCHMARK(BM_GetValueOL)->ArgNames({"keys", "curved"})->ArgsProduct({{2, 50}, {0, 1}});

BENCHMARK_MAIN();
