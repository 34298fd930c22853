// Frames per second of the stage's render output at 1920 x 1080: the demo project on a
// full-HD stage, frames 61-70 written as a PNG sequence and as a qtrle movie through the
// output's own dialogs and timer, next to LvRender's frame loop writing the same frames of the
// same project. The two steps after drawing are timed apart: reading the finished picture back
// from each drawable, and encoding the frames the stage wrote with the media layer alone.
// Frames per second are the "fps" counters. An output from a late start (frames 100-120 of the
// demo with its emitters sixteen times over) is timed on its own case, and so is the whole
// demo's PNG sequence, which scripts/bench-render times with and without syncs.
//
// Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QTest>

#include "CDialog.h"
#include "CGLDrawable.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CMovieCodecDlg.h"
#include "COpenGLDC.h"
#include "COutputDlg.h"
#include "CProjectFrameSource.h"
#include "CRenderLoop.h"
#include "CRenderProject.h"
#include "CRenderSettings.h"
#include "CStageView.h"
#include "GLPaneTargets.h"
#include "ImageReader.h"
#include "ImageWriter.h"
#include "LControls.h"
#include "LDialogBox.h"
#include "LvGL.h"
#include "MovieWriter.h"
#include "RenderOutput.h"
#include "UModalScript.h"
#include "UToolkit.h"
#include "support_app.h"
#include "support_bench.h"

namespace fs = std::filesystem;

namespace
{
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Ten frames from the middle of the demo, where its particles are in full flow.
constexpr int kFirst = 60;
constexpr int kFrames = 10;
// The late output: 0-based frames 99-119, the emitters copied to sixteen of each.
constexpr int kLateFirst = 99;
constexpr int kLateFrames = 21;
constexpr int kLateCopies = 16;
// The whole demo, as the renderer's sync table writes it.
constexpr int kSequenceFrames = 120;
constexpr ResIDT kSaveTypeDialog = 152;
constexpr int kTypeMovie = 1;
constexpr int kTypePng = 5;

enum EOutput
{
    kPng,
    kQtrle,
    kNone
};

// Takes every frame and keeps none: the loop's stepping, drawing and read-back alone.
class CDiscardSink : public IFrameSink
{
public:
    void WriteFrame(const lvmedia::RgbaView&, int) override {}
    void Finish() override {}
};

// Answers the output-type dialog with item, then OK.
void PushTypeAnswer(int item)
{
    SModalAnswer answer;
    answer.nResID = kSaveTypeDialog;
    answer.arrSteps.push_back({kPaneIDNone, msg_Nothing, [item](LDialogBox& d) {
                                   d.FindRequiredPane<LControl>(LvFourCC("stls"))->SetValue(item);
                               }});
    answer.arrSteps.push_back({kPaneIDNone, msg_OK, {}});
    UModalScript::PushAnswer(std::move(answer));
}

void PushOK(ResIDT resID)
{
    SModalAnswer answer;
    answer.nResID = resID;
    answer.arrSteps.push_back({kPaneIDNone, msg_OK, {}});
    UModalScript::PushAnswer(std::move(answer));
}

class CBenchSetup : public CStartedAppBench
{
public:
    CBenchSetup()
    {
        if (!m_strError.empty())
            return;
        std::string pattern = (fs::temp_directory_path() / "lvbenchoutXXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            m_strError = "no scratch folder";
            return;
        }
        m_folder = pattern;
        if (!mainWindow->LoadProject(DemoProjectPath()))
        {
            m_strError = "the demo project does not open";
            return;
        }
        m_pStage = mainWindow->GetStage();
        m_pStage->GetModel().m_nStageWidth = kWidth;
        m_pStage->GetModel().m_nStageHeight = kHeight;
        // The pane holds the whole stage with a margin, however the window's columns fall.
        m_pStage->ResizeFrameTo(kWidth + 32, kHeight + 32, true);
        QTest::qWait(100);
        m_pStage->AdjustOpenGLWindowSize();
        m_pStage->DrawNow();
        const QSize pane = m_pStage->GetFrameSize();
        if (pane.width() < kWidth || pane.height() < kHeight)
        {
            m_strError = "the stage pane is " + std::to_string(pane.width()) + " x " +
                         std::to_string(pane.height()) + ", too small for a full-HD stage";
            m_pStage = nullptr;
            return;
        }
        m_app.m_bAppendExtension = 1;
        // The renderer reads the project as the stage has it, full-HD stage included.
        m_projectPath = m_folder / "bench.lp3";
        if (!m_app.m_pDoc->Save(m_projectPath.string()))
            m_strError = "the project cannot be saved for the renderer";
    }
    ~CBenchSetup()
    {
        if (m_pRenderProject)
        {
            if (m_pRenderDC)
                m_pRenderDC->MakeCurrent();
            m_pRenderProject->DeleteContents();
        }
        m_pRenderProject.reset();
        m_pRenderDC.reset();
        std::error_code error;
        fs::remove_all(m_folder, error);
    }

    // One output by the stage of frames 61-70 (or others), as a user starts it.
    bool StageOutput(EOutput output, int first = kFirst, int frames = kFrames, const char* name = "stage")
    {
        m_app.m_nPlayStart = first;
        m_app.m_nPlayEnd = first + frames - 1;
        StModalScript script;
        if (output == kPng)
        {
            PushTypeAnswer(kTypePng);
            UModalScript::PushFile((m_folder / (std::string(name) + ".png")).string());
            PushOK(COutputDlg::kResID);
            UModalScript::PushResult(kDialogOK, kMessageDialogID);
        }
        else
        {
            PushTypeAnswer(kTypeMovie);
            UModalScript::PushFile((m_folder / "stage.mov").string());
            PushOK(kMovieCodecDialogID);
            PushOK(COutputDlg::kResID);
        }
        m_pStage->SaveOutput(true);
        if (!m_pStage->m_bOutputting)
            return false;
        while (m_pStage->m_bOutputting)
            QTest::qWait(1);
        return true;
    }

    // Every layer's emitters copied and pasted until the project holds them this many times,
    // as the Edit menu does it at frame 0 (once; the stage's project only).
    void MultiplyEmitters(int times)
    {
        if (m_bMultiplied)
            return;
        m_bMultiplied = true;
        CStageModel& model = m_pStage->GetModel();
        m_app.m_nCurrentFrame = 0;
        for (int l = 0; l < m_pStage->GetLayerCount(); ++l)
        {
            if (m_pStage->GetLayer(l)->m_arrEmitters.GetSize() == 0)
                continue;
            model.SetCurLayer(l);
            model.ClearCurObjects();
            mainWindow->ListenToMessage(LvFourCC("sela"), nullptr);
            m_pStage->OnEditCopy();
            for (int i = 1; i < times; ++i)
                m_pStage->OnEditPaste();
        }
        model.ClearCurObjects();
        m_pStage->DrawNow();
    }

    // The frames the stage wrote last as a PNG sequence, top row first.
    const std::vector<lvmedia::RgbaImage>& StageFrames()
    {
        if (m_arrFrames.empty())
            for (int n = kFirst + 1; n <= kFirst + kFrames; ++n)
            {
                char name[32];
                std::snprintf(name, sizeof name, "stage%04d.png", n);
                m_arrFrames.push_back(lvmedia::ImageReader::Read((m_folder / name).string()));
            }
        return m_arrFrames;
    }

    // The renderer's side: the project read from its file and a full-HD off-screen drawable,
    // made the first time and current from then on (the pane's context lets go of the thread).
    bool PrepareRenderer()
    {
        if (QOpenGLContext* current = QOpenGLContext::currentContext())
            current->doneCurrent();
        if (m_pRenderDC)
        {
            m_pRenderDC->MakeCurrent();
            return true;
        }
        m_pRenderProject = std::make_unique<CRenderProject>();
        CRenderSettings settings;
        std::string why;
        if (m_pRenderProject->Load(m_projectPath.string(), settings, why) != EProjectRead::kRead)
        {
            m_strError = why;
            return false;
        }
        m_pRenderDC = std::make_unique<COpenGLDC>();
        if (m_pRenderDC->CreateGLDC(kWidth, kHeight) != 1)
        {
            m_strError = m_pRenderDC->LastError();
            return false;
        }
        return true;
    }

    void RenderLoop(IFrameSink& sink)
    {
        SProjectLook look;
        look.nBgRed = m_app.m_nBgRed;
        look.nBgGreen = m_app.m_nBgGreen;
        look.nBgBlue = m_app.m_nBgBlue;
        CProjectFrameSource source(m_pRenderProject->Model().m_layers, look);
        CRenderLoop({.nWidth = kWidth, .nHeight = kHeight, .nFirst = kFirst, .nLast = kFirst + kFrames - 1},
                    source, sink)
            .Run();
    }

    SOutputSpec RenderSpec(EOutput output) const
    {
        SOutputSpec spec;
        spec.strPath = (m_folder / (output == kPng ? "render.png" : "render.mov")).string();
        spec.nFileType = output == kPng ? OutputTypeCode("PNGf") : OutputTypeCode("MooV");
        spec.nWidth = kWidth;
        spec.nHeight = kHeight;
        return spec;
    }

    CStageView* m_pStage = nullptr;
    fs::path m_folder;
    fs::path m_projectPath;
    std::vector<lvmedia::RgbaImage> m_arrFrames;
    bool m_bMultiplied = false;
    std::unique_ptr<CRenderProject> m_pRenderProject;
    std::unique_ptr<COpenGLDC> m_pRenderDC;
};

#define LV_NEED_STAGE(state) LV_NEED_BENCH_SETUP(CBenchSetup, state);

void SetFps(benchmark::State& state)
{
    state.counters["fps"] =
        benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

// Ten full-HD read-backs of the colour picture from the current drawable.
void ReadBack(benchmark::State& state, std::vector<uint8_t>& pixels)
{
    const CGLDrawable* drawable = CGLDrawable::Current();
    if (drawable == nullptr || drawable->Width() < kWidth || drawable->Height() < kHeight)
    {
        state.SkipWithError("no full-HD drawable is current");
        return;
    }
    while (glGetError() != GL_NO_ERROR)
    {
    }
    for (auto _ : state)
        for (int n = 0; n < kFrames; ++n)
        {
            LvReadBuffer(GL_FRONT);
            LvReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
    if (glGetError() != GL_NO_ERROR)
        state.SkipWithError("the read-back failed");
    SetFps(state);
}

// The whole output: dialogs answered, every frame stepped, drawn, read back and written, the
// file or movie finished.
void BM_StageOutput(benchmark::State& state)
{
    LV_NEED_STAGE(state)
    const auto output = static_cast<EOutput>(state.range(0));
    for (auto _ : state)
        if (!s.StageOutput(output))
        {
            state.SkipWithError("the output did not start");
            return;
        }
    SetFps(state);
}

// Save Output's whole job as the renderer's sync table times it: the demo's 120 frames at
// 1920 x 1080 as a PNG sequence, into an empty folder on a synced disk. scripts/bench-render
// runs it as shipped and with the syncs made no-ops (tests/renderer/nosync_preload.cpp).
void BM_StageOutputSequence(benchmark::State& state)
{
    LV_NEED_STAGE(state)
    const fs::path sequence = s.m_folder / "sequence";
    for (auto _ : state)
    {
        state.PauseTiming();
        std::error_code error;
        fs::remove_all(sequence, error);
        fs::create_directories(sequence, error);
        ::sync();
        state.ResumeTiming();
        if (!s.StageOutput(kPng, 0, kSequenceFrames, "sequence/demo"))
        {
            state.SkipWithError("the output did not start");
            return;
        }
    }
    size_t written = 0;
    for (const auto& entry : fs::directory_iterator(sequence))
        written += entry.path().extension() == ".png" ? 1 : 0;
    if (written != static_cast<size_t>(kSequenceFrames))
        state.SkipWithError(("the output left " + std::to_string(written) + " frames").c_str());
    state.counters["fps"] =
        benchmark::Counter(double(kSequenceFrames), benchmark::Counter::kIsIterationInvariantRate);
}

// An output from a late frame: frames 100-120 (as the output dialog counts them) of the demo
// with every emitter sixteen times over, as a PNG sequence. The frames before the first one
// are stepped too, so the start frame adds to the time.
void BM_StageOutputLateStart(benchmark::State& state)
{
    LV_NEED_STAGE(state)
    s.MultiplyEmitters(kLateCopies);
    for (auto _ : state)
        if (!s.StageOutput(kPng, kLateFirst, kLateFrames, "late"))
        {
            state.SkipWithError("the output did not start");
            return;
        }
    state.counters["fps"] =
        benchmark::Counter(double(kLateFrames), benchmark::Counter::kIsIterationInvariantRate);
}

// Reading a finished 1920 x 1080 picture back from the stage pane's drawable, as the output
// does once a frame without alpha.
void BM_StageReadBack(benchmark::State& state)
{
    LV_NEED_STAGE(state)
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    s.m_pStage->MakeGLContextCurrent();
    // The pane's own drawable, as it is while the pane draws.
    if (GLPaneTargets* targets = s.m_pStage->GetDrawTargets())
        targets->Begin();
    ReadBack(state, pixels);
}

// The media layer alone writing the frames the stage wrote, one after another on one thread
// as the stage's timer does.
void BM_EncodeStageFrames(benchmark::State& state)
{
    LV_NEED_STAGE(state)
    const auto output = static_cast<EOutput>(state.range(0));
    const std::vector<lvmedia::RgbaImage>& frames = s.StageFrames();
    for (const lvmedia::RgbaImage& frame : frames)
        if (frame.m_nWidth != kWidth || frame.m_nHeight != kHeight)
        {
            state.SkipWithError("the stage's PNG sequence is missing: run BM_StageOutput first");
            return;
        }
    for (auto _ : state)
    {
        if (output == kPng)
        {
            for (int n = 0; n < kFrames; ++n)
                lvmedia::ImageWriter::Write((s.m_folder / ("encode" + std::to_string(n) + ".png")).string(),
                                            lvmedia::OutputType::Png,
                                            {frames[n].m_arrPixels.data(), kWidth, kHeight, kWidth * 4});
        }
        else
        {
            lvmedia::MovieSettings settings;
            settings.m_nWidth = kWidth;
            settings.m_nHeight = kHeight;
            lvmedia::MovieWriter movie((s.m_folder / "encode.mov").string(), settings);
            for (const lvmedia::RgbaImage& frame : frames)
                movie.WriteFrame({frame.m_arrPixels.data(), kWidth, kHeight, kWidth * 4});
            movie.Finish();
        }
    }
    SetFps(state);
}

// LvRender's frame loop on the same frames of the same project: into the PNG sequence or movie
// sink the command line opens, or discarded (stepping, drawing and read-back only).
void BM_RenderLoop(benchmark::State& state)
{
    LV_NEED_STAGE(state)
    if (!s.PrepareRenderer())
    {
        state.SkipWithError(s.m_strError.c_str());
        return;
    }
    const auto output = static_cast<EOutput>(state.range(0));
    for (auto _ : state)
    {
        if (output == kNone)
        {
            CDiscardSink sink;
            s.RenderLoop(sink);
        }
        else
        {
            std::unique_ptr<IFrameSink> pSink = OpenFrameSink(s.RenderSpec(output));
            s.RenderLoop(*pSink);
            pSink->Finish();
        }
    }
    SetFps(state);
}

// Reading a finished picture back from the renderer's off-screen drawable, as its loop does
// once a frame without alpha.
void BM_RenderReadBack(benchmark::State& state)
{
    LV_NEED_STAGE(state)
    if (!s.PrepareRenderer())
    {
        state.SkipWithError(s.m_strError.c_str());
        return;
    }
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    ReadBack(state, pixels);
}
} // namespace

// The stage's cases first: the renderer's take the thread's GL context for good.
BENCHMARK(BM_StageOutput)
    ->Arg(kPng)
    ->Arg(kQtrle)
    ->ArgName("png0_qtrle1")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StageOutputSequence)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_StageReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();
// After the cases that write frames 61-70: it changes the stage's project for good.
BENCHMARK(BM_StageOutputLateStart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeStageFrames)
    ->Arg(kPng)
    ->Arg(kQtrle)
    ->ArgName("png0_qtrle1")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RenderLoop)
    ->Arg(kPng)
    ->Arg(kQtrle)
    ->Arg(kNone)
    ->ArgName("png0_qtrle1_discard2")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RenderReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return LvRunSetupBenchmarks<CBenchSetup>(argc, argv);
}
