// The main window's project commands with the unsaved-changes question, the recent items and
// the layout commands, on the real window after start-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CPaneDivider.h"
#include "LFileDialogs.h"
#include "LvAppMenus.h"
#include "UModalScript.h"
#include "UModifiers.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
// Runs four-character commands through a started application and checks what they leave in the
// window title, the modified flag, the recent list and the counts of dialogs shown. Each test
// begins with an untitled project marked as modified and two recent files that exist on disk.
// Answers to modal dialogs are queued in UModalScript before the command that needs them, while a
// StModalScript is in scope. The recent list is kept oldest first but its codes count from the
// newest: with {Scene, Other}, RF0A means Other and RF0B means Scene.
class MainWindowCommands : public ::testing::Test
{
protected:
    // Both files are written from the same document, so a test tells them apart by title and path,
    // not by content.
    void SetUp() override
    {
        m_pApp = LvStartedApp();
        ASSERT_NE(mainWindow, nullptr);
        const std::string scratch = m_state.DataHome() + "/scratch";
        fs::create_directories(scratch);
        m_strScene = scratch + "/Scene.lp3";
        m_strOther = scratch + "/Other.lp3";
        ASSERT_TRUE(m_app.m_pDoc->Save(m_strScene));
        ASSERT_TRUE(m_app.m_pDoc->Save(m_strOther));
        m_app.m_arrRecentFiles.RemoveAll();
        m_app.m_arrRecentFiles.Add(m_strScene.c_str());
        m_app.m_arrRecentFiles.Add(m_strOther.c_str());
        mainWindow->NewProject();
        // This comes last, after the saves and NewProject, so that the project is both untitled
        // and modified when the test starts. Commands that would replace it then have to ask
        // first.
        m_app.m_pDoc->SetModifiedFlag(1);
    }
    void TearDown() override { m_pApp.reset(); }

    bool Obey(CommandT command) { return m_pApp->ObeyCommand(command, nullptr); }

    CAppTestState m_state;
    std::unique_ptr<CGlowmoteApp> m_pApp;
    std::string m_strScene;
    std::string m_strOther;
};
} // namespace

TEST_F(MainWindowCommands, RecentItemAfterDontSaveOpensTheEntryShownAndMovesItFirst)
{
    StModalScript script;
    UModalScript::PushClicks({kDontSaveButtonID}, kSaveChangesDialogID);
    // Item 2 from the top shows the older entry, Scene.
    EXPECT_TRUE(Obey(Lv_Cmd("RF0B")));
    EXPECT_EQ(LvDialogsShown(kSaveChangesDialogID), 1);
    EXPECT_EQ(mainWindow->GetTitle(), "Scene");
    // The list ends with the newest entry, so moving Scene to the top of the menu means moving it
    // to the back here: {Scene, Other} becomes {Other, Scene}.
    EXPECT_EQ(LvEntries(m_app.m_arrRecentFiles), (std::vector<std::string>{m_strOther, m_strScene}));
    EXPECT_EQ(std::string(m_app.m_strFolder1), m_strScene);
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 0);
}

// Answering Save on a project without a file leads to the file designator, and cancelling there
// must cancel the outer command too. Neither command may change anything, which is also why the
// second pass can reuse the state the first one left.
TEST_F(MainWindowCommands, SaveThenCancelInTheDesignatorStopsTheCommand)
{
    for (const char* code : {"RF0A", "new "})
    {
        // The script is made inside the loop because each pass queues its own two answers and
        // expects a count of one designator.
        StModalScript script;
        UModalScript::PushClicks({LvFourCC("okay")}, kSaveChangesDialogID);
        UModalScript::PushFileCancel();
        Obey(static_cast<CommandT>(LvFourCCFromString(code)));
        EXPECT_EQ(LvDialogsShown(kFileDesignatorResID), 1) << code;
        EXPECT_EQ(mainWindow->GetTitle(), "untitled") << code;
        EXPECT_EQ(m_app.m_pDoc->m_bModified, 1) << code << ": still the unsaved project";
        EXPECT_EQ(LvEntries(m_app.m_arrRecentFiles), (std::vector<std::string>{m_strScene, m_strOther}))
            << code;
    }
}

// Unlike the test above, the command is stopped at the question itself, so no file answer is
// queued.
TEST_F(MainWindowCommands, CancelInTheQuestionKeepsTheProject)
{
    StModalScript script;
    UModalScript::PushClicks({LvFourCC("canc")}, kSaveChangesDialogID);
    Obey(Lv_Cmd("RF0A"));
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
    EXPECT_EQ(mainWindow->GetTitle(), "untitled");
}

TEST_F(MainWindowCommands, FailedLoadLeavesNoRecentChangeAndCodesBeyondTheListDoNothing)
{
    // The entry stays in the list while its file is gone, so the command gets as far as the load
    // and fails there.
    fs::remove(m_strOther);
    {
        StModalScript script;
        UModalScript::PushClicks({kDontSaveButtonID}, kSaveChangesDialogID);
        Obey(Lv_Cmd("RF0A")); // Other, now gone
        EXPECT_EQ(mainWindow->GetTitle(), "untitled");
        EXPECT_EQ(LvEntries(m_app.m_arrRecentFiles), (std::vector<std::string>{m_strScene, m_strOther}));
    }
    // Marked again so that the count of 0 below means something: with an unmodified project no
    // question would be expected anyway.
    m_app.m_pDoc->SetModifiedFlag(1);
    StModalScript script;
    for (const char* code : {"RF0C", "RF0Q"})
    {
        // With two entries, RF0A and RF0B are the valid codes, so RF0C is the first one past the
        // end and RF0Q lies far beyond it.
        EXPECT_FALSE(mainWindow->ObeysCommand(static_cast<CommandT>(LvFourCCFromString(code)))) << code;
        // Sent straight to the window, so the code is ignored by the handler itself and not merely
        // refused by ObeysCommand.
        mainWindow->ListenToMessage(static_cast<MessageT>(LvFourCCFromString(code)), nullptr);
    }
    EXPECT_EQ(LvDialogsShown(kSaveChangesDialogID), 0);
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
}

TEST_F(MainWindowCommands, LayoutCommandsMoveTheDividers)
{
    const int before = mainWindow->FindPaneByID(kDividerLeft)->CalcPortFrameRect().x();
    EXPECT_TRUE(Obey(Lv_Cmd("lly3")));
    const int big = mainWindow->FindPaneByID(kDividerLeft)->CalcPortFrameRect().x();
    EXPECT_GT(big, before + 100);
    EXPECT_TRUE(Obey(Lv_Cmd("lly0")));
    // A layout holds shares of the window in thousandths, so a divider may return a pixel or two
    // away from its old place.
    EXPECT_NEAR(mainWindow->FindPaneByID(kDividerLeft)->CalcPortFrameRect().x(), before, 2);
    StModalScript script;
    EXPECT_TRUE(Obey(Lv_Cmd("sly9")));
    // Saving a layout reports it in a message dialog, which is why a script is in scope from here
    // on.
    EXPECT_EQ(LvDialogsShown(kMessageDialogID), 1);
}

TEST_F(MainWindowCommands, SaveAsNamesTheProjectAddsTheExtensionAndJoinsTheRecentFiles)
{
    const std::string chosen = fs::path(m_strScene).parent_path().string() + "/Fresh";
    StModalScript script;
    UModalScript::PushFile(chosen);
    EXPECT_TRUE(Obey(Lv_Cmd("save"))); // no file yet: save as
    EXPECT_TRUE(fs::is_regular_file(chosen + ".lp3"));
    // The extension is added before anything is written, so no file is left under the name as
    // typed.
    EXPECT_FALSE(fs::exists(chosen));
    EXPECT_EQ(mainWindow->GetTitle(), "Fresh");
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 0);
    EXPECT_EQ(LvEntries(m_app.m_arrRecentFiles).back(), chosen + ".lp3");
    EXPECT_EQ(std::string(m_app.m_strFolder1), chosen + ".lp3");
    // With a file, save writes to it without asking.
    m_app.m_pDoc->SetModifiedFlag(1);
    EXPECT_TRUE(Obey(Lv_Cmd("save")));
    // The count still includes the designator from the first save, so 1 means that the second save
    // opened none.
    EXPECT_EQ(LvDialogsShown(kFileDesignatorResID), 1);
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 0);
}

// The folder in the chosen path does not exist, so the write fails after the user has agreed to
// save. Going on to the recent file at that point would lose the unsaved project, so the command
// has to end there.
TEST_F(MainWindowCommands, FailedSaveIsReportedKeepsTheModifiedMarkAndDropsTheCommand)
{
    StModalScript script;
    UModalScript::PushClicks({LvFourCC("okay")}, kSaveChangesDialogID);
    UModalScript::PushFile(m_state.DataHome() + "/no such folder/X.lp3");
    Obey(Lv_Cmd("RF0A"));
    EXPECT_EQ(LvDialogsShown(kMessageDialogID), 1);
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
    EXPECT_EQ(mainWindow->GetTitle(), "untitled") << "the recent file was not opened";
}

TEST_F(MainWindowCommands, OpenAddsTheFileOnlyWhenItWasRead)
{
    // Without the modified mark OpenProject goes to the designator with no question first, so file
    // answers are all the script needs.
    m_app.m_pDoc->SetModifiedFlag(0);
    const std::string broken = fs::path(m_strScene).parent_path().string() + "/Broken.lp3";
    {
        std::FILE* f = std::fopen(broken.c_str(), "wb");
        std::fputs("not a project", f);
        std::fclose(f);
    }
    StModalScript script;
    UModalScript::PushFile(broken);
    EXPECT_FALSE(mainWindow->OpenProject());
    EXPECT_EQ(LvEntries(m_app.m_arrRecentFiles), (std::vector<std::string>{m_strScene, m_strOther}));
    UModalScript::PushFile(m_strScene);
    EXPECT_TRUE(mainWindow->OpenProject());
    // Scene was already listed, so opening it moves the entry to the back and does not add a
    // second one.
    EXPECT_EQ(LvEntries(m_app.m_arrRecentFiles), (std::vector<std::string>{m_strOther, m_strScene}));
    EXPECT_EQ(mainWindow->GetTitle(), "Scene");
    UModalScript::PushFileCancel();
    EXPECT_FALSE(mainWindow->OpenProject());
    EXPECT_EQ(mainWindow->GetTitle(), "Scene");
}
