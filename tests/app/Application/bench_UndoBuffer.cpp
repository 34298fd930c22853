// Recording an emitter for undo next to writing the same emitter to a memory archive: an
// emitter with four particle types, each with a shape, with the buffer held at 200 steps. And
// a nudge of a large selection up to the end of the user's action, where the buffer takes the
// copies that show the result.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEditOperations.h"
#include "CEmitterType.h"
#include "CLayer.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CStageModel.h"
#include "CUndoBuffer.h"

namespace
{
struct Scene
{
    Scene()
    {
        auto* layer = new CLayer;
        layer->m_pApp = &app;
        stage.m_layers.Add(layer);
        stage.SetCurLayer(0);
        type = new CEmitterType;
        for (int i = 0; i < 4; ++i)
        {
            auto* pt = new CEmParticleType;
            shapes[i] = new CMultiTexture;
            pt->m_pShape = shapes[i];
            type->m_arrParticleTypes.Add(pt);
        }
        app.m_arrProjEmitterTypes.Add(type);
        emitter = new CEmitter;
        emitter->m_pEmitterType = type;
        for (int f = 0; f < 50; ++f)
            emitter->AddKey(f * 4, static_cast<float>(f), static_cast<float>(f * 2));
        layer->m_arrEmitters.Add(emitter);
        app.m_nUndoDepth = 200;
    }
    ~Scene()
    {
        app.ClearUndoArrays();
        for (CMultiTexture* s : shapes)
            delete s;
    }
    CLvGlobal app;
    CStageModel stage;
    IUndoHost host;
    CEmitterType* type = nullptr;
    CMultiTexture* shapes[4] = {};
    CEmitter* emitter = nullptr;
};

void BM_UndoRecordEmitterAtDepth200(benchmark::State& state)
{
    Scene scene;
    CUndoBuffer buffer(scene.app, scene.stage, scene.host);
    // One record's memory: the heap it takes in an empty buffer, where nothing is dropped.
    const size_t before = mallinfo2().uordblks;
    buffer.SaveEmitterForUndo(scene.emitter, kUndoEmitterDeleted, 0, 1, LvUndoNames::kDeleteEmitter);
    const double recordBytes = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before);
    for (int i = 0; i < 200; ++i)
        buffer.SaveEmitterForUndo(scene.emitter, kUndoEmitterDeleted, 0, 1, LvUndoNames::kDeleteEmitter);
    // At the bound every record also drops the oldest step, as in a long session.
    for (auto _ : state)
        buffer.SaveEmitterForUndo(scene.emitter, kUndoEmitterDeleted, 0, 1, LvUndoNames::kDeleteEmitter);
    state.counters["steps"] = buffer.CountSteps();
    state.counters["record_heap_bytes"] = recordBytes;
}
BENCHMARK(BM_UndoRecordEmitterAtDepth200);

void BM_EmitterToMemoryArchive(benchmark::State& state)
{
    Scene scene;
    size_t bytes = 0;
    for (auto _ : state)
    {
        CLvArchive ar;
        ar.CreateMemory(1);
        ar << static_cast<const CLvObject*>(scene.emitter);
        bytes = ar.GetMemoryData().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["archive_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EmitterToMemoryArchive);

// 300 emitters of 400 path keys each, all selected, nudged one pixel: the nudge's records and
// the action's end, as the main window runs them for one arrow key.
void BM_NudgeOfALargeSelectionToTheActionsEnd(benchmark::State& state)
{
    Scene scene;
    auto* layer = static_cast<CLayer*>(scene.stage.m_layers[0]);
    scene.emitter->m_bSelected = 1;
    for (int e = 1; e < 300; ++e)
    {
        auto* each = new CEmitter;
        each->m_pEmitterType = scene.type;
        for (int f = 0; f < 400; ++f)
            each->AddKey(f, static_cast<float>(f + e), static_cast<float>(f));
        each->m_bSelected = 1;
        layer->m_arrEmitters.Add(each);
    }
    scene.stage.SetCurEmitter(0);
    CUndoBuffer buffer(scene.app, scene.stage, scene.host);
    CEditOperations ops(scene.app, scene.stage, buffer, scene.host);
    for (auto _ : state)
    {
        ops.Nudge(1, 0);
        buffer.EndCommand();
        // Each round on an empty buffer, so that rounds cost alike.
        state.PauseTiming();
        scene.app.ClearUndoArrays();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NudgeOfALargeSelectionToTheActionsEnd)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
