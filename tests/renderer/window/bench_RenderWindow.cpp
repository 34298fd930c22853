// Frames per second of the demo project rendered from the window (preview on, and off to see
// what the preview costs) next to the command-line path, on the same frames and output type,
// in one run. Needs a display.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "CCommandLineRender.h"
#include "CLVRender.h"
#include "LControls.h"
#include "RenderLayouts.h"
#include "UModalScript.h"
#include "UToolkit.h"
#include "support_RenderWindow.h"

#include <cstdio>

namespace
{
// Frames 1 to 30 as the window counts them, 0 to 29 as the settings do.
constexpr int kFrames = 30;

void UsePng(CRenderSettings& s)
{
    s.m_nOutputType = 5;
    s.m_nFileType = OutputTypeCode("PNGf");
}

void BM_WindowRender(benchmark::State& state)
{
    // The locals are destroyed in reverse order, so the window goes before the log and the
    // settings it points to, and the core's state in home goes last.
    CRenderWindowHome home;
    StModalScript script;
    CRenderSettings settings;
    CRenderLog log(settings);
    CLVRender::SContext context;
    context.pSettings = &settings;
    context.pLog = &log;
    std::unique_ptr<CLVRender> window(CLVRender::Create(context));
    window->Select();
    // The project comes before the range, because loading it brings its own first and last frame.
    window->LoadProjectFile(DemoProject());
    window->FindRequiredPane<LControl>(kTypePopup)->SetValue(5);
    window->ChangeOutputFileName(home.Out() / "shot");
    window->FindRequiredPane<LControl>(kFirstSpin)->SetValue(1);
    window->FindRequiredPane<LControl>(kLastSpin)->SetValue(kFrames);
    settings.m_bPreview = state.range(0) != 0;
    // Loading and setup are over by now, so the renders alone are timed.
    for (auto _ : state)
        if (window->Render() != 0)
            state.SkipWithError("the window's render failed");
    // The value is multiplied by the iterations and divided by the time: 10 renders in 5 seconds
    // give 30 * 10 / 5 = 60 frames per second.
    state.counters["fps"] =
        benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CommandLineRender(benchmark::State& state)
{
    CRenderWindowHome home;
    CRenderSettings settings;
    CRenderLog log(settings);
    std::FILE* pQuiet = std::fopen("/dev/null", "w");
    {
        // The braces end the renderer before pQuiet, the stream it was given, is closed.
        CCommandLineRender render(settings, log, MakeProjectFrameSource, pQuiet);
        render.LoadProjectFile(DemoProject());
        UsePng(settings);
        render.ChangeOutputFileName(home.Out() / "shot");
        settings.m_nOutputFirst = 0;
        settings.m_nOutputLast = kFrames - 1;
        // Marks the range as chosen by the user, as the window's spins do, so a project read does
        // not bring back the project's own.
        settings.SetOverride(kOverrideFirstFrame);
        settings.SetOverride(kOverrideLastFrame);
        for (auto _ : state)
            if (render.Render() != 0)
                state.SkipWithError("the command-line render failed");
    }
    std::fclose(pQuiet);
    state.counters["fps"] =
        benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

// Measured in real time, as this thread's CPU time would leave out waiting and work done
// elsewhere.
BENCHMARK(BM_WindowRender)
    ->ArgName("preview")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);
BENCHMARK(BM_CommandLineRender)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
} // namespace

int main(int argc, char** argv)
{
    // Comes before the QApplication, which in turn must exist before a widget is made.
    UToolkit::PrepareApplication();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
