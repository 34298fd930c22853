// The main window's undo buffer as the global state keeps it: owned copies of edited objects
// and, per record, an entry in the word arrays and the name list. Part of m_app; code that
// works only the undo buffer reaches it through m_appUndo and needs no other part.
#pragma once

#include "CLvDWordArray.h"
#include "CLvObArray.h"
#include "CLvStringArray.h"

#include <vector>

class CLvUndoArrays
{
public:
    CLvUndoArrays(const CLvUndoArrays&) = delete;
    CLvUndoArrays& operator=(const CLvUndoArrays&) = delete;

    // Deletes every undo record and resets the undo positions to -1.
    void ClearUndoArrays();

    CLvObArray m_arrUndoEmitters;   // CEmitter
    CLvObArray m_arrUndoDeflectors; // CDeflector
    CLvObArray m_arrUndoBlockers;   // CBlocker
    CLvObArray m_arrUndoForces;     // CForce
    CLvObArray m_arrUndoLayers;     // CLayerData
    CLvDWordArray m_arrUndoAction;
    CLvDWordArray m_arrUndoObject;
    CLvDWordArray m_arrUndoLayer;
    CLvDWordArray m_arrUndoStepStart;
    int m_nUndoPos = -1;
    int m_nUndoEmitterPos = -1;
    int m_nUndoDeflectorPos = -1;
    int m_nUndoBlockerPos = -1;
    int m_nUndoForcePos = -1;
    int m_nUndoLayerPos = -1;
    int m_nUndoSteps = 0;
    int m_nUndoDepth = 20;
    CLvStringArray m_arrUndoNames;

    // A record of the command still under way whose copy shows the state after it (an after
    // record, an added object, a moved object at its new place), with the object it copied:
    // when the command ends the copy is taken again from the object as it then stands.
    // Kept only while the program runs.
    struct SOpenRecord
    {
        int nRecord = -1;
        const void* pObject = nullptr;
    };
    std::vector<SOpenRecord> m_arrOpenRecords;

    // The order of the project's templates and shapes, by their undo tags, before and after
    // the step a record begins (empty for the other records): Undo and Redo put the lists back
    // in it, so a project saved after them reads the bytes it read before. One per record.
    struct SListOrder
    {
        std::vector<uint32_t> arrTemplatesBefore, arrShapesBefore;
        std::vector<uint32_t> arrTemplatesAfter, arrShapesAfter;
    };
    std::vector<SListOrder> m_arrUndoListOrders;
    uint32_t m_nLastUndoTag = 0;

protected:
    // Only the one global state object holds this part.
    CLvUndoArrays() = default;
    ~CLvUndoArrays() = default;
};

// The undo part of m_app; usable once CLvGlobal::Create has run.
extern CLvUndoArrays& m_appUndo;
