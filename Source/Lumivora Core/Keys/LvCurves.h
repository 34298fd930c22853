// Evaluation and editing of keyed values: a property's keys over frames or over a
// particle's life, joined by cubic Bezier segments in the (position, value) plane.
#pragma once

class CLvObArray;
class CLvObject;

// Value of a keyed property (CDataKey array) at a frame, within the property's limits. While
// the global half-frame flag is set the curve is read half a frame later.
float Lv_GetValue(CLvObArray* keys, int frame, int propertyId);

// Starts bringing in, for each of count key arrays, its elements and first two keys. Reading
// a property's value goes from the array to its elements to the keys, and in a large project
// each step can be a wait on memory; evaluating many properties in a row then waits on every
// step in turn. Called before such a row, the waits of all its properties overlap.
void Lv_PrefetchKeys(CLvObArray* const* arrays, int count);

// Lv_GetValue at count frames from firstFrame on, in one walk over the keys: what a graph
// that draws every visible frame needs.
void Lv_GetValues(CLvObArray* keys, int firstFrame, int count, int propertyId, float* values);

// Value of an over-life property (CDataOverLifeKey array) at a life position 0..1, within
// 0..2. At or after the last key's position the value is 0.
float Lv_GetValueOL(CLvObArray* keys, float lifePos);

// The limits of Lv_GetValue for one property id (a NaN passes unchanged).
float Lv_ClampProperty(float value, int propertyId);

// Scale factor between a particle type's stored value and the one the graph shows.
float Lv_GetPTScale(int propertyId);

// Re-aims the tangents that follow their neighbours (m_bLinear) of key and of its two
// neighbours after key moved. key must be an element of keys; otherwise nothing happens.
void Lv_UpdateLinearControls(CLvObArray* keys, CLvObject* key);

// Lv_UpdateLinearControls for every key of keys in turn, first to last, without looking each
// one up: what a reader does once the whole array is in.
void Lv_UpdateAllLinearControls(CLvObArray& keys);

// Gives key smooth tangents along the line between its neighbours (a first or last key a
// flat one). key must be an element of keys; otherwise nothing happens.
void Lv_MakeControlsNonlinear(CLvObArray* keys, CLvObject* key);

// Deletes dst's keys and fills it with copies of src's keys; returns src's size.
int Lv_CopyDataArray(CLvObArray* src, CLvObArray* dst);
int Lv_CopyDataOLArray(CLvObArray* src, CLvObArray* dst);

// Control points of one curve segment: the earlier key, its out-handle, the later key's
// in-handle, the later key; x is the frame or life position, y the value.
struct LvBezierSegment
{
    float x[4];
    float y[4];
};

// Bounds of the search for the curve's value at a position. The search walks the curve's
// parameter in steps of -0.03 and +0.034 until the curve's position lies within 0.5 of the
// target; on a long segment that lattice can miss the window for ever, so it also gives up
// after kLvSearchNoGainSteps steps that found no closer point (two full swings of the walk
// about the target) and after kLvSearchMaxSteps steps in all, and then answers with the
// closest point it met inside the segment.
constexpr int kLvSearchNoGainSteps = 64;
constexpr int kLvSearchMaxSteps = 256;

// The value of the segment at position t. pSteps, when given, receives the number of curve
// points evaluated.
float Lv_SolveSegment(const LvBezierSegment& seg, float t, int* pSteps = nullptr);
