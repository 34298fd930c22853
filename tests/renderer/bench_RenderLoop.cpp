// Frames per second of a 1920 x 1080 PNG sequence through the whole render loop (draw, read
// back, write), next to writing the same frames with the media layer alone.
#include "CBackgroundFrameSource.h"
#include "COpenGLDC.h"
#include "CRenderLoop.h"
#include "CRenderSettings.h"
#include "ImageWriter.h"
#include "RenderOutput.h"
#include "support_RenderTest.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 10;

void BM_RenderLoopPngSequence(benchmark::State& state)
{
    CTempStateHome home;
    COpenGLDC dc;
    if (!dc.CreateGLDC(kWidth, kHeight))
    {
        state.SkipWithError(dc.LastError().c_str());
        return;
    }
    SOutputSpec spec;
    spec.strPath = (home.Root() / "shot.png").string();
    spec.nFileType = OutputTypeCode("PNGf");
    spec.nWidth = kWidth;
    spec.nHeight = kHeight;
    for (auto _ : state)
    {
        CBackgroundFrameSource source(40, 80, 120);
        std::unique_ptr<IFrameSink> pSink = OpenFrameSink(spec);
        CRenderLoop loop({.nWidth = kWidth, .nHeight = kHeight, .nFirst = 0, .nLast = kFrames - 1}, source,
                         *pSink);
        loop.Run();
        pSink->Finish();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_RenderLoopPngSequence)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MediaLayerPngAlone(benchmark::State& state)
{
    CTempStateHome home;
    lvmedia::RgbaImage image;
    image.m_nWidth = kWidth;
    image.m_nHeight = kHeight;
    image.m_arrPixels.resize(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < image.m_arrPixels.size(); i += 4)
    {
        image.m_arrPixels[i] = 40;
        image.m_arrPixels[i + 1] = 80;
        image.m_arrPixels[i + 2] = 120;
        image.m_arrPixels[i + 3] = 255;
    }
    for (auto _ : state)
        for (int n = 1; n <= kFrames; ++n)
            lvmedia::ImageWriter::Write(
                StillFramePath((home.Root() / "shot.png").string(), n, OutputTypeCode("PNGf"), true),
                lvmedia::OutputType::Png, lvmedia::RgbaView::Of(image));
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_MediaLayerPngAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
