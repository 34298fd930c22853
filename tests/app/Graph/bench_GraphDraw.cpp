// The graph editor redraws on every played frame: a whole redraw into a 1920 x 400 image for
// 20 properties of 500 keys each (half of them curved; values over frames, slider values
// and over life; both reference curves shown), at the default frame zoom and the widest,
// beside the bare cost of drawing the same curve points and key squares.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CGraphView.h"
#include "CLvGlobal.h"
#include "LWindow.h"
#include "LvCurves.h"
#include "LvGraphColumns.h"
#include "LvKeyArrays.h"
#include "support_GraphBench.h"
#include "support_bench.h"

namespace
{
constexpr int kKeys = 500;
constexpr int kCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 100, 101, 102, 103, 104, 107, 122, 123, 124, 125, 126, 127};

struct SProperty
{
    int code;
    CLvObArray keys;
};

void FillKeys(SProperty& p)
{
    const bool life = p.code >= 122;
    for (int i = 0; i < kKeys; ++i)
    {
        const float value = 0.5f + static_cast<float>((i * 37) % 100) / 100.0f;
        if (life)
            p.keys.Add(new CDataOverLifeKey(value, static_cast<float>(i) / (kKeys - 1)));
        else
        {
            auto* k = new CDataKey(value);
            k->m_nFrame = i * 3;
            p.keys.Add(k);
        }
    }
    Lv_UpdateAllLinearControls(p.keys);
    for (int i = 1; i < kKeys; i += 2)
    {
        CLvObject* k = p.keys[i];
        if (life)
            static_cast<CDataOverLifeKey*>(k)->m_bLinear = 0;
        else
            static_cast<CDataKey*>(k)->m_bLinear = 0;
        Lv_MakeControlsNonlinear(&p.keys, k);
    }
}

struct SBench : SGraphCanvas
{
    SBench()
    {
        for (int code : kCodes)
        {
            auto p = std::make_unique<SProperty>();
            p->code = code;
            FillKeys(*p);
            props.push_back(std::move(p));
        }
        Lv_CopyDataArray(&props[0]->keys, &m_app.m_arrRefCurveA);
        Lv_CopyDataArray(&props[1]->keys, &m_app.m_arrRefCurveB);
        Lv_CopyDataOLArray(&props[14]->keys, &m_app.m_arrRefCurveLifeA);
        Lv_CopyDataOLArray(&props[15]->keys, &m_app.m_arrRefCurveLifeB);
        m_app.m_nRefCodeA = 0;
        m_app.m_nRefCodeB = 1;
        m_app.m_nRefCodeLifeA = 122;
        m_app.m_nRefCodeLifeB = 123;
        view->m_bShowRefA = true;
        view->m_bShowRefB = true;
    }
    void Zoom(int level)
    {
        view->GetLayout().m_nXZoomLevel = level;
        view->GetLayout().m_nYZoomLevel = 2;
        view->GetLayout().AfterZoom();
    }
    void Show(const SProperty& p)
    {
        m_app.m_nGraphProperty = p.code;
        m_app.m_pGraphKeys = const_cast<CLvObArray*>(&p.keys);
    }

    std::vector<std::unique_ptr<SProperty>> props;
};

// Made in main, between the Qt application and the global state, and gone before them.
SBench* gBench = nullptr;

SBench& Bench()
{
    return *gBench;
}

void BM_GraphRedraw(benchmark::State& state)
{
    SBench& b = Bench();
    b.Zoom(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (const auto& p : b.props)
        {
            b.Show(*p);
            b.view->RenderTo(b.image);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(b.props.size()));
}

// The floor: the points of the three curves a redraw shows (the property and both
// references), computed once, and the shown keys' squares, drawn into the same image.
void BM_PolylineFloor(benchmark::State& state)
{
    SBench& b = Bench();
    b.Zoom(static_cast<int>(state.range(0)));
    std::vector<std::vector<QPolygon>> curves;
    std::vector<QPolygon> marks;
    for (const auto& p : b.props)
    {
        b.Show(*p);
        b.view->RenderTo(b.image); // lays the axes out for this code
        const CGraphLayout& L = b.view->GetLayout();
        const int mode = L.m_nGraphMode;
        const bool life = mode == kGraphModeLife;
        std::vector<QPolygon> shown;
        shown.push_back(b.view->CurvePoints(&p->keys, p->code, mode, 0));
        shown.push_back(b.view->CurvePoints(life ? &m_app.m_arrRefCurveLifeA : &m_app.m_arrRefCurveA,
                                            life ? m_app.m_nRefCodeLifeA : m_app.m_nRefCodeA, life ? 4 : 0,
                                            0));
        shown.push_back(b.view->CurvePoints(life ? &m_app.m_arrRefCurveLifeB : &m_app.m_arrRefCurveB,
                                            life ? m_app.m_nRefCodeLifeB : m_app.m_nRefCodeB, life ? 4 : 0,
                                            0));
        curves.push_back(shown);
        QPolygon m;
        for (int i = 0; i < p->keys.GetSize(); ++i)
        {
            if (auto* k = dynamic_cast<CDataKey*>(p->keys[i]))
                m.append(
                    QPoint(L.KeyFrameToX(k->m_nFrame), L.ValueToY(static_cast<int>(100.0f * k->m_fValue))));
            else if (auto* o = dynamic_cast<CDataOverLifeKey*>(p->keys[i]))
                m.append(QPoint(L.PosToX(o->m_fTime), L.ValueToY(static_cast<int>(50.0f * o->m_fValue))));
        }
        marks.push_back(m);
    }
    for (auto _ : state)
        for (size_t i = 0; i < curves.size(); ++i)
        {
            b.image.fill(Qt::white);
            QPainter painter(&b.image);
            painter.setClipRect(QRect(28, 0, 1800, 380));
            painter.setPen(QColor(32, 32, 32));
            for (const QPolygon& curve : curves[i])
                painter.drawPolyline(curve);
            for (const QPoint& pt : marks[i])
                painter.drawRect(pt.x() - 2, pt.y() - 2, 4, 4);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(curves.size()));
}

BENCHMARK(BM_GraphRedraw)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolylineFloor)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return LvRunOffscreenBenchmarks(argc, argv, gBench, true);
}
