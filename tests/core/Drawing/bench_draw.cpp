// Particle drawing at full HD against a bare loop that draws the same number of textured
// quads: plain, and as a 4-sub-frame high-quality blur through the emulated accumulation
// buffer. The bare quads are laid out once in a buffer object and drawn with one call, so
// they cost the GL work alone and nothing per frame besides: a floor no particle path can go
// below. The ratio of each pair is the overhead of the particle code (transforms, culling,
// colour and texture rules, handing the vertices over) over the GL work itself.
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CFrameComposer.h"
#include "CLayer.h"
#include "CMultiTexture.h"
#include "COpenGLDC.h"
#include "CParticle.h"
#include "CTexture.h"
#include "LvGL.h"
#include "support_global.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

// Four benchmarks share one lazily built scene and each starts with Ready, which stops it when
// there is no GL context and otherwise loads the requested particle count. SetParticles writes
// every quad twice, as a CParticle in the emitter and as four vertices in a buffer object, so both
// sides of a comparison draw the same positions, sizes, angles and colours. The bare benchmarks
// draw the buffer; the others go through the emitter directly or through CFrameComposer, which
// reaches it by way of the layer. Setup stays outside the timed loops, and each iteration ends in
// glFinish so that the GL work is counted in it.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSubFrames = 4;

struct SBareVertex
{
    // Interleaved and tightly packed: position at byte 0, texture coordinates at 8, colour at 16,
    // 32 bytes per vertex. DrawBare derives its offsets from this layout.
    float x, y, s, t, r, g, b, a;
};

// One GL context, m_app, a 32 x 32 soft dot and a layer with one emitter, kept for the run.
class CBenchScene : public IFrameScene
{
public:
    CBenchScene()
    {
        // Cleared before the context is created, so nothing that reads these variables during
        // creation finds a display.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // On failure m_bValid stays false and m_pEmitter null, so IsValid must be checked before
        // SetParticles or any drawing.
        if (m_dc.CreateGLDC(kWidth, kHeight) != 1)
            return;
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit is one pixel with the origin at the lower left, which is why the bare quads add
        // half the stage size to centre-relative positions.
        glOrtho(0, kWidth, kHeight, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        auto* frame = new CTexture;
        frame->AllocatePixels(32, 32, 1);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                // Distance from the middle of the 32 x 32 grid, where 1 is 16 pixels out. Pixel
                // (15, 15) gives about 0.044 and alpha 243; a corner gives about 1.37, and the max
                // keeps its alpha at 0 instead of converting a negative float to an unsigned byte.
                const float d = std::hypot(x - 15.5f, y - 15.5f) / 16.0f;
                unsigned char* p = frame->m_pPixels + (y * 32 + x) * 4;
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<unsigned char>(255.0f * std::max(0.0f, 1.0f - d));
            }
        auto* shape = new CMultiTexture;
        shape->m_arrFrames.Add(frame);
        m_app.m_arrProjShapes.Add(shape);
        m_app.BuildLocalTextures();
        m_type.m_pShape = shape;
        m_type.m_fVisibility = 1.0f;
        m_pEmitter = new CEmitter;
        m_pEmitter->m_bInProject = 1;
        m_pEmitter->m_fVisibility = 1.0f;
        m_pEmitter->m_fTint = 0;
        m_pEmitter->m_pLayer = &m_layer;
        m_layer.m_arrEmitters.Add(m_pEmitter);
        m_bValid = true;
    }

    bool IsValid() const { return m_bValid; }
    int GetLayerCount() override { return 1; }
    CLayer* GetLayer(int) override { return &m_layer; }

    // n particles spread over the stage (positions relative to its centre), and the same
    // quads laid out for the bare loop.
    void SetParticles(int n)
    {
        // The library may call a benchmark several times while it settles the iteration count; an
        // unchanged count keeps the particles and the buffer.
        if (n == m_nParticles)
            return;
        // Deleted before RemoveAll, while the array still holds the pointers.
        for (int i = 0; i < m_pEmitter->m_arrParticles.GetSize(); ++i)
            delete static_cast<CParticle*>(m_pEmitter->m_arrParticles[i]);
        m_pEmitter->m_arrParticles.RemoveAll();
        m_arrBare.clear();
        // The fixed seed makes runs comparable: a given count always yields the same particles,
        // and the first 1000 of 10000 are those of the 1000 run.
        uint32_t seed = 7;
        auto next = [&seed](int range) {
            seed = seed * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after short periods, so they are dropped.
            // The result lies in 0 to range - 1.
            return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
        };
        for (int i = 0; i < n; ++i)
        {
            auto* p = new CParticle;
            p->m_pType = &m_type;
            p->m_fLife = p->m_fLifeLeft = 1.0f;
            p->m_fX = static_cast<float>(next(kWidth) - kWidth / 2);
            p->m_fY = static_cast<float>(next(kHeight) - kHeight / 2);
            // The previous position is up to 10 pixels away on each axis, while size and angle
            // stay the same, so blur has only movement to interpolate.
            p->m_fPrevX = p->m_fX - static_cast<float>(next(21) - 10);
            p->m_fPrevY = p->m_fY - static_cast<float>(next(21) - 10);
            p->m_fSizeX = p->m_fSizeY = p->m_fPrevSizeX = p->m_fPrevSizeY =
                4.0f + static_cast<float>(next(12));
            p->m_fAngle = p->m_fPrevAngle = static_cast<float>(next(360));
            p->m_nDrawR = static_cast<uint8_t>(next(256));
            p->m_nDrawG = static_cast<uint8_t>(next(256));
            p->m_nDrawB = static_cast<uint8_t>(next(256));
            p->m_nDrawA = static_cast<uint8_t>(64 + next(192));
            m_pEmitter->m_arrParticles.Add(p);
            AddBareQuad(*p);
        }
        m_nParticles = n;
        if (m_nBareBuffer == 0)
            glGenBuffers(1, &m_nBareBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_nBareBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_arrBare.size() * sizeof(SBareVertex)),
                     m_arrBare.data(), GL_STATIC_DRAW);
        // Left bound, the buffer would turn client memory pointers in later vertex calls into
        // offsets.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    void DrawBare() const
    {
        glEnable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, m_app.m_arrProjTexColor[0]);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, m_nBareBuffer);
        // With a buffer bound, GL reads the pointer argument as a byte offset into it.
        const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
        glVertexPointer(2, GL_FLOAT, sizeof(SBareVertex), at(offsetof(SBareVertex, x)));
        glTexCoordPointer(2, GL_FLOAT, sizeof(SBareVertex), at(offsetof(SBareVertex, s)));
        glColorPointer(4, GL_FLOAT, sizeof(SBareVertex), at(offsetof(SBareVertex, r)));
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(m_arrBare.size()));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
    }

    CEmitter* m_pEmitter = nullptr;

private:
    void AddBareQuad(const CParticle& p)
    {
        // Sizes act as half extents, so 4 to 15 gives quads 8 to 30 pixels wide. For size 10 at 90
        // degrees in the stage centre, corner (-1, -1) turns from (-10, -10) to (10, -10) and
        // lands on (970, 530).
        static const float CX[4] = {-1, -1, 1, 1}, CY[4] = {-1, 1, 1, -1};
        const float c = std::cos(p.m_fAngle * 0.0174532925f), s = std::sin(p.m_fAngle * 0.0174532925f);
        for (int k = 0; k < 4; ++k)
        {
            const float wx = p.m_fSizeX * CX[k], wy = p.m_fSizeY * CY[k];
            m_arrBare.push_back({wx * c - wy * s + p.m_fX + kWidth / 2,
                                 wx * s + wy * c + p.m_fY + kHeight / 2, (CX[k] + 1) / 2, (CY[k] + 1) / 2,
                                 p.m_nDrawR / 255.0f, p.m_nDrawG / 255.0f, p.m_nDrawB / 255.0f,
                                 p.m_nDrawA / 255.0f});
        }
    }

    COpenGLDC m_dc;
    StTestGlobal m_global;
    CEmParticleType m_type;
    CLayer m_layer;
    bool m_bValid = false;
    // No real count equals -1, so the first SetParticles always builds the buffer.
    int m_nParticles = -1;
    std::vector<SBareVertex> m_arrBare;
    GLuint m_nBareBuffer = 0;
};

CBenchScene& Scene()
{
    static CBenchScene* scene = new CBenchScene; // kept to the end: its context must outlive m_app
    return *scene;
}

bool Ready(benchmark::State& state)
{
    if (!Scene().IsValid())
    {
        state.SkipWithError("no GL context");
        return false;
    }
    Scene().SetParticles(static_cast<int>(state.range(0)));
    // Accumulation reads from the read buffer and returns to the draw buffer, so both name the one
    // being drawn.
    LvDrawBuffer(GL_BACK);
    LvReadBuffer(GL_BACK);
    return true;
}

void Clear()
{
    // Close to the 25, 25, 38 background that the composer benchmark sets.
    glClearColor(0.1f, 0.1f, 0.15f, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

void BM_BareQuads(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
    {
        Clear();
        Scene().DrawBare();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DrawParticles(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
    {
        Clear();
        Scene().m_pEmitter->Draw(kWidth / 2, kHeight / 2, kWidth / 2, kHeight / 2);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BareQuadsAccumulated(benchmark::State& state)
{
    if (!Ready(state))
        return;
    LvClear(GL_ACCUM_BUFFER_BIT); // the float buffer is made on first use, not timed
    for (auto _ : state)
    {
        // Without this, each iteration would add to the sum of the one before.
        LvClear(GL_ACCUM_BUFFER_BIT);
        for (int s = 0; s < kSubFrames; ++s)
        {
            Clear();
            Scene().DrawBare();
            // Four sub-frames at weight 1/4 add up to full brightness, so the return below uses 1.
            LvAccum(GL_ACCUM, 1.0f / kSubFrames);
        }
        LvAccum(GL_RETURN, 1.0f);
        glFinish();
    }
    // Sub-frames count as items: 1000 particles make 4000 per iteration, matching the composer
    // benchmark.
    state.SetItemsProcessed(state.iterations() * state.range(0) * kSubFrames);
}

void BM_ComposeHighQualityBlur(benchmark::State& state)
{
    if (!Ready(state))
        return;
    SFrameSettings settings;
    settings.nCenterX = kWidth / 2;
    settings.nCenterY = kHeight / 2;
    settings.nHalfWidth = kWidth / 2;
    settings.nHalfHeight = kHeight / 2;
    settings.nBgRed = 25;
    settings.nBgGreen = 25;
    settings.nBgBlue = 38;
    settings.eBlur = LvBlur::kHighQuality;
    settings.nBlurFrames = kSubFrames;
    settings.fBlurLength = 1.0f;
    CFrameComposer composer(Scene());
    LvClear(GL_ACCUM_BUFFER_BIT);
    for (auto _ : state)
    {
        // The loop has no Clear of its own; the background colour goes in through the settings.
        composer.DrawPicture(settings, LvPass::kColor, 0, false);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * kSubFrames);
}

} // namespace

// Wall time is used because CPU time of the calling thread would miss work done elsewhere while
// glFinish waits. All four take the same counts, so results pair up by argument.
BENCHMARK(BM_BareQuads)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawParticles)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareQuadsAccumulated)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ComposeHighQualityBlur)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
