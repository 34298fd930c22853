// A display-less GL context for pictures of scene objects, with the stage's projection: y
// grows downward and whole stage coordinates fall on pixel centres, so a one-pixel line
// between whole coordinates lights exactly one row or column.
#pragma once

#include "COpenGLDC.h"
#include "GLTestImage.h"
#include "LvGL.h"
#include "support_scene.h"

#include <gtest/gtest.h>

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
