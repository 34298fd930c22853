// The deflector, footage and line adjustment dialogs driven through their widgets: what they
// show when they open, what a click or a typed value does, and what OK and Cancel leave.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include "CBgImageDlg.h"
#include "CDeflector.h"
#include "CDeflectorPropsDlg.h"
#include "CLineAdjDlg.h"
#include "CLvGlobal.h"
#include "COutputDlg.h"
#include "LControls.h"
#include "LException.h"
#include "LvObjectDialogs.h"
#include "UModalScript.h"
#include "UReanimator.h"
#include "UToolkit.h"
#include "support_QtApp.h"
#include "support_app.h"

namespace
{
using Action = std::function<void(LDialogBox&)>;

LControl* Control(LDialogBox& d, PaneIDT id)
{
    return d.FindRequiredPane<LControl>(id);
}
// LPane is enough for reading a descriptor, so this also works for captions, which need not be
// controls.
std::string Text(LDialogBox& d, PaneIDT id)
{
    return d.FindRequiredPane<LPane>(id)->GetDescriptor();
}
// What a person does: drags a slider to a position, types into a field, clicks an arrow.
void Slide(LDialogBox& d, PaneIDT id, int position)
{
    // The pane's widget has to be a QSlider, since qobject_cast gives null for anything else. Qt
    // signals a value change only if the position differs from the present one, so slide to a
    // position that is not already shown.
    qobject_cast<QSlider*>(d.FindRequiredPane<LPane>(id)->GetWidget())->setValue(position);
}
void Type(LDialogBox& d, PaneIDT id, const char* text)
{
    auto* field = d.FindRequiredPane<LEditText>(id);
    // The selection makes the typed text replace the old content. The keys arrive one by one, so a
    // dialog that follows the field sees "1" on the way to "10".
    field->SelectAll();
    QTest::keyClicks(field->GetWidget(), text);
}
void Arrow(LDialogBox& d, PaneIDT id, bool up)
{
    // Hot spot 1 is the upper arrow and 2 the lower one.
    Control(d, id)->SimulateHotSpotClick(up ? 1 : 2);
}

class ObjectDialogs : public ::testing::Test
{
protected:
    // Toolkit and layouts are set up once for the suite, while CLvGlobal is created anew for each
    // test, so changes to m_app do not reach the next one.
    static void SetUpTestSuite()
    {
        UToolkit::Initialize();
        Lv_RegisterObjectDialogs();
        COutputDlg::RegisterLayout();
    }
    void SetUp() override { CLvGlobal::Create(); }
    void TearDown() override { CLvGlobal::Destroy(); }

    // The answer has to be queued before DoModal, which returns only when the dialog has closed.
    // The steps run while it is open, then last closes it. Pass msg_Nothing when a step closes the
    // dialog itself, as a click on Replace does.
    int RunFootage(CBgImageDlg& dlg, std::vector<Action> steps, MessageT last = msg_OK)
    {
        StModalScript script;
        LvScriptDialog(CBgImageDlg::kResID, std::move(steps), last);
        return dlg.DoModal(nullptr, CBgImageDlg::kResID);
    }
    // A whole sequence that starts at frame index 4, which the dialog shows as 5. Tests compare
    // with that 4 to see whether the start was kept.
    static void Sequence(CBgImageDlg& dlg, int count)
    {
        dlg.m_strFileName = "dusk0001.png";
        dlg.m_nFrameCount = count;
        dlg.m_nStartFrame = 4;
        dlg.m_nFirstImage = 0;
        dlg.m_nLastImage = count - 1;
    }
};

TEST_F(ObjectDialogs, DeflectorSlidersShowTheValuesAndWriteAtOnce)
{
    // The dialog is given this commander as its superior, so it is declared first and thereby
    // destroyed after the dialog.
    LCommander commander;
    std::unique_ptr<CDeflectorPropsDlg> dlg(
        UReanimator::CreateView<CDeflectorPropsDlg>(CDeflectorPropsDlg::kResID, &commander));
    CDeflector deflector;
    deflector.m_fBounce = 1.0f;
    deflector.m_fProbability = 0.5f;
    deflector.m_fThickness = 4.0f;
    deflector.m_bVisible = 1;
    // Two-byte characters: byte 127 falls inside the 64th.
    std::string name;
    for (int i = 0; i < 100; ++i)
        name += "\xC3\xA9";
    deflector.m_strName = name.c_str();
    // The dialog is not run modally here, so the test does the opening by hand: the deflector
    // first, then DoInit, which fills the controls from it.
    dlg->m_pDeflector = &deflector;
    dlg->DoInit();

    // 1.0 is half of the bounce range and 0.5 half of the hit range, so both sliders stand at 15
    // of 30. A thickness of 4.0 lies between steps and shows position 1, which stands for 3.
    EXPECT_EQ(Control(*dlg, CDeflectorPropsDlg::kPaneBounce)->GetValue(), 15);
    EXPECT_EQ(Control(*dlg, CDeflectorPropsDlg::kPaneHit)->GetValue(), 15);
    EXPECT_EQ(Control(*dlg, CDeflectorPropsDlg::kPaneThickness)->GetValue(), 1);
    EXPECT_EQ(Control(*dlg, CDeflectorPropsDlg::kPaneVisible)->GetValue(), 1);
    EXPECT_EQ(deflector.m_fThickness, 4.0f) << "showing a value does not round it";
    // The 100 characters take 200 bytes. A cut at 127 would split the 64th, so 63 whole characters
    // remain, which is 126 bytes.
    EXPECT_EQ(Text(*dlg, CDeflectorPropsDlg::kPaneName), name.substr(0, 126));

    // No OK follows: each change of a slider or the box is in the deflector as soon as it is made.
    Slide(*dlg, CDeflectorPropsDlg::kPaneBounce, 30);
    EXPECT_FLOAT_EQ(deflector.m_fBounce, 2.0f);
    Slide(*dlg, CDeflectorPropsDlg::kPaneHit, 3);
    EXPECT_EQ(deflector.m_fProbability, 3 * CDeflectorPropsDlg::kHitStep);
    Slide(*dlg, CDeflectorPropsDlg::kPaneThickness, 30);
    EXPECT_EQ(deflector.m_fThickness, 90.0f);
    LvClickPane(*dlg, CDeflectorPropsDlg::kPaneVisible);
    EXPECT_EQ(deflector.m_bVisible, 0);

    // Without a deflector a slider's message must throw, while an unknown message is still
    // ignored.
    dlg->m_pDeflector = nullptr;
    EXPECT_THROW(dlg->ListenToMessage(CDeflectorPropsDlg::kPaneBounce, nullptr), LException)
        << "no deflector";
    EXPECT_NO_THROW(dlg->ListenToMessage(LvFourCC("zzzz"), nullptr)) << "other messages are ignored";
}

TEST_F(ObjectDialogs, FootageDialogOpensOnTheMembers)
{
    CBgImageDlg still;
    // The name has 154 characters and the field shows the first 127, so the extension is cut off
    // as well.
    still.m_strFileName = std::string(150, 'a') + ".png";
    still.m_nFrameCount = 1;
    still.m_bHold = 0;
    still.m_nStartFrame = 9;
    still.m_nHoldFrames = 12;
    ASSERT_EQ(RunFootage(still, {[](LDialogBox& d) {
                             EXPECT_EQ(Text(d, CBgImageDlg::kPaneCaption), "Sequence / Movie  ( 1 frames )");
                             EXPECT_FALSE(d.FindRequiredPane<LPane>(CBgImageDlg::kPaneCaption)->IsEnabled());
                             EXPECT_TRUE(Control(d, CBgImageDlg::kPaneReplace)->IsEnabled())
                                 << "the dialog opens only on a layer with footage to replace";
                             SaveDialogPicture(d.GetWidget()->grab().toImage(), "footage_dialog_replace.png");
                             EXPECT_EQ(Text(d, CBgImageDlg::kPaneFileName), std::string(127, 'a'));
                             // The start is shown counted from 1, so index 9 reads 10 in the field
                             // and in the arrows. The hold length of 12 is shown as it is.
                             EXPECT_EQ(Text(d, CBgImageDlg::kPaneStartField), "10");
                             EXPECT_EQ(Control(d, CBgImageDlg::kPaneStartArrows)->GetValue(), 10);
                             EXPECT_EQ(Text(d, CBgImageDlg::kPaneHoldField), "12");
                             EXPECT_FALSE(Control(d, CBgImageDlg::kPaneHoldField)->IsEnabled()) << "hold off";
                             EXPECT_FALSE(Control(d, CBgImageDlg::kPaneHoldArrows)->IsEnabled());
                             EXPECT_EQ(Control(d, CBgImageDlg::kPaneWholeFrames)->GetValue(), 1);
                             // Ticking the box enables the hold controls at once, without
                             // reopening the dialog.
                             LvClickPane(d, CBgImageDlg::kPaneHold);
                             EXPECT_TRUE(Control(d, CBgImageDlg::kPaneHoldArrows)->IsEnabled());
                         }}),
              kDialogOK);
    EXPECT_EQ(still.m_bHold, 1);
    // The shown 10 goes back to index 9: opening and confirming must not shift the start by one.
    EXPECT_EQ(still.m_nStartFrame, 9);
    EXPECT_EQ(still.m_nLastImage, 0);

    CBgImageDlg sequence;
    Sequence(sequence, 30);
    ASSERT_EQ(RunFootage(sequence, {[](LDialogBox& d) {
                             EXPECT_EQ(Text(d, CBgImageDlg::kPaneCaption), "Sequence / Movie  ( 30 frames )");
                             EXPECT_TRUE(d.FindRequiredPane<LPane>(CBgImageDlg::kPaneCaption)->IsEnabled());
                             EXPECT_EQ(Text(d, CBgImageDlg::kPaneLastField), "30");
                             EXPECT_EQ(Control(d, CBgImageDlg::kPaneLastArrows)->GetMaxValue(), 30);
                             // The field already stands at its maximum of 30, so one more click
                             // must change nothing.
                             Arrow(d, CBgImageDlg::kPaneLastArrows, true);
                             EXPECT_EQ(Text(d, CBgImageDlg::kPaneLastField), "30")
                                 << "the count is the maximum";
                         }},
                         msg_Cancel),
              kDialogCancel);
}

TEST_F(ObjectDialogs, FootageDialogKeepsFieldsAndArrowsInStepAndOKTakesThem)
{
    CBgImageDlg dlg;
    Sequence(dlg, 50);
    std::string firstShown, startAfterArrow;
    ASSERT_EQ(RunFootage(dlg, {[&](LDialogBox& d) {
                             // Typing has to move the arrows' value too, or the next arrow click
                             // would count on from the old number.
                             Type(d, CBgImageDlg::kPaneFirstField, "10");
                             EXPECT_EQ(Control(d, CBgImageDlg::kPaneFirstArrows)->GetValue(), 10);
                             // 5 is below the typed first of 10, which sets off both fallbacks on
                             // OK: the last becomes 0, then the first, index 9, lies above it and
                             // becomes 0 as well.
                             Type(d, CBgImageDlg::kPaneLastField, "5");
                             Type(d, CBgImageDlg::kPaneHoldField, "7");
                             // The start opens at index 4, shown as 5; one click up shows 6, and
                             // OK stores 5.
                             Arrow(d, CBgImageDlg::kPaneStartArrows, true);
                             startAfterArrow = Text(d, CBgImageDlg::kPaneStartField);
                             // The field choices exclude each other, so choosing the lower field
                             // turns whole frames off.
                             LvClickPane(d, CBgImageDlg::kPaneLowerField);
                             EXPECT_EQ(Control(d, CBgImageDlg::kPaneWholeFrames)->GetValue(), 0);
                         }}),
              kDialogOK);
    EXPECT_EQ(startAfterArrow, "6");
    EXPECT_EQ(dlg.m_nStartFrame, 5);
    EXPECT_EQ(dlg.m_nLastImage, 0) << "below the first";
    EXPECT_EQ(dlg.m_nFirstImage, 0) << "above the last";
    EXPECT_EQ(dlg.m_nHoldFrames, 7);
    EXPECT_EQ(dlg.m_nFieldMode, 2);
    EXPECT_EQ(dlg.m_bRemove, 0);

    CBgImageDlg far;
    Sequence(far, 30);
    // The field takes 20000 as typed, and the limit is applied on OK: index 19999 is past 10000,
    // so the opened start of 4 stays.
    ASSERT_EQ(RunFootage(far, {[&](LDialogBox& d) { Type(d, CBgImageDlg::kPaneStartField, "20000"); }}),
              kDialogOK);
    EXPECT_EQ(far.m_nStartFrame, 4) << "a start OK does not accept keeps the one it opened with";

    CBgImageDlg cancelled;
    Sequence(cancelled, 30);
    // The typed start and the clicked field mode live in the controls until OK, so Cancel leaves
    // the members as Sequence set them.
    ASSERT_EQ(RunFootage(cancelled, {[&](LDialogBox& d) {
                             Type(d, CBgImageDlg::kPaneStartField, "12");
                             LvClickPane(d, CBgImageDlg::kPaneUpperField);
                         }},
                         msg_Cancel),
              kDialogCancel);
    EXPECT_EQ(cancelled.m_nStartFrame, 4);
    EXPECT_EQ(cancelled.m_nLastImage, 29);
}

TEST_F(ObjectDialogs, RemoveAndReplace)
{
    // One run of the dialog: the panes to click in order, the message that closes it, and the
    // expected answer and flags.
    struct SCase
    {
        const char* name;
        std::vector<PaneIDT> clicks;
        MessageT last;
        int result;
        int remove, replace;
    };
    // Replace closes the dialog with kDialogOK by itself, so its rows send no last message; it
    // sets the remove flag too, even without a click on Remove. Remove sets its flag at the click
    // and Cancel does not take it back, so callers must look at the answer before they use
    // m_bRemove.
    const SCase CASES[] = {
        {"Remove, then OK", {CBgImageDlg::kPaneRemove}, msg_OK, kDialogOK, 1, 0},
        {"Remove, then Replace",
         {CBgImageDlg::kPaneRemove, CBgImageDlg::kPaneReplace},
         msg_Nothing,
         kDialogOK,
         1,
         1},
        {"Remove, then Cancel", {CBgImageDlg::kPaneRemove}, msg_Cancel, kDialogCancel, 1, 0},
        {"Replace at once", {CBgImageDlg::kPaneReplace}, msg_Nothing, kDialogOK, 1, 1},
        {"OK alone", {}, msg_OK, kDialogOK, 0, 0},
    };
    for (const SCase& c : CASES)
    {
        CBgImageDlg dlg;
        Sequence(dlg, 30);
        std::string shown;
        bool replaceEnabled = false;
        const int result = RunFootage(dlg, {[&](LDialogBox& d) {
                                          for (PaneIDT pane : c.clicks)
                                          {
                                              if (pane == CBgImageDlg::kPaneRemove)
                                              {
                                                  LvClickPane(d, pane);
                                                  // Read right after the click, while the dialog is
                                                  // open: in the second row the next click closes it.
                                                  shown = Text(d, CBgImageDlg::kPaneFileName);
                                                  replaceEnabled =
                                                      Control(d, CBgImageDlg::kPaneReplace)->IsEnabled();
                                              }
                                              else
                                                  LvClickPane(d, pane);
                                          }
                                      }},
                                      c.last);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(dlg.m_bRemove, c.remove) << c.name;
        EXPECT_EQ(dlg.m_bReplace, c.replace) << c.name;
        // The other rows never fill shown and replaceEnabled, so there is nothing to check for
        // them.
        if (!c.clicks.empty() && c.clicks.front() == CBgImageDlg::kPaneRemove)
        {
            EXPECT_EQ(shown, "none") << c.name;
            EXPECT_TRUE(replaceEnabled) << c.name;
        }
    }
}

TEST_F(ObjectDialogs, LineAdjustmentCancelledAfterClicksChangesNothing)
{
    // The values differ from one another where they can, so a control wired to the wrong member
    // shows a wrong value.
    m_app.m_nOutputAdjustX = 1;
    m_app.m_nOutputAdjustY = -1;
    m_app.m_bOutputAdjustW = 1;
    m_app.m_bOutputAdjustH = 0;
    StModalScript script;
    LvScriptDialog(CLineAdjDlg::kResID, {[](LDialogBox& d) {
                       EXPECT_EQ(Control(d, CLineAdjDlg::kHorizontalArrows)->GetValue(), 1);
                       EXPECT_EQ(Text(d, CLineAdjDlg::kHorizontalValue), "1");
                       EXPECT_EQ(Text(d, CLineAdjDlg::kVerticalValue), "-1");
                       EXPECT_EQ(Control(d, CLineAdjDlg::kHorizontalBox)->GetValue(), 1);
                       // From 1 the first click reaches 2 and the second has no room left.
                       Arrow(d, CLineAdjDlg::kHorizontalArrows, true);
                       Arrow(d, CLineAdjDlg::kHorizontalArrows, true);
                       EXPECT_EQ(Text(d, CLineAdjDlg::kHorizontalValue), "2") << "the range ends at 2";
                       // With these clicks all four controls have been used before Cancel, so each
                       // of the four members below is put to the test.
                       Arrow(d, CLineAdjDlg::kVerticalArrows, false);
                       LvClickPane(d, CLineAdjDlg::kHorizontalBox);
                       LvClickPane(d, CLineAdjDlg::kVerticalBox);
                   }},
                   msg_Cancel);
    // The answer is false after Cancel, and the dialog's changes must not have reached m_app.
    EXPECT_FALSE(COutputDlg::RunLineAdjust(nullptr));
    EXPECT_EQ(m_app.m_nOutputAdjustX, 1);
    EXPECT_EQ(m_app.m_nOutputAdjustY, -1);
    EXPECT_EQ(m_app.m_bOutputAdjustW, 1);
    EXPECT_EQ(m_app.m_bOutputAdjustH, 0);
}

// The dialog says which way a positive shift takes the frame read, so which way the picture
// moves, and that a shift is used only while its box is ticked.
TEST_F(ObjectDialogs, LineAdjustmentSaysWhichWayAShiftMovesAndThatItNeedsItsBox)
{
    StModalScript script;
    std::string texts;
    LvScriptDialog(CLineAdjDlg::kResID, {[&](LDialogBox& d) {
                       // The texts are joined, so the check does not depend on which label holds a
                       // sentence. A sentence split over two labels would not be found.
                       for (const QLabel* label : d.GetWidget()->findChildren<QLabel*>())
                           texts += label->text().toStdString() + "\n";
                       // The picture is written only when the environment variable names a folder;
                       // the checks do not need it.
                       if (const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR"))
                           d.GetWidget()->grab().save(QString(dir) + "/line_adjustment_dialog.png");
                   }},
                   msg_Cancel);
    EXPECT_FALSE(COutputDlg::RunLineAdjust(nullptr));
    for (const char* said :
         {"Horizontal shift (+ right):", "Vertical shift (+ up):", "the picture in it moves left or down",
          "uses a shift only while its \"Adjust width\" or \"Adjust height\" box is ticked"})
        EXPECT_NE(texts.find(said), std::string::npos) << said << " in\n" << texts;
}

TEST_F(ObjectDialogs, LineAdjustmentFromTheOutputDialogStoresAllFourAfterOK)
{
    StModalScript script;
    // Both answers are queued before the output dialog opens. The click on the button runs the
    // second dialog inside this step, so its answer must already be waiting; the resource ID says
    // which answer belongs to which dialog.
    LvScriptDialog(COutputDlg::kResID, {[](LDialogBox& d) {
                       EXPECT_TRUE(Control(d, COutputDlg::kLineAdjustButton)->IsEnabled());
                       LvClickPane(d, COutputDlg::kLineAdjustButton);
                   }},
                   msg_Cancel);
    LvScriptDialog(CLineAdjDlg::kResID, {[](LDialogBox& d) {
                       // All four values start at 0 here: one click down gives -1, two clicks up
                       // give 2, and one click ticks each box.
                       Arrow(d, CLineAdjDlg::kHorizontalArrows, false);
                       Arrow(d, CLineAdjDlg::kVerticalArrows, true);
                       Arrow(d, CLineAdjDlg::kVerticalArrows, true);
                       EXPECT_EQ(Text(d, CLineAdjDlg::kVerticalValue), "2");
                       LvClickPane(d, CLineAdjDlg::kHorizontalBox);
                       LvClickPane(d, CLineAdjDlg::kVerticalBox);
                   }},
                   msg_OK);
    COutputDlg output;
    output.m_nStageWidth = 640;
    output.m_nStageHeight = 480;
    output.m_nMaxWidth = 640;
    output.m_nMaxHeight = 480;
    // The outer dialog is cancelled on purpose, to show that the inner OK has stored its values by
    // itself.
    EXPECT_EQ(output.DoModal(nullptr, COutputDlg::kResID), kDialogCancel);
    EXPECT_EQ(m_app.m_nOutputAdjustX, -1)
        << "the adjustment's own OK stores, whatever the output dialog does";
    EXPECT_EQ(m_app.m_nOutputAdjustY, 2);
    EXPECT_EQ(m_app.m_bOutputAdjustW, 1);
    EXPECT_EQ(m_app.m_bOutputAdjustH, 1);
}
} // namespace
