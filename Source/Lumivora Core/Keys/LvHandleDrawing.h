// Drawing of the scene objects' stage handles: the marker shapes, the motion path with its
// tangents, and the two passes (a black shadow one screen pixel right and down, then the
// object's colour) that keep handles readable over any footage.
#pragma once

#include "CLvObArray.h"

#include <functional>

class CLayer;

struct LvRGB
{
    unsigned char r, g, b;
};

// Closed outlines drawn around an object's position, in stage pixels.
extern const float LV_OCTAGON_R3[8][2]; // the small emitter marker, every object's centre
extern const float LV_OCTAGON_R6[8][2]; // the big emitter marker
extern const float LV_OCTAGON_R2[8][2]; // small vertex marker of deflectors and blockers
extern const float LV_OCTAGON_R5[8][2]; // big vertex marker of deflectors and blockers
extern const float LV_SQUARE_R3[4][2];  // the force's centre

// Model-view matrix that puts a point given in layer coordinates where the stage shows it:
// moved by the layer's current offset and turned by minus its current angle about the
// drawing origin (ox, oy), then shifted by shift pixels right and down. A null layer counts as
// one without offset or angle.
void Lv_LoadLayerMatrix(const CLayer* layer, int ox, int oy, float shift = 0);

// A closed outline of count vertices placed at (x, y).
void Lv_DrawLoop(const float (*verts)[2], int count, float x, float y);
// A square point of size pixels; the point size is 1 again afterwards.
void Lv_DrawHandlePoint(float x, float y, float size);
// The path: a dot per frame along each segment (their spacing shows the speed), a point at
// each key and, on curved keys, dashed lines out to the tangent ends.
void Lv_DrawMotionPath(const CLvObArray& path);

// Runs drawParts twice in the layer's frame with smooth lines and points and blending on:
// once in black shifted by one screen pixel (1 / zoom), then in colour. drawParts gets true
// for the shadow pass and sets its own colours only in the other.
void Lv_ShowHandles(const CLayer* layer, int ox, int oy, float zoom, LvRGB colour,
                    const std::function<void(bool shadow)>& drawParts);
// Sets the colour, except in the shadow pass.
void Lv_HandleColor(bool shadow, LvRGB colour);

// The parts of a handle, in place of glBegin / glVertex2f / glEnd and glLineWidth: drawn at
// once, or gathered while a handle batch is open. Line widths other than 1 last until set back.
enum class LvHandleShape
{
    kPoints,
    kLines,
    kLineStrip,
    kLineLoop
};
void Lv_HandleBegin(LvHandleShape shape);
void Lv_HandleVertex(float x, float y);
void Lv_HandleEnd();
void Lv_HandleLineWidth(float width);

// While one is open, the handles of every object are gathered instead of drawn, and drawn
// when the outermost closes: in the order they were asked for, with the same colours, sizes
// and passes, as a few draw calls. One at a time, a stage of a thousand objects took tens of
// thousands of calls, each a matrix and state change. The points are put in the stage's frame
// here instead of by the model-view matrix, which the drawing leaves as it found it.
class StHandleBatch
{
public:
    StHandleBatch();
    ~StHandleBatch();
    StHandleBatch(const StHandleBatch&) = delete;
    StHandleBatch& operator=(const StHandleBatch&) = delete;
};
