// Time per frame of the viewer's pane (a 600 x 600 window on the display: step, picture,
// particles, through the frame composer) for a scene near the pane's purge bound, next to the
// same emitter stepped with CEmitter::Update and drawn with CEmitter::Draw into a 600 x 600
// off-screen EGL target. The scene is the starter template with the most live particles, its
// emitter Number key raised until the pool stays just under GLPane::kMaxPooledParticles.
// Run under xvfb-run.
#include "app_start.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CParticle.h"
#include "CLvGlobal.h"
#include "COpenGLDC.h"
#include "CViewer.h"
#include "CViewerPrefs.h"
#include "GLPane.h"
#include "LWindow.h"
#include "UModalScript.h"
#include "UTickClock.h"
#include "UToolkit.h"
#include "support_viewer.h"
#include "GLPaneWidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
constexpr int kPrimeFrames = 90;
constexpr int kIterations = 300;
// Under the purge bound by enough that the pool's swings (rate and life variation) never
// cross it: a purge would empty the scene in the middle of the timing.
constexpr int kPoolCeiling = GLPane::kMaxPooledParticles * 96 / 100;

struct SScene
{
    int nGroup = 0, nType = 0;
    float fNumber = 1; // the shown emitter's Number key at frame 0
    int nBaseLive = 0; // live particles of the template as it is
};
SScene gScene;
double gTicks = 1000;

// A super emitter's particles live in its free emitters.
int LiveParticles(const CEmitter& e)
{
    int n = 0;
    for (int i = 0; i < e.m_arrParticles.GetSize(); ++i)
        n += static_cast<const CParticle*>(e.m_arrParticles[i])->m_fLifeLeft > 0 ? 1 : 0;
    for (int i = 0; i < e.m_arrFreeEmitters.GetSize(); ++i)
        n += LiveParticles(*static_cast<const CEmitter*>(e.m_arrFreeEmitters[i]));
    return n;
}

void Step(CEmitter& e, int frame)
{
    e.UpdateActivateFrame(frame);
    e.GotoFrame(frame, 0, 1.0f);
    e.Update(1, 0);
}

// Shows the scene's template in viewer with the scene's emission; the key goes through the
// emitter's own key API, as an edited library emitter would carry it.
CEmitter* ShowScene(CViewer& viewer)
{
    viewer.OpenEmitterLib(LV_STARTER_LIBRARY, gScene.nGroup, gScene.nType);
    CEmitter* e = viewer.m_state.m_pEmitter;
    if (gScene.fNumber != 1)
        e->AddDataKey(0, kEmNumber, gScene.fNumber);
    return e;
}

// The densest template, then the largest Number key whose pool stays under the ceiling for
// the priming and the timed frames. The library's folders exist only once it is open.
void ChooseScene()
{
    CViewer viewer;
    viewer.OpenEmitterLib(LV_STARTER_LIBRARY, 0, 0);
    for (int g = 0; g < m_app.m_arrEmitterGroups.GetSize(); ++g)
        for (int t = 0; t < CViewer::EmitterCount(static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[g]));
             ++t)
        {
            viewer.OpenEmitterLib(LV_STARTER_LIBRARY, g, t);
            CEmitter* e = viewer.m_state.m_pEmitter;
            for (int f = 0; f < kPrimeFrames; ++f)
                Step(*e, f);
            if (LiveParticles(*e) > gScene.nBaseLive)
                gScene = {g, t, 1, LiveParticles(*e)};
        }
    float number = static_cast<float>(kPoolCeiling) / static_cast<float>(std::max(gScene.nBaseLive, 1));
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        gScene.fNumber = number;
        CEmitter* e = ShowScene(viewer);
        int peak = 0;
        for (int f = 0; f < kPrimeFrames + kIterations; ++f)
        {
            Step(*e, f);
            peak = std::max(peak, e->m_arrParticles.GetSize());
        }
        if (peak <= kPoolCeiling)
            return;
        number *= 0.97f * static_cast<float>(kPoolCeiling) / static_cast<float>(peak);
    }
}

void Describe(benchmark::State& state, const CViewer& viewer, const CEmitter& e, int peakPool)
{
    state.counters["zoom"] = viewer.m_state.m_fZoom;
    state.counters["particles"] = LiveParticles(e);
    state.counters["peak_pool"] = peakPool;
    state.counters["number_key"] = gScene.fNumber;
    std::string label = static_cast<const char*>(e.m_strName);
    if (const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
        label += std::string(" / ") + renderer;
    state.SetLabel(label);
}

void BM_PaneFrame(benchmark::State& state)
{
    StScratchFolder files;
    CBasicApp app;
    StartOnStarter(app, files, "YES");
    CEmitter* e = ShowScene(app.Viewer());
    GLPane* pane = app.GetPane();
    pane->StopRepeating();
    QApplication::processEvents();
    pane->ReadPixels();
    GLPaneWidget* w = pane->GetGLWidget();
    int peak = 0;
    auto frame = [&] {
        gTicks += 2;
        w->makeCurrent();
        pane->DrawGL();
        glFinish();
        w->doneCurrent();
        peak = std::max(peak, e->m_arrParticles.GetSize());
    };
    for (int f = 0; f < kPrimeFrames; ++f)
        frame();
    for (auto _ : state)
        frame();
    w->makeCurrent();
    Describe(state, app.Viewer(), *e, peak);
    w->doneCurrent();
}

void BM_EmitterUpdateAndDraw(benchmark::State& state)
{
    COpenGLDC dc;
    if (!dc.CreateGLDC(600, 600))
    {
        state.SkipWithError("no EGL context");
        return;
    }
    dc.MakeCurrent();
    CViewer viewer;
    CEmitter* e = ShowScene(viewer);
    // The pane's view: its zoom, and the emitter at the centre of the 600 x 600 frame.
    viewer.m_state.m_nWidth = viewer.m_state.m_nHeight = 600;
    viewer.CentreObjects();
    const double side = 600.0 / viewer.m_state.m_fZoom;
    m_app.BuildParticleTextures(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, side, side, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    int f = 0, peak = 0;
    auto frame = [&] {
        Step(*e, f);
        glClear(GL_COLOR_BUFFER_BIT);
        e->Draw(0, 0, -1, -1);
        glFinish();
        ++f;
        peak = std::max(peak, e->m_arrParticles.GetSize());
    };
    for (int i = 0; i < kPrimeFrames; ++i)
        frame();
    for (auto _ : state)
        frame();
    Describe(state, viewer, *e, peak);
    m_app.DestroyParticleTextures(0, 0);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    UToolkit::Initialize();
    UTickClock::SetSource([] { return gTicks; });
    StViewerGlobal global;
    ChooseScene();
    benchmark::RegisterBenchmark("EmitterUpdateAndDraw_EGL", BM_EmitterUpdateAndDraw)
        ->Iterations(kIterations);
    benchmark::RegisterBenchmark("PaneFrame", BM_PaneFrame)->Iterations(kIterations);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
