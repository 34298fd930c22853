// The quit signals' handlers: what each signal does while they are installed and after, as the
// kernel has it, for a start with hang-ups ignored (as nohup starts a program) and without.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "LvQuitSignals.h"
#include "support_qt.h"

namespace
{
using Handler = void (*)(int);

Handler HandlerOf(int signal)
{
    struct sigaction now = {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

// Puts back what the test changed, however it ends.
struct StSignalKept
{
    explicit StSignalKept(int signal) : nSignal(signal) { sigaction(signal, nullptr, &old); }
    ~StSignalKept()
    {
        LvRemoveQuitSignals();
        sigaction(nSignal, &old, nullptr);
    }
    int nSignal;
    struct sigaction old = {};
};
} // namespace

TEST(QuitSignals, AHangUpIgnoredAtStartStaysIgnoredAndTheOthersQuit)
{
    const StSignalKept hangUp(SIGHUP);
    const StSignalKept stop(SIGTERM);
    const StSignalKept interrupt(SIGINT);
    struct SCase
    {
        const char* pszWhat;
        Handler inherited;
        bool bHangUpQuits;
    } const CASES[] = {
        {"started with hang-ups ignored", SIG_IGN, false},
        {"started with the default", SIG_DFL, true},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszWhat);
        std::signal(SIGHUP, c.inherited);
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        int quits = 0;
        LvInstallQuitSignals([&] { ++quits; });
        EXPECT_EQ(HandlerOf(SIGHUP) == SIG_IGN, !c.bHangUpQuits);
        for (const int signal : {SIGTERM, SIGINT})
        {
            EXPECT_NE(HandlerOf(signal), SIG_DFL) << strsignal(signal);
            EXPECT_NE(HandlerOf(signal), SIG_IGN) << strsignal(signal);
        }
        if (c.bHangUpQuits)
        {
            std::raise(SIGHUP);
            EXPECT_TRUE(WaitedFor([&] { return quits == 1; }, "the quit the hang-up asks for"));
        }
        else
        {
            // Ignored, the signal is dropped as it is sent: the process goes on as it was.
            std::raise(SIGHUP);
        }
        const int before = quits;
        std::raise(SIGTERM);
        EXPECT_TRUE(WaitedFor([&] { return quits == before + 1; }, "the quit SIGTERM asks for"));
        // Let go, every signal does again what it did before.
        LvRemoveQuitSignals();
        EXPECT_EQ(HandlerOf(SIGHUP), c.inherited);
        EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
        EXPECT_EQ(HandlerOf(SIGINT), SIG_DFL);
    }
}
