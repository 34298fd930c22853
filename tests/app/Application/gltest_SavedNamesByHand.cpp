// Saves from the running main window as a person makes them: a project save whose last step
// fails says which of the user's files and why, and every writer saves under a name as long as
// the file system takes, the same bytes a short name gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CProjectSettingsDlg.h"
#include "LControls.h"
#include "LDialogBox.h"
#include "LvAppMenus.h"
#include "UModalScript.h"
#include "support_AppFiles.h"
#include "support_ContextMenu.h"
#include "support_DemoWindow.h"
#include "support_app.h"

namespace fs = std::filesystem;

namespace
{
// A name of exactly 255 bytes, the most a Linux file system takes, with two-byte characters
// across the first few dozen bytes.
std::string LongestName(const std::string& extension)
{
    std::string name = "Scenes ";
    for (int i = 0; i < 20; ++i)
        name += "\u00E9";
    name.append(255 - extension.size() - name.size(), 'x');
    return name + extension;
}

class SavedNamesByHand : public DemoWindowTest
{
protected:
    SavedNamesByHand() : DemoWindowTest({.bShow = true, .bFrameZero = true}) {}
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeScratchFolder("savednames");
    }

    // File > Save As..., the file named in the save dialog.
    static void SaveProjectAs(const fs::path& path)
    {
        UModalScript::PushFile(path.string());
        EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("sava")));
    }

    // Save Library As... from the library panel's contextual menu on its first row.
    static void SaveLibraryAs(const fs::path& path)
    {
        UModalScript::PushFile(path.string());
        EXPECT_TRUE(LvLibraryMenuClick(1, {"Save Library As..."}).bClicked);
    }

    // File > Project Settings..., its Save... button clicked, the file named, the window
    // cancelled after "Project Settings Saved.".
    static void SaveProjectSettings(const fs::path& path)
    {
        SModalStep save;
        save.action = [](LDialogBox& d) {
            QTest::mouseClick(d.FindRequiredPane<LControl>(LvFourCC("bsav"))->GetWidget(), Qt::LeftButton);
        };
        SModalStep cancel;
        cancel.nMessage = msg_Cancel;
        UModalScript::PushAnswer({kProjectSettingsDialogID, {save, cancel}});
        UModalScript::PushFile(path.string());
        UModalScript::PushResult(kDialogOK, kMessageDialogID);
        EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("proj")));
    }
};
} // namespace

// A save that fails part-way, after the file was written beside its place or while it was:
// the message names the user's file (a project, or the project settings saved from File >
// Project Settings...), not the hidden one written first, with the reason (the system's, or
// what is in the file's place), and nothing is left behind.
TEST_F(SavedNamesByHand, AFailedSaveNamesTheProjectFileAndTheReason)
{
    struct SCase
    {
        const char* pszWhat;
        const char* pszFile;
        void (*save)(const fs::path&);
        const char* pszSaid; // what the message says before the reason
        const char* pszStep;
        std::string strReason;
        bool bFolderInTheWay;
        rlim_t nDiskBytes; // what the disk takes before it is full; 0: no limit
    };
    // The project's save: the file named, the message answered.
    const auto saveProject = [](const fs::path& path) {
        UModalScript::PushResult(kDialogOK, kMessageDialogID);
        SaveProjectAs(path);
    };
    const SCase CASES[] = {
        {"a folder where the project goes: only the rename fails", "A.lp3", saveProject,
         "The project \"A.lp3\" could not be saved:\n", "cannot replace",
         "it is a folder, not a regular file", true, 0},
        {"a disk that fills up while the project is written", "A.lp3", saveProject,
         "The project \"A.lp3\" could not be saved:\n", "cannot write", std::strerror(EFBIG), false, 4096},
        {"a folder where the project settings go", "S.lps", &SaveProjectSettings,
         "Error writing project settings file: S.lps\n", "cannot replace",
         "it is a folder, not a regular file", true, 0},
        {"a disk that fills up while the project settings are written", "S.lps", &SaveProjectSettings,
         "Error writing project settings file: S.lps\n", "cannot write", std::strerror(EFBIG), false, 16},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszWhat);
        const fs::path into = folder / c.pszWhat;
        fs::create_directory(into);
        const fs::path target = into / c.pszFile;
        if (c.bFolderInTheWay)
            fs::create_directory(target);
        StModalScript script;
        {
            std::unique_ptr<StFileSizeLimit> full;
            if (c.nDiskBytes != 0)
                full = std::make_unique<StFileSizeLimit>(c.nDiskBytes);
            c.save(target);
        }
        EXPECT_EQ(LvMessagesShown(), std::vector<std::string>{std::string(c.pszSaid) + c.pszStep + " " +
                                                              target.string() + ": " + c.strReason});
        EXPECT_EQ(LvFolderEntries(into),
                  c.bFolderInTheWay ? std::vector<std::string>{c.pszFile} : std::vector<std::string>{});
        if (c.bFolderInTheWay)
        {
            EXPECT_TRUE(fs::is_empty(target));
        }
    }
}

// Each writer saves the same work twice, under a short name and under one of 255 bytes: both
// files hold the same bytes, and nothing else is said or left beside them.
TEST_F(SavedNamesByHand, EveryWriterSavesUnderTheLongestNameTheFileSystemTakes)
{
    struct SCase
    {
        const char* pszWhat;
        const char* pszExtension;
        std::function<void(const fs::path&)> save;
        std::vector<std::string> arrSaidEachTime;
    };
    const SCase CASES[] = {
        {"project, File > Save As", ".lp3", [](const fs::path& p) { SaveProjectAs(p); }, {}},
        {"library, Save Library As", ".lv3", [this](const fs::path& p) { SaveLibraryAs(p); }, {}},
        {"project settings, Save in Project Settings",
         ".lps",
         [](const fs::path& p) { SaveProjectSettings(p); },
         {"Project Settings Saved."}},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszWhat);
        const fs::path into = folder / c.pszWhat;
        fs::create_directory(into);
        const fs::path shortName = into / (std::string("short") + c.pszExtension);
        const fs::path longName = into / LongestName(c.pszExtension);
        ASSERT_EQ(longName.filename().string().size(), 255u);
        StModalScript script;
        c.save(shortName);
        c.save(longName);
        std::vector<std::string> said = c.arrSaidEachTime;
        said.insert(said.end(), c.arrSaidEachTime.begin(), c.arrSaidEachTime.end());
        EXPECT_EQ(LvMessagesShown(), said);
        const Bytes bytes = ReadFileBytes(shortName.string());
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(ReadFileBytes(longName.string()), bytes);
        std::vector<std::string> both = {shortName.filename().string(), longName.filename().string()};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(LvFolderEntries(into), both);
    }
}

namespace
{
// While a save of the file called name waits at its sync, another process renames a file of its
// own onto that save's temporary, as a member of a team folder without the sticky bit can: the
// saves of one test in turn, until the object goes. The swapped-in file holds kTheirs.
constexpr const char* kTheirs = "another program's file";

class StSwapAtSync
{
public:
    StSwapAtSync(const fs::path& folder, const std::string& name)
    {
        SetSaveStepHook([folder, name](const char* step) {
            if (std::strcmp(step, "synced") != 0)
                return;
            fs::path temp;
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().filename().string().rfind("." + name + ".lvtmp-", 0) == 0)
                    temp = entry.path();
            if (temp.empty())
                return;
            const fs::path theirs = folder / "theirs";
            WriteFileBytes(theirs.string(), Bytes(kTheirs, kTheirs + std::strlen(kTheirs)));
            const pid_t child = ::fork();
            if (child == 0)
                ::_exit(::rename(theirs.c_str(), temp.c_str()) == 0 ? 0 : 1);
            int status = 0;
            ::waitpid(child, &status, 0);
        });
    }
    ~StSwapAtSync() { SetSaveStepHook(nullptr); }
    StSwapAtSync(const StSwapAtSync&) = delete;
    StSwapAtSync& operator=(const StSwapAtSync&) = delete;
};
} // namespace

// File > Save of a project whose temporary another program swaps for a file of its own while it
// is written: the save says it failed and why, the project stays marked changed (so Quit still
// asks), the project's file keeps its last saved version, and the other program's file is left
// where it put it.
TEST_F(SavedNamesByHand, ASaveWhoseFileAnotherProgramSwapsIsReportedAndTheProjectStaysChanged)
{
    const fs::path into = folder / "team";
    fs::create_directory(into);
    const fs::path target = into / "Swapped.lp3";
    StModalScript script;
    SaveProjectAs(target);
    ASSERT_EQ(LvMessagesShown(), std::vector<std::string>{});
    const Bytes saved = ReadFileBytes(target.string());
    m_app.m_pDoc->SetModifiedFlag(1);
    {
        const StSwapAtSync swap(into, target.filename().string());
        SModalStep shoot;
        shoot.action = [](LDialogBox& dialog) {
            LvSaveScreenshot(dialog.GetWidget()->grab().toImage(), "save-swapped-temporary-message.png");
        };
        SModalStep ok;
        ok.nMessage = msg_OK;
        UModalScript::PushAnswer({kMessageDialogID, {shoot, ok}});
        EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("save")));
    }
    const std::vector<std::string> said = LvMessagesShown();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("The project \"Swapped.lp3\" could not be saved:\ncannot save " + target.string() +
                           ": the file being written was replaced by another program; nothing was saved"),
              std::string::npos)
        << said[0];
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
    EXPECT_EQ(ReadFileBytes(target.string()), saved);
    std::vector<std::string> entries = LvFolderEntries(into);
    std::sort(entries.begin(), entries.end());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1], "Swapped.lp3");
    EXPECT_EQ(ReadFileBytes((into / entries[0]).string()), Bytes(kTheirs, kTheirs + std::strlen(kTheirs)));
}
