/*
 * Converts between graph data (frames, values) and pane pixels, chooses the grid lines of both
 * axes and keeps the scroll position. The pane size and the shown graph come in first, zoom levels
 * become steps and scales, and the layout pass then derives the origin, spans and lines. The
 * conversions read that shared state, so their results hold for the last layout. A scroll or page
 * along the frame axis moves the first frame without rebuilding the frame lines, so a new layout
 * pass must follow.
 */
#include "CGraphLayout.h"

#include "LvGraphProperties.h"

#include <algorithm>

const int CGraphLayout::FRAME_STEP[kZoomLevels] = {1, 5, 10, 20, 50, 100, 200};
const float CGraphLayout::SCALE_X[kZoomLevels] = {22.0f, 4.4f, 2.2f, 1.1f, 0.55f, 0.275f, 0.11f};
const int CGraphLayout::VAL_STEP[kZoomLevels] = {1, 5, 10, 20, 50, 100, 200};
const float CGraphLayout::SCALE_Y[kZoomLevels] = {13.0f, 2.6f, 1.3f, 0.65f, 0.325f, 0.1625f, 0.065f};

namespace
{
// Truncation toward zero of a float, without a detour through double.
int Trunc(float v)
{
    return static_cast<int>(v);
}

// Integer division drops toward zero, so with step 10 the value 37 becomes 30 and -37 becomes -30.
// A step of zero or less leaves the value as it is.
int RoundToStep(int value, int step)
{
    return step > 0 ? value / step * step : value;
}

int ClampLevel(int level)
{
    return std::clamp(level, 0, CGraphLayout::kZoomLevels - 1);
}
} // namespace

void CGraphLayout::SetPaneSize(int width, int height)
{
    m_nPaneWidth = width;
    m_nPaneHeight = height;
    UpdatePlotSize();
}

void CGraphLayout::UpdatePlotSize()
{
    // The frame bar keeps its row even while hidden (over life): the pane does not jump.
    m_nWidth = m_nPaneWidth - (m_bVScrollShown ? kBarSize : 0);
    m_nHeight = m_nPaneHeight - kBarSize;
}

void CGraphLayout::SetShown(int code, bool bHasKeys)
{
    m_nCode = code;
    m_bHasKeys = bHasKeys;
    // Mode -1 stands for no keys; the value axis then gets no lines.
    m_nGraphMode = bHasKeys ? Lv_GraphModeOf(code) : -1;
    m_nMaxValue = AxisTopOf(code);
}

int CGraphLayout::AxisTopOf(int code)
{
    const SLvGraphColumns* g = Lv_GetGraphColumns(code);
    // A code without graph columns falls back to an axis top of 3000.
    return g != nullptr ? g->nAxisTop : 3000;
}

bool CGraphLayout::IsSigned() const
{
    const SLvGraphColumns* g = Lv_GetGraphColumns(m_nCode);
    return g != nullptr && g->bSigned;
}

int CGraphLayout::FrameToX(int frame) const
{
    return Trunc(static_cast<float>(frame - m_nFirstFrame) * m_fXZoom) + kLeftMargin;
}

int CGraphLayout::XToFrame(int x) const
{
    // Truncation also maps pixels less than one frame left of the margin to the first frame.
    return Trunc(static_cast<float>(x - kLeftMargin) / m_fXZoom) + m_nFirstFrame;
}

int CGraphLayout::PosToX(float pos) const
{
    return Trunc(static_cast<float>(m_nWidth - 40) * pos) + kLeftMargin;
}

float CGraphLayout::XToPos(int x) const
{
    // A pane narrower than the two margins still maps: its plot counts as one pixel wide.
    const int span = std::max(1, m_nWidth - 40);
    return static_cast<float>(x - kLeftMargin) / static_cast<float>(span);
}

int CGraphLayout::ValueToY(int value) const
{
    // Pixel rows grow downwards, so larger values are subtracted from the origin. With first value
    // 100 and scale 1.3, value 200 lies 130 pixels above it.
    return m_nOriginY - Trunc(static_cast<float>(value - m_nFirstValue) * m_fYZoom);
}

float CGraphLayout::YToValue(int y, float sf) const
{
    return static_cast<float>(m_nOriginY - y) / (sf * m_fYZoom) + static_cast<float>(m_nFirstValue) / sf;
}

int CGraphLayout::SliderValueToY(float value, int offset, float ptScale) const
{
    // Each unit of offset lifts the point by 15 axis units, added after the value is divided by
    // its scale. YToSliderValue takes no offset, so its result still contains that lift.
    return m_nOriginY -
           Trunc((value / ptScale + static_cast<float>(offset * 15) - static_cast<float>(m_nFirstValue)) *
                 m_fYZoom);
}

float CGraphLayout::YToSliderValue(int y, float ptScale) const
{
    return static_cast<float>(Trunc(static_cast<float>(m_nOriginY - y) / m_fYZoom) + m_nFirstValue) * ptScale;
}

void CGraphLayout::ZoomToSliderLevel()
{
    // A second call must not save the slider scale over the normal one, or the way back would be
    // lost.
    if (m_bSliderZoom)
        return;
    m_nSavedValueStep = m_nValueStep;
    m_fSavedYZoom = m_fYZoom;
    m_nValueStep = 10;
    m_fYZoom = 1.3f;
    m_bSliderZoom = true;
}

void CGraphLayout::ZoomToNormalLevel()
{
    if (!m_bSliderZoom)
        return;
    m_nValueStep = m_nSavedValueStep;
    m_fYZoom = m_fSavedYZoom;
    m_bSliderZoom = false;
}

void CGraphLayout::AfterZoom()
{
    m_nXZoomLevel = ClampLevel(m_nXZoomLevel);
    m_nYZoomLevel = ClampLevel(m_nYZoomLevel);
    m_nFrameStep = FRAME_STEP[m_nXZoomLevel];
    m_fXZoom = SCALE_X[m_nXZoomLevel];
    m_nValueStep = VAL_STEP[m_nYZoomLevel];
    m_fYZoom = SCALE_Y[m_nYZoomLevel];
    // The first value must sit on the new step for the lines to fall on round values: 130 becomes
    // 100 at step 50.
    m_nFirstValue = RoundToStep(m_nFirstValue, m_nValueStep);
}

void CGraphLayout::ComputeValueAxis()
{
    m_bValueAxisReset = false;
    m_arrValueLines.clear();
    // Happens when the newly shown graph has a lower top than the one scrolled before.
    if (m_nFirstValue > m_nMaxValue)
    {
        m_nFirstValue = 0;
        m_bValueAxisReset = true;
    }
    m_nTopValue = m_nMaxValue;
    if (m_nGraphMode == kGraphModeValue || m_nGraphMode == kGraphModeSlider)
    {
        for (int v = m_nFirstValue; v <= m_nMaxValue && m_nValueStep > 0; v += m_nValueStep)
        {
            m_arrValueLines.push_back(v);
            if (ValueToY(v) < 0)
            {
                m_nTopValue = v - m_nValueStep;
                break;
            }
        }
    }
    else if (m_nGraphMode == kGraphModeLife)
    {
        for (int n = 0; n <= 200; n += 20)
        {
            m_arrValueLines.push_back(n);
            // The line numbered n is tested at axis value n / 2, so 200 belongs to value 100.
            if (ValueToY(n / 2) < 0)
                break;
        }
    }
}

bool CGraphLayout::ComputeLayout()
{
    const int oldSpan = m_nFrameSpan;
    UpdatePlotSize();
    m_nOriginY = m_nHeight - kBottomMargin;
    m_nGraphMode = m_bHasKeys ? Lv_GraphModeOf(m_nCode) : -1;
    m_nMaxValue = AxisTopOf(m_nCode);
    m_arrFrameLines.clear();
    if (m_nGraphMode == kGraphModeLife)
    {
        for (int n = 0; n <= 100; n += 10)
        {
            m_arrFrameLines.push_back(n);
            if (PosToX(static_cast<float>(n) / 100.0f) > m_nWidth)
                break;
        }
    }
    else if (m_nFrameStep > 0)
    {
        m_nLabelY = m_nHeight - 3;
        int f = m_nFirstFrame;
        for (;; f += m_nFrameStep)
        {
            m_arrFrameLines.push_back(f);
            if (FrameToX(f) > m_nWidth)
                break;
        }
        // The loop ends on the first line past the right edge, so one step is taken off to get the
        // span that fits. Life mode skips this and keeps the old span.
        m_nFrameSpan = f - m_nFirstFrame - m_nFrameStep;
        // The scroll range grows here and never shrinks.
        m_nMaxFrame = std::max(m_nMaxFrame, f - m_nFrameStep);
    }
    ComputeValueAxis();
    return m_nFrameSpan != oldSpan;
}

SGraphBar CGraphLayout::FrameBar() const
{
    SGraphBar bar;
    bar.nMin = 0;
    bar.nMax = m_nMaxFrame;
    bar.nValue = m_nFirstFrame;
    bar.nPage = m_nFrameSpan;
    bar.bShown = m_bHScrollShown;
    return bar;
}

SGraphBar CGraphLayout::ValueBar() const
{
    const int lower = GetLowerValue();
    const int span = m_nTopValue - m_nFirstValue;
    SGraphBar bar;
    // Inverted: the bar's top shows the highest values.
    bar.nMin = lower + span;
    bar.nMax = m_nMaxValue;
    // With lower 0, top 100 and span 40, first value 0 gives 100, the bar's bottom end, and first
    // value 60 gives 40, its top end.
    bar.nValue = lower + m_nMaxValue - m_nFirstValue;
    bar.nPage = span;
    bar.bShown = m_bVScrollShown;
    return bar;
}

CGraphLayout::EBarUpdate CGraphLayout::OnHScroll(long part, long value)
{
    switch (part)
    {
    case kPartUp:
        m_nFirstFrame = std::max(0, m_nFirstFrame - m_nFrameStep);
        break;
    case kPartDown:
        m_nFirstFrame += m_nFrameStep;
        // Stepping past the end extends the range by one step, so the whole bar needs updating and
        // not just its value.
        if (m_nFirstFrame > m_nMaxFrame - m_nFrameSpan)
        {
            m_nMaxFrame += m_nFrameStep;
            return EBarUpdate::kAll;
        }
        break;
    case kPartPageUp:
        m_nFirstFrame = std::max(0, m_nFirstFrame - m_nFrameSpan);
        break;
    case kPartPageDown:
        m_nFirstFrame += m_nFrameSpan;
        break;
    case kPartThumb:
        if (m_nFrameStep > 0)
            m_nFirstFrame = static_cast<int>(value / m_nFrameStep) * m_nFrameStep;
        return EBarUpdate::kNone;
    default:
        return EBarUpdate::kNone;
    }
    return EBarUpdate::kValue;
}

bool CGraphLayout::OnVScroll(long part, long value)
{
    const int lower = GetLowerValue();
    const int span = m_nTopValue - m_nFirstValue;
    switch (part)
    {
    case kPartUp:
        if (m_nTopValue < m_nMaxValue)
            m_nFirstValue += m_nValueStep;
        break;
    case kPartDown:
        m_nFirstValue = std::max(lower, m_nFirstValue - m_nValueStep);
        break;
    case kPartPageUp:
        m_nFirstValue = std::min(m_nMaxValue - span, m_nFirstValue + span);
        break;
    case kPartPageDown:
        m_nFirstValue = std::max(lower, m_nFirstValue - span);
        break;
    case kPartThumb:
        if (m_nValueStep > 0)
        {
            // Undoes the inversion in ValueBar: with lower 0, top 100 and step 10, a thumb at 73
            // snaps to 70 and gives first value 30.
            const int v = lower + m_nMaxValue - static_cast<int>(value / m_nValueStep) * m_nValueStep;
            m_nFirstValue = std::max(lower, RoundToStep(v, m_nValueStep));
        }
        ComputeValueAxis();
        return false;
    default:
        return false;
    }
    ComputeValueAxis();
    return true;
}

bool CGraphLayout::UpdateVScroll(bool bBringFirstKey, int firstKeyValue)
{
    // The top value must be current before the span is taken from it below.
    ComputeValueAxis();
    m_bVScrollShown = (m_nGraphMode == kGraphModeValue || m_nGraphMode == kGraphModeSlider) && m_bHasKeys;
    const int lower = GetLowerValue();
    const bool bBring = bBringFirstKey && m_bVScrollShown;
    if (bBring)
    {
        const int v = firstKeyValue;
        const int span = m_nTopValue - m_nFirstValue;
        const int oldFirst = m_nFirstValue;
        bool bChanged = false;
        if (v >= m_nTopValue)
        {
            // Puts the key near the top of the view. With span 200, step 10 and key 305, this
            // gives 115, rounded to 110, so the view runs to 310.
            m_nFirstValue = std::max(lower, v - span + m_nValueStep);
            bChanged = true;
        }
        else if (v <= m_nFirstValue)
        {
            m_nFirstValue = std::max(lower, v - m_nValueStep);
            bChanged = true;
        }
        if (bChanged)
        {
            m_nFirstValue = RoundToStep(m_nFirstValue, m_nValueStep);
            // The top moves along with the first value, so the span tested next stays the same.
            m_nTopValue += m_nFirstValue - oldFirst;
        }
    }
    if (m_nTopValue - m_nFirstValue >= m_nMaxValue)
        m_bVScrollShown = false;
    bool bRedraw = bBring;
    if (m_nFirstValue < lower)
    {
        m_nFirstValue = lower;
        bRedraw = true;
    }
    // The plot width depends on whether the bar is shown, which is settled only by now.
    UpdatePlotSize();
    ComputeValueAxis();
    return bRedraw;
}

bool CGraphLayout::PageToFrame(int currentFrame)
{
    if (m_nGraphMode == kGraphModeLife || m_nFrameStep <= 0)
        return false;
    if (KeyFrameToX(currentFrame) < m_nWidth)
        return false;
    // Moves by whole steps so the grid keeps its alignment: from frame 0 with step 10, current
    // frame 57 gives first frame 50.
    m_nFirstFrame += m_nFrameStep * ((currentFrame - m_nFirstFrame) / m_nFrameStep);
    return true;
}
