/*
 * Shows what the update server offers and fetches what the user picks. RunAutoUpdateDialog
 * registers the layout and opens it; DoInit fetches three lists before the window appears and
 * fills the four list boxes. From then on ListenToMessage drives the work: a download button leads
 * to DLSelectedFreeEmitters, which unpacks libraries and moves them into the chosen folder, or to
 * DLSelectedApps, which hands programs to swupdate through RunUpdater. Messages can still arrive
 * meanwhile, so m_bBusy turns away a second download and m_nCancelled ends the row loops. The row
 * vectors must match their list boxes index for index.
 */
#include "CAutoUpdateDlg.h"

#include "CDialog.h"
#include "CMessageDlg.h"
#include "CUpdateArchive.h"
#include "Folders.h"
#include "LProgressBar.h"
#include "LvAppRules.h"
#include "LvLibraryFolders.h"
#include "LvLibraryStore.h"
#include "LvQuitSignals.h"
#include "LvSettings.h"
#include "UInternetConfig2.h"
#include "ULayoutSpecs.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "UniqueFd.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QListWidget>
#include <QSocketNotifier>

#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
// RunUpdater passes this to posix_spawn, so swupdate starts with the same environment as this
// program.
extern char** environ;

namespace
{

// These ids name the panes in the layout and in FindPanes, and ListenToMessage switches on the
// same values as messages. They must stay distinct, or two cases of that switch would collide.
constexpr PaneIDT kPaneStatus = LvFourCC("stST");
constexpr PaneIDT kPaneFreeLibs = LvFourCC("lbfE");
constexpr PaneIDT kPanePaidLibs = LvFourCC("lbpE");
constexpr PaneIDT kPaneFreeApps = LvFourCC("lbfA");
constexpr PaneIDT kPanePaidApps = LvFourCC("lbpA");
constexpr PaneIDT kPaneSelectLibs = LvFourCC("pbEs");
constexpr PaneIDT kPaneSelectApps = LvFourCC("pbAs");
constexpr PaneIDT kPaneDownloadLibs = LvFourCC("pbEd");
constexpr PaneIDT kPaneDownloadApps = LvFourCC("pbAd");
constexpr PaneIDT kPanePaidPage = LvFourCC("pbPm");
constexpr PaneIDT kPaneUpgradePage = LvFourCC("pbAm");
constexpr PaneIDT kPaneShowFolders = LvFourCC("pbsi");
constexpr PaneIDT kPaneFolders = LvFourCC("list");
constexpr PaneIDT kPaneDownloadOnly = LvFourCC("cbdo");
constexpr PaneIDT kPaneAutoCheck = LvFourCC("cbac");
constexpr PaneIDT kPaneDaysArrows = LvFourCC("spnd");
constexpr PaneIDT kPaneDays = LvFourCC("ednd");

// The three lists, by their names on the server (under updatecheck/).
constexpr const char* kFreeLibraryList = "FE.dat";
constexpr const char* kPaidLibraryList = "PE.dat";
// One list serves two boxes: APUpdateList takes the free updates out of it and APUpgradeList the
// paid upgrades.
constexpr const char* kProgramList = "APM.dat";
constexpr PaneIDT kPaneProgress = LvFourCC("prst");
constexpr PaneIDT kPaneOK = LvFourCC("save");
constexpr PaneIDT kPaneCancel = LvFourCC("canx");

// The message box holds this much; the folder list is cut to it.
constexpr std::size_t kMaxMessageText = 1000;

// The hook lives in a function-local static, made on first use, so SetBeforeInstall may be called
// at any point of the start-up. It is returned by reference to be replaced in place. While it is
// empty, DLSelectedApps installs without asking.
std::function<bool()>& BeforeInstall()
{
    static std::function<bool()> save;
    return save;
}

SPaneSpec Pane(ClassIDT classID, PaneIDT id, QRect frame, std::string text = {})
{
    return ULayoutSpecs::Pane(classID, id, frame, std::move(text));
}

// The message stays 0 for all buttons of this dialog but OK and Cancel, which pass theirs.
SPaneSpec Button(PaneIDT id, QRect frame, const char* title, MessageT message = 0, std::uint32_t flags = 0)
{
    SPaneSpec s = Pane(LvFourCC("push"), id, frame, title);
    s.nMessage = message;
    s.nFlags = flags;
    return s;
}

// RegisterClasses hands this function itself to UReanimator, not a finished layout. The frames
// form two columns 300 wide with margins of 16: the left one spans 16 to 316, the right one 344 to
// 644 of 660.
SPaneSpec AutoUpdateLayout()
{
    SPaneSpec d = Pane(CAutoUpdateDlg::class_ID, kPaneIDNone, QRect(0, 0, 660, 600), "Lumivora Updates");
    auto add = [&d](SPaneSpec s) { d.arrSubPanes.push_back(std::move(s)); };
    const ClassIDT text = LvFourCC("stxt");
    add(Pane(text, kPaneStatus, QRect(16, 12, 628, 22), "Checking for updates... "));
    add(Pane(text, kPaneIDNone, QRect(16, 42, 300, 20), "Free Emitter Libraries"));
    add(Pane(text, kPaneIDNone, QRect(344, 42, 300, 20), "Free Application Updates"));
    add(Pane(CAUListBox::class_ID, kPaneFreeLibs, QRect(16, 64, 300, 150)));
    add(Pane(CAUListBox::class_ID, kPaneFreeApps, QRect(344, 64, 300, 150)));
    add(Button(kPaneSelectLibs, QRect(16, 220, 120, 28), "Select All"));
    add(Button(kPaneDownloadLibs, QRect(146, 220, 170, 28), "Download and Install"));
    add(Button(kPaneSelectApps, QRect(344, 220, 120, 28), "Select All"));
    add(Button(kPaneDownloadApps, QRect(474, 220, 170, 28), "Download and Install"));
    add(Pane(text, kPaneIDNone, QRect(16, 262, 300, 20), "Emitter Libraries for Sale"));
    add(Pane(text, kPaneIDNone, QRect(344, 262, 300, 20), "Paid Upgrades"));
    add(Pane(CAUListBox::class_ID, kPanePaidLibs, QRect(16, 284, 300, 110)));
    add(Pane(CAUListBox::class_ID, kPanePaidApps, QRect(344, 284, 300, 110)));
    add(Button(kPanePaidPage, QRect(16, 400, 120, 28), "More Info..."));
    add(Button(kPaneUpgradePage, QRect(344, 400, 120, 28), "More Info..."));
    add(Pane(text, kPaneIDNone, QRect(16, 444, 170, 22), "Install libraries into:"));
    add(Pane(LvFourCC("popb"), kPaneFolders, QRect(16, 466, 300, 28)));
    add(Button(kPaneShowFolders, QRect(206, 438, 110, 26), "Show Folders"));
    add(Pane(LvFourCC("cbox"), kPaneDownloadOnly, QRect(344, 466, 300, 24),
             "Download only (do not install)"));
    add(Pane(LvFourCC("cbox"), kPaneAutoCheck, QRect(16, 506, 230, 24), "Check automatically every"));
    SPaneSpec days = Pane(LvFourCC("etxt"), kPaneDays, QRect(250, 504, 44, 26));
    days.nFlags = kEditUnsignedInteger;
    days.nMax = 3;
    add(days);
    // The range is the 1 to 365 that DoInit and OnOK clamp to, so change the three together. The 5
    // is a placeholder: DoInit puts the stored number of days over it.
    SPaneSpec arrows = Pane(LvFourCC("larr"), kPaneDaysArrows, QRect(296, 504, 18, 26));
    arrows.nMin = 1;
    arrows.nMax = 365;
    arrows.nValue = 5;
    add(arrows);
    add(Pane(text, kPaneIDNone, QRect(320, 508, 40, 22), "days"));
    // The maximum of 100 holds until a download starts; SetProgressRange then replaces it with a
    // range worked out from the file sizes.
    SPaneSpec bar = Pane(LProgressBar::class_ID, kPaneProgress, QRect(16, 540, 420, 18));
    bar.nMax = 100;
    add(bar);
    add(Button(kPaneCancel, QRect(460, 560, 88, 28), "Cancel", msg_Cancel, kButtonCancel));
    add(Button(kPaneOK, QRect(556, 560, 88, 28), "OK", msg_OK, kButtonDefault));
    return d;
}

// stat follows links, so a link that leads to a folder counts as one here, unlike in
// WhyNotABundle. A path that cannot be looked at counts as no folder.
bool IsFolder(const std::string& path)
{
    struct stat st
    {
    };
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "" when path is a real folder. A link in its place would be moved as it is, and swupdate given
// a link that leads to a folder no longer beside it, or back to the updates folder itself.
std::string WhyNotABundle(const std::string& path, const std::string& name)
{
    struct stat st
    {
    };
    // lstat looks at the entry itself. With stat the link would be followed and the test for a
    // link below could not come true.
    if (lstat(path.c_str(), &st) != 0)
        return "the archive holds no " + name;
    if (S_ISLNK(st.st_mode))
        return "the archive's " + name + " is a link, not a folder";
    if (!S_ISDIR(st.st_mode))
        return "the archive's " + name + " is a file, not a folder";
    return {};
}

// Moves a file into a folder, across file systems too (copy beside the target, then rename).
int MoveFileInto(const std::string& from, const std::string& folder, const std::string& name)
{
    const std::string target = folder + "/" + name;
    // Within one file system the rename does the whole job in one step and replaces an older file
    // of that name.
    if (rename(from.c_str(), target.c_str()) == 0)
        return 0;
    // Only a target on another file system leads on to the copy. Other errors go back as errno
    // values, which DLSelectedFreeEmitters sorts into refused access and the rest.
    if (errno != EXDEV)
        return errno;
    // The copy goes into the target folder under a temporary name, so the last rename stays inside
    // one file system and the real name appears only once the copy is whole.
    const std::string temp = folder + "/." + name + ".part";
    std::error_code ec;
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
    if (ec || rename(temp.c_str(), target.c_str()) != 0)
    {
        // The error is taken before the cleanup, because remove reuses ec and may change errno. A
        // set ec means the copy failed, a clear one means the rename did.
        const int err = ec ? ec.value() : errno;
        fs::remove(temp, ec);
        return err;
    }
    // The file is in place by now, so a source that cannot be removed is left behind and the move
    // still counts as done.
    fs::remove(from, ec);
    return 0;
}

void Message(const std::string& text)
{
    AfxMessageBox(text.c_str(), kMessageOKOnly);
}

// The format must take exactly one int. Text beyond 255 characters is cut, as snprintf keeps
// within the buffer.
std::string Format(const char* format, int n)
{
    char text[256];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

std::string ErrorText(int err)
{
    return std::error_code(err, std::generic_category()).message();
}

} // namespace

// ---- list box

CAUListBox::CAUListBox(const SPaneSpec& spec, LView* super) : LListBox(spec, super)
{
    auto* list = static_cast<QListWidget*>(GetWidget());
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Qt sends this signal for selections changed by code too, so SelectAllCells sets it off as a
    // click does. Without a click message, as in the two paid lists, nothing is broadcast.
    QObject::connect(list, &QListWidget::itemSelectionChanged, [this] {
        if (m_nClickMessage != 0)
            BroadcastMessage(m_nClickMessage, this);
    });
}

int CAUListBox::NumCellsSelected() const
{
    return static_cast<int>(static_cast<QListWidget*>(GetWidget())->selectedItems().size());
}

// Rows count from 0. A start of 0 or more searches from that row; a negative one goes on after the
// last hit. With rows 1 and 3 of five selected, the calls (0), (-1), (-1) return 1, 3 and -1.
int CAUListBox::GetNextSelectedCell(int start)
{
    auto* list = static_cast<QListWidget*>(GetWidget());
    const int from = start < 0 ? m_nCursor + 1 : start;
    for (int row = std::max(0, from); row < list->count(); ++row)
    {
        if (list->item(row)->isSelected())
        {
            m_nCursor = row;
            return row;
        }
    }
    // The cursor is parked past the end, so another call with a negative start returns -1 again
    // instead of starting over at the top.
    m_nCursor = list->count();
    return -1;
}

void CAUListBox::SelectAllCells(bool select)
{
    auto* list = static_cast<QListWidget*>(GetWidget());
    if (select)
        list->selectAll();
    else
        list->clearSelection();
}

// Values count from 1 and rows from 0, so value 1 is row 0. NoUpdate moves the current row without
// selecting it; a plain change of the current row could alter what is chosen for download.
void CAUListBox::ShowValue(std::int32_t value)
{
    auto* list = static_cast<QListWidget*>(GetWidget());
    list->selectionModel()->setCurrentIndex(list->model()->index(value - 1, 0),
                                            QItemSelectionModel::NoUpdate);
}

void CAUListBox::SetSelectable(bool selectable)
{
    static_cast<QListWidget*>(GetWidget())
        ->setSelectionMode(selectable ? QAbstractItemView::ExtendedSelection
                                      : QAbstractItemView::NoSelection);
}

// ---- dialog

CAutoUpdateDlg::CAutoUpdateDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super)
{
    // The addresses are fixed when the dialog is made; DoInit fetches from them in this same
    // order.
    m_strFEUrl = CAutoUpdater::ListAddress(kFreeLibraryList);
    m_strPEUrl = CAutoUpdater::ListAddress(kPaidLibraryList);
    m_strAPUrl = CAutoUpdater::ListAddress(kProgramList);
    // Both "More Info..." buttons start out with the server's base address. PEUpdateList and
    // APUpgradeList put in another page when their list names one.
    m_strPaidPage = CAutoUpdater::BaseAddress().c_str();
    m_strUpgradePage = m_strPaidPage;
}

void CAutoUpdateDlg::RegisterClasses()
{
    // The classes and the layout are registered once per run, however often the dialog is opened.
    static bool bDone = false;
    if (bDone)
        return;
    bDone = true;
    URegistrar::RegisterClass<CAutoUpdateDlg>(CAutoUpdateDlg::class_ID);
    URegistrar::RegisterClass<CAUListBox>(CAUListBox::class_ID);
    // Another part of the program may have registered the progress bar already, so it is asked
    // about first; the two classes above belong to this dialog.
    if (!URegistrar::IsRegistered(LProgressBar::class_ID))
        URegistrar::RegisterClass<LProgressBar>(LProgressBar::class_ID);
    UReanimator::RegisterLayout(kAutoUpdateDialogID, AutoUpdateLayout);
}

// The hook runs after the downloads are unpacked and just before swupdate starts. When it returns
// false, nothing is installed and DLSelectedApps counts the packages as failed.
void CAutoUpdateDlg::SetBeforeInstall(std::function<bool()> save)
{
    BeforeInstall() = std::move(save);
}

// Sets the pane pointers that the other methods use without a check, so DoInit calls it before
// anything else.
void CAutoUpdateDlg::FindPanes()
{
    m_pCancel = FindRequiredPane<LPushButton>(kPaneCancel);
    m_pOK = FindRequiredPane<LPushButton>(kPaneOK);
    m_pStatus = FindRequiredPane<LStaticText>(kPaneStatus);
    m_pFEList = FindRequiredPane<CAUListBox>(kPaneFreeLibs);
    m_pPEList = FindRequiredPane<CAUListBox>(kPanePaidLibs);
    m_pAPList = FindRequiredPane<CAUListBox>(kPaneFreeApps);
    m_pAUList = FindRequiredPane<CAUListBox>(kPanePaidApps);
    m_pSelectE = FindRequiredPane<LPushButton>(kPaneSelectLibs);
    m_pSelectA = FindRequiredPane<LPushButton>(kPaneSelectApps);
    m_pDownloadE = FindRequiredPane<LPushButton>(kPaneDownloadLibs);
    m_pDownloadA = FindRequiredPane<LPushButton>(kPaneDownloadApps);
    m_pPaidPage = FindRequiredPane<LPushButton>(kPanePaidPage);
    m_pUpgradePage = FindRequiredPane<LPushButton>(kPaneUpgradePage);
    m_pShowFolders = FindRequiredPane<LPushButton>(kPaneShowFolders);
    m_pFolders = FindRequiredPane<LPopupButton>(kPaneFolders);
    m_pDownloadOnly = FindRequiredPane<LCheckBox>(kPaneDownloadOnly);
    m_pAutoCheck = FindRequiredPane<LCheckBox>(kPaneAutoCheck);
    m_pDaysArrows = FindRequiredPane<LLittleArrows>(kPaneDaysArrows);
    m_pDays = FindRequiredPane<LEditText>(kPaneDays);
    m_pProgress = FindRequiredPane<LProgressBar>(kPaneProgress);
    // The click message equals the list's own pane id, which is how ListenToMessage tells the two
    // free lists apart.
    m_pFEList->SetClickMessage(kPaneFreeLibs);
    m_pAPList->SetClickMessage(kPaneFreeApps);
    // The paid lists are for reading: no download starts from them, only their "More Info..."
    // button leads on.
    m_pPEList->SetSelectable(false);
    m_pAUList->SetSelectable(false);
}

void CAutoUpdateDlg::FillInstallFolders()
{
    // The old items go first, so filling the menu again does not list folders twice.
    m_pFolders->DeleteAllMenuItems();
    const int count = m_appSettings.m_arrLibraryFolders.GetSize();
    for (int i = 0; i < count; ++i)
        m_pFolders->AppendMenuItem(std::string(m_appSettings.m_arrLibraryFolders[i]));
    m_pFolders->SetMaxValue(count);
    std::vector<std::string> folders;
    // The same folders in the same order as in the menu, so an item number worked out from this
    // vector fits the menu too.
    for (int i = 0; i < count; ++i)
        folders.emplace_back(m_appSettings.m_arrLibraryFolders[i]);
    // Downloads go where the user may write; the shipped content stays as installed.
    m_nInstallItem = static_cast<short>(Lv_DefaultInstallItem(folders, m_appSettings.m_nUpdateOption,
                                                              std::string(m_appSettings.m_strAppFolder),
                                                              Lv_UserFolder(kLvLibrariesFolderName, false)));
    // The item counts from 1, while m_arrLibraryFolders counts from 0: item 1 is folder 0. Code
    // that reads the folder subtracts one.
    m_pFolders->SetValue(m_nInstallItem);
}

void CAutoUpdateDlg::SetDLStatusText(CLvString text)
{
    m_pStatus->SetDescriptor(std::string(text));
}

// Returns false when the dialog should not be shown at all, which InitDialog turns into
// SNothingToShow. That happens after a cancelled check, after a "no" to opening without lists, and
// in an automatic check that reached the server and found nothing free.
bool CAutoUpdateDlg::DoInit(bool automatic)
{
    FindPanes();
    SetDLStatusText("Checking for updates... ");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Puts the cursor back on each return below. Override cursors stack in Qt, so every set needs
    // exactly one restore.
    struct StCursor
    {
        ~StCursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    // The buttons start disabled; the select and page buttons come on below when their list has
    // rows, the download buttons when a row is selected.
    for (LPushButton* b : {m_pSelectE, m_pSelectA, m_pDownloadE, m_pDownloadA, m_pUpgradePage, m_pPaidPage})
        b->Disable();
    m_pAutoCheck->SetValue(m_appSettings.m_bAutoUpdate != 0 ? 1 : 0);
    m_pProgress->SetRange(0, 100);
    m_pProgress->SetValue(0);
    // A stored value outside the range is pulled in: 0 becomes 1 and 1000 becomes 365.
    const int days = std::clamp(m_appSettings.m_nUpdateDays, 1, 365);
    m_pDaysArrows->SetValue(days);
    m_pDays->SetText(std::to_string(days));
    FillInstallFolders();

    // Per list that did not come: what the server answered instead, or nothing when it was not
    // reached.
    bool answered = true;
    std::vector<std::string> answers;
    // Call this right after each fetch, before the next one, since it reads the updater's answer
    // at that moment. One list that did not come is enough to clear answered, even if the server
    // gave no words for it.
    const auto note = [&](const char* name, bool came) {
        if (came)
            return;
        answered = false;
        if (!m_AutoUpdater.ListAnswer().empty())
            answers.push_back("updatecheck/" + std::string(name) + ": " + m_AutoUpdater.ListAnswer());
    };
    // The notice is on for these three fetches only and is switched off again below.
    m_AutoUpdater.SetCheckNotice(true);
    m_AutoUpdater.GetUpdatesArray(m_strFEUrl, m_arrFEChunks);
    note(kFreeLibraryList, m_arrFEChunks.GetSize() > 0 || m_AutoUpdater.ListAnswered());
    m_strPEList = m_AutoUpdater.GetUpdatesText(std::string(m_strPEUrl));
    // An empty text alone does not mean failure: the server may have answered with an empty list,
    // so ListAnswered decides.
    note(kPaidLibraryList, !m_strPEList.empty() || m_AutoUpdater.ListAnswered());
    m_strAPList = m_AutoUpdater.GetUpdatesText(std::string(m_strAPUrl));
    note(kProgramList, !m_strAPList.empty() || m_AutoUpdater.ListAnswered());
    m_AutoUpdater.SetCheckNotice(false);
    // Cancelled on the check's notice, or the program is quitting: nothing more to ask.
    if (m_AutoUpdater.IsCancelled())
        return false;
    // A list the server answered empty offers nothing; a list that did not come is said as what
    // the server answered for it, and only a server that did not answer is "not reached".
    const std::string failure =
        answers.empty() ? "Could not connect to server." : "The update server did not send its update lists.";
    if (!answered)
    {
        std::string question = "  Could not connect to server.";
        if (!answers.empty())
        {
            question = "  The update server answered, but did not send its update lists:\r";
            for (const std::string& line : answers)
                question += "\r" + line;
        }
        SetDLStatusText(failure.c_str());
        // The normal cursor returns for the question and the wait cursor is set again after it.
        // Without that second call StCursor would restore one time too many.
        QApplication::restoreOverrideCursor();
        const int answer = AfxMessageBox((question + "\r\rOpen AutoUpdate dialog anyway? ").c_str());
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (answer != kDialogOK)
            return false;
    }
    // The counts of the two free lists decide below whether an automatic check has anything to
    // show.
    const int freeLibs = FEUpdateList(m_arrFEChunks);
    if (freeLibs > 0)
        m_pSelectE->Enable();
    const int freeApps = APUpdateList(m_strAPList);
    if (freeApps > 0)
        m_pSelectA->Enable();
    // Only a check that reached the lists may end quietly: after "Open AutoUpdate dialog anyway?"
    // was answered OK, the dialog opens.
    if (automatic && answered && freeLibs + freeApps == 0)
        return false;
    // Said in the automatic check too: "Checking for updates..." would stay up after the check.
    // Opened without the lists, the dialog goes on saying why its lists are empty.
    SetDLStatusText(!answered                  ? failure.c_str()
                    : freeLibs + freeApps == 0 ? "No free updates available."
                                               : "Updates available.");
    // Paid offers are filled in after the automatic check may have ended, so they do not open the
    // dialog by themselves.
    if (PEUpdateList(m_strPEList) > 0)
        m_pPaidPage->Enable();
    if (APUpgradeList(m_strAPList) > 0)
        m_pUpgradePage->Enable();
    // The keyboard starts on OK rather than in the first list, which would show its first row
    // as the current one: nothing looks chosen until the user chooses.
    m_pOK->GetWidget()->setFocus(Qt::OtherFocusReason);
    return true;
}

// Works from the kept chunks without asking the server, so ListenToMessage can call it again after
// a download; libraries installed by then drop out. Returns the number of rows shown.
int CAutoUpdateDlg::FEUpdateList(CLvStringArray& chunks)
{
    m_pFEList->DeleteAllRows();
    m_arrFERows.clear();
    for (int i = 0; i < chunks.GetSize(); ++i)
    {
        for (SFreeLibraryRow& row : ParseFreeLibraryList(std::string(chunks[i])))
        {
            // SearchAllPaths is true when the name is missing from all folders, so a library the
            // user already has is skipped here.
            if (!SearchAllPaths(row.strName.c_str()))
                continue;
            // The box and m_arrFERows grow together, so a selected row number is also the index of
            // its entry. The text is put together before the move below empties the row.
            m_pFEList->AppendRow(row.strName + "   (" + row.strSizeKB + " KB)");
            m_arrFERows.push_back(std::move(row));
        }
    }
    // Nothing is downloaded until the user chooses: the rows start unchosen.
    m_pFEList->SelectAllCells(false);
    return static_cast<int>(m_arrFERows.size());
}

int CAutoUpdateDlg::PEUpdateList(const std::string& text)
{
    m_pPEList->DeleteAllRows();
    std::string page;
    const std::vector<std::string> rows = ParsePaidLibraryList(text, page);
    // A list that names no page leaves the earlier address in place.
    if (!page.empty())
        m_strPaidPage = page.c_str();
    for (const std::string& row : rows)
        m_pPEList->AppendRow(row);
    return static_cast<int>(rows.size());
}

namespace
{
// Program lines of the given kind, with the installed versions of the application folder.
template <class Add>
void WalkPrograms(const std::string& text, EProgramOffer kind, std::string& page, Add add)
{
    const std::string appFolder = CAutoUpdateDlg::UpdatableAppFolder();
    for (const SProgramLine& line : ParseProgramList(text, page))
    {
        const SProgramInfo& program = ProgramForLetter(line.cLetter);
        const CLvString installed = program.pBundle != nullptr && !appFolder.empty()
                                        ? GetAppVersion((appFolder + "/" + program.pBundle).c_str())
                                        : CLvString("1.0.0.0");
        // Both walks go over the same list and differ only in kind. As a line gets one class, it
        // lands in one of the two boxes or in neither.
        if (ClassifyProgram(installed, line.strOffered.c_str(), line.strMinimum.c_str()) == kind)
            add(line,
                std::string(program.pName) + " " + std::string(GetVersionFormat(line.strOffered.c_str())));
    }
}
} // namespace

// Reads the installed versions afresh on each call, so after an install the programs now up to
// date can leave the list. As with the libraries, m_arrAPRows keeps the order of the box. The page
// address is dropped here; APUpgradeList stores it.
int CAutoUpdateDlg::APUpdateList(const std::string& text)
{
    m_pAPList->DeleteAllRows();
    m_arrAPRows.clear();
    std::string page;
    WalkPrograms(text, EProgramOffer::kUpdate, page,
                 [this](const SProgramLine& line, const std::string& row) {
                     m_pAPList->AppendRow(row);
                     m_arrAPRows.push_back(line);
                 });
    m_pAPList->SelectAllCells(false);
    return static_cast<int>(m_arrAPRows.size());
}

// No row vector is kept, since nothing is downloaded from the paid box; the count is what DoInit
// needs to enable the page button.
int CAutoUpdateDlg::APUpgradeList(const std::string& text)
{
    m_pAUList->DeleteAllRows();
    std::string page;
    int rows = 0;
    WalkPrograms(text, EProgramOffer::kUpgrade, page,
                 [this, &rows](const SProgramLine&, const std::string& row) {
                     m_pAUList->AppendRow(row);
                     ++rows;
                 });
    if (!page.empty())
        m_strUpgradePage = page.c_str();
    return rows;
}

// Returns true when no library folder holds the name, false as soon as one does. Anything of that
// name counts, a folder as well as a file, and a place that cannot be looked at counts as empty.
bool CAutoUpdateDlg::SearchAllPaths(CLvString name) const
{
    for (int i = 0; i < m_appSettings.m_arrLibraryFolders.GetSize(); ++i)
    {
        // Only whether the name is there: opening it to find out would wait on a FIFO.
        struct stat st
        {
        };
        if (::stat((std::string(m_appSettings.m_arrLibraryFolders[i]) + "/" + std::string(name)).c_str(),
                   &st) == 0)
            return false;
    }
    return true;
}

// Returns 0 or an errno value. On success path ends with a slash: DLSelectedFreeEmitters takes it
// off, while DLSelectedApps appends names straight to it. On failure path is left as it was.
int CAutoUpdateDlg::CheckMakeFolder(const char* first, const char* second, CLvString& path)
{
    std::string folder;
    if (!FindFolder(LvFolder::kApplicationSupport, folder, true))
        return ENOENT;
    for (const char* part : {first, second})
    {
        folder += "/";
        folder += part;
        // mkdir makes one level at a time, so the outer folder comes first. EEXIST is let through
        // for a folder that another process made between the test and the call. New folders are
        // open to the user alone.
        if (!IsFolder(folder) && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    folder += "/";
    path = folder.c_str();
    return 0;
}

static std::string& AppFolderOverride()
{
    static std::string folder;
    return folder;
}

// A folder set here takes the place of the search in UpdatableAppFolder, including its tests for a
// per-user install. An empty string turns the search on again.
void CAutoUpdateDlg::SetAppFolder(const std::string& folder)
{
    AppFolderOverride() = folder;
}

// Returns the folder that holds the program folders, or an empty string when this copy is not to
// be updated in place. DLSelectedApps then still downloads, but says that nothing was installed.
std::string CAutoUpdateDlg::UpdatableAppFolder()
{
    if (!AppFolderOverride().empty())
        return AppFolderOverride();
    // readlink does not end its result with a null byte, so the returned length n makes the
    // string.
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    const fs::path program(std::string(exe, static_cast<std::size_t>(n)));
    const fs::path bundle = program.parent_path();
    // Two steps up from the running program: /home/me/apps/Lumivora.app/prog gives the bundle
    // /home/me/apps/Lumivora.app and the folder /home/me/apps.
    const std::string folder = bundle.parent_path().string();
    // Only a per-user install of program folders is swapped; a packaged one is the package
    // manager's to update.
    if (bundle.filename() != "Lumivora.app" || folder.starts_with("/usr/") ||
        access(folder.c_str(), W_OK) != 0)
        return {};
    return folder;
}

// Returns the exit code times 256, so exit code 3 comes back as 768 and callers compare with a
// constant times 256. The result is -1 when the program could not be started or did not exit by
// itself, and kUpdaterStillRunning when this program is quitting first.
int CAutoUpdateDlg::RunUpdater(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    // posix_spawn wants pointers to non-const text. They point into argv, which must stay
    // unchanged until the call is made; the null pointer added below ends the list.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    CAutoUpdater::StBusy busy;
    pid_t pid = 0;
    if (argv.empty() || posix_spawn(&pid, argv[0].c_str(), nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    // Waited for on a pidfd with the event loop running, so the window still draws; swupdate
    // may stop this program meanwhile, and it must not take swupdate down with it.
    UniqueFd fd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    // Where the kernel gives no pidfd, this part is skipped and the plain waitpid at the end waits
    // without running the event loop.
    if (fd.IsValid())
    {
        QEventLoop loop;
        // A pidfd becomes readable when its process ends, which sets bEnded and leaves the loop.
        // The loop can also be left by a quit of the program, and bEnded tells the two apart.
        QSocketNotifier notifier(fd.Get(), QSocketNotifier::Read);
        bool bEnded = false;
        QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
            bEnded = true;
            loop.quit();
        });
        // User input is held back, so no button can be pressed while swupdate runs, but painting
        // and the notifier go on.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The program is quitting (swupdate asked it to with SIGTERM): swupdate waits for this
        // process to end, so waiting for swupdate here would hold both until it kills us.
        if (!bEnded)
        {
            int status = 0;
            // With WNOHANG a 0 means that the child is still running. If it ended in the same
            // moment as the quit, its real status is returned instead.
            if (waitpid(pid, &status, WNOHANG) == 0)
                return kUpdaterStillRunning;
            return WIFEXITED(status) ? WEXITSTATUS(status) * 256 : -1;
        }
    }
    int status = 0;
    // After the event loop the child has already ended, so this collects its status at once. A
    // signal that interrupts the wait is no result, hence the retry.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) * 256 : -1;
}

void CAutoUpdateDlg::ListenToMessage(MessageT message, void* ioParam)
{
    switch (message)
    {
    case kPaneFreeLibs:
    case kPaneFreeApps: {
        CAUListBox* list = message == kPaneFreeLibs ? m_pFEList : m_pAPList;
        LPushButton* download = message == kPaneFreeLibs ? m_pDownloadE : m_pDownloadA;
        // During a download the buttons are off and must stay off, although the selection of the
        // lists still changes.
        if (m_bBusy != 0)
            return;
        if (list->NumCellsSelected() > 0)
            download->Enable();
        else
            download->Disable();
        return;
    }
    case kPaneSelectLibs:
    case kPaneSelectApps: {
        const bool libs = message == kPaneSelectLibs;
        // The state says what the next press does: 1 selects all rows, 0 clears them. From 1, a
        // press selects all, names the button "Select None" and leaves 0.
        int& state = libs ? m_nSelectAllE : m_nSelectAllA;
        CAUListBox* list = libs ? m_pFEList : m_pAPList;
        LPushButton* button = libs ? m_pSelectE : m_pSelectA;
        list->SelectAllCells(state == 1);
        button->SetDescriptor(state == 1 ? "Select None" : "Select All");
        state = state == 1 ? 0 : 1;
        // Runs the selection case directly, so the download button follows the new selection.
        ListenToMessage(libs ? kPaneFreeLibs : kPaneFreeApps, list);
        return;
    }
    case kPanePaidPage:
    case kPaneUpgradePage: {
        const std::string page(message == kPanePaidPage ? m_strPaidPage : m_strUpgradePage);
        // The address may come from a list sent by the server, so it is opened only if the updater
        // allows it; otherwise the press does nothing.
        if (CAutoUpdater::IsAllowedPage(page))
            UInternetConfig2::Launch(page);
        return;
    }
    case kPaneShowFolders: {
        std::string text;
        for (int i = 0; i < m_appSettings.m_arrLibraryFolders.GetSize(); ++i)
            text += std::string(m_appSettings.m_arrLibraryFolders[i]) + "\r";
        // A longer text is cut to 997 characters plus three dots, which makes exactly 1000.
        if (text.size() > kMaxMessageText)
            text = text.substr(0, kMaxMessageText - 3) + "...";
        Message(text);
        return;
    }
    case kPaneDaysArrows:
        // OnOK reads the text field and not the arrows, so without this copy a number set by the
        // arrows would not be stored.
        m_pDays->SetText(std::to_string(m_pDaysArrows->GetValue()));
        return;
    case kPaneFolders:
        // The choice counts for the next download at once; the settings get it only when OnOK
        // runs.
        m_nInstallItem = static_cast<short>(m_pFolders->GetValue());
        return;
    case kPaneDays:
    case kPaneDownloadOnly:
    case kPaneAutoCheck:
    case kPaneProgress:
        return;
    case kPaneDownloadLibs:
    case kPaneDownloadApps: {
        if (m_bBusy != 0)
            return;
        const bool libs = message == kPaneDownloadLibs;
        // Set before anything else changes and cleared last, so messages set off by the steps in
        // between find the dialog busy.
        m_bBusy = 1;
        // From here files change at the user's word, and the preferences must keep what they
        // changed (a new library folder): a stop now quits as Quit does, also at start-up.
        LvSetQuitAtOnce(false);
        m_pProgress->SetValue(0);
        // A cancel of the previous download would otherwise stop this one before its first row.
        m_nCancelled = 0;
        LPushButton* otherSelect = libs ? m_pSelectA : m_pSelectE;
        LPushButton* otherDownload = libs ? m_pDownloadA : m_pDownloadE;
        // The buttons of the other list are remembered, because they are switched off as well and
        // its selection should still be usable afterwards.
        const bool otherSelectOn = otherSelect->IsEnabled();
        const bool otherDownloadOn = otherDownload->IsEnabled();
        // The focus stays with the window: leaving a disabled button, it would land in a list and
        // select a row there.
        GetWidget()->window()->setFocus();
        // Cancel is left out on purpose: it is the way to stop a running download.
        for (LPane* p : std::initializer_list<LPane*>{m_pOK, m_pFolders, m_pSelectE, m_pSelectA, m_pDownloadE,
                                                      m_pDownloadA})
            p->Disable();
        if (libs)
        {
            const int item = m_nInstallItem;
            // The folder may have gone since the menu was filled, or the list may be empty. This
            // test also guards DLSelectedFreeEmitters, which takes folder m_nInstallItem - 1
            // without looking again. After the message the cleanup below still runs.
            if (item < 1 || item > m_appSettings.m_arrLibraryFolders.GetSize() ||
                !IsFolder(std::string(m_appSettings.m_arrLibraryFolders[item - 1])))
                Message("The selected download folder does not exist! Choose another folder. ");
            else
                DLSelectedFreeEmitters();
        }
        else
        {
            DLSelectedApps();
        }
        m_pOK->Enable();
        m_pProgress->SetValue(0);
        CAUListBox* list = libs ? m_pFEList : m_pAPList;
        list->SelectAllCells(false);
        // Filled again from the lists already fetched: what has just been installed is gone, and
        // what failed is offered again.
        const int rows = libs ? FEUpdateList(m_arrFEChunks) : APUpdateList(m_strAPList);
        LPushButton* select = libs ? m_pSelectE : m_pSelectA;
        if (rows > 0)
            select->Enable();
        else
            select->Disable();
        (libs ? m_pDownloadE : m_pDownloadA)->Disable();
        // Label and state are reset together; if one were left out, the button would do the
        // opposite of what it says.
        select->SetDescriptor("Select All");
        (libs ? m_nSelectAllE : m_nSelectAllA) = 1;
        if (otherSelectOn)
            otherSelect->Enable();
        if (otherDownloadOn)
            otherDownload->Enable();
        m_pFolders->Enable();
        // Cleared only now, as the changes to the lists above send selection messages that would
        // otherwise be acted on.
        m_bBusy = 0;
        return;
    }
    case msg_Cancel:
        if (m_bBusy != 0)
        {
            // While busy, Cancel asks about the download and leaves the dialog open.
            if (AfxMessageBox("Do you want to cancel the download?", 1) == kDialogOK)
            {
                // Cancel is passed to the updater for the transfer in hand; m_nCancelled makes the
                // download methods stop before their next row.
                m_AutoUpdater.Cancel();
                m_nCancelled = 1;
            }
            return;
        }
        LDialogBox::ListenToMessage(message, ioParam);
        return;
    case msg_OK:
        // Closing now would take the dialog away from under the download that is still using it.
        if (m_bBusy != 0)
            return;
        LDialogBox::ListenToMessage(message, ioParam);
        return;
    default:
        LDialogBox::ListenToMessage(message, ioParam);
    }
}

std::vector<int> CAutoUpdateDlg::SelectedRows(CAUListBox* list)
{
    std::vector<int> rows;
    // The first call starts at row 0 whatever the cursor held before; the later ones go on from
    // the last hit.
    for (int row = list->GetNextSelectedCell(0); row >= 0; row = list->GetNextSelectedCell(-1))
        rows.push_back(row);
    return rows;
}

// Asks for the size of every file before the first download, so that one bar can span them all. An
// address that is not accepted adds nothing.
void CAutoUpdateDlg::SetProgressRange(const std::vector<std::string>& paths)
{
    std::int64_t total = 0;
    for (const std::string& path : paths)
    {
        // A negative size is counted as 0, so a file of unknown size does not shorten the range
        // for the others.
        if (auto address = CAutoUpdater::DownloadAddress(path))
            total += std::max<std::int64_t>(0, m_AutoUpdater.GetFileSize(address->c_str()));
    }
    // The bar counts in steps of 10,000 bytes, which keeps large totals within 32 bits: 25,600,000
    // bytes give a range of 2560.
    m_pProgress->SetRange(0, static_cast<std::int32_t>(total / 10000));
}

// Fetches one file to zip and tells the user about a failure itself, so callers only count it. A
// cancel sets m_nCancelled and shows no message, as the user already knows.
int CAutoUpdateDlg::Download(const std::string& path, const std::string& zip, const SDownloadCheck& check)
{
    const std::string file = fs::path(path).filename().string();
    const auto address = CAutoUpdater::DownloadAddress(path);
    // An address that the updater does not accept is treated as a bad response without any request
    // being made.
    const int result =
        address ? m_AutoUpdater.GetSaveFile(address->c_str(), zip.c_str(), 0, m_pProgress, m_pStatus, &check)
                : kDownloadBadResponse;
    if (result == kDownloadCancelled)
        m_nCancelled = 1;
    else if (result == kDownloadWrongHash)
        Message("The download of " + file +
                " arrived damaged or altered: its SHA-256 checksum is not the one the update list gives. "
                "Nothing of it was kept.");
    else if (result != kDownloadComplete)
        Message("The download of " + file + " failed: " +
                (address ? m_AutoUpdater.GetFailure()
                         : std::string("the update list gives an address that is not on the update server")) +
                ". Nothing of it was kept.");
    return result;
}

void CAutoUpdateDlg::DLSelectedFreeEmitters()
{
    SetDLStatusText("Downloading selected libraries... ");
    CLvString folderText;
    if (const int err = CheckMakeFolder("Lumivora", "Emitter Libraries", folderText))
    {
        Message("The folder for downloaded libraries could not be made: " + ErrorText(err) + ".");
        return;
    }
    std::string dlFolder(folderText);
    // The slash goes, so that the path compares equal to the folders as they are stored in the
    // settings.
    dlFolder.pop_back();
    bool known = false;
    for (int i = 0; i < m_appSettings.m_arrLibraryFolders.GetSize(); ++i)
        known = known || QString::fromUtf8(static_cast<const char*>(m_appSettings.m_arrLibraryFolders[i]))
                                 .compare(QString::fromStdString(dlFolder), Qt::CaseInsensitive) == 0;
    // Once listed, the download folder is searched by SearchAllPaths too, so libraries that stay
    // in it are not offered again.
    if (!known)
        m_appSettings.m_arrLibraryFolders.Add(dlFolder.c_str());
    const std::string installFolder(m_appSettings.m_arrLibraryFolders[m_nInstallItem - 1]);

    const std::vector<int> rows = SelectedRows(m_pFEList);
    std::vector<std::string> paths;
    for (const int row : rows)
        paths.push_back(m_arrFERows[static_cast<std::size_t>(row)].strPath);
    SetProgressRange(paths);

    int failed = 0;
    bool installFailed = false;
    for (const int row : rows)
    {
        // Libraries finished before a cancel stay installed; the loop just takes no further row.
        if (m_nCancelled != 0)
            break;
        const SFreeLibraryRow& lib = m_arrFERows[static_cast<std::size_t>(row)];
        SetDLStatusText(lib.strName.c_str());
        const std::string zip = dlFolder + "/" + lib.strName + ".zip";
        const int result = Download(lib.strPath, zip, lib.check);
        if (result != kDownloadComplete)
        {
            // A cancelled transfer is not counted as a failure.
            failed += result != kDownloadCancelled ? 1 : 0;
            continue;
        }
        const std::string unpacked = dlFolder + "/" + lib.strName;
        // Takes only the member named like the library out of the archive. The archive itself is
        // deleted next, whether this worked or not.
        const std::string error = CUpdateArchive::ExtractMember(zip, lib.strName, unpacked);
        std::error_code ec;
        fs::remove(zip, ec);
        if (!error.empty())
        {
            Message("The download of " + fs::path(lib.strPath).filename().string() +
                    " could not be unpacked: " + error + ".");
            ++failed;
            continue;
        }
        // The library is already where it belongs when the download folder is the chosen one.
        if (installFolder == dlFolder)
            continue;
        const int err = MoveFileInto(unpacked, installFolder, lib.strName);
        // Refused access would hit every library alike, so it is noted here and said once after
        // the loop. Other errors are said for each library. In both cases the unpacked file stays
        // in the download folder.
        if (err == EACCES || err == EPERM || err == EROFS)
        {
            installFailed = true;
            ++failed;
        }
        else if (err != 0)
        {
            Message("The library " + lib.strName + " could not be moved into " + installFolder + ": " +
                    ErrorText(err) + ".");
            ++failed;
        }
    }
    // The order matters: a cancel hides the failures, and a refused move is told before the plain
    // count, which includes it.
    if (m_nCancelled != 0)
    {
        SetDLStatusText("Download and install cancelled.");
    }
    else if (installFailed)
    {
        SetDLStatusText("Download complete but install of libraries failed.");
        char text[2048];
        // Each path is cut to 800 bytes, so that both fit into the buffer together with the words
        // around them.
        std::snprintf(text, sizeof text,
                      "The files were downloaded to:\r\r%.800s\r\r but could not be moved to:\r\r "
                      "%.800s\r\rThey will need to be moved outside of Lumivora.",
                      dlFolder.c_str(), installFolder.c_str());
        Message(text);
    }
    else if (failed > 0)
    {
        char text[128];
        std::snprintf(text, sizeof text, "Download and install of libraries: %d of %d failed.", failed,
                      static_cast<int>(rows.size()));
        SetDLStatusText(text);
    }
    else
    {
        SetDLStatusText("Download and install of libraries complete.");
    }
    // The menu is rebuilt after a cancel or a failure too, as some of the libraries may have
    // arrived.
    m_appLibrary.BuildQuickLoadLibraryMenu();
}

void CAutoUpdateDlg::DLSelectedApps()
{
    SetDLStatusText("Downloading selected applications... ");
    CLvString folderText;
    if (const int err = CheckMakeFolder("Lumivora", "Updates", folderText))
    {
        Message("The folder for downloaded programs could not be made: " + ErrorText(err) + ".");
        return;
    }
    const std::string updates(folderText);
    const std::vector<int> rows = SelectedRows(m_pAPList);
    std::vector<std::string> paths;
    for (const int row : rows)
    {
        const SProgramLine& line = m_arrAPRows[static_cast<std::size_t>(row)];
        // Rows without a path or a checksum are not fetched below, so their size must not lengthen
        // the bar.
        if (line.strPath != "NA" && !line.check.strSha256.empty())
            paths.push_back(line.strPath);
    }
    SetProgressRange(paths);

    std::vector<std::string> packages;
    std::string offered; // the rows of the packages, for the messages
    int failed = 0;
    for (const int row : rows)
    {
        if (m_nCancelled != 0)
            break;
        const SProgramLine& line = m_arrAPRows[static_cast<std::size_t>(row)];
        const SProgramInfo& program = ProgramForLetter(line.cLetter);
        if (line.strPath == "NA" || program.pBundle == nullptr)
        {
            Message(
                "File not available through AutoUpdate.\rCheck the Updates page of the sparkwright website.");
            continue;
        }
        // The list box counts its rows from 1 here, while row counts from 0.
        const std::string label = m_pAPList->GetRowText(row + 1);
        // A program is only ever installed from an archive that matched its listed checksum;
        // without one there is nothing to check it against, so it is not even fetched.
        if (line.check.strSha256.empty())
        {
            Message(label + " was not installed: the update list gives no checksum for " + label + ".");
            ++failed;
            continue;
        }
        SetDLStatusText(program.pName);
        const std::string zip = updates + program.pName + ".zip";
        const int result = Download(line.strPath, zip, line.check);
        if (result != kDownloadComplete)
        {
            failed += result != kDownloadCancelled ? 1 : 0;
            continue;
        }
        SetDLStatusText("Unzipping application... ");
        // Unpacked into a fresh folder first, so a damaged archive never mixes with an older copy.
        std::string staging = updates + ".unpack-XXXXXX";
        std::error_code ec;
        std::string error;
        // mkdtemp writes the name it chose over the X characters in staging itself, so the paths
        // built from staging below are the real ones.
        if (mkdtemp(staging.data()) == nullptr)
            error = "cannot make a folder for unpacking";
        else
            error = CUpdateArchive::ExtractAll(zip, staging);
        const std::string bundle = staging + "/" + program.pBundle;
        const std::string target = updates + program.pBundle;
        // Each step runs only while error is empty, so the first thing that went wrong is the one
        // reported.
        if (error.empty())
            error = WhyNotABundle(bundle, program.pBundle);
        if (error.empty())
        {
            // A rename does not replace a folder that has something in it, so the older copy goes
            // first, and only after the new one has passed its tests. Staging lies inside the
            // updates folder, which keeps the rename within one file system.
            fs::remove_all(target, ec);
            if (rename(bundle.c_str(), target.c_str()) != 0)
                error = "cannot move the unpacked program";
        }
        // The staging folder and the archive go on success and on failure alike.
        fs::remove_all(staging, ec);
        fs::remove(zip, ec);
        if (!error.empty())
        {
            Message("The download of " + fs::path(line.strPath).filename().string() +
                    " could not be unpacked: " + error + ".");
            ++failed;
            continue;
        }
        packages.push_back(program.pBundle);
        offered += (offered.empty() ? "" : ", ") + label;
    }

    const std::string appFolder = UpdatableAppFolder();
    // With "Download only" ticked, or after a cancel, the unpacked programs simply stay in the
    // updates folder.
    if (!packages.empty() && m_pDownloadOnly->GetValue() == 0 && m_nCancelled == 0)
    {
        bool installed = false;
        if (appFolder.empty())
        {
            Message(offered + " was downloaded to " + updates +
                    " but not installed: this copy of Lumivora is not a per-user install that can be "
                    "updated in place.");
        }
        else if (!BeforeInstall() || BeforeInstall()())
        {
            // The arguments reach swupdate without a shell, so spaces in the folders need no
            // quotes. The updater is started from the application folder, not looked up in the
            // search path.
            std::vector<std::string> argv{appFolder + "/swupdate.app/swupdate", "-A" + appFolder + "/",
                                          "-D" + updates, "-NLumivora.app"};
            for (const std::string& p : packages)
                argv.push_back("-P" + p);
            // The unpacking's words would otherwise stay up while swupdate runs and shows its alert.
            SetDLStatusText("Installing applications... ");
            const int status = RunUpdater(argv);
            // An updater that still runs counts as success: this program is quitting to let it
            // work, so its result cannot be awaited.
            installed = status == 0 || status == kUpdaterStillRunning;
            if (status == kUpdaterRefused * 256)
            {
                // swupdate's alert has said why; what it refused is of no use and goes.
                std::error_code ec;
                for (const std::string& p : packages)
                    fs::remove_all(updates + p, ec);
            }
            else if (status == -1)
            {
                Message(offered + " was downloaded to " + updates + " but not installed: the updater " +
                        argv[0] + " could not be started, or ended before it was done.");
            }
            // Any other failure swupdate has shown in its own alert: one message says it.
            else if (!installed && status != kUpdaterFailed * 256)
            {
                // The number shown is the status as RunUpdater returns it: an exit code of 9 that
                // has no case above reads as 2304.
                Message(
                    Format("Error #%d installing application", static_cast<std::int16_t>(status & 0xffff)));
            }
        }
        // What was downloaded but not put in place is not an update done.
        if (!installed)
            failed += static_cast<int>(packages.size());
    }
    // As with the libraries, a cancel is told before any count of failures.
    if (m_nCancelled != 0)
    {
        SetDLStatusText("Download and install cancelled.");
    }
    else if (failed > 0)
    {
        char text[128];
        std::snprintf(text, sizeof text, "Application updates: %d of %d failed.", failed,
                      static_cast<int>(rows.size()));
        SetDLStatusText(text);
    }
    else
    {
        SetDLStatusText("Application updates complete.");
    }
}

// ---- the check

namespace
{
// Thrown out of InitDialog when the check finds nothing to show: the dialog is destroyed
// before it ever appears.
struct SNothingToShow
{
};

// Joins the dialog to CDialog's modal run: InitDialog does the check before the window appears,
// and OnOK carries the choices into the settings.
class CAutoUpdateModal : public CDialog
{
public:
    explicit CAutoUpdateModal(bool automatic) : m_bAutomatic(automatic) {}
    void InitDialog() override
    {
        auto* dlg = dynamic_cast<CAutoUpdateDlg*>(m_pDialog);
        // The exception passes through DoModal up to RunAutoUpdateDialog, which catches it. A
        // dialog of another class ends the same way.
        if (dlg == nullptr || !dlg->DoInit(m_bAutomatic))
            throw SNothingToShow{};
    }
    void OnOK() override
    {
        // Text that is no number gives 0 from atoi and is stored as 1 day; 999 is stored as 365.
        // On Cancel the three settings stay as they were.
        const int days = std::atoi(m_pDialog->FindRequiredPane<LEditText>(kPaneDays)->GetText().c_str());
        m_appSettings.m_nUpdateDays = std::clamp(days, 1, 365);
        m_appSettings.m_nUpdateOption = m_pDialog->FindRequiredPane<LPopupButton>(kPaneFolders)->GetValue();
        m_appSettings.m_bAutoUpdate = m_pDialog->FindRequiredPane<LCheckBox>(kPaneAutoCheck)->GetValue();
    }

private:
    bool m_bAutomatic;
};
} // namespace

int RunAutoUpdateDialog(LCommander* superCommander, bool automatic)
{
    CAutoUpdateDlg::RegisterClasses();
    CAutoUpdateModal modal(automatic);
    // This value is what callers get when the check ends with SNothingToShow, just as if the user
    // had cancelled.
    int result = kDialogCancel;
    // The automatic check is the start-up's last question: a stop while its question or the
    // dialog is up ends the program as a stop during the start-up's other questions does, with
    // every file as it was, until a download changes files (the download turns this off).
    const StQuitAtOnce atOnce(automatic);
    try
    {
        result = modal.DoModal(superCommander, kAutoUpdateDialogID);
    }
    catch (const SNothingToShow&)
    {
    }
    // Seconds since 2001, the reference the stored time of the last check counts from.
    m_appSettings.m_tLastCheck = static_cast<double>(std::time(nullptr)) - 978307200.0;
    // The time above is stored whatever the result was, so a cancelled check or one that did not
    // reach the server counts as a check too.
    return result;
}
