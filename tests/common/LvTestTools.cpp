/*
 * Runs outside programs and hands back their exit code and standard output; the two FFmpeg helpers
 * build argument vectors for it and reshape what comes back. A program that cannot be started, or
 * that a signal ends, gives the exit code -1.
 */
#include "LvTestTools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lvtest
{
ToolResult RunTool(const std::vector<std::string>& arrArgs)
{
    ToolResult result;
    int arrPipe[2];
    if (pipe(arrPipe) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, arrPipe[1], 1);
    posix_spawn_file_actions_addclose(&actions, arrPipe[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> arrArgv;
    for (const std::string& strArg : arrArgs)
        arrArgv.push_back(const_cast<char*>(strArg.c_str()));
    arrArgv.push_back(nullptr);
    pid_t pid = 0;
    const int nSpawn = posix_spawnp(&pid, arrArgv[0], &actions, nullptr, arrArgv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go before the read loop, or read() would not see the
    // end of the output when the program exits.
    close(arrPipe[1]);
    if (nSpawn == 0)
    {
        char buffer[1 << 16];
        ssize_t n;
        // Draining the pipe before waitpid keeps a program that prints more than the pipe holds
        // from blocking for good.
        while ((n = read(arrPipe[0], buffer, sizeof buffer)) > 0)
            result.m_strOut.append(buffer, static_cast<std::size_t>(n));
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        result.m_nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }
    close(arrPipe[0]);
    return result;
}

std::vector<std::uint8_t> FfmpegDecodeRgba(const std::string& strPath)
{
    // The "file:" prefix keeps a path with a colon in it from being taken for a protocol.
    const ToolResult result = RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", "file:" + strPath, "-f",
                                       "rawvideo", "-pix_fmt", "rgba", "-"});
    if (result.m_nExit != 0)
        return {};
    return std::vector<std::uint8_t>(result.m_strOut.begin(), result.m_strOut.end());
}

std::string FfprobeStreamEntry(const std::string& strPath, const std::string& strEntry)
{
    const ToolResult result =
        RunTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                 "stream=" + strEntry, "-of", "default=noprint_wrappers=1:nokey=1", "file:" + strPath});
    std::string strValue = result.m_strOut;
    // ffprobe ends its value with a newline: "30/1\n" becomes "30/1".
    while (!strValue.empty() && (strValue.back() == '\n' || strValue.back() == '\r'))
        strValue.pop_back();
    return strValue;
}
} // namespace lvtest
