// A project of about 50 MB opened through the main window's dispatcher (the 'open' command
// with a file handed over, as from the command line), next to the document's own load of the
// same file, in one run. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <QCoreApplication>

#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CStageModel.h"
#include "CStageView.h"
#include "support_app.h"
#include "support_project.h"

namespace fs = std::filesystem;

namespace
{
struct SBenchSetup
{
    SBenchSetup()
    {
        path = state.DataHome() + "/Big.lp3";
        CStageModel& model = mainWindow->GetStage()->GetModel();
        BuildTestProject(model,
                         {.nLayers = 20, .nEmittersPerLayer = 25, .nKeysPerProperty = 150, .nShapes = 4});
        m_app.m_pDoc->Save(path);
    }

    CAppTestState state;
    std::unique_ptr<CGlowmoteApp> app = LvStartedApp();
    std::string path;
};

// Untimed runs of each side first.
constexpr int kWarmUps = 2;

SBenchSetup& Setup()
{
    static SBenchSetup setup;
    return setup;
}

void BM_DocumentLoadAlone(benchmark::State& state)
{
    const std::string& path = Setup().path;
    // The templates and shapes of a project live in the global state, which this document
    // shares with the window's: each load here frees the ones the window's layers point to.
    // The window lets go of its project first, so it never shows layers whose templates are
    // gone (untimed).
    m_app.m_pDoc->DeleteContents();
    QCoreApplication::processEvents();
    CStageModel model;
    CGlowmoteDoc doc;
    doc.SetModel(&model);
    const auto load = [&] { return doc.Load(path); };
    for (int i = 0; i < kWarmUps; ++i)
        load();
    for (auto _ : state)
        if (!load())
            state.SkipWithError("load failed");
    state.counters["MB"] = double(fs::file_size(path)) / 1e6;
}

void BM_LoadProjectThroughDispatcher(benchmark::State& state)
{
    const std::string& path = Setup().path;
    const auto open = [&] {
        const bool read = mainWindow->DoFinderLoad(path);
        QCoreApplication::processEvents();
        return read;
    };
    for (int i = 0; i < kWarmUps; ++i)
        open();
    for (auto _ : state)
        if (!open())
            state.SkipWithError("load failed");
    state.counters["MB"] = double(fs::file_size(path)) / 1e6;
}
} // namespace

// Both sides repeat their work long enough, after the same untimed warm-up, that their figures
// are the steady cost of one more open and not the first ones' (memory first touched, the
// rasterizer's shaders compiled).
//
// The machine's speed is not steady either: whole seconds at a time run up to half again as
// slow, and a side measured in one block could land in such a stretch while the other did
// not (the ratio moved between 1.1x and 1.8x from one run to the next). So each side runs in
// short repetitions, taken turn about in a random order, and the figures to read are each
// side's median over them (both meet the same stretches, in like measure) and its fastest
// repetition (what the machine does when nothing else slows it).
constexpr int kRepetitions = 8;
double Fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}
BENCHMARK(BM_DocumentLoadAlone)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_LoadProjectThroughDispatcher)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("min", Fastest);

int main(int argc, char** argv)
{
    // Turn about by default; a flag given on the command line still has the last word.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
