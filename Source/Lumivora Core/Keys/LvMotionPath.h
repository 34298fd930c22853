// The motion path every movable scene object carries (a CLvObArray of CKey, ascending by
// frame, at most one key a frame), its tangent rules, its evaluation, and the hit test of its
// stage handles. Emitters, forces, deflectors, blockers and the layer's offset path all go
// through these, so the rules live in one place.
#pragma once

#include "CLvObArray.h"
#include "CLvPoint.h"

class CKey;

// Option on the stage: the modifier that turns a move into a path edit.
constexpr unsigned short kLvOptionKey = 58;

// Hit codes of the stage handles.
enum LvHitCode : int
{
    kHitNone = 0,
    kHitPosition = 1,
    kHitInTangent = 4,
    kHitOutTangent = 5,
    kHitOption = 6, // the position or a path key with Option held
    kHitInTangentOption = 7,
    kHitOutTangentOption = 8,
    kHitPathKey = 9,
    kHitPoint = 10, // emission point or vertex
    kHitWidth = 11, // ellipse width handle, area or force corner handle
    kHitHeight = 12,
    kHitWidthOption = 13,
    kHitHeightOption = 14,
};

CKey* Lv_PathKey(const CLvObArray& path, int i);
// Index of the key at exactly frame, -1 when none.
int Lv_PathIndexAt(const CLvObArray& path, int frame);

// Sets the position of the key at frame (created = false) or inserts a new key there in
// frame order (created = true), with no tangents; the caller decides the key's flags.
CKey* Lv_PathPutKey(CLvObArray& path, int frame, float x, float y, bool& created);

// The scene objects' AddKey: a key at frame moves (result 0); otherwise a new key is made
// curved or linear after the global preference and the tangents around the key at the
// current frame are recomputed (result 1).
int Lv_PathAddKey(CLvObArray& path, int frame, float x, float y);

// Tangents of the key at the current frame and of the neighbours that follow it. With
// bySegment, keys whose joined flag marks the start of a path segment break the chain (the
// layer's offset path).
void Lv_PathUpdateLinearControls(CLvObArray& path, bool bySegment = false);
// Curved tangents, 30 pixels long along the chord of the neighbours, for the key at the
// current frame. keepSingle leaves a path of one key alone.
void Lv_PathMakeControlsNonlinear(CLvObArray& path, bool keepSingle = false);

// Position on the Bezier path at frame: the last key's position past the end, the earlier
// key's up to the first. False for an empty path (x and y untouched).
bool Lv_PathPosition(const CLvObArray& path, int frame, float& x, float& y);

// The scene objects' GetKey: the key Select picked when selKey is a valid index, else the key
// at exactly frame, else null.
CKey* Lv_PathGetKey(const CLvObArray& path, int selKey, int frame);

// A stage coordinate in whole pixels: truncated toward zero, 0 for a NaN, clamped to a range
// whose squares cannot overflow the distance test.
int Lv_HandleCoord(float v);
// Whether a handle at (hx, hy) lies within radius of pt, measured as the truncated length of
// the difference of the truncated points.
bool Lv_HandleHit(float hx, float hy, CLvPoint pt, int radius);

// The path part of Select: for each key in order its in-tangent end (curved keys with a
// non-zero tangent, within inRadius), its out-tangent end (within 3) and the key itself
// (within 3). selKey receives the key's index, for a tangent only when the key is not at the
// current frame. Returns the hit code, kHitNone when nothing is hit (selKey untouched).
int Lv_PathSelect(const CLvObArray& path, CLvPoint pt, int inRadius, bool option, int& selKey);

// Moves an object's origin (x, y) to the mean of its points' first keys (a point without keys
// counts with its position) and its points the other way, so that they stay where they were
// on the stage; the first path key takes the new origin. No points: nothing changes.
void Lv_RecenterPoints(CLvObArray& points, CLvObArray& path, float& x, float& y);
