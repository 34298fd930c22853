// A key dragged in the graph: 100 drag events on a key of a 500-key velocity curve, each
// re-aiming the linear tangents, stepping the emitter (10,000 live particles) to the current
// frame and redrawing the graph into a 1920 x 400 image, next to the same 100 redraws alone.
// Both run in one program, so the difference is what the editing adds to the redraws.
#include <benchmark/benchmark.h>

#include <QImage>

#include <memory>

#include "CDataKey.h"
#include "CGraphEditor.h"
#include "CGraphView.h"
#include "LWindow.h"
#include "LvCurves.h"
#include "LvKeyArrays.h"
#include "support_GraphBench.h"
#include "support_bench.h"
#include "support_sim.h"

namespace
{
constexpr int kKeys = 500;
constexpr int kLive = 10000;
constexpr int kEvents = 100;
constexpr int kDraggedKey = 20;

struct SBenchHost : IGraphHost
{
    SGraphTarget GetTarget() override { return target; }
    void RedrawGraph() override { view->RenderTo(*image); }
    SGraphTarget target;
    CGraphView* view = nullptr;
    QImage* image = nullptr;
};

struct SBench
{
    SBench()
    {
        CEmitterType* tmpl = fx.NewTemplate();
        CEmParticleType* type = tmpl->GetParticleType(0);
        SimSetConstant(type->m_arrLife, 1e6f);
        SimSetConstant(type->m_arrNumber, kLive * 30.0f);
        emitter = fx.NewEmitter(tmpl);
        emitter->GotoFrame(0, 1, 1.0f);
        emitter->Update(1, 0);
        emitter->m_bNoEmission = 1;
        CLvObArray& keys = emitter->m_arrVelocity;
        Lv_DeleteObjects(keys);
        for (int i = 0; i < kKeys; ++i)
        {
            auto* k = new CDataKey(0.5f + static_cast<float>((i * 37) % 100) / 100.0f);
            k->m_nFrame = i * 3;
            keys.Add(k);
        }
        Lv_UpdateAllLinearControls(keys);
        m_app.m_nGraphProperty = kEmVelocity;
        m_app.m_pGraphKeys = &keys;
        m_app.m_nCurrentFrame = kDraggedKey * 3;
        view->RenderTo(image);
        host.target.owner.pEmitter = emitter;
        host.target.nObjectIndex = 0;
        host.view = view;
        host.image = &image;
        editor = std::make_unique<CGraphEditor>(view->GetLayout(), host, false);
    }

    // The simulation's fixture makes the core's global state the graph view needs.
    SimFixture fx;
    SGraphCanvas canvas;
    CGraphView* view = canvas.view;
    QImage& image = canvas.image;
    CEmitter* emitter = nullptr;
    SBenchHost host;
    std::unique_ptr<CGraphEditor> editor;
};

SBench* gBench = nullptr;

void BM_DragKey100(benchmark::State& state)
{
    SBench& b = *gBench;
    if (SimFixture::LiveCount(*b.emitter) < kLive)
    {
        state.SkipWithError("the emitter did not fill its pool");
        return;
    }
    SKeyPoints p;
    b.editor->KeyPoints(m_app.m_pGraphKeys, kDraggedKey, p);
    for (auto _ : state)
    {
        b.editor->MouseDown(p.x, p.y, {});
        for (int i = 0; i < kEvents; ++i)
        {
            b.editor->MouseDrag(p.x, p.y - 1 - i % 40, {});
            b.host.RedrawGraph();
        }
        b.editor->MouseUp(p.x, p.y);
    }
    state.counters["live"] = SimFixture::LiveCount(*b.emitter);
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_Redraw100(benchmark::State& state)
{
    SBench& b = *gBench;
    for (auto _ : state)
        for (int i = 0; i < kEvents; ++i)
            b.host.RedrawGraph();
    state.SetItemsProcessed(state.iterations() * kEvents);
}

BENCHMARK(BM_DragKey100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw100)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return LvRunOffscreenBenchmarks(argc, argv, gBench, false);
}
