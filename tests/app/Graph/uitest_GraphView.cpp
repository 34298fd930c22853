// The graph editor's drawing probed pixel by pixel in an image of the pane, and its scroll
// bars and wheel driving the axes.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CGraphView.h"
#include "CLvGlobal.h"
#include "LScrollBar.h"
#include "LWindow.h"
#include "LvCurves.h"
#include "support_app.h"

namespace
{
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kData = qRgb(32, 32, 32);
const QRgb kRefA = qRgb(190, 190, 220);
const QRgb kBack = qRgb(255, 255, 255);

struct SGraphFixture
{
    explicit SGraphFixture(std::uint32_t flags = 0)
        : window(LvMakePaneSpec(LvFourCC("wind"), kPaneIDNone, QRect(0, 0, 600, 316)), nullptr)
    {
        SPaneSpec spec = LvMakePaneSpec(CGraphView::class_ID, LvFourCC("grvw"), QRect(0, 0, 600, 316));
        spec.nFlags = flags;
        view = new CGraphView(spec, &window, nullptr);
        view->FinishCreate();
        m_app.m_nPlayStart = 0;
        m_app.m_nPlayEnd = 500;
        m_app.m_nCurrentFrame = 0;
    }
    ~SGraphFixture()
    {
        m_app.m_pGraphKeys = nullptr;
        m_app.m_nGraphProperty = -1;
        for (CLvObArray* a : {&keys, &m_app.m_arrRefCurveA})
        {
            for (int i = 0; i < a->GetSize(); ++i)
                delete a->GetAt(i);
            a->RemoveAll();
        }
    }
    QImage Render()
    {
        QImage image(view->GetFrameSize(), QImage::Format_RGB32);
        view->RenderTo(image);
        return image;
    }
    // Keys at the frames with the values, linear.
    static void Fill(CLvObArray& arr, std::initializer_list<std::pair<int, float>> frames)
    {
        for (auto [f, v] : frames)
        {
            auto* k = new CDataKey(v);
            k->m_nFrame = f;
            arr.Add(k);
        }
        Lv_UpdateAllLinearControls(arr);
    }

    CAppTestState state;
    LWindow window;
    CGraphView* view = nullptr;
    CLvObArray keys;
};

bool ColumnHas(const QImage& image, int x, int y0, int y1, QRgb colour)
{
    for (int y = y0; y <= y1; ++y)
        if (image.pixel(x, y) == colour)
            return true;
    return false;
}
} // namespace

TEST(GraphView, FrameZeroLineAndKeyLeftOfItsCurve)
{
    SGraphFixture f;
    SGraphFixture::Fill(f.keys, {{0, 1.0f}, {50, 2.0f}});
    f.view->ShowProperty(0, &f.keys);
    f.view->SetSelectedKey(1);
    const QImage image = f.Render();
    const CGraphLayout& L = f.view->GetLayout();
    const int bottom = L.m_nHeight - 14;
    // Frame 0's line stands at the axis start; nothing red left of it.
    EXPECT_TRUE(ColumnHas(image, 30, 0, bottom, kRed));
    EXPECT_EQ(image.pixel(30, 2), kRed);
    for (int x = 0; x <= 29; ++x)
        EXPECT_FALSE(ColumnHas(image, x, 0, bottom, kRed)) << x;
    // The key at frame 0 is drawn one frame left of its curve's first point.
    const QPolygon curve = f.view->CurvePoints(&f.keys, 0, 0, 0);
    ASSERT_FALSE(curve.isEmpty());
    EXPECT_EQ(curve.first().x(), L.FrameToX(1));
    const int keyY = L.ValueToY(100);
    EXPECT_EQ(image.pixel(28, keyY), kData);
    EXPECT_EQ(image.pixel(30 - 2, keyY - 2), kData);
    // The selected key (frame 50) is red, the other dark.
    const int x50 = L.KeyFrameToX(50);
    EXPECT_EQ(image.pixel(x50 - 2, L.ValueToY(200) - 2), kRed);
    // Curve values equal the core's at every frame, key frames included.
    for (int i = 0; i < curve.size(); ++i)
        EXPECT_EQ(curve[i].y(), L.ValueToY(static_cast<int>(100.0f * Lv_GetValue(&f.keys, i, 0)))) << i;
}

TEST(GraphView, OddOnOffSpanReachesTheRightEdge)
{
    SGraphFixture f;
    SGraphFixture::Fill(f.keys, {{10, 1.0f}, {30, 0.0f}, {60, 1.0f}});
    f.view->ShowProperty(15, &f.keys);
    m_app.m_nCurrentFrame = 200;
    const QImage image = f.Render();
    const CGraphLayout& L = f.view->GetLayout();
    const int row = L.ValueToY(L.m_nFirstValue + L.m_nValueStep);
    EXPECT_EQ(image.pixel((L.KeyFrameToX(10) + L.KeyFrameToX(30)) / 2, row), kData);
    EXPECT_NE(image.pixel((L.KeyFrameToX(30) + L.KeyFrameToX(60)) / 2, row), kData);
    EXPECT_EQ(image.pixel(L.m_nWidth - 1, row), kData);
    EXPECT_EQ(image.pixel(L.m_nWidth - 40, row), kData);
}

TEST(GraphView, SliderReferencesShiftBetweenSignedAndUnsignedCodes)
{
    const struct
    {
        int shown, ref, offset;
    } cases[] = {{105, 104, -1}, {104, 105, 1}, {105, 106, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shown);
        SGraphFixture f;
        SGraphFixture::Fill(f.keys, {{0, 0.5f}});
        SGraphFixture::Fill(m_app.m_arrRefCurveA, {{40, 2.0f}});
        m_app.m_nRefCodeA = c.ref;
        f.view->m_nRefModeA = 2;
        f.view->m_bShowRefA = true;
        f.view->ShowProperty(c.shown, &f.keys);
        f.view->GetLayout().m_nFirstValue = -100;
        const QImage image = f.Render();
        const CGraphLayout& L = f.view->GetLayout();
        const float sf2 = Lv_GetPTScale(c.shown) / Lv_GetPTScale(c.ref);
        const int x = L.KeyFrameToX(40);
        const int y = L.SliderValueToY(sf2 * 2.0f, c.offset, Lv_GetPTScale(c.shown));
        // 15 slider units at 1.3 pixels a unit, lower for offset -1.
        EXPECT_NEAR(y - L.SliderValueToY(sf2 * 2.0f, 0, Lv_GetPTScale(c.shown)), -c.offset * 19.5, 1.0);
        EXPECT_EQ(image.pixel(x - 2, y - 2), kRefA);
        // A reference key is never the selected one.
        EXPECT_NE(image.pixel(x - 2, y - 2), kRed);
    }
}

TEST(GraphView, DialogWithoutPropertyIsOnlyErased)
{
    {
        SGraphFixture f(CGraphView::kFlagInDialog);
        f.view->ShowProperty(-1, nullptr);
        const QImage image = f.Render();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), kBack) << x << "," << y;
    }
    // The main window's graph keeps its frame axis and frame line. One fixture at a time: each
    // ends the global state when it goes, and a second one nested would end the first one's.
    SGraphFixture main;
    main.view->ShowProperty(-1, nullptr);
    const QImage shown = main.Render();
    EXPECT_EQ(shown.pixel(30, 2), kRed);
}

TEST(GraphView, BarsAndWheelMoveTheAxes)
{
    SGraphFixture f;
    SGraphFixture::Fill(f.keys, {{0, 1.0f}, {50, 2.0f}});
    f.view->ShowProperty(0, &f.keys);
    LScrollBar* h = f.view->GetHScrollBar();
    LScrollBar* v = f.view->GetVScrollBar();
    h->SimulateAction(kScrollPartDown);
    EXPECT_EQ(f.view->GetLayout().m_nFirstFrame, 10);
    EXPECT_EQ(h->GetValue(), 10);
    h->SimulateAction(kScrollPartThumb, 47);
    EXPECT_EQ(f.view->GetLayout().m_nFirstFrame, 40);
    // The wheel: part 20 scrolls the values up, 21 down.
    const int first = f.view->GetLayout().m_nFirstValue;
    f.view->OnVScroll(20, 0);
    EXPECT_EQ(f.view->GetLayout().m_nFirstValue, first + 10);
    EXPECT_EQ(v->GetValue(), 3000 - (first + 10));
    v->SimulateAction(kScrollPartDown);
    EXPECT_EQ(f.view->GetLayout().m_nFirstValue, first);
    // Over life the frame bar goes and the value axis starts at 0.
    CLvObArray life;
    life.Add(new CDataOverLifeKey(1.0f));
    life.Add(new CDataOverLifeKey(1.0f, 1.0f));
    f.view->ShowProperty(122, &life);
    EXPECT_FALSE(h->IsVisible());
    EXPECT_EQ(f.view->GetLayout().m_nFirstValue, 0);
    f.view->ShowProperty(-1, nullptr);
    for (int i = 0; i < life.GetSize(); ++i)
        delete life.GetAt(i);
    life.RemoveAll();
}

// A curve drawn from its joined runs covers exactly the pixels of the curve drawn through
// every frame's point.
TEST(GraphView, JoinedRunsDrawTheSamePixels)
{
    QPolygon points;
    for (int i = 0; i < 400; ++i)
    {
        // Runs along rows, runs along columns, repeats, back-tracks and slopes.
        const int x = i < 100 ? i / 3 : i < 200 ? 33 : i < 300 ? 33 + (i - 200) % 17 : 60 + i / 7;
        const int y = i < 100 ? 50 : i < 200 ? 50 + (i % 40) : i < 300 ? 90 : 90 - (i % 23) * 2;
        points.append(QPoint(x + 10, y + 10));
    }
    const QPolygon joined = Lv_JoinStraightRuns(points);
    EXPECT_LT(joined.size(), points.size() / 3);
    auto draw = [](const QPolygon& poly) {
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QColor(32, 32, 32));
        painter.drawPolyline(poly);
        return image;
    };
    EXPECT_EQ(draw(joined), draw(points));
}
