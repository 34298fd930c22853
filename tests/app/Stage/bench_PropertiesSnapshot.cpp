// What the emitter properties dialog keeps for its Cancel: the whole project written to memory
// and read back, next to the project file's Save and Load through a file, on a project of
// about 50 MB, in one run.
#include <benchmark/benchmark.h>

#include <clocale>
#include <filesystem>

#include <QApplication>

#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLumivoraHostServices.h"
#include "CLvGlobal.h"
#include "CStageModel.h"
#include "CStageView.h"
#include "LvRegisterCoreClasses.h"
#include "LvTestFolders.h"
#include "UToolkit.h"
#include "support_project.h"

namespace fs = std::filesystem;

namespace
{
// Builds one large project in memory and shares it between both benchmarks, which each round-trip
// the same document: one through a byte vector, the other through a file. Setup() has to run
// before either timing loop, so that start-up and project building stay out of the results.
struct SBenchSetup
{
    SBenchSetup()
    {
        UToolkit::PrepareApplication();
        qt = new QApplication(argc, argv);
        // Has to follow the QApplication, whose constructor on Unix takes up the user's locale;
        // with a decimal comma there, C number formatting and parsing would change.
        std::setlocale(LC_NUMERIC, "C");
        Lv_SetHostServices(&host);
        CGlowmoteApp::InstallGlobalHooks();
        Lv_RegisterCoreClasses();
        CLvGlobal::Create();
        doc.SetModel(&model);
        // 20 layers of 25 emitters give 500 emitters.
        BuildTestProject(model,
                         {.nLayers = 20, .nEmittersPerLayer = 25, .nKeysPerProperty = 150, .nShapes = 4});
        path = data.Path() + "/Big.lp3";
        doc.Save(path);
    }

    // QApplication keeps references to argc and argv, so they are members that live as long as the
    // setup.
    int argc = 1;
    char name[32] = "bench_PropertiesSnapshot";
    char* argv[2] = {name, nullptr};
    QApplication* qt = nullptr;
    StTempXdgHome config{"XDG_CONFIG_HOME", "lvbench-config"};
    StTempXdgHome data{"XDG_DATA_HOME", "lvbench-data"};
    CLumivoraHostServices host;
    CStageModel model;
    CGlowmoteDoc doc;
    std::string path;
};

SBenchSetup& Setup()
{
    // Built on the first call only, by whichever benchmark runs first.
    static SBenchSetup setup;
    return setup;
}

void BM_SnapshotAndRestoreInMemory(benchmark::State& state)
{
    SBenchSetup& s = Setup();
    size_t bytes = 0;
    for (auto _ : state)
    {
        const std::vector<uint8_t> snapshot = CStageView::ProjectSnapshot(s.doc);
        // An empty snapshot counts as a failure and is never restored. Later iterations snapshot
        // what the previous restore left in the document.
        if (snapshot.empty() || !CStageView::RestoreProjectSnapshot(s.doc, snapshot))
            state.SkipWithError("snapshot failed");
        bytes = snapshot.size();
    }
    // Decimal megabytes: 50,000,000 bytes show as 50.
    state.counters["MB"] = double(bytes) / 1e6;
}

void BM_SaveAndLoadThroughFile(benchmark::State& state)
{
    SBenchSetup& s = Setup();
    const std::string path = s.data.Path() + "/lvcancel_project.tmp";
    // Load reads back the file just written, and is skipped if Save fails.
    for (auto _ : state)
        if (!s.doc.Save(path) || !s.doc.Load(path))
            state.SkipWithError("save or load failed");
    // Size and removal come after the loop, so neither is timed.
    state.counters["MB"] = double(fs::file_size(path)) / 1e6;
    fs::remove(path);
}
} // namespace

BENCHMARK(BM_SnapshotAndRestoreInMemory)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveAndLoadThroughFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
