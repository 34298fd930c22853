// Scaling a whole project to a new stage size: every position and every size in pixels of
// every layer is multiplied by the factor; an emitter's Number is divided so that its
// particles per pixel of line or area stay as they were.
#pragma once

class CLvGlobal;
class CLvObArray;
class CStageModel;
class IUndoHost;

// The smallest factor the scale dialog and the scaling accept.
constexpr double kMinScaleFactor = 0.001;

// Motion-path keys (CKey): position and both tangents.
void Lv_ScalePositionData(CLvObArray* keys, double s);
// Keyed values (CDataKey): the value and both tangents.
void Lv_ScaleData(CLvObArray* keys, double s);
// Shape points (CEPoint) and their position keys (CPointKey).
void Lv_ScalePoints(CLvObArray* points, double s);

// The factor put where a scale can go: at least kMinScaleFactor, and no further than keeps
// both stage sides within the stage's limits.
double Lv_ClampScaleFactor(double s, int width, int height);

// Scales the stage and every layer by s (clamped as above). The undo buffer is emptied: its
// copies hold the unscaled scene and no stage size, so putting one back would undo half a
// scale. The host marks the project modified, updates the toolbar and redraws the stage.
void Lv_ScaleProject(CStageModel& stage, CLvGlobal& app, IUndoHost& host, double s);
