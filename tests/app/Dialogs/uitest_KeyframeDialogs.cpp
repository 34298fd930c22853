// The keyframe import and export option dialogs driven through their widgets: what they show
// for each target, the choices they hand back, and what they keep for next time.
#include <gtest/gtest.h>

#include "CExportDlg.h"
#include "CImportDlg.h"
#include "CLvGlobal.h"
#include "LControls.h"
#include "UModalScript.h"
#include "support_QtApp.h"

namespace
{
// The dialogs read and write their kept choices in m_app, which outlives a single test. The
// fixture therefore saves the three fields before each test and writes them back afterwards, so a
// test may set them to any value.
class KeyframeDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so nothing below it runs, and gtest then passes
        // over the test body.
        if (!LvHasQtApp())
            GTEST_SKIP() << "needs Qt's off-screen platform or a display";
        LvRegisterAppDialogs();
        m_nImportMode = m_app.m_nImportMode;
        m_nExportMode = m_app.m_nExportMode;
        m_bImportOption = m_app.m_bImportOption;
        // Answers can be queued from here until End in TearDown, so a test body only pushes
        // answers and opens dialogs.
        UModalScript::Begin();
    }
    void TearDown() override
    {
        UModalScript::End();
        m_app.m_nImportMode = m_nImportMode;
        m_app.m_nExportMode = m_nExportMode;
        m_app.m_bImportOption = m_bImportOption;
    }

    LCommander m_commander;
    int m_nImportMode = 0, m_nExportMode = 0;
    unsigned char m_bImportOption = 0;
};

// What a person sees of one control.
struct SSeen
{
    bool enabled;
    // For a check box this is 0 or 1; for a popup it is the chosen item, counting from 1.
    int value;
};

// Reads through LControl, so one helper serves both check boxes and popups. Call it from a Look
// step, while the dialog is open.
SSeen Seen(LDialogBox& dlg, PaneIDT id)
{
    LControl* c = dlg.FindRequiredPane<LControl>(id);
    return {c->IsEnabled(), c->GetValue()};
}

// Steps of a person: click a box, pick a popup item (counting from 1), press OK or Cancel.
SModalStep Click(PaneIDT id)
{
    // The step runs later, inside the dialog, when this function has long returned; id is captured
    // by value for that reason.
    SModalStep s;
    s.action = [id](LDialogBox& dlg) { LvClickPane(dlg, id); };
    return s;
}

// Items count from 1, while the modes kept in m_app count from 0: picking item 3 and pressing OK
// keeps mode 2.
SModalStep Pick(PaneIDT id, int item)
{
    SModalStep s;
    s.action = [id, item](LDialogBox& dlg) { LvPickPopupItem(dlg, id, item); };
    return s;
}

// The callback runs during Ask. Whatever it captures by reference must live until Ask returns, as
// the locals of the tests do.
SModalStep Look(std::function<void(LDialogBox&)> look)
{
    SModalStep s;
    s.action = std::move(look);
    return s;
}

// Queues the steps for the dialog with this resource ID. Call it before Ask, and end the steps
// with an OK or Cancel click so that the dialog closes.
void Answer(ResIDT resID, std::vector<SModalStep> steps)
{
    SModalAnswer answer;
    answer.nResID = resID;
    answer.arrSteps = std::move(steps);
    UModalScript::PushAnswer(std::move(answer));
}
} // namespace

TEST_F(KeyframeDialogs, ImportOffersLayerBoxesOnlyForObjects)
{
    struct SCase
    {
        const char* name;
        bool layerTarget;
        std::vector<PaneIDT> clicks;
        // enabled is expected of both boxes alike; angle and offset are the flags handed back
        // after OK.
        bool enabled, angle, offset;
    };
    const SCase cases[] = {
        {"object, boxes as they come", false, {}, true, true, true},
        {"object, angle box unticked", false, {CImportDlg::kPaneAngle}, true, false, true},
        // Disabled boxes take no clicks; no layer compensation can be asked for.
        {"layer offset or angle",
         true,
         {CImportDlg::kPaneAngle, CImportDlg::kPaneOffset},
         false,
         false,
         false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<SModalStep> steps;
        // The look comes before any click, so it sees the boxes as the dialog opened them.
        steps.push_back(Look([&c](LDialogBox& dlg) {
            for (PaneIDT id : {CImportDlg::kPaneAngle, CImportDlg::kPaneOffset})
            {
                const SSeen seen = Seen(dlg, id);
                EXPECT_EQ(seen.enabled, c.enabled);
                // An enabled box opens ticked and a disabled one opens clear. In the second case
                // both open at 1, the single click takes the angle box to 0, and the choice comes
                // back as false and true.
                EXPECT_EQ(seen.value, c.enabled ? 1 : 0);
            }
        }));
        for (PaneIDT id : c.clicks)
            steps.push_back(Click(id));
        steps.push_back(Click(LvFourCC("okay")));
        Answer(CImportDlg::kResID, steps);
        CImportDlg::SChoice choice;
        // A false return means the dialog was not accepted, so the test stops here instead of
        // checking a choice nobody made.
        ASSERT_TRUE(CImportDlg::Ask(&m_commander, c.layerTarget, choice));
        EXPECT_EQ(choice.bAngle, c.angle);
        EXPECT_EQ(choice.bOffset, c.offset);
    }
}

TEST_F(KeyframeDialogs, ImportKeepsSourceAndFlipAfterOKOnly)
{
    // Mode 1 is the second popup item, hence the 2 expected below. Neither field starts at the
    // value the later steps choose, so a change that was kept by mistake would show.
    m_app.m_nImportMode = 1;
    m_app.m_bImportOption = 0;
    Answer(CImportDlg::kResID,
           {Look([](LDialogBox& dlg) {
                EXPECT_EQ(Seen(dlg, CImportDlg::kPaneSource).value, 2);
                EXPECT_EQ(Seen(dlg, CImportDlg::kPaneFlip).value, 0);
            }),
            Pick(CImportDlg::kPaneSource, 3), Click(CImportDlg::kPaneFlip), Click(LvFourCC("canc"))});
    CImportDlg::SChoice choice;
    EXPECT_FALSE(CImportDlg::Ask(&m_commander, false, choice));
    EXPECT_EQ(m_app.m_nImportMode, 1);
    EXPECT_EQ(m_app.m_bImportOption, 0);

    // The same edits again, now with OK. The click toggles the box, so it ends ticked only because
    // Cancel left the flag at 0; a flag kept by the cancelled run would be cleared here.
    Answer(CImportDlg::kResID,
           {Pick(CImportDlg::kPaneSource, 3), Click(CImportDlg::kPaneFlip), Click(LvFourCC("okay"))});
    ASSERT_TRUE(CImportDlg::Ask(&m_commander, false, choice));
    EXPECT_EQ(choice.nSource, CImportDlg::kTextFile);
    EXPECT_TRUE(choice.bFlip);
    EXPECT_EQ(m_app.m_nImportMode, 2);
    EXPECT_EQ(m_app.m_bImportOption, 1);

    // Next time the dialog opens on what was kept.
    Answer(CImportDlg::kResID, {Look([](LDialogBox& dlg) {
                                    EXPECT_EQ(Seen(dlg, CImportDlg::kPaneSource).value, 3);
                                    EXPECT_EQ(Seen(dlg, CImportDlg::kPaneFlip).value, 1);
                                }),
                                Click(LvFourCC("okay"))});
    ASSERT_TRUE(CImportDlg::Ask(&m_commander, false, choice));
    EXPECT_TRUE(choice.bFlip);
}

// Both dialogs must open on a real item whatever number was kept, since the field may hold a value
// outside the popup's range.
TEST_F(KeyframeDialogs, KeptChoicesAreClampedWhenTheDialogsOpen)
{
    struct SCase
    {
        // kept counts from 0 and the two items from 1. A kept -4 is raised to mode 0 and shows
        // item 1; a kept 99 is lowered to mode 2 and shows item 3.
        int kept;
        int importItem;
        int exportItem;
    };
    // The export never presets the text file: a kept 3 opens on the 4.0 clipboard.
    const SCase cases[] = {{-4, 1, 1}, {0, 1, 1}, {1, 2, 2}, {2, 3, 3}, {3, 3, 3}, {99, 3, 3}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kept " << c.kept);
        m_app.m_nImportMode = c.kept;
        m_app.m_nExportMode = c.kept;
        int shownImport = 0, shownExport = 0;
        // Both answers are queued before either dialog opens, in the order of the two Ask calls
        // below, and each names its own dialog by resource ID.
        Answer(CImportDlg::kResID,
               {Look([&](LDialogBox& dlg) { shownImport = Seen(dlg, CImportDlg::kPaneSource).value; }),
                Click(LvFourCC("okay"))});
        Answer(CExportDlg::kResID,
               {Look([&](LDialogBox& dlg) { shownExport = Seen(dlg, CExportDlg::kPaneDestination).value; }),
                Click(LvFourCC("okay"))});
        CImportDlg::SChoice importChoice;
        CExportDlg::SChoice exportChoice;
        ASSERT_TRUE(CImportDlg::Ask(&m_commander, false, importChoice));
        ASSERT_TRUE(CExportDlg::Ask(&m_commander, false, exportChoice));
        EXPECT_EQ(shownImport, c.importItem);
        EXPECT_EQ(shownExport, c.exportItem);
        // OK without touching the popup writes back the item shown, so the out-of-range number is
        // gone: 99 becomes 2 in both fields, and an export mode of 3 also becomes 2.
        EXPECT_EQ(m_app.m_nImportMode, c.importItem - 1);
        EXPECT_EQ(m_app.m_nExportMode, c.exportItem - 1);
    }
}

TEST_F(KeyframeDialogs, ExportOffersTheOffsetBoxExceptForTheLayerOffset)
{
    struct SCase
    {
        const char* name;
        bool offsetTarget;
        bool click;
        // enabled is the state on opening and offset the flag handed back. For the layer offset
        // the click is still sent, to show that the disabled box stays clear.
        bool enabled, offset;
    };
    const SCase cases[] = {
        {"object", false, false, true, true},
        {"object, box unticked", false, true, true, false},
        {"layer offset", true, true, false, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<SModalStep> steps;
        steps.push_back(Look([&c](LDialogBox& dlg) {
            const SSeen seen = Seen(dlg, CExportDlg::kPaneOffset);
            EXPECT_EQ(seen.enabled, c.enabled);
            EXPECT_EQ(seen.value, c.enabled ? 1 : 0);
        }));
        if (c.click)
            steps.push_back(Click(CExportDlg::kPaneOffset));
        steps.push_back(Click(LvFourCC("okay")));
        Answer(CExportDlg::kResID, steps);
        CExportDlg::SChoice choice;
        ASSERT_TRUE(CExportDlg::Ask(&m_commander, c.offsetTarget, choice));
        EXPECT_EQ(choice.bOffset, c.offset);
    }
}

TEST_F(KeyframeDialogs, ExportKeepsTheTextFileChoiceButNeverPresetsIt)
{
    // Starts on the first destination, so that the cancelled pick of item 4 would be noticed if it
    // were kept.
    m_app.m_nExportMode = 0;
    Answer(CExportDlg::kResID, {Pick(CExportDlg::kPaneDestination, 4), Click(LvFourCC("canc"))});
    CExportDlg::SChoice choice;
    EXPECT_FALSE(CExportDlg::Ask(&m_commander, false, choice));
    EXPECT_EQ(m_app.m_nExportMode, 0);

    Answer(CExportDlg::kResID, {Pick(CExportDlg::kPaneDestination, 4), Click(LvFourCC("okay"))});
    ASSERT_TRUE(CExportDlg::Ask(&m_commander, false, choice));
    // Item 4 comes back as 3, counting from 0. The value is kept as it is; it is only on the next
    // opening that the popup shows item 3 instead.
    EXPECT_EQ(choice.nDestination, 3);
    EXPECT_EQ(m_app.m_nExportMode, 3);
}

TEST_F(KeyframeDialogs, DoInitNeedsEveryControl)
{
    // A layout without the popup: "nilP", as for any missing pane.
    SPaneSpec spec;
    // The spec describes a bare frame with no child panes. Both dialogs are constructed directly
    // from it, so no modal run and no queued answer is involved.
    spec.nClassID = CImportDlg::class_ID;
    spec.rFrame = QRect(0, 0, 200, 100);
    CImportDlg dlg(spec, &m_commander);
    // Only DoInit stands inside the check: construction has to succeed, and the exception must
    // come from setting up the controls.
    EXPECT_THROW(dlg.DoInit(), LException);
    CExportDlg edlg(spec, &m_commander);
    EXPECT_THROW(edlg.DoInit(), LException);
}
