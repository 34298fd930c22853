// The snapshot undo buffer: before and after an edit the editing code records whole copies of
// the objects concerned (with their layer and index), and Undo and Redo put the copies back
// through the add and delete primitives below. The storage is the global state's undo arrays;
// everything the buffer needs of the windows goes through IUndoHost, so it runs without one.
#pragma once

#include "CLvString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBlocker;
class CDeflector;
class CEmitter;
class CEmitterType;
class CForce;
class CKey;
class CLayer;
class CLvGlobal;
class CLvObArray;
class CLvObject;
class CStageModel;

// The action code of a record.
enum LvUndoAction : int
{
    kUndoEmitterAdded = 0,
    kUndoEmitterDeleted = 1,
    kUndoEmitterBefore = 2,
    kUndoEmitterAfter = 3,
    kUndoEmitterMoved = 4,
    kUndoSuperBefore = 5,
    kUndoSuperAfter = 6,
    kUndoMovedIntoSuper = 7,
    kUndoDeflectorAdded = 8,
    kUndoDeflectorDeleted = 9,
    kUndoDeflectorBefore = 10,
    kUndoDeflectorAfter = 11,
    kUndoDeflectorMoved = 12,
    kUndoBlockerAdded = 13,
    kUndoBlockerDeleted = 14,
    kUndoBlockerBefore = 15,
    kUndoBlockerAfter = 16,
    kUndoBlockerMoved = 17,
    kUndoForceAdded = 18,
    kUndoForceDeleted = 19,
    kUndoForceBefore = 20,
    kUndoForceAfter = 21,
    kUndoForceMoved = 22,
    kUndoLayerBefore = 23,
    kUndoLayerAfter = 24,
    kUndoActionCount = 25
};

// The kind of object a record holds; the copy of a record lives in its kind's copy array.
enum class LvUndoKind
{
    Emitter,
    Deflector,
    Blocker,
    Force,
    Layer
};

LvUndoKind Lv_UndoKindOf(int action);

// Deletes a template that owns its shapes (an undo or clipboard copy): each particle type's
// shape, then the template.
void Lv_DeleteTemplateWithShapes(CEmitterType* type);

// Copies an emitter's generator state, shape points and motion-path keys into another.
void Lv_CopyEmitterPathAndPoints(CEmitter* to, CEmitter* from);

// Step names shown after "Undo" and "Redo" in the Edit menu: one vocabulary for every recorder.
namespace LvUndoNames
{
inline constexpr const char* kLockAspect = "Lock Aspect";
inline constexpr const char* kNudgeLayerOffset = "Nudge Layer Offset";
inline constexpr const char* kNudgeEmitter = "Nudge Emitter";
inline constexpr const char* kNudgeDeflector = "Nudge Deflector";
inline constexpr const char* kNudgeBlocker = "Nudge Blocker";
inline constexpr const char* kNudgeForce = "Nudge Force";
inline constexpr const char* kNudgePoint = "Nudge Point";
inline constexpr const char* kMoveEmitter = "Move Emitter";
inline constexpr const char* kMoveDeflector = "Move Deflector";
inline constexpr const char* kMoveBlocker = "Move Blocker";
inline constexpr const char* kMoveForce = "Move Force";
inline constexpr const char* kMovePoint = "Move Point";
inline constexpr const char* kDeletePositionKey = "Delete Position Key";
inline constexpr const char* kDeleteLayerOffsetKey = "Delete Layer Offset Key";
inline constexpr const char* kDeleteEmitter = "Delete Emitter";
inline constexpr const char* kDeleteDeflector = "Delete Deflector";
inline constexpr const char* kDeleteBlocker = "Delete Blocker";
inline constexpr const char* kDeleteForce = "Delete Force";
inline constexpr const char* kDeletePoint = "Delete Point";
inline constexpr const char* kMoveEmitterInHierarchy = "Move Emitter in Hierarchy";
inline constexpr const char* kMoveDeflectorInHierarchy = "Move Deflector in Hierarchy";
inline constexpr const char* kMoveBlockerInHierarchy = "Move Blocker in Hierarchy";
inline constexpr const char* kMoveForceInHierarchy = "Move Force in Hierarchy";
inline constexpr const char* kMakeSuperEmitter = "Make Super Emitter";
inline constexpr const char* kAddToSuperEmitter = "Add to Super Emitter";
inline constexpr const char* kImportPositionData = "Import Position Data";
inline constexpr const char* kImportLayerOffsetData = "Import Layer Offset Data";
inline constexpr const char* kImportLayerAngleData = "Import Layer Angle Data";
inline constexpr const char* kAddEmitter = "Add Emitter";
inline constexpr const char* kAddDeflector = "Add Deflector";
inline constexpr const char* kAddBlocker = "Add Blocker";
inline constexpr const char* kAddForce = "Add Force";
inline constexpr const char* kAddPointEmitter = "Add Point Emitter";
inline constexpr const char* kAddAreaEmitter = "Add Area Emitter";
inline constexpr const char* kAddPoint = "Add Point";
inline constexpr const char* kMovePositionKey = "Move Position Key";
inline constexpr const char* kPositionKeyChange = "Position Key Change";
inline constexpr const char* kLayerOffsetChange = "Layer Offset Change";
inline constexpr const char* kLayerAngleChange = "Layer Angle Change";
inline constexpr const char* kLayerOffsetBreak = "Layer Offset Break";
inline constexpr const char* kRadiusChange = "Radius Change";
inline constexpr const char* kWidthHeightChange = "Width/Height Change";
inline constexpr const char* kForceRadiusChange = "Force Radius Change";
inline constexpr const char* kForceWidthHeightChange = "Force Width/Height Change";
inline constexpr const char* kMakeLine = "Make Line";
inline constexpr const char* kMakePoint = "Make Point";
inline constexpr const char* kMakeEllipse = "Make Ellipse";
inline constexpr const char* kMakeArea = "Make Area";
inline constexpr const char* kMakeCircle = "Make Circle";
inline constexpr const char* kRecordPosition = "Record Position";
inline constexpr const char* kEmitterPropertiesChange = "Emitter Properties Change";
inline constexpr const char* kDeflectorPropertiesChange = "Deflector Properties Change";
inline constexpr const char* kBlockerPropertiesChange = "Blocker Properties Change";
inline constexpr const char* kForcePropertiesChange = "Force Properties Change";
inline constexpr const char* kCutEmitter = "Cut Emitter";
inline constexpr const char* kCutDeflector = "Cut Deflector";
inline constexpr const char* kCutBlocker = "Cut Blocker";
inline constexpr const char* kCutForce = "Cut Force";
inline constexpr const char* kPasteEmitter = "Paste Emitter";
inline constexpr const char* kPasteDeflector = "Paste Deflector";
inline constexpr const char* kPasteBlocker = "Paste Blocker";
inline constexpr const char* kPasteForce = "Paste Force";
inline constexpr const char* kReplaceEmitter = "Replace Emitter";
inline constexpr const char* kRenameEmitter = "Rename Emitter";
inline constexpr const char* kRenameDeflector = "Rename Deflector";
inline constexpr const char* kRenameBlocker = "Rename Blocker";
inline constexpr const char* kRenameForce = "Rename Force";
inline constexpr const char* kRenameParticleType = "Rename Particle Type";
inline constexpr const char* kRenameFreeEmitter = "Rename Free Emitter";
inline constexpr const char* kAddDataKey = "Add Data Key";
inline constexpr const char* kMoveDataKey = "Move Data Key";
inline constexpr const char* kMoveControlPoint = "Move Control Point";
inline constexpr const char* kDeleteDataKey = "Delete Data Key";
inline constexpr const char* kChangeDataKey = "Change Data Key";
inline constexpr const char* kFlipDataKeys = "Flip Data Keys";
inline constexpr const char* kMirrorDataKeys = "Mirror Data Keys";
inline constexpr const char* kScaleDataKeys = "Scale Data Keys";
inline constexpr const char* kResetDataKeys = "Reset Data Keys";
} // namespace LvUndoNames

// What the buffer and the edit primitives need of the windows around the stage. Every call has
// an empty default, so a test implements only what it watches.
class IUndoHost
{
public:
    virtual ~IUndoHost() = default;
    virtual void RebuildTree() {}
    virtual void DoSelect() {}
    // The hierarchy selects a layer's row (code -1) or one of its property rows.
    virtual void SelectLayer(int layer, int code) { (void)layer, (void)code; }
    virtual void CheckCurrentOnlyStatus() {}
    virtual void SetModified() {}
    virtual void UpdateToolbarButtons() {}
    // The stage's redraw flag is set and the stage drawn at once.
    virtual void RedrawStage() {}
    virtual void InvalidateGraph() {}
    // The graph editor's selected key index (-1 none).
    virtual int GetGraphKeyIndex() const { return -1; }
    virtual void SetGraphKeyIndex(int index) { (void)index; }
    virtual void MakeGLContextCurrent() {}
    // The stage forgets any drag of the mouse in progress.
    virtual void ClearDragState() {}

    // The stage's editing state, as the edit operations read and set it.
    // The mouse drags a path key, a tangent or a size handle.
    virtual bool IsStageDragging() const { return false; }
    virtual bool IsSelectToolOn() const { return true; }
    // The current layer's offset row is selected in the hierarchy: keys and nudges go there.
    virtual bool IsOffsetRowSelected() const { return false; }
    // The stage's selected path key (the key under edit), null for none.
    virtual void SetSelectedPathKey(CKey* key) { (void)key; }
    // The Move command: one shape point follows the mouse from anchor (the point's place in
    // its object), or the selected objects do from anchor (the selected object's place).
    virtual void StartPointMove(float anchorX, float anchorY) { (void)anchorX, (void)anchorY; }
    virtual void StartObjectMove(float anchorX, float anchorY) { (void)anchorX, (void)anchorY; }
    // A Move in progress forgets the key it created.
    virtual void ForgetMoveKey() {}
    // The frame field goes to frame, which shows the project there.
    virtual void ShowFrame(int frame) { (void)frame; }
};

struct SUndoObjectKind;

class CUndoBuffer
{
public:
    CUndoBuffer(CLvGlobal& app, CStageModel& stage, IUndoHost& host);
    ~CUndoBuffer();
    CUndoBuffer(const CUndoBuffer&) = delete;
    CUndoBuffer& operator=(const CUndoBuffer&) = delete;

    // Makes the global state delete emitter copies with their own templates and shapes; the
    // program calls it once at start.
    static void InstallEmitterCopyHook();

    // Recorders: one copy of the object, its index in its layer's list, the stage's current
    // layer; stepStart 1 begins a new step. A layer record always begins one.
    void SaveEmitterForUndo(CEmitter* emitter, int action, int index, int stepStart, const CLvString& name);
    void SaveDeflectorForUndo(CDeflector* deflector, int action, int index, int stepStart,
                              const CLvString& name);
    void SaveBlockerForUndo(CBlocker* blocker, int action, int index, int stepStart, const CLvString& name);
    void SaveForceForUndo(CForce* force, int action, int index, int stepStart, const CLvString& name);
    void SaveLayerForUndo(CLayer* layer, int action, int index, const CLvString& name);

    // Housekeeping before a record that begins a step: redo records go, and while the buffer
    // holds m_nUndoDepth whole steps the oldest goes. joinsStep: the record about to be made
    // belongs to the step before it (an after record, the second half of a moved pair).
    void PrepareForUndo(bool joinsStep = false);

    // A change that may yet be given up (a properties dialog): Hold takes the object's before
    // copy now but keeps it out of the buffer; CommitHeld records it as a new step's before
    // record (the redo steps go only then), ahead of the after record; DropHeld forgets it. A
    // Cancel so leaves the undo and the redo steps as they were.
    void HoldEmitterBefore(CEmitter* emitter, int index, const CLvString& name);
    void HoldDeflectorBefore(CDeflector* deflector, int index, const CLvString& name);
    void HoldBlockerBefore(CBlocker* blocker, int index, const CLvString& name);
    void HoldForceBefore(CForce* force, int index, const CLvString& name);
    void CommitHeld();
    void DropHeld();

    // The project read back from its own bytes (a dialog's Cancel) holds the same templates
    // and shapes in the same order as new objects: given the tags of the ones they replace,
    // the history still knows their places.
    struct SProjectTags
    {
        std::vector<uint32_t> templates, shapes;
    };
    SProjectTags ProjectTags() const;
    void GiveProjectTags(const SProjectTags& tags);

    // Abandon: take back the newest step whole, when its newest record is of the function's
    // kind; otherwise nothing happens.
    void RemoveEmitterForUndo() { RemoveNewestStep(LvUndoKind::Emitter); }
    void RemoveDeflectorForUndo() { RemoveNewestStep(LvUndoKind::Deflector); }
    void RemoveBlockerForUndo() { RemoveNewestStep(LvUndoKind::Blocker); }
    void RemoveForceForUndo() { RemoveNewestStep(LvUndoKind::Force); }

    // The command that made the newest records has ended: the copies that show the state after
    // it are taken again from the objects as they now stand, so that Redo puts back what the
    // command left, also what it changed after recording. The main window calls it when each
    // of the user's actions ends; Undo and a new step call it first, for a command that ran
    // outside the user's events.
    void EndCommand();
    // The command that made the newest records changes nothing after them (a nudge): their
    // copies stand as taken, and its end takes none again.
    void CloseCommand();

    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();
    // The Edit menu's texts: "Undo <step name>", "Redo <step name>", or "Undo" / "Redo".
    CLvString UndoText() const;
    CLvString RedoText() const;

    // A layer moved from index from to index to: the records that name layers by index follow
    // it, so the history stays whole.
    static void FollowLayerMove(CLvGlobal& app, int from, int to);

    // The number of whole steps the buffer holds.
    int CountSteps() const;
    int RecordCount() const;

    // Add and delete primitives on the stage's current layer; the walks use them and so do
    // the edit operations.
    void AddEmitter(CEmitter* src, int index, int rebuild);
    void AddDeflector(CDeflector* src, int index, int rebuild);
    void AddBlocker(CBlocker* src, int index, int rebuild);
    void AddForce(CForce* src, int index, int rebuild);
    void DeleteEmitter(int reselect, int refreshGraph);
    void DeleteDeflector(int reselect);
    void DeleteBlocker(int reselect);
    void DeleteForce(int reselect);

    // Forgets the graphed key array when it belongs to an object about to be destroyed.
    void ForgetGraphKeysOf(const void* object);

    CLvGlobal& m_app;
    CStageModel& m_stage;
    IUndoHost& m_host;

private:
    // layer -1: the stage's current layer.
    bool Record(int action, int index, int stepStart, const CLvString& name, CLvObject* copy,
                const void* object, int layer = -1);
    void DropRedoAndTrim(bool joinsStep);
    void Hold(int action, const void* object, CLvObject* copy, int index, const CLvString& name);
    struct SHeld;
    std::unique_ptr<SHeld> m_pHeld;
    void RetakeCopy(int record, const void* object);
    bool BeginRecord(const void* object, LvUndoKind kind, int action, int stepStart);
    void DeleteCurrentObject(const SUndoObjectKind& kind, const SUndoObjectKind& next,
                             const SUndoObjectKind& last, int reselect, bool bRedrawGraph);
    bool JoinsPrevious(int record) const;
    bool StartsStep(int record) const;
    void DropLastCopy(LvUndoKind kind);
    void DropFirstRecord();
    void RemoveRecordAt(int record);
    void RemoveNewestStep(LvUndoKind kind);
    bool RecordIsValid(int record, bool forInsert) const;
    bool RecordIsValidAfterInsert(int record, int inserted) const;
    void TagProjectLists();
    void TakeListOrder(int record, bool before);
    void PutListsInOrder(int record, bool after);
    struct Walk;
    friend struct Walk;
    void Finish(int layerBefore);
    int& KindPos(LvUndoKind kind);
    CLvObArray& KindCopies(LvUndoKind kind);
};
