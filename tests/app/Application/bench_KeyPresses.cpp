// Key presses in the shown main window on the demo project, as the window system hands them
// over: a key the stage does not use, pressed on the stage, and the Home and End keys in the
// Frame field, which move its cursor only. Every press first asks the menus for their items'
// status, so what the menus cost shows in each press. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

#include "CMainFrame.h"
#include "CStageView.h"
#include "LvMainToolbar.h"
#include "UModalScript.h"
#include "support_app.h"
#include "support_bench.h"
#include "GLPaneWidget.h"

namespace
{
class CBenchSetup : public CStartedAppBench
{
public:
    CBenchSetup()
    {
        if (!m_strError.empty())
            return;
        // A project that does not open says so in a message no one would close.
        StModalScript script;
        if (!mainWindow->LoadProject(DemoProjectPath()))
        {
            m_strError = "the demo project does not open";
            return;
        }
        mainWindow->Show();
        QWidget* window = mainWindow->GetWidget();
        if (!QTest::qWaitForWindowExposed(window))
        {
            m_strError = "the main window is not shown";
            return;
        }
        QApplication::setActiveWindow(window);
        m_pWindow = window->windowHandle();
    }
    // A click where the keys are to go.
    void ClickOn(QWidget* widget, QPoint at)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    void Press(Qt::Key key) { QTest::keyClick(m_pWindow, key); }

private:
    QWindow* m_pWindow = nullptr;
};

#define LV_NEED_SETUP(state) LV_NEED_BENCH_SETUP(CBenchSetup, state)

void BM_KeyOnTheStage(benchmark::State& state)
{
    LV_NEED_SETUP(state);
    s.ClickOn(mainWindow->GetStage()->GetGLWidget(), QPoint(6, 6));
    for (auto _ : state)
        s.Press(Qt::Key_J);
    state.SetItemsProcessed(state.iterations());
}

void BM_KeyInTheFrameField(benchmark::State& state)
{
    LV_NEED_SETUP(state);
    QWidget* field = mainWindow->FindPaneByID(kPaneFrameNum)->GetWidget();
    s.ClickOn(field, field->rect().center());
    bool home = false;
    for (auto _ : state)
    {
        home = !home;
        s.Press(home ? Qt::Key_Home : Qt::Key_End);
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(BM_KeyOnTheStage)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_KeyInTheFrameField)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    return LvRunSetupBenchmarks<CBenchSetup>(argc, argv);
}
