#include "support_Spawn.h"

#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

#include <fcntl.h>
#include <csignal>
#include <thread>

extern char** environ;

SSpawned SpawnProgram(const std::vector<std::string>& argv, const std::filesystem::path& outFile,
                      const std::filesystem::path& errFile)
{
    std::vector<char*> arrArgs;
    for (const std::string& str : argv)
        arrArgs.push_back(const_cast<char*>(str.c_str()));
    arrArgs.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    SSpawned spawned;
    const int nError = posix_spawnp(&spawned.nPid, arrArgs[0], &actions, nullptr, arrArgs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (nError != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    return spawned;
}

int WaitProgram(const SSpawned& spawned)
{
    int nStatus = 0;
    while (waitpid(spawned.nPid, &nStatus, 0) < 0)
    {
    }
    if (WIFSIGNALED(nStatus))
        return 128 + WTERMSIG(nStatus);
    return WEXITSTATUS(nStatus);
}

std::optional<int> WaitProgramFor(const SSpawned& spawned, std::chrono::milliseconds limit)
{
    const auto tGiveUp = std::chrono::steady_clock::now() + limit;
    int nStatus = 0;
    for (;;)
    {
        const pid_t nDone = waitpid(spawned.nPid, &nStatus, WNOHANG);
        if (nDone == spawned.nPid)
            return WIFSIGNALED(nStatus) ? 128 + WTERMSIG(nStatus) : WEXITSTATUS(nStatus);
        if (std::chrono::steady_clock::now() >= tGiveUp)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(spawned.nPid, SIGKILL);
    WaitProgram(spawned);
    return std::nullopt;
}

int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& outFile,
               const std::filesystem::path& errFile)
{
    return WaitProgram(SpawnProgram(argv, outFile, errFile));
}
