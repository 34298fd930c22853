// The save dialogs of the running main window answered as a person answers them: a name typed
// without its extension is the file the question about replacing names, and the file written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include "CLibraryTable.h"
#include "CExportDlg.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CHierarchyTree.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CProjectSettingsDlg.h"
#include "LControls.h"
#include "LDialogBox.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "LvAppLinks.h"
#include "LvAppMenus.h"
#include "LvLibraryBackup.h"
#include "LvLibraryFolders.h"
#include "LvWriteTargets.h"
#include "UModalScript.h"
#include "URenderProgram.h"
#include "support_AppFiles.h"
#include "support_ContextMenu.h"
#include "support_DemoWindow.h"
#include "support_QtApp.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace save_choosers
{
class SaveChoosersByHand : public DemoWindowTest
{
protected:
    SaveChoosersByHand() : DemoWindowTest({.bShow = true, .bEmitterLayer = true, .bFrameZero = true}) {}
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Small enough for the stage to draw an output's frames in its pane.
        ResizeStage(200, 150);
        m_app.m_bAppendExtension = 1;
        MakeScratchFolder("savechoosers");
        LoadStarterCopy(folder / "own" / "Mine.lv3");
    }
    // A click on the current layer's first emitter in the hierarchy, a right click on it and
    // Export > Keyframe Data... in its menu.
    void ExportKeyframesFromTheHierarchy()
    {
        CTreeTable& tree = *mainWindow->GetHierarchy();
        const int row = LvTreeRowOf(tree, LvTreeKind::kEmitter, Model().m_nCurLayer, 0);
        ASSERT_GT(row, 0) << "the emitter's row";
        LvClickTreeRow(tree, row);
        ASSERT_FALSE(m_app.m_bPlaying);
        const SMenuClick click =
            LvContextMenuClick(tree.GetWidget(), LvTreeRowPoint(tree, row),
                               LvMenuItemNumbers(LvTreeCommand::kTreeMenu, {"Export", "Keyframe Data..."}));
        EXPECT_TRUE(click.bClicked) << "menu shown " << click.bShown << ", item found " << click.bFound
                                    << ", enabled " << click.bEnabled;
    }

    void TearDown() override
    {
        if (stage != nullptr && stage->m_bOutputting)
            stage->SaveOutput(false);
        DemoWindowTest::TearDown();
    }

    // The answers to the save dialog and its question, and to other windows by other, given
    // while run does what a person does to bring the dialog up; every window is closed when this
    // returns.
    static void AnswerWhile(SSaveAsAnswers& answers, const std::function<void()>& run,
                            const std::function<bool(QWidget&)>& other = {})
    {
        std::vector<std::string> unexpected;
        {
            const CModalAnswerer answerer([&](QWidget* w) {
                if (!answers.Answer(*w) && !(other && other(*w)))
                {
                    unexpected.push_back(w->windowTitle().toStdString());
                    PostKeyClick(w, Qt::Key_Escape);
                }
            });
            run();
            EXPECT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 30000))
                << "a window stayed open";
        }
        EXPECT_TRUE(unexpected.empty()) << "unexpected window: " << unexpected.front();
    }
};

// The user's other file beside the one being saved: its own bytes.
const Bytes kUsersFile = [] {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "the user's other file, line " + std::to_string(i) + "\n";
    return Bytes(text.begin(), text.end());
}();
} // namespace save_choosers

using save_choosers::SaveChoosersByHand;

// A name typed without its extension where the folder holds that name with it: the question
// names that file; No leaves it byte for byte and writes nothing, Yes replaces it with what the
// save writes. No file is ever written under the name without the extension.
TEST_F(SaveChoosersByHand, ANameTypedWithoutItsExtensionAsksAboutTheFileWritten)
{
    using namespace save_choosers;
    struct SCase
    {
        const char* pszWhat;
        const char* pszExtension;
        // What a person does to save, the answers given meanwhile.
        std::function<void(SSaveAsAnswers&)> save;
        // The bytes the save writes, found another way; empty when only a change is checked.
        std::function<Bytes()> written;
    };
    const SCase CASES[] = {
        {"project, File > Save As...", ".lp3",
         [](SSaveAsAnswers& a) { AnswerWhile(a, [] { EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("sava"))); }); },
         [this] { return ProjectBytes(); }},
        {"library, Save Library As...", ".lv3",
         [](SSaveAsAnswers& a) {
             AnswerWhile(a, [] { EXPECT_TRUE(LvLibraryMenuClick(1, {"Save Library As..."}).bClicked); });
         },
         [] {
             EXPECT_TRUE(m_appLibrary.SaveLibrary(nullptr));
             return ReadFileBytes(m_appLibrary.LibraryFilePath());
         }},
        {"output movie, File > Save Output",
         ".mov",
         [this](SSaveAsAnswers& a) {
             const std::vector<std::string> unexpected =
                 LvSaveOutputByHand({.strType = "QuickTime Movie",
                                     .bMovie = true,
                                     .fnFiles = [&a](QFileDialog& d) { a.AnswerFiles(d); },
                                     .fnOther = [&a](QWidget& w) { return a.AnswerQuestion(w); },
                                     .nFirst = 1,
                                     .nLast = 2});
             EXPECT_TRUE(unexpected.empty()) << unexpected.front();
             EXPECT_TRUE(WaitUntil([&] { return !stage->m_bOutputting; }, 120000)) << "the output's end";
         },
         {}},
        {"project settings, Save... in File > Project Settings...", ".lps",
         [](SSaveAsAnswers& a) {
             int settingsShown = 0;
             AnswerWhile(
                 a, [] { EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("proj"))); },
                 [&](QWidget& w) {
                     auto* dialog = dynamic_cast<LDialogBox*>(LPane::FromWidget(&w));
                     if (dialog == nullptr)
                         return false;
                     if (LPane* save = dialog->FindPaneByID(LvFourCC("bsav")))
                     {
                         // Save... the first time, Cancel when the window is back.
                         if (settingsShown++ == 0)
                             PostClick(save->GetWidget());
                         else
                             PostKeyClick(&w, Qt::Key_Escape);
                         return true;
                     }
                     if (LPane* text = dialog->FindPaneByID(LvFourCC("mesg")))
                     {
                         EXPECT_EQ(text->GetDescriptor(), "Project Settings Saved.");
                         PostKeyClick(&w, Qt::Key_Return);
                         return true;
                     }
                     return false;
                 });
         },
         [this] {
             // Saved elsewhere through the same window, answered by the script.
             const fs::path ref = folder / "ref.lps";
             StModalScript script;
             SModalStep save;
             save.action = [](LDialogBox& d) {
                 QTest::mouseClick(d.FindRequiredPane<LControl>(LvFourCC("bsav"))->GetWidget(),
                                   Qt::LeftButton);
             };
             SModalStep cancel;
             cancel.nMessage = msg_Cancel;
             UModalScript::PushAnswer({kProjectSettingsDialogID, {save, cancel}});
             UModalScript::PushFile(ref.string());
             UModalScript::PushResult(kDialogOK, kMessageDialogID);
             EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("proj")));
             return ReadFileBytes(ref.string());
         }},
        {"keyframe export, Export > Keyframe Data... in the hierarchy", ".txt",
         [this](SSaveAsAnswers& a) {
             AnswerWhile(
                 a, [this] { ExportKeyframesFromTheHierarchy(); },
                 [](QWidget& w) {
                     auto* dialog = dynamic_cast<LDialogBox*>(LPane::FromWidget(&w));
                     LPane* destination =
                         dialog != nullptr ? dialog->FindPaneByID(CExportDlg::kPaneDestination) : nullptr;
                     if (destination == nullptr)
                         return false;
                     // "Text file", the last item, keyed in the popup; OK.
                     auto* popup = qobject_cast<QComboBox*>(destination->GetWidget());
                     QTest::keyClick(popup, Qt::Key_End);
                     EXPECT_EQ(popup->currentText().toStdString(), "Text file");
                     PostClick(dialog->FindPaneByID(LvFourCC("okay"))->GetWidget());
                     return true;
                 });
         },
         [this] {
             // Exported elsewhere through the same windows, answered by the script.
             const fs::path ref = folder / "ref.txt";
             StModalScript script;
             SModalAnswer options;
             options.nResID = CExportDlg::kResID;
             options.arrSteps.push_back(
                 ActionStep([](LDialogBox& d) { LvPickPopupItem(d, CExportDlg::kPaneDestination, 4); }));
             options.arrSteps.push_back(ClickStep(LvFourCC("okay")));
             UModalScript::PushAnswer(options);
             UModalScript::PushFile(ref.string());
             ExportKeyframesFromTheHierarchy();
             return ReadFileBytes(ref.string());
         }},
    };
    int n = 0;
    for (const SCase& c : CASES)
        for (const bool replace : {false, true})
        {
            SCOPED_TRACE(std::string(c.pszWhat) + (replace ? ", Yes" : ", No"));
            const fs::path into = folder / ("case " + std::to_string(++n));
            fs::create_directories(into);
            const std::string other = std::string("other") + c.pszExtension;
            WriteFileBytes((into / other).string(), kUsersFile);
            // What Yes writes, found before: the project as saved, the library saved over its own file.
            const Bytes truth = c.written ? c.written() : Bytes{};

            SSaveAsAnswers answers((into / "other").string(), replace);
            c.save(answers);
            if (replace && other == "other.lp3")
                LvSaveScreenshot(answers.imgQuestion, "save-as-replace-question.png");

            answers.ExpectAskedAbout(into / "other", other);
            const Bytes now = ReadFileBytes((into / other).string());
            if (!replace)
            {
                EXPECT_EQ(answers.nFileDialogs, 2) << "the dialog did not come back after No";
                EXPECT_TRUE(now == kUsersFile) << other << " changed after No";
                EXPECT_EQ(LvFolderEntries(into), std::vector<std::string>{other});
            }
            else if (!truth.empty())
            {
                EXPECT_TRUE(now == truth) << other << " does not hold what the save writes";
            }
            else
            {
                EXPECT_TRUE(!now.empty() && now != kUsersFile) << other << " was not replaced";
            }
        }
}

namespace save_choosers
{
// The process works as the unprivileged user for the scope: the checks of what a save may
// replace are then the ones a user gets (root may write every file). Threads follow.
class StSavingUser
{
public:
    StSavingUser()
    {
        m_bRoot = ::geteuid() == 0;
        if (m_bRoot)
        {
            EXPECT_TRUE(::setegid(kSavingUid) == 0 && ::seteuid(kSavingUid) == 0)
                << "cannot become the saving user";
        }
    }
    ~StSavingUser()
    {
        if (m_bRoot)
        {
            EXPECT_TRUE(::seteuid(0) == 0 && ::setegid(0) == 0) << "cannot become root again";
        }
    }
    StSavingUser(const StSavingUser&) = delete;
    StSavingUser& operator=(const StSavingUser&) = delete;

private:
    bool m_bRoot = false;
};

// The text of the message box shown, and OK; false for any other window.
bool AnswerMessage(QWidget& window, std::vector<std::string>& shown, bool bYes = true)
{
    auto* dialog = dynamic_cast<LDialogBox*>(LPane::FromWidget(&window));
    LPane* text = dialog != nullptr ? dialog->FindPaneByID(LvFourCC("mesg")) : nullptr;
    if (text == nullptr)
        return false;
    shown.push_back(text->GetDescriptor());
    PostKeyClick(&window, bYes ? Qt::Key_Return : Qt::Key_Escape);
    return true;
}
} // namespace save_choosers

// File > Save As... and Save Library As... over a file the user may not write, and over a FIFO:
// the save dialog says why the name cannot be taken, instead of asking whether to replace it and
// refusing after Yes, and stays for another name; the file stays as it was, bytes, mode and owner.
TEST_F(SaveChoosersByHand, SavingOverAFileTheUserMayNotWriteIsRefusedInTheDialog)
{
    using namespace save_choosers;
    struct SWriter
    {
        const char* pszWhat;
        const char* pszName;
        std::function<void()> choose;
    };
    const SWriter WRITERS[] = {
        {"File > Save As...", "other.lp3", [] { EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("sava"))); }},
        {"Save Library As...", "other.lv3",
         [] { EXPECT_TRUE(LvLibraryMenuClick(1, {"Save Library As..."}).bClicked); }},
    };
    for (const SWriter& writer : WRITERS)
        for (const EWriteTarget eTarget : {EWriteTarget::kOwnWriteProtected, EWriteTarget::kFifo})
        {
            const SWriteTargetRow& row = WriteTargetRows()[static_cast<std::size_t>(eTarget)];
            SCOPED_TRACE(std::string(writer.pszWhat) + ", " + row.pszLabel);
            CSharedFolder shared;
            const fs::path target = shared.Root() / writer.pszName;
            std::string why;
            ASSERT_TRUE(MakeWriteTarget(eTarget, target, why)) << why;
            const STargetState before = TargetStateOf(target);

            SSaveAsAnswers answers((shared.Root() / "other").string(), true);
            std::vector<std::string> shown;
            QImage refusal;
            {
                StSavingUser user;
                AnswerWhile(answers, writer.choose, [&](QWidget& w) {
                    if (shown.empty())
                        refusal = w.grab().toImage();
                    return AnswerMessage(w, shown);
                });
            }
            // Saved as the test's own user: the saving user may not write there.
            if (eTarget == EWriteTarget::kFifo && writer.pszName == std::string("other.lp3"))
                LvSaveScreenshot(refusal, "save-as-refused-in-the-dialog.png");
            EXPECT_TRUE(answers.arrQuestions.empty()) << "asked: " << answers.arrQuestions.front();
            EXPECT_EQ(answers.nFileDialogs, 2) << "the dialog did not stay for another name";
            ASSERT_EQ(shown.size(), 1u) << "no word of the refusal";
            EXPECT_EQ(shown[0].rfind("Cannot replace " + target.string() + ": ", 0), 0u) << shown[0];
            EXPECT_NE(shown[0].find(row.pszReason), std::string::npos) << shown[0];
            EXPECT_TRUE(shown[0].ends_with(". Choose another name.")) << shown[0];
            EXPECT_EQ(TargetStateOf(target), before) << Describe(TargetStateOf(target));
            EXPECT_EQ(LvFolderEntries(shared.Root().string()), std::vector<std::string>{writer.pszName});
        }
}

// A name for an image sequence that leaves no room for a frame number is refused in the save
// dialog, with the reason, before the output's options are asked; nothing is written.
TEST_F(SaveChoosersByHand, SaveOutputRefusesANameTooLongForItsNumbersInTheDialog)
{
    using namespace save_choosers;
    const fs::path into = folder / "long";
    fs::create_directories(into);
    // 249 characters take ".png" (253) but not four digits as well (257).
    const std::string typed(249, 'n');
    SSaveAsAnswers answers((into / typed).string(), true);
    std::vector<std::string> shown;
    const std::vector<std::string> unexpected =
        LvSaveOutputByHand({.strType = "PNG",
                            .fnFiles = [&answers](QFileDialog& d) { answers.AnswerFiles(d); },
                            .fnOther =
                                [&](QWidget& w) {
                                    if (shown.empty())
                                        LvSaveScreenshot(w.grab().toImage(), "save-output-name-too-long.png");
                                    return AnswerMessage(w, shown);
                                },
                            .nFirst = 1,
                            .nLast = 3});
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    EXPECT_FALSE(stage->m_bOutputting);
    EXPECT_EQ(answers.nFileDialogs, 2) << "the dialog did not stay for another name";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "The name " + typed +
                            ".png is too long to take a frame number: a file name has at most " +
                            std::to_string(NAME_MAX) + " bytes. Choose another name.");
    EXPECT_TRUE(LvFolderEntries(into.string()).empty());
}

// File > Save Output, drawn by the stage, and File > Render with LvRender..., handed to the built
// LvRender, of a PNG sequence, a name with several dots and one frame with Current frame only,
// each into a folder that holds frames of the names written and files of names that look alike:
// the file dialog asks nothing; one question names the first of the files the output writes that
// exist, and how many others; the notice of names shows the same names. No writes nothing; Yes
// writes exactly those files and leaves every other file as it was.
TEST_F(SaveChoosersByHand, AnImageSequenceAsksAboutItsNumberedFiles)
{
    using namespace save_choosers;
    const bool bRenderer = !FindRenderProgram().empty();
    const CommandT kSaveOutput = LvFourCC("svoT");
    const CommandT kHandOff = LvFourCC("svoL");
    struct SCase
    {
        const char* pszWhat;
        CommandT nCommand;
        const char* pszTyped;
        bool bSingle;
        std::vector<std::string> arrExisting; // the user's files, there before
        std::string strQuestion;
        std::string strNotice; // the notice of names; empty when none shows
        std::vector<std::string> arrWritten;
    };
    const std::string kFormat = "Filenames will be in the format:\n\n";
    const Bytes kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const std::vector<SCase> CASES = {
        {"a name without a dot",
         kSaveOutput,
         "shot",
         false,
         {"shot.png", "shot0001.png", "shot0002.png"},
         "shot0001.png and 1 other frame of this range already exist. Replace them?",
         kFormat + "shotxxxx.png",
         {"shot0001.png", "shot0002.png", "shot0003.png"}},
        {"several dots",
         kSaveOutput,
         "shot.v2",
         false,
         {"shot0001.png", "shot.v20001.png", "shot.v20003.png"},
         "shot.v20001.png and 1 other frame of this range already exist. Replace them?",
         kFormat + "shot.v2xxxx.png",
         {"shot.v20001.png", "shot.v20002.png", "shot.v20003.png"}},
        {"Current frame only, several dots",
         kSaveOutput,
         "single.v2.png",
         true,
         {"single.v2.png", "single0001.png", "single.v20001.png", "single.png"},
         "single.v2.png already exists. Replace it?",
         "",
         {"single.v2.png"}},
        {"handed off, several dots",
         kHandOff,
         "shot.v2",
         false,
         {"shot0001.png", "shot.v20001.png", "shot.v20003.png"},
         "shot.v20001.png and 1 other frame of this range already exist. Replace them?",
         "",
         {"shot.v20001.png", "shot.v20002.png", "shot.v20003.png"}},
        {"handed off, Current frame only, several dots",
         kHandOff,
         "single.v2.png",
         true,
         {"single.v2.png", "single0001.png", "single.v20001.png", "single.png"},
         "single.v2.png already exists. Replace it?",
         "",
         {"single.v2.png"}},
    };
    int n = 0;
    for (const SCase& c : CASES)
        for (const bool bReplace : {false, true})
        {
            SCOPED_TRACE(std::string(c.pszWhat) + (bReplace ? ", Yes" : ", No"));
            ++n;
            if (c.nCommand == kHandOff && !bRenderer)
                continue;
            const fs::path into = folder / ("case " + std::to_string(n));
            fs::create_directories(into);
            for (const std::string& name : c.arrExisting)
                WriteFileBytes((into / name).string(), kUsersFile);
            std::vector<std::string> questions, notices;
            const std::vector<std::string> unexpected = LvSaveOutputByHand(
                {.strType = "PNG",
                 .path = into / c.pszTyped,
                 .fnOther =
                     [&](QWidget& w) {
                         // LvRender's progress, while it renders.
                         if (qobject_cast<QProgressDialog*>(&w) != nullptr)
                             return true;
                         auto* dialog = dynamic_cast<LDialogBox*>(LPane::FromWidget(&w));
                         LPane* text = dialog != nullptr ? dialog->FindPaneByID(LvFourCC("mesg")) : nullptr;
                         if (text == nullptr)
                             return false;
                         if (text->GetDescriptor().rfind("Filenames will be", 0) == 0)
                         {
                             notices.push_back(text->GetDescriptor());
                             PostKeyClick(&w, Qt::Key_Return);
                             return true;
                         }
                         if (text->GetDescriptor().find("Replace") == std::string::npos)
                             return false;
                         if (bReplace)
                             LvSaveScreenshot(
                                 w.grab().toImage(),
                                 ("save-output-sequence-question-" + std::to_string(n) + ".png").c_str());
                         return AnswerMessage(w, questions, bReplace);
                     },
                 .nFirst = c.bSingle ? 0 : 1,
                 .nLast = c.bSingle ? 0 : 3,
                 .bSingle = c.bSingle,
                 .nCommand = c.nCommand});
            EXPECT_TRUE(unexpected.empty()) << unexpected.front();
            EXPECT_TRUE(WaitUntil([&] { return !stage->m_bOutputting; }, 120000)) << "the output's end";
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions[0], c.strQuestion);
            if (bReplace && !c.strNotice.empty())
                EXPECT_EQ(notices, std::vector<std::string>{c.strNotice});
            else
                EXPECT_TRUE(notices.empty()) << notices.front();

            // What is in the folder now, found there: the user's files and, after Yes, exactly
            // the files the output writes.
            std::vector<std::string> expected = c.arrExisting;
            if (bReplace)
                expected.insert(expected.end(), c.arrWritten.begin(), c.arrWritten.end());
            std::sort(expected.begin(), expected.end());
            expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
            EXPECT_EQ(LvFolderEntries(into.string()), expected);
            for (const std::string& name : expected)
            {
                const bool written = bReplace && std::find(c.arrWritten.begin(), c.arrWritten.end(), name) !=
                                                     c.arrWritten.end();
                const Bytes now = ReadFileBytes((into / name).string());
                if (written)
                    EXPECT_TRUE(now.size() > 8 && Bytes(now.begin(), now.begin() + 8) == kPngSignature)
                        << name << " is not a written PNG";
                else
                    EXPECT_TRUE(now == kUsersFile) << name << " was changed";
            }
        }
    if (!bRenderer)
        GTEST_SKIP() << "LvRender is not built: the hand-off's rows did not run";
}

// File > Save Output of a PNG sequence whose first numbered name is the user's link to a file in
// another folder: the question names the file at the link's end, and Yes writes that file, the
// link staying a link.
TEST_F(SaveChoosersByHand, SaveOutputAsksAboutTheFileAtTheEndOfALink)
{
    using namespace save_choosers;
    const fs::path into = folder / "linked";
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directories(into);
    fs::create_directories(elsewhere);
    WriteFileBytes((elsewhere / "real.png").string(), kUsersFile);
    WriteFileBytes((into / "shot0002.png").string(), kUsersFile);
    fs::create_symlink(elsewhere / "real.png", into / "shot0001.png");
    std::vector<std::string> questions;
    const std::vector<std::string> unexpected = LvSaveOutputByHand(
        {.strType = "PNG",
         .path = into / "shot",
         .fnOther =
             [&](QWidget& w) {
                 auto* dialog = dynamic_cast<LDialogBox*>(LPane::FromWidget(&w));
                 LPane* text = dialog != nullptr ? dialog->FindPaneByID(LvFourCC("mesg")) : nullptr;
                 if (text == nullptr)
                     return false;
                 if (text->GetDescriptor().rfind("Filenames will be", 0) == 0)
                 {
                     PostKeyClick(&w, Qt::Key_Return);
                     return true;
                 }
                 if (text->GetDescriptor().find("Replace") == std::string::npos)
                     return false;
                 LvSaveScreenshot(w.grab().toImage(), "save-output-question-about-a-link.png");
                 return AnswerMessage(w, questions, true);
             },
         .nFirst = 1,
         .nLast = 2});
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    EXPECT_TRUE(WaitUntil([&] { return !stage->m_bOutputting; }, 120000)) << "the output's end";
    EXPECT_EQ(questions,
              std::vector<std::string>{"shot0001.png (a link to " + (elsewhere / "real.png").string() +
                                       ") and 1 other frame of this range already exist. Replace them?"});
    EXPECT_TRUE(fs::is_symlink(into / "shot0001.png"));
    const Bytes end = ReadFileBytes((elsewhere / "real.png").string());
    EXPECT_TRUE(end.size() > 8 && end[1] == 'P' && end[2] == 'N' && end[3] == 'G')
        << "the link's end was not written";
}

// File > Save As... with a name typed without its extension where a folder bears that name with
// it: the message says so, the dialog stays (met again, then closed), and nothing is written
// into the folder or beside it; the project keeps its name.
TEST_F(SaveChoosersByHand, ANameWhoseExtensionMakesAFolderNameIsRefusedWithTheReason)
{
    using namespace save_choosers;
    const fs::path into = folder / "beside a folder";
    fs::create_directories(into / "dir.lp3");
    const QString before = mainWindow->GetWidget()->windowTitle();
    SSaveAsAnswers answers((into / "dir").string(), true);
    std::vector<std::string> shown;
    AnswerWhile(
        answers, [] { EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("sava"))); },
        [&](QWidget& w) { return AnswerMessage(w, shown); });
    EXPECT_EQ(shown,
              std::vector<std::string>{
                  "\"dir.lp3\" is a folder, so nothing can be saved under that name. Choose another name."});
    EXPECT_EQ(answers.nFileDialogs, 2) << "the dialog came back after the message";
    EXPECT_TRUE(answers.arrQuestions.empty());
    EXPECT_EQ(LvFolderEntries(into.string()), std::vector<std::string>{"dir.lp3"});
    EXPECT_TRUE(fs::is_empty(into / "dir.lp3"));
    EXPECT_EQ(mainWindow->GetWidget()->windowTitle(), before);
}

// File > Save As... with the name of a link to a file of the user's: the question names the file
// at the link's end, which is the one replaced, and Qt does not ask again about the link. Yes
// writes the project through the link, which stays a link; No leaves both, and the dialog stays.
TEST_F(SaveChoosersByHand, ANameThatIsALinkAsksAboutTheFileAtItsEnd)
{
    using namespace save_choosers;
    for (const bool replace : {false, true})
    {
        SCOPED_TRACE(replace ? "Yes" : "No");
        const fs::path into = folder / (replace ? "link yes" : "link no");
        fs::create_directories(into / "elsewhere");
        const fs::path end = into / "elsewhere" / "real.lp3";
        WriteFileBytes(end.string(), kUsersFile);
        fs::create_symlink(end, into / "link.lp3");
        const Bytes truth = ProjectBytes();

        SSaveAsAnswers answers((into / "link").string(), replace);
        std::vector<std::string> shown;
        QImage question;
        AnswerWhile(
            answers, [] { EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("sava"))); },
            [&](QWidget& w) {
                if (shown.empty())
                    question = w.grab().toImage();
                return AnswerMessage(w, shown, replace);
            });
        if (replace)
            LvSaveScreenshot(question, "save-as-link-question.png");

        EXPECT_EQ(answers.strField, (into / "link").string()) << "the name typed";
        EXPECT_TRUE(answers.arrQuestions.empty()) << "asked again: " << answers.arrQuestions.front();
        ASSERT_EQ(shown.size(), 1u) << "no question about the file at the link's end";
        EXPECT_EQ(shown[0].rfind("link.lp3 is a link to " + end.string() + ", which already exists.", 0), 0u)
            << shown[0];
        EXPECT_TRUE(shown[0].ends_with("Do you want to replace it?")) << shown[0];
        std::error_code ec;
        EXPECT_TRUE(fs::is_symlink(into / "link.lp3", ec)) << "the link is gone";
        EXPECT_EQ(fs::read_symlink(into / "link.lp3", ec), end) << "the link points elsewhere";
        EXPECT_EQ(LvFolderEntries(into.string()), (std::vector<std::string>{"elsewhere", "link.lp3"}));
        EXPECT_EQ(LvFolderEntries((into / "elsewhere").string()), std::vector<std::string>{"real.lp3"});
        const Bytes now = ReadFileBytes(end.string());
        if (replace)
        {
            EXPECT_EQ(answers.nFileDialogs, 1);
            EXPECT_TRUE(now == truth) << "the file at the link's end does not hold the project";
        }
        else
        {
            EXPECT_EQ(answers.nFileDialogs, 2) << "the dialog did not come back after No";
            EXPECT_TRUE(now == kUsersFile) << "the file at the link's end changed after No";
        }
    }
}

namespace save_choosers
{
// The file a changed-on-disk question says the version on disk is kept as: "... kept as “NAME”
// in FOLDER."; empty when it names none.
fs::path KeptPathIn(const std::string& question)
{
    const std::string as = "kept as \u201C";
    const std::string in = "\u201D in ";
    const size_t name = question.find(as);
    const size_t folder = name == std::string::npos ? name : question.find(in, name);
    const size_t end = question.rfind('.');
    if (folder == std::string::npos || end == std::string::npos || end < folder)
        return {};
    return fs::path(question.substr(folder + in.size(), end - folder - in.size())) /
           question.substr(name + as.size(), folder - name - as.size());
}

// Waits until the file system's clock has moved past the change time of path, so that an edit
// made now is not in the same tick as the save before it (no person's edit is).
bool WaitPastChangeTimeOf(const fs::path& path)
{
    struct stat was = {};
    ::stat(path.c_str(), &was);
    const fs::path probe = path.parent_path() / ".clock probe";
    return WaitUntil(
        [&] {
            WriteFileBytes(probe.string(), Bytes{1});
            struct stat now = {};
            ::stat(probe.c_str(), &now);
            fs::remove(probe);
            return now.st_ctim.tv_sec != was.st_ctim.tv_sec ? now.st_ctim.tv_sec > was.st_ctim.tv_sec
                                                            : now.st_ctim.tv_nsec > was.st_ctim.tv_nsec;
        },
        5000);
}
} // namespace save_choosers

// Ctrl+S, or Save at the quit's question, on a project whose file another program changed since
// it was opened, in place or by putting another file of the same size and time in its place: the
// question names the file; Cancel leaves the other program's bytes (and the program running),
// Replace writes the project. A file whose bytes are as they were opened is saved without a
// question: untouched, or given a hard link, a new mode or a new attribute.
TEST_F(SaveChoosersByHand, SavingAProjectChangedOnDiskAsks)
{
    using namespace save_choosers;
    enum EChange
    {
        kUnchanged,
        kWrittenInPlace,
        kPutInItsPlace,
        kTimesPutBack, // the same size written in place, its times set back as cp -p does
        kLinkMade,     // the bytes as they were: a hard link made to the file
        kModeChanged,  // ... its mode changed (chmod)
        kAttributeSet, // ... a user attribute set (setfattr)
    };
    // What the user did between opening the project and the other program's change.
    enum EBefore
    {
        kNothing,
        kHandOff,          // File > Render with LvRender... of one frame
        kSavedAsElsewhere, // File > Save As... into another folder
    };
    struct SCase
    {
        const char* pszWhat;
        EChange change;
        bool bReplace;
        bool bQuit = false;
        EBefore before = kNothing;
    };
    const bool bRenderer = !FindRenderProgram().empty();
    const SCase CASES[] = {
        {"same size, times put back, Cancel", kTimesPutBack, false},
        {"same size, times put back, Replace", kTimesPutBack, true},
        {"handed to LvRender, then same size, times put back, Replace", kTimesPutBack, true, false, kHandOff},
        {"handed to LvRender, then put in its place, Cancel", kPutInItsPlace, false, false, kHandOff},
        {"saved as elsewhere, then same size, times put back, Cancel", kTimesPutBack, false, false,
         kSavedAsElsewhere},
        {"saved as elsewhere, then written in place, Replace", kWrittenInPlace, true, false,
         kSavedAsElsewhere},
        {"unchanged", kUnchanged, true},
        {"a hard link made", kLinkMade, true},
        {"chmod", kModeChanged, true},
        {"setfattr", kAttributeSet, true},
        {"written in place, Cancel", kWrittenInPlace, false},
        {"written in place, Replace", kWrittenInPlace, true},
        {"put in its place, Cancel", kPutInItsPlace, false},
        {"put in its place, Replace", kPutInItsPlace, true},
        {"written in place, quit, Cancel", kWrittenInPlace, false, true},
        // Last: the program ends.
        {"put in its place, quit, Replace", kPutInItsPlace, true, true},
    };
    int ends = 0;
    m_pApp->SetEndRun([&ends] { ++ends; });
    CGlowmoteDoc& doc = *m_appLinks.m_pDoc;
    const fs::path into = folder / "changed on disk";
    fs::create_directories(into);
    const fs::path links = folder / "links";
    fs::create_directories(links);
    std::vector<std::string> skipped;
    int n = 0;
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszWhat);
        if (c.before == kHandOff && !bRenderer)
        {
            skipped.push_back(std::string(c.pszWhat) + ": LvRender is not built");
            continue;
        }
        const bool bAsked =
            c.change == kWrittenInPlace || c.change == kPutInItsPlace || c.change == kTimesPutBack;
        const std::string name = "Project " + std::to_string(++n) + ".lp3";
        fs::path project = into / name;
        WriteFileBytes(project.string(), ProjectBytes());
        ASSERT_TRUE(mainWindow->LoadProject(project.string()));
        // The change made in the program.
        doc.m_strNotes = ("changed in the program, " + std::to_string(n)).c_str();
        doc.SetModifiedFlag(1);
        if (c.before == kHandOff)
        {
            const fs::path frames = folder / ("frames " + std::to_string(n)) / "f.png";
            const std::vector<std::string> unexpected = LvSaveOutputByHand(
                {.strType = "PNG",
                 .path = frames,
                 .fnOther = [](QWidget& w) { return qobject_cast<QProgressDialog*>(&w) != nullptr; },
                 .bSingle = true,
                 .nCommand = LvFourCC("svoL")});
            EXPECT_TRUE(unexpected.empty()) << unexpected.front();
            EXPECT_TRUE(WaitUntil([&] { return !stage->m_bOutputting; }, 120000)) << "the hand-off's end";
            EXPECT_TRUE(fs::is_regular_file(frames)) << "LvRender wrote no frame";
            EXPECT_EQ(doc.m_bModified, 1) << "the hand-off cleared the project's changed mark";
        }
        else if (c.before == kSavedAsElsewhere)
        {
            const fs::path elsewhere = into / ("elsewhere " + std::to_string(n)) / name;
            fs::create_directories(elsewhere.parent_path());
            SSaveAsAnswers answers(elsewhere.string(), false);
            AnswerWhile(answers, [] { EXPECT_TRUE(LvChooseMenuCommand(LvFourCC("sava"))); });
            ASSERT_TRUE(fs::is_regular_file(elsewhere)) << "Save As wrote nothing";
            project = elsewhere;
            ++n; // the folder's count below holds the project left behind too
            doc.m_strNotes = ("changed again in the program, " + std::to_string(n)).c_str();
            doc.SetModifiedFlag(1);
        }
        const Bytes ours = ProjectBytes();

        Bytes theirs = ReadFileBytes(project.string());
        if (c.change == kWrittenInPlace)
        {
            theirs.insert(theirs.end(), kUsersFile.begin(), kUsersFile.end());
            WriteFileBytes(project.string(), theirs);
        }
        else if (c.change == kTimesPutBack)
        {
            struct stat was = {};
            ASSERT_EQ(::stat(project.c_str(), &was), 0);
            ASSERT_TRUE(WaitPastChangeTimeOf(project)) << "the file system's clock did not move";
            theirs.back() ^= 0x5A;
            const int fd = ::open(project.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::pwrite(fd, theirs.data(), theirs.size(), 0), static_cast<ssize_t>(theirs.size()));
            const struct timespec times[2] = {was.st_atim, was.st_mtim};
            EXPECT_EQ(::futimens(fd, times), 0);
            ::close(fd);
            struct stat now = {};
            ASSERT_EQ(::stat(project.c_str(), &now), 0);
            ASSERT_EQ(now.st_ino, was.st_ino);
            ASSERT_EQ(now.st_size, was.st_size);
            ASSERT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
        }
        else if (c.change == kPutInItsPlace)
        {
            struct stat was = {};
            ASSERT_EQ(::stat(project.c_str(), &was), 0);
            theirs.back() ^= 0x5A;
            const fs::path made = project.parent_path() / ("." + name + ".new");
            WriteFileBytes(made.string(), theirs);
            const struct timespec times[2] = {was.st_atim, was.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, made.c_str(), times, 0), 0);
            fs::rename(made, project);
        }
        else if (c.change == kLinkMade || c.change == kModeChanged || c.change == kAttributeSet)
        {
            struct stat was = {};
            ASSERT_EQ(::stat(project.c_str(), &was), 0);
            ASSERT_TRUE(WaitPastChangeTimeOf(project)) << "the file system's clock did not move";
            if (c.change == kLinkMade)
                ASSERT_EQ(::link(project.c_str(), (links / name).c_str()), 0) << std::strerror(errno);
            else if (c.change == kModeChanged)
                ASSERT_EQ(::chmod(project.c_str(), (was.st_mode & 07777) ^ S_IWGRP), 0)
                    << std::strerror(errno);
            else if (::setxattr(project.c_str(), "user.lumivora.tag", "x", 1, 0) != 0)
            {
                skipped.push_back(std::string(c.pszWhat) + ": " + std::strerror(errno));
                continue;
            }
            struct stat now = {};
            ASSERT_EQ(::stat(project.c_str(), &now), 0);
            ASSERT_TRUE(now.st_ctim.tv_sec != was.st_ctim.tv_sec ||
                        now.st_ctim.tv_nsec != was.st_ctim.tv_nsec)
                << "the change time did not move: the case shows nothing";
        }
        ASSERT_TRUE(ReadFileBytes(project.string()) == theirs);

        std::vector<std::string> asked;
        std::vector<std::string> unexpected;
        QImage question;
        {
            const CModalAnswerer answerer([&](QWidget* w) {
                auto* dialog = dynamic_cast<LDialogBox*>(LPane::FromWidget(w));
                LPane* text = dialog != nullptr ? dialog->FindPaneByID(LvFourCC("mesg")) : nullptr;
                LPane* button = dialog != nullptr
                                    ? dialog->FindPaneByID(c.bReplace ? kDontSaveButtonID : LvFourCC("canc"))
                                    : nullptr;
                if (text == nullptr || button == nullptr)
                {
                    unexpected.push_back(w->windowTitle().toStdString());
                    PostKeyClick(w, Qt::Key_Escape);
                    return;
                }
                // The quit's own question first: Save.
                if (text->GetDescriptor().starts_with("Do you want to save the changes"))
                {
                    PostClick(dialog->FindPaneByID(LvFourCC("okay"))->GetWidget());
                    return;
                }
                asked.push_back(text->GetDescriptor());
                if (question.isNull())
                    question = w->grab().toImage();
                PostClick(button->GetWidget());
            });
            // The keys go to the window that has them: the main window again once the last
            // case's question is gone.
            mainWindow->GetWidget()->activateWindow();
            EXPECT_TRUE(WaitUntil([] { return mainWindow->GetWidget()->isActiveWindow(); }, 5000))
                << "the main window active";
            if (c.bQuit)
                EXPECT_TRUE(LvChooseMenuCommand(CGlowmoteApp::kCmdQuit));
            else
                QTest::keyClick(mainWindow->GetWidget()->windowHandle(), Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(WaitUntil(
                [&] {
                    return QApplication::activeModalWidget() == nullptr &&
                           (doc.m_bModified == 0 || !asked.empty() || !unexpected.empty());
                },
                20000))
                << "the save's end";
        }
        EXPECT_TRUE(unexpected.empty()) << "unexpected window: " << unexpected.front();
        if (c.change == kPutInItsPlace && c.bReplace)
            LvSaveScreenshot(question, "project-changed-on-disk-question.png");
        if (c.change == kTimesPutBack && c.bReplace && c.before == kHandOff)
            LvSaveScreenshot(question, "project-changed-on-disk-after-hand-off.png");
        const Bytes after = ReadFileBytes(project.string());
        if (!bAsked)
        {
            EXPECT_TRUE(asked.empty()) << "asked about a file as it was opened: " << asked.front();
        }
        else
        {
            ASSERT_EQ(asked.size(), 1u) << "no question";
            EXPECT_NE(asked[0].find("\u201C" + name + "\u201D has been changed by another program"),
                      std::string::npos)
                << asked[0];
        }
        if (c.bReplace)
        {
            EXPECT_TRUE(after == ours) << "the project was not written";
            EXPECT_EQ(doc.m_bModified, 0);
            if (bAsked && !asked.empty())
            {
                // The other program's version, where the question said: among the project
                // backups, under a name no later save takes.
                const fs::path kept = KeptPathIn(asked[0]);
                EXPECT_EQ(kept.parent_path().parent_path(),
                          fs::path(Lv_UserFolder(kLvProjectBackupFolderName, false)))
                    << asked[0];
                EXPECT_TRUE(ReadFileBytes(kept.string()) == theirs)
                    << "the other version is not kept as said";
            }
        }
        else
        {
            EXPECT_TRUE(after == theirs) << "the other program's version changed";
            EXPECT_EQ(doc.m_bModified, 1) << "the change is no longer marked";
        }
        EXPECT_EQ(LvFolderEntries(into.string()).size(), static_cast<std::size_t>(n))
            << "a file was left beside the project";
        EXPECT_EQ(ends, c.bQuit && c.bReplace ? 1 : 0) << "the program's end";
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped.size() << " rows did not run, the first: " << skipped.front();
}

// Replace over a project file another program changed keeps that version first; when it cannot
// be kept (a file where its backups folder goes, or that folder immutable) the file is not
// replaced: Ctrl+S, and Save at the quit's question, each say why and leave the other program's
// bytes, the project marked changed and the program running.
TEST_F(SaveChoosersByHand, AReplaceWhoseKeptCopyCannotBeMadeLeavesTheProjectFile)
{
    using namespace save_choosers;
    enum EObstacle
    {
        kFileInItsPlace, // a plain file where the folder's backups folder goes
        kImmutable       // the folder's backups folder made, then immutable
    };
    struct SCase
    {
        const char* pszWhat;
        EObstacle obstacle;
    };
    const SCase CASES[] = {
        {"a file where the backups folder goes", kFileInItsPlace},
        {"the backups folder immutable", kImmutable},
    };
    int ends = 0;
    m_pApp->SetEndRun([&ends] { ++ends; });
    CGlowmoteDoc& doc = *m_appLinks.m_pDoc;
    const std::string backups = Lv_UserFolder(kLvProjectBackupFolderName, true);
    ASSERT_FALSE(backups.empty());
    std::vector<std::string> skipped;
    int n = 0;
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszWhat);
        const fs::path into = folder / ("not kept " + std::to_string(++n));
        fs::create_directories(into);
        const fs::path project = into / "Project.lp3";
        WriteFileBytes(project.string(), ProjectBytes());
        ASSERT_TRUE(mainWindow->LoadProject(project.string()));
        doc.m_strNotes = ("changed in the program, " + std::to_string(n)).c_str();
        doc.SetModifiedFlag(1);

        // Another program's version, with more bytes.
        Bytes theirs = ReadFileBytes(project.string());
        theirs.insert(theirs.end(), kUsersFile.begin(), kUsersFile.end());
        WriteFileBytes(project.string(), theirs);

        const fs::path ring = Lv_BackupFolderFor(backups, into.string(), false);
        std::unique_ptr<StImmutable> immutable;
        if (c.obstacle == kFileInItsPlace)
        {
            WriteFileBytes(ring.string(), Bytes{'x'});
        }
        else
        {
            fs::create_directories(ring);
            immutable = std::make_unique<StImmutable>(ring.string());
            if (!immutable->IsSet())
            {
                skipped.push_back(std::string(c.pszWhat) + ": " + immutable->Why());
                continue;
            }
        }

        for (const bool bQuit : {false, true})
        {
            SCOPED_TRACE(bQuit ? "Quit, Save" : "Ctrl+S");
            std::vector<std::string> asked;
            std::vector<std::string> told;
            std::vector<std::string> unexpected;
            {
                const CModalAnswerer answerer([&](QWidget* w) {
                    auto* dialog = dynamic_cast<LDialogBox*>(LPane::FromWidget(w));
                    LPane* text = dialog != nullptr ? dialog->FindPaneByID(LvFourCC("mesg")) : nullptr;
                    if (text == nullptr)
                    {
                        unexpected.push_back(w->windowTitle().toStdString());
                        PostKeyClick(w, Qt::Key_Escape);
                        return;
                    }
                    const std::string said = text->GetDescriptor();
                    if (said.starts_with("Do you want to save the changes"))
                    {
                        PostClick(dialog->FindPaneByID(LvFourCC("okay"))->GetWidget());
                        return;
                    }
                    LPane* replace = dialog->FindPaneByID(kDontSaveButtonID);
                    if (asked.empty() && replace != nullptr)
                    {
                        asked.push_back(said);
                        PostClick(replace->GetWidget());
                        return;
                    }
                    if (told.empty() && c.obstacle == kFileInItsPlace && !bQuit)
                        LvSaveScreenshot(w->grab().toImage(), "project-replace-not-kept.png");
                    told.push_back(said);
                    PostKeyClick(w, Qt::Key_Return);
                });
                mainWindow->GetWidget()->activateWindow();
                EXPECT_TRUE(WaitUntil([] { return mainWindow->GetWidget()->isActiveWindow(); }, 5000))
                    << "the main window active";
                if (bQuit)
                    EXPECT_TRUE(LvChooseMenuCommand(CGlowmoteApp::kCmdQuit));
                else
                    QTest::keyClick(mainWindow->GetWidget()->windowHandle(), Qt::Key_S, Qt::ControlModifier);
                EXPECT_TRUE(WaitUntil(
                    [&] {
                        return QApplication::activeModalWidget() == nullptr &&
                               (!told.empty() || !unexpected.empty() || doc.m_bModified == 0);
                    },
                    20000))
                    << "the save's end";
            }
            EXPECT_TRUE(unexpected.empty()) << "unexpected window: " << unexpected.front();
            ASSERT_EQ(asked.size(), 1u) << "no question";
            EXPECT_NE(asked[0].find("\u201CProject.lp3\u201D has been changed by another program"),
                      std::string::npos)
                << asked[0];
            const fs::path kept = KeptPathIn(asked[0]);
            EXPECT_EQ(kept.parent_path(), ring) << asked[0];
            ASSERT_EQ(told.size(), 1u) << "not told why nothing was saved";
            EXPECT_NE(
                told[0].find("was not saved: its version on disk could not be kept as " + kept.string()),
                std::string::npos)
                << told[0];
            EXPECT_TRUE(ReadFileBytes(project.string()) == theirs)
                << "the other program's version was replaced";
            EXPECT_EQ(doc.m_bModified, 1) << "the change is no longer marked";
            EXPECT_EQ(ends, 0) << "the program ended";
            EXPECT_EQ(LvFolderEntries(into.string()).size(), 1u) << "a file was left beside the project";
        }
        if (c.obstacle == kFileInItsPlace)
        {
            EXPECT_TRUE(ReadFileBytes(ring.string()) == Bytes{'x'})
                << "the file in the folder's place changed";
        }
        else
        {
            EXPECT_TRUE(fs::is_empty(ring)) << "something was written in the immutable folder";
        }
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped.size() << " rows did not run, the first: " << skipped.front();
}
