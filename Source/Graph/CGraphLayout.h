// The graph editor's axes without a widget: the zoom tables, the transforms between frames,
// life positions, values and pixels, the scroll rules of both bars and the grid the next
// drawing will show. All arithmetic is single-precision float truncated toward zero: keys are
// placed by it, and double precision lands a pixel or a frame off (22 / 2.2f is 10 in float,
// 9 in double).
#pragma once

#include <vector>

// What a scroll bar should show after a change.
struct SGraphBar
{
    int nMin = 0;
    int nMax = 0;
    int nValue = 0;
    int nPage = 0;
    bool bShown = true;
};

class CGraphLayout
{
public:
    static constexpr int kZoomLevels = 7;
    static const int FRAME_STEP[kZoomLevels];
    static const float SCALE_X[kZoomLevels];
    static const int VAL_STEP[kZoomLevels];
    static const float SCALE_Y[kZoomLevels];

    // Left margin of the value labels and bottom margin of the frame labels.
    static constexpr int kLeftMargin = 30;
    static constexpr int kBottomMargin = 18;
    // Room a scroll bar takes from the plot.
    static constexpr int kBarSize = 16;

    // Scroll bar part codes.
    static constexpr long kPartUp = 20;
    static constexpr long kPartDown = 21;
    static constexpr long kPartPageUp = 22;
    static constexpr long kPartPageDown = 23;
    static constexpr long kPartThumb = 129;

    // What a scroll leaves the frame bar to do.
    enum class EBarUpdate
    {
        kNone,
        kValue,
        kAll
    };

    // The pane's whole size: the plot is what the scroll bars leave of it.
    void SetPaneSize(int width, int height);
    int GetPaneWidth() const { return m_nPaneWidth; }

    // The shown property: its code and whether a key array is selected.
    void SetShown(int code, bool bHasKeys);
    int GetShownCode() const { return m_nCode; }
    bool HasKeys() const { return m_bHasKeys; }
    bool IsSigned() const;
    int GetLowerValue() const { return IsSigned() ? -m_nMaxValue : 0; }
    // Top of the value axis of a code, in display units.
    static int AxisTopOf(int code);

    int FrameToX(int frame) const;
    int XToFrame(int x) const;
    int PosToX(float pos) const;
    float XToPos(int x) const;
    int ValueToY(int value) const;
    float YToValue(int y, float sf) const;
    int SliderValueToY(float value, int offset, float ptScale) const;
    float YToSliderValue(int y, float ptScale) const;
    // x of a 0-based key frame, the current frame or a play range end: 1-based on the axis,
    // except that frame 0 stands at the axis start.
    int KeyFrameToX(int frame) const { return FrameToX(frame != 0 ? frame + 1 : 0); }

    void ZoomToSliderLevel();
    void ZoomToNormalLevel();
    // Steps and zooms from m_nXZoomLevel and m_nYZoomLevel.
    void AfterZoom();

    // The grid the next drawing shows; updates m_nOriginY, m_nGraphMode, m_nMaxValue,
    // m_nTopValue, m_nFrameSpan, m_nMaxFrame and m_nLabelY. Returns whether the frame span
    // changed (the frame bar then needs setting).
    bool ComputeLayout();
    const std::vector<int>& GetFrameLines() const { return m_arrFrameLines; }
    const std::vector<int>& GetValueLines() const { return m_arrValueLines; }
    // True when ComputeLayout had to put the value axis back to 0.
    bool ValueAxisWasReset() const { return m_bValueAxisReset; }

    SGraphBar FrameBar() const;
    SGraphBar ValueBar() const;

    EBarUpdate OnHScroll(long part, long value);
    // Returns whether the bar's value is to be set.
    bool OnVScroll(long part, long value);
    // firstKeyValue: the first key in display units, used when bBringFirstKey is set.
    // Returns whether a redraw is due.
    bool UpdateVScroll(bool bBringFirstKey, int firstKeyValue);
    // Pages the frame axis so that the current frame stays in view; returns whether it moved.
    bool PageToFrame(int currentFrame);

    int m_nFirstValue = 0;
    int m_nFirstFrame = 0;
    int m_nFrameStep = 10;
    int m_nValueStep = 10;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nOriginY = -kBottomMargin;
    int m_nGraphMode = 0;
    int m_nMaxValue = 3000;
    int m_nSavedValueStep = 10;
    int m_nTopValue = 0;
    int m_nLabelY = -3;
    int m_nFrameSpan = 0;
    int m_nMaxFrame = 1000;
    int m_nYZoomLevel = 2;
    int m_nXZoomLevel = 2;
    float m_fYZoom = 1.3f;
    float m_fXZoom = 2.2f;
    float m_fSavedYZoom = 1.3f;
    bool m_bSliderZoom = false;
    bool m_bVScrollShown = true;
    bool m_bHScrollShown = true;

private:
    void UpdatePlotSize();
    void ComputeValueAxis();

    int m_nPaneWidth = 0;
    int m_nPaneHeight = 0;
    int m_nCode = -1;
    bool m_bHasKeys = false;
    bool m_bValueAxisReset = false;
    std::vector<int> m_arrFrameLines;
    std::vector<int> m_arrValueLines;
};
