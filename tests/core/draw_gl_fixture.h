// Header only: benchmarks link the support sources without GoogleTest.
// Particles in a display-less GL context with the renderer's projection (stage pixels, y down,
// pixel edges on whole coordinates), project shapes with their textures, and emitters whose
// particles the test places by hand.
#pragma once

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "COpenGLDC.h"
#include "CParticle.h"
#include "CTexture.h"
#include "GLTestImage.h"
#include "LvGL.h"
#include "support_global.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A shape of one frame filled with one colour (a colour frame) or one alpha byte.
inline CMultiTexture* DrawTestShape(int width, int height, bool color, RGBA fill = {255, 255, 255, 255})
{
    auto* frame = new CTexture;
    frame->AllocatePixels(width, height, color ? 1 : 0);
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < n; ++i)
    {
        if (color)
            std::memcpy(frame->m_pPixels + i * 4, fill.data(), 4);
        else
            frame->m_pPixels[i] = fill[3];
    }
    auto* shape = new CMultiTexture;
    shape->m_arrFrames.Add(frame);
    return shape;
}

class DrawGLTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    void SetUp() override
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        ASSERT_EQ(m_dc.CreateGLDC(kWidth, kHeight), 1) << m_dc.LastError();
        StageProjection(kWidth, kHeight);
        LvDrawBuffer(GL_FRONT);
        LvReadBuffer(GL_FRONT);
        m_app.m_fBlurStep = 0;
        m_app.m_fBlurLength = 1;
        m_app.m_fBlurAlpha = 1;
    }

    static void StageProjection(int width, int height)
    {
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, height, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    // A project shape (owned by m_app) with its textures rebuilt.
    CMultiTexture* AddShape(int width, int height, bool color = true, RGBA fill = {255, 255, 255, 255})
    {
        CMultiTexture* shape = DrawTestShape(width, height, color, fill);
        m_app.m_arrProjShapes.Add(shape);
        m_app.BuildLocalTextures();
        return shape;
    }

    CEmParticleType* NewType(CMultiTexture* shape, bool intense = false)
    {
        m_types.push_back(std::make_unique<CEmParticleType>());
        CEmParticleType* type = m_types.back().get();
        type->m_pShape = shape;
        type->m_fVisibility = 1.0f;
        type->m_bIntense = intense ? 1 : 0;
        return type;
    }

    // A project emitter at full visibility without tint, on layer when given.
    CEmitter* NewEmitter(CLayer* layer = nullptr)
    {
        m_emitters.push_back(std::make_unique<CEmitter>());
        CEmitter* e = m_emitters.back().get();
        e->m_bInProject = 1;
        e->m_fVisibility = 1.0f;
        e->m_fTint = 0;
        e->m_pLayer = layer;
        return e;
    }

    // A live particle at (x, y) of size s that has not moved since the last frame.
    static CParticle* AddParticle(CEmitter* e, CEmParticleType* type, float x, float y, float size,
                                  RGBA colour = {255, 255, 255, 255})
    {
        auto* p = new CParticle;
        p->m_pType = type;
        p->m_fLife = p->m_fLifeLeft = 1.0f;
        p->m_fX = p->m_fPrevX = x;
        p->m_fY = p->m_fPrevY = y;
        p->m_fSizeX = p->m_fSizeY = p->m_fPrevSizeX = p->m_fPrevSizeY = size;
        p->m_nDrawR = colour[0];
        p->m_nDrawG = colour[1];
        p->m_nDrawB = colour[2];
        p->m_nDrawA = colour[3];
        e->m_arrParticles.Add(p);
        return p;
    }

    static void ClearTo(RGBA c)
    {
        glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    static CTestImage Grab(GLenum buffer = GL_FRONT)
    {
        glFinish();
        return CTestImage::ReadBack(buffer);
    }

    // The pixel at stage (x, y), y counted from the top.
    static RGBA At(const CTestImage& image, int x, int y) { return image.Pixel(x, image.Height() - 1 - y); }
    // The pixel at stage (x, y) of a composed kWidth x kHeight frame (rows bottom first).
    static RGBA Out(const std::vector<uint8_t>& rgba, int x, int y)
    {
        const size_t i = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    // Bounding box (stage pixels, y down, exclusive ends) of pixels that differ from bg.
    struct SBox
    {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int Width() const { return x1 - x0; }
        int Height() const { return y1 - y0; }
    };
    static SBox Box(const CTestImage& image, RGBA bg)
    {
        SBox box{image.Width(), image.Height(), 0, 0};
        for (int y = 0; y < image.Height(); ++y)
        {
            for (int x = 0; x < image.Width(); ++x)
            {
                RGBA p = At(image, x, y);
                if (p[0] == bg[0] && p[1] == bg[1] && p[2] == bg[2])
                    continue;
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1);
                box.y1 = std::max(box.y1, y + 1);
            }
        }
        return box;
    }

    static ::testing::AssertionResult Near(RGBA actual, std::array<double, 3> expected, int tolerance)
    {
        for (int c = 0; c < 3; ++c)
        {
            if (std::abs(actual[c] - expected[c]) > tolerance)
                return ::testing::AssertionFailure()
                       << "(" << int(actual[0]) << ", " << int(actual[1]) << ", " << int(actual[2])
                       << ") is not near (" << expected[0] << ", " << expected[1] << ", " << expected[2]
                       << ")";
        }
        return ::testing::AssertionSuccess();
    }

    // The context outlives m_app, whose project shapes delete their textures with it current.
    COpenGLDC m_dc;
    StTestGlobal m_global;
    std::vector<std::unique_ptr<CEmParticleType>> m_types;
    std::vector<std::unique_ptr<CEmitter>> m_emitters;
};
