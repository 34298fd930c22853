// The layers panel's share of the main window as a new user first sees it: the demo project's
// layers (and two added) counted as whole rows inside the part of the panel the window shows,
// at the window's first size and at a large one.
#include <gtest/gtest.h>

#include <string>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <QWidget>

#include "CLayerTable.h"
#include "CMainFrame.h"
#include "LvWindowRules.h"
#include "UModalScript.h"
#include "support_DemoWindow.h"
#include "support_qt.h"

namespace
{
class LayersPanelHeight : public DemoWindowTest
{
protected:
    LayersPanelHeight() : DemoWindowTest({.bShow = true}) {}

    // The rows of layers wholly inside what the window shows of the panel.
    int VisibleRows()
    {
        CLayerTable* layers = mainWindow->GetLayers();
        QWidget* viewport = layers->GetViewport();
        QWidget* window = mainWindow->GetWidget()->window();
        const QRect shown = viewport->visibleRegion().boundingRect().intersected(
            QRect(viewport->mapFrom(window, QPoint(0, 0)), window->size()));
        int rows = 0;
        for (int l = 0; l < layers->LayerCount(); ++l)
        {
            const int top = layers->RowTop(l) - layers->GetScrollPosition();
            rows += top >= shown.top() && top + CLayerTable::kRowHeight - 1 <= shown.bottom() ? 1 : 0;
        }
        return rows;
    }
    // The window at a size with the first layout applied to it, as the Window menu does.
    void ResizeWindow(int width, int height)
    {
        mainWindow->ResizeFrameTo(width, height, true);
        mainWindow->LoadLayout(0);
        EXPECT_TRUE(
            WaitedFor([&] { return mainWindow->GetFrameSize() == QSize(width, height); },
                      "the window to take " + std::to_string(width) + " x " + std::to_string(height)));
    }
};
} // namespace

TEST_F(LayersPanelHeight, ShowsFourLayersAtTheFirstSizeAndWhenLarge)
{
    // The demo's three layers and two more, so that the panel has more rows than four.
    CLayerTable* layers = mainWindow->GetLayers();
    {
        // Each new layer's name dialog is taken as it comes.
        StModalScript script;
        layers->AddLayer();
        layers->AddLayer();
    }
    ASSERT_EQ(layers->LayerCount(), 5);
    layers->ScrollImageTo(0);
    QTest::qWait(200);
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1200)})
    {
        ResizeWindow(size.width(), size.height());
        ASSERT_EQ(mainWindow->GetFrameSize(), size);
        EXPECT_TRUE(WaitedFor([&] { return VisibleRows() >= 4; }, "four layers to show in the panel"))
            << VisibleRows() << " rows at " << size.width() << " x " << size.height();
        LvSaveScreenshot(mainWindow->GetWidget()->window()->grab().toImage(),
                         size.width() == 1280 ? "layers_panel_1280.png" : "layers_panel_1920.png");
    }
}

TEST_F(LayersPanelHeight, ALayoutSavedWithASmallLayersPanelKeepsIt)
{
    Lv_StoreLayout(5, {160, 810, 180, 664, 280});
    mainWindow->LoadLayout(5);
    const QSize size = mainWindow->GetFrameSize();
    EXPECT_NEAR(mainWindow->FindPaneByID(kDividerLeftColumn)->CalcPortFrameRect().top(),
                (size.height() + 1) * 180 / 1000, 2);
}
