/*
 * Runs queue entries one after another as child processes and turns their error output and exit
 * codes into row texts and a summary. Start leads to StartJob; from there Qt signals drive
 * everything: ReadErrors cuts the output into lines for TakeErrorLine, and JobEnded either calls
 * NextJob or ends the run through Finish. m_nJob is the index of the current row and moves on only
 * in NextJob. Stop and Hold mostly set state that is looked at when a job ends, so they take
 * effect between event loop turns.
 */
#include "CBatchRunner.h"

#include "BatchEntry.h"
#include "RenderStartUp.h"

#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <utility>

namespace
{

constexpr const char* kRenderer = "LvRender: ";
// Finish compares its argument with these two texts to choose the summary, so they act as markers
// as well as words.
const std::string kStoppedByUser = "stopped";
const std::string kStoppedInJob = "stopped in the job";

// Whatever else ended the job, LvRender's own last line says why: it alone knows what it found
// at a path it refused (a folder, a FIFO, a device), which a guess from here cannot tell.
std::string StatusText(int nExitCode, const std::string& strLastError)
{
    switch (nExitCode)
    {
    case kExitRendered:
        return "rendered";
    case kExitCancelled:
        return "cancelled";
    default:
        // The exit status is shown only when the job left no error line to quote.
        return "failed: " +
               (strLastError.empty() ? "exit status " + std::to_string(nExitCode) : strLastError);
    }
}

// What a job ended by Stop did: the frames before the stop are on disk, the rest are not.
std::string StoppedText(int nLastFrame)
{
    return nLastFrame > 0 ? "stopped at frame " + std::to_string(nLastFrame)
                          : "stopped before its first frame";
}

} // namespace

CBatchRunner::CBatchRunner(std::filesystem::path renderer) : m_renderer(std::move(renderer)) {}

CBatchRunner::~CBatchRunner()
{
    if (m_pProcess && m_pProcess->state() != QProcess::NotRunning)
    {
        // Disconnecting comes first: waitForFinished can deliver the finished signal, and JobEnded
        // would then release the process being waited on and perhaps start another job.
        m_pProcess->disconnect();
        m_pProcess->terminate();
        // The job gets ten seconds to end after its frame before it is killed.
        if (!m_pProcess->waitForFinished(10000))
        {
            m_pProcess->kill();
            m_pProcess->waitForFinished(2000);
        }
    }
}

bool CBatchRunner::Start(std::vector<std::string> arrEntries)
{
    if (m_bRunning)
        return false;
    // All state of the previous run is reset except m_nHolds, which belongs to the callers that
    // still owe a Release.
    m_arrEntries = std::move(arrEntries);
    m_arrRows.assign(m_arrEntries.size(), "waiting");
    m_strSummary.clear();
    m_nJob = 0;
    m_bStopRequested = false;
    m_bNextHeld = false;
    m_bRunning = true;
    // StartJob reads m_arrEntries[0], so an empty queue must finish before it.
    if (m_arrEntries.empty())
    {
        Finish({});
        return true;
    }
    StartJob();
    return true;
}

void CBatchRunner::Stop()
{
    if (!m_bRunning)
        return;
    // JobEnded reads this flag later to tell a requested stop from a cancel or crash of the job's
    // own.
    m_bStopRequested = true;
    if (m_bNextHeld)
    {
        // Between two jobs: nothing runs that could be told.
        m_bNextHeld = false;
        // m_nJob still points at the job that ended, so with index 1 of 5 entries the summary says
        // "Stopped after job 2 of 5."
        Finish(kStoppedByUser);
        return;
    }
    // LvRender takes SIGTERM as the user's cancel: it ends after the frame it is drawing.
    if (m_pProcess && m_pProcess->state() != QProcess::NotRunning)
        m_pProcess->terminate();
}

void CBatchRunner::Hold()
{
    ++m_nHolds;
}

void CBatchRunner::Release()
{
    // The order matters: a Release without a Hold returns before the decrement, and of two nested
    // holds the first Release only lowers the count to 1. The next job starts only if one was left
    // waiting.
    if (m_nHolds == 0 || --m_nHolds > 0 || !m_bNextHeld)
        return;
    m_bNextHeld = false;
    NextJob();
}

std::string CBatchRunner::JobText() const
{
    if (!m_bRunning)
        return {};
    return "Job " + std::to_string(m_nJob + 1) + " of " + std::to_string(m_arrEntries.size());
}

void CBatchRunner::StartJob()
{
    std::string reason;
    // The entry is split into words again here, and these words become the process arguments
    // directly.
    const auto args = EntryArguments(m_arrEntries[m_nJob], &reason);
    if (m_renderer.empty() || !args)
    {
        m_arrRows[m_nJob] = "could not start";
        Finish("could not start: " +
               (m_renderer.empty() ? std::string("no LvRender was found beside this program") : reason));
        return;
    }
    m_strPartial.clear();
    m_strLastError.clear();
    m_nLastFrame = 0;
    m_pProcess = std::make_unique<QProcess>();
    m_pProcess->setProgram(QString::fromStdString(m_renderer.string()));
    QStringList list;
    for (const std::string& a : *args)
        list << QString::fromStdString(a);
    m_pProcess->setArguments(list);
    // Progress and errors are read from standard error only; standard output is discarded.
    m_pProcess->setStandardOutputFile(QProcess::nullDevice());
    QProcess* process = m_pProcess.get();
    QObject::connect(process, &QProcess::readyReadStandardError, [this] { ReadErrors(); });
    QObject::connect(process, &QProcess::finished, [this](int nExitCode, QProcess::ExitStatus status) {
        JobEnded(nExitCode, status == QProcess::CrashExit);
    });
    QObject::connect(process, &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
        // QProcess sends no finished signal when the program fails to start, so that case ends the
        // run here. A crash also raises an error but does reach JobEnded.
        if (error != QProcess::FailedToStart)
            return;
        m_arrRows[m_nJob] = "could not start";
        Finish("could not start: " + m_pProcess->errorString().toStdString());
    });
    // The row is set before start(), so that a failure to start can overwrite it and not the
    // reverse.
    m_arrRows[m_nJob] = "rendering";
    Changed();
    m_pProcess->start();
}

void CBatchRunner::ReadErrors()
{
    // Output arrives in arbitrary pieces. After "Frame 1 of 9\rFra" one line is handed on and
    // "Fra" waits for the rest.
    m_strPartial += m_pProcess->readAllStandardError().toStdString();
    std::size_t end;
    // A progress line rewritten in place ends in CR; one of its own ends in LF.
    while ((end = m_strPartial.find_first_of("\r\n")) != std::string::npos)
    {
        TakeErrorLine(m_strPartial.substr(0, end));
        m_strPartial.erase(0, end + 1);
    }
}

void CBatchRunner::TakeErrorLine(std::string line)
{
    int nFrame = 0, nTotal = 0;
    // Both numbers must be read. A progress line updates the row but never m_strLastError, so it
    // cannot become the failure text.
    if (std::sscanf(line.c_str(), "Frame %d of %d", &nFrame, &nTotal) == 2)
    {
        m_nLastFrame = nFrame;
        m_arrRows[m_nJob] = "Frame " + std::to_string(nFrame) + " of " + std::to_string(nTotal);
        Changed();
        return;
    }
    if (line.rfind(kRenderer, 0) == 0)
        line.erase(0, std::char_traits<char>::length(kRenderer));
    // Blank lines, such as the empty one between CR and LF, must not replace the last real
    // message.
    if (line.find_first_not_of(" \t") != std::string::npos)
        m_strLastError = line;
}

void CBatchRunner::JobEnded(int nExitCode, bool bCrashed)
{
    // Output still buffered at the end is read now, and a last line without a line ending is taken
    // too, because the status text below depends on it.
    ReadErrors();
    if (!m_strPartial.empty())
        TakeErrorLine(std::exchange(m_strPartial, {}));
    // LvRender ends a stop request as a cancel; one that dies of it was stopped all the same.
    const bool bStopped = m_bStopRequested && (bCrashed || nExitCode == kExitCancelled);
    // A job that rendered to its end despite a stop request is not counted as stopped: it gets
    // "rendered", and the later test of m_bStopRequested ends the run.
    if (bStopped)
        m_arrRows[m_nJob] = StoppedText(m_nLastFrame);
    else if (bCrashed)
        m_arrRows[m_nJob] = "failed: the renderer crashed";
    else
        m_arrRows[m_nJob] = StatusText(nExitCode, m_strLastError);
    // This runs inside the process's own finished signal, so deleting it at once would destroy the
    // sender. Releasing it also leaves m_pProcess empty for the next job.
    m_pProcess.release()->deleteLater();
    if (bStopped)
    {
        Finish(kStoppedInJob);
        return;
    }
    if (bCrashed || nExitCode != kExitRendered)
    {
        Finish(m_arrRows[m_nJob]);
        return;
    }
    if (m_bStopRequested)
    {
        Finish(kStoppedByUser);
        return;
    }
    if (m_nJob + 1 == m_arrEntries.size())
    {
        Finish({});
        return;
    }
    NextJob();
}

void CBatchRunner::NextJob()
{
    // m_nJob is not advanced while held; Release calls this method again to do that.
    if (m_nHolds > 0)
    {
        m_bNextHeld = true;
        Changed();
        return;
    }
    ++m_nJob;
    StartJob();
}

void CBatchRunner::Finish(const std::string& strStoppedBy)
{
    // A process is still owned here only when it failed to start; JobEnded has released it on the
    // other paths.
    if (m_pProcess)
    {
        m_pProcess->disconnect();
        m_pProcess.release()->deleteLater();
    }
    const std::string n = std::to_string(m_arrEntries.size());
    if (strStoppedBy.empty())
        m_strSummary =
            m_arrEntries.size() == 1 ? std::string("The job was rendered.") : "All " + n + " jobs rendered.";
    else if (strStoppedBy == kStoppedByUser)
        m_strSummary = "Stopped after job " + std::to_string(m_nJob + 1) + " of " + n + ".";
    else if (strStoppedBy == kStoppedInJob)
        m_strSummary = "Job " + std::to_string(m_nJob + 1) + " of " + n + " was " + m_arrRows[m_nJob] + ".";
    else
        m_strSummary = "Job " + std::to_string(m_nJob + 1) + " of " + n + " stopped the run: " + strStoppedBy;
    // The flag is cleared and the summary set before the handler is called, so the handler sees a
    // finished run.
    m_bRunning = false;
    Changed();
}

void CBatchRunner::Changed()
{
    if (m_onChange)
        m_onChange();
}
