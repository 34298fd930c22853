// Frames per second of a 1920 x 1080 PNG sequence of a project with about 10,000 live
// particles through the whole render (stepping, drawing, read-back, writing), next to writing
// the very same frames with the media layer alone. Both run in one program, so the ratio of
// the two rates is the cost of making the frames.
#include "CEmitter.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "COpenGLDC.h"
#include "CParticle.h"
#include "CProjectFrameSource.h"
#include "CRenderLoop.h"
#include "CRenderProject.h"
#include "CRenderSettings.h"
#include "ImageWriter.h"
#include "LvRegisterCoreClasses.h"
#include "RenderOutput.h"
#include "support_MemorySink.h"
#include "support_ProjectScene.h"
#include "support_RenderTest.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 10;

int LiveParticles(CLvObArray& layers)
{
    int n = 0;
    for (int i = 0; i < layers.GetSize(); ++i)
    {
        auto* layer = static_cast<CLayer*>(layers[i]);
        for (int k = 0; k < layer->m_arrEmitters.GetSize(); ++k)
        {
            const auto* e = static_cast<CEmitter*>(layer->m_arrEmitters[k]);
            for (int p = 0; p < e->m_arrParticles.GetSize(); ++p)
                n += static_cast<const CParticle*>(e->m_arrParticles[p])->m_fLifeLeft > 0 ? 1 : 0;
        }
    }
    return n;
}

// The project, read from its file as the program reads it, and a full-HD GL context, kept
// for the whole run; the frames of the first render are kept for the writer-only case.
class CBenchProject
{
public:
    CBenchProject()
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        Lv_RegisterCoreClasses();
        CLvGlobal::Create();
        const std::filesystem::path path = m_home.Root() / "bench.lp3";
        {
            // Two emitters of 5,000 particles a second living one second, run a second ahead.
            CSceneProject scene({.fParticlesPerSecond = 5000.0f,
                                 .fLifeSeconds = 1.0f,
                                 .fVelocity = 400.0f,
                                 .fSize = 24.0f,
                                 .nPreRun = 30,
                                 .nStageWidth = kWidth});
            SProjectFixture fixture;
            fixture.nWidth = kWidth;
            fixture.nHeight = kHeight;
            scene.Write(path, fixture);
        }
        std::string strError;
        if (m_doc.Load(path.string(), m_settings, strError) != EProjectRead::kRead)
            m_strError = strError;
        else if (m_dc.CreateGLDC(kWidth, kHeight) != 1)
            m_strError = m_dc.LastError();
    }
    ~CBenchProject()
    {
        m_doc.DeleteContents();
        CLvGlobal::Destroy();
    }

    // One render of the frames into sink; the live particles at the last frame.
    int Render(IFrameSink& sink)
    {
        m_dc.MakeCurrent();
        SProjectLook look;
        look.nBgRed = 10;
        look.nBgGreen = 10;
        look.nBgBlue = 30;
        CProjectFrameSource source(m_doc.Model().m_layers, look);
        CRenderLoop({.nWidth = kWidth, .nHeight = kHeight, .nFirst = 0, .nLast = kFrames - 1}, source, sink)
            .Run();
        return LiveParticles(m_doc.Model().m_layers);
    }

    const SFrame& Frame(int nNumber)
    {
        if (m_frames.m_mapFrames.empty())
            Render(m_frames);
        return m_frames.m_mapFrames.at(nNumber);
    }

    CTempStateHome m_home;
    std::string m_strError;

private:
    CRenderProject m_doc;
    CRenderSettings m_settings;
    COpenGLDC m_dc;
    CMemorySink m_frames;
};

CBenchProject& Project()
{
    static CBenchProject project;
    return project;
}

SOutputSpec PngSpec()
{
    SOutputSpec spec;
    spec.strPath = (Project().m_home.Root() / "shot.png").string();
    spec.nFileType = OutputTypeCode("PNGf");
    spec.nWidth = kWidth;
    spec.nHeight = kHeight;
    return spec;
}

void BM_RenderLoopPngSequence(benchmark::State& state)
{
    if (!Project().m_strError.empty())
    {
        state.SkipWithError(Project().m_strError.c_str());
        return;
    }
    int nLive = 0;
    for (auto _ : state)
    {
        std::unique_ptr<IFrameSink> pSink = OpenFrameSink(PngSpec());
        nLive = Project().Render(*pSink);
        pSink->Finish();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["particles"] = nLive;
}
BENCHMARK(BM_RenderLoopPngSequence)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MediaLayerPngAlone(benchmark::State& state)
{
    if (!Project().m_strError.empty())
    {
        state.SkipWithError(Project().m_strError.c_str());
        return;
    }
    const SOutputSpec spec = PngSpec();
    for (int n = 1; n <= kFrames; ++n)
        Project().Frame(n);
    for (auto _ : state)
        for (int n = 1; n <= kFrames; ++n)
        {
            const SFrame& frame = Project().Frame(n);
            lvmedia::ImageWriter::Write(
                StillFramePath(spec.strPath, n, spec.nFileType, true), lvmedia::OutputType::Png,
                lvmedia::RgbaView{frame.arrPixels.data(), kWidth, kHeight, kWidth * 4});
        }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_MediaLayerPngAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
