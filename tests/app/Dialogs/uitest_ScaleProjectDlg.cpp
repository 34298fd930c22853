// The scale-project dialog driven through its widgets: a typed width sets the factor and the
// height, a factor below the least holds the least, and the width's arrows stay in range.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QLineEdit>
#include <QTest>

#include "CScaleProjectDlg.h"
#include "LControls.h"
#include "UReanimator.h"
#include "support_QtApp.h"

namespace
{
class ScaleProjectDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!LvHasQtApp())
            GTEST_SKIP() << "needs Qt's off-screen platform or a display";
        CScaleProjectDlg::Register();
        m_pDlg.reset(UReanimator::CreateView<CScaleProjectDlg>(CScaleProjectDlg::kResID, &m_commander));
        m_pDlg->m_nWidth = 640;
        m_pDlg->m_nHeight = 480;
        m_pDlg->DoInit();
        // Typed into as a person types: once it is on the screen, where a dialog takes keys.
        m_pDlg->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pDlg->GetWidget()));
    }

    std::string Text(PaneIDT id) { return m_pDlg->FindRequiredPane<LPane>(id)->GetDescriptor(); }
    int Arrows()
    {
        return m_pDlg->FindRequiredPane<LControl>(CScaleProjectDlg::kPaneWidthArrows)->GetValue();
    }

    // What a person does: selects the field's text and types over it.
    void Type(PaneIDT id, const char* text)
    {
        QWidget* widget = m_pDlg->FindRequiredPane<LPane>(id)->GetWidget();
        auto* edit = qobject_cast<QLineEdit*>(widget);
        if (edit == nullptr)
            edit = widget->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    void ClickArrow(int hotSpot, int times)
    {
        auto* arrows = m_pDlg->FindRequiredPane<LControl>(CScaleProjectDlg::kPaneWidthArrows);
        for (int i = 0; i < times; ++i)
            arrows->SimulateHotSpotClick(static_cast<std::int16_t>(hotSpot));
    }

    LCommander m_commander;
    std::unique_ptr<CScaleProjectDlg> m_pDlg;
};
} // namespace

TEST_F(ScaleProjectDlg, OpensWithTheCurrentSizeAndFactorOne)
{
    EXPECT_EQ(Text(CScaleProjectDlg::kPaneSize), "Current Project Size: 640 x 480");
    EXPECT_EQ(Text(CScaleProjectDlg::kPaneFactor), "1.0000");
    EXPECT_EQ(Text(CScaleProjectDlg::kPaneWidth), "640");
    EXPECT_EQ(Text(CScaleProjectDlg::kPaneHeight), "480");
    EXPECT_EQ(Text(CScaleProjectDlg::kPaneUndo), "(use 1.00000 to undo)");
    EXPECT_EQ(Arrows(), 640);
    EXPECT_EQ(m_pDlg->m_bBusy, 0);
}

TEST_F(ScaleProjectDlg, ATypedWidthSetsTheFactorAndTheHeight)
{
    Type(CScaleProjectDlg::kPaneWidth, "320");
    EXPECT_DOUBLE_EQ(m_pDlg->m_fScale, 0.5);
    EXPECT_EQ(Text(CScaleProjectDlg::kPaneFactor), "0.5000");
    EXPECT_EQ(Text(CScaleProjectDlg::kPaneHeight), "240");
    EXPECT_EQ(Text(CScaleProjectDlg::kPaneUndo), "(use 2.00000 to undo)");
    EXPECT_EQ(Arrows(), 320);
}

TEST_F(ScaleProjectDlg, ATypedFactorSetsBothSidesAndStaysWithinTheLimits)
{
    struct SCase
    {
        const char* typed;
        double factor;
        const char* width; // as the fields show them
        const char* height;
    };
    const SCase cases[] = {
        {"1.5", 1.5, "960", "720"},
        // Below the least: the factor holds it and the fields stay as they were.
        {"0", 0.001, "960", "720"},
        // Beyond what keeps the stage within 8192 pixels.
        {"100", 8192.49 / 640, "8192", "6144"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Type(CScaleProjectDlg::kPaneFactor, c.typed);
        EXPECT_NEAR(m_pDlg->m_fScale, c.factor, 1e-9);
        EXPECT_EQ(Text(CScaleProjectDlg::kPaneWidth), c.width);
        EXPECT_EQ(Text(CScaleProjectDlg::kPaneHeight), c.height);
    }
}

TEST_F(ScaleProjectDlg, TheArrowsStepTheWidthWithinRange)
{
    ClickArrow(1, 1);
    EXPECT_EQ(Text(CScaleProjectDlg::kPaneWidth), "641");
    EXPECT_EQ(Text(CScaleProjectDlg::kPaneHeight), "480"); // 480 x 641 / 640, cut toward zero
    Type(CScaleProjectDlg::kPaneWidth, "9");
    ClickArrow(2, 3);
    EXPECT_EQ(Arrows(), CScaleProjectDlg::kMinArrowWidth);
    EXPECT_EQ(Text(CScaleProjectDlg::kPaneWidth), "8");
    Type(CScaleProjectDlg::kPaneWidth, "8191");
    ClickArrow(1, 3);
    EXPECT_EQ(Arrows(), CScaleProjectDlg::kMaxArrowWidth);
    EXPECT_EQ(Text(CScaleProjectDlg::kPaneWidth), "8192");
    // A width typed beyond the stage's limit holds the largest factor.
    Type(CScaleProjectDlg::kPaneWidth, "99999");
    EXPECT_LE(m_pDlg->m_fScale * 640, 8192.5);
}
