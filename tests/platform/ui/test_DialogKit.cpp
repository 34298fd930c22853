// The modal dialog kit run by scripted answers: results, loop, focus lock and the kit's dialogs.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <climits>
#include <functional>

#include "CMessageDlg.h"
#include "CRenameDlg.h"
#include "CSplashDlg.h"
#include "UReanimator.h"
#include "support_qt.h"

namespace
{
// Runs modal dialogs without a person by queuing answers first and then calling DoModal, which
// takes its clicks, messages or results from the script. A small dialog class records which hooks
// ran, and the script keeps the title and texts of each dialog it answered, so tests can check
// both what was returned and what was shown. The last group uses no script: timers or an answering
// callback act inside the real modal loop. Answers have to be queued, and timers started, before
// the dialog opens, because DoModal does not return until it has closed.
constexpr ResIDT kCheckDialogID = 9101;
// One code serves as the pane's ID, as the thing a script clicks and as the key for reading its
// value.
const PaneIDT kCheck = LvFourCC("chbx");

// Builds a fresh spec on each call. It is registered as a function under the dialog's ID, so no
// ready-made dialog is shared between tests.
SPaneSpec CheckDialogLayout()
{
    SPaneSpec d = MakeSpec("dlog", "", QRect(0, 0, 300, 120), "Check");
    d.arrSubPanes.push_back(MakeSpec("cbox", "chbx", QRect(10, 10, 200, 24), "Option"));
    AddOkCancelButtons(d);
    return d;
}

// Each hook raises a counter, which lets a test tell a hook that ran twice from one that ran once,
// and one that never ran from both.
struct CheckDialog : CDialog
{
    void InitDialog() override
    {
        ++nInit;
        // Samples the focus lock while the dialog is up. After DoModal the lock is off again, so
        // this is the moment to see it.
        bLockedDuringRun = gFocusLocked;
        m_pDialog->FindRequiredPane(kCheck); // 'nilP' when the layout lacks it
    }
    void OnOK() override
    {
        ++nOK;
        // The panes still exist while OnOK runs, so the value is read here and kept for after
        // DoModal.
        nCheckAtOK = m_pDialog->FindRequiredPane(kCheck)->GetValue();
    }
    void OnCancel() override { ++nCancel; }
    // nCheckAtOK starts at -1, a value the check box does not give, so -1 afterwards means that
    // OnOK never ran.
    int nInit = 0, nOK = 0, nCancel = 0, nCheckAtOK = -1;
    bool bLockedDuringRun = false;
};

// The script is declared before the commander, so it is set up first and taken down last. The
// commander is the parent handed to the dialogs.
struct DialogKit : ::testing::Test
{
    // Runs once before the first test of the suite, so the ID is known to every DoModal in it.
    static void SetUpTestSuite() { UReanimator::RegisterLayout(kCheckDialogID, CheckDialogLayout); }
    StModalScript script;
    LCommander app;
};
} // namespace

TEST_F(DialogKit, DoModalRunsUntilSaveOrCanx)
{
    // Three clicks take the check box from 0 to 1, 0 and 1 again, so OnOK reads 1. The last row
    // runs out of clicks: the dialog closes through OnCancel and the check value stays -1.
    const struct
    {
        std::vector<PaneIDT> clicks;
        int result, ok, cancel, check;
    } cases[] = {
        {{LvFourCC("okay")}, kDialogOK, 1, 0, 0},
        {{LvFourCC("canc")}, kDialogCancel, 0, 1, -1},
        // The check box broadcasts its own code; the loop keeps running until OK.
        {{kCheck, kCheck, kCheck, LvFourCC("okay")}, kDialogOK, 1, 0, 1},
        // Nobody left to answer: the dialog is cancelled rather than waiting forever.
        {{kCheck}, kDialogCancel, 0, 1, -1},
    };
    for (const auto& c : cases)
    {
        // The answer names the dialog it is meant for. A new CheckDialog in each round starts the
        // counters from zero.
        UModalScript::PushClicks(c.clicks, kCheckDialogID);
        CheckDialog dlg;
        EXPECT_EQ(dlg.DoModal(&app, kCheckDialogID), c.result);
        EXPECT_EQ(dlg.nInit, 1);
        EXPECT_EQ(dlg.nOK, c.ok);
        EXPECT_EQ(dlg.nCancel, c.cancel);
        EXPECT_EQ(dlg.nCheckAtOK, c.check);
        EXPECT_TRUE(dlg.bLockedDuringRun);
        EXPECT_FALSE(gFocusLocked);
    }
}

TEST_F(DialogKit, OtherMessagesKeepTheLoopRunning)
{
    // Four messages go into one answer, and just the last should end the loop. The third is the OK
    // button's pane code sent as a message; it is not msg_OK, so the dialog must keep running.
    SModalAnswer answer;
    for (MessageT m :
         {static_cast<MessageT>(LvFourCC("xxxx")), 0, static_cast<MessageT>(LvFourCC("okay")), msg_OK})
    {
        SModalStep step;
        step.nMessage = m;
        answer.arrSteps.push_back(step);
    }
    UModalScript::PushAnswer(answer);
    CheckDialog dlg;
    EXPECT_EQ(dlg.DoModal(&app, kCheckDialogID), kDialogOK);
    EXPECT_EQ(dlg.nOK, 1);
}

TEST_F(DialogKit, FailureInInitDialogDestroysTheDialogAndUnlocksFocus)
{
    struct Broken : CDialog
    {
        // The layout has no pane 'gone', so the lookup throws after the dialog window was built
        // and before the loop starts.
        void InitDialog() override { m_pDialog->FindRequiredPane(LvFourCC("gone")); }
    } dlg;
    // Counting windows before and after shows that the half-opened dialog is destroyed when the
    // exception leaves DoModal.
    const std::size_t windowsBefore = LWindow::GetWindows().size();
    EXPECT_THROW(dlg.DoModal(&app, kCheckDialogID), LException);
    EXPECT_FALSE(gFocusLocked);
    EXPECT_EQ(LWindow::GetWindows().size(), windowsBefore);
}

TEST_F(DialogKit, DoModalRestoresTheKeyboardTarget)
{
    // A plain commander stands for whatever had the keyboard before the dialog opened.
    LCommander window(&app);
    LCommander::SwitchTarget(&window);
    // Queues a result without naming a dialog or a click, which is enough when only the state
    // after closing matters.
    UModalScript::PushResult(kDialogOK);
    CheckDialog dlg;
    dlg.DoModal(&app, kCheckDialogID);
    EXPECT_EQ(LCommander::GetTarget(), &window);
    // The target points to a local commander, so it is cleared before that object goes out of
    // scope.
    LCommander::SwitchTarget(nullptr);
}

TEST_F(DialogKit, MessageBoxAnswersAndButtonTitles)
{
    // Type 1 changes the button titles to Yes and No but not the results: 'okay' still gives 101
    // and 'canc' 100. A carriage return in the text is shown as a line feed.
    const struct
    {
        const char* text;
        int type;
        const char* click;
        int result;
        const char* okTitle;
        const char* cancelTitle;
        const char* shownText;
    } cases[] = {
        {"Save changes?", 0, "okay", 101, "OK", "Cancel", "Save changes?"},
        {"Save changes?", 0, "canc", 100, "OK", "Cancel", "Save changes?"},
        {"Replace it?\rIt cannot be undone.", 1, "okay", 101, "Yes", "No",
         "Replace it?\nIt cannot be undone."},
        {"Replace it?", 1, "canc", 100, "Yes", "No", "Replace it?"},
        {nullptr, 0, "okay", 101, "OK", "Cancel", "Message"}, // no text: the layout's own
    };
    for (const auto& c : cases)
    {
        UModalScript::PushClicks({LvFourCCFromString(c.click)}, kMessageDialogID);
        EXPECT_EQ(AfxMessageBox(c.text, c.type), c.result);
        const SShownDialog& shown = UModalScript::Shown().back();
        EXPECT_EQ(shown.nResID, kMessageDialogID);
        // The record holds each pane's text under its code and can be read after the box has
        // closed.
        EXPECT_EQ(shown.mapTexts.at(LvFourCC("okay")), c.okTitle);
        EXPECT_EQ(shown.mapTexts.at(LvFourCC("canc")), c.cancelTitle);
        EXPECT_EQ(shown.mapTexts.at(LvFourCC("mesg")), c.shownText);
    }
    // Each box used up exactly the answer queued for it; a leftover would go to the next dialog
    // opened.
    EXPECT_EQ(UModalScript::PendingAnswers(), 0u);
}

TEST_F(DialogKit, ScriptForAnotherDialogIsReported)
{
    // The queued answer belongs to the rename dialog, but a message box opens. The mismatch must
    // raise an error, not answer the wrong dialog.
    UModalScript::PushResult(kDialogOK, kRenameDialogID);
    try
    {
        AfxMessageBox("Hello", 0);
        // Reached when nothing was thrown. The try block is used instead of EXPECT_THROW because
        // the error code has to be checked as well.
        ADD_FAILURE() << "no exception";
    }
    catch (const LException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), static_cast<ExceptionCode>(LvFourCC("scpt")));
    }
}

TEST_F(DialogKit, RenameDialogShowsAndReturnsTheName)
{
    // The provider supplies the name offered when the caller gives none: "Sparks" for a folder,
    // 200 letters otherwise. It is static, so the test removes it at the end.
    CRenameDlg::SetNameProvider(
        [](bool bFolder) { return bFolder ? std::string("Sparks") : std::string(200, 'e'); });
    // Builds an answer of two steps: put the name into the field, then click OK. The name is
    // captured by value because the step runs later, inside DoModal.
    const auto typeName = [](const std::string& name) {
        SModalStep type;
        type.action = [name](LDialogBox& d) {
            d.FindRequiredPane<LEditText>(LvFourCC("name"))->SetText(name);
        };
        SModalStep ok;
        ok.nClickPane = LvFourCC("okay");
        return SModalAnswer{kRenameDialogID, {type, ok}};
    };

    UModalScript::PushAnswer(typeName("Embers"));
    CRenameDlg folder;
    folder.m_bLibraryFolder = true;
    EXPECT_EQ(folder.DoModal(&app, kRenameDialogID), kDialogOK);
    EXPECT_EQ(folder.m_szName, "Embers");
    EXPECT_EQ(UModalScript::Shown().back().strTitle, "Rename Library Folder");
    // The recorded text is the one the dialog came up with, before the script's step replaced it
    // with "Embers".
    EXPECT_EQ(UModalScript::Shown().back().mapTexts.at(LvFourCC("name")), "Sparks");

    UModalScript::PushResult(kDialogCancel);
    CRenameDlg given;
    given.m_bUseName = true;
    // With m_bUseName set, this name is offered and the provider's is not.
    given.m_strName = "Layer 1";
    EXPECT_EQ(given.DoModal(&app, kRenameDialogID), kDialogCancel);
    // Cancelling leaves the result empty, even though "Layer 1" was in the field.
    EXPECT_EQ(given.m_szName, "");
    EXPECT_EQ(UModalScript::Shown().back().strTitle, "Rename");
    EXPECT_EQ(UModalScript::Shown().back().mapTexts.at(LvFourCC("name")), "Layer 1");

    UModalScript::PushAnswer(typeName(std::string(255, 'n')));
    CRenameDlg emitter;
    EXPECT_EQ(emitter.DoModal(&app, kRenameDialogID), kDialogOK);
    EXPECT_EQ(UModalScript::Shown().back().strTitle, "Rename Emitter") << "the layout's title stays";
    // The offered name is cut to 127 of the provider's 200 characters, while a typed name of 255
    // comes back whole. The two limits are separate.
    EXPECT_EQ(UModalScript::Shown().back().mapTexts.at(LvFourCC("name")).size(), 127u);
    EXPECT_EQ(emitter.m_szName.size(), 255u);
    CRenameDlg::SetNameProvider({});
}

TEST_F(DialogKit, SaveTypeAndNotesInitialisers)
{
    // The dialog is created without DoModal, so the static helpers can be tried on its panes with
    // no loop running.
    std::unique_ptr<LDialogBox> dialog(UReanimator::CreateView<LDialogBox>(kSaveTypeDialogID, &app));
    // Entries 1 to 9 each have a file type. Entry 0, nothing chosen, falls back to 'MooV', yet it
    // is still reported as 0 and not as 1.
    const struct
    {
        int popup;
        const char* type;
    } cases[] = {{1, "MooV"}, {2, "BMPf"}, {3, "JPEG"}, {4, "PICT"}, {5, "PNGf"},
                 {6, "8BPS"}, {7, ".SGI"}, {8, "TPIC"}, {9, "TIFF"}, {0, "MooV"}};
    for (const auto& c : cases)
    {
        CSaveTypeDlg::DoInit(*dialog, c.popup);
        // Starts at a value that is not in the table, so the check below proves that GetFileType
        // wrote it.
        int stored = -1;
        EXPECT_EQ(CSaveTypeDlg::GetFileType(*dialog, stored), LvFourCCFromString(c.type)) << c.popup;
        EXPECT_EQ(stored, c.popup);
    }

    std::unique_ptr<LDialogBox> notes(UReanimator::CreateView<LDialogBox>(kNotesDialogID, &app));
    CProjectNotesDlg::DoInit(*notes, "Shot 12\rsecond take");
    EXPECT_EQ(notes->FindRequiredPane(LvFourCC("pntx"))->GetDescriptor(), "Shot 12\nsecond take");
    int stored = 0;
    // Each helper is given the other's dialog. A missing pane has to end in an exception, not in a
    // default type or in lost text.
    EXPECT_THROW(CSaveTypeDlg::GetFileType(*notes, stored), LException) << "no popup in the notes dialog";
    EXPECT_THROW(CProjectNotesDlg::DoInit(*dialog, "x"), LException) << "no text in the type dialog";
}

TEST_F(DialogKit, SplashWindowFindsItsPictureAndNoticesAClick)
{
    std::unique_ptr<CSplashDlg> splash(UReanimator::CreateView<CSplashDlg>(kSplashWindowID, &app));
    // ASSERT, because the lines below follow this pointer. It is set by creating the view, before
    // the window is shown.
    ASSERT_NE(splash->m_pPict, nullptr);
    EXPECT_FALSE(splash->m_pPict->m_bClicked);
    splash->Show();
    QTest::mouseClick(splash->m_pPict->GetWidget(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(splash->m_pPict->m_bClicked);
}

TEST(DialogKitInteractive, RealClicksEndTheModalLoop)
{
    // No script: the dialog waits for events; clicks arrive as a person's would.
    LCommander app;
    // The same two results as with a script, this time reached by mouse clicks on the button
    // widgets.
    const struct
    {
        const char* button;
        int result;
    } cases[] = {{"okay", kDialogOK}, {"canc", kDialogCancel}};
    for (const auto& c : cases)
    {
        CMessageDlg dlg;
        dlg.m_pText = "Continue?";
        // Started before DoModal, which blocks; the timer then fires inside the modal loop.
        // Capturing c by reference works because DoModal returns before this round ends.
        QTimer::singleShot(20, [&c] {
            for (LWindow* w : LWindow::GetWindows())
                if (LPane* b = w->FindPaneByID(LvFourCCFromString(c.button)); b != nullptr && w->IsVisible())
                    QTest::mouseClick(b->GetWidget(), Qt::LeftButton);
        });
        EXPECT_EQ(dlg.DoModal(&app, kMessageDialogID), c.result);
    }
}

// Keys typed before a dialog is on the screen (right after the double click that opens it, or
// the next command's shortcut and a path) do not reach it: its name stays, Return typed then
// does not close it. Typed once it shows, they do.
TEST(DialogKitInteractive, KeysReachADialogOnlyOnceItIsOnTheScreen)
{
    LCommander app;
    struct TypedAhead : CRenameDlg
    {
        void InitDialog() override
        {
            // The base class runs first so that the name is already in the field; the keys that
            // follow would then have something to spoil.
            CRenameDlg::InitDialog();
            // The dialog is made but not shown yet: what a quick hand types meanwhile.
            QWidget* field = m_pDialog->FindRequiredPane(LvFourCC("name"))->GetWidget();
            // Control with A would select the whole name, so the path typed next would replace it,
            // and Return would close the dialog. If any of these got through, the texts compared
            // below would differ.
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, "/home/me/shot.lp3");
            QTest::keyClick(field, Qt::Key_Return);
        }
    };
    TypedAhead dlg;
    dlg.m_bUseName = true;
    dlg.m_strName = "Layer 1";
    std::string before, after;
    // With no delay, this runs as soon as the modal loop handles events, after InitDialog has
    // typed its keys.
    QTimer::singleShot(0, [&] {
        LWindow* shown = nullptr;
        for (LWindow* w : LWindow::GetWindows())
            if (w->FindPaneByID(LvFourCC("name")) != nullptr)
                shown = w;
        ASSERT_NE(shown, nullptr);
        auto* name = shown->FindRequiredPane<LEditText>(LvFourCC("name"));
        // Read before this function types anything, so it shows what the early keys did to the
        // name.
        before = name->GetText();
        // Keys count once the window is on the screen, so the typing below has to wait for that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown->GetWidget()));
        // Moves the caret to the end and drops any selection, so " glow" is added to the name and
        // does not replace it.
        QTest::keyClick(name->GetWidget(), Qt::Key_End);
        QTest::keyClicks(name->GetWidget(), " glow");
        after = name->GetText();
        // This Return does arrive, and it closes the dialog with OK.
        QTest::keyClick(name->GetWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(dlg.DoModal(&app, kRenameDialogID), kDialogOK);
    EXPECT_EQ(before, "Layer 1") << "keys typed before the dialog showed reached it";
    EXPECT_EQ(after, "Layer 1 glow");
    EXPECT_EQ(dlg.m_szName, "Layer 1 glow");
}

// A box with a text longer than its layout's lines (a path and the system's reason) shows every
// line, with its buttons below the text: the label is as tall as the text's lines are in its
// font, wrapped at its width.
TEST(DialogKitInteractive, ALongMessageIsShownWholeAboveItsButtons)
{
    LCommander app;
    const std::string text =
        "The render is finished, but without footage that could not be read.\n\n"
        "The area emitter mask image: m2.png in /tmp/a/rather/long/folder/of/masks cannot be "
        "read: the PNG image is empty. The mask images for emitter \"Veil\" have been removed.\n\n"
        "A last line that must not be cut off either.";
    // Both functions build their own box, so the test reaches them through a common callable and
    // checks them alike.
    const struct
    {
        const char* name;
        std::function<void()> show;
    } cases[] = {
        {"message box", [&] { AfxMessageBox(text.c_str(), kMessageOKOnly); }},
        {"save question", [&] { LvAskSaveChangesAs(text, "Save As..."); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // What the box showed as it came up: the label's place and the height of its text area,
        // the height the text's lines take there, the OK button's place and the height of the
        // window they are in.
        bool seen = false;
        // These copies are filled in while the box is up, because its widgets cannot be relied on
        // after show returns.
        QRect label, button;
        int textHeight = 0, linesHeight = 0, windowHeight = 0;
        const CModalAnswerer answerer([&](QWidget* w) {
            auto* window = dynamic_cast<LWindow*>(LPane::FromWidget(w));
            LPane* message = window != nullptr ? window->FindPaneByID(LvFourCC("mesg")) : nullptr;
            LPane* okay = window != nullptr ? window->FindPaneByID(LvFourCC("okay")) : nullptr;
            const auto* shown = message != nullptr ? qobject_cast<QLabel*>(message->GetWidget()) : nullptr;
            // A box of another kind is hidden so that show can return. seen then stays false, and
            // the test fails with a message instead of waiting.
            if (shown == nullptr || okay == nullptr)
            {
                w->hide();
                return;
            }
            seen = true;
            label = shown->geometry();
            // The area inside the label's frame and margins is what the text really has, so it is
            // measured rather than the label's outer height.
            const QRect area = shown->contentsRect();
            textHeight = area.height();
            // The width is fixed and the height practically unlimited, so the result is the height
            // the wrapped text needs, not one already cut to the label.
            linesHeight =
                QFontMetrics(shown->font())
                    .boundingRect(QRect(0, 0, area.width(), INT_MAX), Qt::TextWordWrap, shown->text())
                    .height();
            button = okay->GetWidget()->geometry();
            windowHeight = okay->GetWidget()->parentWidget()->height();
            // Comes last because the click closes the box; the measurements have to be taken
            // first.
            PostClick(okay->GetWidget());
        });
        c.show();
        // ASSERT, because without a box the rectangles are empty and the comparisons below would
        // mean nothing.
        ASSERT_TRUE(seen) << "no box with the message and an OK button";
        EXPECT_GE(textHeight, linesHeight) << "the text is cut off";
        EXPECT_GE(button.top(), label.bottom()) << "the button covers the text";
        EXPECT_LE(button.bottom(), windowHeight) << "the button is outside";
    }
}
