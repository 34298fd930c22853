#pragma once
// Shared by the application's benchmark programs: the main of benchmarks on Qt's off-screen
// platform, and the started application with its main window, made by the first case that
// needs it and ended before main returns, while Qt can still end cleanly.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <optional>
#include <string>

#include "CGlowmoteApp.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "UToolkit.h"
#include "support_app.h"

// Runs the cases on the off-screen platform over one Bench, made before the first case (after
// the core's global state when withGlobal) and gone before the Qt application.
template <class Bench>
int LvRunOffscreenBenchmarks(int argc, char** argv, Bench*& current, bool withGlobal)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    std::optional<CLvGlobal> global;
    if (withGlobal)
        global.emplace();
    auto bench = std::make_unique<Bench>();
    current = bench.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    current = nullptr;
    return 0;
}

// The application started as the window tests start it, on a Qt application of its own;
// m_strError says what failed.
class CStartedAppBench
{
public:
    CStartedAppBench()
    {
        UToolkit::PrepareApplication();
        m_pQt = std::make_unique<QApplication>(m_argc, m_argv);
        m_pState = std::make_unique<CAppTestState>();
        m_pApp = LvStartedApp();
        if (mainWindow == nullptr)
            m_strError = "no main window";
    }
    virtual ~CStartedAppBench()
    {
        m_pApp.reset();
        m_pState.reset();
    }
    CStartedAppBench(const CStartedAppBench&) = delete;
    CStartedAppBench& operator=(const CStartedAppBench&) = delete;

    std::string m_strError;

private:
    int m_argc = 1;
    char m_arg0[16] = "bench";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<QApplication> m_pQt;
    std::unique_ptr<CAppTestState> m_pState;
    std::unique_ptr<CGlowmoteApp> m_pApp;
};

template <class Setup>
std::unique_ptr<Setup>& LvBenchSetupSlot()
{
    static std::unique_ptr<Setup> slot;
    return slot;
}

// The program's one Setup, made by the first case that asks; null, with the case skipped, when
// it failed.
template <class Setup>
Setup* LvBenchSetupOrSkip(benchmark::State& state)
{
    std::unique_ptr<Setup>& slot = LvBenchSetupSlot<Setup>();
    if (!slot)
        slot = std::make_unique<Setup>();
    if (!slot->m_strError.empty())
    {
        state.SkipWithError(slot->m_strError.c_str());
        return nullptr;
    }
    return slot.get();
}

// Declares s, the program's Setup, in a benchmark case; the case ends, skipped, when it failed.
#define LV_NEED_BENCH_SETUP(Setup, state)                                                                    \
    Setup* pBenchSetup = LvBenchSetupOrSkip<Setup>(state);                                                   \
    if (pBenchSetup == nullptr)                                                                              \
        return;                                                                                              \
    [[maybe_unused]] Setup& s = *pBenchSetup

// The main of benchmarks on a Setup: it ends before main returns.
template <class Setup>
int LvRunSetupBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    LvBenchSetupSlot<Setup>().reset();
    return 0;
}
