// The objects of a project that another replaces, freed on a thread of their own. A large
// project (millions of keys) takes about as long to free as the window takes to show the next
// one. Once the model, the global state and every panel have let go of the old objects, no
// other code refers to them, and their destructors free only what they own, so the user
// need not wait for them.
#pragma once

#include <memory>
#include <thread>
#include <vector>

class CLvGlobal;
class CLvObject;
class CStageModel;

class CReplacedProject
{
public:
    CReplacedProject();
    // Waits until everything handed over is freed: nothing may outlive the program's state.
    ~CReplacedProject();
    CReplacedProject(const CReplacedProject&) = delete;
    CReplacedProject& operator=(const CReplacedProject&) = delete;

    // Takes the layers out of model and the project's templates and shapes out of g; their
    // arrays are left empty, and the objects are this one's until they are freed.
    void Take(CStageModel& model, CLvGlobal& g);
    // Frees what was taken on a thread of its own, or here when no thread can start. Call it
    // once nothing refers to those objects any more. Waits first for the objects handed over
    // before, so only one project at a time is being freed.
    void FreeInBackground();
    // Returns once everything handed over is freed.
    void Wait();

private:
    // Deletes its objects in the order of their references: emitters point to templates,
    // particle types to shapes.
    struct SObjects;

    std::unique_ptr<SObjects> m_pTaken;
    std::thread m_thread;
};
