/*
 * Gives the batch tests a scratch folder that lives as long as its object, whole-file reads and
 * writes, and a way to run a queue file as a shell script and see what the renderer was called
 * with. RunShellScript names the log in the environment, waits for the shell to end and only then
 * has ReadFakeRenderLog parse the file. The environment and the current folder belong to the whole
 * process, so calls must not overlap.
 */
#include "support_batch.h"

#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace fs = std::filesystem;

StTempFolder::StTempFolder()
{
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable string.
    std::string pattern = (fs::temp_directory_path() / "lvbatchXXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder");
    m_path = pattern;
}

StTempFolder::~StTempFolder()
{
    // The error_code form does not throw for file system errors, which a destructor must not let
    // out.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::vector<std::string>> ReadFakeRenderLog(const fs::path& log)
{
    std::vector<std::vector<std::string>> calls;
    std::vector<std::string> call;
    std::string arg;
    for (char c : ReadBytes(log))
    {
        // Each argument ends with NUL, so a line feed met while arg is empty closes the call. One
        // in the middle of an argument, as in "a\nb", is kept as part of it.
        if (c == '\n' && arg.empty())
        {
            calls.push_back(std::exchange(call, {}));
            continue;
        }
        if (c == '\0')
            call.push_back(std::exchange(arg, {}));
        else
            arg += c;
    }
    return calls;
}

std::vector<std::vector<std::string>> RunShellScript(const std::string& script, const fs::path& folder,
                                                     const std::string& log)
{
    ::setenv("LV_FAKE_RENDER_LOG", log.c_str(), 1);
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    std::vector<std::string> args = {"/bin/sh", script};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The child inherits the current folder, hence the change before this call. It is changed back
    // before err is tested, so the throw leaves the caller's folder as it was.
    const int err = ::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ);
    fs::current_path(before);
    if (err != 0)
        throw std::runtime_error("cannot run /bin/sh");
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::unsetenv("LV_FAKE_RENDER_LOG");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the queue file failed in the shell");
    return ReadFakeRenderLog(log);
}
