#include "CLayer.h"
#include "CLvGlobal.h"
#include "CReplacedProject.h"
#include "CStageModel.h"
#include "support_scene.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Notes where and in which order it was deleted.
struct SDeletions
{
    std::mutex lock;
    std::vector<std::string> order;
    std::vector<std::thread::id> threads;
};

class CNoted : public CLvObject
{
public:
    CNoted(SDeletions& deletions, std::string name) : m_deletions(deletions), m_strName(std::move(name)) {}
    ~CNoted() override
    {
        const std::lock_guard<std::mutex> hold(m_deletions.lock);
        m_deletions.order.push_back(m_strName);
        m_deletions.threads.push_back(std::this_thread::get_id());
    }

private:
    SDeletions& m_deletions;
    std::string m_strName;
};

class ReplacedProject : public SceneTest
{
protected:
    // A project of two layers, one template and one shape, each object noting its deletion.
    void FillProject()
    {
        m_model.m_layers.Add(new CNoted(m_deletions, "layer 1"));
        m_model.m_layers.Add(new CNoted(m_deletions, "layer 2"));
        m_app.m_arrProjEmitterTypes.Add(new CNoted(m_deletions, "template"));
        m_app.m_arrProjShapes.Add(new CNoted(m_deletions, "shape"));
    }

    SDeletions m_deletions;
    CStageModel m_model;
};
} // namespace

TEST_F(ReplacedProject, TakesEverythingAndFreesItOnAnotherThreadInReferenceOrder)
{
    FillProject();
    CReplacedProject replaced;
    replaced.Take(m_model, m_app);
    // The document's reset finds nothing to free, and the model may take the next project.
    EXPECT_EQ(m_model.m_layers.GetSize(), 0);
    EXPECT_EQ(m_app.m_arrProjEmitterTypes.GetSize(), 0);
    EXPECT_EQ(m_app.m_arrProjShapes.GetSize(), 0);
    EXPECT_TRUE(m_deletions.order.empty()) << "nothing is freed before it is handed over";

    replaced.FreeInBackground();
    replaced.Wait();
    EXPECT_EQ(m_deletions.order, (std::vector<std::string>{"layer 1", "layer 2", "template", "shape"}));
    for (std::thread::id id : m_deletions.threads)
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(ReplacedProject, NothingTakenIsLostWhateverComesFirst)
{
    // A second project taken before the first was handed over, then both freed together.
    {
        FillProject();
        CReplacedProject replaced;
        replaced.Take(m_model, m_app);
        m_model.m_layers.Add(new CNoted(m_deletions, "next layer"));
        replaced.Take(m_model, m_app);
        replaced.FreeInBackground();
        // Handing over again waits for the first thread rather than losing it.
        FillProject();
        replaced.Take(m_model, m_app);
        replaced.FreeInBackground();
    }
    EXPECT_EQ(m_deletions.order.size(), 9u);

    // Taken and never handed over: the owner frees it when it goes.
    m_deletions.order.clear();
    {
        FillProject();
        CReplacedProject replaced;
        replaced.Take(m_model, m_app);
    }
    EXPECT_EQ(m_deletions.order.size(), 4u);
}
