// High-quality motion blur at full HD: eight sub-frames accumulated and returned, against
// the same eight sub-frames drawn without accumulation. The ratio of the two is the cost of
// the emulated accumulation buffer.
#include "COpenGLDC.h"
#include "support_gl.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

COpenGLDC& Context()
{
    static COpenGLDC dc;
    if (!dc.IsValid())
    {
        ForgetDisplays();
        dc.CreateGLDC(kWidth, kHeight);
    }
    dc.MakeCurrent();
    PixelProjection(kWidth, kHeight);
    LvDrawBuffer(GL_BACK);
    LvReadBuffer(GL_BACK);
    return dc;
}

void BM_DrawSubFrames(benchmark::State& state)
{
    if (!Context().IsValid())
    {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state)
    {
        for (int s = 0; s < kSceneSubFrames; ++s)
            DrawMovingScene(s, kWidth, kHeight);
        glFinish();
    }
}

void BM_AccumulateSubFrames(benchmark::State& state)
{
    if (!Context().IsValid())
    {
        state.SkipWithError("no GL context");
        return;
    }
    LvClear(GL_ACCUM_BUFFER_BIT); // the float buffer is made on first use, not timed
    for (auto _ : state)
    {
        LvClear(GL_ACCUM_BUFFER_BIT);
        for (int s = 0; s < kSceneSubFrames; ++s)
        {
            DrawMovingScene(s, kWidth, kHeight);
            LvAccum(GL_ACCUM, 1.0f / kSceneSubFrames);
        }
        LvAccum(GL_RETURN, 1.0f);
        glFinish();
    }
}

} // namespace

BENCHMARK(BM_DrawSubFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AccumulateSubFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
