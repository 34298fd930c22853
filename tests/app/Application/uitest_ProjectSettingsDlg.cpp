// The project settings dialog driven through its real controls, with scripted answers for
// the message boxes, the notes dialog and the file dialogs.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <algorithm>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "CGlowmoteDoc.h"
#include "CLvGlobal.h"
#include "CMessageDlg.h"
#include "CProjectSettingsDlg.h"
#include "LControls.h"
#include "LFileDialogs.h"
#include "LvPreferencesFile.h"
#include "LvTestFifo.h"
#include "LvTestFolders.h"
#include "support_FakeStage.h"

namespace
{
using Action = std::function<void(LDialogBox&)>;

// The panes that belong to motion blur. Capitals count in these codes: txBA and txba are two
// different panes.
const PaneIDT BLUR_PANES[] = {LvFourCC("mbpr"), LvFourCC("rdbr"), LvFourCC("rdhq"), LvFourCC("txef"),
                              LvFourCC("edbf"), LvFourCC("spbf"), LvFourCC("txBA"), LvFourCC("txIA"),
                              LvFourCC("slba"), LvFourCC("slia"), LvFourCC("txba"), LvFourCC("txia")};

// Taking the id as an array of five accepts only a literal of four characters and its terminator,
// so a code of the wrong length does not compile.
LEditText* Field(LDialogBox& d, const char (&id)[5])
{
    return d.FindRequiredPane<LEditText>(LvFourCC(id));
}
LControl* Control(LDialogBox& d, const char (&id)[5])
{
    return d.FindRequiredPane<LControl>(LvFourCC(id));
}
std::string SettingsText(LDialogBox& d, const char (&id)[5])
{
    return d.FindRequiredPane(LvFourCC(id))->GetDescriptor();
}

// Replaces a field's text the way a person does: select it all and type.
void Type(LDialogBox& d, const char (&id)[5], const char* text)
{
    LEditText* field = Field(d, id);
    // With the old text selected, the first key replaces it. The keys go to the widget itself, so
    // the dialog sees each change as it would from a keyboard, passing through "1", "10" and "100"
    // on the way to "1000".
    field->SelectAll();
    QTest::keyClicks(field->GetWidget(), text);
}

// A person picks a row of a list.
void PickRow(LDialogBox& d, const char (&id)[5], int row)
{
    // The tests count rows from 1 as the dialog does, while Qt counts from 0. A row of 0, which
    // RowOf gives for a missing text, becomes -1 and clears the choice.
    static_cast<QListWidget*>(Control(d, id)->GetWidget())->setCurrentRow(row - 1);
}

// Gives the first row with exactly this text, counted from 1, or 0 if there is none. Of two equal
// entries it finds the upper one.
int RowOf(LDialogBox& d, const char (&id)[5], const std::string& text)
{
    auto* list = d.FindRequiredPane<LListBox>(LvFourCC(id));
    for (int row = 1; row <= list->GetRowCount(); ++row)
        if (list->GetRowText(row) == text)
            return row;
    return 0;
}

void ClickSettings(LDialogBox& d, const char (&id)[5])
{
    Control(d, id)->SimulateHotSpotClick();
}

bool Hidden(LDialogBox& d, PaneIDT id)
{
    // isHidden tells whether the widget itself was hidden. isVisible would also depend on its
    // parents being shown.
    return d.FindRequiredPane(id)->GetWidget()->isHidden();
}

std::vector<std::string> Sizes()
{
    // Copies the texts, so a result stays valid when the dialog changes the list later.
    std::vector<std::string> out;
    for (int i = 0; i < m_app.m_arrStageSizes.GetSize(); ++i)
        out.emplace_back(static_cast<const char*>(m_app.m_arrStageSizes.GetAt(i)));
    return out;
}

// Gives each test the same application settings, a document and a fake stage of 640 x 480, and
// runs the dialog on them by script. The tests act on controls inside Run and afterwards look at
// the stage, the document and m_app to see what OK or Cancel kept.
struct ProjectSettingsDlg : ::testing::Test
{
    static void SetUpTestSuite() { CProjectSettingsDlg::RegisterLayout(); }

    ProjectSettingsDlg()
    {
        CLvGlobal::Create();
        // m_app outlives the test, so sizes that an earlier test added or removed have to be
        // undone before the defaults go in.
        m_app.m_arrStageSizes.RemoveAll();
        for (const char* size : LV_DEFAULT_STAGE_SIZES)
            m_app.m_arrStageSizes.Add(CLvString(size));
        m_app.m_nFps = 30;
        m_app.m_nFpsHundredths = 0;
        m_app.m_fBlurLength = 1.0f;
        m_app.m_fBlurAlpha = 1.0f;
        m_app.m_pDoc = &doc;
        stage.m_model.m_nStageWidth = 640;
        stage.m_model.m_nStageHeight = 480;
    }
    ~ProjectSettingsDlg() override
    {
        // The document is a member of this fixture and is about to be destroyed, so the global
        // pointer to it is cleared first.
        m_app.m_pDoc = nullptr;
        CLvGlobal::Destroy();
    }

    // Runs the dialog with the actions done in order, then OK or Cancel.
    // pushAfter queues the answers of the dialogs that the actions bring up.
    int Run(std::vector<Action> actions, MessageT end = msg_OK, const std::function<void()>& pushAfter = {})
    {
        // Each action becomes one step of a single scripted answer, and the closing message is its
        // last step. All of it is queued before DoModal, which returns only when the dialog has
        // ended.
        SModalAnswer answer{kProjectSettingsDialogID, {}};
        for (Action& a : actions)
        {
            SModalStep step;
            step.action = std::move(a);
            answer.arrSteps.push_back(step);
        }
        SModalStep last;
        last.nMessage = end;
        answer.arrSteps.push_back(last);
        // This answer goes in before those of pushAfter, because the settings dialog opens before
        // the ones its controls bring up.
        UModalScript::PushAnswer(std::move(answer));
        if (pushAfter)
            pushAfter();
        CProjectSettingsDlg dlg;
        dlg.m_pStage = &stage;
        return dlg.DoModal(&app, kProjectSettingsDialogID);
    }

    std::vector<std::string> Messages() const
    {
        // Collects the texts of message boxes only, in the order shown. The record covers the
        // whole test, so after several runs the newest message is the last one.
        std::vector<std::string> out;
        for (const SShownDialog& shown : UModalScript::Shown())
            if (shown.nResID == kMessageDialogID)
                out.push_back(shown.mapTexts.at(LvFourCC("mesg")));
        return out;
    }

    StModalScript script;
    LCommander app;
    CGlowmoteDoc doc;
    FakeSettingsStage stage;
};
} // namespace

TEST_F(ProjectSettingsDlg, BlurOffHidesTheTwelveBlurControlsAndTickingBlurShowsThem)
{
    stage.m_model.m_bBlur = 0;
    int hiddenAtStart = 0, shownAfter = 0;
    EXPECT_EQ(Run({[&](LDialogBox& d) {
                      // Hidden gives a bool, so the sum counts the hidden panes; one that missed
                      // the switch makes the total differ from 12.
                      for (PaneIDT id : BLUR_PANES)
                          hiddenAtStart += Hidden(d, id);
                      ClickSettings(d, "mben");
                      for (PaneIDT id : BLUR_PANES)
                          shownAfter += !Hidden(d, id);
                      EXPECT_EQ(SettingsText(d, "txba"), "100%");
                  }},
                  msg_Cancel),
              kDialogCancel);
    EXPECT_EQ(hiddenAtStart, 12);
    EXPECT_EQ(shownAfter, 12);
    EXPECT_EQ(stage.m_model.m_bBlur, 0) << "Cancel keeps the stage as it was";
}

TEST_F(ProjectSettingsDlg, AListedSizeSetsWidthAndHeightAndATypedWidthSelectsCustom)
{
    Run({[&](LDialogBox& d) {
        const int row = RowOf(d, "lbsz", "1280 x 720");
        // Row 1 is the "custom" entry, so a listed size must lie below it. A failed ASSERT leaves
        // only this lambda, and the script still goes on to OK.
        ASSERT_GT(row, 1);
        PickRow(d, "lbsz", row);
        EXPECT_EQ(Field(d, "wdtx")->GetText(), "1280");
        EXPECT_EQ(Field(d, "httx")->GetText(), "720");
        EXPECT_EQ(Control(d, "wdar")->GetValue(), 1280);
        EXPECT_EQ(Control(d, "lbsz")->GetValue(), row) << "the list stays on the chosen row";

        // Takes the last digit off "1280", leaving 128. The cursor must stay at 3 with nothing
        // selected: if the dialog wrote the field back while a person types, the next key would
        // land in the wrong place.
        QTest::keyClick(Field(d, "wdtx")->GetWidget(), Qt::Key_Backspace);
        EXPECT_EQ(Control(d, "wdar")->GetValue(), 128);
        EXPECT_EQ(Control(d, "lbsz")->GetValue(), 1) << "typing selects custom";
        auto* line = static_cast<QLineEdit*>(Field(d, "wdtx")->GetWidget());
        EXPECT_EQ(line->cursorPosition(), 3);
        EXPECT_FALSE(line->hasSelectedText());
    }});
    // The run ended with OK, so the typed width is stored together with the height that came from
    // the listed size.
    EXPECT_EQ(stage.m_model.m_nStageWidth, 128);
    EXPECT_EQ(stage.m_model.m_nStageHeight, 720);
}

TEST_F(ProjectSettingsDlg, FilmFormatsFillTheOverlayAndKeepTheGroupExclusive)
{
    Run({[&](LDialogBox& d) {
        ClickSettings(d, "rbcs");
        EXPECT_EQ(Field(d, "edaa")->GetText(), "1.33");
        EXPECT_EQ(Control(d, "lbaa")->GetValue(), 2);
        // Choosing a second format must replace the ratio, move the list from row 2 to row 4 and
        // switch the first button off.
        ClickSettings(d, "rbac");
        EXPECT_EQ(Field(d, "edaa")->GetText(), "1.85");
        EXPECT_EQ(Control(d, "lbaa")->GetValue(), 4);
        EXPECT_EQ(Control(d, "rbcs")->GetValue(), 0);
        EXPECT_EQ(Control(d, "rbff")->GetValue(), 0);
        // The second overlay has its own list and field. The first one keeps its 1.85, as the
        // values stored after OK show.
        PickRow(d, "lbab", 5);
        EXPECT_EQ(Field(d, "edab")->GetText(), "2.35");
        EXPECT_EQ(Control(d, "lbab")->GetValue(), 5);
        Type(d, "edab", "2.1");
        EXPECT_EQ(Control(d, "lbab")->GetValue(), 1) << "a typed value is the free entry";
        ClickSettings(d, "btfl");
        ClickSettings(d, "rdhq");
        EXPECT_EQ(Control(d, "rdbr")->GetValue(), 0);
    }});
    // The guides are handed to the stage once for the whole run, at OK, and not at each click.
    EXPECT_EQ(stage.m_nGuidesSet, 1);
    EXPECT_EQ(stage.m_guides.m_bCropGuideA, 1);
    EXPECT_EQ(stage.m_guides.m_bLeftMatte, 0);
    EXPECT_FLOAT_EQ(stage.m_model.m_fOverlayAspectA, 1.85f);
    EXPECT_FLOAT_EQ(stage.m_model.m_fOverlayAspectB, 2.1f);
    EXPECT_EQ(m_app.m_nFields, 1);
    EXPECT_EQ(stage.m_model.m_bUpperFieldFirst, 0);
    EXPECT_EQ(stage.m_model.m_bHQBlur, 1);
}

TEST_F(ProjectSettingsDlg, FrameRateTextAtOK)
{
    // The order matters, because each run starts from the rate the last one stored. "23.976"
    // rounds to 23 and 98 hundredths; "abc" and "0.5" are not accepted, so 23.98 is still there
    // after both.
    const struct
    {
        const char* text;
        int fps, hundredths;
    } cases[] = {{"25", 25, 0}, {"29.97", 29, 97}, {"23.976", 23, 98}, {"abc", 23, 98}, {"0.5", 23, 98}};
    for (const auto& c : cases)
    {
        Run({[&](LDialogBox& d) { Field(d, "frtx")->SetText(c.text); }});
        EXPECT_EQ(std::pair(m_app.m_nFps, m_app.m_nFpsHundredths), std::pair(c.fps, c.hundredths)) << c.text;
    }
}

TEST_F(ProjectSettingsDlg, SizesAddedAreSortedInAndRemovedOnlyFromARealRow)
{
    std::vector<int> rows;
    Run({[&](LDialogBox& d) {
            Type(d, "wdtx", "1000");
            Type(d, "httx", "500");
            ClickSettings(d, "btas");
            // The second click adds the same size again: the dialog asks again but does not refuse
            // a duplicate.
            ClickSettings(d, "btas");
            EXPECT_EQ(Control(d, "lbsz")->GetValue(), 1);
            // Looked up while the dialog is open. The two copies of 1000 x 500 take rows 12 and
            // 13, between 864 x 480 in row 11 and 1024 x 576 in row 14.
            rows = {RowOf(d, "lbsz", "864 x 480"), RowOf(d, "lbsz", "1000 x 500"),
                    RowOf(d, "lbsz", "1024 x 576")};
            ClickSettings(d, "btds"); // row 1 "custom": nothing to remove, nothing asked
            PickRow(d, "lbsz", RowOf(d, "lbsz", "320 x 240"));
            ClickSettings(d, "btds");
            ClickSettings(d, "btds");
            EXPECT_EQ(RowOf(d, "lbsz", "320 x 240"), 0);
        }},
        msg_Cancel, [] {
            // The answers are used in order: yes to both additions, no to the first removal, yes
            // to the second. The click on "custom" uses none; if it asked, the later answers would
            // shift by one.
            UModalScript::PushResult(kDialogOK, kMessageDialogID);
            UModalScript::PushResult(kDialogOK, kMessageDialogID);
            UModalScript::PushResult(kDialogCancel, kMessageDialogID); // No to the first removal
            UModalScript::PushResult(kDialogOK, kMessageDialogID);
        });
    EXPECT_EQ(rows, (std::vector<int>{11, 12, 14}));
    const std::vector<std::string> sizes = Sizes();
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), "1000 x 500"), 2) << "listed twice";
    // Two entries were added and one removed, so the list is one longer than the defaults.
    EXPECT_EQ(sizes.size(), 15u);
    EXPECT_EQ(sizes.front(), "640 x 480");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Add 1000 x 500 ?", "Add 1000 x 500 ?",
                                                    "Remove 320 x 240 ?", "Remove 320 x 240 ?"}));
    EXPECT_EQ(stage.m_model.m_nStageWidth, 640) << "Cancel";
}

TEST_F(ProjectSettingsDlg, CancelKeepsEverythingButTheSizeListAndTheNotes)
{
    stage.m_model.m_bBlur = 1;
    // One sub-frame is below the smallest count the dialog works with, and it shows how such a
    // stored value is displayed.
    stage.m_model.m_nBlurFrames = 1;
    m_app.m_nBgRed = 12;
    std::string shownSubFrames;
    Run({[&](LDialogBox& d) {
            shownSubFrames = Field(d, "edbf")->GetText();
            ClickSettings(d, "mben");
            Type(d, "wdtx", "999");
            Type(d, "frtx", "12.5");
            ClickSettings(d, "rb35");
            ClickSettings(d, "chde");
            ClickSettings(d, "btas");
            ClickSettings(d, "note");
            Control(d, "slba")->SetValue(3);
        }},
        msg_Cancel, [] {
            // The question about the new size comes first, since "btas" is clicked before "note".
            // The notes dialog then gets an answer of two steps, typing and its own OK.
            UModalScript::PushResult(kDialogOK, kMessageDialogID);
            SModalStep typeNotes;
            typeNotes.action = [](LDialogBox& notes) {
                notes.FindRequiredPane<LTextEditView>(LvFourCC("pntx"))->SetText("Shot 12: snow heavier");
            };
            SModalStep ok;
            ok.nMessage = msg_OK;
            UModalScript::PushAnswer({kNotesDialogID, {typeNotes, ok}});
        });
    EXPECT_EQ(shownSubFrames, "1") << "a sub-frame count under 2 shows as 1";
    EXPECT_EQ(stage.m_model.m_bBlur, 1);
    EXPECT_EQ(stage.m_model.m_nStageWidth, 640);
    EXPECT_EQ(stage.m_model.m_bTrails, 0);
    EXPECT_EQ(stage.m_nGuidesSet, 0);
    EXPECT_EQ(m_app.m_nFps, 30);
    EXPECT_FLOAT_EQ(m_app.m_fBlurLength, 1.0f);
    EXPECT_EQ(m_app.m_nBgRed, 12);
    EXPECT_EQ(Sizes().size(), 15u) << "the size list changes at once";
    // The notes dialog was closed with its own OK, which writes to the document and marks it as
    // modified at once. Cancelling the settings dialog afterwards does not take that back.
    EXPECT_EQ(std::string(static_cast<const char*>(doc.m_strNotes)), "Shot 12: snow heavier");
    EXPECT_EQ(doc.m_bModified, 1);
}

TEST_F(ProjectSettingsDlg, OKClampsTheStageAndTheSubFrames)
{
    const struct
    {
        const char* width;
        const char* height;
        int w, h;
    } cases[] = {{"1", "9000", 2, 8192}, {"9000", "1", 8192, 2}};
    for (const auto& c : cases)
    {
        // Set again for each case, because OK in the case before stored 2.
        stage.m_model.m_nBlurFrames = 0;
        Run({[&](LDialogBox& d) {
            Type(d, "wdtx", c.width);
            Type(d, "httx", c.height);
        }});
        EXPECT_EQ(std::pair(stage.m_model.m_nStageWidth, stage.m_model.m_nStageHeight), std::pair(c.w, c.h));
        // The stage size is not changed without a word: OK says the range and what it took.
        const std::vector<std::string> said = Messages();
        // Stops here if there is no message, since back() on an empty vector is undefined.
        ASSERT_FALSE(said.empty()) << "OK said nothing of the size it changed";
        EXPECT_EQ(said.back(), "The stage is " + std::to_string(c.w) + " x " + std::to_string(c.h) +
                                   " pixels, not " + c.width + " x " + c.height +
                                   ": the smallest stage is 2 x 2 pixels and the largest 8192 x 8192.");
        EXPECT_EQ(stage.m_model.m_nBlurFrames, 2) << "untouched sub-frames are stored as 2";
        // The fixture's blur length of 1.0 over 2 sub-frames gives a step of 0.5.
        EXPECT_FLOAT_EQ(m_app.m_fBlurStep, 0.5f);
    }
}

TEST_F(ProjectSettingsDlg, WeakAccumulationOffersNoHighQualityBlur)
{
    stage.m_bAccumWeak = true;
    stage.m_model.m_bBlur = 1;
    // The stage asks for high-quality blur that it cannot do. The dialog must show the plain kind
    // as chosen, and OK must store that.
    stage.m_model.m_bHQBlur = 1;
    // Starts as true, so the test fails if the action never runs.
    bool enabled = true;
    Run({[&](LDialogBox& d) {
        enabled = Control(d, "rdhq")->IsEnabled();
        EXPECT_EQ(Control(d, "rdbr")->GetValue(), 1);
    }});
    EXPECT_FALSE(enabled);
    EXPECT_EQ(stage.m_model.m_bHQBlur, 0);
}

TEST_F(ProjectSettingsDlg, SettingsFilesThatFailAreReportedOnce)
{
    StTempXdgHome folder("LV_LPS_DIALOG_TEST", "lvlpsdlg");
    const std::string cut = folder.Path() + "/cut.lps";
    {
        // Writes a complete settings file through the real saving code and then cuts it, so the
        // lines kept have the genuine format.
        CProjectSettings s;
        s.m_nStageWidth = 1111;
        std::string error;
        ASSERT_TRUE(LvSaveProjectSettingsFile(cut, s, error));
        std::string text;
        std::ifstream in(cut, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::size_t at = 0;
        for (int line = 0; line < 19; ++line)
            at = text.find("\r\n", at) + 2;
        std::ofstream(cut, std::ios::binary) << text.substr(0, at);
    }
    // One answer for each file dialog, in the order of the clicks below: load, save, load, and a
    // load that is cancelled.
    UModalScript::PushFile(folder.Path() + "/missing.lps");
    // The name is given without an ending, and the message expected below names x.lps, so saving
    // adds it. The folder does not exist, which is why the system error is ENOENT.
    UModalScript::PushFile(folder.Path() + "/no folder/x");
    UModalScript::PushFile(cut);
    UModalScript::PushFileCancel();
    Run({[&](LDialogBox& d) {
        ClickSettings(d, "bloa");
        ClickSettings(d, "bsav");
        ClickSettings(d, "bloa");
        // The width lies within the 19 lines kept, so it is taken over although the file is
        // incomplete.
        EXPECT_EQ(Field(d, "wdtx")->GetText(), "1111");
        ClickSettings(d, "bloa"); // cancelled: nothing happens
    }});
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "Error opening project settings file",
                  "Error writing project settings file: x.lps\ncannot create a file beside " + folder.Path() +
                      "/no folder/x.lps: " + std::strerror(ENOENT),
                  "The project settings file ended after line 19;\nthe settings of the lines after it "
                  "were left as they were."}));
    EXPECT_EQ(stage.m_model.m_nStageWidth, 1111);
    const auto& shown = UModalScript::Shown();
    const auto chooser = std::find_if(shown.begin(), shown.end(),
                                      [](const SShownDialog& s) { return s.nResID == kFileChooserResID; });
    ASSERT_NE(chooser, shown.end());
    EXPECT_EQ(chooser->strTitle, "Select A Project Settings File");
}

// Settings files that are not what they should be, loaded with the dialog's Load button: a
// FIFO is refused at once (opened plainly, the dialog would wait for a writer for ever), a file
// of binary junk and a huge one without a line end are read as far as they go and reported as
// cut short, and none of them leaves the dialog's controls out of their ranges.
TEST_F(ProjectSettingsDlg, SettingsFilesThatAreAFifoJunkOrHugeAreRefusedOrReportedAsCut)
{
    StTempXdgHome folder("LV_LPS_DIALOG_TEST", "lvlpsdlg");
    const std::string junk = folder.Path() + "/junk.lps";
    const std::string huge = folder.Path() + "/huge.lps";
    {
        std::string bytes;
        // 7919 is odd, so each run of 256 bytes holds every byte value once. The 4096 bytes
        // therefore contain zeros and line-end characters as well as text.
        for (int i = 0; i < 4096; ++i)
            bytes += static_cast<char>((i * 7919) & 0xFF);
        std::ofstream(junk, std::ios::binary) << bytes;
        // 64 << 20 is 67108864 bytes, or 64 MiB of digits in one line without an end.
        std::ofstream(huge, std::ios::binary) << std::string(64 << 20, '7');
    }
    StTestFifo fifo(folder.Path() + "/fifo.lps");
    UModalScript::PushFile(fifo.Path());
    UModalScript::PushFile(junk);
    UModalScript::PushFile(huge);
    // Started before the dialog, so that a load stuck on the FIFO is let go and the test fails
    // instead of hanging. Released() tells whether that was needed.
    StFifoWatchdog watchdog(fifo, 10);
    Run({[&](LDialogBox& d) {
        ClickSettings(d, "bloa");
        ClickSettings(d, "bloa");
        ClickSettings(d, "bloa");
    }});
    EXPECT_FALSE(watchdog.Released()) << "the dialog waited on the FIFO";
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Error opening project settings file");
    // Only the beginning is compared, because the line at which the junk stops being readable is
    // not what this test fixes.
    EXPECT_NE(messages[1].find("The project settings file ended after line"), std::string::npos)
        << messages[1];
    EXPECT_EQ(messages[2],
              "The project settings file ended after line 1;\nthe settings of the lines after it "
              "were left as they were.");
    EXPECT_GE(stage.m_model.m_nStageWidth, 1);
    EXPECT_GE(stage.m_model.m_nStageHeight, 1);
}

TEST_F(ProjectSettingsDlg, AnEntryOfAnotherFormSetsNoSize)
{
    // Added before Run, so the dialog finds it in the list when it opens. The text has no "width x
    // height" form, so choosing its row must leave both fields alone, and OK must store the old
    // 640 x 480.
    m_app.m_arrStageSizes.Add(CLvString("PAL wide"));
    Run({[&](LDialogBox& d) {
        PickRow(d, "lbsz", RowOf(d, "lbsz", "PAL wide"));
        EXPECT_EQ(Field(d, "wdtx")->GetText(), "640");
        EXPECT_EQ(Field(d, "httx")->GetText(), "480");
    }});
    EXPECT_EQ(std::pair(stage.m_model.m_nStageWidth, stage.m_model.m_nStageHeight), std::pair(640, 480));
}
