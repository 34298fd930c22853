// Pasting 100 emitters of 4 particle types each from the stage clipboard, next to the part of
// it that copy-constructs their templates alone: what the rest of a paste (keys, names, project
// shapes, undo records) costs on top.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CEmitter.h"
#include "CEmitterType.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CStageClipboard.h"
#include "support_ClipScene.h"

namespace
{
constexpr int kEmitters = 100;

struct Scene
{
    Scene()
    {
        CEmitterType* shared = s.ProjectTemplate("Shared", {1, 2, 3, 4});
        for (int i = 0; i < kEmitters; ++i)
        {
            auto* type = new CEmitterType(shared, 0);
            m_app.m_arrProjEmitterTypes.Add(type);
            types.push_back(type);
            s.AddEmitter(("Emitter " + std::to_string(i)).c_str(), static_cast<float>(i), 0, {type});
        }
        s.stage.SetCurEmitter(0);
        clip.Copy(s.stage);
        s.stage.SetCurLayer(1);
    }
    CClipScene s;
    CStageClipboard clip;
    std::vector<CEmitterType*> types;
};

void BM_Paste100Emitters(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        scene.clip.Paste(scene.s.undo, std::nullopt);
        state.PauseTiming();
        scene.s.undo.Undo();
        state.ResumeTiming();
    }
    state.counters["emitters"] = kEmitters;
}
BENCHMARK(BM_Paste100Emitters)->Unit(benchmark::kMicrosecond);

void BM_CopyConstruct100Templates(benchmark::State& state)
{
    Scene scene;
    std::vector<CEmitterType*> copies(kEmitters);
    for (auto _ : state)
    {
        for (int i = 0; i < kEmitters; ++i)
            copies[static_cast<size_t>(i)] =
                new CEmitterType(static_cast<CEmitterType*>(scene.clip.m_clipEmitterTypes[i]), 0);
        state.PauseTiming();
        for (CEmitterType* copy : copies)
            delete copy;
        state.ResumeTiming();
    }
    state.counters["emitters"] = kEmitters;
}
BENCHMARK(BM_CopyConstruct100Templates)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
