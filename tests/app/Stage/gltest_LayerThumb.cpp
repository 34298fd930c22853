// The layer thumbnail pane in a window beside a stage: grey without a thumbnail, the
// thumbnail scaled into its frame, and a double click that asks the stage for the footage of
// its current layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QTest>
#include <QWidget>

#include "CLayerThumb.h"
#include "CStageView.h"
#include "LWindow.h"
#include "LvStageClasses.h"
#include "MediaTypes.h"
#include "URegistrar.h"
#include "support_qt.h"

namespace
{

class RecordingStage : public CStageView
{
public:
    using CStageView::CStageView;
    void ToggleBgImage(int layerIndex) override { m_arrToggled.push_back(layerIndex); }
    std::vector<int> m_arrToggled;
};

// Left half red, right half blue, a green top row: where each lands shows scaling and
// orientation.
lvmedia::RgbaImage MakeThumbnail()
{
    lvmedia::RgbaImage image;
    image.m_nWidth = 56;
    image.m_nHeight = 40;
    image.m_arrPixels.resize(56 * 40 * 4);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 56; ++x)
        {
            std::uint8_t* p = image.m_arrPixels.data() + (y * 56 + x) * 4;
            p[0] = x < 28 ? 220 : 0;
            p[1] = y < 4 ? 200 : 0;
            p[2] = x < 28 ? 0 : 220;
            p[3] = 0; // the alpha of footage without a matte: still drawn
        }
    return image;
}

bool Near(QRgb c, int r, int g, int b)
{
    return std::abs(qRed(c) - r) <= 24 && std::abs(qGreen(c) - g) <= 24 && std::abs(qBlue(c) - b) <= 24;
}

} // namespace

TEST(LayerThumb, GreyWithoutThumbnailScaledWithOneAndDoubleClickAsksTheStage)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display";
    Lv_RegisterStageClasses();
    {
        std::unique_ptr<LPane> made(
            URegistrar::CreatePane(LvMakePaneSpec(CLayerThumb::class_ID, 1, QRect())));
        EXPECT_NE(dynamic_cast<CLayerThumb*>(made.get()), nullptr) << "registered under its class ID";
    }

    LWindow window(LvMakePaneSpec(LvFourCC("wind"), 1, QRect(0, 0, 240, 120), "Layers"));
    auto* stage = new RecordingStage(
        LvMakePaneSpec(CStageView::class_ID, LvFourCC("mid1"), QRect(120, 0, 120, 120)), &window);
    auto* empty = new CLayerThumb(
        LvMakePaneSpec(CLayerThumb::class_ID, CLayerThumb::kPaneID, QRect(6, 6, 41, 29)), &window);
    auto* thumb = new CLayerThumb(
        LvMakePaneSpec(CLayerThumb::class_ID, CLayerThumb::kPaneID, QRect(6, 46, 41, 29)), &window);
    const lvmedia::RgbaImage picture = MakeThumbnail();
    thumb->SetImage(&picture);
    window.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.GetWidget()));

    const QImage shot = window.GetWidget()->grab().toImage();
    if (const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR"))
        shot.scaled(shot.size() * 3).save(QString::fromStdString(std::string(dir) + "/layer_thumbs.png"));
    const qreal dpr = shot.devicePixelRatio();
    const auto at = [&](int x, int y) {
        return shot.pixel(static_cast<int>(x * dpr), static_cast<int>(y * dpr));
    };
    // Without a thumbnail: grey 95 over the whole frame, corners included.
    for (QPoint p : {QPoint(6, 6), QPoint(46, 34), QPoint(26, 20)})
        EXPECT_TRUE(Near(at(p.x(), p.y()), 95, 95, 95)) << p.x() << "," << p.y();
    // The thumbnail fills its 41 x 29 frame upright: red left, blue right, green along the top.
    EXPECT_TRUE(Near(at(10, 60), 220, 0, 0));
    EXPECT_TRUE(Near(at(42, 60), 0, 0, 220));
    EXPECT_TRUE(Near(at(10, 46), 220, 200, 0));
    EXPECT_TRUE(Near(at(46, 74), 0, 0, 220)) << "scaled to the frame's corner";
    EXPECT_TRUE(Near(at(60, 60), window.GetWidget()->palette().window().color().red(),
                     window.GetWidget()->palette().window().color().green(),
                     window.GetWidget()->palette().window().color().blue()))
        << "nothing drawn outside the frame";

    // A single click does nothing; a double click asks for the current layer's footage.
    stage->GetModel().SetCurLayer(2);
    QTest::mouseClick(thumb->GetWidget(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(stage->m_arrToggled.empty());
    QTest::mouseDClick(thumb->GetWidget(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(stage->m_arrToggled, std::vector<int>{2});

    // Disabled, it asks nothing; without a stage in the window, a double click is harmless.
    thumb->GetWidget()->setEnabled(false);
    QTest::mouseDClick(thumb->GetWidget(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(stage->m_arrToggled.size(), 1u);
    delete stage;
    EXPECT_FALSE(empty->DoubleClicked());
}
