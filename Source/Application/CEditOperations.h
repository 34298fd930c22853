// The keyboard and menu edits of the stage's selection in its current layer: delete the
// selection or the path key at the current frame, nudge, start a Move, step through objects,
// points and graphed keys, and lock a size pair's aspect. Each edit that changes the scene
// records its own undo step; the windows are reached through IUndoHost, so no window is needed.
#pragma once

#include <cstdint>

class CEmitter;
class CLayer;
class CLvGlobal;
class CStageModel;
class CUndoBuffer;
class IUndoHost;

// The stage pixels a nudge command moves by: 'left'/'nudL', 'righ'/'nudR', 'up  '/'nudU',
// 'down'/'nudD'; (0, 0) for any other command.
void Lv_NudgeStep(std::int32_t command, int& dx, int& dy);

class CEditOperations
{
public:
    CEditOperations(CLvGlobal& app, CStageModel& stage, CUndoBuffer& undo, IUndoHost& host);

    // Delete and Backspace: the selected shape point, else every selected object of the
    // selected kind. Nothing at all happens while the stage drags.
    void EditEmitterDelete();
    // The stage clipboard's cut: every selected object of the selected kind recorded as
    // deleted under the kind's cut step name (one step) and deleted. The kind cut (0 emitters,
    // 1 deflectors, 2 blockers, 3 forces), -1 with nothing selected.
    int CutSelectedObjects();
    // Command-D: the selection's path key at the current frame, or the layer offset's key
    // when the offset row is selected.
    void EditEmitterDeleteKey();
    // One nudge by (dx, dy) stage pixels; Command held moves whole motion paths.
    void Nudge(int dx, int dy);
    // Starts a Move that the stage completes with the mouse; only with the select tool.
    void OnMove();
    // Tab and Shift-Tab: the next or previous shape point, else object of the kind.
    void EditEmitterNext() { StepSelection(1); }
    void EditEmitterPrevious() { StepSelection(-1); }
    // Down and Up arrows: the next or previous key of the graphed property.
    void EditEmitterNextKey() { StepGraphKey(true); }
    void EditEmitterPrevKey() { StepGraphKey(false); }
    // Toggles the aspect lock of a size pair (particleType -1: the template's own sizes;
    // emitterType: a super emitter's free-emitter template, -1 none), one undo step.
    void LockAspect(CEmitter* emitter, int toY, int particleType, int emitterType);

private:
    CLayer* Layer() const;
    void Finish();
    void StepSelection(int step);
    void StepGraphKey(bool next);

    CLvGlobal& m_app;
    CStageModel& m_stage;
    CUndoBuffer& m_undo;
    IUndoHost& m_host;
};
