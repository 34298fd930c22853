#pragma once
// A picture button that lights up while the mouse is over it (the mouse trackers tell it).

#include "LControls.h"

class CFlyoverButton : public LButton
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("fbtn");
    static constexpr ResIDT kRestPicture = 145;
    static constexpr ResIDT kHoverPicture = 1128;

    explicit CFlyoverButton(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    ~CFlyoverButton() override;

    void MouseEnter(QPoint portPt, const EventRecord& event) override;
    void MouseLeave() override;
    void MouseWithin(QPoint portPt, const EventRecord& event) override {}
};
