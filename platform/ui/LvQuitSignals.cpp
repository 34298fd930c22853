#include "LvQuitSignals.h"

#include "LCommander.h"
#include "UEventLoop.h"

#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstddef>
#include <iterator>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
int gSignalFds[2] = {-1, -1};
// What each signal did before the program took it, put back when it lets go.
struct sigaction gOldActions[std::size(kQuitSignals)];

struct SQuitWatch
{
    std::function<void()> onQuit;
    std::unique_ptr<QSocketNotifier> notifier;
};
std::unique_ptr<SQuitWatch> gWatch;
bool gQuitAtOnce = false;

// Only async-signal-safe work here: one byte into the pipe.
void OnQuitSignal(int)
{
    const char byte = 'q';
    [[maybe_unused]] const ssize_t n = write(gSignalFds[1], &byte, 1);
}

void RunQuitWhenIdle()
{
    if (!gWatch)
        return;
    // Events run inside long work (a render, a library load); the quit waits for its end.
    if (LCommander::AreCommandsBlocked())
    {
        QTimer::singleShot(100, [] { RunQuitWhenIdle(); });
        return;
    }
    if (gQuitAtOnce)
    {
        std::fflush(nullptr);
        _exit(0);
    }
    LvGuardEvent([] { gWatch->onQuit(); });
}
} // namespace

void LvInstallQuitSignals(std::function<void()> onQuit)
{
    LvRemoveQuitSignals();
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalFds) != 0)
        return;
    gWatch = std::make_unique<SQuitWatch>();
    gWatch->onQuit = std::move(onQuit);
    gWatch->notifier = std::make_unique<QSocketNotifier>(gSignalFds[0], QSocketNotifier::Read);
    QObject::connect(gWatch->notifier.get(), &QSocketNotifier::activated, [] {
        char buffer[16];
        [[maybe_unused]] const ssize_t n = read(gSignalFds[0], buffer, sizeof buffer);
        RunQuitWhenIdle();
    });
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // The terminal the program was started from closing (SIGHUP) is no reason to lose the
    // user's work: it quits as a stop does. Started with hang-ups ignored (nohup), the program
    // was asked to outlive its terminal, and so it does.
    for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
    {
        sigaction(kQuitSignals[i], nullptr, &gOldActions[i]);
        if (kQuitSignals[i] == SIGHUP && gOldActions[i].sa_handler == SIG_IGN)
            continue;
        sigaction(kQuitSignals[i], &action, nullptr);
    }
}

void LvRemoveQuitSignals()
{
    if (!gWatch)
        return;
    for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
        sigaction(kQuitSignals[i], &gOldActions[i], nullptr);
    gWatch.reset();
    close(gSignalFds[0]);
    close(gSignalFds[1]);
    gSignalFds[0] = gSignalFds[1] = -1;
}

void LvSetQuitAtOnce(bool bAtOnce)
{
    gQuitAtOnce = bAtOnce;
}

StQuitAtOnce::StQuitAtOnce(bool bAtOnce) : m_bWas(gQuitAtOnce)
{
    gQuitAtOnce = gQuitAtOnce || bAtOnce;
}

StQuitAtOnce::~StQuitAtOnce()
{
    gQuitAtOnce = m_bWas;
}
