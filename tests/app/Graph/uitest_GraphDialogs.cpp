// The graph's scale-keys and position dialogs driven through their widgets: the percentage
// kept within 1..1000 from the field and the arrows, the two choices kept exclusive and locked
// for keys without values, Cancel giving nothing back, and the position's fields and arrows
// following each other.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <string>

#include "CGraphDialogs.h"
#include "LControls.h"
#include "UModalScript.h"
#include "support_QtApp.h"
#include "support_app.h"

namespace
{
// Each test queues a scripted answer for a modal dialog and then opens that dialog, so the queued
// steps act on live widgets while the call blocks. The dialog object or the caller's variables are
// checked once it has closed. RunScale does the queueing for the scale dialog; the position test
// queues its own answer because CPositionDlg::Ask opens the dialog itself. Checks inside a step
// see the state while the dialog is open, checks after the call see what it handed back.
class GraphDialogs : public ::testing::Test
{
protected:
    // GTEST_SKIP returns from here, so without a Qt application nothing is registered and the test
    // body does not run.
    void SetUp() override
    {
        if (!LvHasQtApp())
            GTEST_SKIP() << "needs Qt's off-screen platform or a display";
        Lv_RegisterGraphDialogs();
    }

    // Returns void because ASSERT_NE needs it; a failed assertion leaves only this helper, and the
    // calling step carries on.
    static void Type(LDialogBox& d, PaneIDT id, const char* text)
    {
        QWidget* widget = d.FindRequiredPane<LPane>(id)->GetWidget();
        auto* edit = qobject_cast<QLineEdit*>(widget);
        // The pane's widget may be the line edit itself or a container with the edit inside it.
        if (edit == nullptr)
            edit = widget->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // With the old text selected, the first key replaces it; otherwise the digits would be
        // added to the number already shown.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static int Value(LDialogBox& d, PaneIDT id) { return d.FindRequiredPane<LControl>(id)->GetValue(); }
    static bool Enabled(LDialogBox& d, PaneIDT id) { return d.FindRequiredPane<LPane>(id)->IsEnabled(); }

    // Runs the scale dialog with the steps given, then OK (or Cancel); returns DoModal's answer.
    int RunScale(COffsetDlg& dlg, std::function<void(LDialogBox&)> steps, bool ok = true)
    {
        // The answer must be queued before DoModal, which does not return until the dialog closes.
        // The first entry only runs the callback and the second only sends the closing message, so
        // the steps are finished before OK or Cancel arrives.
        SModalAnswer a;
        a.nResID = COffsetDlg::kResID;
        a.arrSteps.push_back({kPaneIDNone, msg_Nothing, std::move(steps)});
        a.arrSteps.push_back({kPaneIDNone, ok ? msg_OK : msg_Cancel, {}});
        UModalScript::PushAnswer(a);
        return dlg.DoModal(&m_commander, COffsetDlg::kResID);
    }

    LCommander m_commander;
};
} // namespace

TEST_F(GraphDialogs, ScalePercentIsKeptWithinOneToAThousand)
{
    StModalScript script;
    const struct
    {
        const char* typed;
        int percent;
    } rows[] = {{"0", 1}, {"5000", 1000}, {"250", 250}, {"-7", 1}};
    // A new dialog per row keeps one row's percentage from reaching the next. "-7" has to end at 1
    // and not at 7, so the minus sign must count.
    for (const auto& r : rows)
    {
        COffsetDlg dlg;
        ASSERT_EQ(RunScale(dlg, [&](LDialogBox& d) { Type(d, COffsetDlg::kPanePercent, r.typed); }),
                  kDialogOK);
        EXPECT_EQ(dlg.m_nPercent, r.percent) << r.typed;
    }
    // The arrows step the field; the field typed last wins.
    COffsetDlg dlg;
    // Starting one below the limit, the first click reaches 1000 and the second must stay there.
    dlg.m_nPercent = 999;
    RunScale(dlg, [](LDialogBox& d) {
        auto* arrows = d.FindRequiredPane<LControl>(COffsetDlg::kPaneArrows);
        arrows->SimulateHotSpotClick(1);
        arrows->SimulateHotSpotClick(1);
        EXPECT_EQ(d.FindRequiredPane<LEditText>(COffsetDlg::kPanePercent)->GetText(), "1000");
        SaveDialogPicture(d.GetWidget()->grab().toImage(), "graph_scale_dialog.png");
    });
    EXPECT_EQ(dlg.m_nPercent, 1000);
}

TEST_F(GraphDialogs, ScaleChoicesAreExclusiveAndLockedForTimeOnlyKeys)
{
    StModalScript script;
    COffsetDlg dlg;
    RunScale(dlg, [](LDialogBox& d) {
        EXPECT_EQ(Value(d, COffsetDlg::kPaneValues), 1);
        EXPECT_EQ(Value(d, COffsetDlg::kPaneTimes), 0);
        d.FindRequiredPane<LControl>(COffsetDlg::kPaneTimes)->SimulateHotSpotClick();
        EXPECT_EQ(Value(d, COffsetDlg::kPaneValues), 0);
        EXPECT_EQ(Value(d, COffsetDlg::kPaneTimes), 1);
    });
    // Read after OK: the choice made by the click has reached the dialog's member.
    EXPECT_FALSE(dlg.m_bScaleValues);

    COffsetDlg timeOnly;
    // Set before the dialog runs, because the step already expects both choices locked with times
    // chosen, without a click.
    timeOnly.m_bTimeOnly = true;
    RunScale(timeOnly, [](LDialogBox& d) {
        EXPECT_FALSE(Enabled(d, COffsetDlg::kPaneValues));
        EXPECT_FALSE(Enabled(d, COffsetDlg::kPaneTimes));
        EXPECT_EQ(Value(d, COffsetDlg::kPaneTimes), 1);
        SaveDialogPicture(d.GetWidget()->grab().toImage(), "graph_scale_dialog_times.png");
    });
    EXPECT_FALSE(timeOnly.m_bScaleValues);

    COffsetDlg cancelled;
    EXPECT_EQ(RunScale(
                  cancelled, [](LDialogBox& d) { Type(d, COffsetDlg::kPanePercent, "300"); }, false),
              kDialogCancel);
    // The typed 300 is dropped and the member keeps its initial 100.
    EXPECT_EQ(cancelled.m_nPercent, 100);
    EXPECT_FALSE(gFocusLocked);
}

TEST_F(GraphDialogs, PositionFieldsAndArrowsFollowEachOther)
{
    StModalScript script;
    SModalAnswer a;
    a.nResID = CPositionDlg::kResID;
    a.arrSteps.push_back(
        {kPaneIDNone, msg_Nothing, [](LDialogBox& d) {
             EXPECT_TRUE(gFocusLocked);
             EXPECT_EQ(d.FindRequiredPane<LEditText>(CPositionDlg::kPaneEditX)->GetText(), "320");
             EXPECT_EQ(Value(d, CPositionDlg::kPaneArrowsY), 240);
             // Typing in the field must move the arrows' value at once, before OK.
             Type(d, CPositionDlg::kPaneEditX, "412");
             EXPECT_EQ(Value(d, CPositionDlg::kPaneArrowsX), 412);
             // The other direction: hot spot 2 steps down, so 240 becomes 239 in the Y field.
             d.FindRequiredPane<LControl>(CPositionDlg::kPaneArrowsY)->SimulateHotSpotClick(2);
             EXPECT_EQ(d.FindRequiredPane<LEditText>(CPositionDlg::kPaneEditY)->GetText(), "239");
             SaveDialogPicture(d.GetWidget()->grab().toImage(), "graph_position_dialog.png");
         }});
    a.arrSteps.push_back({kPaneIDNone, msg_OK, {}});
    UModalScript::PushAnswer(a);
    // The variables go in as the starting position and come back changed only on OK.
    int x = 320, y = 240;
    ASSERT_TRUE(CPositionDlg::Ask(&m_commander, x, y));
    EXPECT_EQ(x, 412);
    EXPECT_EQ(y, 239);
    EXPECT_FALSE(gFocusLocked);

    // This answer has no steps, it only cancels; x must still hold the 412 from the run before.
    UModalScript::PushResult(kDialogCancel, CPositionDlg::kResID);
    EXPECT_FALSE(CPositionDlg::Ask(&m_commander, x, y));
    EXPECT_EQ(x, 412);
}
