// The scene edits the panes and the stage's mouse ask for: add, duplicate, delete, move and
// rename a layer, move an object to another place in the hierarchy or an emitter into a super
// emitter, and make a layer or an object current. The layers panel, the hierarchy and
// the stage paint and forward here, so each edit is made one way whichever pane asked.
//
// The contract of every door:
// - It answers true when the edit was made. It checks its arguments before it touches
//   anything, so on false the model (layers, names, order, selection, selected flags) and the
//   undo buffer are exactly as they were.
// - It keeps the undo buffer whole. The buffer names layers by their index and holds objects
//   and layer keys, not layers: a layer added or duplicated goes on top, so no recorded index
//   moves and nothing is recorded; a moved layer takes its records along, so every step stays
//   undoable; a deleted layer empties the buffer, as its records could only be replayed into
//   the wrong layer (the layers panel warns first); a layer's name is not an undoable edit
//   (an object renamed in the hierarchy is: its records hold the name), nor is a selection. A moved object is
//   one undo step of two moved records.
// - It leaves the windows alone: the caller redraws, rebuilds the hierarchy and marks the
//   document modified after a true answer.
#pragma once

#include <cstddef>
#include <string>

class CLvGlobal;
class CStageModel;
class CUndoBuffer;

class CSceneEdits
{
public:
    // Longest layer name kept, in bytes of UTF-8: the layers panel's row shows no more.
    static constexpr std::size_t kMaxLayerName = 128;
    // Object kinds, numbered as the stage's mouse and clipboard number them.
    static constexpr int kEmitter = 0;
    static constexpr int kDeflector = 1;
    static constexpr int kBlocker = 2;
    static constexpr int kForce = 3;

    // app: the program's state (the undo buffer's storage, the project's templates); null for
    // a model without one, which then has no undo buffer to keep. undo: where object moves are
    // recorded; null records nothing.
    CSceneEdits(CStageModel& stage, CLvGlobal* app, CUndoBuffer* undo = nullptr);

    // A new empty layer named "Layer <index>" on top, made current with nothing selected.
    bool AddLayer();
    // A copy of the current layer (objects, templates, footage, keys) on top, made current with
    // the selection the copy remembers. False without a current layer.
    bool DuplicateLayer();
    // Deletes the current layer with its objects; the layer below becomes current. Blockers
    // find their footage layer again. False for the last layer or without a current layer.
    bool DeleteLayer();
    // Takes layer from out of the list and puts it back at index to, made current (the
    // blockers search for their footage from the current layer down). False when either index
    // is out of range or they are equal.
    bool MoveLayer(int from, int to);
    // Names layer; the name is cut to kMaxLayerName bytes on a character boundary. False when
    // the index names no layer.
    bool RenameLayer(int layer, const std::string& name);

    // Moves emitter from of layer fromLayer to index to of layer toLayer's list as it stands
    // (within one layer, in front of the emitter now at to), made current and remembered
    // there. False when an index names nothing or the emitter would stay where it is.
    bool MoveEmitter(int fromLayer, int from, int toLayer, int to);
    // Moves a deflector, blocker or force of layer fromLayer to the end of another layer's list,
    // made current and remembered there. False when the kind, an index or the layers name
    // nothing or the layers are the same.
    bool MoveObjectToLayer(int kind, int fromLayer, int index, int toLayer);

    // Moves the current emitter into super emitter superIndex of layer superLayer as one more
    // free-emitter template (a copy of its own, kept among the project's) and deletes it; the
    // super emitter becomes current. False when either is missing, the target is no super
    // emitter, the current one is a super emitter itself, or there is no program state.
    bool AddToSuperEmitter(int superLayer, int superIndex);

    // Makes layer current with the objects it remembers as selected; the selected flags stay.
    bool SelectLayer(int layer);
    // Makes object index of kind current in layer (index -1: no object of any kind), remembered
    // by the layer. add: it joins the selection of its kind; otherwise it alone is selected.
    // Objects of other kinds are deselected. False when layer, kind or index names nothing.
    bool SelectObject(int layer, int kind, int index, bool add);
    // Makes one object of each kind current in layer and remembered by it (-1: none of that
    // kind) and sets its selected flag; exclusive: the others of its kind lose theirs,
    // otherwise every other flag stays. False when an index names nothing.
    bool SelectObjects(int layer, int emitter, int deflector, int blocker, int force, bool exclusive);

private:
    bool IsLayer(int layer) const;

    CStageModel& m_stage;
    CLvGlobal* m_pApp;
    CUndoBuffer* m_pUndo;
};
