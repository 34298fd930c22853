// A project of about 50 MB opened through the main window's dispatcher (the 'open' command
// with a file handed over, as from the command line), next to the document's own load of the
// same file, in one run. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <filesystem>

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
    for (auto _ : state)
        if (!doc.Load(path))
            state.SkipWithError("load failed");
    state.counters["MB"] = double(fs::file_size(path)) / 1e6;
}

void BM_LoadProjectThroughDispatcher(benchmark::State& state)
{
    const std::string& path = Setup().path;
    for (auto _ : state)
    {
        if (!mainWindow->DoFinderLoad(path))
            state.SkipWithError("load failed");
        QCoreApplication::processEvents();
    }
    state.counters["MB"] = double(fs::file_size(path)) / 1e6;
}
} // namespace

BENCHMARK(BM_DocumentLoadAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProjectThroughDispatcher)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
