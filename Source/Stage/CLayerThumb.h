// The footage thumbnail at the left of a row of the layers panel (pane 'bgim', 41 x 29 at
// 6, 6 of the row). It shows the layer's thumbnail, or plain grey without footage; a double
// click asks the stage for the current layer's footage choice.
#pragma once

#include "LControls.h"

namespace lvmedia
{
struct RgbaImage;
}
class CStageView;

class CLayerThumb : public LPicture
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("LYth");
    static constexpr PaneIDT kPaneID = LvFourCC("bgim");
    // Grey 24480 of 65535 where there is no thumbnail.
    static constexpr int kEmptyGrey = 95;

    explicit CLayerThumb(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    // The thumbnail to show (the layer's m_pThumbGWorld), not owned; null shows grey.
    void SetImage(const lvmedia::RgbaImage* image);
    const lvmedia::RgbaImage* GetImage() const { return m_pImage; }

    void DrawSelf(QPainter& painter) override;
    // A single click does nothing.
    void ClickSelf(const SMouseDownEvent&) override {}
    bool HandleWidgetEvent(QEvent* event) override;
    // The double click's answer: the stage of the thumbnail's window asks for the footage of
    // its current layer. False when the window has no stage.
    bool DoubleClicked();

private:
    CStageView* FindStage() const;

    const lvmedia::RgbaImage* m_pImage = nullptr;
};
