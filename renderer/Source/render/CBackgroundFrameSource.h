// The frame source a render uses until the project's frame composer draws its layers: every
// frame is the project's background (the colour pass) and no coverage (the alpha pass), which
// is exactly what a project without layers renders.
#pragma once

#include "IFrameSource.h"

class CBackgroundFrameSource : public IFrameSource
{
public:
    // Background colour components 0..255.
    CBackgroundFrameSource(int nRed, int nGreen, int nBlue) : m_nRed(nRed), m_nGreen(nGreen), m_nBlue(nBlue)
    {
    }

    void Prepare(int nWidth, int nHeight) override;
    SFramePictures DrawFrame(const SFramePass& pass) override;

private:
    int m_nRed, m_nGreen, m_nBlue;
};
