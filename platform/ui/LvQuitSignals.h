// SIGTERM and SIGINT ask the program to quit the way the Quit command does: the signal only
// wakes the event loop, which runs the quit once no long work is running.
#pragma once

#include <functional>

void LvInstallQuitSignals(std::function<void()> onQuit);
void LvRemoveQuitSignals();
