// Starting programs from the tests: an argument vector through posix_spawn, never a shell,
// with standard output and standard error going to files.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct SSpawned
{
    pid_t nPid = -1;
};

// Starts argv[0] (searched in PATH when it has no '/'); the child's standard output and error
// go to the two files. Throws std::runtime_error when it cannot start.
SSpawned SpawnProgram(const std::vector<std::string>& argv, const std::filesystem::path& outFile,
                      const std::filesystem::path& errFile);
// Waits for the program; its exit status, or 128 + the signal that ended it.
int WaitProgram(const SSpawned& spawned);
// Waits at most limit; a program still running then is killed (and reaped) and no status is
// given: a test of a run that once went on for hours must fail, not hang.
std::optional<int> WaitProgramFor(const SSpawned& spawned, std::chrono::milliseconds limit);
// Both in one.
int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& outFile,
               const std::filesystem::path& errFile);
