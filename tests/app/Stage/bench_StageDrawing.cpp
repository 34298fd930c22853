// The stage's frame drawing on the demo project in the real main window, next to LvRender's
// frame source drawing the same project's frames 0-119 off-screen, in one run. Needs a
// display: run under xvfb-run. Frames per second are the "fps" counters, on the wall clock:
// the drawing is done by the rasterizer's threads, not by the thread that asks for it. The
// window's own composition is left out here; bench_StagePlayback has it.
#include <benchmark/benchmark.h>

#include <memory>

#include <QOpenGLContext>

#include "CGlowmoteApp.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "COpenGLDC.h"
#include "CProjectFrameSource.h"
#include "CRenderProject.h"
#include "CRenderSettings.h"
#include "CStageView.h"
#include "LvGL.h"
#include "support_app.h"
#include "GLPaneWidget.h"

namespace
{
constexpr int kLastFrame = 119;

struct SBenchSetup
{
    SBenchSetup()
    {
        if (mainWindow == nullptr || !mainWindow->LoadProject(DemoProjectPath()))
            error = "the demo project does not open";
        else
            stage = mainWindow->GetStage();
        if (stage != nullptr)
        {
            m_app.m_nPlayStart = 0;
            m_app.m_nPlayEnd = kLastFrame + 1000;
            m_app.m_bLoop = 0;
            stage->DrawNow();
        }
    }

    // A jump there from elsewhere, so it re-simulates from frame 0.
    void Jump(int frame)
    {
        stage->m_bResimulate = 1;
        stage->SetCurrentFrame(frame);
        stage->GetGLWidget()->makeCurrent();
        glFinish();
    }

    CAppTestState state;
    std::unique_ptr<CGlowmoteApp> app = LvStartedApp();
    CStageView* stage = nullptr;
    std::string error;
};

SBenchSetup& Setup()
{
    static SBenchSetup setup;
    return setup;
}

#define LV_NEED_STAGE(state)                                                                                 \
    SBenchSetup& s = Setup();                                                                                \
    if (s.stage == nullptr)                                                                                  \
    {                                                                                                        \
        state.SkipWithError(s.error.c_str());                                                                \
        return;                                                                                              \
    }

void BM_StagePlay0To119(benchmark::State& state)
{
    LV_NEED_STAGE(state)
    for (auto _ : state)
    {
        state.PauseTiming();
        s.Jump(0);
        state.ResumeTiming();
        s.stage->TogglePlayback(true);
        while (m_app.m_nCurrentFrame <= kLastFrame)
        {
            // Every timer call draws, as if each came a frame's time after the last.
            s.stage->m_fLastDrawTick = -1e9;
            s.stage->SpendTime(EventRecord{});
        }
        glFinish();
        state.PauseTiming();
        s.stage->TogglePlayback(false);
        s.stage->StopAnimating();
        state.ResumeTiming();
    }
    state.counters["fps"] =
        benchmark::Counter(double(kLastFrame + 1), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StageForwardScrub(benchmark::State& state)
{
    LV_NEED_STAGE(state)
    for (auto _ : state)
    {
        state.PauseTiming();
        s.Jump(0);
        state.ResumeTiming();
        for (int f = 1; f <= kLastFrame; ++f)
            s.stage->SetCurrentFrame(f);
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(double(kLastFrame), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StageJump(benchmark::State& state)
{
    LV_NEED_STAGE(state)
    const int frame = static_cast<int>(state.range(0));
    const int saved = m_app.m_nResimQuality;
    m_app.m_nResimQuality = static_cast<int>(state.range(1));
    for (auto _ : state)
    {
        state.PauseTiming();
        s.Jump(frame == 30 ? 60 : 30);
        state.ResumeTiming();
        s.Jump(frame);
    }
    m_app.m_nResimQuality = saved;
}

void BM_StageUnchangedRedraw(benchmark::State& state)
{
    LV_NEED_STAGE(state)
    s.Jump(60);
    for (auto _ : state)
    {
        s.stage->RedrawOverlays();
        glFinish();
    }
}

// LvRender's frame source drawing frames 0-119 of the same project into an off-screen
// drawable of the stage's size, as a render steps them (read-back and writing left out).
void BM_RenderFrames0To119(benchmark::State& state)
{
    LV_NEED_STAGE(state)
    const int width = s.stage->GetModel().m_nStageWidth, height = s.stage->GetModel().m_nStageHeight;
    CRenderProject project;
    CRenderSettings settings;
    std::string why;
    if (project.Load(DemoProjectPath(), settings, why) != EProjectRead::kRead)
    {
        state.SkipWithError(why.c_str());
        return;
    }
    // The pane's context lets go of the thread, so the off-screen one can be made current.
    if (QOpenGLContext* current = QOpenGLContext::currentContext())
        current->doneCurrent();
    COpenGLDC dc;
    if (dc.CreateGLDC(width, height) != 1)
    {
        state.SkipWithError(dc.LastError().c_str());
        return;
    }
    SProjectLook look;
    look.nBgRed = m_app.m_nBgRed;
    look.nBgGreen = m_app.m_nBgGreen;
    look.nBgBlue = m_app.m_nBgBlue;
    {
        CProjectFrameSource source(project.Model().m_layers, look);
        source.Prepare(width, height);
        for (auto _ : state)
        {
            for (int f = 0; f <= kLastFrame; ++f)
            {
                SFramePass pass;
                pass.nFrame = f;
                pass.bFirstCall = f == 0;
                source.DrawFrame(pass);
            }
            glFinish();
        }
    }
    project.DeleteContents();
    state.counters["fps"] =
        benchmark::Counter(double(kLastFrame + 1), benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK(BM_StagePlay0To119)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StageForwardScrub)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StageJump)
    ->ArgsProduct({{30, 60, 119}, {16, 1}})
    ->ArgNames({"frame", "quality"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StageUnchangedRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();
// Last: it reads the project a second time into the global state.
BENCHMARK(BM_RenderFrames0To119)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
