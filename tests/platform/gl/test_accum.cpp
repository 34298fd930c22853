/*
 * Checks the accumulation-buffer calls LvAccum, LvClear and LvClearAccum by drawing known
 * pictures, running the operations and comparing the pixels read back with values worked out on
 * the CPU. Each test calls Create first, since the drawing and the buffer selection need a current
 * context and its size. LvReadBuffer chooses the picture that is taken into the accumulation,
 * LvDrawBuffer the one that is drawn into and the one GL_RETURN writes. Most comparisons allow a
 * difference of 1 per channel for rounding.
 */
#include "GLTestImage.h"
#include "support_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace
{

class AccumTest : public GLDrawTest
{
protected:
    // Leaves the given buffer selected for drawing, and several tests rely on that for the
    // GL_RETURN that follows. DrawRect uses the current blending, so the fill replaces the old
    // picture only while blending is off.
    void Fill(GLenum buffer, RGBA colour)
    {
        LvDrawBuffer(buffer);
        DrawRect(0, 0, m_dc.Width(), m_dc.Height(), colour);
    }
};

// Clamps before scaling, as the return into a byte buffer does, and rounds halves up: 0.5 gives
// 127.5 and so 128. Without the clamp, 1.5 would become 383 and wrap to 127 in the byte.
std::uint8_t ToByte(double value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

} // namespace

TEST_F(AccumTest, FourSolidSubFramesReturnTheirMean)
{
    Create(64, 48);
    // The alphas differ as well, so alpha has to be averaged like the other channels. The mean is
    // {122, 83, 121, 81}; red, for instance, is 486 / 4 = 121.5.
    const std::array<RGBA, 4> SUBFRAMES = {RGBA{10, 0, 255, 255}, RGBA{21, 255, 3, 0}, RGBA{200, 77, 128, 60},
                                           RGBA{255, 1, 99, 7}};
    LvClearAccum(0, 0, 0, 0);
    LvClear(GL_ACCUM_BUFFER_BIT);
    for (RGBA colour : SUBFRAMES)
    {
        Fill(GL_BACK, colour);
        // The read buffer is still the initial GL_BACK, the one Fill draws into, so each pass
        // takes the colour just drawn.
        LvAccum(GL_ACCUM, 0.25f);
    }
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT); // the return overwrites, it does not blend
    LvAccum(GL_RETURN, 1.0f);

    RGBA mean{};
    for (int c = 0; c < 4; ++c)
    {
        int sum = 0;
        for (RGBA colour : SUBFRAMES)
            sum += colour[c];
        mean[c] = static_cast<std::uint8_t>(std::lround(sum / 4.0));
    }
    EXPECT_EQ(CompareImages(CTestImage::ReadBack(GL_BACK), CTestImage(64, 48, mean), 1, "accum-solid-mean"),
              "");
}

TEST_F(AccumTest, EightMovingSubFramesMatchTheirCpuAverage)
{
    const int W = 1920, H = 1080;
    Create(W, H);
    LvDrawBuffer(GL_BACK);
    LvReadBuffer(GL_BACK);
    LvClear(GL_ACCUM_BUFFER_BIT);
    std::vector<int> sum(static_cast<size_t>(W) * H * 4, 0);
    for (int s = 0; s < kSceneSubFrames; ++s)
    {
        DrawMovingScene(s, W, H);
        // Read before the accumulation, so the CPU sum and LvAccum see the same sub-frame.
        CTestImage subFrame = CTestImage::ReadBack(GL_BACK);
        for (size_t n = 0; n < sum.size(); ++n)
            sum[n] += subFrame.Bytes()[n];
        LvAccum(GL_ACCUM, 1.0f / kSceneSubFrames);
    }
    LvAccum(GL_RETURN, 1.0f);

    CTestImage average(W, H);
    // Adding half the divisor rounds to nearest in integer arithmetic: a sum of 1020 gives 1024 /
    // 8 = 128, where plain division would give 127.
    for (size_t n = 0; n < sum.size(); ++n)
        average.Bytes()[n] = static_cast<std::uint8_t>((sum[n] + kSceneSubFrames / 2) / kSceneSubFrames);
    // The scene really moves: the average is not any single sub-frame.
    EXPECT_GT(DiffImages(average, CTestImage::ReadBack(GL_FRONT), 1).nPixelsOver, 0);
    EXPECT_EQ(CompareImages(CTestImage::ReadBack(GL_BACK), average, 1, "accum-moving-average"), "");
}

// More sub-frames than are kept aside at once, one of them taken inside a scissor box (added at
// once, box and all) and a read buffer that changes between them: the average still comes out
// within 1 of the exact one.
TEST_F(AccumTest, ManySubFramesWithAScissoredOneMatchTheirCpuAverage)
{
    const int W = 96, H = 64, COUNT = 19;
    Create(W, H);
    LvClear(GL_ACCUM_BUFFER_BIT);
    std::vector<double> sum(static_cast<size_t>(W) * H * 4, 0.0);
    for (int s = 0; s < COUNT; ++s)
    {
        // Drawing and reading switch together, so the scene lands in the buffer it is then taken
        // from. The scissored sub-frame, 11, is odd and comes from the front buffer.
        const GLenum buffer = s % 2 ? GL_FRONT : GL_BACK;
        LvDrawBuffer(buffer);
        LvReadBuffer(buffer);
        DrawMovingScene(s, W, H);
        const CTestImage subFrame = CTestImage::ReadBack(buffer);
        const bool bScissored = s == 11;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    const size_t n = (static_cast<size_t>(y) * W + x) * 4 + c;
                    // The same box as glScissor(10, 5, 40, 25) below, written as exclusive ends:
                    // 10 + 40 = 50 and 5 + 25 = 30. Pixels outside it collect only 18 of the 19
                    // shares.
                    if (!bScissored || (x >= 10 && x < 50 && y >= 5 && y < 30))
                        sum[n] += subFrame.Bytes()[n] / 255.0 / COUNT;
                }
        // Enabled only after the scene is drawn, so the box limits the accumulation and not the
        // picture. It must be off again before the next pass, or that scene's clear and quads
        // would be cut to the box too.
        if (bScissored)
        {
            glEnable(GL_SCISSOR_TEST);
            glScissor(10, 5, 40, 25);
        }
        LvAccum(GL_ACCUM, 1.0f / COUNT);
        glDisable(GL_SCISSOR_TEST);
    }
    LvDrawBuffer(GL_BACK);
    LvAccum(GL_RETURN, 1.0f);

    CTestImage average(W, H);
    for (size_t n = 0; n < sum.size(); ++n)
        average.Bytes()[n] = ToByte(sum[n]);
    EXPECT_EQ(CompareImages(CTestImage::ReadBack(GL_BACK), average, 1, "accum-many-sub-frames"), "");
}

// Every operation, with weights and intermediate values outside 0..1 that a clamping
// emulation would get wrong.
TEST_F(AccumTest, OperationsKeepUnclampedValuesUntilTheReturn)
{
    Create(8, 8);
    // The channels are spread so that one case can meet both sides of a limit: doubled, 200 clamps
    // to 255 while 100 becomes 200; less 0.5, 200 stays positive while 30 falls below zero and
    // returns 0.
    const RGBA COLOUR{200, 100, 30, 160};
    struct Case
    {
        const char* name;
        std::function<void()> ops;
        std::function<double(double)> expected; // channel 0..1 in, 0..1 (unclamped) out
    };
    const Case CASES[] = {
        {"accum-load-half",
         [] {
             LvAccum(GL_LOAD, 0.5f);
             LvAccum(GL_RETURN, 1.0f);
         },
         [](double c) { return c * 0.5; }},
        {"accum-mult-above-one",
         [] {
             LvAccum(GL_LOAD, 1.0f);
             // Holds about 1.57 for the channel of 200, which the halving return brings back to
             // 200. A buffer clamped at 1 would return 128.
             LvAccum(GL_MULT, 2.0f);
             LvAccum(GL_RETURN, 0.5f);
         },
         [](double c) { return c; }},
        {"accum-sum-above-one",
         [] {
             LvAccum(GL_LOAD, 1.0f);
             LvAccum(GL_ACCUM, 1.0f);
             LvAccum(GL_ACCUM, 1.0f);
             // Three copies of 200 add up to about 2.35, and a third of that is 200 again; clamped
             // at 1 it would be 85.
             LvAccum(GL_RETURN, 1.0f / 3.0f);
         },
         [](double c) { return c; }},
        {"accum-add",
         [] {
             LvAccum(GL_LOAD, 1.0f);
             // Adds a constant to every channel without taking a picture: 100 becomes 163.75 and
             // so 164, while 200 passes 255 and is clamped by the return.
             LvAccum(GL_ADD, 0.25f);
             LvAccum(GL_RETURN, 1.0f);
         },
         [](double c) { return c + 0.25; }},
        {"accum-add-negative",
         [] {
             LvAccum(GL_LOAD, 1.0f);
             LvAccum(GL_ADD, -0.5f);
             LvAccum(GL_RETURN, 1.0f);
         },
         [](double c) { return c - 0.5; }},
        {"accum-return-clamps",
         [] {
             LvAccum(GL_LOAD, 1.0f);
             LvAccum(GL_RETURN, 2.0f);
         },
         [](double c) { return 2.0 * c; }},
        {"accum-load-replaces",
         [] {
             LvAccum(GL_ACCUM, 1.0f);
             LvAccum(GL_ACCUM, 1.0f);
             // Must discard the two copies already summed: 200 returns as 50, whereas adding to
             // them would saturate at 255.
             LvAccum(GL_LOAD, 0.25f);
             LvAccum(GL_RETURN, 1.0f);
         },
         [](double c) { return c * 0.25; }},
        {"accum-unknown-op",
         [] {
             LvAccum(GL_LOAD, 1.0f);
             // GL_ONE is a blend factor and names no accumulation operation, so the loaded values
             // must come through unchanged.
             LvAccum(GL_ONE, 5.0f);
             LvAccum(GL_RETURN, 1.0f);
         },
         [](double c) { return c; }},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        LvReadBuffer(GL_BACK);
        // Redrawn for each case because the previous return overwrote the back buffer. The
        // accumulation is emptied as well, which matters to the case that begins with GL_ACCUM
        // instead of GL_LOAD.
        Fill(GL_BACK, COLOUR);
        LvClear(GL_ACCUM_BUFFER_BIT);
        c.ops();
        RGBA expected{};
        for (int k = 0; k < 4; ++k)
            expected[k] = ToByte(c.expected(COLOUR[k] / 255.0));
        EXPECT_EQ(CompareImages(CTestImage::ReadBack(GL_BACK), CTestImage(8, 8, expected), 1, c.name), "");
    }
}

TEST_F(AccumTest, ClearTakesTheAccumulationClearColour)
{
    Create(8, 8);
    LvClearAccum(0.5f, 0.25f, -1.0f, 3.0f);
    glClearColor(0, 1, 0, 1);
    LvDrawBuffer(GL_FRONT);
    // One call clears both kinds of buffer, each with its own clear colour. The first check sees
    // the green in the colour buffer; the second sees the accumulation's values, where -1 returns
    // as 0 and 3 as 255.
    LvClear(GL_ACCUM_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(CTestImage::ReadBack(GL_FRONT).Pixel(3, 3), (RGBA{0, 255, 0, 255}));
    LvAccum(GL_RETURN, 1.0f);
    EXPECT_EQ(CTestImage::ReadBack(GL_FRONT).Pixel(3, 3), (RGBA{128, 64, 0, 255}));
}

// The picture is taken from the read buffer and returned to the draw buffers, like the
// "dual" drawing expects of the colour (front) and alpha (back) pictures.
TEST_F(AccumTest, TakesFromTheReadBufferAndReturnsToTheDrawBuffers)
{
    Create(8, 8);
    Fill(GL_FRONT, {255, 0, 0, 255});
    Fill(GL_BACK, {0, 0, 255, 255});
    LvReadBuffer(GL_FRONT);
    LvAccum(GL_LOAD, 1.0f);
    LvDrawBuffer(GL_BACK);
    LvAccum(GL_RETURN, 0.5f);
    EXPECT_EQ(CTestImage::ReadBack(GL_BACK).Pixel(0, 0), (RGBA{128, 0, 0, 128}));
    EXPECT_EQ(CTestImage::ReadBack(GL_FRONT).Pixel(0, 0), (RGBA{255, 0, 0, 255}));

    // Now takes the {128, 0, 0, 128} returned above; doubled, it passes 1 and clamps to 255, and
    // one return must reach both buffers.
    LvReadBuffer(GL_BACK);
    LvAccum(GL_LOAD, 2.0f);
    LvDrawBuffer(GL_FRONT_AND_BACK);
    LvAccum(GL_RETURN, 1.0f);
    for (GLenum buffer : {GL_FRONT, GL_BACK})
        EXPECT_EQ(CTestImage::ReadBack(buffer).Pixel(7, 7), (RGBA{255, 0, 0, 255}));
}

// Only the scissor box limits the accumulation, and the return honours just the colour
// mask on top: blending, stencil, depth, clip planes, texturing and the caller's matrices
// do not reach it, and none of that state is changed by it.
TEST_F(AccumTest, ScissorAndColourMaskApplyAndCallerStateSurvives)
{
    Create(16, 16);
    Fill(GL_FRONT, {200, 100, 50, 250});
    Fill(GL_BACK, {40, 40, 40, 40});
    LvClear(GL_ACCUM_BUFFER_BIT);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // If texturing reached the return, this texel would multiply every channel to zero.
    const std::uint8_t black[4] = {0, 0, 0, 0};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_NEVER, 1, 0xFF);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_NEVER);
    // Gives -1 for every vertex with w = 1, so the plane would clip away anything drawn through
    // it.
    const GLdouble nowhere[4] = {0.0, 0.0, 0.0, -1.0};
    glClipPlane(GL_CLIP_PLANE2, nowhere);
    glEnable(GL_CLIP_PLANE2);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    glViewport(5, 5, 3, 3);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 7, 0, 9, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, 4, 0);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(2, 2, 4, 4);
    // With green masked, the back buffer must keep its 40 there through both returns.
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);

    LvReadBuffer(GL_FRONT);
    LvDrawBuffer(GL_BACK);
    LvAccum(GL_LOAD, 1.0f);
    LvAccum(GL_RETURN, 1.0f);
    glDisable(GL_SCISSOR_TEST);
    // Outside the box this writes the zeros left by the clear. Inside, red goes from the 200 of
    // the first return to 100; had the GL_ONE, GL_ONE blending applied, it would have saturated
    // instead.
    LvAccum(GL_RETURN, 0.5f);

    // Everywhere the half return; inside the box what was loaded, outside the empty buffer.
    CTestImage expected(16, 16, {0, 40, 0, 0});
    expected.FillRect(2, 2, 6, 6, {100, 40, 25, 125});
    EXPECT_EQ(CompareImages(CTestImage::ReadBack(GL_BACK), expected, 1, "accum-scissor"), "");

    auto integer = [](GLenum pname) {
        GLint value = 0;
        glGetIntegerv(pname, &value);
        return value;
    };
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    // The texture binding and the GL_TEXTURE_2D enable belong to a texture unit, and both were set
    // on unit 0, so the active unit is checked first and then switched.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
    for (GLenum cap : {GL_TEXTURE_2D, GL_BLEND, GL_STENCIL_TEST, GL_DEPTH_TEST, GL_CLIP_PLANE2})
        EXPECT_TRUE(glIsEnabled(cap)) << cap;
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE);
    EXPECT_EQ(integer(GL_STENCIL_FUNC), GL_NEVER);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_NEVER);
    EXPECT_EQ(integer(GL_CLAMP_VERTEX_COLOR), GL_TRUE);
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    // The drawable's buffers are framebuffer attachments, the front being 0 and the back 1, so
    // these are the GL names of the selections made above.
    EXPECT_EQ(integer(GL_DRAW_BUFFER), GL_COLOR_ATTACHMENT1);
    EXPECT_EQ(integer(GL_READ_BUFFER), GL_COLOR_ATTACHMENT0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{5, 5, 3, 3}));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[1], GL_FALSE);
    GLfloat colour[4], projection[16], modelview[16];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[2], 0.3f);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // glOrtho puts 2 / (right - left) in the first element, here 2 / 7.
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 7.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // Matrices are stored column by column, so element 13 is the y translation.
    EXPECT_FLOAT_EQ(modelview[13], 4.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &texture);
}
