// Rebuilding the hierarchy's rows for 10 layers of 25 emitters (every other one a super
// emitter, each template with 4 particle types), beside filling a QStandardItemModel with
// the same rows, labels and nesting.
#include <benchmark/benchmark.h>

#include <QStandardItemModel>

#include <memory>
#include <string>
#include <vector>

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CHierarchyTree.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CStageModel.h"

namespace
{
// Builds one stage of layers, emitters and templates and times two ways of turning it into rows.
// Both benchmarks share the scene from TheScene and prepare their tree outside the timed loop. The
// first times RebuildTree itself; the second rebuilds once, copies the resulting parents and
// labels into a plan, and times only filling Qt's model from that plan. Both report a row count,
// so the timings can be compared for equal work.
struct Scene
{
    CLvGlobal app;
    CStageModel stage;
    std::vector<std::unique_ptr<CEmitterType>> types;

    // The scene keeps ownership in types and hands out a plain pointer. It stays valid as the
    // vector grows, since only the unique_ptr moves. With 250 "T" and 120 "F" templates there are
    // 370 in all.
    CEmitterType* Template(const char* name)
    {
        auto t = std::make_unique<CEmitterType>();
        t->m_strName = name;
        for (int p = 0; p < 4; ++p)
            t->m_arrParticleTypes.Add(new CEmParticleType);
        types.push_back(std::move(t));
        return types.back().get();
    }

    Scene()
    {
        for (int l = 0; l < 10; ++l)
        {
            auto* layer = new CLayer;
            layer->m_strName = ("Layer " + std::to_string(l)).c_str();
            stage.m_layers.Add(layer);
            for (int e = 0; e < 25; ++e)
            {
                auto* em = new CEmitter;
                em->m_strName = ("Emitter " + std::to_string(e)).c_str();
                em->m_pEmitterType = Template("T");
                em->m_pLayer = layer;
                // Odd numbers from 0 to 24 give 12 super emitters per layer, each with one free
                // type.
                if (e % 2 == 1)
                {
                    em->m_bSuperEmitter = 1;
                    em->m_arrEmitterTypes.Add(Template("F"));
                }
                layer->m_arrEmitters.Add(em);
            }
        }
    }
    // The free types belong to types, so the emitters' lists are emptied before the layers are
    // deleted. The members are destroyed only after this body, so the templates outlive the
    // emitters pointing at them.
    ~Scene()
    {
        for (int l = 0; l < stage.m_layers.GetSize(); ++l)
            for (int e = 0; e < static_cast<CLayer*>(stage.m_layers[l])->m_arrEmitters.GetSize(); ++e)
                static_cast<CEmitter*>(static_cast<CLayer*>(stage.m_layers[l])->m_arrEmitters[e])
                    ->m_arrEmitterTypes.RemoveAll();
        stage.DeleteLayers();
    }
};

Scene& TheScene()
{
    // Built on the first call and kept until the program ends, so its cost falls outside the timed
    // loops.
    static Scene scene;
    return scene;
}

void BM_RebuildTree(benchmark::State& state)
{
    Scene& scene = TheScene();
    LHierarchyRows rows;
    CHierarchyTree tree(rows, scene.app);
    tree.SetStage(&scene.stage);
    tree.m_bSuppressSelect = 1;
    for (auto _ : state)
    {
        tree.RebuildTree();
        benchmark::DoNotOptimize(rows.CountShownRows());
    }
    state.counters["rows"] = rows.CountAllRows();
}
BENCHMARK(BM_RebuildTree)->Unit(benchmark::kMillisecond);

// The same rows put into Qt's item model: one item per row under its parent's item.
void BM_FillStandardItemModel(benchmark::State& state)
{
    Scene& scene = TheScene();
    LHierarchyRows rows;
    CHierarchyTree tree(rows, scene.app);
    tree.SetStage(&scene.stage);
    tree.m_bSuppressSelect = 1;
    tree.RebuildTree();
    std::vector<std::pair<int, QString>> plan;
    // Rows count from 1, so row r lands in plan[r - 1]; parent 0 marks a top-level row.
    for (int r = 1; r <= rows.CountAllRows(); ++r)
    {
        STableItem it;
        tree.GetItem(r, it);
        plan.emplace_back(rows.GetParent(r), QString::fromStdString(it.GetName()));
    }
    for (auto _ : state)
    {
        // The model is created and destroyed inside the loop, so freeing its items is timed too.
        QStandardItemModel model;
        // One extra slot lets row numbers index directly; slot 0 stays null.
        std::vector<QStandardItem*> items(plan.size() + 1, nullptr);
        for (size_t i = 0; i < plan.size(); ++i)
        {
            auto* item = new QStandardItem(plan[i].second);
            // Stored before any child needs it: a parent must come earlier in the plan than its
            // children, or its slot would still be null.
            items[i + 1] = item;
            if (plan[i].first == 0)
                model.appendRow(item);
            else
                items[static_cast<size_t>(plan[i].first)]->appendRow(item);
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = static_cast<double>(plan.size());
}
BENCHMARK(BM_FillStandardItemModel)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
