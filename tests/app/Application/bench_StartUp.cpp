// Start-up with a 20 MB emitter library, up to the shown main window, next to loading the
// same library alone in the same run. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <clocale>
#include <filesystem>

#include <QApplication>

#include "CGlowmoteApp.h"
#include "CLumivoraHostServices.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "Folders.h"
#include "LvRegisterCoreClasses.h"
#include "LvTestFolders.h"
#include "UTickClock.h"
#include "UToolkit.h"

namespace fs = std::filesystem;

namespace
{
constexpr std::uintmax_t kLibraryBytes = 20u * 1000u * 1000u;

struct SBenchSetup
{
    SBenchSetup()
    {
        UToolkit::PrepareApplication();
        app = new QApplication(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        Lv_SetHostServices(&host);
        CGlowmoteApp::InstallGlobalHooks();
        Lv_RegisterCoreClasses();
        CLvGlobal::Create();
        path = data.Path() + "/Big.lv3";
        MakeLibrary();
    }

    // The starter library's folders and shapes, read again and again into one library until
    // it is 20 MB; every copy keeps its own shapes, so its templates' references stay whole.
    void MakeLibrary()
    {
        const std::string starter = DataFolder() + "/Emitter Libraries/Starter.lv3";
        CLvObArray groups;
        CLvObArray shapes;
        const std::uintmax_t once = fs::file_size(starter);
        for (std::uintmax_t size = 0; size < kLibraryBytes; size += once)
        {
            m_app.LoadLibrary(starter.c_str());
            for (int i = 0; i < m_app.m_arrEmitterGroups.GetSize(); ++i)
                groups.Add(m_app.m_arrEmitterGroups[i]);
            for (int i = 0; i < m_app.m_arrTextureGroups.GetSize(); ++i)
                shapes.Add(m_app.m_arrTextureGroups[i]);
            m_app.m_arrEmitterGroups.RemoveAll();
            m_app.m_arrTextureGroups.RemoveAll();
        }
        for (int i = 0; i < groups.GetSize(); ++i)
            m_app.m_arrEmitterGroups.Add(groups[i]);
        for (int i = 0; i < shapes.GetSize(); ++i)
            m_app.m_arrTextureGroups.Add(shapes[i]);
        groups.RemoveAll();
        shapes.RemoveAll();
        m_app.SaveLibrary(path.c_str());
    }

    int argc = 1;
    char name[16] = "bench_StartUp";
    char* argv[2] = {name, nullptr};
    QApplication* app = nullptr;
    StTempXdgHome config{"XDG_CONFIG_HOME", "lvbench-config"};
    StTempXdgHome data{"XDG_DATA_HOME", "lvbench-data"};
    CLumivoraHostServices host;
    std::string path;
};

SBenchSetup& Setup()
{
    static SBenchSetup setup;
    return setup;
}

void BM_LoadLibrary(benchmark::State& state)
{
    const std::string& path = Setup().path;
    for (auto _ : state)
        benchmark::DoNotOptimize(m_app.LoadLibrary(path.c_str()));
    state.counters["MB"] = double(fs::file_size(path)) / 1e6;
}

void BM_StartUpToShownWindow(benchmark::State& state)
{
    const std::string& path = Setup().path;
    // The splash wait is over at once: the clock jumps three seconds a look.
    double ticks = 0;
    UTickClock::SetSource([&ticks] { return ticks += CGlowmoteApp::kSplashTicks; });
    for (auto _ : state)
    {
        state.PauseTiming();
        auto app = std::make_unique<CGlowmoteApp>();
        app->SetEndRun([] {});
        app->Initialize();
        m_app.m_strLibraryFolder = fs::path(path).parent_path().c_str();
        m_app.m_strLibraryName = fs::path(path).filename().c_str();
        m_app.m_bAutoUpdate = 0;
        state.ResumeTiming();

        app->StartUp();
        // Drawn once: the preview builds the library's textures at its first paint.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(mainWindow->IsVisible());

        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    UTickClock::SetSource({});
    state.counters["MB"] = double(fs::file_size(path)) / 1e6;
}
} // namespace

BENCHMARK(BM_LoadLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpToShownWindow)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
