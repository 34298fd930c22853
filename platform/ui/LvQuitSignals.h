// SIGTERM, SIGINT and SIGHUP ask the program to quit the way the Quit command does: the signal
// only wakes the event loop, which runs the quit once no long work is running. A hang-up the
// program was started with ignored (nohup) stays ignored. Removing them puts back what each
// signal did before.
#pragma once

#include <functional>

void LvInstallQuitSignals(std::function<void()> onQuit);
void LvRemoveQuitSignals();

// While on, a quit signal ends the process at once with status 0 and runs no quit: for the
// start-up, whose questions sit outside the program's event loop. Ending their loop would read
// the question as answered (a kept file deleted, a default written over the user's settings)
// and the program would run on; nothing of the user's is held in memory yet, so there is
// nothing a quit could save. Long work still runs to its end first.
void LvSetQuitAtOnce(bool bAtOnce);

// Quit at once while it lives, when asked to, and as before after: for a question or dialog the
// start-up shows once the main window is up (the update check's), which a stop must leave as
// unanswered as the questions before it.
class StQuitAtOnce
{
public:
    explicit StQuitAtOnce(bool bAtOnce = true);
    ~StQuitAtOnce();
    StQuitAtOnce(const StQuitAtOnce&) = delete;
    StQuitAtOnce& operator=(const StQuitAtOnce&) = delete;

private:
    bool m_bWas;
};
