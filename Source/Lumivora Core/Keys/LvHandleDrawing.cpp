#include "LvHandleDrawing.h"

#include "CKey.h"
#include "CLayer.h"
#include "LvFrameMath.h"
#include "LvGL.h"
#include "LvMotionPath.h"

const float LV_OCTAGON_R3[8][2] = {{0, -3}, {-2.12f, -2.12f}, {-3, 0}, {-2.12f, 2.12f},
                                   {0, 3},  {2.12f, 2.12f},   {3, 0},  {2.12f, -2.12f}};
const float LV_OCTAGON_R6[8][2] = {{0, -6}, {-4.24f, -4.24f}, {-6, 0}, {-4.24f, 4.24f},
                                   {0, 6},  {4.24f, 4.24f},   {6, 0},  {4.24f, -4.24f}};
const float LV_OCTAGON_R2[8][2] = {{0, -2}, {-1.4f, -1.4f}, {-2, 0}, {-1.4f, 1.4f},
                                   {0, 2},  {1.4f, 1.4f},   {2, 0},  {1.4f, -1.4f}};
const float LV_OCTAGON_R5[8][2] = {{0, -5}, {-3.54f, -3.54f}, {-5, 0}, {-3.54f, 3.54f},
                                   {0, 5},  {3.54f, 3.54f},   {5, 0},  {3.54f, -3.54f}};
const float LV_SQUARE_R3[4][2] = {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}};

namespace
{
constexpr float kKeyPointSize = 4.0f;
// Every other pixel of a tangent line is drawn.
constexpr GLushort kTangentStipple = 0xAAAA;
} // namespace

void Lv_LoadLayerMatrix(const CLayer* layer, int ox, int oy, float shift)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(static_cast<float>(ox) + shift, static_cast<float>(oy) + shift, 0);
    if (layer == nullptr)
        return;
    glRotatef(-layer->m_fAngle, 0, 0, 1);
    glTranslatef(layer->m_fOffsetX, layer->m_fOffsetY, 0);
}

void Lv_DrawLoop(const float (*verts)[2], int count, float x, float y)
{
    glPushMatrix();
    glTranslatef(x, y, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, verts);
    glDrawArrays(GL_LINE_LOOP, 0, count);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
}

void Lv_DrawHandlePoint(float x, float y, float size)
{
    glPointSize(size);
    glBegin(GL_POINTS);
    glVertex2f(x, y);
    glEnd();
    glPointSize(1.0f);
}

void Lv_DrawMotionPath(const CLvObArray& path)
{
    const int count = path.GetSize();
    glBegin(GL_POINTS);
    for (int i = 1; i < count; ++i)
    {
        CKey* prev = Lv_PathKey(path, i - 1);
        const CKey* key = Lv_PathKey(path, i);
        const int64_t span = Lv_FrameSpan(prev->m_nFrame, key->m_nFrame);
        for (int64_t f = 0; f < span; ++f)
        {
            float x = 0;
            float y = 0;
            key->GetValues(prev, static_cast<float>(f) / static_cast<float>(span), &x, &y);
            glVertex2f(x, y);
        }
    }
    glEnd();
    for (int i = 0; i < count; ++i)
    {
        const CKey* key = Lv_PathKey(path, i);
        Lv_DrawHandlePoint(key->m_fX, key->m_fY, kKeyPointSize);
        if (key->m_bLinear)
            continue;
        glLineStipple(1, kTangentStipple);
        glEnable(GL_LINE_STIPPLE);
        glBegin(GL_LINES);
        if (i > 0)
        {
            glVertex2f(key->m_fX, key->m_fY);
            glVertex2f(key->m_fX + key->m_fInX, key->m_fY + key->m_fInY);
        }
        if (i < count - 1)
        {
            glVertex2f(key->m_fX, key->m_fY);
            glVertex2f(key->m_fX + key->m_fOutX, key->m_fY + key->m_fOutY);
        }
        glEnd();
        glDisable(GL_LINE_STIPPLE);
        if (i > 0)
            Lv_DrawHandlePoint(key->m_fX + key->m_fInX, key->m_fY + key->m_fInY, kKeyPointSize);
        if (i < count - 1)
            Lv_DrawHandlePoint(key->m_fX + key->m_fOutX, key->m_fY + key->m_fOutY, kKeyPointSize);
    }
}

void Lv_HandleColor(bool shadow, LvRGB colour)
{
    if (shadow)
        glColor3ub(0, 0, 0);
    else
        glColor3ub(colour.r, colour.g, colour.b);
}

void Lv_ShowHandles(const CLayer* layer, int ox, int oy, float zoom, LvRGB colour,
                    const std::function<void(bool shadow)>& drawParts)
{
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // A zoom of 0 (never set) would put the shadow at infinity.
    const float shift = zoom > 0 ? 1.0f / zoom : 1.0f;
    for (const bool shadow : {true, false})
    {
        Lv_LoadLayerMatrix(layer, ox, oy, shadow ? shift : 0.0f);
        Lv_HandleColor(shadow, colour);
        drawParts(shadow);
    }
    glDisable(GL_BLEND);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_LINE_SMOOTH);
}
