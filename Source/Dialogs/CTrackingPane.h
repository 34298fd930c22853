// A pane that follows a press of the left button from the mouse events: the press, every
// move to a new point while the button is held, and the release.
#pragma once

#include "LPane.h"

class CTrackingPane : public LPane
{
public:
    CTrackingPane(const SPaneSpec& spec, LView* super);

    virtual void MouseDown(QPoint pt) = 0;
    virtual void MouseDrag(QPoint pt) = 0;
    virtual void MouseUp() = 0;

    void ClickSelf(const SMouseDownEvent& event) override;
    bool HandleWidgetEvent(QEvent* event) override;
    // Draws at once.
    void Redraw() { Draw(); }

protected:
    // The press counts as the first drag too.
    bool m_bDragOnPress = false;

private:
    bool m_bTracking = false;
    QPoint m_ptLast;
};
