#include "COpenGLDC.h"
#include "CTextureReader.h"
#include "GLTestImage.h"
#include "support_gl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

TEST(OffscreenContext, CompatibilityProfileWithoutAnyDisplay)
{
    ForgetDisplays();
    COpenGLDC dc;
    ASSERT_EQ(dc.CreateGLDC(64, 32), 1) << dc.LastError();
    EXPECT_TRUE(dc.IsValid());
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_NE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT, 0);
    // Fixed-function immediate mode must draw into the (display-less) drawable.
    PixelProjection(64, 32);
    DrawRect(0, 0, 64, 32, {10, 20, 30, 40});
    EXPECT_EQ(CTestImage::ReadBack(GL_BACK).Pixel(63, 31), (RGBA{10, 20, 30, 40}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A context in the current one's share group reads its textures, once its fence has passed,
// from another thread; with no context current there is nothing to share with.
TEST(OffscreenContext, ASharingContextReadsTheOthersPicturesOnAnotherThread)
{
    ForgetDisplays();
    COffscreenContext::ReleaseCurrent();
    EXPECT_THROW(COffscreenContext::SharingCurrent(), std::runtime_error);

    COpenGLDC dc;
    ASSERT_EQ(dc.CreateGLDC(16, 8), 1) << dc.LastError();
    PixelProjection(16, 8);
    LvDrawBuffer(GL_AUX0);
    DrawRect(0, 0, 16, 8, {200, 100, 50, 255});
    const GLuint nTexture = dc.Drawable()->Texture(GL_AUX0);
    const CGLFence drawn = CGLFence::Place();
    const std::unique_ptr<COffscreenContext> pShared = COffscreenContext::SharingCurrent();

    // Two columns left of the picture: they read as zero.
    std::vector<uint8_t> pixels(16 * 8 * 4, 7);
    std::thread([&] {
        pShared->MakeCurrent();
        {
            drawn.Wait();
            CTextureReader reader;
            reader.Read(nTexture, 16, 8, -2, 0, 16, 8, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        COffscreenContext::ReleaseCurrent();
    }).join();
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 8), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 8, pixels.begin() + 12),
              (std::vector<uint8_t>{200, 100, 50, 255}));
    EXPECT_EQ(std::vector<uint8_t>(pixels.end() - 4, pixels.end()),
              (std::vector<uint8_t>{200, 100, 50, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(COpenGLDC, CreateGLDC_RefusesSizesNoContextCanHold)
{
    ForgetDisplays();
    struct Case
    {
        int width, height;
    };
    for (Case c : {Case{0, 10}, Case{10, 0}, Case{-4, 4}, Case{1 << 20, 1}})
    {
        COpenGLDC dc;
        EXPECT_EQ(dc.CreateGLDC(c.width, c.height), 0) << c.width << " x " << c.height;
        EXPECT_FALSE(dc.IsValid());
        EXPECT_EQ(dc.Drawable(), nullptr);
        EXPECT_FALSE(dc.LastError().empty());
        EXPECT_EQ(CGLDrawable::Current(), nullptr);
    }
}

TEST(COpenGLDC, RecreateDestroyAndMakeCurrentFollowTheContext)
{
    ForgetDisplays();
    COpenGLDC dc;
    ASSERT_EQ(dc.CreateGLDC(100, 100), 1);
    ASSERT_EQ(dc.CreateGLDC(40, 30), 1) << dc.LastError();
    EXPECT_EQ(dc.Width(), 40);
    EXPECT_EQ(dc.Height(), 30);
    EXPECT_EQ(CGLDrawable::Current(), dc.Drawable());
    EXPECT_EQ(CTestImage::ReadBack(GL_FRONT).Width(), 40);

    dc.DestroyDC();
    EXPECT_FALSE(dc.IsValid());
    EXPECT_EQ(CGLDrawable::Current(), nullptr);
    dc.MakeCurrent(); // not valid: leaves nothing current, does not crash
    EXPECT_EQ(CGLDrawable::Current(), nullptr);
    GLint bits = -1;
    LvGetIntegerv(GL_ACCUM_RED_BITS, &bits);
    EXPECT_EQ(bits, 0);
}

// Each DC has its own context on one shared display: destroying one must neither end the
// display under the other nor delete objects in the other's context.
TEST(COpenGLDC, DestroyingOneLeavesAnotherDrawing)
{
    ForgetDisplays();
    COpenGLDC first, second;
    ASSERT_EQ(first.CreateGLDC(16, 16), 1);
    ASSERT_EQ(second.CreateGLDC(8, 8), 1);
    PixelProjection(8, 8);
    DrawRect(0, 0, 8, 8, {1, 2, 3, 4});
    first.DestroyDC(); // second stays current with its drawable
    EXPECT_EQ(CGLDrawable::Current(), second.Drawable());
    DrawRect(0, 0, 4, 8, {9, 9, 9, 9});
    CTestImage image = CTestImage::ReadBack(GL_BACK);
    EXPECT_EQ(image.Pixel(0, 0), (RGBA{9, 9, 9, 9}));
    EXPECT_EQ(image.Pixel(7, 7), (RGBA{1, 2, 3, 4}));

    ASSERT_EQ(first.CreateGLDC(16, 16), 1) << first.LastError();
    second.MakeCurrent();
    EXPECT_EQ(CTestImage::ReadBack(GL_BACK).Pixel(7, 7), (RGBA{1, 2, 3, 4}));
}

TEST(COpenGLDC, CheckOpenGLWindowFindsTheAccumulationDeepEnough)
{
    ForgetDisplays();
    EXPECT_FALSE(COpenGLDC::CheckOpenGLWindow());
    // The check leaves no context of its own behind.
    EXPECT_EQ(CGLDrawable::Current(), nullptr);

    COpenGLDC dc;
    ASSERT_EQ(dc.CreateGLDC(10, 10), 1);
    for (GLenum channel : {GL_ACCUM_RED_BITS, GL_ACCUM_GREEN_BITS, GL_ACCUM_BLUE_BITS, GL_ACCUM_ALPHA_BITS})
    {
        GLint bits = 0;
        LvGetIntegerv(channel, &bits);
        EXPECT_EQ(bits, 16);
    }
    GLint stencil = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencil);
    EXPECT_EQ(stencil, 8);
    GLint depth = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
    EXPECT_EQ(depth, 24);

    // Checking again while a render context is current leaves that context in place.
    PixelProjection(10, 10);
    DrawRect(0, 0, 10, 10, {7, 7, 7, 7});
    EXPECT_FALSE(COpenGLDC::CheckOpenGLWindow());
    EXPECT_EQ(CGLDrawable::Current(), dc.Drawable());
    EXPECT_EQ(CTestImage::ReadBack(GL_BACK).Pixel(9, 9), (RGBA{7, 7, 7, 7}));
}

// The renderer reads Wr x H pixels, Wr being the width rounded up to a multiple of 4, from
// one row up for an odd height: a 322 x 241 stage is read as 324 x 241 starting at (0, 1).
TEST(COpenGLDC, OddSizeReadsBackTheRoundedUpWidth)
{
    ForgetDisplays();
    const int W = 322, H = 241, Wr = 324;
    COpenGLDC dc;
    ASSERT_EQ(dc.CreateGLDC(W, H), 1);
    PixelProjection(W, H);
    LvDrawBuffer(GL_FRONT);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawRect(W - 1, 1, W, 2, {255, 0, 0, 255}); // last column of the first row read
    DrawRect(0, H - 1, 1, H, {0, 255, 0, 255}); // top-left pixel of the drawable

    const size_t size = static_cast<size_t>(Wr) * H * 4;
    const std::uint8_t guard = 0xA5;
    std::vector<std::uint8_t> pixels(size + 64, guard);
    LvReadBuffer(GL_FRONT);
    LvReadPixels(0, 1, Wr, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto at = [&](int x, int y) {
        const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * Wr + x) * 4];
        return RGBA{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(0, 0), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(at(W - 1, 0), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(at(0, H - 2), (RGBA{0, 255, 0, 255}));
    // Beyond the drawable (two extra columns, the row above the top): defined zeros.
    for (int x : {W, Wr - 1})
        EXPECT_EQ(at(x, 0), (RGBA{0, 0, 0, 0})) << x;
    EXPECT_EQ(at(5, H - 1), (RGBA{0, 0, 0, 0}));
    for (size_t n = size; n < pixels.size(); ++n)
        ASSERT_EQ(pixels[n], guard) << "written past the " << size << " bytes asked for";

    // One byte per pixel (the alpha picture's red channel) is packed without row padding.
    std::vector<std::uint8_t> red(static_cast<size_t>(W) * H + 16, guard);
    LvReadPixels(0, 0, W, H, GL_RED, GL_UNSIGNED_BYTE, red.data());
    EXPECT_EQ(red[static_cast<size_t>(W) + W - 1], 255); // (W-1, 1)
    EXPECT_EQ(red[static_cast<size_t>(H - 1) * W], 0);   // (0, H-1): green
    EXPECT_EQ(red[static_cast<size_t>(W) * H], guard);
}
