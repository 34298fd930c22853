// LvRenderBatch's application: the queue and its runner, the main window, and the handling
// of every command of the window and the menu.
#pragma once

#include "CBatchRunner.h"
#include "CRenderBatch.h"
#include "LCommander.h"
#include "LListener.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBatchMainWindow;
class LListBox;

class CBatchApp : public LCommander, public LListener
{
public:
    // renderer: the LvRender each job starts (FindRenderProgram); empty when there is none.
    explicit CBatchApp(std::filesystem::path renderer);
    ~CBatchApp() override;

    // Shows the main window (building it the first time) and empties the queue.
    void HandleNew();

    // The queue is the user's work: Quit asks before dropping changes that were never saved,
    // and before stopping a render that runs. The running job goes on while it asks; no next
    // one starts until the answer. False when the user chose Cancel or the save did not
    // happen.
    bool AttemptQuit();
    // SIGTERM, SIGINT or SIGHUP: no one is there to ask, so unsaved changes go to the recovery file.
    void QuitOnSignal();
    // At start: a queue left in the recovery file by a stop signal is offered back.
    void OfferRecovery();
    // The options of the next job are kept in this file from one run to the next (empty: not
    // kept); the program sets it to DefaultOptionsPath, in the preferences folder.
    std::string m_strOptionsPath;
    static std::string DefaultOptionsPath();
    // Takes the options kept in the file; a missing file leaves them as they are.
    void LoadOptions();
    // Where a queue stopped by a signal is kept: beside the preferences.
    static std::string DefaultRecoveryPath();
    std::string m_strRecoveryPath = DefaultRecoveryPath();
    // What quitting does once allowed; the program's event loop ends when nobody set it.
    void SetQuitHandler(std::function<void()> handler) { m_onQuit = std::move(handler); }
    // What the program ends with: 1 once a stop signal could not keep an unsaved queue, so a
    // session or script that stopped it learns that work was lost; 0 otherwise.
    int ExitStatus() const { return m_nExitStatus; }
    bool IsQueueChanged() const { return m_bQueueChanged; }

    bool ObeyCommand(CommandT command, void* ioParam) override;
    void FindCommandStatus(CommandT command, SCommandStatus& status) override;
    void ListenToMessage(MessageT message, void* ioParam) override;

    CRenderBatch& Batch() { return m_batch; }
    const CBatchRunner& Runner() const { return m_runner; }
    CBatchMainWindow* MainWindow() const { return m_pWindow.get(); }

    // The queue commands.
    void ButtonAdd();
    // The stills the job being added would write over, in its range.
    std::vector<SNumberedFile> ExistingStillsOfJob(const std::string& project,
                                                   const std::string& output) const;
    void RemoveCommand();
    void ClearCommand();
    void EditSelected();
    void MoveSelected(bool bUp);
    // False when nothing was saved (chooser cancelled or the file could not be written).
    bool DoSaveButton();
    void DoLoadButton();
    // Starts the queue, or stops the running job.
    void DoRender();

private:
    int m_nExitStatus = 0;
    LListBox* List() const;
    int Selection() const;
    void RebuildList(int nSelection);
    void ShowRows();
    void UpdateMainButtons();
    void QueueChanged(int nSelection);
    void SetStatus(const std::string& text);
    void RunnerChanged();
    void Tell(const std::string& text);
    bool SaveQueue();
    // The options as they now are into the options file.
    void SaveOptions();
    // The save question for a changed queue that is about to go: at quit, or replaced by a load.
    bool AskSaveQueue(bool bQuitting);
    void Quit();

    CRenderBatch m_batch;
    std::filesystem::path m_renderer;
    CBatchRunner m_runner;
    std::unique_ptr<CBatchMainWindow> m_pWindow;
    std::vector<std::string> m_arrRowStatus; // of the last run, until the queue changes
    std::string m_strOutputSpec;             // the last output chosen
    std::string m_strSaveSpec;               // the last queue file saved
    std::string m_strQueueFile;              // the file the queue was loaded from or saved to
    bool m_bRebuilding = false;
    bool m_bWasRunning = false;
    bool m_bQueueChanged = false; // edited since it was new, loaded or saved
    std::function<void()> m_onQuit;
};
