// Playback of the demo project as a user sees it: the main window filling the screen, the play
// button clicked, the program's own event loop running until frame 119 is reached. The time is
// the wall clock from the click to that frame; "presented_fps" counts the stage pictures the
// window system was actually handed, "drawn_fps" the frames the stage drew, "readout_fps" what
// the main window's frame-rate readout last showed while playing, and "preview_fps" the
// emitter preview's frames drawn in the same time (none while the stage plays). The stage has
// a window of its own, whose swaps are counted. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QMouseEvent>
#include <QWindow>

#include "CGlowmoteApp.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CPreviewView.h"
#include "CStageView.h"
#include "LControls.h"
#include "LToolbarButton.h"
#include "LvMainToolbar.h"
#include "support_app.h"
#include "GLPaneWidget.h"

namespace
{
constexpr int kLastFrame = 119;
// A playback that has not reached the last frame by then is stuck, not slow.
constexpr int kGiveUpMs = 60000;

struct SBenchSetup
{
    SBenchSetup()
    {
        if (mainWindow == nullptr || !mainWindow->LoadProject(DemoProjectPath()))
        {
            error = "the demo project does not open";
            return;
        }
        stage = mainWindow->GetStage();
        preview = mainWindow->GetPreview();
        play = mainWindow->GetToolbarButton(LvFourCC("play"));
        if (stage == nullptr || play == nullptr)
        {
            error = "the main window has no stage or no play button";
            return;
        }
        QWidget* window = stage->GetWidget()->window();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window->setGeometry(screen->availableGeometry());
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        QElapsedTimer shown;
        shown.start();
        while (window->windowHandle() == nullptr || !window->windowHandle()->isExposed())
        {
            if (shown.elapsed() > 10000)
            {
                error = "the main window is not shown";
                break;
            }
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        QObject::connect(stage->GetGLWidget(), &GLPaneWidget::frameSwapped, [this] { ++nStageSwaps; });
    }

    // What the frame-rate readout shows, as a number.
    double Readout() const
    {
        auto* text = dynamic_cast<LStaticText*>(mainWindow->FindPaneByID(kPaneFrameRate));
        return text != nullptr ? std::atof(text->GetDescriptor().c_str()) : 0.0;
    }

    CAppTestState state;
    std::unique_ptr<CGlowmoteApp> app = LvStartedApp();
    CStageView* stage = nullptr;
    CPreviewView* preview = nullptr;
    LToolbarButton* play = nullptr;
    long long nStageSwaps = 0;
    std::string error;
};

SBenchSetup& Setup()
{
    static SBenchSetup setup;
    return setup;
}

// A left click in the middle of the play button, as the window system delivers it.
void ClickPlay(SBenchSetup& s)
{
    QWidget* button = s.play->GetWidget();
    const QPointF local(button->width() / 2.0, button->height() / 2.0);
    const QPointF global = button->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(button, &release);
}

void BM_PlayDemoThroughMainWindow(benchmark::State& state)
{
    SBenchSetup& s = Setup();
    if (!s.error.empty())
    {
        state.SkipWithError(s.error.c_str());
        return;
    }
    long long nSwaps = 0, nPreview = 0, nDrawn = 0;
    double fReadout = 0;
    for (auto _ : state)
    {
        m_app.m_nPlayStart = 0;
        m_app.m_nPlayEnd = kLastFrame;
        m_app.m_bLoop = 0;
        s.stage->SetCurrentFrame(0);
        QApplication::processEvents();
        const long long nSwapsBefore = s.nStageSwaps;
        const int nPreviewBefore = s.preview != nullptr ? s.preview->m_nFramesDrawn : 0;
        QElapsedTimer clock;
        clock.start();
        ClickPlay(s);
        const int nFirst = m_app.m_nCurrentFrame;
        while (m_app.m_bPlaying != 0 && m_app.m_nCurrentFrame < kLastFrame && clock.elapsed() < kGiveUpMs)
        {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            // The readout changes about once a second; the last value shown while playing.
            if (const double fShown = s.Readout(); fShown > 0)
                fReadout = fShown;
        }
        // The last frame counts once the window system has it.
        QApplication::processEvents();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        nDrawn += m_app.m_nCurrentFrame - nFirst;
        nSwaps += s.nStageSwaps - nSwapsBefore;
        nPreview += s.preview != nullptr ? s.preview->m_nFramesDrawn - nPreviewBefore : 0;
        if (m_app.m_bPlaying != 0)
            ClickPlay(s);
        QApplication::processEvents();
        if (clock.elapsed() >= kGiveUpMs)
        {
            state.SkipWithError("playback did not reach the last frame");
            return;
        }
    }
    state.counters["presented_fps"] = benchmark::Counter(double(nSwaps), benchmark::Counter::kIsRate);
    state.counters["drawn_fps"] = benchmark::Counter(double(nDrawn), benchmark::Counter::kIsRate);
    state.counters["preview_fps"] = benchmark::Counter(double(nPreview), benchmark::Counter::kIsRate);
    state.counters["readout_fps"] = fReadout;
    const QSize size = s.stage->GetWidget()->window()->size();
    state.counters["window_w"] = size.width();
    state.counters["window_h"] = size.height();
}
} // namespace

BENCHMARK(BM_PlayDemoThroughMainWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
