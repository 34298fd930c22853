#pragma once
// A test with its own display-less context of a chosen size, pixel projection set.
#include "COpenGLDC.h"
#include "support_gl.h"

#include <gtest/gtest.h>

class GLDrawTest : public ::testing::Test
{
protected:
    void Create(int width, int height)
    {
        ForgetDisplays();
        ASSERT_EQ(m_dc.CreateGLDC(width, height), 1) << m_dc.LastError();
        PixelProjection(width, height);
    }
    COpenGLDC m_dc;
};
