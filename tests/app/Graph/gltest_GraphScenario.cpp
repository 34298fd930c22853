// The main window's graph on the demo project: a property of the selected emitter shown as
// the hierarchy would show it, scrolled with the wheel and the bars, zoomed, followed while
// the project plays; and an over-life curve. Screenshots of the graph pane are saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CGlowmoteApp.h"
#include "CGraphView.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "LScrollBar.h"
#include "LvCurves.h"
#include "LvKeyArrays.h"
#include "support_GraphWindow.h"
#include "support_app.h"

namespace
{
void SaveShot(QWidget* widget, const char* name)
{
    const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
    const QImage shot = widget->grab().toImage();
    shot.save(QString::fromUtf8(dir != nullptr ? dir : ".") + "/" + name);
    // More than a blank pane: grid, text, curves.
    QList<QRgb> colours;
    for (int y = 0; y < shot.height() && colours.size() <= 20; y += 3)
        for (int x = 0; x < shot.width() && colours.size() <= 20; x += 3)
            if (!colours.contains(shot.pixel(x, y)))
                colours.append(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 5) << name;
}

// Keys of a velocity curve: linear, curved, curved, linear.
void BuildKeys(CLvObArray& keys)
{
    Lv_DeleteObjects(keys);
    const struct
    {
        int frame;
        float value;
        bool curved;
    } rows[] = {{0, 1.0f, false}, {30, 1.5f, true}, {70, 0.4f, true}, {110, 1.3f, false}, {150, 0.9f, false}};
    for (const auto& r : rows)
    {
        auto* k = new CDataKey(r.value);
        k->m_nFrame = r.frame;
        keys.Add(k);
    }
    Lv_UpdateAllLinearControls(keys);
    for (int i = 0; i < keys.GetSize(); ++i)
    {
        auto* k = static_cast<CDataKey*>(keys[i]);
        if (rows[i].curved)
        {
            k->m_bLinear = 0;
            Lv_MakeControlsNonlinear(&keys, k);
        }
    }
}

class GraphScenario : public GraphWindowTest
{
protected:
    CEmitter* SelectFirstEmitter()
    {
        CStageView* stage = mainWindow->GetStage();
        CLayer* layer = stage->GetModel().GetCurrentLayer();
        if (layer == nullptr || layer->m_arrEmitters.GetSize() == 0)
            return nullptr;
        layer->m_nSelEmitter = 0;
        stage->GetModel().SetCurEmitter(0);
        return static_cast<CEmitter*>(layer->m_arrEmitters[0]);
    }
    // A left click on the hierarchy row of a property of the first emitter's particle type,
    // the row shown first.
    void ClickTypeRow(int kind, int particleType)
    {
        CTreeTable& tree = *mainWindow->GetHierarchy();
        int row = 0;
        for (int r = 1; r <= tree.Rows().CountAllRows() && row == 0; ++r)
        {
            STableItem it;
            tree.Tree().GetItem(r, it);
            if (it.kind == kind && it.layer == stage->GetModel().m_nCurLayer && it.object == 0 &&
                it.subObject == -1 && it.subSubObject == particleType)
                row = r;
        }
        ASSERT_NE(row, 0);
        LvClickTreeRow(tree, row);
    }
};
} // namespace

TEST_F(GraphScenario, PropertyRowScrollsZoomsAndFollowsPlayback)
{
    CEmitter* emitter = SelectFirstEmitter();
    ASSERT_NE(emitter, nullptr) << "the demo project's first layer has an emitter";
    BuildKeys(emitter->m_arrVelocity);
    Lv_CopyDataArray(&emitter->m_arrVelocity, &m_app.m_arrRefCurveA);
    for (int i = 0; i < m_app.m_arrRefCurveA.GetSize(); ++i)
        static_cast<CDataKey*>(m_app.m_arrRefCurveA[i])->m_fValue *= 0.6f;
    m_app.m_nRefCodeA = 0;
    m_pGraph->m_nRefModeA = 0;
    m_pGraph->m_bShowRefA = true;
    m_app.m_nCurrentFrame = 44;

    m_pGraph->ShowProperty(4, &emitter->m_arrVelocity);
    m_pGraph->SetSelectedKey(1);
    m_pGraph->Invalidate();
    QApplication::processEvents();
    EXPECT_EQ(m_pGraph->GetTitle(4, &emitter->m_arrVelocity).rfind("Velocity = ", 0), 0u);
    EXPECT_NE(m_pGraph->GetName().find("emitter:  "), std::string::npos);
    EXPECT_TRUE(m_pGraph->GetVScrollBar()->IsVisible());
    SaveShot(m_pGraph->GetWidget(), "graph_curve.png");

    // The wheel: vertical scrolls the values, horizontal the frames.
    CGraphLayout& L = m_pGraph->GetLayout();
    const int firstValue = L.m_nFirstValue;
    LvTurnWheel(m_pGraph->GetWidget(), QPoint(0, 120));
    EXPECT_EQ(L.m_nFirstValue, firstValue + L.m_nValueStep);
    LvTurnWheel(m_pGraph->GetWidget(), QPoint(0, -120));
    EXPECT_EQ(L.m_nFirstValue, firstValue);
    LvTurnWheel(m_pGraph->GetWidget(), QPoint(-120, 0));
    EXPECT_EQ(L.m_nFirstFrame, 10);

    // The frame bar's arrows, clicked as a person would.
    QWidget* hbar = m_pGraph->GetHScrollBar()->GetWidget();
    QTest::mouseClick(hbar, Qt::LeftButton, Qt::NoModifier, QPoint(hbar->width() - 4, hbar->height() / 2));
    EXPECT_EQ(L.m_nFirstFrame, 20);
    QTest::mouseClick(hbar, Qt::LeftButton, Qt::NoModifier, QPoint(4, hbar->height() / 2));
    QTest::mouseClick(hbar, Qt::LeftButton, Qt::NoModifier, QPoint(4, hbar->height() / 2));
    EXPECT_EQ(L.m_nFirstFrame, 0);
    EXPECT_EQ(m_pGraph->GetHScrollBar()->GetValue(), 0);

    // A zoom change (the zoom dialog sets the levels, then calls AfterZoom).
    L.m_nXZoomLevel = 1;
    L.m_nYZoomLevel = 1;
    m_pGraph->AfterZoom();
    EXPECT_EQ(L.m_nFrameStep, 5);
    EXPECT_FLOAT_EQ(L.m_fXZoom, 4.4f);
    QApplication::processEvents();
    SaveShot(m_pGraph->GetWidget(), "graph_zoomed.png");
    L.m_nXZoomLevel = 2;
    L.m_nYZoomLevel = 2;
    m_pGraph->AfterZoom();

    // Playing: the frame line moves and the axis pages when it reaches the right edge.
    const int span = L.m_nFrameSpan;
    ASSERT_GT(span, 0);
    m_app.m_nPlayStart = span - 5;
    m_app.m_nPlayEnd = span + 40;
    m_app.m_nCurrentFrame = span - 5;
    CStageView* stage = mainWindow->GetStage();
    stage->TogglePlayback(true);
    ASSERT_TRUE(m_app.m_bPlaying);
    EXPECT_TRUE(QTest::qWaitFor([&] { return L.m_nFirstFrame > 0; }, 15000));
    stage->TogglePlayback(true);
    EXPECT_GT(m_app.m_nCurrentFrame, span - 5);
    EXPECT_LE(L.m_nFirstFrame, m_app.m_nCurrentFrame);
    EXPECT_EQ(m_pGraph->GetHScrollBar()->GetValue(), L.m_nFirstFrame);
    m_pGraph->Invalidate();
    SaveShot(m_pGraph->GetWidget(), "graph_paged.png");
}

TEST_F(GraphScenario, OverLifeCurve)
{
    CEmitter* emitter = SelectFirstEmitter();
    ASSERT_NE(emitter, nullptr);
    ASSERT_NE(emitter->m_pEmitterType, nullptr);
    ASSERT_GT(emitter->m_pEmitterType->m_arrParticleTypes.GetSize(), 0);
    auto* type = static_cast<CEmParticleType*>(emitter->m_pEmitterType->m_arrParticleTypes[0]);
    CLvObArray& keys = type->m_arrOLSizeX;
    Lv_DeleteObjects(keys);
    keys.Add(new CDataOverLifeKey(0.2f));
    keys.Add(new CDataOverLifeKey(1.6f, 0.3f));
    keys.Add(new CDataOverLifeKey(0.8f, 1.0f));
    Lv_UpdateAllLinearControls(keys);
    auto* middle = static_cast<CDataOverLifeKey*>(keys[1]);
    middle->m_bLinear = 0;
    Lv_MakeControlsNonlinear(&keys, middle);

    // The type's size-over-life row clicked in the hierarchy: the row names the type.
    m_pGraph->GetLayout().m_nFirstValue = 200;
    ClickTypeRow(122, 0);
    ASSERT_EQ(m_app.m_pGraphKeys, &keys);
    QApplication::processEvents();
    EXPECT_EQ(m_pGraph->GetLayout().m_nGraphMode, 4);
    EXPECT_EQ(m_pGraph->GetLayout().m_nFirstValue, 0);
    EXPECT_FALSE(m_pGraph->GetHScrollBar()->IsVisible());
    EXPECT_NE(m_pGraph->GetName().find("particle type:  "), std::string::npos);
    SaveShot(m_pGraph->GetWidget(), "graph_over_life.png");
}
