/*
 * Carries the objects of a replaced project from their arrays to a worker thread that deletes
 * them. Take gathers the pointers in m_pTaken, FreeInBackground moves that set into the thread,
 * and Wait joins it. The destructor joins too, so the thread cannot outlive this object.
 */
#include "CReplacedProject.h"

#include "CLvGlobal.h"
#include "CLvObArray.h"
#include "CStageModel.h"

#include <system_error>

struct CReplacedProject::SObjects
{
    std::vector<CLvObject*> arrLayers;
    std::vector<CLvObject*> arrTemplates;
    std::vector<CLvObject*> arrShapes;

    SObjects() = default;
    SObjects(const SObjects&) = delete;
    SObjects& operator=(const SObjects&) = delete;
    ~SObjects()
    {
        for (std::vector<CLvObject*>* list : {&arrLayers, &arrTemplates, &arrShapes})
            for (CLvObject* object : *list)
                delete object;
    }
};

namespace
{
void MoveOut(CLvObArray& from, std::vector<CLvObject*>& to)
{
    // Reserving first means no push_back can run out of memory while both lists hold the pointers.
    to.reserve(to.size() + static_cast<size_t>(from.GetSize()));
    for (int i = 0; i < from.GetSize(); ++i)
        to.push_back(from[i]);
    from.RemoveAll();
}
} // namespace

CReplacedProject::CReplacedProject() = default;

CReplacedProject::~CReplacedProject()
{
    Wait();
}

void CReplacedProject::Take(CStageModel& model, CLvGlobal& g)
{
    // A second Take before FreeInBackground adds to the same set.
    if (!m_pTaken)
        m_pTaken = std::make_unique<SObjects>();
    MoveOut(model.m_layers, m_pTaken->arrLayers);
    MoveOut(g.m_arrProjEmitterTypes, m_pTaken->arrTemplates);
    MoveOut(g.m_arrProjShapes, m_pTaken->arrShapes);
}

void CReplacedProject::FreeInBackground()
{
    if (!m_pTaken)
        return;
    // Assigning to a std::thread that is still joinable ends the program.
    Wait();
    try
    {
        m_thread = std::thread([objects = std::move(m_pTaken)]() mutable { objects.reset(); });
    }
    catch (const std::system_error&)
    {
        // The thread never started: the function it was to run, and with it the objects, went
        // away here, freed on this thread.
    }
}

void CReplacedProject::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
