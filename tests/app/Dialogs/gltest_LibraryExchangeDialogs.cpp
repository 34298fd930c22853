// The replace options dialog and the add-to-library name dialog run through their openers
// with a person's clicks and typing scripted, and rendered to pictures on the display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "CAddToLibNameDlg.h"
#include "CEmitter.h"
#include "CLvGlobal.h"
#include "CReplaceOptionsDlg.h"
#include "LControls.h"
#include "support_QtApp.h"
#include "support_app.h"

namespace
{
// The members are built before SetUp runs, so they exist even for a test that is then skipped.
// They go away in reverse order: the script first, then the commander, and m_state last.
class LibraryExchangeDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so no dialog is
        // opened without a Qt application.
        if (!LvHasQtApp())
            GTEST_SKIP() << "needs a display";
    }
    CAppTestState m_state;
    LCommander m_commander;
    StModalScript m_script;
};

// A box's index in kBoxes is also its bit number in the mask, so the order of that table decides
// what a stored mask means.
LControl* Box(LDialogBox& dlg, int bit)
{
    return dlg.FindRequiredPane<LControl>(CReplaceOptionsDlg::kBoxes[bit]);
}

// Rebuilds the mask from what the boxes show, independently of the stored m_nReplaceMask. Boxes 0,
// 2 and 14 ticked give 1 + 4 + 0x4000 = 0x4005.
int CheckedMask(LDialogBox& dlg)
{
    int mask = 0;
    for (int i = 0; i < CReplaceOptionsDlg::kBoxCount; ++i)
        mask |= Box(dlg, i)->GetValue() > 0 ? 1 << i : 0;
    return mask;
}

void ShootExchange(LDialogBox& dlg, const char* fileName)
{
    // qWait keeps handling events for 100 ms, so pending layout and painting can finish before the
    // picture is taken.
    QTest::qWait(100);
    SaveDialogPicture(dlg.GetWidget()->grab().toImage(), fileName);
}

// Selects the field's text and types over it, as a person does.
void TypeName(LDialogBox& dlg, const std::string& text)
{
    // The pane's widget may be the line edit itself or a container around it, so both are tried.
    QWidget* widget = dlg.FindRequiredPane<LPane>(CAddToLibNameDlg::kPaneName)->GetWidget();
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (edit == nullptr)
        edit = widget->findChild<QLineEdit*>();
    // A failed ASSERT returns from this helper but does not stop the lambda or test that called
    // it.
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    // keyClicks with an empty string presses no key and would leave the old text selected but in
    // place. Delete removes the selection instead.
    if (text.empty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, QString::fromStdString(text));
}
} // namespace

TEST_F(LibraryExchangeDialogs, CheckAllTogglesAndTheChosenMaskIsRememberedForTheNextRun)
{
    SModalAnswer first;
    first.nResID = CReplaceOptionsDlg::kResID;
    // The steps run while Ask is holding the dialog open, so the answer must be queued before Ask
    // is called.
    first.arrSteps = {LvAct([](LDialogBox& dlg) {
                          EXPECT_EQ(CheckedMask(dlg), 0) << "the first run of the program starts clear";
                          auto* button = dlg.FindRequiredPane<LControl>(CReplaceOptionsDlg::kPaneCheckAll);
                          EXPECT_EQ(button->GetDescriptor(), "Check All");
                          LvClickPane(dlg, CReplaceOptionsDlg::kPaneCheckAll);
                          // 0x3FFFF is bits 0 to 17, so this also pins the number of boxes at 18.
                          EXPECT_EQ(CheckedMask(dlg), 0x3FFFF);
                          EXPECT_EQ(button->GetDescriptor(), "Uncheck All");
                          LvClickPane(dlg, CReplaceOptionsDlg::kPaneCheckAll);
                          EXPECT_EQ(CheckedMask(dlg), 0);
                          EXPECT_EQ(button->GetDescriptor(), "Check All");
                          // The clicks start from all boxes clear, so the mask becomes exactly
                          // 0x4005 and a wrong bit order would show.
                          for (int bit : {0, 2, 14})
                              LvClickPane(dlg, CReplaceOptionsDlg::kBoxes[bit]);
                          ShootExchange(dlg, "replace_options_dialog.png");
                      }),
                      LvPress(true)};
    UModalScript::PushAnswer(first);
    EXPECT_TRUE(CReplaceOptionsDlg::Ask(&m_commander, kShapeArea, false));
    EXPECT_EQ(m_app.m_nReplaceMask, 0x4005);

    // Cancel keeps the mask; the next run shows it.
    SModalAnswer second;
    second.nResID = CReplaceOptionsDlg::kResID;
    second.arrSteps = {LvAct([](LDialogBox& dlg) {
                           EXPECT_EQ(CheckedMask(dlg), 0x4005);
                           // Changes the boxes before Cancel, so that the unchanged mask below
                           // proves the change was thrown away.
                           LvClickPane(dlg, CReplaceOptionsDlg::kPaneCheckAll);
                       }),
                       LvPress(false)};
    UModalScript::PushAnswer(second);
    EXPECT_FALSE(CReplaceOptionsDlg::Ask(&m_commander, kShapeArea, false));
    EXPECT_EQ(m_app.m_nReplaceMask, 0x4005);
}

TEST_F(LibraryExchangeDialogs, TheSizeBoxesFollowTheReplacedEmittersShape)
{
    struct Case
    {
        int shape;
        bool circle;
        const char* width;
        const char* height;
        bool widthOn, heightOn;
    };
    // An ellipse that is a circle has one radius, so its second box keeps a label but is disabled.
    // Point and line disable both boxes.
    const Case cases[] = {
        {kShapeArea, false, "Width", "Height", true, true},
        {kShapeEllipse, false, "Radius X", "Radius Y", true, true},
        {kShapeEllipse, true, "Radius", "Radius Y", true, false},
        {kShapePoint, false, "Radius", "Radius Y", false, false},
        {kShapeLine, false, "Radius", "Radius Y", false, false},
    };
    // Remembered with the width box ticked: a disabled box keeps its bit.
    m_app.m_nReplaceMask = 0x10000;
    for (const Case& c : cases)
    {
        SModalAnswer answer;
        answer.nResID = CReplaceOptionsDlg::kResID;
        // The case is captured by reference, which works because Ask runs the step within the same
        // loop turn.
        answer.arrSteps = {LvAct([&c](LDialogBox& dlg) {
                               LControl* w = Box(dlg, CReplaceOptionsDlg::kWidthBox);
                               LControl* h = Box(dlg, CReplaceOptionsDlg::kHeightBox);
                               EXPECT_EQ(w->GetDescriptor(), c.width) << c.shape;
                               EXPECT_EQ(h->GetDescriptor(), c.height) << c.shape;
                               EXPECT_EQ(w->IsEnabled(), c.widthOn) << c.shape;
                               EXPECT_EQ(h->IsEnabled(), c.heightOn) << c.shape;
                               // Holds in the point and line cases too, where the box is disabled
                               // but still has to show its tick.
                               EXPECT_EQ(w->GetValue(), 1);
                           }),
                           LvPress(true)};
        UModalScript::PushAnswer(answer);
        EXPECT_TRUE(CReplaceOptionsDlg::Ask(&m_commander, c.shape, c.circle));
        // The mask must come out as it went in for each shape, which is why it is set once before
        // the loop.
        EXPECT_EQ(m_app.m_nReplaceMask, 0x10000) << c.shape;
    }
}

TEST_F(LibraryExchangeDialogs, TheNameDialogShowsThePresetAndHandsBackWhatWasTyped)
{
    // Opened with its own preset, the field shows it and takes the typing.
    SModalAnswer plain;
    plain.nResID = CAddToLibNameDlg::kResID;
    plain.arrSteps = {LvAct([](LDialogBox& dlg) {
                          auto* field = dlg.FindRequiredPane<LEditText>(CAddToLibNameDlg::kPaneName);
                          EXPECT_EQ(field->GetText(), "unnamed");
                          // The field must already have the keyboard when the dialog opens,
                          // without a click into it.
                          EXPECT_EQ(LCommander::GetTarget(), field);
                          TypeName(dlg, "Campfire Sparks");
                          ShootExchange(dlg, "add_to_library_name_dialog.png");
                      }),
                      LvPress(true)};
    UModalScript::PushAnswer(plain);
    // The same string carries the preset in and the typed name out.
    CLvString name("unnamed");
    EXPECT_TRUE(CAddToLibNameDlg::Ask(&m_commander, name));
    EXPECT_EQ(std::string(name), "Campfire Sparks");

    // A long preset shows cut on a character boundary; an emptied field gives an empty name.
    std::string wide;
    // Each character takes two bytes, 200 in all. The expected 126 bytes are 63 whole characters;
    // a 127th byte would be half of the next one.
    for (int i = 0; i < 100; ++i)
        wide += "\xC3\xA9";
    SModalAnswer empty;
    empty.nResID = CAddToLibNameDlg::kResID;
    empty.arrSteps = {LvAct([&wide](LDialogBox& dlg) {
                          auto* field = dlg.FindRequiredPane<LEditText>(CAddToLibNameDlg::kPaneName);
                          EXPECT_EQ(field->GetText(), wide.substr(0, 126));
                          TypeName(dlg, "");
                      }),
                      LvPress(true)};
    UModalScript::PushAnswer(empty);
    name = wide.c_str();
    EXPECT_TRUE(CAddToLibNameDlg::Ask(&m_commander, name));
    EXPECT_EQ(std::string(name), "");

    // Cancel leaves the preset.
    SModalAnswer cancel;
    cancel.nResID = CAddToLibNameDlg::kResID;
    // Types before cancelling, so a dialog that wrote back in spite of Cancel would turn the name
    // into Other.
    cancel.arrSteps = {LvAct([](LDialogBox& dlg) { TypeName(dlg, "Other"); }), LvPress(false)};
    UModalScript::PushAnswer(cancel);
    name = "Flame";
    EXPECT_FALSE(CAddToLibNameDlg::Ask(&m_commander, name));
    EXPECT_EQ(std::string(name), "Flame");
}
