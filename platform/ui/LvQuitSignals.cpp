#include "LvQuitSignals.h"

#include "LCommander.h"
#include "UEventLoop.h"

#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
int gSignalFds[2] = {-1, -1};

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
    // user's work: it quits as a stop does.
    for (const int signal : kQuitSignals)
        sigaction(signal, &action, nullptr);
}

void LvRemoveQuitSignals()
{
    if (!gWatch)
        return;
    for (const int signal : kQuitSignals)
        std::signal(signal, SIG_DFL);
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
