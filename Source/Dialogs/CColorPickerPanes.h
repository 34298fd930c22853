// The colour picker panes of the colour tab: the hue/saturation field ("hswn"), the value bar
// ("vwnd") and the swatch ("rgbw"). The field and the bar hold the picker's colour; a press and
// drag in them changes it live, and the release writes it into the selected stop once.
#pragma once

#include <vector>

#include "CMouseTracker.h"
#include "LControls.h"
#include "LPane.h"

class CColorsTab;

// A bitmap pane that tracks a press from the mouse events: the press, every move to a new
// point while the button is held, the release.
class CPickerTrackPane : public LPane
{
public:
    CPickerTrackPane(const SPaneSpec& spec, LView* super);

    virtual void MouseDown(QPoint pt) = 0;
    virtual void MouseDrag(QPoint pt) = 0;
    virtual void MouseUp() = 0;
    // The pixels built for the pane's size at the first drawing.
    virtual void BuildBitmap() = 0;

    void ClickSelf(const SMouseDownEvent& event) override;
    bool HandleWidgetEvent(QEvent* event) override;
    void Redraw();

    CColorsTab* m_pOwner = nullptr;
    std::vector<unsigned char> m_arrPixels;
    bool m_bNeedsBuild = true;
    bool m_bDragging = false;
    int m_nWidth = 0;
    int m_nHeight = 0;

protected:
    void BuildIfNeeded();

private:
    bool m_bTracking = false;
    QPoint m_ptLast;
};

class CHSBitmapWnd : public CPickerTrackPane
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("HSwn");

    explicit CHSBitmapWnd(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    void MouseDown(QPoint pt) override;
    void MouseDrag(QPoint pt) override;
    void MouseUp() override;
    void BuildBitmap() override;
    void RecalcHueSat(QPoint pt);
    void DrawSelf(QPainter& painter) override;

    int m_nHue = 0;
    int m_nSat = 0;
};

class CVBitmapWnd : public CPickerTrackPane
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("Vwnd");

    explicit CVBitmapWnd(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    void MouseDown(QPoint pt) override;
    void MouseDrag(QPoint pt) override;
    void MouseUp() override;
    void BuildBitmap() override;
    void RecalcVal(int y);
    void DrawSelf(QPainter& painter) override;

    int m_nValue = 0;
    CWinMouseTrackerAtt m_Tracker;
};

class CRGBWnd : public LPane
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("RGBw");

    explicit CRGBWnd(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    void DrawSelf(QPainter& painter) override;

    RGBColor m_Color;
};
