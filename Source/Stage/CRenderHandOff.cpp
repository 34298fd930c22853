/*
 * Starts a child process with its standard input and output on the null device, reads its standard
 * error as it arrives, and turns each line either into a position of the progress bar or into
 * stored error text. Run waits in a local event loop that is left when the process finishes or
 * fails to start; cancelling only requests termination, so the loop goes on until the process has
 * gone. Describe then puts the returned outcome into words.
 */
#include "CRenderHandOff.h"

#include <QEventLoop>
#include <QProcess>
#include <QProgressDialog>
#include <QStringList>

#include <algorithm>

#include <cstdio>

namespace
{
// Enough of LvRender's complaints to explain a failure; a run that writes endlessly keeps
// only its last part.
constexpr size_t kMaxErrorText = 16 * 1024;

// Cuts from the front, so the newest text survives: 16,400 bytes lose their first 16 and keep
// 16,384.
void KeepTail(std::string& text)
{
    if (text.size() > kMaxErrorText)
        text.erase(0, text.size() - kMaxErrorText);
}
} // namespace

std::function<void(QProgressDialog&)>& CRenderHandOff::ShownHook()
{
    static std::function<void(QProgressDialog&)> hook;
    return hook;
}

bool CRenderHandOff::ParseProgress(const std::string& line, int& done, int& total)
{
    int d = 0, t = 0;
    char rest = 0;
    // The %c may go unmatched: "Frame 3 of 10" converts two values and passes, "Frame 3" converts
    // one and fails. done and total are written only on success.
    if (std::sscanf(line.c_str(), "Frame %d of %d%c", &d, &t, &rest) < 2)
        return false;
    done = d;
    total = t;
    return true;
}

CRenderHandOff::SOutcome CRenderHandOff::Run(const std::filesystem::path& program,
                                             const std::vector<std::string>& arguments, int frames,
                                             QWidget* parent)
{
    SOutcome outcome;
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);

    QProcess process;
    process.setProgram(QString::fromStdString(program.string()));
    process.setArguments(list);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());

    QProgressDialog progress(QStringLiteral("Rendering with LvRender..."), QStringLiteral("Cancel"), 0,
                             std::max(1, frames), parent);
    progress.setWindowTitle(QStringLiteral("LvRender"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    progress.setMinimumWidth(420);

    // A read can end in the middle of a line, so the unfinished part waits here for the next read.
    // A "\r\n" pair yields an empty line, which is skipped.
    std::string pending;
    const auto readErrors = [&] {
        pending += process.readAllStandardError().toStdString();
        size_t end;
        while ((end = pending.find_first_of("\r\n")) != std::string::npos)
        {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.empty())
                continue;
            int done = 0, total = 0;
            if (ParseProgress(line, done, total))
            {
                // A total of 0 would make the range 0 to 0, which Qt shows as a busy bar without a
                // position.
                progress.setMaximum(std::max(1, total));
                progress.setValue(std::min(done, std::max(1, total)));
                progress.setLabelText(QString::fromStdString(line));
            }
            else
            {
                outcome.strErrors += line + "\n";
                KeepTail(outcome.strErrors);
            }
        }
    };

    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop, readErrors);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // finished is not emitted for a process that never started, so this case must leave the loop
    // itself; a crash still ends with finished.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        outcome.bCancelled = true;
        progress.setLabelText(QStringLiteral("Stopping after the current frame..."));
        progress.setCancelButton(nullptr);
        process.terminate();
    });

    process.start();
    if (!process.waitForStarted())
    {
        outcome.strErrors = process.errorString().toStdString();
        return outcome;
    }
    outcome.bStarted = true;
    progress.setValue(0);
    progress.show();
    if (ShownHook())
        ShownHook()(progress);
    // If the process has already ended, its quit came before the loop ran and had no effect, so
    // exec would wait for a signal that never comes.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    process.waitForFinished(-1);
    // Picks up what arrived after the last notification; a last line without a line end is still
    // in pending.
    readErrors();
    if (!pending.empty())
        outcome.strErrors += pending + "\n";
    outcome.bCrashed = process.exitStatus() == QProcess::CrashExit;
    // An exit code means nothing after a crash, so -1 is stored instead.
    outcome.nExitStatus = outcome.bCrashed ? -1 : process.exitCode();
    return outcome;
}

std::string CRenderHandOff::Describe(const SOutcome& outcome)
{
    const std::string details = outcome.strErrors.empty() ? std::string() : "\n\n" + outcome.strErrors;
    // The start and crash tests come before the switch, because both outcomes hold status -1 and
    // would otherwise reach the default text.
    if (!outcome.bStarted)
        return "LvRender could not be started." + details;
    if (outcome.bCrashed)
        return "LvRender stopped unexpectedly." + details;
    switch (outcome.nExitStatus)
    {
    case 0:
        return {};
    case 1:
        return "The render was cancelled; the frames written so far were kept.";
    case 2:
        return "LvRender could not finish the render." + details;
    case 3:
        return "LvRender could not find the project or the output folder." + details;
    default:
        return "LvRender ended with status " + std::to_string(outcome.nExitStatus) + "." + details;
    }
}
