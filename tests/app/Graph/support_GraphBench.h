#pragma once
// The graph benchmarks' canvas: a graph view of 1920 x 400 in a window of its own, and an image
// of that size it draws into.

#include <QImage>

#include "CGraphView.h"
#include "LWindow.h"

struct SGraphCanvas
{
    SGraphCanvas()
        : window(LvMakePaneSpec(LvFourCC("wind"), kPaneIDNone, QRect(0, 0, 1920, 400)), nullptr),
          image(1920, 400, QImage::Format_RGB32)
    {
        view = new CGraphView(LvMakePaneSpec(CGraphView::class_ID, LvFourCC("grvw"), QRect(0, 0, 1920, 400)),
                              &window, nullptr);
        view->FinishCreate();
    }

    LWindow window;
    CGraphView* view = nullptr;
    QImage image;
};
