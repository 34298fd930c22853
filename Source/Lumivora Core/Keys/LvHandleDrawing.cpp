#include "LvHandleDrawing.h"

#include "CKey.h"
#include "CLayer.h"
#include "LvFrameMath.h"
#include "LvGL.h"
#include "LvMotionPath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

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
// Vertices from which a batch is handed to the software rasterizer in parts (see Draw); the
// parts of a smaller one would keep it busy too briefly to gain.
constexpr GLint kSplitBatchFrom = 12000;

struct SHandleVertex
{
    float x, y;
    float r, g, b, a;
};

// Gathered primitives that one draw call can take: the same kind and rasterizer state, one
// after the other.
struct SHandleRun
{
    bool bPoints;
    float fSize; // the point size or the line width
    bool bStipple;
    GLint nFirst;
    GLsizei nCount;
};

// The handles asked for while a StHandleBatch is open, as points and separate line segments
// in the stage's frame. GL draws every segment of a strip or loop on its own, and a stippled
// line only ever comes as GL_LINES, so taking them apart changes no pixel.
class CHandleBatch
{
public:
    bool IsOpen() const { return m_nDepth > 0; }
    void Open() { ++m_nDepth; }
    bool Close() { return --m_nDepth == 0; }

    // The frame Lv_LoadLayerMatrix would load, composed as GL composes it.
    void SetFrame(const CLayer* layer, int ox, int oy, float shift)
    {
        m_fM[0] = 1, m_fM[1] = 0, m_fM[2] = static_cast<float>(ox) + shift;
        m_fM[3] = 0, m_fM[4] = 1, m_fM[5] = static_cast<float>(oy) + shift;
        if (layer == nullptr)
            return;
        // In the precision glRotatef works in.
        const auto turn = static_cast<float>(-static_cast<double>(layer->m_fAngle) * M_PI / 180.0);
        const float c = std::cos(turn), s = std::sin(turn);
        m_fM[0] = c, m_fM[1] = -s, m_fM[3] = s, m_fM[4] = c;
        Translate(m_fM, layer->m_fOffsetX, layer->m_fOffsetY);
    }
    // A loop's own placement on top of the frame, as Lv_DrawLoop's glTranslatef.
    void PlaceAt(float x, float y)
    {
        std::copy(std::begin(m_fM), std::end(m_fM), std::begin(m_fPlaced));
        Translate(m_fPlaced, x, y);
        m_bPlaced = true;
    }
    void Unplace() { m_bPlaced = false; }
    void SetColour(LvRGB colour)
    {
        m_colour = {static_cast<float>(colour.r) / 255.0f, static_cast<float>(colour.g) / 255.0f,
                    static_cast<float>(colour.b) / 255.0f};
        m_lastColour = colour;
    }
    void SetPointSize(float size) { m_fPointSize = size; }
    void SetLineWidth(float width) { m_fLineWidth = width; }
    void SetStipple(bool on) { m_bStipple = on; }

    void Begin(LvHandleShape shape)
    {
        m_eShape = shape;
        m_arrPrimitive.clear();
    }
    void Vertex(float x, float y)
    {
        const float* m = m_bPlaced ? m_fPlaced : m_fM;
        m_arrPrimitive.push_back({m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5], m_colour[0],
                                  m_colour[1], m_colour[2], 1.0f});
    }
    void End();
    void Draw();

private:
    static void Translate(float* m, float x, float y)
    {
        m[2] = m[0] * x + m[1] * y + m[2];
        m[5] = m[3] * x + m[4] * y + m[5];
    }
    void Add(const SHandleVertex& v, bool points);

    int m_nDepth = 0;
    float m_fM[6] = {1, 0, 0, 0, 1, 0};
    float m_fPlaced[6] = {1, 0, 0, 0, 1, 0};
    bool m_bPlaced = false;
    std::array<float, 3> m_colour = {1, 1, 1};
    LvRGB m_lastColour = {255, 255, 255};
    float m_fPointSize = 1.0f;
    float m_fLineWidth = 1.0f;
    bool m_bStipple = false;
    LvHandleShape m_eShape = LvHandleShape::kPoints;
    std::vector<SHandleVertex> m_arrPrimitive;
    std::vector<SHandleVertex> m_arrVertices;
    std::vector<SHandleRun> m_arrRuns;
};

CHandleBatch& Batch()
{
    static CHandleBatch batch;
    return batch;
}

void CHandleBatch::Add(const SHandleVertex& v, bool points)
{
    const float size = points ? m_fPointSize : m_fLineWidth;
    const bool stipple = !points && m_bStipple;
    if (m_arrRuns.empty() || m_arrRuns.back().bPoints != points || m_arrRuns.back().fSize != size ||
        m_arrRuns.back().bStipple != stipple)
        m_arrRuns.push_back({points, size, stipple, static_cast<GLint>(m_arrVertices.size()), 0});
    m_arrVertices.push_back(v);
    ++m_arrRuns.back().nCount;
}

void CHandleBatch::End()
{
    const std::vector<SHandleVertex>& p = m_arrPrimitive;
    const size_t n = p.size();
    auto segment = [this](const SHandleVertex& a, const SHandleVertex& b) {
        Add(a, false);
        Add(b, false);
    };
    switch (m_eShape)
    {
    case LvHandleShape::kPoints:
        for (const SHandleVertex& v : p)
            Add(v, true);
        break;
    case LvHandleShape::kLines:
        for (size_t i = 0; i + 1 < n; i += 2)
            segment(p[i], p[i + 1]);
        break;
    case LvHandleShape::kLineStrip:
    case LvHandleShape::kLineLoop:
        for (size_t i = 0; i + 1 < n; ++i)
            segment(p[i], p[i + 1]);
        // GL closes a loop of two vertices too, with the same segment backwards.
        if (m_eShape == LvHandleShape::kLineLoop && n >= 2)
            segment(p[n - 1], p[0]);
        break;
    }
    m_arrPrimitive.clear();
}

void CHandleBatch::Draw()
{
    if (m_arrRuns.empty())
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineStipple(1, kTangentStipple);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(SHandleVertex), &m_arrVertices[0].x);
    glColorPointer(4, GL_FLOAT, sizeof(SHandleVertex), &m_arrVertices[0].r);
    // The software rasterizer rasterizes nothing before a flush, and each tile on one thread:
    // a large batch, whose handles lie close together, would be rasterized on a few threads
    // only once all of it is set up, while the window waits to show it. Flushed in thirds,
    // its first parts are rasterized while the rest is set up. More flushes make the drawing
    // wait for the rasterizer, which takes only a few at a time.
    const auto nVertices = static_cast<GLint>(m_arrVertices.size());
    const int nParts = nVertices >= kSplitBatchFrom && LvOnSoftwareRasterizer() ? 3 : 1;
    int nNextPart = 1;
    for (const SHandleRun& run : m_arrRuns)
    {
        if (run.bPoints)
            glPointSize(run.fSize);
        else
            glLineWidth(run.fSize);
        if (run.bStipple)
            glEnable(GL_LINE_STIPPLE);
        else
            glDisable(GL_LINE_STIPPLE);
        const GLenum mode = run.bPoints ? GL_POINTS : GL_LINES;
        GLint first = run.nFirst;
        const GLint end = run.nFirst + run.nCount;
        for (; nNextPart < nParts; ++nNextPart)
        {
            GLint cut = static_cast<GLint>(int64_t(nVertices) * nNextPart / nParts);
            if (cut >= end)
                break;
            if (cut > first)
            {
                // A line's two vertices stay in one part.
                if (!run.bPoints)
                    cut -= (cut - run.nFirst) % 2;
                glDrawArrays(mode, first, cut - first);
                first = cut;
            }
            glFlush();
        }
        glDrawArrays(mode, first, end - first);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_LINE_STIPPLE);
    glPointSize(1.0f);
    glLineWidth(1.0f);
    // A colour array leaves the current colour undefined; one at a time, the last handle's stayed.
    glColor3ub(m_lastColour.r, m_lastColour.g, m_lastColour.b);
    glDisable(GL_BLEND);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_LINE_SMOOTH);
    glPopMatrix();
    m_arrVertices.clear();
    m_arrRuns.clear();
}

// Stippled tangent lines on or off.
void HandleStipple(bool on)
{
    if (Batch().IsOpen())
        Batch().SetStipple(on);
    else if (on)
    {
        glLineStipple(1, kTangentStipple);
        glEnable(GL_LINE_STIPPLE);
    }
    else
        glDisable(GL_LINE_STIPPLE);
}

GLenum GLShape(LvHandleShape shape)
{
    switch (shape)
    {
    case LvHandleShape::kPoints:
        return GL_POINTS;
    case LvHandleShape::kLines:
        return GL_LINES;
    case LvHandleShape::kLineStrip:
        return GL_LINE_STRIP;
    case LvHandleShape::kLineLoop:
        break;
    }
    return GL_LINE_LOOP;
}
} // namespace

StHandleBatch::StHandleBatch()
{
    Batch().Open();
}

StHandleBatch::~StHandleBatch()
{
    // Only the outermost batch's close brings the count back to none.
    if (Batch().Close())
        Batch().Draw();
}

void Lv_HandleBegin(LvHandleShape shape)
{
    if (Batch().IsOpen())
        Batch().Begin(shape);
    else
        glBegin(GLShape(shape));
}

void Lv_HandleVertex(float x, float y)
{
    if (Batch().IsOpen())
        Batch().Vertex(x, y);
    else
        glVertex2f(x, y);
}

void Lv_HandleEnd()
{
    if (Batch().IsOpen())
        Batch().End();
    else
        glEnd();
}

void Lv_HandleLineWidth(float width)
{
    if (Batch().IsOpen())
        Batch().SetLineWidth(width);
    else
        glLineWidth(width);
}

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
    if (Batch().IsOpen())
    {
        Batch().PlaceAt(x, y);
        Batch().Begin(LvHandleShape::kLineLoop);
        for (int i = 0; i < count; ++i)
            Batch().Vertex(verts[i][0], verts[i][1]);
        Batch().End();
        Batch().Unplace();
        return;
    }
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
    if (Batch().IsOpen())
    {
        Batch().SetPointSize(size);
        Batch().Begin(LvHandleShape::kPoints);
        Batch().Vertex(x, y);
        Batch().End();
        Batch().SetPointSize(1.0f);
        return;
    }
    glPointSize(size);
    glBegin(GL_POINTS);
    glVertex2f(x, y);
    glEnd();
    glPointSize(1.0f);
}

void Lv_DrawMotionPath(const CLvObArray& path)
{
    const int count = path.GetSize();
    Lv_HandleBegin(LvHandleShape::kPoints);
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
            Lv_HandleVertex(x, y);
        }
    }
    Lv_HandleEnd();
    for (int i = 0; i < count; ++i)
    {
        const CKey* key = Lv_PathKey(path, i);
        Lv_DrawHandlePoint(key->m_fX, key->m_fY, kKeyPointSize);
        if (key->m_bLinear)
            continue;
        HandleStipple(true);
        Lv_HandleBegin(LvHandleShape::kLines);
        if (i > 0)
        {
            Lv_HandleVertex(key->m_fX, key->m_fY);
            Lv_HandleVertex(key->m_fX + key->m_fInX, key->m_fY + key->m_fInY);
        }
        if (i < count - 1)
        {
            Lv_HandleVertex(key->m_fX, key->m_fY);
            Lv_HandleVertex(key->m_fX + key->m_fOutX, key->m_fY + key->m_fOutY);
        }
        Lv_HandleEnd();
        HandleStipple(false);
        if (i > 0)
            Lv_DrawHandlePoint(key->m_fX + key->m_fInX, key->m_fY + key->m_fInY, kKeyPointSize);
        if (i < count - 1)
            Lv_DrawHandlePoint(key->m_fX + key->m_fOutX, key->m_fY + key->m_fOutY, kKeyPointSize);
    }
}

void Lv_HandleColor(bool shadow, LvRGB colour)
{
    if (Batch().IsOpen())
        Batch().SetColour(shadow ? LvRGB{0, 0, 0} : colour);
    else if (shadow)
        glColor3ub(0, 0, 0);
    else
        glColor3ub(colour.r, colour.g, colour.b);
}

void Lv_ShowHandles(const CLayer* layer, int ox, int oy, float zoom, LvRGB colour,
                    const std::function<void(bool shadow)>& drawParts)
{
    // A zoom of 0 (never set) would put the shadow at infinity.
    const float shift = zoom > 0 ? 1.0f / zoom : 1.0f;
    if (Batch().IsOpen())
    {
        for (const bool shadow : {true, false})
        {
            Batch().SetFrame(layer, ox, oy, shadow ? shift : 0.0f);
            Lv_HandleColor(shadow, colour);
            drawParts(shadow);
        }
        return;
    }
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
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
