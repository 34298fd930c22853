// The colour picker panes of the colour tab: the hue/saturation field ("hswn"), the value bar
// ("vwnd") and the swatch ("rgbw"). The field and the bar hold the picker's colour; a press and
// drag in them changes it live, and the release writes it into the selected stop once.
#pragma once

#include <vector>

#include "CMouseTracker.h"
#include "LControls.h"
#include "CTrackingPane.h"

class CColorsTab;

// The field and the bar: pixels built at the first drawing, and a press that moves the picker
// with the mouse and writes the colour into the selected stop at the release.
class CPickerBitmapPane : public CTrackingPane
{
public:
    CPickerBitmapPane(const SPaneSpec& spec, LView* super);

    // The picker's values from a pane point.
    virtual void Recalc(QPoint pt) = 0;
    // Whether the pane takes a press now.
    virtual bool AcceptsPress() const { return m_pOwner != nullptr; }
    virtual void BuildBitmap() = 0;

    void MouseDown(QPoint pt) override;
    void MouseDrag(QPoint pt) override;
    void MouseUp() override;

    CColorsTab* m_pOwner = nullptr;
    std::vector<unsigned char> m_arrPixels;
    bool m_bNeedsBuild = true;
    bool m_bDragging = false;
    int m_nWidth = 0;
    int m_nHeight = 0;

protected:
    void BuildIfNeeded();
    // The pixels at the pane's size, filled by build.
    void MakePixels(void (*build)(unsigned char*, int, int));

private:
    void Follow(QPoint pt);
};

class CHSBitmapWnd : public CPickerBitmapPane
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("HSwn");

    explicit CHSBitmapWnd(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    // Refused while the picker edits the alpha gradient.
    bool AcceptsPress() const override;
    void Recalc(QPoint pt) override { RecalcHueSat(pt); }
    void BuildBitmap() override;
    void RecalcHueSat(QPoint pt);
    void DrawSelf(QPainter& painter) override;

    int m_nHue = 0;
    int m_nSat = 0;
};

class CVBitmapWnd : public CPickerBitmapPane
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("Vwnd");

    explicit CVBitmapWnd(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    void Recalc(QPoint pt) override { RecalcVal(pt.y()); }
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
