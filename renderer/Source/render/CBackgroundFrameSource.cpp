/*
 * Clears buffers in place of drawing a scene, the front one to the background colour and the back
 * one to zero, and tells the caller which of them hold a picture.
 */
#include "CBackgroundFrameSource.h"

void CBackgroundFrameSource::Prepare(int nWidth, int nHeight)
{
    glViewport(0, 0, nWidth, nHeight);
}

SFramePictures CBackgroundFrameSource::DrawFrame(const SFramePass& pass)
{
    SFramePictures pictures;
    if (pass.bBeforeStart)
        return pictures;
    if (!pass.bAlphaPass)
    {
        // The background's alpha is 0: the alpha channel comes only from the alpha picture.
        LvDrawBuffer(GL_FRONT);
        glClearColor(float(m_nRed) / 255.0f, float(m_nGreen) / 255.0f, float(m_nBlue) / 255.0f, 0.0f);
        LvClear(GL_COLOR_BUFFER_BIT);
        pictures.eColour = GL_FRONT;
    }
    // With bBothPictures one call fills both buffers; an alpha pass leaves the front buffer
    // untouched.
    if (pass.bAlphaPass || pass.bBothPictures)
    {
        LvDrawBuffer(GL_BACK);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        LvClear(GL_COLOR_BUFFER_BIT);
        pictures.eAlpha = GL_BACK;
    }
    glFinish();
    return pictures;
}
