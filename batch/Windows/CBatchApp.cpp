/*
 * Carries out the main window's commands on one queue and keeps the list, the status line and the
 * buttons in step with it. Button messages arrive in ListenToMessage and menu commands in
 * ObeyCommand; the handlers ask the user, change m_batch, set m_bQueueChanged and redraw through
 * QueueChanged. News of a run comes the other way, from m_runner through RunnerChanged. The queue
 * stays fixed while a job runs, so the handlers that change it return early then. HandleNew must
 * come first, as it creates the window, and OfferRecovery after it.
 */
#include "CBatchApp.h"

#include "BatchChoosers.h"
#include "BatchLayouts.h"
#include "CBatchDialogs.h"
#include "CBatchMainWindow.h"
#include "AtomicFile.h"
#include "CMessageDlg.h"
#include "Folders.h"
#include "UCurrentProcess.h"
#include "LControls.h"
#include "LFileDialogs.h"
#include "LMenu.h"
#include "ProjectPreview.h"
#include "RenderFileBytes.h"
#include "UReanimator.h"

#include <QCoreApplication>
#include <QListWidget>

#include <climits>
#include <cstdio>
#include <system_error>

// m_runner is built from the member, not from the parameter, which has been moved from by then.
// Members are initialized in the order of their declaration, so m_renderer must stay declared
// before m_runner.
CBatchApp::CBatchApp(std::filesystem::path renderer) : m_renderer(std::move(renderer)), m_runner(m_renderer)
{
    m_runner.SetChangeHandler([this] { RunnerChanged(); });
}

CBatchApp::~CBatchApp()
{
    // The handler captures this. It is taken away first, so that a change the runner reports
    // during the teardown cannot call RunnerChanged on a half-destroyed object.
    m_runner.SetChangeHandler({});
    m_pWindow.reset();
}

void CBatchApp::HandleNew()
{
    // The window is made once; a later New finds it and only empties the queue.
    if (!m_pWindow)
    {
        m_pWindow.reset(UReanimator::CreateView<CBatchMainWindow>(kMainWindowID, this));
        UReanimator::LinkListenerToControls(this, m_pWindow.get());
        m_pWindow->SetMenuBar(LMenuBar({kBatchMenuID}).BuildQMenuBar());
        m_pWindow->SetTitle("LvRenderBatch");
        // Closing the window takes the same way as the Quit command, so the questions about a
        // running job and an unsaved queue are asked there too.
        m_pWindow->SetCloseHandler([this] { ObeyCommand(kCmdQuit, nullptr); });
    }
    m_batch.InitCommandList();
    m_bQueueChanged = false;
    m_strQueueFile.clear();
    QueueChanged(0);
    m_pWindow->Select();
}

LListBox* CBatchApp::List() const
{
    return m_pWindow ? m_pWindow->FindRequiredPane<LListBox>(kMainListView) : nullptr;
}

int CBatchApp::Selection() const
{
    const int n = List() ? List()->GetValue() : 0;
    // A list value outside the queue counts as no selection: with 3 jobs, 4 gives 0. Callers can
    // therefore use any result other than 0, minus 1, as an index into m_cmdList.
    return n >= 1 && n <= m_batch.m_nCount ? n : 0;
}

void CBatchApp::RebuildList(int nSelection)
{
    LListBox* list = List();
    if (!list)
        return;
    // Messages the list sends while it is emptied and refilled are dropped by ListenToMessage as
    // long as this is set; otherwise the buttons would be worked out from a half-filled list.
    // QueueChanged updates them once afterwards.
    m_bRebuilding = true;
    list->DeleteAllRows();
    for (int i = 0; i < m_batch.m_nCount; ++i)
        list->AppendRow(m_batch.m_cmdList[size_t(i)]);
    list->SetValue(nSelection);
    m_bRebuilding = false;
    ShowRows();
}

// Rewrites the texts of the existing rows and adds or removes none, so the selection survives each
// report of a run.
void CBatchApp::ShowRows()
{
    LListBox* list = List();
    if (!list)
        return;
    auto* widget = static_cast<QListWidget*>(list->GetWidget());
    for (int i = 0; i < m_batch.m_nCount && i < widget->count(); ++i)
    {
        // Starts from the plain entry each time, so a new status replaces the old one instead of
        // being put in front of it. Rows beyond the end of m_arrRowStatus show the bare entry.
        std::string text = m_batch.m_cmdList[size_t(i)];
        if (size_t(i) < m_arrRowStatus.size())
            text = "[" + m_arrRowStatus[size_t(i)] + "]   " + text;
        widget->item(i)->setText(QString::fromStdString(text));
    }
}

namespace
{
// "1 job", "2 jobs".
std::string JobCount(int n)
{
    return std::to_string(n) + (n == 1 ? " job" : " jobs");
}
} // namespace

// Every handler that changed the queue ends here, with the row to select or 0 for none. The
// statuses are cleared before RebuildList because ShowRows reads them, and the buttons come last
// because they depend on the rebuilt list's selection.
void CBatchApp::QueueChanged(int nSelection)
{
    // The last run's row texts and how it ended belong to the queue as it was.
    m_arrRowStatus.clear();
    if (!m_runner.IsRunning())
        SetStatus(m_batch.m_nCount == 0 ? std::string() : JobCount(m_batch.m_nCount) + " in the queue.");
    RebuildList(nSelection);
    UpdateMainButtons();
}

void CBatchApp::UpdateMainButtons()
{
    if (!m_pWindow)
        return;
    // During a run all buttons go off except Render, which then stops the run. Otherwise m_batch
    // decides from the selection, apart from Add and Load, which are on whenever nothing runs.
    const bool bRunning = m_runner.IsRunning();
    const SMainButtons b = m_batch.UpdateMainButtons(Selection());
    const struct
    {
        PaneIDT id;
        bool bEnabled;
    } states[] = {
        {kMainAddButton, !bRunning},
        {kMainLoadButton, !bRunning},
        {kMainRemoveButton, !bRunning && b.bRemove},
        {kMainClearButton, !bRunning && b.bClear},
        {kMainEditButton, !bRunning && b.bEdit},
        {kMainUpButton, !bRunning && b.bUp},
        {kMainDownButton, !bRunning && b.bDown},
        {kMainSaveButton, !bRunning && b.bSave},
        {kMainRenderButton, bRunning || b.bRender},
    };
    for (const auto& s : states)
    {
        LPane* pane = m_pWindow->FindRequiredPane(s.id);
        s.bEnabled ? pane->Enable() : pane->Disable();
    }
    m_pWindow->FindRequiredPane(kMainRenderButton)->SetDescriptor(bRunning ? "Stop" : "Render");
}

void CBatchApp::SetStatus(const std::string& text)
{
    if (m_pWindow)
        m_pWindow->FindRequiredPane(kMainStatusText)->SetDescriptor(text);
}

void CBatchApp::Tell(const std::string& text)
{
    AfxMessageBox(text.c_str(), kMessageOKOnly);
}

void CBatchApp::ListenToMessage(MessageT message, void* ioParam)
{
    if (m_bRebuilding)
        return;
    switch (message)
    {
    case kCmdAdd:
        ButtonAdd();
        break;
    case kCmdRemove:
        RemoveCommand();
        break;
    case kCmdClear:
        ClearCommand();
        break;
    case kCmdEdit:
        EditSelected();
        break;
    case kCmdUp:
        MoveSelected(true);
        break;
    case kCmdDown:
        MoveSelected(false);
        break;
    case kCmdSave:
        DoSaveButton();
        break;
    case kCmdLoad:
        DoLoadButton();
        break;
    case kCmdRender:
        DoRender();
        break;
    case kCmdSelection:
        UpdateMainButtons();
        break;
    default:
        break;
    }
}

bool CBatchApp::ObeyCommand(CommandT command, void* ioParam)
{
    switch (command)
    {
    case kCmdAbout:
        AboutCommand(this);
        return true;
    case kCmdNew:
        // Reported as handled although nothing is done, so the command is not passed on to
        // LCommander.
        if (m_runner.IsRunning())
            return true;
        if (m_batch.m_nCount == 0 || GetConfirm(this, true))
            HandleNew();
        return true;
    case kCmdQuit:
        if (AttemptQuit())
            Quit();
        return true;
    default:
        return LCommander::ObeyCommand(command, ioParam);
    }
}

void CBatchApp::FindCommandStatus(CommandT command, SCommandStatus& status)
{
    switch (command)
    {
    case kCmdAbout:
    case kCmdQuit:
        status.bEnabled = true;
        break;
    case kCmdNew:
        status.bEnabled = !m_runner.IsRunning();
        break;
    default:
        LCommander::FindCommandStatus(command, status);
    }
}

std::vector<SNumberedFile> CBatchApp::ExistingStillsOfJob(const std::string& project,
                                                          const std::string& output) const
{
    // A frame taken from the project is the project's own; a project whose range cannot be
    // read renders what LvRender makes of it, and every number counts.
    SProjectFrameRange range{1, INT_MAX};
    if (m_batch.m_bStartFromLPF || m_batch.m_bEndFromLPF)
        ReadProjectFrameRange(project, range);
    // Each end is chosen separately: with a typed first frame of 10 and the last frame from a
    // project that ends at 240, the stills from 10 to 240 are looked for.
    return m_batch.ExistingStills(output, m_batch.m_bStartFromLPF ? range.nFirst : m_batch.m_nStartFrame,
                                  m_batch.m_bEndFromLPF ? range.nLast : m_batch.m_nEndFrame);
}

void CBatchApp::ButtonAdd()
{
    if (m_runner.IsRunning())
        return;
    // Checked before the first dialog, so that nobody answers four of them for a job that cannot
    // be added.
    if (m_batch.m_nCount >= kMaxJobs)
    {
        Tell("The queue is full: it holds at most " + std::to_string(kMaxJobs) + " jobs.");
        return;
    }
    const auto project = ChooseProjectFile();
    if (!project || !GetOutputType(this, m_batch))
        return;
    // Saved right after the type is chosen, so the choice is kept even when a later dialog is
    // cancelled.
    SaveOptions();
    // The type has to be known by now: it gives the extension, and each type but 1 writes numbered
    // stills.
    const auto chosen = ChooseOutputFile(m_strOutputSpec, OutputFormats[m_batch.m_nOutputType].pExtension,
                                         m_batch.m_nOutputType != 1);
    if (!chosen)
        return;
    m_strOutputSpec = *chosen;
    const std::string& output = *chosen;
    if (!GetOptions(this, m_batch, *project))
        return;
    SaveOptions();
    // Asked after the options, because the frame range set there decides which stills would be
    // written over.
    if (!LvAskReplaceNumberedFiles(ExistingStillsOfJob(*project, output)))
        return;
    std::string reason;
    if (!m_batch.ButtonAdd(*project, output, &reason))
    {
        Tell("The job was not added. " + reason);
        return;
    }
    m_bQueueChanged = true;
    QueueChanged(0);
}

void CBatchApp::RemoveCommand()
{
    const int n = Selection();
    // The question stands last in the condition, so it is asked only when there is something to
    // remove and nothing runs.
    if (m_runner.IsRunning() || n == 0 || !GetConfirm(this, false))
        return;
    m_batch.Remove(n);
    m_bQueueChanged = true;
    QueueChanged(0);
}

void CBatchApp::ClearCommand()
{
    if (m_runner.IsRunning() || m_batch.m_nCount == 0 || !GetConfirm(this, true))
        return;
    m_batch.Clear();
    m_bQueueChanged = true;
    QueueChanged(0);
}

void CBatchApp::EditSelected()
{
    const int n = Selection();
    if (m_runner.IsRunning() || n == 0)
        return;
    std::string text = m_batch.m_cmdList[size_t(n - 1)];
    // Left only by Cancel or by a text that m_batch accepts; a refused text is offered again for
    // correction.
    for (;;)
    {
        const auto edited = EditCommand(this, text);
        if (!edited)
        {
            // Nothing changed: the last run's row texts stay.
            RebuildList(n);
            return;
        }
        std::string reason;
        if (m_batch.Edit(n, *edited, &reason))
            break;
        // Nothing typed is lost: the window comes back with the text and the reason.
        Tell("This is not a job LvRenderBatch can run: " + reason + ".");
        text = *edited;
    }
    m_bQueueChanged = true;
    QueueChanged(n);
}

void CBatchApp::MoveSelected(bool bUp)
{
    const int n = Selection();
    if (m_runner.IsRunning() || n == 0)
        return;
    const int moved = bUp ? m_batch.Up(n) : m_batch.Down(n);
    // At the top or bottom Up and Down return n itself, which is no change. The old value is kept
    // in the expression so that such a move does not hide earlier unsaved changes.
    m_bQueueChanged = m_bQueueChanged || moved != n;
    QueueChanged(moved);
}

bool CBatchApp::DoSaveButton()
{
    if (m_runner.IsRunning() || m_batch.m_nCount == 0)
        return false;
    return SaveQueue();
}

// Has no check for a running job, unlike DoSaveButton, because AskSaveQueue also saves during a
// run when the user quits. False after Cancel or an error, which AskSaveQueue's callers take as a
// reason not to go on.
bool CBatchApp::SaveQueue()
{
    const auto path = ChooseQueueFileToSave(m_strSaveSpec);
    if (!path)
        return false;
    std::filesystem::path renderer = m_renderer;
    if (renderer.empty())
    {
        // Without a renderer at hand the file still names the one an install has beside us.
        std::filesystem::path exe;
        if (UCurrentProcess::GetFSSpec(exe) == 0)
            renderer = exe.parent_path() / "LvRender";
    }
    std::string saved, error;
    if (!m_batch.DoSaveButton(*path, renderer.string(), saved, error))
    {
        Tell("The queue could not be saved: " + error);
        return false;
    }
    // The name written can differ from the one chosen, since the extension may have been added, so
    // saved is remembered and not *path.
    m_strSaveSpec = saved;
    m_strQueueFile = saved;
    m_bQueueChanged = false;
    return true;
}

void CBatchApp::DoLoadButton()
{
    if (m_runner.IsRunning())
        return;
    // The loaded file replaces the queue: jobs added since the last save would be gone.
    if (!AskSaveQueue(false))
        return;
    const auto path = ChooseQueueFileToLoad();
    if (!path)
        return;
    const SLoadResult result = m_batch.DoLoadButton(*path);
    // After a failed read m_batch still holds the old queue, so the changed flag and the file name
    // must stay as they were.
    if (!result.bRead)
    {
        Tell("The queue file could not be read: " + result.strError);
        return;
    }
    m_bQueueChanged = false;
    m_strQueueFile = *path;
    QueueChanged(0);
    // Must follow QueueChanged, which clears the row statuses and writes its own count into the
    // status line.
    SetStatus(JobCount(m_batch.m_nCount) + " loaded from " +
              std::filesystem::path(*path).filename().string() + ".");
    if (!result.arrRefused.empty())
    {
        std::string text = "These lines of the file were not loaded:";
        for (const std::string& line : result.arrRefused)
            text += "\r" + line;
        Tell(text);
    }
}

void CBatchApp::DoRender()
{
    if (m_runner.IsRunning())
    {
        m_runner.Stop();
        return;
    }
    if (m_batch.m_nCount == 0)
        return;
    // m_cmdList has a fixed size of kMaxJobs, and only the first m_nCount slots hold jobs: a queue
    // of 3 hands over slots 0 to 2.
    m_runner.Start({m_batch.m_cmdList.begin(), m_batch.m_cmdList.begin() + m_batch.m_nCount});
}

void CBatchApp::RunnerChanged()
{
    m_arrRowStatus = m_runner.RowTexts();
    ShowRows();
    const bool bRunning = m_runner.IsRunning();
    SetStatus(bRunning ? m_runner.JobText() : m_runner.Summary());
    // The runner reports every change, but the buttons depend only on whether it runs, so they are
    // updated just when that flips.
    if (bRunning != m_bWasRunning)
    {
        m_bWasRunning = bRunning;
        UpdateMainButtons();
    }
}

// True when the program may quit. The run is stopped only after both questions are answered, so a
// Cancel at either one leaves the current job going, and the release on return lets the queue
// continue.
bool CBatchApp::AttemptQuit()
{
    if (!m_runner.IsRunning())
        return AskSaveQueue(true);
    // A job that ends while the user reads the questions would start the next one behind them.
    m_runner.Hold();
    struct StRelease
    {
        CBatchRunner& runner;
        ~StRelease() { runner.Release(); }
    } release{m_runner};
    if (!AskStopRender(this) || !AskSaveQueue(true))
        return false;
    // Stopped before the hold ends, so the next job never starts.
    m_runner.Stop();
    return true;
}

// True means the caller may go on. An empty queue asks nothing even when it was changed, and
// choosing Save but then cancelling the file dialog counts as a refusal.
bool CBatchApp::AskSaveQueue(bool bQuitting)
{
    if (!m_bQueueChanged || m_batch.m_nCount == 0)
        return true;
    const std::string name = m_strQueueFile.empty()
                                 ? std::string("Untitled Queue")
                                 : std::filesystem::path(m_strQueueFile).filename().string();
    switch (LvAskSaveChanges(name, "LvRenderBatch", bQuitting))
    {
    case kSaveChangesSave:
        // The queue cannot change while a job runs, so it can be saved under it.
        return SaveQueue();
    case kSaveChangesDontSave:
        return true;
    default:
        return false;
    }
}

void CBatchApp::Quit()
{
    // After AttemptQuit the run has already been told to stop, but QuitOnSignal comes here without
    // it.
    if (m_runner.IsRunning())
        m_runner.Stop();
    if (m_onQuit)
        m_onQuit();
    else
        // Not quit(): that asks every window to close, and closing the main window asks Quit
        // again, which would put the question a second time or refuse the quit.
        QCoreApplication::exit(m_nExitStatus);
}

std::string CBatchApp::DefaultOptionsPath()
{
    std::string folder;
    // An empty path is the answer when there is no preferences folder; LoadOptions and SaveOptions
    // then do nothing.
    if (!FindFolder(LvFolder::kPreferences, folder, true))
        return {};
    return folder + "/LvRenderBatch Options";
}

void CBatchApp::LoadOptions()
{
    std::error_code ec;
    // A missing file is the normal first start and passes without a message. The error_code form
    // of exists keeps a file system error from throwing.
    if (m_strOptionsPath.empty() || !std::filesystem::exists(m_strOptionsPath, ec))
        return;
    // A few hundred bytes; the cap keeps a wrong file in its place from being read whole.
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadSmallFile(m_strOptionsPath, 64 * 1024, bytes, error))
    {
        std::fprintf(stderr, "LvRenderBatch: the kept options were not read: %s\n", error.c_str());
        return;
    }
    m_batch.ReadOptionsText(std::string(bytes.begin(), bytes.end()));
}

void CBatchApp::SaveOptions()
{
    if (m_strOptionsPath.empty())
        return;
    const std::string text = m_batch.OptionsText();
    std::string error;
    // Losing the options costs the user a few clicks at the next start: said, never asked about.
    if (!SaveFileIfChanged(m_strOptionsPath, text.data(), text.size(), &error))
        std::fprintf(stderr, "LvRenderBatch: the options could not be kept in %s: %s\n",
                     m_strOptionsPath.c_str(), error.c_str());
}

std::string CBatchApp::DefaultRecoveryPath()
{
    std::string folder;
    if (!FindFolder(LvFolder::kPreferences, folder, true))
        return {};
    return folder + "/LvRenderBatch Recovery.lrb";
}

// Ends the program without any question. A changed queue that is not empty goes to the recovery
// file first, where OfferRecovery finds it at the next start.
void CBatchApp::QuitOnSignal()
{
    if (m_bQueueChanged && m_batch.m_nCount > 0 && !m_strRecoveryPath.empty())
    {
        std::string saved, error;
        if (!m_batch.DoSaveButton(m_strRecoveryPath, m_renderer.string(), saved, error))
        {
            std::fprintf(stderr, "LvRenderBatch: the unsaved queue could not be kept in %s: %s\n",
                         m_strRecoveryPath.c_str(), error.c_str());
            // Quitting goes on all the same; main returns this status once the event loop has
            // ended with the value Quit passes.
            m_nExitStatus = 1;
        }
    }
    Quit();
}

void CBatchApp::OfferRecovery()
{
    std::error_code ec;
    // Only a file this program kept can hold a queue: a folder or anything else under the name
    // would be offered and then fail to load.
    if (m_strRecoveryPath.empty() ||
        std::filesystem::symlink_status(m_strRecoveryPath, ec).type() != std::filesystem::file_type::regular)
        return;
    const std::string question = "LvRenderBatch was stopped while its queue held changes that were not saved."
                                 "\r\rRestore that queue?";
    if (AfxMessageBox(question.c_str(), 1) != kDialogOK)
    {
        // Declining discards the kept queue for good, so the question does not come back at the
        // next start.
        std::filesystem::remove(m_strRecoveryPath, ec);
        return;
    }
    const SLoadResult result = m_batch.DoLoadButton(m_strRecoveryPath);
    if (!result.bRead)
    {
        // The file stays: it may be readable once the cause is gone.
        Tell("The unsaved queue could not be restored from \"" + m_strRecoveryPath +
             "\": " + result.strError);
        return;
    }
    // Restored work is still unsaved work.
    m_bQueueChanged = m_batch.m_nCount > 0;
    // m_strQueueFile stays empty after HandleNew, so a later save question speaks of "Untitled
    // Queue" and not of the recovery file.
    QueueChanged(0);
    if (!result.arrRefused.empty())
    {
        std::string text = "These lines of the unsaved queue were not restored:";
        for (const std::string& line : result.arrRefused)
            text += "\r" + line;
        Tell(text);
    }
    // Only now: a stop while the lines above are shown ends the program with the file still kept.
    std::filesystem::remove(m_strRecoveryPath, ec);
}
