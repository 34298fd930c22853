/*
 * Sets up an off-screen picture and judges its pixels. A test draws after SetUp, calls Grab to
 * copy the front buffer into m_image, then asks Stage for pixels, which come from that copy and
 * not from the live buffer. The colour checks return assertion results whose messages spell out
 * the colours involved.
 */
#include "support_scene_gl.h"

#include <algorithm>
#include <cstdlib>

void SceneGLTest::SetUp()
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_EQ(m_dc.CreateGLDC(kWidth, kHeight), 1) << m_dc.LastError();
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The half-pixel shift puts whole coordinates on pixel centres: x = 0 lies half a unit inside
    // the left edge at -0.5. Bottom and top are swapped so that y grows downward.
    glOrtho(-0.5, kWidth - 0.5, kHeight - 0.5, -0.5, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    Clear();
}

void SceneGLTest::Clear(RGBA background)
{
    LvDrawBuffer(GL_FRONT);
    glClearColor(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
}

void SceneGLTest::Grab()
{
    glFinish();
    m_image = CTestImage::ReadBack(GL_FRONT);
}

RGBA SceneGLTest::Stage(int x, int y) const
{
    // The image counts rows from the bottom, so stage row 0 is image row 199.
    return m_image.Pixel(x, kHeight - 1 - y);
}

testing::AssertionResult NearColor(RGBA actual, RGBA expected, int tolerance)
{
    for (int c = 0; c < 3; ++c)
    {
        if (std::abs(actual[c] - expected[c]) > tolerance)
            return testing::AssertionFailure() << Describe(actual) << " is not near " << Describe(expected);
    }
    return testing::AssertionSuccess();
}

int Brightness(RGBA pixel)
{
    return std::max({pixel[0], pixel[1], pixel[2]});
}

std::string Describe(RGBA pixel)
{
    return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ")";
}

testing::AssertionResult BlendedToward(RGBA actual, RGBA background, RGBA colour, int tolerance)
{
    int widest = 0;
    for (int c = 1; c < 3; ++c)
    {
        // The channel with the largest difference gives the least rounding error in the coverage;
        // a tie keeps the earlier channel.
        if (std::abs(colour[c] - background[c]) > std::abs(colour[widest] - background[widest]))
            widest = c;
    }
    const int span = colour[widest] - background[widest];
    if (span == 0)
        return NearColor(actual, colour, tolerance);
    // Background 0, colour 200 and pixel 120 give coverage 0.6. The other channels must then fit
    // the same 0.6 blend.
    const double coverage = static_cast<double>(actual[widest] - background[widest]) / span;
    if (coverage < 0.5 || coverage > 1.05)
        return testing::AssertionFailure() << Describe(actual) << " is not " << Describe(colour) << " over "
                                           << Describe(background) << " (coverage " << coverage << ")";
    for (int c = 0; c < 3; ++c)
    {
        const double blend = background[c] + coverage * (colour[c] - background[c]);
        if (std::abs(actual[c] - blend) > tolerance)
            return testing::AssertionFailure() << Describe(actual) << " is not " << Describe(colour) << " over "
                                               << Describe(background) << " (coverage " << coverage << ")";
    }
    return testing::AssertionSuccess();
}
