// Runs the queue: one LvRender per job, in turn, each started with the argument vector of its
// entry (never through a shell), while the event loop goes on so the window stays live. The
// run stops at the first job that does not render; Stop asks the running LvRender to end
// after its current frame. While the run is held, the running job goes on but the next one
// waits for the hold to end.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QProcess;

class CBatchRunner
{
public:
    // strRenderer empty: there is no renderer, and every run stops at its first job.
    explicit CBatchRunner(std::filesystem::path renderer);
    // A job still running is stopped and waited for.
    ~CBatchRunner();
    CBatchRunner(const CBatchRunner&) = delete;
    CBatchRunner& operator=(const CBatchRunner&) = delete;

    // Starts running the entries; false when a run is going on already.
    bool Start(std::vector<std::string> arrEntries);
    // Sends SIGTERM to the running job; no further job starts.
    void Stop();
    bool IsRunning() const { return m_bRunning; }
    // Held, a job that ends starts no next one until the hold is released (then it does,
    // unless Stop came in between). Holds nest.
    void Hold();
    void Release();

    // "Job i of n" while running.
    std::string JobText() const;
    // One text per entry: "waiting", "rendering", "Frame n of N", "rendered", "cancelled",
    // "stopped at frame n" (or "stopped before its first frame") after Stop, "failed: <the
    // renderer's last error line>" (a path it refused included), "could not start".
    const std::vector<std::string>& RowTexts() const { return m_arrRows; }
    // After a run: what became of it, naming the job that stopped it and why.
    const std::string& Summary() const { return m_strSummary; }

    // Called whenever a row, the job or the running state changes.
    void SetChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }

private:
    void StartJob();
    void NextJob();
    void JobEnded(int nExitCode, bool bCrashed);
    void ReadErrors();
    void TakeErrorLine(std::string line);
    void Finish(const std::string& strStoppedBy);
    void Changed();

    std::filesystem::path m_renderer;
    std::vector<std::string> m_arrEntries;
    std::vector<std::string> m_arrRows;
    std::unique_ptr<QProcess> m_pProcess;
    std::string m_strPartial;
    std::string m_strLastError;
    std::string m_strSummary;
    std::function<void()> m_onChange;
    std::size_t m_nJob = 0;
    int m_nLastFrame = 0; // the last frame the running job reported
    int m_nHolds = 0;
    bool m_bRunning = false;
    bool m_bStopRequested = false;
    bool m_bNextHeld = false; // a job ended while held; the next one waits
};
