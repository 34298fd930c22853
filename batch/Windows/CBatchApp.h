// LvRenderBatch's application: the queue and its runner, the main window, and the handling
// of every command of the window and the menu.
#pragma once

#include "CBatchRunner.h"
#include "CRenderBatch.h"
#include "LCommander.h"
#include "LListener.h"

#include <filesystem>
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

    bool ObeyCommand(CommandT command, void* ioParam) override;
    void FindCommandStatus(CommandT command, SCommandStatus& status) override;
    void ListenToMessage(MessageT message, void* ioParam) override;

    CRenderBatch& Batch() { return m_batch; }
    const CBatchRunner& Runner() const { return m_runner; }
    CBatchMainWindow* MainWindow() const { return m_pWindow.get(); }

    // The queue commands.
    void ButtonAdd();
    void RemoveCommand();
    void ClearCommand();
    void EditSelected();
    void MoveSelected(bool bUp);
    void DoSaveButton();
    void DoLoadButton();
    // Starts the queue, or stops the running job.
    void DoRender();

private:
    LListBox* List() const;
    int Selection() const;
    void RebuildList(int nSelection);
    void ShowRows();
    void UpdateMainButtons();
    void QueueChanged(int nSelection);
    void SetStatus(const std::string& text);
    void RunnerChanged();
    void Tell(const std::string& text);

    CRenderBatch m_batch;
    std::filesystem::path m_renderer;
    CBatchRunner m_runner;
    std::unique_ptr<CBatchMainWindow> m_pWindow;
    std::vector<std::string> m_arrRowStatus; // of the last run, until the queue changes
    std::string m_strOutputSpec;              // the last output chosen
    std::string m_strSaveSpec;                // the last queue file saved
    bool m_bRebuilding = false;
    bool m_bWasRunning = false;
};
