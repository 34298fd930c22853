/*
 * Swaps the button's picture when the mouse enters or leaves and draws it at once, without waiting
 * for an update.
 */
#include "CFlyoverButton.h"

CFlyoverButton::CFlyoverButton(const SPaneSpec& spec, LView* super) : LButton(spec, super) {}

CFlyoverButton::~CFlyoverButton()
{
    if (GetLastPaneMoused() == this)
        MouseLeave();
}

void CFlyoverButton::MouseEnter(QPoint, const EventRecord&)
{
    SetGraphic(LvFourCC("PICT"), kHoverPicture);
    Draw();
}

void CFlyoverButton::MouseLeave()
{
    SetGraphic(LvFourCC("PICT"), kRestPicture);
    Draw();
}
