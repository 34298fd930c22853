// Header only: benchmarks link the support sources without GoogleTest.
// A display-less GL context for pictures of scene objects, with the stage's projection: y
// grows downward and whole stage coordinates fall on pixel centres, so a one-pixel line
// between whole coordinates lights exactly one row or column.
#pragma once

#include "COpenGLDC.h"
#include "GLTestImage.h"
#include "LvGL.h"
#include "support_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

class SceneGLTest : public SceneTest
{
protected:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 200;

    void SetUp() override;
    // Clears to the background and leaves the model-view matrix as the identity.
    void Clear(RGBA background = {0, 0, 0, 255});
    // Reads the picture back; Stage gives the pixel at stage (x, y).
    void Grab();
    RGBA Stage(int x, int y) const;

    COpenGLDC m_dc;
    CTestImage m_image;
};

// The pixel has about this colour: each channel within tolerance.
testing::AssertionResult NearColor(RGBA actual, RGBA expected, int tolerance);
// Smoothed lines cover some pixels only in part: the pixel is the colour blended over the
// background with at least half coverage (each channel within tolerance of that blend).
testing::AssertionResult BlendedToward(RGBA actual, RGBA background, RGBA colour, int tolerance);
// Brightest channel of the pixel.
int Brightness(RGBA pixel);
std::string Describe(RGBA pixel);

inline void SceneGLTest::SetUp()
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_EQ(m_dc.CreateGLDC(kWidth, kHeight), 1) << m_dc.LastError();
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.5, kWidth - 0.5, kHeight - 0.5, -0.5, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    Clear();
}

inline void SceneGLTest::Clear(RGBA background)
{
    LvDrawBuffer(GL_FRONT);
    glClearColor(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
}

inline void SceneGLTest::Grab()
{
    glFinish();
    m_image = CTestImage::ReadBack(GL_FRONT);
}

inline RGBA SceneGLTest::Stage(int x, int y) const
{
    return m_image.Pixel(x, kHeight - 1 - y);
}

inline testing::AssertionResult NearColor(RGBA actual, RGBA expected, int tolerance)
{
    for (int c = 0; c < 3; ++c)
    {
        if (std::abs(actual[c] - expected[c]) > tolerance)
            return testing::AssertionFailure() << Describe(actual) << " is not near " << Describe(expected);
    }
    return testing::AssertionSuccess();
}

inline int Brightness(RGBA pixel)
{
    return std::max({pixel[0], pixel[1], pixel[2]});
}

inline std::string Describe(RGBA pixel)
{
    return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " +
           std::to_string(pixel[2]) + ")";
}

inline testing::AssertionResult BlendedToward(RGBA actual, RGBA background, RGBA colour, int tolerance)
{
    int widest = 0;
    for (int c = 1; c < 3; ++c)
    {
        if (std::abs(colour[c] - background[c]) > std::abs(colour[widest] - background[widest]))
            widest = c;
    }
    const int span = colour[widest] - background[widest];
    if (span == 0)
        return NearColor(actual, colour, tolerance);
    const double coverage = static_cast<double>(actual[widest] - background[widest]) / span;
    if (coverage < 0.5 || coverage > 1.05)
        return testing::AssertionFailure() << Describe(actual) << " is not " << Describe(colour) << " over "
                                           << Describe(background) << " (coverage " << coverage << ")";
    for (int c = 0; c < 3; ++c)
    {
        const double blend = background[c] + coverage * (colour[c] - background[c]);
        if (std::abs(actual[c] - blend) > tolerance)
            return testing::AssertionFailure()
                   << Describe(actual) << " is not " << Describe(colour) << " over " << Describe(background)
                   << " (coverage " << coverage << ")";
    }
    return testing::AssertionSuccess();
}
