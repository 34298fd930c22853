// The update dialog driven as a person drives it, on the started application's main window,
// against an update server on this machine: opened from Help > Check for Updates... (or by the
// check at start-up), rows chosen and buttons pressed with the mouse, messages read and closed
// with Return. No script answers for any window.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressDialog>
#include <QScreen>
#include <QPushButton>
#include <QStorageInfo>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "CAutoUpdateDlg.h"
#include "CAutoUpdater.h"
#include "CGlowmoteApp.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "LvAppMenus.h"
#include "LvQuitSignals.h"
#include "support_DemoWindow.h"
#include "support_UpdateFixture.h"
#include "support_ZipFixtures.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
using Clock = std::chrono::steady_clock;

long Ms(Clock::duration d)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

CAutoUpdateDlg* UpdateDialogOf(QWidget* window)
{
    return window != nullptr ? dynamic_cast<CAutoUpdateDlg*>(LPane::FromWidget(window)) : nullptr;
}

QWidget* PaneWidget(CAutoUpdateDlg* dialog, const char* id)
{
    return dialog->FindRequiredPane<LPane>(LvFourCCFromString(id))->GetWidget();
}

QListWidget* ListOf(CAutoUpdateDlg* dialog, const char* id)
{
    return qobject_cast<QListWidget*>(PaneWidget(dialog, id));
}

std::vector<std::string> RowsShown(QListWidget* list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i)
        rows.push_back(list->item(i)->text().toStdString());
    return rows;
}

int RowsChosen(CAutoUpdateDlg* dialog, const char* id)
{
    return static_cast<int>(ListOf(dialog, id)->selectedItems().size());
}

bool IsOn(CAutoUpdateDlg* dialog, const char* id)
{
    return PaneWidget(dialog, id)->isEnabled();
}

std::string Status(CAutoUpdateDlg* dialog)
{
    return dialog->FindRequiredPane<LPane>(LvFourCC("stST"))->GetDescriptor();
}

// A click on the row that shows this text.
bool ClickRow(QListWidget* list, const std::string& text)
{
    for (int i = 0; i < list->count(); ++i)
    {
        if (list->item(i)->text().toStdString() != text)
            continue;
        list->scrollToItem(list->item(i));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
        return true;
    }
    return false;
}

void ClickButton(CAutoUpdateDlg* dialog, const char* id)
{
    QWidget* button = PaneWidget(dialog, id);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// A message box: no lists, a label with its text.
bool IsMessage(QWidget* window)
{
    return window != nullptr && UpdateDialogOf(window) == nullptr &&
           qobject_cast<QProgressDialog*>(window) == nullptr && !window->findChildren<QLabel*>().isEmpty();
}

void Shoot(QWidget* window, const char* name)
{
    SaveDialogPicture(window->grab().toImage(), name);
}

// Bytes this user may still write where path lies, as the file system counts them.
std::int64_t FreeBytes(const std::string& path)
{
    struct statvfs st
    {
    };
    if (statvfs(path.c_str(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

// A mount table of the test's own: this thread (the process's main thread, which does the
// dialog's file work and which /proc/self names) leaves the shared one, so what the test mounts
// is seen by the test alone and can never outlive it; each mount is undone at the end of the
// scope. Where the system does not allow mounts, Why() says so.
class StOwnMounts
{
public:
    StOwnMounts()
    {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            m_strWhy = std::string("no mount namespace of its own here: ") + std::strerror(errno);
    }
    ~StOwnMounts()
    {
        for (auto it = m_arrMounted.rbegin(); it != m_arrMounted.rend(); ++it)
            umount2(it->c_str(), MNT_DETACH);
    }
    StOwnMounts(const StOwnMounts&) = delete;
    StOwnMounts& operator=(const StOwnMounts&) = delete;

    const std::string& Why() const { return m_strWhy; }

    // A small memory file system on folder (made if missing).
    bool MountSmallDisk(const std::string& folder, const std::string& options)
    {
        fs::create_directories(folder);
        return Mount("tmpfs", folder, "tmpfs", 0, options.c_str());
    }
    // The mount table read as empty, as in a chroot or a container that does not show the file
    // systems the program's folders are on.
    bool HideMountTable(const std::string& scratch)
    {
        const std::string empty = scratch + "/empty-mountinfo";
        std::ofstream(empty).flush();
        return Mount(empty.c_str(), "/proc/self/mountinfo", nullptr, MS_BIND, nullptr);
    }

private:
    bool Mount(const char* source, const std::string& target, const char* type, unsigned long flags,
               const char* options)
    {
        if (!m_strWhy.empty())
            return false;
        if (mount(source, target.c_str(), type, flags, options) != 0)
        {
            m_strWhy = "cannot mount on " + target + ": " + std::strerror(errno);
            return false;
        }
        m_arrMounted.push_back(target);
        return true;
    }

    std::vector<std::string> m_arrMounted;
    std::string m_strWhy;
};

// What a person does, one step after the other: each step waits until it is ready (given the
// window on top, if any), then acts. The steps are tried every 20 ms, also while an action is
// still running its own event loop (a download, a message box); after 60 s whatever is still
// open is cancelled, so a failure cannot leave the test waiting.
struct SStep
{
    std::function<bool(QWidget*)> ready;
    std::function<void(QWidget*)> act;
};

class CPerson
{
public:
    explicit CPerson(std::vector<SStep> steps) : m_steps(std::move(steps))
    {
        m_clock.start();
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start();
    }
    bool Done() const { return m_nNext == m_steps.size(); }
    std::size_t StepsDone() const { return m_nNext; }

private:
    void Tick()
    {
        QWidget* top = QApplication::activeModalWidget();
        if (m_clock.elapsed() > 60000)
        {
            if (m_bActing || top == nullptr)
                return;
            ADD_FAILURE() << "still waiting for step " << m_nNext << " after 60 s";
            m_bActing = true;
            QTimer::singleShot(0, &m_timer, [this, top] {
                if (CAutoUpdateDlg* dialog = UpdateDialogOf(top))
                    QTest::mouseClick(PaneWidget(dialog, "canx"), Qt::LeftButton);
                else if (auto* notice = qobject_cast<QProgressDialog*>(top))
                    notice->cancel();
                else
                    QTest::keyClick(top, Qt::Key_Return);
                m_bActing = false;
            });
            return;
        }
        // A person acts on what is on the screen: a dialog takes no keys before.
        if (top != nullptr && (top->windowHandle() == nullptr || !top->windowHandle()->isExposed()))
            return;
        if (m_nNext >= m_steps.size() || !m_steps[m_nNext].ready(top))
            return;
        // Moved on before acting: the action may run a loop in which later steps happen. It runs
        // from a timer of its own, as a timer's handler is not called again while it runs.
        const auto act = m_steps[m_nNext].act;
        ++m_nNext;
        // Bound to this person: an action still queued when the test has ended would run on its
        // locals, and a window gone meanwhile has nothing left to act on.
        QPointer<QWidget> window(top);
        QTimer::singleShot(0, &m_timer, [act, window] {
            if (window != nullptr)
                act(window.data());
        });
    }

    std::vector<SStep> m_steps;
    std::size_t m_nNext = 0;
    bool m_bActing = false;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

bool DialogUp(QWidget* top)
{
    return UpdateDialogOf(top) != nullptr && top->isVisible();
}

// What the dialog showed as it came up.
struct SOpening
{
    int nLibsChosen = -1, nAppsChosen = -1;
    bool bLibsDownloadOn = true, bAppsDownloadOn = true;
    bool bLibsDownloadOnAfterClick = false;
};

class UpdateDialogByHand : public StartedAppTest
{
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        mainWindow->Select();
        QApplication::processEvents();
        m_pFixture = std::make_unique<CUpdateFixture>();
    }
    void TearDown() override
    {
        m_pFixture.reset();
        CAutoUpdater::SetSilenceTimeout(std::chrono::milliseconds(10000));
        StartedAppTest::TearDown();
    }

    // Help > Check for Updates... with the mouse; returns when the check and its dialog ended.
    void CheckFromTheMenu() { EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("chUP"))); }

    // Steps that look at the dialog as it opens, then click a row and Cancel.
    std::vector<SStep> LookAtTheOpening(SOpening& seen, const char* shot)
    {
        return {{DialogUp, [&seen, shot](QWidget* top) {
                     CAutoUpdateDlg* d = UpdateDialogOf(top);
                     // Whatever the list does once the window is up and has the keyboard.
                     QTest::qWait(300);
                     seen.nLibsChosen = RowsChosen(d, "lbfE");
                     seen.nAppsChosen = RowsChosen(d, "lbfA");
                     seen.bLibsDownloadOn = IsOn(d, "pbEd");
                     seen.bAppsDownloadOn = IsOn(d, "pbAd");
                     Shoot(top, shot);
                     ClickRow(ListOf(d, "lbfE"), "Smoke.lv3   (1 KB)");
                     seen.bLibsDownloadOnAfterClick = IsOn(d, "pbEd");
                     ClickButton(d, "canx");
                 }}};
    }

    // Opens the dialog from the menu, chooses the row and presses the download button, reads
    // the message that comes (closing it with Return) and the status line after, then cancels
    // the dialog. Returns the messages in order.
    std::vector<std::string> DownloadRow(const char* list, const std::string& row, const char* button,
                                         std::string& status, std::function<void()> whenOpen = {})
    {
        std::vector<std::string> messages;
        CAutoUpdateDlg* dialog = nullptr;
        CPerson person({{DialogUp,
                         [&](QWidget* top) {
                             dialog = UpdateDialogOf(top);
                             if (whenOpen)
                                 whenOpen();
                             EXPECT_TRUE(ClickRow(ListOf(dialog, list), row)) << row;
                             ClickButton(dialog, button);
                         }},
                        {IsMessage,
                         [&](QWidget* top) {
                             messages.push_back(LvLabelsText(*top));
                             QTest::keyClick(top, Qt::Key_Return);
                         }},
                        // The command is over once OK is on again.
                        {[&](QWidget* top) { return DialogUp(top) && IsOn(dialog, "save"); },
                         [&](QWidget*) {
                             status = Status(dialog);
                             ClickButton(dialog, "canx");
                         }}});
        CheckFromTheMenu();
        EXPECT_TRUE(person.Done()) << "stopped after step " << person.StepsDone();
        return messages;
    }

    // The update list offers Lumivora 3.0.1 as a package of these entries (with its size and
    // checksum, so that it is fetched), and a stand-in swupdate notes that it ran.
    void OfferLumivora(const std::vector<SZipEntry>& entries)
    {
        const std::string scratch = m_pFixture->Home() + "/package.zip";
        ASSERT_TRUE(MakeZip(scratch, entries));
        const QByteArray zip = QByteArray::fromStdString(ReadWholeFile(scratch));
        fs::remove(scratch);
        m_pFixture->Server().Route("/dl/Lumivora.zip", Reply(200, zip));
        m_pFixture->Server().Route(
            "/updatecheck/APM.dat",
            Reply(200, "https://127.0.0.1/upgrades\nxL\t3.0.1.0\t3.0.0.0\t/dl/Lumivora.zip\t" +
                           QByteArray::number(zip.size()) + "\t" +
                           QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex() + "\n"));
        const std::string updater = m_pFixture->AppFolder() + "/swupdate.app/swupdate";
        fs::create_directories(fs::path(updater).parent_path());
        std::ofstream(updater) << "#!/bin/sh\ntouch \"" << m_pFixture->Home() << "/swupdate-ran\"\n";
        fs::permissions(updater, fs::perms::owner_all);
    }
    bool UpdaterRan() const { return fs::exists(m_pFixture->Home() + "/swupdate-ran"); }
    // What the updates folder holds, links not followed.
    std::vector<std::string> UpdatesHeld() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(m_pFixture->UpdatesFolder(), ec))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::unique_ptr<CUpdateFixture> m_pFixture;
};

} // namespace

TEST_F(UpdateDialogByHand, OpensWithNoRowChosenAndBothDownloadButtonsOff)
{
    SOpening seen;
    {
        CPerson person(LookAtTheOpening(seen, "autoupdate_opened.png"));
        CheckFromTheMenu();
        EXPECT_TRUE(person.Done());
    }
    EXPECT_EQ(seen.nLibsChosen, 0);
    EXPECT_EQ(seen.nAppsChosen, 0);
    EXPECT_FALSE(seen.bLibsDownloadOn);
    EXPECT_FALSE(seen.bAppsDownloadOn);
    EXPECT_TRUE(seen.bLibsDownloadOnAfterClick) << "a click on a row chooses it";
}

// The check at start-up, on a program started with the check due.
TEST(UpdateDialogAtStartUp, OpensWithNoRowChosenAndBothDownloadButtonsOff)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display";
    CAppTestState state;
    auto app = std::make_unique<CGlowmoteApp>();
    app->SetEndRun([] {});
    app->Initialize();
    CUpdateFixture fixture;
    m_appSettings.m_bAutoUpdate = 1;
    m_appSettings.m_tLastCheck = 0;
    SOpening seen;
    std::string status;
    {
        StFakeTicks ticks(5.0);
        CPerson person({{DialogUp, [&](QWidget* top) {
                             CAutoUpdateDlg* d = UpdateDialogOf(top);
                             QTest::qWait(300);
                             seen.nLibsChosen = RowsChosen(d, "lbfE");
                             seen.nAppsChosen = RowsChosen(d, "lbfA");
                             seen.bLibsDownloadOn = IsOn(d, "pbEd");
                             seen.bAppsDownloadOn = IsOn(d, "pbAd");
                             status = Status(d);
                             Shoot(top, "autoupdate_opened_at_startup.png");
                             ClickButton(d, "canx");
                         }}});
        app->StartUp();
        EXPECT_TRUE(person.Done()) << "the update dialog came up at start-up";
    }
    EXPECT_EQ(seen.nLibsChosen, 0);
    EXPECT_EQ(seen.nAppsChosen, 0);
    EXPECT_FALSE(seen.bLibsDownloadOn);
    EXPECT_FALSE(seen.bAppsDownloadOn);
    EXPECT_EQ(status, "Updates available.") << "the check is over when the dialog shows";
    app.reset();
}

// The server answers all three lists, the free libraries' with no library in it: nothing new is
// offered, and the dialog says so; the server was reached, so no question about connecting.
TEST_F(UpdateDialogByHand, AnEmptyFreeLibraryListIsNothingNewNotAFailedConnection)
{
    m_pFixture->Server().Route("/updatecheck/FE.dat", Reply(200, ""));
    m_pFixture->Server().Route("/updatecheck/APM.dat", Reply(200, "https://127.0.0.1/upgrades\n"));
    std::vector<std::string> messages;
    std::string status;
    std::vector<std::string> libs, apps;
    {
        CPerson person({{[](QWidget* top) { return DialogUp(top) || IsMessage(top); },
                         [&](QWidget* top) {
                             if (IsMessage(top))
                             {
                                 messages.push_back(LvLabelsText(*top));
                                 Shoot(top, "autoupdate_empty_list_question.png");
                                 QTest::keyClick(top, Qt::Key_Escape);
                                 return;
                             }
                             CAutoUpdateDlg* d = UpdateDialogOf(top);
                             status = Status(d);
                             libs = RowsShown(ListOf(d, "lbfE"));
                             apps = RowsShown(ListOf(d, "lbfA"));
                             Shoot(top, "autoupdate_nothing_new.png");
                             ClickButton(d, "canx");
                         }}});
        CheckFromTheMenu();
        EXPECT_TRUE(person.Done());
    }
    EXPECT_EQ(messages, std::vector<std::string>{}) << "a question came before the dialog";
    EXPECT_EQ(status, "No free updates available.");
    EXPECT_TRUE(libs.empty());
    EXPECT_TRUE(apps.empty());
    EXPECT_EQ(m_pFixture->Server().Requests("/updatecheck/FE.dat"), 1);
}

// The server answers, but without the lists (404 for two of them): the question says what it
// answered for each, and not that it could not be reached. Open anyway shows the dialog with its
// status line saying the same.
TEST_F(UpdateDialogByHand, AServerWithoutItsListsIsSaidSoNotAsOutOfReach)
{
    m_pFixture->Server().Route("/updatecheck/FE.dat", Reply(404, "Not Found"));
    m_pFixture->Server().Route("/updatecheck/APM.dat", Reply(503, ""));
    std::vector<std::string> messages;
    std::string status;
    {
        CPerson person({{IsMessage,
                         [&](QWidget* top) {
                             messages.push_back(LvLabelsText(*top));
                             Shoot(top, "autoupdate_no_lists_question.png");
                             PostClick(LvButtonLabelled(*top, "OK"));
                         }},
                        {DialogUp, [&](QWidget* top) {
                             status = Status(UpdateDialogOf(top));
                             ClickButton(UpdateDialogOf(top), "canx");
                         }}});
        CheckFromTheMenu();
        EXPECT_TRUE(person.Done());
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].find("Could not connect"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("updatecheck/FE.dat: HTTP status 404"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("updatecheck/APM.dat: HTTP status 503"), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].find("PE.dat"), std::string::npos) << "the paid list came: " << messages[0];
    EXPECT_EQ(status, "The update server did not send its update lists.");
}

// A package swupdate refuses, its link leading out of the package (to a folder the archive
// holds beside it, which Lumivora does not hand over): the real swupdate, installed beside the
// test install's programs, says why in its alert, Lumivora adds no message of its own, and the
// refused package is gone from the updates folder.
TEST_F(UpdateDialogByHand, APackageSwupdateRefusesIsExplainedOnceAndRemoved)
{
    if (!HaveTool("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const std::string scratch = m_pFixture->Home() + "/package.zip";
    ASSERT_TRUE(MakeZip(scratch, {{"Lumiscope.app/", "", S_IFDIR | 0755},
                                  {"Lumiscope.app/Lumiscope", "program", S_IFREG | 0755},
                                  {"Lumiscope.app/VERSION", "3.0.1.0\n", 0},
                                  {"shared/", "", S_IFDIR | 0755},
                                  {"shared/data", "x", 0},
                                  {"Lumiscope.app/shared", "../shared", S_IFLNK | 0777}}));
    const QByteArray zip = QByteArray::fromStdString(ReadWholeFile(scratch));
    fs::remove(scratch);
    m_pFixture->Server().Route("/dl/Lumiscope.zip", Reply(200, zip));
    m_pFixture->Server().Route(
        "/updatecheck/APM.dat",
        Reply(200, "https://127.0.0.1/upgrades\nxV\t3.0.1.0\t3.0.0.0\t/dl/Lumiscope.zip\t" +
                       QByteArray::number(zip.size()) + "\t" +
                       QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex() + "\n"));
    const fs::path updater = fs::path(m_pFixture->AppFolder()) / "swupdate.app/swupdate";
    fs::create_directories(updater.parent_path());
    fs::copy_file(LV_SWUPDATE_EXE, updater);

    // swupdate's alert is another program's window: found by its title, looked at, answered
    // with Return.
    int alerts = 0;
    const auto alertUp = [](QWidget*) {
        return !RunTool("xdotool", {"search", "--onlyvisible", "--name", "^swupdate$"}).trimmed().isEmpty();
    };
    std::vector<std::string> messages;
    std::string status;
    CAutoUpdateDlg* dialog = nullptr;
    {
        CPerson person(
            {{DialogUp,
              [&](QWidget* top) {
                  dialog = UpdateDialogOf(top);
                  EXPECT_TRUE(ClickRow(ListOf(dialog, "lbfA"), "Lumiscope 3.0.1"));
                  ClickButton(dialog, "pbAd");
              }},
             {alertUp,
              [&](QWidget*) {
                  ++alerts;
                  const QString id = RunTool("xdotool", {"search", "--onlyvisible", "--name", "^swupdate$"})
                                         .section('\n', 0, 0)
                                         .trimmed();
                  QTest::qWait(300);
                  const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
                  if (dir != nullptr)
                      QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(dir) +
                                                                           "/swupdate_refused.png");
                  RunTool("xdotool", {"windowfocus", "--sync", id});
                  RunTool("xdotool", {"key", "--clearmodifiers", "Return"});
              }},
             // The command is over once OK is on again; a message of Lumivora's may come first.
             {[&](QWidget* top) { return IsMessage(top) || (DialogUp(top) && IsOn(dialog, "save")); },
              [&](QWidget* top) {
                  if (IsMessage(top))
                  {
                      messages.push_back(LvLabelsText(*top));
                      QTest::keyClick(top, Qt::Key_Return);
                      QTimer::singleShot(500, [&status] {
                          if (auto* d = UpdateDialogOf(QApplication::activeModalWidget()))
                          {
                              status = Status(d);
                              ClickButton(d, "canx");
                          }
                      });
                      return;
                  }
                  status = Status(dialog);
                  ClickButton(dialog, "canx");
              }}});
        CheckFromTheMenu();
        EXPECT_TRUE(person.Done()) << "stopped after step " << person.StepsDone();
    }
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(messages, std::vector<std::string>{}) << "Lumivora said it again";
    EXPECT_EQ(status, "Application updates: 1 of 1 failed.");
    // swupdate's own log says what it refused.
    const std::string log = ReadWholeFile(m_pFixture->Home() + "/sparkwright/swupdate/swupdate.log");
    EXPECT_NE(log.find("CheckDL: link leads out of the package"), std::string::npos) << log;
    EXPECT_EQ(UpdatesHeld(), std::vector<std::string>{}) << "the refused package stays";
    EXPECT_EQ(ReadWholeFile(m_pFixture->AppFolder() + "/Lumiscope.app/VERSION"), "3.0.0.0\n")
        << "nothing was installed";
}

TEST_F(UpdateDialogByHand, ProgramWithoutAChecksumIsNotInstalledAndTheDialogSaysWhy)
{
    m_pFixture->Server().Route(
        "/updatecheck/APM.dat",
        Reply(200, "https://127.0.0.1/upgrades\nxV\t3.0.1.0\t3.0.0.0\t/dl/Lumiscope.zip\n"));
    // A stand-in swupdate that notes that it ran.
    const std::string updater = m_pFixture->AppFolder() + "/swupdate.app/swupdate";
    fs::create_directories(fs::path(updater).parent_path());
    std::ofstream(updater) << "#!/bin/sh\ntouch \"" << m_pFixture->Home() << "/swupdate-ran\"\n";
    fs::permissions(updater, fs::perms::owner_all);

    std::string status;
    const std::vector<std::string> messages = DownloadRow("lbfA", "Lumiscope 3.0.1", "pbAd", status);
    EXPECT_EQ(messages,
              std::vector<std::string>{"Lumiscope 3.0.1 was not installed: the update list gives no "
                                       "checksum for Lumiscope 3.0.1."});
    EXPECT_EQ(status, "Application updates: 1 of 1 failed.");
    EXPECT_FALSE(fs::exists(m_pFixture->Home() + "/swupdate-ran"));
    EXPECT_FALSE(fs::exists(m_pFixture->UpdatesFolder() + "/Lumiscope.app"));
    EXPECT_EQ(m_pFixture->Server().Requests("/dl/Lumiscope.zip"), 0) << "nothing unchecked is fetched";
}

TEST_F(UpdateDialogByHand, EveryDownloadFailureIsSaidInWords)
{
    const qint64 sparksSize = m_pFixture->m_sparksZip.size();
    // The largest size a list may give, more than this disk holds.
    const qint64 huge = 999999999999;
    struct SCase
    {
        const char* what;
        const char* row;
        std::function<void(CTestUpdateServer&)> serve;
        std::string expected; // the reason, between "failed: " and ". Nothing of it was kept."
        bool bStopServer = false;
    };
    const SCase cases[] = {
        {"the size differs from the list", "Sparks.lv3   (300 KB)",
         [&](CTestUpdateServer& s) {
             SUpdateRoute r = Reply(200, m_pFixture->m_sparksZip);
             r.nHeadLength = sparksSize + 1;
             s.Route("/dl/Sparks.zip", r);
         },
         "The download of Sparks.zip failed: the server gives its size as " + std::to_string(sparksSize + 1) +
             " bytes, the update list as " + std::to_string(sparksSize) + " bytes"},
        {"no size", "Smoke.lv3   (1 KB)",
         [](CTestUpdateServer& s) {
             SUpdateRoute r = Reply(200, "whatever");
             r.bNoLength = true;
             s.Route("/dl/Smoke.zip", r);
         },
         "The download of Smoke.zip failed: the server did not say how large the file is"},
        {"larger than a file without a listed size may be", "Smoke.lv3   (1 KB)",
         [](CTestUpdateServer& s) {
             SUpdateRoute r;
             r.nEndless = 6LL << 30;
             s.Route("/dl/Smoke.zip", r);
         },
         "The download of Smoke.zip failed: the server gives its size as 6.0 GB, and a file the update list "
         "gives no size for may be at most 64.0 MB"},
        {"an HTTP status", "Smoke.lv3   (1 KB)",
         [](CTestUpdateServer& s) { s.Route("/dl/Smoke.zip", Reply(404, "gone")); },
         "The download of Smoke.zip failed: the server answered with HTTP status 404"},
        {"a time-out", "Smoke.lv3   (1 KB)",
         [](CTestUpdateServer& s) {
             SUpdateRoute r = Reply(200, "late");
             r.bHeadStall = true;
             s.Route("/dl/Smoke.zip", r);
         },
         "The download of Smoke.zip failed: the server did not answer within 1 second"},
        {"the connection refused", "Smoke.lv3   (1 KB)", [](CTestUpdateServer&) {},
         "The download of Smoke.zip failed: the update server refused the connection", true},
        {"no room on the disk", "Big.lv3   (1 KB)",
         [&](CTestUpdateServer& s) {
             s.Route("/updatecheck/FE.dat",
                     Reply(200, "Big.lv3\t1\t/dl/Big.zip\t" + QByteArray::number(huge) + "\t" +
                                    QByteArray(64, 'a') + "\n"));
             SUpdateRoute r = Reply(200, "x");
             r.nHeadLength = huge;
             s.Route("/dl/Big.zip", r);
         },
         "The download of Big.zip failed: there is not enough room on the disk for it: it needs 931.3 GB, "
         "and "},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case on a fresh server and library folder, as the fixture makes them.
        m_pFixture.reset();
        m_pFixture = std::make_unique<CUpdateFixture>();
        if (c.row == std::string("Big.lv3   (1 KB)") && FreeBytes(m_pFixture->Home()) >= huge)
            continue; // a disk this large has room
        CAutoUpdater::SetSilenceTimeout(std::chrono::milliseconds(1000));
        c.serve(m_pFixture->Server());
        std::string status;
        const std::vector<std::string> messages = DownloadRow("lbfE", c.row, "pbEd", status, [&] {
            if (c.bStopServer)
                m_pFixture->Server().StopListening();
        });
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind(c.expected, 0), 0u) << messages[0];
        EXPECT_TRUE(messages[0].ends_with(". Nothing of it was kept.")) << messages[0];
        EXPECT_EQ(messages[0].find("Error #"), std::string::npos) << messages[0];
        EXPECT_EQ(status, "Download and install of libraries: 1 of 1 failed.");
    }
}

// A program package whose bundle is a link (to a folder beside it, or to the archive's top)
// would put a link in the program's place: it is refused with its reason, nothing is left in
// the updates folder, and swupdate is not started.
TEST_F(UpdateDialogByHand, AProgramPackageWhoseBundleIsALinkIsRefused)
{
    const struct
    {
        const char* what;
        std::vector<SZipEntry> entries;
    } cases[] = {
        {"a link to a folder in the archive",
         {{"real/", "", S_IFDIR | 0755},
          {"real/Lumivora", "program", S_IFREG | 0755},
          {"real/VERSION", "3.0.1.0\n", 0},
          {"Lumivora.app", "real", S_IFLNK | 0777}}},
        {"a link to the archive's top",
         {{"Lumivora", "program", S_IFREG | 0755},
          {"VERSION", "3.0.1.0\n", 0},
          {"Lumivora.app", ".", S_IFLNK | 0777}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_pFixture.reset();
        m_pFixture = std::make_unique<CUpdateFixture>();
        OfferLumivora(c.entries);
        std::string status;
        const std::vector<std::string> messages = DownloadRow("lbfA", "Lumivora 3.0.1", "pbAd", status);
        EXPECT_EQ(messages,
                  std::vector<std::string>{"The download of Lumivora.zip could not be unpacked: the "
                                           "archive's Lumivora.app is a link, not a folder."});
        EXPECT_EQ(status, "Application updates: 1 of 1 failed.");
        EXPECT_FALSE(UpdaterRan());
        EXPECT_EQ(UpdatesHeld(), std::vector<std::string>{});
    }
}

// A small package that unpacks to more than the disk holds is refused before anything is
// unpacked, and a disk that fills while unpacking is named as full. The folder the package is
// downloaded and unpacked into is a small memory file system of the test's own.
TEST_F(UpdateDialogByHand, APackageTheDiskHasNoRoomForIsRefusedAsSuch)
{
    const std::string zeros(8 << 20, '\0');
    std::vector<SZipEntry> many{{"Lumivora.app/", "", S_IFDIR | 0755}};
    for (int i = 0; i < 40; ++i)
        many.push_back({"Lumivora.app/part" + std::to_string(i), "x", S_IFREG | 0644});
    const struct
    {
        const char* what;
        const char* disk; // the mount options
        bool bLibrary;    // a library, else the program Lumivora
        std::vector<SZipEntry> entries;
        std::string message;
    } cases[] = {
        {"a program of 8 MB unpacked on a disk of 1 MB",
         "size=1m",
         false,
         {{"Lumivora.app/", "", S_IFDIR | 0755},
          {"Lumivora.app/Lumivora", zeros, S_IFREG | 0755},
          {"Lumivora.app/VERSION", "3.0.1.0\n", 0}},
         "The download of Lumivora.zip could not be unpacked: there is not enough room on the disk to "
         "unpack it: it needs 8.0 MB, and "},
        {"a program of more files than the disk has room for", "size=1m,nr_inodes=8", false, many,
         "The download of Lumivora.zip could not be unpacked: the disk is full."},
        {"a library of 8 MB unpacked on a disk of 1 MB",
         "size=1m",
         true,
         {{"Big.lv3", zeros, 0}},
         "The download of Big.zip could not be unpacked: there is not enough room on the disk to unpack it: "
         "it needs 8.0 MB, and "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_pFixture.reset();
        m_pFixture = std::make_unique<CUpdateFixture>();
        const std::string folder = c.bLibrary ? m_pFixture->Home() + "/sparkwright/Lumivora/Emitter Libraries"
                                              : m_pFixture->UpdatesFolder();
        StOwnMounts mounts;
        if (!mounts.MountSmallDisk(folder, c.disk))
            GTEST_SKIP() << mounts.Why();
        std::string status;
        std::vector<std::string> messages;
        if (c.bLibrary)
        {
            const std::string scratch = m_pFixture->Home() + "/package.zip";
            ASSERT_TRUE(MakeZip(scratch, c.entries));
            const QByteArray zip = QByteArray::fromStdString(ReadWholeFile(scratch));
            fs::remove(scratch);
            m_pFixture->Server().Route("/dl/Big.zip", Reply(200, zip));
            m_pFixture->Server().Route(
                "/updatecheck/FE.dat",
                Reply(200, "Big.lv3\t1\t/dl/Big.zip\t" + QByteArray::number(zip.size()) + "\t" +
                               QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex() + "\n"));
            messages = DownloadRow("lbfE", "Big.lv3   (1 KB)", "pbEd", status);
            EXPECT_EQ(status, "Download and install of libraries: 1 of 1 failed.");
            EXPECT_TRUE(fs::is_empty(m_pFixture->LibraryFolder()));
        }
        else
        {
            OfferLumivora(c.entries);
            messages = DownloadRow("lbfA", "Lumivora 3.0.1", "pbAd", status);
            EXPECT_EQ(status, "Application updates: 1 of 1 failed.");
            EXPECT_FALSE(UpdaterRan());
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind(c.message, 0), 0u) << messages[0];
        EXPECT_TRUE(messages[0].ends_with(c.message.ends_with('.') ? "." : " are free.")) << messages[0];
        EXPECT_TRUE(fs::is_empty(folder)) << "the package and its unpacking are gone";
    }
}

// Where the mount table does not show the disk (a chroot, some containers), a download larger
// than the disk's free room is still refused before it starts, by asking the file system.
TEST_F(UpdateDialogByHand, ADownloadLargerThanTheDiskIsRefusedWhereTheMountTableDoesNotShowTheDisk)
{
    const qint64 huge = 999999999999;
    if (FreeBytes(m_pFixture->Home()) >= huge)
        GTEST_SKIP() << "a disk this large has room";
    StOwnMounts mounts;
    if (!mounts.HideMountTable(m_pFixture->Home()))
        GTEST_SKIP() << mounts.Why();
    ASSERT_FALSE(QStorageInfo(QString::fromStdString(m_pFixture->Home())).isValid())
        << "the mount table still shows the disk";
    m_pFixture->Server().Route("/updatecheck/FE.dat",
                               Reply(200, "Big.lv3\t1\t/dl/Big.zip\t" + QByteArray::number(huge) + "\t" +
                                              QByteArray(64, 'a') + "\n"));
    SUpdateRoute big = Reply(200, "x");
    big.nHeadLength = huge;
    m_pFixture->Server().Route("/dl/Big.zip", big);
    std::string status;
    const std::vector<std::string> messages = DownloadRow("lbfE", "Big.lv3   (1 KB)", "pbEd", status);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0].rfind("The download of Big.zip failed: there is not enough room on the disk for it: "
                          "it needs 931.3 GB, and ",
                          0),
        0u)
        << messages[0];
    EXPECT_EQ(status, "Download and install of libraries: 1 of 1 failed.");
}

TEST_F(UpdateDialogByHand, JunkInTheListsStaysOutAndTheLinesAfterItCount)
{
    CTestUpdateServer& server = m_pFixture->Server();
    const QByteArray overlong(3000, 'o');
    server.Route("/updatecheck/FE.dat",
                 Reply(200, overlong + "\n" + QByteArray("Nul\0.lv3\t1\t/dl/n.zip\n", 21) +
                                "Smoke.lv3\t1\t/dl/Smoke.zip\n"));
    server.Route("/updatecheck/PE.dat", Reply(200, "https://127.0.0.1/paid\n" + QByteArray(300, 'j') +
                                                       "\nWeather Pack  (25 emitters)\n"));
    server.Route("/updatecheck/APM.dat",
                 Reply(200, "https://127.0.0.1/upgrades\n"
                            "xQ\t3.0.1.0\t9.0.0.0\t/dl/q.zip\n"       // no such program
                            "xV\t3.0.12345.0\t3.0.0.0\t/dl/v.zip\n" + // a version part of five digits
                                QByteArray(300, 'p') +
                                "\n"
                                "xV\t3.0.1.0\t3.0.0.0\t/dl/Lumiscope.zip\t1\t" +
                                QByteArray(64, 'a') +
                                "\n"
                                "xL\t4.0.0.0\t4.0.0.0\t/dl/Lumivora4.zip\n"));
    std::vector<std::string> freeLibs, freeApps, paidLibs, paidApps;
    std::vector<std::string> messages;
    bool looked = false;
    auto look = [&](QWidget* top) {
        CAutoUpdateDlg* d = UpdateDialogOf(top);
        freeLibs = RowsShown(ListOf(d, "lbfE"));
        freeApps = RowsShown(ListOf(d, "lbfA"));
        paidLibs = RowsShown(ListOf(d, "lbpE"));
        paidApps = RowsShown(ListOf(d, "lbpA"));
        Shoot(top, "autoupdate_junk_lists.png");
        looked = true;
        ClickButton(d, "canx");
    };
    // A message is not expected (the lists were read), but answered as a person would.
    CPerson person({{[](QWidget* top) { return IsMessage(top) || DialogUp(top); },
                     [&](QWidget* top) {
                         if (DialogUp(top))
                             return look(top);
                         messages.push_back(LvLabelsText(*top));
                         QTest::keyClick(top, Qt::Key_Return);
                     }},
                    {[&](QWidget* top) { return looked || DialogUp(top); },
                     [&](QWidget* top) {
                         if (!looked)
                             look(top);
                     }}});
    CheckFromTheMenu();
    EXPECT_TRUE(person.Done());
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(freeLibs, std::vector<std::string>{"Smoke.lv3   (1 KB)"});
    EXPECT_EQ(freeApps, std::vector<std::string>{"Lumiscope 3.0.1"});
    EXPECT_EQ(paidLibs, std::vector<std::string>{"Weather Pack  (25 emitters)"});
    EXPECT_EQ(paidApps, std::vector<std::string>{"Lumivora 4.0.0"});
}

// A library listed at 4 GB, from a server on its own thread that sends as fast as it can: the
// Cancel button's question comes at once, and so does the end after Yes; a quit (SIGTERM) ends
// the download and the dialog at once too.
TEST_F(UpdateDialogByHand, CancelAndQuitDuringAFastDownloadAreAnsweredAtOnce)
{
    const qint64 size = 4LL << 30;
    const QByteArray fe =
        "Big.lv3\t4194304\t/dl/Big.zip\t" + QByteArray::number(size) + "\t" + QByteArray(64, 'a') + "\n";
    CTestUpdateServerThread server([&](CTestUpdateServer& s) {
        s.Route("/updatecheck/FE.dat", Reply(200, fe));
        s.Route("/updatecheck/PE.dat", Reply(200, "https://127.0.0.1/paid\nWeather Pack  (25 emitters)\n"));
        s.Route("/updatecheck/APM.dat",
                Reply(200, "https://127.0.0.1/upgrades\nxL\t4.0.0.0\t4.0.0.0\t/dl/L4.zip\n"));
        SUpdateRoute big;
        big.nEndless = size;
        big.nLifetimeMs = 20000;
        s.Route("/dl/Big.zip", big);
    });
    ASSERT_TRUE(server.IsRunning());
    setenv("LV_UPDATE_BASE", server.BaseUrl().toUtf8().constData(), 1);

    // A download well under way: its status line counts kilobytes.
    auto downloading = [](QWidget* top) {
        return DialogUp(top) && Status(UpdateDialogOf(top)).rfind("Downloading: Big.lv3", 0) == 0;
    };
    CAutoUpdateDlg* dialog = nullptr;
    auto start = [&](QWidget* top) {
        dialog = UpdateDialogOf(top);
        EXPECT_TRUE(ClickRow(ListOf(dialog, "lbfE"), "Big.lv3   (4194304 KB)"));
        ClickButton(dialog, "pbEd");
    };
    Clock::time_point clicked{}, asked{}, answered{}, ended{};
    std::string question, status;
    {
        CPerson person({{DialogUp, start},
                        {downloading,
                         [&](QWidget*) {
                             QTest::qWait(500);
                             Shoot(dialog->GetWidget()->window(), "autoupdate_downloading_fast.png");
                             clicked = Clock::now();
                             ClickButton(dialog, "canx");
                         }},
                        {IsMessage,
                         [&](QWidget* top) {
                             asked = Clock::now();
                             question = LvLabelsText(*top);
                             answered = Clock::now();
                             QTest::keyClick(top, Qt::Key_Return);
                         }},
                        {[&](QWidget* top) { return DialogUp(top) && IsOn(dialog, "save"); },
                         [&](QWidget*) {
                             ended = Clock::now();
                             status = Status(dialog);
                             ClickButton(dialog, "canx");
                         }}});
        CheckFromTheMenu();
        EXPECT_TRUE(person.Done()) << "stopped after step " << person.StepsDone();
    }
    EXPECT_EQ(question, "Do you want to cancel the download?");
    EXPECT_LT(Ms(asked - clicked), 1000) << "the question came this long after the click";
    EXPECT_LT(Ms(ended - answered), 1000) << "the download ended this long after Yes";
    EXPECT_EQ(status, "Download and install cancelled.");

    // The program's own quit for SIGTERM, as it runs it.
    m_pApp->SetEndRun([] { QCoreApplication::exit(0); });
    LvInstallQuitSignals([this] { m_pApp->QuitOnSignal(); });
    Clock::time_point signalled{};
    {
        CPerson person({{DialogUp, start}, {downloading, [&](QWidget*) {
                                                QTest::qWait(500);
                                                signalled = Clock::now();
                                                kill(getpid(), SIGTERM);
                                            }}});
        CheckFromTheMenu();
        ended = Clock::now();
        EXPECT_TRUE(person.Done());
    }
    LvRemoveQuitSignals();
    EXPECT_TRUE(m_pApp->IsQuitting());
    EXPECT_LT(Ms(ended - signalled), 1000) << "the dialog closed this long after the signal";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Loops run again after the quit.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    const fs::path libraries = m_pFixture->Home() + "/sparkwright/Lumivora/Emitter Libraries";
    EXPECT_TRUE(!fs::exists(libraries) || fs::is_empty(libraries)) << "nothing of the download is left";
}

// A list that comes a byte at a time: after a second the check shows its notice, whose Cancel
// ends the check at once, with no question and no dialog.
TEST_F(UpdateDialogByHand, ASlowCheckShowsANoticeThatCancelsIt)
{
    SUpdateRoute drip = Reply(200, QByteArray(4000, '\n'));
    drip.nTrickleMs = 100;
    drip.nTrickleBytes = 1;
    drip.nLifetimeMs = 4000;
    m_pFixture->Server().Route("/updatecheck/FE.dat", drip);
    const auto began = Clock::now();
    Clock::time_point shown{}, clicked{};
    std::string label;
    bool dialogShown = false;
    std::vector<std::string> messages;
    {
        CPerson person(
            {{[](QWidget* top) { return qobject_cast<QProgressDialog*>(top) != nullptr && top->isVisible(); },
              [&](QWidget* top) {
                  shown = Clock::now();
                  label = LvLabelsText(*top);
                  Shoot(top, "autoupdate_checking_notice.png");
                  QPushButton* cancel = top->findChild<QPushButton*>();
                  ASSERT_NE(cancel, nullptr);
                  clicked = Clock::now();
                  QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
              }}});
        QTimer others;
        QObject::connect(&others, &QTimer::timeout, [&] {
            QWidget* top = QApplication::activeModalWidget();
            dialogShown = dialogShown || DialogUp(top);
            if (IsMessage(top))
            {
                messages.push_back(LvLabelsText(*top));
                QTest::keyClick(top, Qt::Key_Return);
            }
            else if (DialogUp(top))
            {
                ClickButton(UpdateDialogOf(top), "canx");
            }
        });
        others.start(50);
        CheckFromTheMenu();
        EXPECT_TRUE(person.Done()) << "the notice came up";
    }
    const auto ended = Clock::now();
    EXPECT_EQ(label, "Checking for updates...");
    EXPECT_GE(Ms(shown - began), 900);
    EXPECT_LT(Ms(shown - began), 2500);
    EXPECT_LT(Ms(ended - clicked), 1000) << "the check ended this long after Cancel";
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(messages.empty()) << messages.front();
}
