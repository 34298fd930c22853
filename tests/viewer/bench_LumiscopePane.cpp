// Time per frame of the viewer's pane (a 600 x 600 window on the display: step, picture,
// particles, through the frame composer) for the starter template with the most live
// particles, next to the same emitter stepped with CEmitter::Update and drawn with
// CEmitter::Draw into a 600 x 600 off-screen EGL target. Run under xvfb-run.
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

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QOpenGLWidget>

#include <GL/gl.h>

#include <cstdlib>

namespace
{
constexpr int kPrimeFrames = 90;
int gGroup = 0, gType = 0;
double gTicks = 1000;

int LiveParticles(const CEmitter& e)
{
    int n = 0;
    for (int i = 0; i < e.m_arrParticles.GetSize(); ++i)
        n += static_cast<const CParticle*>(e.m_arrParticles[i])->m_fLifeLeft > 0 ? 1 : 0;
    return n;
}

// The template with the most live particles after the priming frames.
void FindDensest()
{
    CViewer viewer;
    int best = -1;
    for (int g = 0; g < m_app.m_arrEmitterGroups.GetSize(); ++g)
        for (int t = 0; t < CViewer::EmitterCount(static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[g])); ++t)
        {
            viewer.OpenEmitterLib(LV_STARTER_LIBRARY, g, t);
            CEmitter* e = viewer.m_state.m_pEmitter;
            for (int f = 0; f < kPrimeFrames; ++f)
            {
                e->UpdateActivateFrame(f);
                e->GotoFrame(f, 0, 1.0f);
                e->Update(1, 0);
            }
            if (LiveParticles(*e) > best)
                best = LiveParticles(*e), gGroup = g, gType = t;
        }
}

void BM_PaneFrame(benchmark::State& state)
{
    StScratchFolder files;
    CBasicApp app;
    StartOnStarter(app, files, "YES");
    app.Viewer().OpenEmitterLib(LV_STARTER_LIBRARY, gGroup, gType);
    GLPane* pane = app.GetPane();
    pane->StopRepeating();
    QApplication::processEvents();
    pane->ReadPixels();
    QOpenGLWidget* w = pane->GetGLWidget();
    auto frame = [&] {
        gTicks += 2;
        w->makeCurrent();
        pane->DrawGL();
        glFinish();
        w->doneCurrent();
    };
    for (int f = 0; f < kPrimeFrames; ++f)
        frame();
    for (auto _ : state)
        frame();
    state.counters["particles"] = LiveParticles(*app.Viewer().m_state.m_pEmitter);
    state.SetLabel(static_cast<const char*>(app.Viewer().m_state.m_strEmitterName));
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
    viewer.OpenEmitterLib(LV_STARTER_LIBRARY, gGroup, gType);
    m_app.BuildParticleTextures(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 600, 600, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    CEmitter* e = viewer.m_state.m_pEmitter;
    int f = 0;
    auto frame = [&] {
        e->UpdateActivateFrame(f);
        e->GotoFrame(f, 0, 1.0f);
        e->Update(1, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        e->Draw(0, 0, -1, -1);
        glFinish();
        ++f;
    };
    for (int i = 0; i < kPrimeFrames; ++i)
        frame();
    for (auto _ : state)
        frame();
    state.counters["particles"] = LiveParticles(*e);
    m_app.DestroyParticleTextures(0, 0);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    UToolkit::Initialize();
    UTickClock::SetSource([] { return gTicks; });
    StViewerGlobal global;
    FindDensest();
    benchmark::RegisterBenchmark("EmitterUpdateAndDraw_EGL", BM_EmitterUpdateAndDraw)->Iterations(300);
    benchmark::RegisterBenchmark("PaneFrame", BM_PaneFrame)->Iterations(300);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
