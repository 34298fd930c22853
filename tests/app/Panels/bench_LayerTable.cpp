// Painting the layers panel with 100 layers, each with a 56 x 42 thumbnail, beside drawing
// the same 100 thumbnails into the same picture with QPainter::drawImage alone.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

#include "CLayer.h"
#include "CLayerTable.h"
#include "CLvGlobal.h"
#include "CStageModel.h"
#include "MediaTypes.h"
#include "support_bench.h"

namespace
{
constexpr int kLayers = 100;
constexpr int kWidth = 240;

// The scene both benchmarks draw. The table is given the address of stage, and thumbs point into
// pixels held by its layers, so stage is declared first and destroyed last.
struct SBench
{
    CStageModel stage;
    std::unique_ptr<CLayerTable> table;
    std::vector<QImage> thumbs;

    SBench()
    {
        stage.m_nStageWidth = 640;
        stage.m_nStageHeight = 480;
        for (int i = 0; i < kLayers; ++i)
        {
            auto* layer = new CLayer;
            layer->m_pApp = &m_app;
            layer->m_strName = ("Layer " + std::to_string(i)).c_str();
            layer->m_nBgFileCount = 30;
            layer->m_arrBgFiles.Add("footage_0001.png");
            // Every third layer gets a colour index and the rest -1: layer 9 gets 1, layer 10 gets
            // -1.
            layer->SetColorIndex(i % 3 == 0 ? i % 8 : -1);
            auto thumb = std::make_unique<lvmedia::RgbaImage>();
            thumb->m_nWidth = 56;
            thumb->m_nHeight = 42;
            thumb->m_arrPixels.resize(56 * 42 * 4);
            for (size_t p = 0; p < thumb->m_arrPixels.size(); ++p)
                thumb->m_arrPixels[p] = static_cast<unsigned char>(p * 7 + i);
            // QImage wraps these pixels without copying them. Moving the unique_ptr into the layer
            // below leaves the buffer where it is, so the image stays valid as long as the layer
            // keeps that thumbnail and its vector is not resized.
            thumbs.emplace_back(thumb->m_arrPixels.data(), 56, 42, 56 * 4, QImage::Format_RGBX8888);
            layer->m_pThumbGWorld = std::move(thumb);
            stage.m_layers.Add(layer);
        }
        table = std::make_unique<CLayerTable>(
            LvMakePaneSpec(CLayerTable::class_ID, LvFourCC("LAYZ"), QRect(0, 0, kWidth, 400)), nullptr,
            nullptr);
        table->SetStageModel(&stage);
        // Done during set-up, so this call is outside the timed loops.
        table->UpdateThumb();
    }
};
// Null until the runner called by main sets it. The benchmarks use it without a check, so it must
// be set before they run.
SBench* gBench = nullptr;

void BM_PaintLayersPanel(benchmark::State& state)
{
    // Tall enough for all 100 rows, so each pass paints the whole list.
    QImage image(kWidth, CLayerTable::kRowHeight * kLayers, QImage::Format_RGB32);
    for (auto _ : state)
    {
        // Made inside the loop here and in BM_DrawThumbnailsOnly, so starting and ending a painter
        // weighs on both figures alike.
        QPainter painter(&image);
        gBench->table->PaintRows(painter, kWidth, image.height());
    }
    state.SetItemsProcessed(state.iterations() * kLayers);
}

void BM_DrawThumbnailsOnly(benchmark::State& state)
{
    QImage image(kWidth, CLayerTable::kRowHeight * kLayers, QImage::Format_RGB32);
    for (auto _ : state)
    {
        QPainter painter(&image);
        // Each target is the thumbnail's own 56 x 42 size, so nothing is scaled; thumbnail 2 goes
        // 6 pixels below the top of row 2.
        for (int i = 0; i < kLayers; ++i)
            painter.drawImage(QRect(6, CLayerTable::kRowHeight * i + 6, 56, 42), gBench->thumbs[i]);
    }
    state.SetItemsProcessed(state.iterations() * kLayers);
}
} // namespace

BENCHMARK(BM_PaintLayersPanel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawThumbnailsOnly)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return LvRunOffscreenBenchmarks(argc, argv, gBench, true);
}
