// Save and load of a synthetic project of about 50 MB (many layers of emitters, every keyed
// property of every emitter carrying many keys), next to a plain read of the same file in the
// same run.

#include "CGlowmoteDoc.h"
#include "CLvGlobal.h"
#include "CScriptedHostServices.h"
#include "CStageModel.h"
#include "LvRegisterCoreClasses.h"
#include "support_library.h"
#include "support_project.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{
// Shared by all three benchmarks. Members are destroyed in reverse order, so doc goes before the
// model it was given, and the temporary folder goes last.
struct SBenchProject
{
    SBenchProject()
    {
        Lv_RegisterCoreClasses();
        Lv_SetHostServices(&host);
        CLvGlobal::Create();
        doc.SetModel(&model);
        doc.OnNewDocument();
        // 20 layers of 25 emitters make 500 emitters, each keyed property holding 150 keys.
        BuildTestProject(model,
                         {.nLayers = 20, .nEmittersPerLayer = 25, .nKeysPerProperty = 150, .nShapes = 4});
        path = temp.File("bench.lp3");
        doc.Save(path);
    }

    StTempFolder temp;
    CScriptedHostServices host;
    CStageModel model;
    CGlowmoteDoc doc;
    std::string path;
};

// Built on the first call, which each benchmark makes before its timed loop, so building and the
// first save are not measured.
SBenchProject& Project()
{
    static SBenchProject project;
    return project;
}

void BM_LoadProject(benchmark::State& state)
{
    SBenchProject& p = Project();
    for (auto _ : state)
    {
        if (!p.doc.Load(p.path))
            state.SkipWithError(p.doc.GetLastError().c_str());
    }
    // Iterations times file size lets the library report bytes per second, comparable with the
    // plain read.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileSizeOf(p.path)));
    state.counters["MB"] = double(FileSizeOf(p.path)) / 1e6;
}

void BM_SaveProject(benchmark::State& state)
{
    SBenchProject& p = Project();
    // A name of its own keeps bench.lp3, which the other two benchmarks read, unchanged.
    const std::string path = p.temp.File("saved.lp3");
    for (auto _ : state)
    {
        if (!p.doc.Save(path))
            state.SkipWithError(p.doc.GetLastError().c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileSizeOf(path)));
}

void BM_PlainRead(benchmark::State& state)
{
    const std::string& path = Project().path;
    // Allocated once, outside the timed loop, so only the reading is measured.
    std::vector<char> buffer(FileSizeOf(path));
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainReadBytes(path, buffer));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

// Benchmarks run in the order registered: in a full run the save writes the project as last
// loaded, but filtered to run alone, the one built in memory.
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
