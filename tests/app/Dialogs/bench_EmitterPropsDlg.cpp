// The emitter properties dialog on a library of 50 folders of 20 templates: opening it (its
// set-up with the tree's rebuild and the first selection) and switching between two template
// rows, next to the tree's rebuild alone and the copy of one library emitter into the preview
// emitter alone. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>

#include "CDialog.h"
#include "CEmitter.h"
#include "CEmitterPropsDlg.h"
#include "CGlowmoteApp.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CPreviewView.h"
#include "CTreeTable.h"
#include "UReanimator.h"
#include "UToolkit.h"
#include "support_EmitterLibrary.h"
#include "support_app.h"
#include "support_bench.h"

namespace
{
constexpr int kFolders = 50;
constexpr int kTemplates = 20;

class CBenchSetup : public CStartedAppBench
{
public:
    CBenchSetup()
    {
        if (!m_strError.empty())
            return;
        mainWindow->GetPreview()->StopAnimating();
        LvBuildLargeLibrary(kFolders, kTemplates);
        m_app.m_bLibraryEmitterDialog = 1;
    }
    // A dialog as the library panel opens it, set up on folder 0's first template.
    std::unique_ptr<StDialogHandler> Open()
    {
        m_app.m_nSelGroup = 0;
        m_app.m_nSelEmitter = 0;
        auto handler =
            std::make_unique<StDialogHandler>(CEmitterPropsDlg::kResID, LCommander::GetDefaultCommander());
        auto* dlg = static_cast<CEmitterPropsDlg*>(handler->GetDialog());
        dlg->m_bStageMode = 0;
        dlg->DoInit(nullptr);
        return handler;
    }
};

#define LV_NEED_SETUP(state) LV_NEED_BENCH_SETUP(CBenchSetup, state)

void BM_OpenDialog(benchmark::State& state)
{
    LV_NEED_SETUP(state);
    for (auto _ : state)
    {
        std::unique_ptr<StDialogHandler> handler = s.Open();
        benchmark::DoNotOptimize(handler.get());
        state.PauseTiming();
        handler.reset();
        state.ResumeTiming();
    }
}

void BM_SwitchTemplateRows(benchmark::State& state)
{
    LV_NEED_SETUP(state);
    std::unique_ptr<StDialogHandler> handler = s.Open();
    auto* dlg = static_cast<CEmitterPropsDlg*>(handler->GetDialog());
    int emitter = 0;
    for (auto _ : state)
    {
        emitter = 1 - emitter;
        dlg->HierarchyTable()->SelectItem(0, emitter, -1, -1);
    }
}

void BM_RebuildTree(benchmark::State& state)
{
    LV_NEED_SETUP(state);
    std::unique_ptr<StDialogHandler> handler = s.Open();
    auto* dlg = static_cast<CEmitterPropsDlg*>(handler->GetDialog());
    for (auto _ : state)
        dlg->HierarchyTable()->RebuildTree();
}

void BM_CopyLibraryEmitter(benchmark::State& state)
{
    LV_NEED_SETUP(state);
    CEmitter preview;
    preview.m_pApp = &m_app;
    CEmitter* source = LvLibraryEmitter(0, 1);
    for (auto _ : state)
    {
        preview.SetPropsEqual(source);
        preview.SetDataKeysEqual(source, kEmCopyAll);
    }
}
} // namespace

BENCHMARK(BM_OpenDialog)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SwitchTemplateRows)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RebuildTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyLibraryEmitter)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    return LvRunSetupBenchmarks<CBenchSetup>(argc, argv);
}
