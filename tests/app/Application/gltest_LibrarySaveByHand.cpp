// A changed library that its own disk cannot take, met as a person meets it on the running main
// window: the quit (menu, key, close box or a stop signal) and opening another library (Load
// Library..., Quick Load) ask what to do with it and say why the save failed; Save Library As
// onto a full or read-only disk leaves the library on the file it came from; the library
// manager's load waits for the save it asked for; a library file another program changed on
// disk is not saved over unasked, and a write-protected or installed library is not replaced at
// all. The disks are small memory file systems the test mounts (as root); the work is looked for
// where the user would look: in the library panel after the program started again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "CEmitterPropsDlg.h"
#include "CGlowmoteApp.h"
#include "CLibraryTable.h"
#include "CPropertiesPage.h"
#include "LControls.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "LvLibraryBackup.h"
#include "LvLibraryFolders.h"
#include "LvPreferencesFile.h"
#include "LvQuitSignals.h"
#include "UModalScript.h"
#include "URenderProgram.h"
#include "support_AppFiles.h"
#include "support_ContextMenu.h"
#include "support_DemoWindow.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
constexpr const char* kNewFolder = "New Emitter Folder";

// A small memory file system mounted on folder for the scope, holding the given files and
// then made to take nothing more: filled to its last byte, or mounted read-only. Needs root.
class StSmallDisk
{
public:
    enum EKind
    {
        kFull,
        kReadOnly
    };
    StSmallDisk(const fs::path& folder, const std::vector<std::pair<std::string, Bytes>>& files, EKind kind)
        : m_folder(folder)
    {
        fs::create_directories(folder);
        std::size_t size = 64 * 1024;
        for (const auto& file : files)
            size += file.second.size() + 4096;
        if (::geteuid() != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(size)).c_str()) != 0)
            return;
        m_bMounted = true;
        for (const auto& [name, bytes] : files)
            WriteFileBytes((folder / name).string(), bytes);
        if (kind == kReadOnly)
        {
            m_bReady = ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
            return;
        }
        std::ofstream filler(folder / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
        filler.close();
        // The last blocks: one byte at a time until not one more fits.
        std::FILE* tail = std::fopen((folder / "filler2").c_str(), "wb");
        while (tail != nullptr && std::fputc('x', tail) != EOF && std::fflush(tail) == 0)
        {
        }
        if (tail != nullptr)
            std::fclose(tail);
        m_bReady = true;
    }
    ~StSmallDisk()
    {
        if (m_bMounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    StSmallDisk(const StSmallDisk&) = delete;
    StSmallDisk& operator=(const StSmallDisk&) = delete;
    bool IsReady() const { return m_bReady; }

private:
    fs::path m_folder;
    bool m_bMounted = false;
    bool m_bReady = false;
};

// Answers the modal dialogs as they come up, one step each, with real clicks and keys; records
// what each showed. A dialog no step expects is closed with Escape and recorded as such.
class StAnswers
{
public:
    using Step = std::function<bool(QWidget& dialog)>; // false: the step did not fit this dialog
    explicit StAnswers(std::vector<Step> steps) : m_steps(steps.begin(), steps.end())
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(150);
    }
    ~StAnswers()
    {
        m_timer.stop();
        // Whatever a failing run left open goes, so the next case starts clean.
        for (int i = 0; i < 20 && QApplication::activeModalWidget() != nullptr; ++i)
        {
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
            QTest::qWait(100);
        }
    }
    StAnswers(const StAnswers&) = delete;
    StAnswers& operator=(const StAnswers&) = delete;

    const std::vector<std::string>& Seen() const { return m_seen; }
    bool AllUsed() const { return m_steps.empty(); }
    int Unexpected() const { return m_nUnexpected; }

private:
    void Tick()
    {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible() || dialog == m_pDone)
            return;
        // One look once it has painted, then one answer.
        if (dialog != m_pSeen)
        {
            m_pSeen = dialog;
            return;
        }
        m_pDone = dialog;
        m_seen.push_back(LvLabelsText(*dialog, "\n"));
        // Answered from a fresh event: an answer may run a dialog of its own (the file dialog's
        // question whether to replace a file), which the next tick must see.
        QTimer::singleShot(0, &m_timer, [this, d = QPointer<QWidget>(dialog)] {
            if (d == nullptr)
                return;
            if (!m_steps.empty())
            {
                Step step = std::move(m_steps.front());
                m_steps.pop_front();
                if (step(*d))
                    return;
                m_steps.push_front(std::move(step));
            }
            ++m_nUnexpected;
            QTest::keyClick(d, Qt::Key_Escape);
        });
    }

    QTimer m_timer;
    std::deque<Step> m_steps;
    std::vector<std::string> m_seen;
    QPointer<QWidget> m_pSeen;
    QPointer<QWidget> m_pDone;
    int m_nUnexpected = 0;
};

// Steps for the dialogs of this test.
StAnswers::Step Click(const char* label)
{
    return [label](QWidget& dialog) {
        QAbstractButton* b = LvButtonLabelled(dialog, label);
        if (b == nullptr)
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
    };
}
StAnswers::Step PressReturn()
{
    return [](QWidget& dialog) {
        if (qobject_cast<QFileDialog*>(&dialog) != nullptr)
            return false;
        QTest::keyClick(&dialog, Qt::Key_Return);
        return true;
    };
}
// The save dialog: the whole path typed into its name field, then Return.
StAnswers::Step TypePath(const fs::path& path)
{
    return [path](QWidget& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (files == nullptr)
            return false;
        QLineEdit* name = files->findChild<QLineEdit*>("fileNameEdit");
        if (name == nullptr)
            return false;
        name->setFocus();
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(name, Qt::Key_Delete);
        QTest::keyClicks(name, QString::fromStdString(path.string()));
        QTest::keyClick(name, Qt::Key_Return);
        return true;
    };
}
// The save dialog: a name typed into its name field, read back, then Return.
StAnswers::Step TypeName(const std::string& typed, std::string& field)
{
    return [typed, &field](QWidget& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        QLineEdit* name = files != nullptr ? files->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (name == nullptr)
            return false;
        name->setFocus();
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(name, Qt::Key_Delete);
        QTest::keyClicks(name, QString::fromStdString(typed));
        field = name->text().toStdString();
        QTest::keyClick(name, Qt::Key_Return);
        return true;
    };
}
// The open dialog: the names it lists in folder read once the folder was read, its picture
// saved, then Escape.
StAnswers::Step ListFiles(const fs::path& folder, QStringList& listed, const char* shot)
{
    return [folder, &listed, shot](QWidget& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (files == nullptr)
            return false;
        auto* proxy = files->proxyModel();
        auto* model = dynamic_cast<QFileSystemModel*>(proxy != nullptr ? proxy->sourceModel() : nullptr);
        if (model != nullptr)
        {
            const QModelIndex source = model->index(QString::fromStdString(folder.string()));
            EXPECT_TRUE(WaitUntil([&] { return model->rowCount(source) > 0; }, 10000)) << "the folder read";
            const QModelIndex root = proxy->mapFromSource(source);
            for (int row = 0; row < proxy->rowCount(root); ++row)
                listed << proxy->index(row, 0, root).data().toString();
        }
        LvSaveScreenshot(files->grab().toImage(), shot);
        QTest::keyClick(files, Qt::Key_Escape);
        return true;
    };
}
StAnswers::Step CancelFiles()
{
    return [](QWidget& dialog) {
        if (qobject_cast<QFileDialog*>(&dialog) == nullptr)
            return false;
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return true;
    };
}

class LibrarySaveByHand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display";
        m_scratch = fs::path(m_state.DataHome()) / "scratch";
        fs::create_directories(m_scratch);
        m_starter = ReadFileBytes(StarterLibraryPath());
        ASSERT_FALSE(m_starter.empty());
    }
    void TearDown() override { Stop(); }

    // The program's end: signals back to the system's, the window gone. A box that a failing
    // run raises on the way is closed, so that the test ends.
    void Stop()
    {
        LvRemoveQuitSignals();
        QTimer stray;
        QObject::connect(&stray, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                QTest::keyClick(w, Qt::Key_Escape);
        });
        stray.start(500);
        m_pApp.reset();
    }

    // The program started with its window shown, on the library the preferences name as a run
    // starts; quit signals handled as the program's run does.
    void Start()
    {
        m_pApp = LvStartedApp();
        ASSERT_NE(mainWindow, nullptr);
        m_pApp->SetEndRun([this] { ++m_nEnds; });
        CGlowmoteApp* app = m_pApp.get();
        LvInstallQuitSignals([app] { app->QuitOnSignal(); });
        mainWindow->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow->GetWidget()));
    }
    // A first start (no preferences), then the library file chosen with Load Library... from
    // the panel's menu.
    void StartOn(const fs::path& library)
    {
        fs::remove(LvPreferencesPath());
        Start();
        StModalScript script;
        UModalScript::PushFile(library.string());
        ASSERT_TRUE(LvLibraryMenuClick(1, {"Load Library..."}).bClicked);
        ASSERT_EQ(LibraryButtonText(), library.filename().string());
    }
    // The program ended and started again: nothing of the library stays in memory, the
    // preferences the quit wrote say which file opens.
    void Restart()
    {
        Stop();
        m_app.DeleteGlobalData();
        m_app.m_strLibraryName = "";
        m_app.m_strLibraryFolder = "";
        m_nEnds = 0;
        m_pApp = LvStartedApp();
        ASSERT_NE(mainWindow, nullptr);
    }

    CLibraryTable& Library() { return *mainWindow->GetLibrary(); }
    // The folder rows of the library panel, in order.
    std::vector<std::string> FolderRows()
    {
        std::vector<std::string> names;
        for (int row = 1; row <= Library().Rows().CountAllRows(); ++row)
        {
            STableItem item;
            if (Library().GetItem(row, item) && item.kind == CLibraryTable::kKindFolder)
                names.push_back(item.GetName());
        }
        return names;
    }
    std::string LibraryButtonText()
    {
        auto* button = dynamic_cast<const QAbstractButton*>(
            mainWindow->FindPaneByID(CLibraryButton::kPaneID)->GetWidget());
        return button != nullptr ? button->text().toStdString() : std::string();
    }
    // The user's change: a new folder made in the library panel.
    void AddFolder()
    {
        const size_t before = FolderRows().size();
        ASSERT_TRUE(LvLibraryMenuClick(1, {"New Folder"}).bClicked);
        ASSERT_EQ(FolderRows().size(), before + 1);
        ASSERT_EQ(FolderRows().back(), kNewFolder);
        ASSERT_EQ(mainWindow->m_bLibraryModified, 1);
    }

    CAppTestState m_state;
    std::unique_ptr<CGlowmoteApp> m_pApp;
    int m_nEnds = 0;
    fs::path m_scratch;
    Bytes m_starter;
};

// How often the bytes of text lie in a file's bytes.
int CountIn(const Bytes& file, const std::string& text)
{
    int n = 0;
    for (auto it = file.begin(); (it = std::search(it, file.end(), text.begin(), text.end())) != file.end();
         ++it)
        ++n;
    return n;
}

std::string QuestionPart(const std::vector<std::string>& seen)
{
    return seen.empty() ? std::string("(no dialog)") : seen.front();
}
} // namespace

// The library's own disk is full at quit. However the quit comes, the user is asked, reads why,
// and chooses: Save As elsewhere (the work opens at the next start), stay (nothing lost, the
// program runs on), or quit without the changes (the user's choice, the old file kept). The
// file on the full disk never changes.
TEST_F(LibrarySaveByHand, QuitWithALibraryItsDiskCannotTakeAsksAndKeepsTheWorkWhereTheUserSays)
{
    enum EQuit
    {
        kMenu,
        kKey,
        kCloseBox,
        kSignal
    };
    enum EOutcome
    {
        kSavedElsewhere, // quits; the next start opens the saved copy with the change
        kStays,          // does not quit; the change is still there, still unsaved
        kQuitsWithout    // quits; the next start opens the old file without the change
    };
    struct Case
    {
        const char* name;
        EQuit quit;
        std::function<std::vector<StAnswers::Step>(const fs::path& elsewhere)> answers;
        EOutcome outcome;
    };
    const Case CASES[] = {
        {"Quit menu, Save As into another folder", kMenu,
         [](const fs::path& e) {
             return std::vector<StAnswers::Step>{Click("Save As..."), TypePath(e)};
         },
         kSavedElsewhere},
        {"stop signal, Save As cancelled, then Cancel", kSignal,
         [](const fs::path&) {
             return std::vector<StAnswers::Step>{Click("Save As..."), CancelFiles(), Click("Cancel")};
         },
         kStays},
        {"close box, Don't Save", kCloseBox,
         [](const fs::path&) { return std::vector<StAnswers::Step>{Click("Don't Save")}; }, kQuitsWithout},
        {"Ctrl+Q, Escape", kKey,
         [](const fs::path&) {
             return std::vector<StAnswers::Step>{[](QWidget& d) {
                 QTest::keyClick(&d, Qt::Key_Escape);
                 return true;
             }};
         },
         kStays},
    };
    int n = 0;
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        const fs::path disk = m_scratch / ("disk" + std::to_string(++n));
        StSmallDisk full(disk, {{"My.lv3", m_starter}}, StSmallDisk::kFull);
        if (!full.IsReady())
            GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
        const fs::path elsewhere = m_scratch / ("Mine " + std::to_string(n) + ".lv3");
        StartOn(disk / "My.lv3");
        const std::vector<std::string> before = FolderRows();
        AddFolder();
        const std::vector<std::string> changed = FolderRows();

        std::vector<std::string> seen;
        int unexpected = 0;
        bool allUsed = false;
        {
            StAnswers answers(c.answers(elsewhere));
            switch (c.quit)
            {
            case kMenu:
                EXPECT_TRUE(LvChooseMenuCommand(CGlowmoteApp::kCmdQuit));
                break;
            case kKey:
                QTest::keyClick(mainWindow->GetWidget(), Qt::Key_Q, Qt::ControlModifier);
                break;
            case kCloseBox:
                mainWindow->GetWidget()->close();
                break;
            case kSignal:
                ::kill(::getpid(), SIGTERM);
                break;
            }
            WaitUntil([&] { return answers.AllUsed() || m_nEnds > 0; }, 20000);
            QTest::qWait(300);
            seen = answers.Seen();
            unexpected = answers.Unexpected();
            allUsed = answers.AllUsed();
        }
        ASSERT_FALSE(seen.empty()) << "no question came up at the quit";
        const std::string& question = QuestionPart(seen);
        EXPECT_NE(question.find("My.lv3"), std::string::npos) << question;
        EXPECT_NE(question.find(std::strerror(ENOSPC)), std::string::npos) << "no reason given: " << question;
        EXPECT_TRUE(allUsed) << "the dialogs were not those expected";
        EXPECT_EQ(unexpected, 0);
        EXPECT_EQ(ReadFileBytes((disk / "My.lv3").string()), m_starter)
            << "the file on the full disk changed";

        if (c.outcome == kStays)
        {
            EXPECT_EQ(m_nEnds, 0) << "the program quit";
            EXPECT_FALSE(m_pApp->IsQuitting());
            EXPECT_EQ(FolderRows(), changed);
            EXPECT_EQ(mainWindow->m_bLibraryModified, 1);
            EXPECT_EQ(LibraryButtonText(), "My.lv3");
            // Staying is no answer for good: the next quit asks again.
            StAnswers again({Click("Don't Save")});
            EXPECT_TRUE(LvChooseMenuCommand(CGlowmoteApp::kCmdQuit));
            WaitUntil([&] { return m_nEnds > 0; }, 20000);
            EXPECT_EQ(again.Seen().size(), 1u);
        }
        EXPECT_EQ(m_nEnds, 1) << "the program did not quit";
        Restart();
        if (c.outcome == kSavedElsewhere)
        {
            EXPECT_EQ(FolderRows(), changed) << "the work is not in the library that opens";
            EXPECT_EQ(LibraryButtonText(), elsewhere.filename().string());
            EXPECT_TRUE(fs::is_regular_file(elsewhere));
        }
        else
        {
            EXPECT_EQ(FolderRows(), before);
            EXPECT_EQ(LibraryButtonText(), "My.lv3");
        }
        Stop();
    }
}

// A second stop signal while the quit's question is up does not ask a second time.
TEST_F(LibrarySaveByHand, SecondSignalDuringTheQuitQuestionAsksNothingMore)
{
    const fs::path disk = m_scratch / "disk";
    StSmallDisk full(disk, {{"My.lv3", m_starter}}, StSmallDisk::kFull);
    if (!full.IsReady())
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
    StartOn(disk / "My.lv3");
    AddFolder();
    bool sentSecond = false;
    StAnswers answers({[&](QWidget& d) {
        if (LvButtonLabelled(d, "Don't Save") == nullptr)
            return false;
        if (!sentSecond)
        {
            sentSecond = true;
            ::kill(::getpid(), SIGTERM);
            QTest::qWait(800);
        }
        QTest::mouseClick(LvButtonLabelled(d, "Don't Save"), Qt::LeftButton);
        return true;
    }});
    ::kill(::getpid(), SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return m_nEnds > 0; }, 20000));
    QTest::qWait(600);
    EXPECT_EQ(answers.Seen().size(), 1u);
    EXPECT_EQ(answers.Unexpected(), 0);
    EXPECT_EQ(m_nEnds, 1);
}

// Save Library As over an existing library on a disk that cannot take it: the box says why,
// the file there stays as it was, and the library stays on its own file, changed, so the quit
// saves it there and the next start opens the work.
TEST_F(LibrarySaveByHand, FailedSaveAsKeepsTheLibraryOnItsOwnFile)
{
    struct Case
    {
        const char* name;
        StSmallDisk::EKind kind;
        int error;
    };
    const Case CASES[] = {
        {"full disk", StSmallDisk::kFull, ENOSPC},
        {"read-only disk", StSmallDisk::kReadOnly, EROFS},
    };
    int n = 0;
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        const fs::path disk = m_scratch / ("other" + std::to_string(++n));
        // L.lv3 there is another library the user keeps; the user's own lies on a good disk.
        StSmallDisk small(disk, {{"L.lv3", m_starter}}, c.kind);
        if (!small.IsReady())
            GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
        const fs::path own = m_scratch / ("own" + std::to_string(n)) / "My.lv3";
        fs::create_directories(own.parent_path());
        WriteFileBytes(own.string(), m_starter);
        StartOn(own);
        AddFolder();
        const std::vector<std::string> changed = FolderRows();

        std::vector<std::string> seen;
        {
            // A disk mounted read-only is refused in the save dialog before anything is asked;
            // the dialog stays for another name and is cancelled. A full one fails at the write.
            const bool bRefusedFirst = c.kind == StSmallDisk::kReadOnly;
            StAnswers answers(
                bRefusedFirst
                    ? std::vector<StAnswers::Step>{TypePath(disk / "L.lv3"), PressReturn(), Click("Cancel")}
                    : std::vector<StAnswers::Step>{TypePath(disk / "L.lv3"), Click("Yes"), PressReturn()});
            EXPECT_TRUE(LvLibraryMenuClick(1, {"Save Library As..."}).bClicked);
            WaitUntil([&] { return answers.AllUsed(); }, 20000);
            QTest::qWait(300);
            seen = answers.Seen();
            EXPECT_TRUE(answers.AllUsed()) << "the dialogs were not those expected";
            EXPECT_EQ(answers.Unexpected(), 0);
        }
        ASSERT_EQ(seen.size(), 3u);
        const std::string& said = c.kind == StSmallDisk::kReadOnly ? seen[1] : seen[2];
        EXPECT_NE(said.find(c.kind == StSmallDisk::kReadOnly ? "Cannot replace " + (disk / "L.lv3").string()
                                                             : std::string("Error saving library: L.lv3")),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find(std::strerror(c.error)), std::string::npos) << "no reason given: " << said;
        EXPECT_EQ(ReadFileBytes((disk / "L.lv3").string()), m_starter) << "the file there changed";
        EXPECT_EQ(LibraryButtonText(), "My.lv3") << "the panel names the file that was not written";
        EXPECT_EQ(mainWindow->m_bLibraryModified, 1);

        {
            StAnswers none({});
            EXPECT_TRUE(LvChooseMenuCommand(CGlowmoteApp::kCmdQuit));
            WaitUntil([&] { return m_nEnds > 0; }, 20000);
            EXPECT_TRUE(none.Seen().empty()) << "the quit asked: " << QuestionPart(none.Seen());
        }
        EXPECT_EQ(m_nEnds, 1);
        Restart();
        EXPECT_EQ(LibraryButtonText(), "My.lv3");
        EXPECT_EQ(FolderRows(), changed) << "the work did not survive the restart";
        EXPECT_EQ(ReadFileBytes((disk / "L.lv3").string()), m_starter);
        Stop();
    }
}

// Another library chosen while the changed one cannot be saved (its disk full or read-only):
// from Load Library... and from a Quick Load item the user reads why and chooses. Cancel keeps
// the library with its change (a later Save Library As writes it); Save As writes the work
// elsewhere and then the other library opens; Don't Save opens the other library. The file
// that could not be written never changes; the work saved anywhere is one and the same file.
TEST_F(LibrarySaveByHand, OpeningAnotherLibraryWhileTheChangedOneCannotBeSavedAsksFirst)
{
    enum EVia
    {
        kLoadLibrary,
        kQuickLoad
    };
    enum EOutcome
    {
        kStays,          // the changed library stays, changed
        kSavedThenOther, // the work is written elsewhere, then the other library is open
        kOtherWithout    // the other library is open, the work is given up
    };
    struct Case
    {
        const char* name;
        StSmallDisk::EKind disk;
        EVia via;
        std::function<std::vector<StAnswers::Step>(const fs::path& elsewhere, const fs::path& other)> answers;
        EOutcome outcome;
    };
    using Steps = std::vector<StAnswers::Step>;
    const Case CASES[] = {
        {"Load Library..., Cancel", StSmallDisk::kFull, kLoadLibrary,
         [](const fs::path&, const fs::path&) { return Steps{Click("Cancel")}; }, kStays},
        {"Load Library..., Save As, then the other library chosen", StSmallDisk::kFull, kLoadLibrary,
         [](const fs::path& e, const fs::path& o) {
             return Steps{Click("Save As..."), TypePath(e), TypePath(o)};
         },
         kSavedThenOther},
        {"Load Library..., Don't Save, then the open dialog cancelled", StSmallDisk::kFull, kLoadLibrary,
         [](const fs::path&, const fs::path&) {
             return Steps{Click("Don't Save"), CancelFiles()};
         },
         kStays},
        {"Quick Load, Save As", StSmallDisk::kFull, kQuickLoad,
         [](const fs::path& e, const fs::path&) {
             return Steps{Click("Save As..."), TypePath(e)};
         },
         kSavedThenOther},
        {"Quick Load, Don't Save", StSmallDisk::kFull, kQuickLoad,
         [](const fs::path&, const fs::path&) { return Steps{Click("Don't Save")}; }, kOtherWithout},
        {"read-only disk, Quick Load, Save As cancelled, then Cancel", StSmallDisk::kReadOnly, kQuickLoad,
         [](const fs::path&, const fs::path&) {
             return Steps{Click("Save As..."), CancelFiles(), Click("Cancel")};
         },
         kStays},
    };
    // The other library lies among the user's libraries, where the Quick Load menu lists it.
    const std::string userLibraries = Lv_UserFolder(kLvLibrariesFolderName, true);
    ASSERT_FALSE(userLibraries.empty());
    const fs::path other = fs::path(userLibraries) / "Other.lv3";
    WriteFileBytes(other.string(), m_starter);
    ASSERT_EQ(CountIn(m_starter, kNewFolder), 0);
    Bytes work; // the first file the changed library was written to
    int n = 0;
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        const fs::path disk = m_scratch / ("load" + std::to_string(++n));
        StSmallDisk small(disk, {{"My.lv3", m_starter}}, c.disk);
        if (!small.IsReady())
            GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
        const fs::path elsewhere = m_scratch / ("Kept " + std::to_string(n) + ".lv3");
        StartOn(disk / "My.lv3");
        const std::vector<std::string> before = FolderRows();
        AddFolder();
        const std::vector<std::string> changed = FolderRows();

        std::vector<std::string> seen;
        {
            StAnswers answers(c.answers(elsewhere, other));
            if (c.via == kLoadLibrary)
                EXPECT_TRUE(LvLibraryMenuClick(1, {"Load Library..."}).bClicked);
            else
                EXPECT_TRUE(LvLibraryMenuClick(1, {"Quick Load", "Other"}).bClicked);
            WaitUntil([&] { return answers.AllUsed(); }, 20000);
            QTest::qWait(400);
            seen = answers.Seen();
            EXPECT_TRUE(answers.AllUsed()) << "the dialogs were not those expected";
            EXPECT_EQ(answers.Unexpected(), 0);
        }
        ASSERT_FALSE(seen.empty()) << "nothing was asked";
        const std::string& question = QuestionPart(seen);
        EXPECT_NE(question.find((disk / "My.lv3").string() + ": "), std::string::npos)
            << "the file not named: " << question;
        EXPECT_NE(question.find(std::strerror(c.disk == StSmallDisk::kFull ? ENOSPC : EROFS)),
                  std::string::npos)
            << "no reason given: " << question;
        EXPECT_NE(question.find("before opening another library"), std::string::npos) << question;
        EXPECT_EQ(ReadFileBytes((disk / "My.lv3").string()), m_starter)
            << "the file that could not be written changed";
        EXPECT_EQ(ReadFileBytes(other.string()), m_starter) << "the other library's file changed";

        fs::path saved; // where the work went
        switch (c.outcome)
        {
        case kStays: {
            EXPECT_EQ(FolderRows(), changed) << "the change is gone";
            EXPECT_EQ(LibraryButtonText(), "My.lv3");
            EXPECT_EQ(mainWindow->m_bLibraryModified, 1);
            // The change is still the library's: Save Library As writes it.
            saved = elsewhere;
            StAnswers saveAs({TypePath(saved)});
            EXPECT_TRUE(LvLibraryMenuClick(1, {"Save Library As..."}).bClicked);
            WaitUntil([&] { return saveAs.AllUsed(); }, 20000);
            QTest::qWait(300);
            EXPECT_EQ(saveAs.Unexpected(), 0);
            EXPECT_EQ(LibraryButtonText(), saved.filename().string());
            break;
        }
        case kSavedThenOther:
            saved = elsewhere;
            [[fallthrough]];
        case kOtherWithout:
            EXPECT_EQ(LibraryButtonText(), "Other.lv3") << "the other library did not open";
            EXPECT_EQ(FolderRows(), before);
            EXPECT_EQ(mainWindow->m_bLibraryModified, 0);
            break;
        }
        if (!saved.empty())
        {
            const Bytes bytes = ReadFileBytes(saved.string());
            EXPECT_EQ(CountIn(bytes, kNewFolder), 1) << "the work is not in " << saved;
            if (work.empty())
                work = bytes;
            EXPECT_EQ(bytes, work) << "the work saved differs from case to case";
        }
        else
            EXPECT_FALSE(fs::exists(elsewhere));
        Stop();
    }
}

// The library manager asked to save before it loads: a save that did not happen (its dialog
// cancelled, or the disk full) stops the load, so the manager's changes are still there when
// it closes with OK.
TEST_F(LibrarySaveByHand, TheManagersLoadWaitsForTheSaveItAskedFor)
{
    struct Case
    {
        const char* name;
        std::function<std::vector<StAnswers::Step>(const fs::path& full)> save;
    };
    const Case CASES[] = {
        {"save dialog cancelled",
         [](const fs::path&) { return std::vector<StAnswers::Step>{CancelFiles()}; }},
        {"saved onto a full disk",
         [](const fs::path& full) {
             return std::vector<StAnswers::Step>{TypePath(full / "Mine.lv3"), PressReturn()};
         }},
    };
    int n = 0;
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        const fs::path disk = m_scratch / ("mgr" + std::to_string(++n));
        StSmallDisk full(disk, {{"Other.lv3", m_starter}}, StSmallDisk::kFull);
        if (!full.IsReady())
            GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
        const fs::path own = m_scratch / ("mine" + std::to_string(n)) / "My.lv3";
        fs::create_directories(own.parent_path());
        WriteFileBytes(own.string(), m_starter);
        StartOn(own);
        const std::vector<std::string> before = FolderRows();

        std::vector<StAnswers::Step> steps{[](QWidget& manager) {
                                               QAbstractButton* add = LvButtonLabelled(manager, "New Folder");
                                               QAbstractButton* load =
                                                   LvButtonLabelled(manager, "Load Library...");
                                               QAbstractButton* ok = LvButtonLabelled(manager, "OK");
                                               if (add == nullptr || load == nullptr || ok == nullptr)
                                                   return false;
                                               QTest::mouseClick(add, Qt::LeftButton);
                                               QTest::mouseClick(load, Qt::LeftButton);
                                               QTest::mouseClick(ok, Qt::LeftButton);
                                               return true;
                                           },
                                           Click("Yes")};
        for (StAnswers::Step& step : c.save(disk))
            steps.push_back(std::move(step));
        const std::size_t asked = steps.size();
        // Were the load to go on, the user would pick another library in its open dialog.
        steps.push_back(TypePath(disk / "Other.lv3"));
        std::vector<std::string> seen;
        {
            StAnswers answers(steps);
            EXPECT_TRUE(LvLibraryMenuClick(1, {"Manage Libraries..."}).bClicked);
            WaitUntil([&] { return !answers.Seen().empty() && QApplication::activeModalWidget() == nullptr; },
                      20000);
            QTest::qWait(400);
            seen = answers.Seen();
            EXPECT_EQ(answers.Unexpected(), 0);
        }
        ASSERT_GE(seen.size(), 2u);
        EXPECT_NE(seen[1].find("Save before loading?"), std::string::npos) << seen[1];
        EXPECT_EQ(seen.size(), asked) << "the load went on to its open dialog";
        std::vector<std::string> changed = before;
        changed.push_back("New Folder");
        EXPECT_EQ(FolderRows(), changed) << "the manager's change is gone";
        EXPECT_EQ(LibraryButtonText(), "My.lv3");
        EXPECT_EQ(mainWindow->m_bLibraryModified, 1);
        EXPECT_EQ(ReadFileBytes(own.string()), m_starter);
        EXPECT_EQ(ReadFileBytes((disk / "Other.lv3").string()), m_starter);
        Stop();
    }
}

// Save Library As..., "Client" typed and Return: the library with the user's work is written as
// "Client.lv3", the name Load Library... lists and, once the program started again, Quick Load
// opens.
TEST_F(LibrarySaveByHand, ALibrarySavedUnderABareNameOpensAgain)
{
    const fs::path own = m_scratch / "own" / "My.lv3";
    fs::create_directories(own.parent_path());
    WriteFileBytes(own.string(), m_starter);
    StartOn(own);
    AddFolder();
    const std::vector<std::string> changed = FolderRows();
    const fs::path libraries = Lv_UserFolder(kLvLibrariesFolderName, true);
    ASSERT_FALSE(libraries.empty());

    std::string field;
    {
        StAnswers answers({TypeName("Client", field)});
        EXPECT_TRUE(LvLibraryMenuClick(1, {"Save Library As..."}).bClicked);
        EXPECT_TRUE(WaitUntil(
            [&] { return answers.AllUsed() && QApplication::activeModalWidget() == nullptr; }, 20000))
            << "the save dialog answered and closed";
        EXPECT_EQ(answers.Unexpected(), 0);
    }
    EXPECT_EQ(field, "Client");
    EXPECT_FALSE(fs::exists(libraries / "Client")) << "written without the library's extension";
    EXPECT_EQ(CountIn(ReadFileBytes((libraries / "Client.lv3").string()), kNewFolder), 1)
        << "the work is not in Client.lv3";
    EXPECT_EQ(LibraryButtonText(), "Client.lv3");
    EXPECT_EQ(ReadFileBytes(own.string()), m_starter);

    QStringList listed;
    {
        StAnswers answers({ListFiles(libraries, listed, "load-library-lists-client.png")});
        EXPECT_TRUE(LvLibraryMenuClick(1, {"Load Library..."}).bClicked);
        EXPECT_TRUE(WaitUntil(
            [&] { return answers.AllUsed() && QApplication::activeModalWidget() == nullptr; }, 20000))
            << "the open dialog answered and closed";
        EXPECT_EQ(answers.Unexpected(), 0);
    }
    EXPECT_TRUE(listed.contains("Client.lv3")) << "Load Library... lists " << listed.join(", ").toStdString();

    // The program ended and started again on another library: Quick Load opens Client.
    {
        StAnswers none({});
        EXPECT_TRUE(LvChooseMenuCommand(CGlowmoteApp::kCmdQuit));
        WaitUntil([&] { return m_nEnds > 0; }, 20000);
        EXPECT_TRUE(none.Seen().empty()) << "the quit asked: " << QuestionPart(none.Seen());
    }
    EXPECT_EQ(m_nEnds, 1) << "the program did not quit";
    Restart();
    mainWindow->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow->GetWidget()));
    {
        StModalScript script;
        UModalScript::PushFile(own.string());
        ASSERT_TRUE(LvLibraryMenuClick(1, {"Load Library..."}).bClicked);
    }
    ASSERT_EQ(LibraryButtonText(), "My.lv3");
    EXPECT_TRUE(LvLibraryMenuClick(1, {"Quick Load", "Client"}).bClicked)
        << "Quick Load does not list Client";
    EXPECT_EQ(LibraryButtonText(), "Client.lv3");
    EXPECT_EQ(FolderRows(), changed) << "the work is not in the library Quick Load opened";
    Stop();
}

namespace
{
// The step's answer, after the dialog's picture is saved under the name.
StAnswers::Step Shot(const char* name, StAnswers::Step step)
{
    return [name, step](QWidget& dialog) {
        LvSaveScreenshot(dialog.grab().toImage(), name);
        return step(dialog);
    };
}

// Waits until the file system's clock has moved past the change time of path, so that an edit
// made now is not in the same tick as the read before it (no person's edit is).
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
} // namespace

// The library's own file, changed or replaced by another program since the library was read,
// is not saved over unasked, at the quit nor before a Quick Load: the user is told and chooses
// to replace it (the other version then lies where the question says), to save the library
// elsewhere, or to stay. A file whose bytes are as they were read is saved without a question
// and without a kept copy: untouched, given a hard link, a new mode or a new attribute, or
// written by the library's own Save As elsewhere and back.
TEST_F(LibrarySaveByHand, ALibraryFileChangedOnDiskIsNotSavedOverUnasked)
{
    enum EChange
    {
        kUnchanged,
        kWrittenInPlace, // other bytes, the same file
        kPutInItsPlace,  // another file of the same size and time renamed over it
        kTimesPutBack,   // the same size written in place, its times set back as cp -p does
        kLinkMade,       // the bytes as they were: a hard link made to the file
        kModeChanged,    // ... its mode changed (chmod)
        kAttributeSet    // ... a user attribute set (setfattr)
    };
    // What the user did between loading the library and the other program's change.
    enum EBefore
    {
        kNothing,
        kHandOff,          // File > Render with LvRender... of one frame
        kSavedAsElsewhere, // Save Library As... into another folder
        kThereAndBack,     // Save Library As... into another folder, then back onto its file
    };
    enum EVia
    {
        kQuit,
        kQuickLoad
    };
    enum EOutcome
    {
        kReplaced,       // the work is in the file, the other version in the backups
        kSavedElsewhere, // the work is in the file typed; the other version stays in place
        kStays,          // nothing written; the library still changed
        kGivenUp         // nothing written; the changes dropped with the library
    };
    using Steps = std::vector<StAnswers::Step>;
    struct Case
    {
        const char* name;
        EChange change;
        EVia via;
        std::function<Steps(const fs::path& elsewhere)> answers;
        EOutcome outcome;
        EBefore before = kNothing;
    };
    const bool bRenderer = !FindRenderProgram().empty();
    const Case CASES[] = {
        {"not changed, Quit", kUnchanged, kQuit, [](const fs::path&) { return Steps{}; }, kReplaced},
        {"same size, times put back, Quit, Replace", kTimesPutBack, kQuit,
         [](const fs::path&) {
             return Steps{Shot("library-changed-on-disk-times-put-back.png", Click("Replace"))};
         },
         kReplaced},
        {"handed to LvRender, then same size, times put back, Quick Load, Replace", kTimesPutBack, kQuickLoad,
         [](const fs::path&) { return Steps{Click("Replace")}; }, kReplaced, kHandOff},
        {"saved as elsewhere, then same size, times put back, Quick Load, Cancel", kTimesPutBack, kQuickLoad,
         [](const fs::path&) { return Steps{Click("Cancel")}; }, kStays, kSavedAsElsewhere},
        {"saved as elsewhere, then put in its place, Quit, Replace", kPutInItsPlace, kQuit,
         [](const fs::path&) { return Steps{Click("Replace")}; }, kReplaced, kSavedAsElsewhere},
        {"written in place, Quit, Replace", kWrittenInPlace, kQuit,
         [](const fs::path&) { return Steps{Shot("library_changed_on_disk.png", Click("Replace"))}; },
         kReplaced},
        {"put in its place, Quit, Save As", kPutInItsPlace, kQuit,
         [](const fs::path& e) {
             return Steps{Click("Save As..."), TypePath(e)};
         },
         kSavedElsewhere},
        {"written in place, Quick Load, Cancel", kWrittenInPlace, kQuickLoad,
         [](const fs::path&) { return Steps{Click("Cancel")}; }, kStays},
        {"put in its place, Quick Load, Replace", kPutInItsPlace, kQuickLoad,
         [](const fs::path&) { return Steps{Click("Replace")}; }, kReplaced},
        {"written in place, Quick Load, Don't Save", kWrittenInPlace, kQuickLoad,
         [](const fs::path&) { return Steps{Click("Don't Save")}; }, kGivenUp},
        {"a hard link made, Quit", kLinkMade, kQuit, [](const fs::path&) { return Steps{}; }, kReplaced},
        {"chmod, Quick Load", kModeChanged, kQuickLoad, [](const fs::path&) { return Steps{}; }, kReplaced},
        {"setfattr, Quit", kAttributeSet, kQuit, [](const fs::path&) { return Steps{}; }, kReplaced},
        {"saved as elsewhere and back, Quit", kUnchanged, kQuit, [](const fs::path&) { return Steps{}; },
         kReplaced, kThereAndBack},
        {"saved as elsewhere and back, then same size, times put back, Quit, Replace", kTimesPutBack, kQuit,
         [](const fs::path&) { return Steps{Click("Replace")}; }, kReplaced, kThereAndBack},
    };
    const std::string userLibraries = Lv_UserFolder(kLvLibrariesFolderName, true);
    ASSERT_FALSE(userLibraries.empty());
    WriteFileBytes((fs::path(userLibraries) / "Other.lv3").string(), m_starter);
    const auto replacedCopies = [] {
        int count = 0;
        std::error_code ec;
        const fs::path backups(Lv_UserFolder(kLvBackupFolderName, false));
        for (fs::recursive_directory_iterator it(backups, ec), end; !ec && it != end; it.increment(ec))
            count += it->path().filename().string().find("(replaced ") != std::string::npos;
        return count;
    };
    std::vector<std::string> skipped;
    int n = 0;
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        if (c.before == kHandOff && !bRenderer)
        {
            skipped.push_back(std::string(c.name) + ": LvRender is not built");
            continue;
        }
        const bool bAsked =
            c.change == kWrittenInPlace || c.change == kPutInItsPlace || c.change == kTimesPutBack;
        const std::string name = "Mine" + std::to_string(++n) + ".lv3";
        fs::path own = m_scratch / name;
        const fs::path elsewhere = m_scratch / ("Kept " + std::to_string(n) + ".lv3");
        WriteFileBytes(own.string(), m_starter);
        m_nEnds = 0;
        StartOn(own);
        AddFolder();
        if (c.before == kHandOff)
        {
            const fs::path frames = m_scratch / ("frames " + std::to_string(n)) / "f.png";
            const std::vector<std::string> unexpected = LvSaveOutputByHand(
                {.strType = "PNG",
                 .path = frames,
                 .fnOther = [](QWidget& w) { return qobject_cast<QProgressDialog*>(&w) != nullptr; },
                 .bSingle = true,
                 .nCommand = LvFourCC("svoL")});
            EXPECT_TRUE(unexpected.empty()) << unexpected.front();
            EXPECT_TRUE(WaitUntil([&] { return fs::is_regular_file(frames); }, 120000)) << "LvRender's frame";
            EXPECT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 30000));
        }
        else if (c.before == kSavedAsElsewhere)
        {
            // The library now stands on the file saved; the change goes on there.
            own = m_scratch / ("moved " + std::to_string(n)) / name;
            fs::create_directories(own.parent_path());
            StAnswers saveAs({TypePath(own)});
            EXPECT_TRUE(LvLibraryMenuClick(1, {"Save Library As..."}).bClicked);
            EXPECT_TRUE(WaitUntil(
                [&] { return saveAs.AllUsed() && QApplication::activeModalWidget() == nullptr; }, 20000));
            ASSERT_EQ(LibraryButtonText(), name);
            ASSERT_EQ(CountIn(ReadFileBytes(own.string()), kNewFolder), 1) << "Save As wrote no work";
            ASSERT_EQ(FolderRows().back(), kNewFolder);
            // A change after the save, for the save at the end to write.
            ASSERT_TRUE(LvLibraryMenuClick(1, {"New Folder"}).bClicked);
        }
        else if (c.before == kThereAndBack)
        {
            // Away into another folder, a change, and back onto the file it was read from (the
            // save dialog asks whether to replace it).
            const fs::path away = m_scratch / ("away " + std::to_string(n)) / name;
            fs::create_directories(away.parent_path());
            for (const std::vector<StAnswers::Step>& steps :
                 {std::vector<StAnswers::Step>{TypePath(away)},
                  std::vector<StAnswers::Step>{TypePath(own), Click("Yes")}})
            {
                StAnswers saveAs(steps);
                EXPECT_TRUE(LvLibraryMenuClick(1, {"Save Library As..."}).bClicked);
                EXPECT_TRUE(WaitUntil(
                    [&] { return saveAs.AllUsed() && QApplication::activeModalWidget() == nullptr; }, 20000));
                EXPECT_EQ(saveAs.Unexpected(), 0);
                ASSERT_TRUE(LvLibraryMenuClick(1, {"New Folder"}).bClicked);
            }
            ASSERT_EQ(LibraryButtonText(), name);
            ASSERT_EQ(CountIn(ReadFileBytes(own.string()), kNewFolder), 2) << "the way back wrote no work";
            ASSERT_EQ(CountIn(ReadFileBytes(away.string()), kNewFolder), 1);
        }
        const std::vector<std::string> changed = FolderRows();
        const int copiesBefore = replacedCopies();

        // Another program's version: the library's bytes with one thumbnail byte changed, so
        // that it is a library still and, put in place, of the same size.
        Bytes theirs = ReadFileBytes(own.string());
        theirs.back() ^= 0x5A;
        if (c.change == kTimesPutBack)
        {
            struct stat was = {};
            ASSERT_EQ(::stat(own.c_str(), &was), 0);
            ASSERT_TRUE(WaitPastChangeTimeOf(own)) << "the file system's clock did not move";
            const int fd = ::open(own.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::pwrite(fd, theirs.data(), theirs.size(), 0), static_cast<ssize_t>(theirs.size()));
            const struct timespec times[2] = {was.st_atim, was.st_mtim};
            EXPECT_EQ(::futimens(fd, times), 0);
            ::close(fd);
            struct stat now = {};
            ASSERT_EQ(::stat(own.c_str(), &now), 0);
            ASSERT_EQ(now.st_ino, was.st_ino);
            ASSERT_EQ(now.st_size, was.st_size);
            ASSERT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
        }
        else if (c.change == kWrittenInPlace)
        {
            std::ofstream out(own, std::ios::binary | std::ios::in | std::ios::out);
            out.seekp(0, std::ios::end);
            out.write("edited elsewhere", 16);
            out.close();
            theirs = ReadFileBytes(own.string());
        }
        else if (c.change == kPutInItsPlace)
        {
            struct stat was = {};
            ASSERT_EQ(::stat(own.c_str(), &was), 0);
            const fs::path made = own.parent_path() / ("." + name + ".new");
            WriteFileBytes(made.string(), theirs);
            const struct timespec times[2] = {was.st_atim, was.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, made.c_str(), times, 0), 0);
            fs::rename(made, own);
        }
        else if (c.change == kLinkMade || c.change == kModeChanged || c.change == kAttributeSet)
        {
            struct stat was = {};
            ASSERT_EQ(::stat(own.c_str(), &was), 0);
            ASSERT_TRUE(WaitPastChangeTimeOf(own)) << "the file system's clock did not move";
            if (c.change == kLinkMade)
                ASSERT_EQ(::link(own.c_str(), (m_scratch / ("link " + std::to_string(n))).c_str()), 0)
                    << std::strerror(errno);
            else if (c.change == kModeChanged)
                ASSERT_EQ(::chmod(own.c_str(), (was.st_mode & 07777) ^ S_IWGRP), 0) << std::strerror(errno);
            else if (::setxattr(own.c_str(), "user.lumivora.tag", "x", 1, 0) != 0)
            {
                skipped.push_back(std::string(c.name) + ": " + std::strerror(errno));
                Stop();
                continue;
            }
            struct stat now = {};
            ASSERT_EQ(::stat(own.c_str(), &now), 0);
            ASSERT_TRUE(now.st_ctim.tv_sec != was.st_ctim.tv_sec ||
                        now.st_ctim.tv_nsec != was.st_ctim.tv_nsec)
                << "the change time did not move: the case shows nothing";
        }
        const Bytes onDisk = ReadFileBytes(own.string());

        std::vector<std::string> seen;
        {
            StAnswers answers(c.answers(elsewhere));
            if (c.via == kQuit)
                EXPECT_TRUE(LvChooseMenuCommand(CGlowmoteApp::kCmdQuit));
            else
                EXPECT_TRUE(LvLibraryMenuClick(1, {"Quick Load", "Other"}).bClicked);
            WaitUntil(
                [&] {
                    return answers.AllUsed() && QApplication::activeModalWidget() == nullptr &&
                           (c.via != kQuit || c.outcome == kStays || m_nEnds > 0);
                },
                20000);
            seen = answers.Seen();
            EXPECT_TRUE(answers.AllUsed()) << "the dialogs were not those expected";
            EXPECT_EQ(answers.Unexpected(), 0);
        }
        if (!bAsked)
        {
            EXPECT_TRUE(seen.empty()) << "asked about a file as it was read: " << QuestionPart(seen);
            EXPECT_EQ(replacedCopies(), copiesBefore) << "a copy of a file nobody changed was kept";
        }
        else
        {
            ASSERT_FALSE(seen.empty()) << "nothing was asked";
            const std::string& question = QuestionPart(seen);
            EXPECT_NE(question.find("\u201C" + name + "\u201D has been changed by another program"),
                      std::string::npos)
                << question;
            EXPECT_NE(
                question.find(c.via == kQuit ? "before quitting Lumivora" : "before opening another library"),
                std::string::npos)
                << question;
        }
        const Bytes after = ReadFileBytes(own.string());
        switch (c.outcome)
        {
        case kReplaced:
            EXPECT_EQ(CountIn(after, kNewFolder), std::count_if(changed.begin(), changed.end(),
                                                                [](const std::string& row) {
                                                                    return row.find(kNewFolder) !=
                                                                           std::string::npos;
                                                                }))
                << "the work is not in " << own;
            if (bAsked)
            {
                // Where the question said, under the backups folder, with the other version.
                const fs::path kept = KeptPathIn(QuestionPart(seen));
                EXPECT_EQ(kept.parent_path().parent_path(),
                          fs::path(Lv_UserFolder(kLvBackupFolderName, false)))
                    << QuestionPart(seen);
                EXPECT_EQ(ReadFileBytes(kept.string()), onDisk)
                    << "the other version is not kept as the question said";
            }
            break;
        case kSavedElsewhere:
            EXPECT_EQ(after, onDisk) << "the other program's version changed";
            EXPECT_EQ(CountIn(ReadFileBytes(elsewhere.string()), kNewFolder), 1)
                << "the work is not in " << elsewhere;
            break;
        case kGivenUp:
            EXPECT_EQ(after, onDisk) << "the other program's version changed";
            EXPECT_EQ(replacedCopies(), copiesBefore) << "a copy was kept though nothing was replaced";
            break;
        case kStays:
            EXPECT_EQ(after, onDisk) << "the other program's version changed";
            EXPECT_EQ(FolderRows(), changed) << "the change is gone";
            EXPECT_EQ(LibraryButtonText(), name);
            EXPECT_EQ(mainWindow->m_bLibraryModified, 1);
            break;
        }
        if (c.via == kQuit)
        {
            EXPECT_EQ(m_nEnds, 1) << "the program did not quit";
        }
        else if (c.outcome != kStays)
        {
            EXPECT_EQ(LibraryButtonText(), "Other.lv3") << "the other library did not open";
        }
        Stop();
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped.size() << " rows did not run, the first: " << skipped.front();
}

// A library the user may not replace is not replaced at the quit, not even by root: a file
// without a write bit, and a library in the folder the program was installed with (as the
// starter library is on a first start). The user reads why and chooses; Save As puts the work
// among the user's own files and nothing is written into the installed folder.
TEST_F(LibrarySaveByHand, AProtectedOrInstalledLibraryIsNotReplacedAtQuit)
{
    struct Case
    {
        const char* name;
        bool bInstalled; // in the program's data folder; else a 0444 file of the user's
        const char* reason;
    };
    const Case CASES[] = {
        {"write-protected file", false, "(the file is write-protected)"},
        {"installed starter library", true, "installed with"},
    };
    int n = 0;
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        const fs::path installed = m_scratch / ("installed" + std::to_string(++n));
        const fs::path folder = c.bInstalled ? installed / kLvLibrariesFolderName : m_scratch / "own";
        const fs::path library =
            folder / (c.bInstalled ? "Starter.lv3" : ("Locked" + std::to_string(n) + ".lv3"));
        fs::create_directories(folder);
        WriteFileBytes(library.string(), m_starter);
        if (!c.bInstalled)
            fs::permissions(library, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const fs::path elsewhere = m_scratch / ("Saved " + std::to_string(n) + ".lv3");

        fs::remove(LvPreferencesPath());
        Start();
        // This run's data folder: the scratch copy of an installed one.
        if (c.bInstalled)
            m_app.m_strAppFolder = installed.string().c_str();
        {
            StModalScript script;
            UModalScript::PushFile(library.string());
            ASSERT_TRUE(LvLibraryMenuClick(1, {"Load Library..."}).bClicked);
        }
        AddFolder();
        const std::vector<std::string> changed = FolderRows();
        const auto namesIn = [](const fs::path& f) {
            std::vector<std::string> names;
            for (const fs::directory_entry& e : fs::directory_iterator(f))
                names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            return names;
        };
        const std::vector<std::string> installedBefore = namesIn(folder);

        std::vector<std::string> seen;
        {
            StAnswers answers({Click("Save As..."), TypePath(elsewhere)});
            EXPECT_TRUE(LvChooseMenuCommand(CGlowmoteApp::kCmdQuit));
            WaitUntil([&] { return answers.AllUsed() && m_nEnds > 0; }, 20000);
            seen = answers.Seen();
            EXPECT_TRUE(answers.AllUsed()) << "the dialogs were not those expected";
            EXPECT_EQ(answers.Unexpected(), 0);
        }
        ASSERT_FALSE(seen.empty()) << "nothing was asked";
        EXPECT_NE(QuestionPart(seen).find(library.string() + ": "), std::string::npos) << QuestionPart(seen);
        EXPECT_NE(QuestionPart(seen).find(c.reason), std::string::npos) << QuestionPart(seen);
        EXPECT_EQ(m_nEnds, 1) << "the program did not quit";
        EXPECT_EQ(ReadFileBytes(library.string()), m_starter) << "the library was replaced";
        EXPECT_EQ(namesIn(folder), installedBefore) << "something was written beside the library";
        if (!c.bInstalled)
        {
            EXPECT_EQ(fs::status(library).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        Restart();
        EXPECT_EQ(LibraryButtonText(), elsewhere.filename().string());
        EXPECT_EQ(FolderRows(), changed) << "the work did not survive the restart";
        Stop();
    }
}

namespace
{
// The library emitter dialog: a value of its properties page changed, then OK clicked.
StAnswers::Step EditInEmitterDialog(int& changedTo)
{
    return [&changedTo](QWidget& dialog) {
        auto* props = dynamic_cast<CEmitterPropsDlg*>(LPane::FromWidget(&dialog));
        QAbstractButton* ok = LvButtonLabelled(dialog, "OK");
        if (props == nullptr || props->GetPropertiesPage() == nullptr || ok == nullptr)
            return false;
        auto* spin = props->GetPropertiesPage()->FindRequiredPane<LControl>(LvFourCC("arpl"));
        changedTo = spin->GetValue() + 7;
        spin->SetValue(changedTo);
        QTest::mouseClick(ok, Qt::LeftButton);
        return true;
    };
}
} // namespace

// An edit the user made in the library emitter dialog and kept with OK stays the library's,
// marked changed, whatever became of its save: the changed-on-disk question cancelled (a user's
// library another program changed), or the shipped library's own question (which says why it
// cannot be saved where it is) answered with a cancelled Save As and Cancel. Quick Load, Load
// Library... and Quit then each ask about it again; Cancel there keeps it, and a Save As at the
// end writes it.
TEST_F(LibrarySaveByHand, ALibraryEditKeptWithOKStaysMarkedChangedUntilSaved)
{
    using Steps = std::vector<StAnswers::Step>;
    struct Case
    {
        const char* name;
        bool bShipped;
        const char* okQuestion;  // in the question the OK's save raises
        const char* laterReason; // in the question each later command raises
        Steps okAnswers;
        const char* shot;
    };
    const std::vector<Case> CASES = {
        {"a user's library changed on disk, its question cancelled", false,
         "has been changed by another program", "has been changed by another program", Steps{Click("Cancel")},
         "library-edit-kept-changed-on-disk.png"},
        {"the shipped library, Save As cancelled, then Cancel", true, "cannot be saved where it is",
         "installed with", Steps{Click("Save As..."), CancelFiles(), Click("Cancel")},
         "library-edit-kept-shipped-library.png"},
    };
    const std::string userLibraries = Lv_UserFolder(kLvLibrariesFolderName, true);
    ASSERT_FALSE(userLibraries.empty());
    WriteFileBytes((fs::path(userLibraries) / "Other.lv3").string(), m_starter);
    int n = 0;
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        ++n;
        const fs::path installed = m_scratch / ("installed" + std::to_string(n));
        const fs::path library = c.bShipped ? installed / kLvLibrariesFolderName / "Starter.lv3"
                                            : m_scratch / ("Mine" + std::to_string(n) + ".lv3");
        fs::create_directories(library.parent_path());
        WriteFileBytes(library.string(), m_starter);
        fs::remove(LvPreferencesPath());
        m_nEnds = 0;
        Start();
        if (c.bShipped)
            m_app.m_strAppFolder = installed.string().c_str();
        {
            StModalScript script;
            UModalScript::PushFile(library.string());
            ASSERT_TRUE(LvLibraryMenuClick(1, {"Load Library..."}).bClicked);
        }
        ASSERT_EQ(LibraryButtonText(), library.filename().string());
        Bytes onDisk = m_starter;
        if (!c.bShipped)
        {
            // Another program's version: the same size, the times put back.
            struct stat was = {};
            ASSERT_EQ(::stat(library.c_str(), &was), 0);
            onDisk.back() ^= 0x5A;
            ASSERT_TRUE(WaitPastChangeTimeOf(library)) << "the file system's clock did not move";
            const int fd = ::open(library.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::pwrite(fd, onDisk.data(), onDisk.size(), 0), static_cast<ssize_t>(onDisk.size()));
            const struct timespec times[2] = {was.st_atim, was.st_mtim};
            EXPECT_EQ(::futimens(fd, times), 0);
            ::close(fd);
        }
        const std::vector<uint8_t> before = m_app.SnapshotLibrary();

        int changedTo = 0;
        std::vector<std::string> seen;
        {
            Steps steps{EditInEmitterDialog(changedTo)};
            steps.push_back(Shot(c.shot, c.okAnswers.front()));
            steps.insert(steps.end(), c.okAnswers.begin() + 1, c.okAnswers.end());
            StAnswers answers(steps);
            EXPECT_TRUE(LvLibraryMenuClick(LvLibraryTemplateRow(0, 0), {"Emitter Properties..."}).bClicked);
            EXPECT_TRUE(WaitUntil(
                [&] { return answers.AllUsed() && QApplication::activeModalWidget() == nullptr; }, 30000))
                << "the dialog and its questions answered";
            seen = answers.Seen();
            EXPECT_EQ(answers.Unexpected(), 0);
        }
        ASSERT_GE(seen.size(), 2u) << "the OK asked nothing";
        EXPECT_NE(seen[1].find(c.okQuestion), std::string::npos) << seen[1];
        if (c.bShipped)
        {
            EXPECT_NE(seen[1].find(library.string() + ": "), std::string::npos) << seen[1];
            EXPECT_NE(seen[1].find("installed with"), std::string::npos) << "no reason given: " << seen[1];
        }
        EXPECT_EQ(ReadFileBytes(library.string()), onDisk) << "the library's file was written";
        EXPECT_NE(m_app.SnapshotLibrary(), before) << "the edit is not in the library";
        EXPECT_EQ(mainWindow->m_bLibraryModified, 1) << "the edit kept is not marked changed";

        // Each command that would drop the library asks, and Cancel keeps it; the quit from the
        // menu bar first, straight after the dialog, whose end leaves the menus working.
        enum EVia
        {
            kQuickLoad,
            kLoadLibrary,
            kQuit
        };
        for (const EVia via : {kQuit, kQuickLoad, kQuit, kLoadLibrary, kQuit})
        {
            SCOPED_TRACE(via == kQuickLoad ? "Quick Load" : via == kLoadLibrary ? "Load Library..." : "Quit");
            std::vector<std::string> asked;
            {
                StAnswers answers({Click("Cancel")});
                if (via == kQuickLoad)
                    EXPECT_TRUE(LvLibraryMenuClick(1, {"Quick Load", "Other"}).bClicked);
                else if (via == kLoadLibrary)
                    EXPECT_TRUE(LvLibraryMenuClick(1, {"Load Library..."}).bClicked);
                else
                    EXPECT_TRUE(LvChooseMenuCommand(CGlowmoteApp::kCmdQuit));
                EXPECT_TRUE(WaitUntil(
                    [&] { return answers.AllUsed() && QApplication::activeModalWidget() == nullptr; }, 20000))
                    << "no question came, or it stayed";
                asked = answers.Seen();
                EXPECT_EQ(answers.Unexpected(), 0);
            }
            ASSERT_EQ(asked.size(), 1u) << "went ahead without asking";
            EXPECT_NE(asked[0].find(c.laterReason), std::string::npos) << asked[0];
            EXPECT_NE(
                asked[0].find(via == kQuit ? "before quitting Lumivora" : "before opening another library"),
                std::string::npos)
                << asked[0];
            EXPECT_EQ(m_nEnds, 0) << "the program quit";
            EXPECT_EQ(LibraryButtonText(), library.filename().string());
            EXPECT_EQ(mainWindow->m_bLibraryModified, 1);
        }
        EXPECT_EQ(ReadFileBytes(library.string()), onDisk) << "the library's file was written";

        // Saved at last under another name: the file holds the edit.
        const fs::path saved = m_scratch / ("Saved " + std::to_string(n) + ".lv3");
        {
            StAnswers answers({TypePath(saved)});
            EXPECT_TRUE(LvLibraryMenuClick(1, {"Save Library As..."}).bClicked);
            EXPECT_TRUE(WaitUntil(
                [&] { return answers.AllUsed() && QApplication::activeModalWidget() == nullptr; }, 20000));
        }
        EXPECT_EQ(mainWindow->m_bLibraryModified, 0);
        EXPECT_EQ(ReadFileBytes(saved.string()), Bytes(m_app.SnapshotLibrary()))
            << "the edit is not in the file";
        EXPECT_NE(ReadFileBytes(saved.string()), Bytes(before));
        Stop();
    }
}

namespace
{
// Every file under folder with its bytes, by its path below it.
std::map<std::string, Bytes> FilesIn(const fs::path& folder)
{
    std::map<std::string, Bytes> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file())
            files[fs::relative(it->path(), folder).string()] = ReadFileBytes(it->path().string());
    return files;
}
} // namespace

// A library edit kept with OK over a file another program changed can be given up at the quit:
// the question offers Replace, Don't Save, Cancel and Save As...; Don't Save ends the program and
// writes no library file anywhere (the other program's version stays, no copy of it is kept, no
// backup is made), and the next start opens that version.
TEST_F(LibrarySaveByHand, AKeptLibraryEditOverAChangedFileIsGivenUpWithDontSaveAtQuit)
{
    const fs::path library = m_scratch / "libraries" / "Mine.lv3";
    fs::create_directories(library.parent_path());
    WriteFileBytes(library.string(), m_starter);
    StartOn(library);

    // Another program's version: the same size, the times put back.
    Bytes theirs = m_starter;
    theirs.back() ^= 0x5A;
    struct stat was = {};
    ASSERT_EQ(::stat(library.c_str(), &was), 0);
    ASSERT_TRUE(WaitPastChangeTimeOf(library)) << "the file system's clock did not move";
    const int fd = ::open(library.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, theirs.data(), theirs.size(), 0), static_cast<ssize_t>(theirs.size()));
    const struct timespec times[2] = {was.st_atim, was.st_mtim};
    EXPECT_EQ(::futimens(fd, times), 0);
    ::close(fd);

    // The edit kept with OK; its save's question cancelled.
    const std::vector<uint8_t> before = m_app.SnapshotLibrary();
    int changedTo = 0;
    {
        StAnswers answers({EditInEmitterDialog(changedTo), Click("Cancel")});
        EXPECT_TRUE(LvLibraryMenuClick(LvLibraryTemplateRow(0, 0), {"Emitter Properties..."}).bClicked);
        EXPECT_TRUE(WaitUntil(
            [&] { return answers.AllUsed() && QApplication::activeModalWidget() == nullptr; }, 30000))
            << "the dialog and its question answered";
        EXPECT_EQ(answers.Unexpected(), 0);
    }
    ASSERT_NE(m_app.SnapshotLibrary(), before) << "the edit is not in the library";
    ASSERT_EQ(mainWindow->m_bLibraryModified, 1);
    ASSERT_EQ(ReadFileBytes(library.string()), theirs);

    const fs::path backups(Lv_UserFolder(kLvBackupFolderName, false));
    const std::map<std::string, Bytes> backupsBefore = FilesIn(backups);
    const std::map<std::string, Bytes> librariesBefore = FilesIn(library.parent_path());
    std::vector<std::string> buttons;
    std::vector<std::string> seen;
    {
        StAnswers answers({Shot("library-changed-on-disk-quit-dont-save.png", [&](QWidget& dialog) {
            for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
                if (b->isVisible())
                    buttons.push_back(b->text().toStdString());
            return Click("Don't Save")(dialog);
        })});
        EXPECT_TRUE(LvChooseMenuCommand(CGlowmoteApp::kCmdQuit));
        EXPECT_TRUE(WaitUntil([&] { return answers.AllUsed() && m_nEnds > 0; }, 20000))
            << "the question answered and the program ended";
        seen = answers.Seen();
        EXPECT_EQ(answers.Unexpected(), 0);
    }
    ASSERT_EQ(seen.size(), 1u) << "not one question";
    EXPECT_NE(seen[0].find("\u201CMine.lv3\u201D has been changed by another program"), std::string::npos)
        << seen[0];
    EXPECT_NE(seen[0].find("before quitting Lumivora"), std::string::npos) << seen[0];
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::string>{"Cancel", "Don't Save", "Replace", "Save As..."}));
    EXPECT_EQ(m_nEnds, 1) << "the program did not quit";
    EXPECT_EQ(FilesIn(library.parent_path()), librariesBefore) << "a library file was written beside it";
    EXPECT_EQ(FilesIn(backups), backupsBefore) << "a backup or a kept copy was written";

    // The next start stands on the other program's version, without the edit: the library as
    // first read, but for the one thumbnail byte the other program changed (the last).
    Restart();
    EXPECT_EQ(LibraryButtonText(), "Mine.lv3");
    std::vector<uint8_t> now = m_app.SnapshotLibrary();
    ASSERT_FALSE(now.empty());
    now.back() ^= 0x5A;
    EXPECT_EQ(now, before) << "not the other program's version as it is on disk";
    Stop();
}

// Replace over a library file another program changed keeps that version first; when it cannot
// be kept (a file where its backups folder goes, or that folder immutable) the file is not
// replaced: the library's own save after an edit kept with OK, and the quit, each say why and
// leave the other program's bytes, the edit in the library and the library marked changed.
TEST_F(LibrarySaveByHand, AReplaceWhoseKeptCopyCannotBeMadeLeavesTheFile)
{
    enum EObstacle
    {
        kFileInItsPlace, // a plain file where the folder's backups folder goes
        kImmutable       // the folder's backups folder made, then immutable
    };
    struct Case
    {
        const char* name;
        EObstacle obstacle;
    };
    const Case CASES[] = {
        {"a file where the backups folder goes", kFileInItsPlace},
        {"the backups folder immutable", kImmutable},
    };
    const std::string backups = Lv_UserFolder(kLvBackupFolderName, true);
    ASSERT_FALSE(backups.empty());
    std::vector<std::string> skipped;
    int n = 0;
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        const fs::path library = m_scratch / ("kept " + std::to_string(++n)) / "Mine.lv3";
        fs::create_directories(library.parent_path());
        WriteFileBytes(library.string(), m_starter);
        m_nEnds = 0;
        StartOn(library);

        // Another program's version, with more bytes.
        ASSERT_TRUE(WaitPastChangeTimeOf(library)) << "the file system's clock did not move";
        {
            std::ofstream out(library, std::ios::binary | std::ios::app);
            out.write("edited elsewhere", 16);
        }
        const Bytes theirs = ReadFileBytes(library.string());
        ASSERT_NE(theirs, m_starter);

        const fs::path ring = Lv_BackupFolderFor(backups, library.parent_path().string(), false);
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
                skipped.push_back(std::string(c.name) + ": " + immutable->Why());
                Stop();
                continue;
            }
        }
        const auto ringNow = [&ring] {
            std::vector<std::string> names;
            std::error_code ec;
            for (fs::directory_iterator it(ring, ec), end; !ec && it != end; it.increment(ec))
                names.push_back(it->path().filename().string());
            return std::make_pair(fs::is_directory(ring), names);
        };
        const auto ringBefore = ringNow();

        // The edit kept with OK; its save asks, Replace, and then says why it did not.
        const std::vector<uint8_t> before = m_app.SnapshotLibrary();
        int changedTo = 0;
        std::vector<std::string> seen;
        {
            const bool bShots = c.obstacle == kFileInItsPlace;
            StAnswers answers(
                {EditInEmitterDialog(changedTo),
                 bShots ? Shot("library-replace-not-kept-question.png", Click("Replace")) : Click("Replace"),
                 bShots ? Shot("library-replace-not-kept.png", Click("Cancel")) : Click("Cancel")});
            EXPECT_TRUE(LvLibraryMenuClick(LvLibraryTemplateRow(0, 0), {"Emitter Properties..."}).bClicked);
            EXPECT_TRUE(WaitUntil(
                [&] { return answers.AllUsed() && QApplication::activeModalWidget() == nullptr; }, 30000))
                << "the dialog and its questions answered";
            seen = answers.Seen();
            EXPECT_EQ(answers.Unexpected(), 0);
        }
        ASSERT_EQ(seen.size(), 3u) << "not the dialog, the question and why";
        EXPECT_NE(seen[1].find("\u201CMine.lv3\u201D has been changed by another program"), std::string::npos)
            << seen[1];
        const fs::path kept = KeptPathIn(seen[1]);
        EXPECT_EQ(kept.parent_path(), ring) << seen[1];
        EXPECT_NE(seen[2].find("could not be kept as " + kept.string()), std::string::npos) << seen[2];
        EXPECT_EQ(ReadFileBytes(library.string()), theirs) << "the other program's version was replaced";
        EXPECT_NE(m_app.SnapshotLibrary(), before) << "the edit is not in the library";
        EXPECT_EQ(mainWindow->m_bLibraryModified, 1) << "the edit is not marked changed";

        // The quit asks again, Replace fails the same way, and the program stays.
        seen.clear();
        {
            StAnswers answers({Click("Replace"), Click("Cancel")});
            EXPECT_TRUE(LvChooseMenuCommand(CGlowmoteApp::kCmdQuit));
            EXPECT_TRUE(WaitUntil(
                [&] { return answers.AllUsed() && QApplication::activeModalWidget() == nullptr; }, 20000))
                << "the question and why answered";
            seen = answers.Seen();
            EXPECT_EQ(answers.Unexpected(), 0);
        }
        ASSERT_EQ(seen.size(), 2u) << "not the question and why";
        EXPECT_NE(seen[0].find("before quitting Lumivora"), std::string::npos) << seen[0];
        EXPECT_NE(seen[1].find("could not be kept as " + KeptPathIn(seen[0]).string()), std::string::npos)
            << seen[1];
        EXPECT_EQ(m_nEnds, 0) << "the program quit";
        EXPECT_EQ(ReadFileBytes(library.string()), theirs) << "the other program's version was replaced";
        EXPECT_EQ(mainWindow->m_bLibraryModified, 1);
        EXPECT_EQ(ringNow(), ringBefore) << "something was written where the copy goes";
        if (c.obstacle == kFileInItsPlace)
        {
            EXPECT_EQ(ReadFileBytes(ring.string()), Bytes{'x'}) << "the file in the folder's place changed";
        }
        immutable.reset();
        Stop();
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped.size() << " rows did not run, the first: " << skipped.front();
}
