#include "GLTestImage.h"
#include "support_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace
{

// What glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) or (GL_SRC_ALPHA, GL_ONE) makes of
// one pixel; alpha goes through the same factors.
RGBA Blend(RGBA dst, RGBA src, bool bAdditive)
{
    double a = src[3] / 255.0;
    RGBA out{};
    for (int c = 0; c < 4; ++c)
    {
        double value = src[c] * a + dst[c] * (bAdditive ? 1.0 : 1.0 - a);
        out[c] = static_cast<std::uint8_t>(std::lround(std::min(value, 255.0)));
    }
    return out;
}

void BlendRect(CTestImage& image, int x0, int y0, int x1, int y1, RGBA src, bool bAdditive)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            image.SetPixel(x, y, Blend(image.Pixel(x, y), src, bAdditive));
}

using DrawableTest = GLDrawTest;

} // namespace

// A full-HD frame of the kinds of drawing the particle code does, checked pixel for pixel.
TEST_F(DrawableTest, FullHdFrameOfBlendingTextureStencilPixelsAndClipPlane)
{
    const int W = 1920, H = 1080;
    Create(W, H);
    const RGBA background{51, 102, 153, 0};
    CTestImage expected(W, H, background);
    LvDrawBuffer(GL_FRONT);
    glClearColor(51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // Normal, then additive blending over the first.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawRect(100, 100, 700, 500, {255, 0, 0, 128});
    BlendRect(expected, 100, 100, 700, 500, {255, 0, 0, 128}, false);
    // The additive quad comes from client arrays, as particle batches do.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    const GLint corners[4][2] = {{400, 300}, {1000, 300}, {1000, 800}, {400, 800}};
    const GLubyte colours[4][4] = {
        {0, 200, 40, 128}, {0, 200, 40, 128}, {0, 200, 40, 128}, {0, 200, 40, 128}};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_INT, 0, corners);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
    glDrawArrays(GL_QUADS, 0, 4);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    BlendRect(expected, 400, 300, 1000, 800, {0, 200, 40, 128}, true);
    glDisable(GL_BLEND);

    // A 4 x 4 texture, nearest texels, GL_CLAMP; the second quad runs s to 2, so its right
    // half repeats the last texel column.
    std::uint8_t texels[4][4][4];
    for (int t = 0; t < 4; ++t)
        for (int s = 0; s < 4; ++s)
        {
            RGBA texel{std::uint8_t(s * 80), std::uint8_t(t * 60), std::uint8_t(255 - s * 40),
                       std::uint8_t(255 - t * 50)};
            std::copy(texel.begin(), texel.end(), texels[t][s]);
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    struct Quad
    {
        int x0, y0, x1, y1;
        float sMax;
    };
    for (Quad q : {Quad{1100, 100, 1500, 500, 1.0f}, Quad{1100, 600, 1300, 800, 2.0f}})
    {
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2i(q.x0, q.y0);
        glTexCoord2f(q.sMax, 0);
        glVertex2i(q.x1, q.y0);
        glTexCoord2f(q.sMax, 1);
        glVertex2i(q.x1, q.y1);
        glTexCoord2f(0, 1);
        glVertex2i(q.x0, q.y1);
        glEnd();
        const int cellW = static_cast<int>((q.x1 - q.x0) / 4 / q.sMax), cellH = (q.y1 - q.y0) / 4;
        for (int y = q.y0; y < q.y1; ++y)
            for (int x = q.x0; x < q.x1; ++x)
            {
                const std::uint8_t* texel = texels[(y - q.y0) / cellH][std::min((x - q.x0) / cellW, 3)];
                expected.SetPixel(x, y, {texel[0], texel[1], texel[2], texel[3]});
            }
    }
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &texture);

    // A stencil mask drawn invisibly point by point, as footage masks are, then a white
    // rectangle through it: only the masked square turns white.
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0, 0, 0, 0);
    glPointSize(1.0f);
    glBegin(GL_POINTS);
    for (int y = 100; y < 150; ++y)
        for (int x = 1600; x < 1650; ++x)
            glVertex2f(x + 0.5f, y + 0.5f);
    glEnd();
    glDisable(GL_BLEND);
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    DrawRect(1550, 50, 1750, 250, {255, 255, 255, 255});
    glDisable(GL_STENCIL_TEST);
    expected.FillRect(1600, 100, 1650, 150, {255, 255, 255, 255});

    // Pixels written directly, bottom row first.
    const std::uint8_t block[2][3][4] = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}},
                                         {{13, 14, 15, 16}, {17, 18, 19, 20}, {21, 22, 23, 24}}};
    glRasterPos2i(10, 1000);
    glDrawPixels(3, 2, GL_RGBA, GL_UNSIGNED_BYTE, block);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            expected.SetPixel(10 + x, 1000 + y,
                              {block[y][x][0], block[y][x][1], block[y][x][2], block[y][x][3]});

    // A clip plane keeping x >= 1800 cuts the rectangle in half.
    const GLdouble plane[4] = {1.0, 0.0, 0.0, -1800.0};
    glClipPlane(GL_CLIP_PLANE0, plane);
    glEnable(GL_CLIP_PLANE0);
    DrawRect(1700, 900, 1900, 1000, {255, 128, 0, 255});
    glDisable(GL_CLIP_PLANE0);
    expected.FillRect(1800, 900, 1900, 1000, {255, 128, 0, 255});

    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(CompareImages(CTestImage::ReadBack(GL_FRONT), expected, 1, "fullhd-frame"), "");
    // The back buffer was never drawn into.
    EXPECT_EQ(CompareImages(CTestImage::ReadBack(GL_BACK), CTestImage(W, H), 0, "fullhd-back"), "");
}

TEST_F(DrawableTest, FrontAndBackAreSeparatePicturesSharingOneStencil)
{
    Create(32, 16);
    CGLDrawable* pDrawable = m_dc.Drawable();
    EXPECT_EQ(pDrawable->DrawBufferMode(), static_cast<GLenum>(GL_BACK));
    EXPECT_EQ(pDrawable->ReadBufferMode(), static_cast<GLenum>(GL_BACK));

    LvDrawBuffer(GL_FRONT);
    DrawRect(0, 0, 32, 16, {255, 0, 0, 255});
    LvDrawBuffer(GL_BACK);
    DrawRect(0, 0, 32, 16, {0, 0, 255, 255});
    LvDrawBuffer(GL_FRONT_AND_BACK);
    DrawRect(0, 0, 4, 4, {0, 255, 0, 255});

    // A mask made while drawing the alpha picture limits the colour picture too.
    LvDrawBuffer(GL_BACK);
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    DrawRect(20, 8, 24, 12, {0, 0, 0, 0});
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    LvDrawBuffer(GL_FRONT);
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    DrawRect(0, 0, 32, 16, {255, 255, 255, 255});
    glDisable(GL_STENCIL_TEST);

    // Not a buffer a drawable has: the selection stays.
    LvDrawBuffer(GL_AUX1);
    LvReadBuffer(GL_AUX1);
    EXPECT_EQ(pDrawable->DrawBufferMode(), static_cast<GLenum>(GL_FRONT));
    EXPECT_EQ(pDrawable->ReadBufferMode(), static_cast<GLenum>(GL_BACK));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    CTestImage front(32, 16, {255, 0, 0, 255});
    front.FillRect(0, 0, 4, 4, {0, 255, 0, 255});
    front.FillRect(20, 8, 24, 12, {255, 255, 255, 255});
    CTestImage back(32, 16, {0, 0, 255, 255});
    back.FillRect(0, 0, 4, 4, {0, 255, 0, 255});
    EXPECT_EQ(CompareImages(CTestImage::ReadBack(GL_FRONT), front, 0, "dual-front"), "");
    EXPECT_EQ(CompareImages(CTestImage::ReadBack(GL_BACK), back, 0, "dual-back"), "");

    // The auxiliary buffer is a third picture, clear until drawn into, under the same stencil.
    EXPECT_EQ(pDrawable->Texture(GL_AUX0), 0u) << "made only when used";
    EXPECT_EQ(CompareImages(CTestImage::ReadBack(GL_AUX0), CTestImage(32, 16), 0, "aux-fresh"), "");
    LvDrawBuffer(GL_AUX0);
    EXPECT_EQ(pDrawable->DrawBufferMode(), static_cast<GLenum>(GL_AUX0));
    glEnable(GL_STENCIL_TEST);
    DrawRect(0, 0, 32, 16, {0, 255, 255, 255});
    glDisable(GL_STENCIL_TEST);
    CTestImage aux(32, 16);
    aux.FillRect(20, 8, 24, 12, {0, 255, 255, 255});
    EXPECT_EQ(CompareImages(CTestImage::ReadBack(GL_AUX0), aux, 0, "aux"), "");
    EXPECT_EQ(CompareImages(CTestImage::ReadBack(GL_FRONT), front, 0, "dual-front-after-aux"), "");
    EXPECT_NE(pDrawable->Texture(GL_AUX0), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    LvDrawBuffer(GL_FRONT);

    // Clearing one buffer leaves the other.
    LvDrawBuffer(GL_BACK);
    glClearColor(0, 0, 0, 0);
    LvClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(CTestImage::ReadBack(GL_BACK).Pixel(10, 10), (RGBA{0, 0, 0, 0}));
    EXPECT_EQ(CTestImage::ReadBack(GL_FRONT).Pixel(10, 10), (RGBA{255, 0, 0, 255}));
}

// Colour buffers in memory of our own, on a width whose rows the rasterizer pads: once a fence
// after the drawing has passed, each buffer's mapped rows hold the picture drawn, byte for byte,
// and drawing into one buffer leaves the others' memory alone. A drawable not asked for them
// has none.
TEST_F(DrawableTest, MappedColourBuffersHoldThePicturesDrawn)
{
    ForgetDisplays();
    {
        COpenGLDC plain;
        ASSERT_EQ(plain.CreateGLDC(8, 8), 1) << plain.LastError();
        std::size_t nRowBytes = 0;
        EXPECT_EQ(plain.Drawable()->MappedPixels(GL_FRONT, nRowBytes), nullptr);
    }
    const int W = 161, H = 37;
    ASSERT_EQ(m_dc.CreateGLDC(W, H, true), 1) << m_dc.LastError();
    PixelProjection(W, H);
    CGLDrawable* pDrawable = m_dc.Drawable();
    std::size_t nRowBytes = 0;
    if (pDrawable->MappedPixels(GL_FRONT, nRowBytes) == nullptr)
        GTEST_SKIP() << "this GL takes no memory of the process for its textures";

    struct SBuffer
    {
        GLenum eBuffer;
        RGBA background;
        RGBA mark;
        int x0, y0, x1, y1;
    };
    const SBuffer BUFFERS[] = {
        {GL_FRONT, {10, 20, 30, 40}, {250, 0, 5, 255}, 0, 0, 7, 3},
        {GL_BACK, {0, 0, 0, 0}, {1, 2, 3, 4}, 150, 30, 161, 37},
        {GL_AUX0, {255, 255, 255, 255}, {0, 128, 0, 255}, 60, 10, 100, 20},
    };
    for (const SBuffer& b : BUFFERS)
    {
        LvDrawBuffer(b.eBuffer);
        glClearColor(b.background[0] / 255.0f, b.background[1] / 255.0f, b.background[2] / 255.0f,
                     b.background[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawRect(b.x0, b.y0, b.x1, b.y1, b.mark);
    }
    CGLFence::Place().Wait();
    for (const SBuffer& b : BUFFERS)
    {
        SCOPED_TRACE(testing::Message() << "buffer 0x" << std::hex << b.eBuffer);
        const std::uint8_t* pPixels = pDrawable->MappedPixels(b.eBuffer, nRowBytes);
        ASSERT_NE(pPixels, nullptr);
        ASSERT_GE(nRowBytes, std::size_t(W) * 4);
        CTestImage expected(W, H, b.background);
        expected.FillRect(b.x0, b.y0, b.x1, b.y1, b.mark);
        CTestImage mapped(W, H);
        for (int y = 0; y < H; ++y)
            std::memcpy(mapped.Bytes().data() + std::size_t(y) * W * 4, pPixels + std::size_t(y) * nRowBytes,
                        std::size_t(W) * 4);
        EXPECT_EQ(CompareImages(mapped, expected, 0, "mapped"), "");
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
