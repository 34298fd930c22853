// The library browser and the preview in the real main window, side by side in one run:
// building the rows of 500 templates and painting them the first time, next to making the
// 500 row pictures alone; a preview frame of 1,000 and of 10,000 live particles, next to CEmitter::Draw of
// the same particles alone on an EGL target; and the Cancel-safe wrappers' snapshot and restore of a 20 MB
// library, next to LoadLibrary of the same library from its file. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QWidget>

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CGLDrawable.h"
#include "CGlowmoteApp.h"
#include "CLibraryTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CParticle.h"
#include "COffscreenContext.h"
#include "CPreviewView.h"
#include "LvGL.h"
#include "support_app.h"

namespace
{
constexpr int kTemplates = 500;
constexpr int kParticles = 10000;

struct SBenchSetup
{
    SBenchSetup()
    {
        if (mainWindow == nullptr)
            return;
        table = mainWindow->GetLibrary();
        preview = mainWindow->GetPreview();
        mainWindow->GetWidget()->window()->show();
        QApplication::processEvents();
    }

    CAppTestState state;
    std::unique_ptr<CGlowmoteApp> app = LvStartedApp();
    CLibraryTable* table = nullptr;
    CPreviewView* preview = nullptr;
};

SBenchSetup& Setup()
{
    static SBenchSetup setup;
    return setup;
}

// One folder of 500 copies of the current template, each with a thumbnail of its own.
CEmitterGroup* BigFolder()
{
    static CEmitterGroup* folder = nullptr;
    if (folder != nullptr)
        return folder;
    auto* source = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[m_app.m_nSelGroup]);
    folder = new CEmitterGroup();
    folder->m_strName = "Five Hundred";
    for (int i = 0; i < kTemplates; ++i)
    {
        auto* type = new CEmitterType(source->GetEmitterType(0), 0);
        type->m_strName = ("Template " + std::to_string(i)).c_str();
        if (type->m_pThumbnail == nullptr)
            type->m_pThumbnail = new unsigned char[48 * 48 * 4];
        std::memset(type->m_pThumbnail, i % 256, 48 * 48 * 4);
        auto* emitter = new CEmitter();
        emitter->SetPropsEqual(source->GetEmitter(0));
        emitter->SetDataKeysEqual(source->GetEmitter(0), 0xFFFFF);
        folder->m_arrEmitterTypes.Add(type);
        folder->m_arrEmitters.Add(emitter);
    }
    folder->m_bExpanded = 1;
    m_app.m_arrEmitterGroups.InsertAt(0, folder);
    m_app.m_nSelGroup = 0;
    m_app.m_nSelEmitter = 0;
    return folder;
}

#define LV_NEED_WINDOW(state)                                                                                \
    SBenchSetup& s = Setup();                                                                                \
    if (s.table == nullptr || s.preview == nullptr)                                                          \
    {                                                                                                        \
        state.SkipWithError("no main window");                                                               \
        return;                                                                                              \
    }

void BM_Populate500AndFirstPaint(benchmark::State& state)
{
    LV_NEED_WINDOW(state)
    BigFolder();
    QWidget* viewport = s.table->GetViewport();
    for (auto _ : state)
    {
        s.table->RebuildTree(true);
        // The first paint makes the shown rows' pictures.
        viewport->repaint();
    }
    state.counters["rows"] = s.table->Rows().CountAllRows();
}
BENCHMARK(BM_Populate500AndFirstPaint)->Unit(benchmark::kMillisecond);

void BM_Build500QImagesAlone(benchmark::State& state)
{
    LV_NEED_WINDOW(state)
    CEmitterGroup* folder = BigFolder();
    for (auto _ : state)
        for (int t = 0; t < kTemplates; ++t)
        {
            QImage picture(48, 48, QImage::Format_RGB32);
            const unsigned char* src = folder->GetEmitterType(t)->m_pThumbnail;
            for (int y = 0; y < 48; ++y)
            {
                auto* dst = reinterpret_cast<QRgb*>(picture.scanLine(y));
                for (int x = 0; x < 48; ++x)
                    dst[x] =
                        qRgb(src[(y * 48 + x) * 4 + 2], src[(y * 48 + x) * 4 + 1], src[(y * 48 + x) * 4]);
            }
            benchmark::DoNotOptimize(picture);
        }
}
BENCHMARK(BM_Build500QImagesAlone)->Unit(benchmark::kMillisecond);

// The preview's emitter with count live particles, and their lives as they were then. The
// pool alone is no count: a preview frame steps the emitter, so particles die and the preview
// loops, and an emitter stepped before holds dead records that draw nothing.
struct SLiveParticles
{
    CEmitter* pEmitter = nullptr;
    std::vector<float> arrLives;
    int nFrame = 0;

    int Live() const
    {
        int n = 0;
        for (int i = 0; pEmitter != nullptr && i < pEmitter->m_arrParticles.GetSize(); ++i)
            n += static_cast<const CParticle*>(pEmitter->m_arrParticles[i])->m_fLifeLeft > 0 ? 1 : 0;
        return n;
    }
    // Every particle alive again with the life it had, and the preview back on its frame, so
    // that each timed frame draws the same particles and never reaches the loop's restart.
    void Revive(CPreviewView& preview) const
    {
        for (size_t i = 0; i < arrLives.size() && static_cast<int>(i) < pEmitter->m_arrParticles.GetSize();
             ++i)
            static_cast<CParticle*>(pEmitter->m_arrParticles[static_cast<int>(i)])->m_fLifeLeft = arrLives[i];
        preview.m_nFrame = nFrame;
    }
};

SLiveParticles PreviewWithParticles(SBenchSetup& s, int count)
{
    s.preview->StopAnimating();
    s.preview->m_bAnimating = 1;
    m_app.m_bPreviewDirty = 1;
    s.preview->m_bForceDraw = 1;
    s.preview->DrawNow();
    SLiveParticles live;
    live.pEmitter = s.preview->GetEmitter();
    live.nFrame = s.preview->m_nFrame;
    CEmitter* e = live.pEmitter;
    if (e != nullptr)
        e->KillAllParticles();
    // Emission alone, without the steps that would let particles die on the way.
    for (int i = 0; i < 100000 && e != nullptr && live.Live() < count; ++i)
        e->AddParticles(1.0f / 30.0f);
    for (int i = 0; e != nullptr && i < e->m_arrParticles.GetSize(); ++i)
        live.arrLives.push_back(static_cast<CParticle*>(e->m_arrParticles[i])->m_fLifeLeft);
    return live;
}

// One frame of the pane as its timer draws it (a step of the emitter, then the drawing),
// finished, with the same live particles each time: 1,000 and 10,000.
void BM_PreviewFrame(benchmark::State& state)
{
    LV_NEED_WINDOW(state)
    const SLiveParticles live = PreviewWithParticles(s, static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        state.PauseTiming();
        live.Revive(*s.preview);
        state.ResumeTiming();
        s.preview->m_bForceDraw = 1;
        s.preview->DrawNow();
        glFinish();
    }
    state.counters["live"] = live.Live();
}
BENCHMARK(BM_PreviewFrame)->Arg(1000)->Arg(kParticles)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_EmitterDrawAloneOnEGL(benchmark::State& state)
{
    LV_NEED_WINDOW(state)
    const SLiveParticles live = PreviewWithParticles(s, static_cast<int>(state.range(0)));
    CEmitter* e = live.pEmitter;
    if (e == nullptr)
    {
        state.SkipWithError("no preview emitter");
        return;
    }
    // The pane's context lets go of the thread, so the off-screen one can be made current.
    if (QOpenGLContext* current = QOpenGLContext::currentContext())
        current->doneCurrent();
    COffscreenContext context;
    context.MakeCurrent();
    {
        CGLDrawable drawable(s.preview->m_nViewWidth, s.preview->m_nViewHeight);
        drawable.MakeCurrent();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, s.preview->m_nViewWidth, s.preview->m_nViewHeight, 0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        m_app.BuildParticleTextures(0);
        for (auto _ : state)
        {
            state.PauseTiming();
            live.Revive(*s.preview);
            state.ResumeTiming();
            glClear(GL_COLOR_BUFFER_BIT);
            e->Draw(0, 0, -1, -1);
            glFinish();
        }
        m_app.DestroyParticleTextures(0, 0);
        CGLDrawable::ForgetCurrent();
    }
    COffscreenContext::ReleaseCurrent();
    state.counters["live"] = live.Live();
    s.preview->LibraryChanged();
}
BENCHMARK(BM_EmitterDrawAloneOnEGL)->Arg(1000)->Arg(kParticles)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// A library of about 20 MB: copies of the starter's templates with their particle types.
const std::string& TwentyMegabyteLibrary()
{
    static std::string path;
    if (!path.empty())
        return path;
    Setup();
    auto* source =
        static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[m_app.m_arrEmitterGroups.GetSize() - 1]);
    auto* folder = new CEmitterGroup();
    folder->m_strName = "Bulk";
    m_app.m_arrEmitterGroups.Add(folder);
    path = (std::filesystem::temp_directory_path() / "lvbench_20mb.lv3").string();
    while (m_app.SnapshotLibrary().size() < 20u * 1024 * 1024)
        for (int i = 0; i < 200; ++i)
        {
            const int t = i % std::max(1, source->m_arrEmitterTypes.GetSize());
            folder->m_arrEmitterTypes.Add(new CEmitterType(source->GetEmitterType(t), 0));
            auto* emitter = new CEmitter();
            emitter->SetPropsEqual(source->GetEmitter(t));
            emitter->SetDataKeysEqual(source->GetEmitter(t), 0xFFFFF);
            folder->m_arrEmitters.Add(emitter);
        }
    m_app.SaveLibrary(path.c_str());
    return path;
}

void BM_SnapshotAndRestore20MB(benchmark::State& state)
{
    LV_NEED_WINDOW(state)
    TwentyMegabyteLibrary();
    for (auto _ : state)
    {
        const std::vector<uint8_t> bytes = m_app.SnapshotLibrary();
        m_app.RestoreLibrary(bytes);
        state.counters["MB"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_SnapshotAndRestore20MB)->Unit(benchmark::kMillisecond);

void BM_LoadLibrary20MB(benchmark::State& state)
{
    LV_NEED_WINDOW(state)
    const std::string& path = TwentyMegabyteLibrary();
    for (auto _ : state)
        m_app.LoadLibrary(path.c_str());
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadLibrary20MB)->Unit(benchmark::kMillisecond);
} // namespace
BENCHMARK_MAIN();
