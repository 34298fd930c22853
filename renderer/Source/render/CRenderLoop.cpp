#include "CRenderLoop.h"

#include "CFrameComposer.h"

#include <algorithm>

namespace
{
// The spin controls count frames from 1 and wrap above this.
constexpr int kSpinWrap = 65536;

int SpinFrame(int nFrame)
{
    int nValue = nFrame + 1;
    if (nValue <= 0)
        nValue = 1;
    else if (nValue > kSpinWrap)
        nValue -= kSpinWrap;
    return nValue - 1;
}
} // namespace

void RenderFrameRange(int& nFirst, int& nLast)
{
    nFirst = SpinFrame(nFirst);
    nLast = std::max(SpinFrame(nLast), nFirst);
}

CRenderLoop::CRenderLoop(const SRenderLoopSpec& spec, IFrameSource& source, IFrameSink& sink)
    : m_spec(spec), m_source(source), m_sink(sink)
{
    // Every buffer is made once for the whole render.
    m_nPixels = size_t(spec.nWidth) * size_t(spec.nHeight);
    m_arrOutput.resize(m_nPixels * 4);
    if (spec.bSaveAlpha)
        m_arrAlpha.resize(m_nPixels);
    if (spec.bFields)
    {
        m_arrField.resize(m_nPixels * 4);
        if (spec.bSaveAlpha)
            m_arrFieldAlpha.resize(m_nPixels);
    }
}

void CRenderLoop::ReadPicture(GLenum eBuffer, bool bAlpha, uint8_t* pTarget)
{
    // The read covers the stage exactly: the drawable is the stage's size, and only the
    // line-adjust offsets move the rectangle (what they move past the edge reads as zero).
    const GLint x0 = std::max(0, m_spec.nReadOffsetX);
    const GLint y0 = std::max(0, m_spec.nReadOffsetY);
    LvReadBuffer(eBuffer);
    LvReadPixels(x0, y0, m_spec.nWidth, m_spec.nHeight, bAlpha ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, pTarget);
}

void CRenderLoop::DrawField(int nFrame, bool bSecondField, bool& bFirstCall)
{
    SFramePass pass;
    pass.nFrame = nFrame;
    pass.bBeforeStart = nFrame < m_spec.nFirst;
    pass.bFields = m_spec.bFields;
    pass.bSecondField = bSecondField;
    // Regular blur draws the alpha streak right after the colour one, so one call makes both.
    const bool bBoth = m_spec.bSaveAlpha && m_spec.bMotionBlur && !m_spec.bHQBlur;
    const bool bIntoField = m_spec.bFields && !bSecondField;
    uint8_t* pColour = bIntoField ? m_arrField.data() : m_arrOutput.data();
    uint8_t* pAlpha = bIntoField ? m_arrFieldAlpha.data() : m_arrAlpha.data();

    for (int nCall = 0; nCall < (m_spec.bSaveAlpha && !bBoth ? 2 : 1); ++nCall)
    {
        pass.bFirstCall = bFirstCall;
        pass.bAlphaPass = nCall == 1;
        pass.bBothPictures = bBoth;
        const SFramePictures pictures = m_source.DrawFrame(pass);
        bFirstCall = false;
        if (pass.bBeforeStart)
            continue;
        if (!pass.bAlphaPass)
            ReadPicture(pictures.eColour, false, pColour);
        if (m_spec.bSaveAlpha && (pass.bAlphaPass || bBoth))
            ReadPicture(pictures.eAlpha, true, pAlpha);
    }
}

SRenderLoopResult CRenderLoop::Run(const Progress& progress, const Cancelled& cancelled)
{
    SRenderLoopResult result;
    m_source.Prepare(m_spec.nWidth, m_spec.nHeight);
    const int nTotal = m_spec.nLast - m_spec.nFirst + 1;
    bool bFirstCall = true;

    // The project is always stepped from frame 0, so a range alone draws what the same frames
    // of a longer range draw.
    for (int nFrame = 0; nFrame <= m_spec.nLast; ++nFrame)
    {
        DrawField(nFrame, false, bFirstCall);
        if (m_spec.bFields)
            DrawField(nFrame, true, bFirstCall);
        if (nFrame < m_spec.nFirst)
            continue;

        if (m_spec.bFields)
        {
            CFrameComposer::InterleaveField(m_arrOutput.data(), m_arrField.data(), m_spec.nWidth, m_spec.nHeight,
                                            4, m_spec.bUpperFirst);
            if (m_spec.bSaveAlpha)
                CFrameComposer::InterleaveField(m_arrAlpha.data(), m_arrFieldAlpha.data(), m_spec.nWidth,
                                                m_spec.nHeight, 1, m_spec.bUpperFirst);
        }
        if (m_spec.bSaveAlpha)
            CFrameComposer::CombineAlpha(m_arrOutput.data(), m_arrAlpha.data(), m_nPixels, m_spec.bKeepBlack);
        else
            CFrameComposer::SetOpaque(m_arrOutput.data(), m_nPixels);

        m_sink.WriteFrame(lvmedia::RgbaView::BottomUp(m_arrOutput.data(), m_spec.nWidth, m_spec.nHeight),
                          nFrame + 1);
        ++result.nFramesWritten;
        if (progress)
            progress(result.nFramesWritten, nTotal);
        if (cancelled && cancelled() && nFrame < m_spec.nLast)
        {
            result.bCancelled = true;
            result.nCancelFrame = nFrame + 1;
            break;
        }
    }
    return result;
}
