// One drag step of the stage moving 100 selected emitters at frame 60 (the before record of
// every emitter, a key each, and the redraw), next to the renderer's frame source
// drawing frame 60 of the same scene. Both run in one program on one off-screen context, so
// the difference of the two times is what the editing adds to the frame's drawing.
#include "CEmitter.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "COpenGLDC.h"
#include "CProjectFrameSource.h"
#include "CRenderProject.h"
#include "CRenderSettings.h"
#include "CStageMouse.h"
#include "LvRegisterCoreClasses.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrame = 60;
constexpr int kMoved = 100;

// The stage's redraw is the frame drawn again, as the renderer's source draws it.
struct BenchHost : IStageMouseHost
{
    void RedrawStage() override
    {
        if (!bDraw)
            return;
        SFramePass pass;
        pass.nFrame = kFrame;
        pSource->DrawFrame(pass);
        ++nRedraws;
    }
    CProjectFrameSource* pSource = nullptr;
    int nRedraws = 0;
    bool bDraw = true;
};

struct FakeView
{
    unsigned char bSelectTool = 1, bZoomDrag = 0, bScrollDrag = 0, bBandSelect = 0, bShowOffsetPath = 0,
                  bShowAnglePath = 0, bRecordArmed = 0, bRecording = 0, bOutputting = 0;
    int nRecordX = 0, nRecordY = 0, nBandX1 = 0, nBandY1 = 0, nBandX2 = 0, nBandY2 = 0;
    float fStageZoom = 1, fZoomAtDrag = 1, fScrollX = 0, fScrollY = 0, fScrollXAtDrag = 0, fScrollYAtDrag = 0;
    std::int32_t nCenterX = kWidth / 2, nCenterY = kHeight / 2, nViewWidth = kWidth, nViewHeight = kHeight;
    bool bDoubleClick = false;
};

// The demo project with 100 more emitters like its first one, all selected in the current
// layer, at frame 60.
class CBenchScene
{
public:
    CBenchScene()
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        Lv_RegisterCoreClasses();
        CLvGlobal::Create();
        std::string strError;
        if (m_doc.Load(LV_STARTER_DEMO, m_settings, strError) != EProjectRead::kRead)
        {
            m_strError = "demo project: " + strError;
            return;
        }
        if (m_dc.CreateGLDC(kWidth, kHeight) != 1)
        {
            m_strError = m_dc.LastError();
            return;
        }
        m_dc.MakeCurrent();
        CStageModel& model = m_doc.Model();
        auto* layer = model.GetCurrentLayer();
        if (layer == nullptr || layer->m_arrEmitters.GetSize() == 0)
        {
            m_strError = "the demo's current layer has no emitter";
            return;
        }
        auto* like = static_cast<CEmitter*>(layer->m_arrEmitters[0]);
        for (int i = 0; i < kMoved; ++i)
        {
            auto* e = new CEmitter(static_cast<float>(i % 10) * 20.0f - 100,
                                   static_cast<float>(i / 10) * 20.0f - 100);
            e->SetPropsEqual(like);
            e->SetDataKeysEqual(like, kEmCopyAll);
            e->m_pEmitterType = like->m_pEmitterType;
            e->m_pLayer = layer;
            e->m_pApp = &m_app;
            e->m_bInProject = 1;
            e->AddKey(0, e->m_fX, e->m_fY);
            layer->m_arrEmitters.Add(e);
        }
        for (int i = 0; i < layer->m_arrEmitters.GetSize(); ++i)
            static_cast<CEmitter*>(layer->m_arrEmitters[i])->m_bSelected = 1;
        model.SetCurEmitter(1);
        m_app.m_nCurrentFrame = kFrame;
        SProjectLook look;
        m_pSource = std::make_unique<CProjectFrameSource>(model.m_layers, look);
        m_pSource->Prepare(kWidth, kHeight);
        SFramePass first;
        first.nFrame = kFrame;
        first.bFirstCall = true;
        m_pSource->DrawFrame(first);
        m_host.pSource = m_pSource.get();
        m_pMouse = std::make_unique<CStageMouse>(
            m_app, model, m_host,
            SStageViewState{
                m_view.bSelectTool,     m_view.bZoomDrag,      m_view.bScrollDrag,  m_view.bBandSelect,
                m_view.bShowOffsetPath, m_view.bShowAnglePath, m_view.bRecordArmed, m_view.bRecording,
                m_view.bOutputting,     m_view.nRecordX,       m_view.nRecordY,     m_view.nBandX1,
                m_view.nBandY1,         m_view.nBandX2,        m_view.nBandY2,      m_view.fStageZoom,
                m_view.fZoomAtDrag,     m_view.fScrollX,       m_view.fScrollY,     m_view.fScrollXAtDrag,
                m_view.fScrollYAtDrag,  m_view.nCenterX,       m_view.nCenterY,     m_view.nViewWidth,
                m_view.nViewHeight,     m_view.bDoubleClick});
    }
    ~CBenchScene()
    {
        m_pMouse.reset();
        m_app.ClearUndoArrays();
        m_pSource.reset();
        m_doc.DeleteContents();
        CLvGlobal::Destroy();
    }

    // One drag: the click on the primary emitter, one step dx pixels on (the first step of a
    // drag: the before records, the keys and the redraw), the release; only the step is timed.
    void DragStep(benchmark::State& state, int dx)
    {
        state.PauseTiming();
        auto* e = static_cast<CEmitter*>(m_doc.Model().GetCurrentLayer()->m_arrEmitters[1]);
        CLayer* layer = m_doc.Model().GetCurrentLayer();
        const QPoint at(static_cast<int>(e->m_fX + layer->m_fOffsetX) + kWidth / 2,
                        static_cast<int>(e->m_fY + layer->m_fOffsetY) + kHeight / 2);
        m_pMouse->MouseDown(at);
        // The click selects the emitter alone; the drag moves all of them.
        for (int i = 0; i < layer->m_arrEmitters.GetSize(); ++i)
            static_cast<CEmitter*>(layer->m_arrEmitters[i])->m_bSelected = 1;
        state.ResumeTiming();
        m_pMouse->MouseDrag(at + QPoint(dx, 0));
        state.PauseTiming();
        m_pMouse->MouseUp(at + QPoint(dx, 0));
        state.ResumeTiming();
    }
    void DrawFrame()
    {
        SFramePass pass;
        pass.nFrame = kFrame;
        m_pSource->DrawFrame(pass);
    }

    std::string m_strError;
    BenchHost m_host;

private:
    CRenderProject m_doc;
    CRenderSettings m_settings;
    COpenGLDC m_dc;
    FakeView m_view;
    std::unique_ptr<CProjectFrameSource> m_pSource;
    std::unique_ptr<CStageMouse> m_pMouse;
};

CBenchScene& Scene()
{
    static CBenchScene scene;
    return scene;
}

void BM_StageDragStep100Emitters(benchmark::State& state)
{
    if (!Scene().m_strError.empty())
    {
        state.SkipWithError(Scene().m_strError.c_str());
        return;
    }
    int dx = 5;
    for (auto _ : state)
    {
        Scene().DragStep(state, dx);
        dx = -dx;
    }
    state.counters["redraws"] = Scene().m_host.nRedraws;
}
BENCHMARK(BM_StageDragStep100Emitters)->Unit(benchmark::kMillisecond);

// The same step without its redraw: the records and keys alone.
void BM_StageDragStep100EmittersNoRedraw(benchmark::State& state)
{
    if (!Scene().m_strError.empty())
    {
        state.SkipWithError(Scene().m_strError.c_str());
        return;
    }
    Scene().m_host.bDraw = false;
    int dx = 5;
    for (auto _ : state)
    {
        Scene().DragStep(state, dx);
        dx = -dx;
    }
    Scene().m_host.bDraw = true;
}
BENCHMARK(BM_StageDragStep100EmittersNoRedraw)->Unit(benchmark::kMillisecond);

void BM_FrameSourceFrame60(benchmark::State& state)
{
    if (!Scene().m_strError.empty())
    {
        state.SkipWithError(Scene().m_strError.c_str());
        return;
    }
    for (auto _ : state)
        Scene().DrawFrame();
}
BENCHMARK(BM_FrameSourceFrame60)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
