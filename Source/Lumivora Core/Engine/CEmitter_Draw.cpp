// Particle drawing: one textured quad per live particle, in the colour image, under it as a
// dark pass, or into the alpha matte, each optionally spread over the motion-blur sub-frames.
//
// Quads are not sent one by one: each one is transformed on the CPU and collected into a
// vertex buffer, and a run of quads with the same texture and blend function goes out in one draw.
// GL keeps the order of primitives inside a draw, so the picture is the one a quad-at-a-time
// loop makes; only the number of calls changes.
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CLayer.h"
#include "CMultiTexture.h"
#include "CParticle.h"
#include "CTexture.h"
#include "LvGL.h"
#include "LvGeometry.h"
#include "LvSettings.h"
#include "LvTextureNames.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <vector>

namespace
{

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

struct SVertex
{
    float x, y;
    float s, t, unit; // unit: the texture's place for the texture-units program
    float r, g, b, a;
};

// Quads waiting for one draw. They are written straight into the drawable's vertex buffer,
// mapped while a batch fills: from client arrays the driver would copy every batch into fresh
// memory before drawing it. Without a drawable they go into client arrays, made once and
// never grown past their capacity, so the pointers set at the start stay valid.
//
// Each run of quads of one texture and blend function is one draw. Where the drawable offers
// the texture-units program, the textures are kept bound side by side on several units and
// each quad names its unit, so going from one texture's run to another's changes no texture
// state of the driver; elsewhere each run binds its texture to unit 0 for fixed-function
// texturing. Runs of different textures are not merged into one draw: the software
// rasterizer then rounds a few pixels differently.
class CQuadBatch
{
public:
    static constexpr size_t kMaxQuads = 4096;
    static constexpr size_t kMaxVertices = kMaxQuads * 4;

    CQuadBatch()
    {
        KeepDriverHeap();
        glEnable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        m_bBuffer = LvBindStreamBuffer(static_cast<GLsizeiptr>(kMaxVertices * sizeof(SVertex)));
        m_nProgram = LvQuadUnitsProgram();
        if (m_nProgram != 0)
            glUseProgram(m_nProgram);
        SetPointers();
    }
    ~CQuadBatch()
    {
        Flush();
        if (m_bBuffer)
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (m_nProgram != 0)
        {
            glUseProgram(0);
            // Unit 0 keeps its texture as the fixed-function path leaves it; the others are
            // left empty.
            for (int n = kLvQuadUnits - 1; n > 0; --n)
            {
                if (m_arrUnit[n] == 0)
                    continue;
                glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + n));
                glBindTexture(GL_TEXTURE_2D, 0);
            }
            glActiveTexture(GL_TEXTURE0);
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
    }
    CQuadBatch(const CQuadBatch&) = delete;
    CQuadBatch& operator=(const CQuadBatch&) = delete;

    // Four vertices drawn with this texture and blend function, their unit already written.
    SVertex* Quad(GLuint texture, GLenum src, GLenum dst)
    {
        if (texture != m_nTexture || src != m_eSrc || dst != m_eDst)
        {
            Flush();
            if (m_nProgram != 0 && texture != m_nTexture)
                m_fUnit = UnitOf(texture);
            m_nTexture = texture;
            m_eSrc = src;
            m_eDst = dst;
        }
        else if (m_nCount == kMaxVertices)
        {
            Flush();
        }
        if (m_pVertices == nullptr)
            Map();
        SVertex* quad = m_pVertices + m_nCount;
        m_nCount += 4;
        for (int k = 0; k < 4; ++k)
            quad[k].unit = m_fUnit;
        return quad;
    }

    void Flush()
    {
        if (m_nCount == 0)
            return;
        if (m_bBuffer)
        {
            glUnmapBuffer(GL_ARRAY_BUFFER);
            m_pVertices = nullptr;
        }
        if (m_nProgram == 0 && m_nTexture != m_nBoundTexture)
        {
            Bind(m_nTexture);
            m_nBoundTexture = m_nTexture;
        }
        if (m_eSrc != m_eBoundSrc || m_eDst != m_eBoundDst)
        {
            glBlendFunc(m_eSrc, m_eDst);
            m_eBoundSrc = m_eSrc;
            m_eBoundDst = m_eDst;
        }
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(m_nCount));
        m_nCount = 0;
    }

private:
    // The software rasterizer stores its whole sampler state (tens of kilobytes) for every
    // draw call, in 64 KB blocks it frees again after each frame. With the C library's default
    // trimming those megabytes went back to the system at every frame and every page faulted
    // in anew on the next: most of a frame's time when particle types of different textures
    // are interleaved and each quad is its own draw. Keeping that much heap costs nothing.
    static void KeepDriverHeap()
    {
        static const bool kept = [] {
            mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
            mallopt(M_TOP_PAD, 64 * 1024 * 1024);
            return true;
        }();
        (void)kept;
    }

    static void Bind(GLuint texture)
    {
        glBindTexture(GL_TEXTURE_2D, texture);
        // Wrap modes live in the texture object: set them on every texture drawn.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    }

    // The unit coordinate of a texture, bound when no unit holds it yet: to a free unit, or,
    // with every unit taken, in place of the texture bound longest ago.
    float UnitOf(GLuint texture)
    {
        for (int n = 0; n < m_nUnitsUsed; ++n)
        {
            if (m_arrUnit[n] == texture)
                return m_arrCode[n];
        }
        const int n = m_nUnitsUsed < kLvQuadUnits ? m_nUnitsUsed++ : m_nNextUnit;
        m_nNextUnit = (n + 1) % kLvQuadUnits;
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + n));
        Bind(texture);
        m_arrUnit[n] = texture;
        m_arrCode[n] = static_cast<float>(n + CodeOfFormat());
        return m_arrCode[n];
    }

    // What fixed-function GL_MODULATE takes from the bound texture: its colour too, or only
    // its alpha (GL_ALPHA), or nothing while it has no image.
    static int CodeOfFormat()
    {
        GLint width = 0, format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        if (width == 0)
            return kLvQuadUntextured;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        switch (format)
        {
        case GL_ALPHA:
        case GL_ALPHA4:
        case GL_ALPHA8:
        case GL_ALPHA12:
        case GL_ALPHA16:
            return kLvQuadAlphaOnly;
        default:
            return 0;
        }
    }

    static SVertex* ClientArrays()
    {
        static std::vector<SVertex> buffer(kMaxVertices);
        return buffer.data();
    }

    void SetPointers()
    {
        // With a buffer bound the pointers are offsets into it.
        const auto at = [this](size_t offset) -> const void* {
            if (m_bBuffer)
                return reinterpret_cast<const void*>(offset);
            return reinterpret_cast<const char*>(ClientArrays()) + offset;
        };
        glVertexPointer(2, GL_FLOAT, sizeof(SVertex), at(offsetof(SVertex, x)));
        glTexCoordPointer(m_nProgram != 0 ? 3 : 2, GL_FLOAT, sizeof(SVertex), at(offsetof(SVertex, s)));
        glColorPointer(4, GL_FLOAT, sizeof(SVertex), at(offsetof(SVertex, r)));
    }

    // The batch's vertices: the buffer's storage, whose earlier contents are no longer
    // wanted, or the client arrays when it cannot be mapped.
    void Map()
    {
        if (m_bBuffer)
        {
            m_pVertices = static_cast<SVertex*>(
                glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(kMaxVertices * sizeof(SVertex)),
                                 GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
            if (m_pVertices != nullptr)
                return;
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            m_bBuffer = false;
            SetPointers();
        }
        m_pVertices = ClientArrays();
    }

    bool m_bBuffer = false;
    GLuint m_nProgram = 0;
    SVertex* m_pVertices = nullptr;
    size_t m_nCount = 0;
    GLuint m_nTexture = 0, m_nBoundTexture = ~0u;
    GLenum m_eSrc = GL_ONE, m_eDst = GL_ZERO;
    GLenum m_eBoundSrc = GL_NONE, m_eBoundDst = GL_NONE;
    GLuint m_arrUnit[kLvQuadUnits] = {};
    float m_arrCode[kLvQuadUnits] = {};
    int m_nUnitsUsed = 0, m_nNextUnit = 0;
    float m_fUnit = 0;
};

// What a particle type's shape gives every quad, worked out once per draw.
struct SShapeInfo
{
    const CEmParticleType* pType = nullptr;
    bool bDrawable = false;
    bool bColorFrame = false; // the shape's first frame is a colour frame
    int nFrames = 0;
    int nIndexBase = 0;   // first frame's place in the texture-name lists
    float ax = 1, ay = 1; // half extents of the quad in size units, flips applied
    float rx = 0, ry = 0; // the reference point's offset of the quad
    float qx = 0, qy = 0; // the reference offset the culling turns
};

class CShapeCache
{
public:
    CShapeCache(int bProject, int bBrowse) : m_bProject(bProject), m_bBrowse(bBrowse) {}

    const SShapeInfo& Get(const CEmParticleType* type)
    {
        if (m_pLast != nullptr && m_pLast->pType == type)
            return *m_pLast;
        for (SShapeInfo& info : m_arrInfo)
        {
            if (info.pType == type)
                return *(m_pLast = &info);
        }
        m_arrInfo.reserve(16);
        if (m_arrInfo.size() == m_arrInfo.capacity())
            m_pLast = nullptr; // the push below may move the entries
        m_arrInfo.push_back(Make(type));
        return *(m_pLast = &m_arrInfo.back());
    }

private:
    SShapeInfo Make(const CEmParticleType* type) const
    {
        SShapeInfo info;
        info.pType = type;
        CMultiTexture* shape = type != nullptr ? type->m_pShape : nullptr;
        const CTexture* first = shape != nullptr ? shape->GetFrame(0) : nullptr;
        if (first == nullptr || first->m_nWidth <= 0 || first->m_nHeight <= 0)
            return info;
        const float w = static_cast<float>(first->m_nWidth);
        const float h = static_cast<float>(first->m_nHeight);
        info.bDrawable = true;
        info.bColorFrame = first->m_bColor != 0;
        info.nFrames = shape->GetFrameCount();
        info.nIndexBase = m_appTextures.TexturePointerToIndex(shape, m_bProject, m_bBrowse);
        if (first->m_nWidth > first->m_nHeight)
            info.ay = h / w;
        else if (first->m_nWidth < first->m_nHeight)
            info.ax = w / h;
        if (type->m_bFlipX)
            info.ax = -info.ax;
        if (type->m_bFlipY)
            info.ay = -info.ay;
        info.rx = type->m_fRefX * -2.0f / w;
        info.ry = type->m_fRefY * -2.0f / h;
        info.qx = 2.0f * type->m_fRefX / w;
        info.qy = 2.0f * type->m_fRefY / h;
        return info;
    }

    int m_bProject, m_bBrowse;
    std::vector<SShapeInfo> m_arrInfo;
    SShapeInfo* m_pLast = nullptr;
};

// Where one quad goes: vertex = outer + turn(-layer angle) * (pos + turn(angle) * size * v).
struct SPlacement
{
    float ox = 0, oy = 0;
    float lc = 1, ls = 0; // cos and sin of the layer angle
    float px = 0, py = 0;
    float angle = 0;
    float sx = 0, sy = 0;
};

void WriteQuad(SVertex* v, const SShapeInfo& shape, const SPlacement& pl, const float colour[4])
{
    static const float CORNER_X[4] = {-1, -1, 1, 1};
    static const float CORNER_Y[4] = {-1, 1, 1, -1};
    static const float TEX_S[4] = {0, 0, 1, 1};
    static const float TEX_T[4] = {0, 1, 1, 0};
    const float c = std::cos(pl.angle * kDegToRad);
    const float s = std::sin(pl.angle * kDegToRad);
    for (int k = 0; k < 4; ++k)
    {
        const float wx = pl.sx * (shape.rx + CORNER_X[k] * shape.ax);
        const float wy = pl.sy * (shape.ry + CORNER_Y[k] * shape.ay);
        const float x = wx * c - wy * s + pl.px;
        const float y = wx * s + wy * c + pl.py;
        v[k].x = x * pl.lc + y * pl.ls + pl.ox;
        v[k].y = y * pl.lc - x * pl.ls + pl.oy;
        v[k].s = TEX_S[k];
        v[k].t = TEX_T[k];
        v[k].r = colour[0];
        v[k].g = colour[1];
        v[k].b = colour[2];
        v[k].a = colour[3];
    }
}

enum class Matte
{
    kNo,
    kYes
};

// One call of Draw, DrawMB, DrawAlpha or DrawAlphaMB.
struct SDrawCall
{
    int x0, y0, w, h;
    bool bBlur;
    float t;
    float shrink;
    Matte eMatte;
};

// The state of the emitter's layer that every particle shares.
struct SLayerState
{
    float offX = 0, offY = 0, prevOffX = 0, prevOffY = 0;
    float angle = 0, prevAngle = 0;
};

SLayerState LayerState(const CLayer* layer)
{
    SLayerState st;
    if (layer != nullptr)
    {
        st.offX = layer->m_fOffsetX;
        st.offY = layer->m_fOffsetY;
        st.prevOffX = layer->m_fPrevOffsetX;
        st.prevOffY = layer->m_fPrevOffsetY;
        st.angle = layer->m_fAngle;
        st.prevAngle = layer->m_fPrevAngle;
    }
    return st;
}

// One motion-blur sub-frame: its point s between the previous and current state and the
// layer angle it is drawn at.
struct SSubFrame
{
    float s;
    float layerAngle;
};

class CEmitterPainter
{
public:
    CEmitterPainter(CEmitter& emitter, const SDrawCall& call)
        : m_e(emitter), m_call(call), m_layer(LayerState(emitter.m_pLayer)),
          m_shapes(emitter.m_bInProject, call.eMatte == Matte::kYes ? 0 : emitter.m_bBrowse)
    {
        m_bProjectForm = call.eMatte == Matte::kYes || emitter.m_bInProject;
        m_fVisibility = emitter.m_fVisibility;
        if (emitter.m_bFreeEmitter)
        {
            const CEmitter* parent = emitter.m_fe.m_pParent;
            m_fVisibility = emitter.m_pEmitterType->m_free.m_fEmVisibility *
                            (parent != nullptr ? parent->m_fVisibility : 1.0f);
        }
        const float tint = emitter.m_fTint;
        m_tintR = emitter.m_nTintR / 255.0f * tint;
        m_tintG = emitter.m_nTintG / 255.0f * tint;
        m_tintB = emitter.m_nTintB / 255.0f * tint;
        m_untint = 1.0f - tint;
        SelectLists();
        MakeSubFrames();
    }

    void Run()
    {
        CQuadBatch batch;
        const int n = m_e.m_arrParticles.GetSize();
        const bool ascending = m_call.eMatte == Matte::kYes || m_e.m_bDrawAscending;
        if (m_call.eMatte == Matte::kNo)
        {
            for (int k = 0; k < n; ++k)
                DarkPass(batch, Particle(ascending ? k : n - 1 - k));
        }
        for (int k = 0; k < n; ++k)
            MainPass(batch, Particle(ascending ? k : n - 1 - k));
    }

private:
    CParticle& Particle(int slot) const { return *static_cast<CParticle*>(m_e.m_arrParticles[slot]); }

    void SelectLists()
    {
        if (m_e.m_bInProject || m_call.eMatte == Matte::kYes)
        {
            m_pColorList = &m_appTextures.m_arrProjTexColor;
            m_pLumList = &m_appTextures.m_arrProjTexLum;
        }
        else if (m_e.m_bBrowse)
        {
            m_pColorList = &m_appTextures.m_arrBrowseTexColor;
            m_pLumList = &m_appTextures.m_arrBrowseTexLum;
        }
        else
        {
            m_pColorList = &m_appTextures.m_arrLibTexColor;
            m_pLumList = &m_appTextures.m_arrLibTexLum;
        }
    }

    void MakeSubFrames()
    {
        const float step = m_appSettings.m_fBlurStep;
        int n = 1;
        // A blur step of 0 (or a damaged one) still draws the particles once.
        if (m_call.bBlur && m_call.t < 0 && step > 0)
            n = std::max(1, static_cast<int>(1.0f / step));
        m_arrSub.clear();
        for (int i = 0; i < n; ++i)
        {
            float s = m_call.t >= 0 ? m_call.t : i * m_appSettings.m_fBlurLength / n;
            if (m_appSettings.m_nFields)
                s = s * 0.5f + (m_appSettings.m_bHalfFrame ? 0.5f : 0.0f);
            const float angle =
                m_layer.angle + i * ((m_layer.prevAngle - m_layer.angle) / n * m_appSettings.m_fBlurLength);
            m_arrSub.push_back({s, angle});
        }
        m_bScaleAlpha = m_call.bBlur && m_call.t < 0 && step > 0;
    }

    bool Live(const CParticle& p) const
    {
        return p.m_fLifeLeft > 0 && p.m_pType != nullptr && p.m_pType->m_bShown;
    }

    float BaseAlpha(const CParticle& p) const
    {
        return p.m_nDrawA / 255.0f * p.m_pType->m_fVisibility * m_fVisibility;
    }

    float BlurAlpha(float a, bool additive, const SShapeInfo& shape) const
    {
        if (!m_bScaleAlpha)
            return a;
        const float step = m_appSettings.m_fBlurStep;
        if (additive)
            return a * step * m_appSettings.m_fBlurAlpha;
        if (m_appSettings.m_bAltBackground && !shape.bColorFrame)
            return a * step;
        return a * 0.5f;
    }

    // The texture name of the particle's current frame in list; 0 (nothing drawn) when the
    // list holds no such frame, rather than reading past its end.
    GLuint Texture(CParticle& p, const SShapeInfo& shape, const CLvDWordArray& list) const
    {
        if (p.m_nFrame >= shape.nFrames)
            p.m_nFrame = 0;
        const int index = shape.nIndexBase + p.m_nFrame;
        if (index < 0 || index >= list.GetSize())
            return 0;
        return list[index];
    }

    bool Visible(const CParticle& p, const SShapeInfo& shape) const
    {
        if (m_call.w < 0 || m_call.h < 0)
            return true;
        float qx = 0, qy = 0;
        Lv_RotatePoint(shape.qx, shape.qy, -p.m_fAngle, qx, qy);
        const float cx = p.m_fX - p.m_fSizeX * qx + m_layer.offX;
        const float cy = p.m_fY - p.m_fSizeY * qy + m_layer.offY;
        float x = 0, y = 0;
        Lv_RotatePoint(cx, cy, m_layer.angle, x, y);
        float ex = p.m_fSizeX * m_e.m_fSizeX;
        float ey = p.m_fSizeY * m_e.m_fSizeY;
        if (m_call.bBlur)
        {
            ex += std::fabs(std::trunc(p.m_fX - p.m_fPrevX));
            ey += std::fabs(std::trunc(p.m_fY - p.m_fPrevY));
        }
        ex = m_call.w + 1.5f * ex;
        ey = m_call.h + 1.5f * ey;
        return -ex < x && x < ex && -ey < y && y < ey;
    }

    SPlacement Place(const CParticle& p, const SSubFrame& sub) const
    {
        SPlacement pl;
        float x = p.m_fX, y = p.m_fY, offX = m_layer.offX, offY = m_layer.offY;
        float angle = m_layer.angle;
        pl.angle = p.m_fAngle;
        pl.sx = p.m_fSizeX;
        pl.sy = p.m_fSizeY;
        if (m_call.bBlur)
        {
            const float s = sub.s;
            angle = sub.layerAngle;
            const float mx = (p.m_fX - p.m_fPrevX) * s;
            const float my = (p.m_fY - p.m_fPrevY) * s;
            pl.angle = p.m_fPrevAngle + (p.m_fAngle - p.m_fPrevAngle) * s;
            pl.sx = p.m_fPrevSizeX + (p.m_fSizeX - p.m_fPrevSizeX) * s;
            pl.sy = p.m_fPrevSizeY + (p.m_fSizeY - p.m_fPrevSizeY) * s;
            if (m_bProjectForm)
            {
                float rx = 0, ry = 0;
                Lv_RotatePoint(mx, my, angle, rx, ry);
                pl.ox = static_cast<float>(m_call.x0) + rx;
                pl.oy = static_cast<float>(m_call.y0) + ry;
                x = p.m_fPrevX;
                y = p.m_fPrevY;
                offX = m_layer.prevOffX + (m_layer.offX - m_layer.prevOffX) * s;
                offY = m_layer.prevOffY + (m_layer.offY - m_layer.prevOffY) * s;
            }
            else
            {
                x = p.m_fPrevX + mx;
                y = p.m_fPrevY + my;
            }
        }
        if (m_bProjectForm)
        {
            if (!m_call.bBlur)
            {
                pl.ox = static_cast<float>(m_call.x0);
                pl.oy = static_cast<float>(m_call.y0);
            }
            pl.lc = std::cos(angle * kDegToRad);
            pl.ls = std::sin(angle * kDegToRad);
            pl.px = x + offX;
            pl.py = y + offY;
        }
        else
        {
            pl.px = static_cast<float>(m_call.x0) + x;
            pl.py = static_cast<float>(m_call.y0) + y;
        }
        pl.sx *= m_call.shrink;
        pl.sy *= m_call.shrink;
        return pl;
    }

    void Tinted(const CParticle& p, float rgb[3]) const
    {
        rgb[0] = p.m_nDrawR / 255.0f * m_untint + m_tintR;
        rgb[1] = p.m_nDrawG / 255.0f * m_untint + m_tintG;
        rgb[2] = p.m_nDrawB / 255.0f * m_untint + m_tintB;
    }

    void DarkPass(CQuadBatch& batch, CParticle& p)
    {
        if (!Live(p) || !p.m_pType->m_bDarkPass)
            return;
        const SShapeInfo& shape = m_shapes.Get(p.m_pType);
        if (!shape.bDrawable)
            return;
        const GLuint texture = Texture(p, shape, *m_pColorList);
        if (texture == 0)
            return;
        const float colour[4] = {0, 0, 0, BlurAlpha(BaseAlpha(p), true, shape)};
        for (const SSubFrame& sub : m_arrSub)
            WriteQuad(batch.Quad(texture, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), shape, Place(p, sub),
                      colour);
    }

    void MainPass(CQuadBatch& batch, CParticle& p)
    {
        if (!Live(p))
            return;
        const SShapeInfo& shape = m_shapes.Get(p.m_pType);
        if (!shape.bDrawable || !Visible(p, shape))
            return;
        const bool additive = p.m_pType->m_bIntense != 0;
        const float a = BlurAlpha(BaseAlpha(p), additive, shape);
        float colour[4] = {0, 0, 0, a};
        GLenum src = GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
        GLuint texture = 0;
        if (m_call.eMatte == Matte::kYes)
        {
            if (additive)
            {
                float rgb[3];
                Tinted(p, rgb);
                const float g = m_appSettings.m_bCnia ? 0.0f : std::max({rgb[0], rgb[1], rgb[2]}) * a;
                colour[0] = colour[1] = colour[2] = g;
                src = dst = GL_ONE;
                texture = Texture(p, shape, m_appTextures.m_arrProjTexLum);
            }
            else
            {
                colour[0] = colour[1] = colour[2] = 1.0f;
                dst = m_appSettings.m_bCnia ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE;
                texture = Texture(p, shape,
                                  shape.bColorFrame ? m_appTextures.m_arrProjTexAlpha
                                                    : m_appTextures.m_arrProjTexColor);
            }
        }
        else
        {
            Tinted(p, colour);
            if (additive)
            {
                if (m_appSettings.m_bAdditivePremult)
                {
                    colour[0] *= a;
                    colour[1] *= a;
                    colour[2] *= a;
                    src = GL_ONE;
                }
                dst = GL_ONE;
            }
            texture = Texture(p, shape, additive ? *m_pLumList : *m_pColorList);
        }
        if (texture == 0)
            return;
        for (const SSubFrame& sub : m_arrSub)
            WriteQuad(batch.Quad(texture, src, dst), shape, Place(p, sub), colour);
    }

    CEmitter& m_e;
    SDrawCall m_call;
    SLayerState m_layer;
    CShapeCache m_shapes;
    bool m_bProjectForm = false;
    bool m_bScaleAlpha = false;
    float m_fVisibility = 1;
    float m_tintR = 0, m_tintG = 0, m_tintB = 0, m_untint = 1;
    const CLvDWordArray* m_pColorList = nullptr;
    const CLvDWordArray* m_pLumList = nullptr;
    std::vector<SSubFrame> m_arrSub;
};

void DrawEmitter(CEmitter& e, const SDrawCall& call)
{
    if (e.m_fActive == 0.0f || !e.m_bVisible)
        return;
    if (e.m_bSuperEmitter)
    {
        for (int i = 0; i < e.m_arrFreeEmitters.GetSize(); ++i)
        {
            if (auto* fe = static_cast<CEmitter*>(e.m_arrFreeEmitters[i]))
                DrawEmitter(*fe, call);
        }
        return;
    }
    if (e.m_bFreeEmitter && (e.m_pEmitterType == nullptr || !e.m_pEmitterType->m_free.m_bShown))
        return;
    CEmitterPainter(e, call).Run();
}

} // namespace

void CEmitter::Draw(int x0, int y0, int w, int h)
{
    DrawEmitter(*this, {x0, y0, w, h, false, 0.0f, 1.0f, Matte::kNo});
}

void CEmitter::DrawMB(int x0, int y0, int w, int h, float t)
{
    DrawEmitter(*this, {x0, y0, w, h, true, t, 1.0f, Matte::kNo});
}

void CEmitter::DrawAlpha(int x0, int y0, int w, int h, float shrink)
{
    DrawEmitter(*this, {x0, y0, w, h, false, 0.0f, shrink, Matte::kYes});
}

void CEmitter::DrawAlphaMB(int x0, int y0, int w, int h, float shrink, float t)
{
    DrawEmitter(*this, {x0, y0, w, h, true, t, shrink, Matte::kYes});
}
